#pragma once
// What the live and the remote-playback camera trees share: the per-kind entry maps that mirror
// the items, expanded insertion, image writes on change, the predecessor walks that keep model
// order, bottom-up pruning of empty groups, tooltips handed to the tree and the Play budget. The
// two trees differ only in their rule tables.
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "app/model/live/IVideoCameraMan.h"
#include "app/model/playback/IPBDownMan.h"
#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/servers/ICameraExInfoMan.h"
#include "app/model/servers/ICameraKernelListMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IGroupKernelMan.h"
#include "app/model/servers/IServerKernelMan.h"
#include "app/skin/ui/ColumnTreeCtrl.h"

// The value of the per-kind maps: the item (null for a local server, which has none), its tooltip
// and, for servers, whether a disk reports a health warning.
struct TreeItemEntry {
    HTREEITEM item = nullptr;
    std::wstring tip;
    uint32_t flag = 0;
};

// Item images of the shared 16 x 16 list.
enum TreeImage : int {
    kImageExpander = 0,
    kImageServerOn = 2,
    kImageServerConnecting = 3,
    kImageServerOff = 4,
    kImageGroup = 5,
    kImageCamera = 6,
    kImageCameraShown = 7,
    kImageCameraBlocked = 8,
    kImageCameraDownloading = 9,
    kImageCameraDownWaiting = 10,
    kImageLocalRoot = 14,
    kImageLocalGroup = 21,
    kImageCameraAlarm = 22,
    kImageServerDisk = 23,
    kImageServerLinestate = 24,
    kImageCameraLinestate = 25,
    kImageCameraAnalysis = 26,
    kImageServerHardware = 27,
    kImageCameraNVR = 28,
    kImageCameraNVRShown = 29,
};

// What sets one tree apart from the other.
struct CameraTreeRules {
    // 1 live, 2 remote playback: the mode whose video windows count as "shown".
    int playMode;
    // The tree's show type, text filter (and recording source) say the camera belongs in the tree.
    bool (*isCameraShown)(uint32_t camera);
    // The camera cannot be viewed or played (image 8) when it is in no window of the tree's mode.
    bool (*isCameraBlocked)(uint32_t camera);
    // The alarm image a camera blinks with, 0 for none.
    int (*cameraAlarmImage)(uint32_t camera);
    // The alarm image a server blinks with, 0 for none; the entry carries the disk warning.
    int (*serverAlarmImage)(uint32_t server, const TreeItemEntry& entry);
    // The camera's tooltip lines.
    std::wstring (*cameraTip)(uint32_t camera);
    // The roads of the tree's mode.
    bool (*openInWindow)(uint32_t camera, int index, bool freeWindow, bool keepPreset);
    bool (*openInFreeWindow)(uint32_t camera, bool keepPreset);
    // A shown camera plays from another source than the one chosen now (remote playback only).
    bool (*playsFromOtherSource)(uint32_t camera);
};

// The events both trees follow the same way; each tree registers its own further ones.
class CCameraTreeCore : public IToolTipTreeCtrlSink,
                        public IServerLoginSink,
                        public IServerLogoutSink,
                        public IServerSubLoginSink,
                        public IServerSubLogoutSink,
                        public IServerSubMoveSink,
                        public IServerStateChangeSink,
                        public IServerRenameSink,
                        public IServerMSDeviceInfoSink,
                        public IServerMSServerTypeSink,
                        public IGroupMoveSink,
                        public IGroupRenameSink,
                        public ICameraAppendSink,
                        public ICameraPreRemoveSink,
                        public ICameraMoveSink,
                        public ICameraRenameSink,
                        public ICameraStateChangeSink,
                        public ICameraMediaStateChangeSink,
                        public ICameraPBNASExInfoSink,
                        public ICameraPriExpiredSink,
                        public ICameraPriForbiddenSink,
                        public IActiveCameraSink,
                        public IVideoAppendCameraSink,
                        public IVideoRemoveCameraSink,
                        public IPBDownAppendCameraSink,
                        public IPBDownRemoveCameraSink,
                        public IPBDownFinishCameraSink,
                        public IPBDownPercentSink,
                        public IPBDownStateSink,
                        public ILocalGroupAppendSink,
                        public ILocalGroupRemoveSink,
                        public ILocalGroupRenameSink,
                        public ILocalCameraReparentSink {
public:
    CCameraTreeCore(CTreeCtrl* tree, const CameraTreeRules& rules);
    virtual ~CCameraTreeCore();
    CCameraTreeCore(const CCameraTreeCore&) = delete;
    CCameraTreeCore& operator=(const CCameraTreeCore&) = delete;

    bool IsServerItem(HTREEITEM item) const;
    bool IsGroupItem(HTREEITEM item) const;
    bool IsCameraItem(HTREEITEM item) const;
    bool IsLocalGroupItem(HTREEITEM item) const;
    uint32_t GetSelectedServer() const;
    uint32_t GetSelectedGroup() const;
    uint32_t GetSelectedCamera() const;
    uint32_t GetSelectedLocalGroup() const;
    HTREEITEM FindServerItem(uint32_t server) const;
    HTREEITEM FindGroupItem(uint32_t group) const;
    HTREEITEM FindCameraItem(uint32_t camera) const;
    HTREEITEM FindLocalGroupItem(uint32_t group) const;
    // The stored tooltip of an item by its kind; null for any other item or a key without entry.
    const std::wstring* GetItemTip(HTREEITEM item) const;

    // Tree building, in model order.
    void CreateLocalRoot();
    void AddServer(uint32_t server);
    void RemoveServer(uint32_t server);
    void AddServerTree(uint32_t server);
    void RemoveServerTree(uint32_t server);
    void UpdateServerText(uint32_t server);
    void UpdateServerImage(uint32_t server);
    void UpdateServerTip(uint32_t server);
    void UpdateServerTextAndTip(uint32_t server);
    void AddGroup(uint32_t group);
    void RemoveGroup(uint32_t group);
    void AddGroupTree(uint32_t group);
    void RemoveGroupTree(uint32_t group);
    void UpdateGroupText(uint32_t group);
    void UpdateGroupImage(uint32_t group);
    void UpdateGroupTip(uint32_t group);
    void AddCamera(uint32_t camera);
    void RemoveCamera(uint32_t camera);
    void UpdateCameraText(uint32_t camera);
    int GetCameraImage(uint32_t camera) const;
    void UpdateCameraImage(uint32_t camera);
    void UpdateCameraTip(uint32_t camera);
    void RefreshCamera(uint32_t camera, bool refreshTip);
    void RefreshServerCameras(uint32_t server, bool refreshTip);
    void RefreshGroupCameras(uint32_t group, bool refreshTip);
    // Every top-level server's cameras, after a change of show type, filter or source.
    void RefreshAllCameras();
    void AddLocalGroup(uint32_t group);
    void RemoveLocalGroup(uint32_t group);
    void AddLocalGroupTree(uint32_t group);
    void RemoveLocalGroupTree(uint32_t group);
    void UpdateLocalGroupText(uint32_t group);
    void UpdateLocalGroupImage(uint32_t group);
    void UpdateLocalGroupTip(uint32_t group);
    // Opening cameras in the video windows.
    void PlayCamera(uint32_t camera, bool unlimited, bool freeWindow);
    void AppendCamera(uint32_t camera);
    void CloseCamera(uint32_t camera);
    void PlayServer(uint32_t server, bool resetBudget);
    void PlayGroup(uint32_t group, bool resetBudget);
    void PlayLocalGroup(uint32_t group, bool resetBudget);
    void PlayLocal();
    void AppendServer(uint32_t server);
    void AppendGroup(uint32_t group);
    void AppendLocalGroup(uint32_t group);
    void AppendLocal();
    void ReplaceServer(uint32_t server);
    void ReplaceGroup(uint32_t group);
    void ReplaceLocalGroup(uint32_t group);
    void ReplaceLocal();
    void CloseServer(uint32_t server);
    void CloseGroup(uint32_t group);
    void CloseLocalGroup(uint32_t group);
    void CloseLocal();

    // Server and camera commands.
    void RefreshServer(uint32_t server);
    void LogoutServer(uint32_t server);
    void LogoutLocal();
    // Every top-level local server is refreshed.
    void RefreshLocal();
    void AddAutoLogin(uint32_t server);
    void RemoveAutoLogin(uint32_t server);
    void ShowServerInfo(uint32_t server);
    void ShowCameraInfo(uint32_t camera);
    void LogoutLocalCamera(uint32_t camera);

    // Once the tree window exists: image list, local root, local groups.
    void Init();
    // The server blink phase flips and every server image follows.
    void BlinkServerImages();

    // The tool of the item under the point: its id is the item, its text a copy of the tooltip that
    // the window layer frees; -1 for none.
    INT_PTR OnTreeToolHitTest(CPoint point, TOOLINFOW* info) override;
    // Texts come with the hit test alone.
    BOOL OnTreeNeedToolTipText(int x, int y, UINT id, NMHDR* header, LRESULT* result) override;

    void OnServerLogin(uint32_t server) override;
    void OnServerLogout(uint32_t server) override;
    void OnServerSubLogin(uint32_t server) override;
    void OnServerSubLogout(uint32_t server) override;
    void OnServerSubMove(uint32_t server) override;
    void OnServerStateChange(uint32_t server) override;
    void OnServerRename(uint32_t server) override;
    void OnServerMSDeviceInfo(uint32_t server) override;
    void OnServerMSServerType(uint32_t server) override;
    void OnGroupMove(uint32_t group) override;
    void OnGroupRename(uint32_t group) override;
    void OnCameraAppend(uint32_t camera) override;
    void OnCameraPreRemove(uint32_t camera) override;
    void OnCameraMove(uint32_t camera) override;
    void OnCameraRename(uint32_t camera) override;
    void OnCameraPBNASExInfo(uint32_t camera) override;
    void OnCameraPriExpired(uint32_t camera) override;
    void OnCameraPriForbidden(uint32_t camera) override;
    void OnActiveCamera() override;
    // A shown camera's image follows what its window says: playing only while its media streams.
    void OnCameraStateChange(uint32_t camera) override;
    void OnCameraMediaStateChange(uint32_t camera) override;
    void OnVideoAppendCamera(uint32_t camera) override;
    void OnVideoRemoveCamera(uint32_t camera) override;
    void OnPBDownAppendCamera(uint32_t camera) override;
    void OnPBDownRemoveCamera(uint32_t camera) override;
    void OnPBDownFinishCamera(uint32_t camera) override;
    void OnPBDownPercent(uint32_t camera) override;
    void OnPBDownState(uint32_t camera) override;
    void OnLocalGroupAppend(uint32_t group) override;
    void OnLocalGroupRemove(uint32_t group) override;
    void OnLocalGroupRename(uint32_t group) override;
    void OnLocalCameraReparent(uint32_t camera) override;

    HTREEITEM m_localRoot = nullptr;

protected:
    bool IsTreeCamera(uint32_t camera) const { return m_cameras.count(camera) != 0; }
    bool IsTreeMode() const;
    int GetItemImage(HTREEITEM item) const;
    void SetImageOnChange(HTREEITEM item, int image);
    HTREEITEM Insert(HTREEITEM parent, HTREEITEM after, int image, uint32_t key);
    void LeaveExpanded(HTREEITEM item);
    // Deletes the item and forgets every entry whose item went with it.
    void DeleteItemAndBelow(HTREEITEM item);
    void PruneEmptyGroup(HTREEITEM parent);

    CTreeCtrl* m_tree;
    const CameraTreeRules& m_rules;
    bool m_cameraBlink = false;
    bool m_serverBlink = false;
    std::map<uint32_t, TreeItemEntry> m_servers;
    std::map<uint32_t, TreeItemEntry> m_groups;
    std::map<uint32_t, TreeItemEntry> m_cameras;
    std::map<uint32_t, TreeItemEntry> m_localGroups;
    int m_openBudget = 0;
};

// Server tooltip lines (name, type, disk health); clears and sets the entry's disk warning.
std::wstring BuildServerTip(uint32_t server, TreeItemEntry& entry);
// The first tooltip line, "label: value" (the label in the language of its first use).
std::wstring FirstTipLine(const wchar_t* labelKey, const std::wstring& value);
// The tip with one more line "label: value"; unchanged when the value is empty.
std::wstring AppendTipLine(std::wstring tip, const wchar_t* labelKey, const std::wstring& value);
