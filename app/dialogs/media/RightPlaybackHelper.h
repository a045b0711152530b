#pragma once
// The logic behind the remote-playback camera tree: the same shape as the live tree, filled by the
// playback filter and recording source, with its tooltips (recording stores, disk health) and its
// commands (play, append, replace, close, downloads, server commands).
#include <set>

#include "app/dialogs/media/CameraTreeCore.h"
#include "app/model/servers/IPLaySettingMan.h"

// Chooses the title of the download dialog.
enum DownloadKind {
    kDownloadServer = 2,
    kDownloadGroup = 5,
    kDownloadCamera = 6,
    kDownloadLocalRoot = 14,
    kDownloadLocalGroup = 21
};

class CRightPlaybackHelper : public CCameraTreeCore,
                             public ICameraPBNServerExInfoSink,
                             public ICameraPBNServerBKExInfoSink,
                             public ICameraPBSDCardExInfoSink,
                             public ICameraPBAutoValidSink,
                             public ICameraPBNServerSink,
                             public ICameraPBNServerValidSink,
                             public ICameraPBNServerBKSink,
                             public ICameraPBNServerBKValidSink,
                             public ICameraPBSDCardSink,
                             public ICameraPBSDCardValidSink,
                             public ICameraPBNASSink,
                             public ICameraPBNASValidSink,
                             public ICameraRTOnlineSink,
                             public IPBShowTypeSink,
                             public IPBShowFilterSink,
                             public IPBPlaySourceSink,
                             public IServerPriviligeSink {
public:
    // Registers with the managers; the panel makes it its tree's tooltip sink and calls Init.
    explicit CRightPlaybackHelper(CTreeCtrl* tree);
    ~CRightPlaybackHelper() override;

    // The panel's 1500 ms tick: camera images, then the server blink (BlinkServerImages).
    void RefreshCameraImages();

    void PlayLocalTree() { PlayLocal(); }
    void AppendLocalTree() { AppendLocal(); }
    void ReplaceLocalTree() { ReplaceLocal(); }
    void CloseLocalTree() { CloseLocal(); }
    void LogoutLocalServers() { LogoutLocal(); }
    void OpenServerInfo(uint32_t server) { ShowServerInfo(server); }
    void OpenCameraInfo(uint32_t camera) { ShowCameraInfo(camera); }
    void LogoutCameraServer(uint32_t camera) { LogoutLocalCamera(camera); }

    // The downloadable cameras below a key and the dialog for them.
    std::set<uint32_t> CollectCamera(uint32_t camera) const;
    std::set<uint32_t> CollectServerCameras(uint32_t server) const;
    std::set<uint32_t> CollectGroupCameras(uint32_t group) const;
    std::set<uint32_t> CollectLocalGroupCameras(uint32_t group) const;
    std::set<uint32_t> CollectLocalTreeCameras() const;
    void ShowDownload(const std::set<uint32_t>& cameras, DownloadKind kind, uint32_t key);
    void DownloadServer(uint32_t server);
    void DownloadGroup(uint32_t group);
    void DownloadCamera(uint32_t camera);
    void DownloadLocalGroup(uint32_t group);
    void DownloadLocalTree();

    void OnServerPrivilige(uint32_t server) override;
    void OnCameraPBNServerExInfo(uint32_t camera) override;
    void OnCameraPBNServerBKExInfo(uint32_t camera) override;
    void OnCameraPBSDCardExInfo(uint32_t camera) override;
    void OnCameraPBAutoValid(uint32_t camera) override;
    void OnCameraPBNServer(uint32_t camera) override;
    void OnCameraPBNServerValid(uint32_t camera) override;
    void OnCameraPBNServerBK(uint32_t camera) override;
    void OnCameraPBNServerBKValid(uint32_t camera) override;
    void OnCameraPBSDCard(uint32_t camera) override;
    void OnCameraPBSDCardValid(uint32_t camera) override;
    void OnCameraPBNAS(uint32_t camera) override;
    void OnCameraPBNASValid(uint32_t camera) override;
    void OnCameraRTOnline(uint32_t camera) override;
    void OnPBShowType() override;
    void OnPBShowFilter() override;
    void OnPBPlaySource() override;

private:
    // A validity event of one recording source refreshes the camera only while that source is chosen.
    void RefreshForSource(uint32_t camera, uint32_t source);
};
