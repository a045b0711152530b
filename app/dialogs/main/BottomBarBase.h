#pragma once
// What the three bottom bars share: the sound, audio-mode and preview toggles with the volume bar,
// the snapshot, flip, mirror, full-screen, layout and stop buttons, the move of the right-hand group
// when the bar is resized, and the lock of its controls.
#include <vector>

#include "app/model/servers/IPLaySettingMan.h"
#include "app/model/settings/IVolumeMan.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkStatic.h"

class CBottomBarBase : public CDialogChild, public IPlayAudioSink, public IAudioModeSink, public IVolumeSink {
public:
    // The controls moved with the right edge and those stretched to it; a control the lock leaves
    // enabled (0: none).
    struct Geometry {
        std::vector<int> moved;
        std::vector<int> stretched;
        int lockExempt = 0;
    };

    ~CBottomBarBase() override;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // Esc asks the main window to close, as in every pane.
    void OnCancel() override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Every child window follows the lock but the bar's exempt control; the bar stays enabled.
    void LockControls(bool locked);

    void OnPlayAudio() override;
    void OnAudioMode() override;
    void OnVolume() override;

protected:
    CBottomBarBase(UINT templateId, CWnd* parent, Geometry geometry);

    // The preview toggle's setting, which each play mode keeps apart.
    virtual bool GetPreview(IPLaySettingMan* settings) = 0;
    virtual void SetPreview(IPLaySettingMan* settings, bool on) = 0;
    // The layout menu of the bar's play mode.
    virtual void ShowLayoutMenu(int x, int y) = 0;
    // After the controls moved by dx (0 at the first layout).
    virtual void AfterRelayout() {}

    // The preview toggle's refresh, for the derived bars' sink.
    void ShowPreview();
    // The row and tip of a two-row toggle.
    void ShowToggle(CZkButtonST& button, bool on, const std::wstring& onKey, const std::wstring& offKey);
    // The setting a click on a two-row toggle asks for: row 0 turns on, row 1 off; false for another
    // row.
    static bool ClickedToggle(const CZkButtonST& button, bool* turnOn);
    // A volume bar's look: adjustable with a tooltip while on.
    void SetVolumeLook(CZkStaticVolume& bar, bool on);
    void PopUpUnder(CWnd* button, void (*show)(int x, int y, CWnd* owner));
    void SkinVolumeBar(CZkStaticVolume& bar);
    IPLaySettingMan* Settings() const { return m_settings; }
    // Stores the client rectangle and moves the controls by the change of its right edge.
    void Relayout();

    CZkButtonST m_sound;
    CZkButtonST m_audioMode;
    CZkButtonST m_preview;
    CZkButtonST m_snapshot;
    CZkButtonST m_areaSnapshot;
    CZkButtonST m_flip;
    CZkButtonST m_mirror;
    CZkButtonST m_fullScreen;
    CZkButtonST m_layout;
    CZkButtonST m_stop;
    CZkButtonST m_stopAll;
    CZkStaticVolume m_volume;

private:
    void OnSoundClick();
    void OnFullScreenClick();

    Geometry m_geometry;
    // Empty until the first layout.
    CRect m_client;
    // Kept for unregistering from the same managers.
    IPLaySettingMan* m_settings;
    IVolumeMan* m_volumeMan;
};
