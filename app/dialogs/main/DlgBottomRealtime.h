#pragma once
// The live-view bar: snapshots, record, preview, flip and mirror, full screen, the split and
// preset-layout menus, camera pages and automatic paging, sound and microphone with their volume
// bars, stream preference, stop and stop all, the LAN camera search, and the event log below them.
// Every toggle shows its setting and changes only that setting.
#include <memory>

#include "app/dialogs/main/BottomBarBase.h"
#include "app/dialogs/main/BottomBarHelper.h"
#include "app/dialogs/main/BottomRealTimeHelper.h"
#include "app/model/live/IMicMan.h"
#include "app/model/playback/IRecordAVIErrorSink.h"
#include "platform/ui/treectrl.h"

class CDlgBottomRealtime : public CBottomBarBase,
                           public IRTPlayPreviewSink,
                           public IRTPlayRecordSink,
                           public IRTPlayAutoPageSink,
                           public IPlayMicSink,
                           public IMicVolumeSink,
                           public IPlayRTRealtimeSink,
                           public IRecordNoticeSink {
public:
    explicit CDlgBottomRealtime(CWnd* parent);
    ~CDlgBottomRealtime() override;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnDestroy() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawBackground(CDC* dc) override;

    void OnRTPlayPreview() override { ShowPreview(); }
    void OnRTPlayRecord() override;
    void OnRTPlayAutoPage() override;
    void OnPlayMic() override;
    void OnMicVolume() override;
    void OnPlayRTRealtime() override;
    // Record's tip says when recording waits for a live camera.
    void OnRecordNotice(int) override { OnRTPlayRecord(); }

protected:
    bool GetPreview(IPLaySettingMan* settings) override { return settings->GetRTPlayPreview(); }
    void SetPreview(IPLaySettingMan* settings, bool on) override { settings->SetRTPlayPreview(on); }
    void ShowLayoutMenu(int x, int y) override;

private:
    void OnLayoutCommand(int count);
    void OnPresetLayoutCommand(int command);
    void OnAutoPageClick();

    CZkButtonST m_record;
    CZkButtonST m_prevPage;
    CZkButtonST m_nextPage;
    CZkButtonST m_autoPage;
    CZkButtonST m_presetLayouts;
    CZkButtonST m_cameraSearch;
    CZkButtonST m_mic;
    CZkButtonST m_streamPreference;
    CZkStaticVolume m_micVolume;
    CTreeCtrl m_logList;
    std::unique_ptr<CBottomRealTimeHelper> m_helper;
    // Kept for unregistering from the same manager.
    IMicVolumeMan* m_micVolumeMan;
};
