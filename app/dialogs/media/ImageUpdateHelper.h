#pragma once
// The firmware update dialog's logic: the chosen part of the camera tree with check boxes and
// versions, the cameras kept connected while the dialog is open, an update request (image server,
// account and image path) sent to each checked camera once its command connection is up, and a
// time-stamped log of requests, results and completed updates.
#include <cstdint>
#include <map>
#include <set>

#include "app/model/live/IVideoCameraMan.h"
#include "app/model/live/IWindowTimerMan.h"
#include "app/model/servers/ICameraExInfoMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IGroupKernelMan.h"
#include "app/model/servers/IServerKernelMan.h"
#include "app/skin/ui/ColumnTreeCtrl.h"

// A listed camera: its item (null once taken off the tree), its versions as last read (0 unknown)
// and whether a live-media reference keeps it connected.
struct ImageUpdateCameraRow {
    HTREEITEM item = nullptr;
    uint32_t firmwareVersion = 0;
    uint32_t bootloaderVersion = 0;
    uint32_t updateTime = 0;
    bool held = false;
};

// A request waiting for the camera's command connection.
struct ImageUpdateRequest {
    uint32_t number = 0;
    ImageUpdateParam param;
};

// The versions a camera had when it accepted an update.
struct ImageUpdateBaseline {
    uint32_t firmwareVersion = 0;
    uint32_t bootloaderVersion = 0;
    uint32_t updateTime = 0;
};

class CImageUpdateHelper : public ICameraUpdateImageSink,
                           public ICameraGetImageVersionSink,
                           public ICameraUpdateImageExInfoSink,
                           public ICameraStateChangeSink,
                           public ICameraCommandConnSink,
                           public IServerLogoutSink,
                           public IServerSubLogoutSink,
                           public IServerStateChangeSink,
                           public IGroupRemoveSink,
                           public ICameraRemoveSink,
                           public IVideoAppendCameraSink,
                           public IVideoRemoveCameraSink,
                           public IWindowTimerSink {
public:
    // Both trees are the dialog's: the camera tree with check boxes, the log a plain tree.
    CImageUpdateHelper(CColumnTreeCtrl* cameraTree, CTreeCtrl* logTree);
    virtual ~CImageUpdateHelper();
    CImageUpdateHelper(const CImageUpdateHelper&) = delete;
    CImageUpdateHelper& operator=(const CImageUpdateHelper&) = delete;

    // Kinds: 0 one server, 1 one group, 2 one camera, 3 all servers, 4 the local servers.
    void FillTree(int kind, uint32_t key, bool validOnly);
    void ClearTree(bool clearAwaited);
    void SetShowValidOnly(int kind, uint32_t key, bool validOnly);
    // One run: the next request number, then the request to every checked camera.
    void StartUpdateAll(const ImageUpdateParam& request);
    // Whether a camera item below the item (null or TVI_ROOT: the whole tree) is checked.
    bool HasCheckedCamera(HTREEITEM item) const;
    // A click in the camera tree: only one on a check box counts; the result then tells the tree
    // not to toggle the box itself.
    void OnTreeClick(LRESULT* result);

    void OnCameraUpdateImage(uint32_t camera, const void* reply, uint32_t result) override;
    void OnCameraGetImageVersion(uint32_t camera) override;
    void OnCameraUpdateImageExInfo(uint32_t camera) override;
    void OnCameraStateChange(uint32_t camera) override;
    void OnCameraCommandConn(uint32_t camera) override;
    void OnServerLogout(uint32_t server) override;
    void OnServerSubLogout(uint32_t server) override;
    void OnServerStateChange(uint32_t server) override;
    void OnGroupRemove(uint32_t group) override;
    void OnCameraRemove(uint32_t camera) override;
    void OnVideoAppendCamera(uint32_t camera) override;
    void OnVideoRemoveCamera(uint32_t camera) override;
    void OnWindowTimer(uint32_t timerId) override;

private:
    void ListenAll(bool on);
    HTREEITEM Insert(const std::wstring& text, int image, uint32_t key, HTREEITEM parent, HTREEITEM after);
    void AddAllServers();
    void AddLocalServers();
    void AddServer(uint32_t server, HTREEITEM parent);
    void AddGroup(uint32_t group, HTREEITEM parent);
    void AddCamera(uint32_t camera, HTREEITEM parent);
    bool IsUpdatable(uint32_t camera) const;
    ImageUpdateCameraRow* Listed(uint32_t camera);
    void RefreshCamera(uint32_t camera);
    void RefreshCameraImage(uint32_t camera);
    void RefreshCheck(uint32_t camera);
    void RefreshVersion(uint32_t camera);
    void SetServerStateImage(uint32_t server);
    void SetCheckRecursive(HTREEITEM item, bool check);
    void UpdateParentChecks(HTREEITEM item, bool checked);
    bool HasCheckedBelow(HTREEITEM item) const;
    bool HasCameraBelow(HTREEITEM item) const;
    void PruneEmpty(HTREEITEM item);
    // Deletes the item with its subtree and forgets every server, group and camera item in it.
    void DeleteSubtree(HTREEITEM item);
    void ForgetItems(HTREEITEM item);
    void StartUpdate(uint32_t camera, const ImageUpdateParam& request);
    void DropRequest(uint32_t camera);
    void HoldCamera(uint32_t camera);
    void ReleaseCamera(uint32_t camera);
    void CheckRelease(uint32_t camera);
    void AppendLog(uint32_t camera, const std::wstring& text, bool select);
    CTreeCtrl& Tree() const { return m_cameraTree->GetTreeCtrl(); }

    CColumnTreeCtrl* m_cameraTree;
    CTreeCtrl* m_logTree;
    uint32_t m_requestNumber = 0;
    bool m_validOnly = false;
    std::map<uint32_t, HTREEITEM> m_serverItems;
    std::map<uint32_t, HTREEITEM> m_groupItems;
    std::map<uint32_t, ImageUpdateCameraRow> m_rows;
    std::map<uint32_t, ImageUpdateRequest> m_pending;
    std::map<uint32_t, ImageUpdateBaseline> m_awaited;
    std::set<uint32_t> m_releaseQueue;
    uint32_t m_releaseTimer = 0;
    HTREEITEM m_localRoot = nullptr;
};
