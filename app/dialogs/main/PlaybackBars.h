#pragma once
// The playback bottom bars: the time line of the active camera (date list, hour and minute bars,
// seconds slider) with the play button and the minute steps, the speed list, the motion-only box and
// the painted labels, legend and scales, over the shared bar controls. The time line belongs to the
// bar's logic; remote and local playback differ in the settings they follow.
#include <memory>
#include <vector>

#include "app/dialogs/main/BottomBarBase.h"
#include "app/dialogs/main/BottomPBLocalHelper.h"
#include "app/dialogs/main/BottomPlaybackHelper.h"
#include "app/dialogs/media/ChildRectHelper.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkSegSlider.h"
#include "app/skin/ui/ZkSliderCtrl.h"

// What a playback bar takes from the play settings: its speeds offered, in order, and its own speed,
// motion-only type and preview switch; its layout menu.
struct PlaybackBarRules {
    std::vector<uint32_t> speeds;
    uint32_t (IPLaySettingMan::*getSpeed)();
    void (IPLaySettingMan::*setSpeed)(int);
    uint32_t (IPLaySettingMan::*getType)();
    void (IPLaySettingMan::*setType)(int);
    bool (IPLaySettingMan::*getPreview)();
    void (IPLaySettingMan::*setPreview)(bool);
    void (*layoutMenu)(int x, int y, CWnd* owner);
};

template <class Helper>
class CPlaybackBar : public CBottomBarBase {
public:
    // Null until the bar's window exists.
    Helper* GetHelper() { return m_helper.get(); }
    const CChildRectHelper& Painter() const { return m_painter; }

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawContent(CDC* dc) override;

protected:
    CPlaybackBar(UINT templateId, CWnd* parent, PlaybackBarRules rules, Geometry geometry);

    bool GetPreview(IPLaySettingMan* settings) override { return (settings->*m_rules.getPreview)(); }
    void SetPreview(IPLaySettingMan* settings, bool on) override { (settings->*m_rules.setPreview)(on); }
    void ShowLayoutMenu(int x, int y) override { m_rules.layoutMenu(x, y, this); }
    void AfterRelayout() override;
    // The bar's own toggles, refreshed once before the time line.
    virtual void ShowOwnToggles() {}
    // The speed list and the motion-only box from the settings.
    void ShowSpeed();
    void ShowPlayType();

private:
    void AddText(int id, COLORREF colour, UINT format);

    PlaybackBarRules m_rules;
    CZkWComboBox m_speed;
    CZkWComboBox m_dates;
    CExCheckBox m_motionOnly;
    CZkSegSlider m_hours;
    CZkSegSlider m_minutes;
    CZkSliderCtrl m_seconds;
    CZkButtonST m_play;
    CZkButtonST m_back;
    CZkButtonST m_forward;
    CChildRectHelper m_painter;
    std::unique_ptr<Helper> m_helper;
};

extern template class CPlaybackBar<CBottomPlaybackHelper>;
extern template class CPlaybackBar<CBottomPBLocalHelper>;

class CDlgBottomPBTele : public CPlaybackBar<CBottomPlaybackHelper>,
                         public IPBPlayRecordSink,
                         public IPBPlayPreviewSink,
                         public IPBPlayTypeSink,
                         public IPBPlaySpeedSink {
public:
    explicit CDlgBottomPBTele(CWnd* parent);
    ~CDlgBottomPBTele() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void OnPBPlayRecord() override;
    void OnPBPlayPreview() override { ShowPreview(); }
    void OnPBPlayType() override { ShowPlayType(); }
    void OnPBPlaySpeed() override { ShowSpeed(); }

protected:
    void ShowOwnToggles() override;

private:
    CZkButtonST m_record;
    CZkButtonST m_seek;
};

class CDlgBottomPBLocal : public CPlaybackBar<CBottomPBLocalHelper>,
                          public IPLPlayPreviewSink,
                          public IPBLocalPlaySpeedSink,
                          public IPBLocalPlayTypeSink {
public:
    explicit CDlgBottomPBLocal(CWnd* parent);
    ~CDlgBottomPBLocal() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void OnPLPlayPreview() override { ShowPreview(); }
    void OnPBLocalPlaySpeed() override { ShowSpeed(); }
    void OnPBLocalPlayType() override { ShowPlayType(); }
};
