#pragma once
// Everything known about one camera in a two-column tree, stepping through the camera list; the
// camera's clock asked every 3 s, and the camera rebooted or its clock set. The dialog holds one
// reference on the shown camera's media.
#include <cstdint>
#include <memory>
#include <optional>

#include "app/dialogs/media/CameraInfoHelper.h"
#include "app/model/live/IMediaStatMan.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/playback/IPBDownMan.h"
#include "app/model/servers/ICameraExInfoMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IOnlineCmdKernelMan.h"
#include "app/model/servers/IServerKernelMan.h"
#include "app/skin/ui/ColumnTreeCtrl.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "base/MediaFrame.h"

// The camera's clock from a clock answer: time 0xHHMMSS and date 0xYYMMDD as packed decimal digits,
// the year in 2000 to 2099. None for a digit above 9 or a date or time that cannot be.
std::optional<TimeValue> DecodeCameraClock(uint32_t time, uint32_t date);
// The firmware image time of a version report as a date and time: servers send either seconds
// since 1970 or a date number YYYYMMDD (a value that reads as a valid date is one; no image was
// made in the autumn of 1970). None for 0, for seconds past 2038-01-01 and for other values.
std::optional<TimeValue> DecodeImageTime(uint32_t value);

class CDlgCameraInfo : public CDialogPopup,
                       public ICameraAppendSink,
                       public ICameraPreRemoveSink,
                       public ICameraRemoveSink,
                       public ICameraRenameSink,
                       public ICameraGetTypeSink,
                       public ICameraStateChangeSink,
                       public ICameraQualityChangeSink,
                       public ICameraRecordQualityChangeSink,
                       public ICameraGetImageVersionSink,
                       public IVideoAppendCameraSink,
                       public IVideoRemoveCameraSink,
                       public ICameraOnlineExInfoSink,
                       public ICameraPTZExInfoSink,
                       public ICameraRTDownExInfoSink,
                       public ICameraPBDownExInfoSink,
                       public ICameraUpdateImageExInfoSink,
                       public ICameraRTNServerExInfoSink,
                       public ICameraPBNServerExInfoSink,
                       public ICameraPBNServerBKExInfoSink,
                       public ICameraPBSDCardExInfoSink,
                       public ICameraPBNASExInfoSink,
                       public ICameraPCapaInfoSink,
                       public ICameraTCapaInfoSink,
                       public ICameraZCapaInfoSink,
                       public ICameraPresetCapaInfoSink,
                       public ICameraDIntCapaInfoSink,
                       public ICameraTmalCapaInfoSink,
                       public ICameraWirelessCapaInfoSink,
                       public ICameraRTOnlineSink,
                       public ICameraPriExpiredSink,
                       public ICameraPriForbiddenSink,
                       public ICameraPBAutoValidSink,
                       public ICameraPBNServerSink,
                       public ICameraPBNServerValidSink,
                       public ICameraPBNServerBKSink,
                       public ICameraPBNServerBKValidSink,
                       public ICameraPBSDCardSink,
                       public ICameraPBSDCardValidSink,
                       public ICameraPBNASSink,
                       public ICameraPBNASValidSink,
                       public IPBDownFinishCameraSink,
                       public IPBDownRemoveCameraSink,
                       public IPBDownAppendCameraSink,
                       public ICameraConnServerParamSink,
                       public ICameraCommandConnSink,
                       public ICameraMediaConnSink,
                       public IStatFPSSink,
                       public IStatBPSSink,
                       public ICameraOnlineCommandSink,
                       public IServerPriviligeSink {
public:
    static constexpr UINT kTemplate = 153;
    static constexpr UINT_PTR kClockTimer = 1001;
    static constexpr UINT kClockMs = 3000;
    // Clock queries left unanswered before the clock shows as unknown; the queries go on.
    static constexpr int kClockTries = 3;
    // The online command classes: the clock query, its answer, reboot and setting the clock.
    static constexpr uint32_t kClockQuery = 0x2000000;
    static constexpr uint32_t kClockAnswer = 0x4000000;
    static constexpr uint32_t kReboot = 0x4000;
    static constexpr uint32_t kSetClock = 0x8000000;

    CDlgCameraInfo(uint32_t camera, CWnd* parent);
    ~CDlgCameraInfo() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    void OnMove(int x, int y) override;
    void OnTimer(UINT_PTR id) override;
    void OnOK() override {}

    uint32_t GetCamera() const { return m_camera; }
    bool IsMediaOpened() const { return m_opened; }
    CInfoHelper& Info() { return m_items->GetInfoHelper(); }
    CColumnTreeCtrl& Tree() { return m_tree; }

    void SetCamera(uint32_t camera);
    void OnPrevCamera();
    void OnNextCamera();
    void OnReboot();
    void OnSyncTime();
    void RefreshAll();
    void UpdateNavButtons();

    // The item groups of the tree.
    void UpdateNameItem();
    void UpdateSerialItem();
    void UpdateTypeItem();
    void UpdateVersionItems();
    void UpdatePlayStateItem();
    void UpdateConnectStateItem();
    void HideCameraTimeItem();
    void UpdateRTQualityItems();
    void UpdatePBQualityItems();
    void UpdateLocalStatItems();
    void UpdateServerAddrItems();
    void UpdateCommandConnItems();
    void UpdateMediaConnItems();
    void HideCapaItems();
    void UpdateExInfoItems();
    void HidePrivilegeItems();
    void HidePriStateItems();
    void UpdateOnlineItem();
    void UpdatePTZItem();
    void UpdateImageUpdateItem();
    void UpdateDownItems();
    void UpdateRTNServerItem();
    void UpdatePBNServerItem();
    void UpdatePBNServerBKItem();
    void UpdatePBSDCardItem();
    void UpdatePBNASItem();

    void OnCameraAppend(uint32_t camera) override;
    void OnCameraPreRemove(uint32_t camera) override;
    void OnCameraRemove(uint32_t camera) override;
    void OnCameraRename(uint32_t camera) override;
    void OnCameraGetType(uint32_t camera) override;
    void OnCameraStateChange(uint32_t camera) override;
    void OnCameraQualityChange(uint32_t camera) override;
    void OnCameraRecordQualityChange(uint32_t camera) override;
    void OnCameraGetImageVersion(uint32_t camera) override;
    void OnVideoAppendCamera(uint32_t camera) override;
    void OnVideoRemoveCamera(uint32_t camera) override;
    void OnCameraOnlineExInfo(uint32_t camera) override;
    void OnCameraPTZExInfo(uint32_t camera) override;
    void OnCameraRTDownExInfo(uint32_t camera) override;
    void OnCameraPBDownExInfo(uint32_t camera) override;
    void OnCameraUpdateImageExInfo(uint32_t camera) override;
    void OnCameraRTNServerExInfo(uint32_t camera) override;
    void OnCameraPBNServerExInfo(uint32_t camera) override;
    void OnCameraPBNServerBKExInfo(uint32_t camera) override;
    void OnCameraPBSDCardExInfo(uint32_t camera) override;
    void OnCameraPBNASExInfo(uint32_t camera) override;
    void OnCameraPCapaInfo(uint32_t camera) override;
    void OnCameraTCapaInfo(uint32_t camera) override;
    void OnCameraZCapaInfo(uint32_t camera) override;
    void OnCameraPresetCapaInfo(uint32_t camera) override;
    void OnCameraDIntCapaInfo(uint32_t camera) override;
    void OnCameraTmalCapaInfo(uint32_t camera) override;
    void OnCameraWirelessCapaInfo(uint32_t camera) override;
    void OnCameraRTOnline(uint32_t camera) override;
    void OnCameraPriExpired(uint32_t camera) override;
    void OnCameraPriForbidden(uint32_t camera) override;
    void OnCameraPBAutoValid(uint32_t camera) override;
    void OnCameraPBNServer(uint32_t camera) override;
    void OnCameraPBNServerValid(uint32_t camera) override;
    void OnCameraPBNServerBK(uint32_t camera) override;
    void OnCameraPBNServerBKValid(uint32_t camera) override;
    void OnCameraPBSDCard(uint32_t camera) override;
    void OnCameraPBSDCardValid(uint32_t camera) override;
    void OnCameraPBNAS(uint32_t camera) override;
    void OnCameraPBNASValid(uint32_t camera) override;
    void OnPBDownFinishCamera(uint32_t camera) override;
    void OnPBDownRemoveCamera(uint32_t camera) override;
    void OnPBDownAppendCamera(uint32_t camera) override;
    void OnCameraConnServerParam(uint32_t camera) override;
    void OnCameraCommandConn(uint32_t camera) override;
    void OnCameraMediaConn(uint32_t camera) override;
    void OnStatFPS(uint32_t camera) override;
    void OnStatBPS(uint32_t camera) override;
    void OnCameraOnlineCommand(uint32_t camera, const OnlineCommandParam* answer) override;
    void OnServerPrivilige(uint32_t server) override;

private:
    void LinkSinks(bool link);
    void AcquireCamera();
    // Asks for the current camera's connection-server parameters (they arrive as the sink event).
    void RequestConnServerParam();
    void ReleaseCamera();
    void OnCameraValidChange(uint32_t camera);
    // The play state, qualities, local statistics and download items, as a window change moves them.
    void UpdateShownItems(bool localStats);
    bool IsCurrent(uint32_t camera) const { return camera != 0 && camera == m_camera; }
    // The rate statistics, only while the current camera is shown in a video window.
    IMediaStatMan* ShownStats(uint32_t camera);
    void ShowQualityItems(uint32_t head, const wchar_t* key, const CameraQualityInfo& quality);
    void ShowConnItems(uint32_t head, const wchar_t* key, const CameraConnInfo& conn);
    void SendCommand(uint32_t cls, uint32_t word, uint32_t first);

    bool m_opened = false;
    uint32_t m_camera;
    int m_clockQueries = 0;  // sent to the current camera since its last clock answer
    std::unique_ptr<CCameraInfoHelper> m_items;
    CZkButtonST m_buttons[5];
    CColumnTreeCtrl m_tree;
};
