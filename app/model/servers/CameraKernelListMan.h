#pragma once
// The camera list and the local groups for the camera trees. Only the cameras of local servers are
// kept here, sorted by local group and name; the rest of the list is read from the server tree at
// each step.
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "app/config/RegisterMan.h"
#include "app/model/servers/ICameraKernelListMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IConfigerGroupMan.h"
#include "app/model/servers/IGroupKernelMan.h"
#include "app/model/servers/ILocalServerMan.h"
#include "app/model/servers/IServerKernelMan.h"

class CCameraKernelListMan : public ICameraKernelListMan,
                             public ISingletonBase,
                             public ICameraAppendExSink,
                             public ICameraRemoveExSink,
                             public ICameraRenameExSink,
                             public IConfigerGroupAppendSink,
                             public IConfigerGroupRemoveSink,
                             public IConfigerGroupRenameSink,
                             public IConfigerGroupCameraReparentSink {
public:
    CCameraKernelListMan(IServerKernelMan* serverKernel, IGroupKernelMan* groupKernel,
                         ICameraKernelMan* cameraKernel, ILocalServerMan* localServers,
                         IConfigerGroupMan* localGroups);
    ~CCameraKernelListMan() override;
    CCameraKernelListMan(const CCameraKernelListMan&) = delete;
    CCameraKernelListMan& operator=(const CCameraKernelListMan&) = delete;

    void OnLocalGroupAppend(uint32_t group) override;
    void OnLocalGroupRemove(uint32_t group) override;
    void OnLocalGroupRename(uint32_t group) override;
    void OnLocalCameraReparent(uint32_t camera) override;

    uint32_t GetItemCount() override { return m_cameraKernel->GetCameraCount(); }
    uint32_t GetItemAt(uint32_t index) override;
    bool HasItem(uint32_t camera) override { return m_cameraKernel->HasCamera(camera); }
    uint32_t GetFirstItem() override;
    uint32_t GetLastItem() override;
    uint32_t GetNextItem(uint32_t camera) override;
    uint32_t GetPrevItem(uint32_t camera) override;
    uint32_t GetFirstLocalGroup() override;
    uint32_t GetLastLocalGroup() override;
    uint32_t GetNextLocalGroup(uint32_t group) override;
    uint32_t GetPreviousLocalGroup(uint32_t group) override;
    uint32_t GetFirstLocalGroupCamera(uint32_t group) override;
    uint32_t GetLastLocalGroupCamera(uint32_t group) override;
    uint32_t GetNextLocalGroupCamera(uint32_t camera) override;
    uint32_t GetPreviousLocalGroupCamera(uint32_t camera) override;
    uint32_t GetCameraLocalGroup(uint32_t camera) override;
    std::wstring GetLocalGroupName(uint32_t group) override;
    std::wstring GetLocalGroupUpperName(uint32_t group) override;

    void OnCameraAppendEx(uint32_t camera) override { AddCamera(camera); }
    void OnCameraRemoveEx(uint32_t camera) override { RemoveCamera(camera, true); }
    void OnCameraRenameEx(uint32_t camera) override;
    void OnConfigerGroupAppend(int group) override;
    void OnConfigerGroupRemove(int group) override;
    void OnConfigerGroupRename(int group) override;
    void OnConfigerGroupCameraReparent(int cameraId) override;

private:
    struct LocalGroupInfo {
        uint32_t group = 0;
        std::wstring name;
        std::wstring upperName;
        bool operator<(const LocalGroupInfo& other) const;
    };
    struct ListCameraInfo {
        uint32_t camera = 0;
        uint32_t id = 0;
        std::wstring name;
        uint32_t group = 0;
        std::wstring groupName;
        bool operator<(const ListCameraInfo& other) const;
    };
    // A place in the server tree while walking it.
    enum class Kind { None, Server, Group, Camera };
    struct Node {
        Kind kind = Kind::None;
        uint32_t key = 0;
    };

    std::wstring ShownGroupName(uint32_t group);
    void AddGroup(uint32_t group);
    void RemoveGroup(uint32_t group);
    void AddCamera(uint32_t camera);
    void RemoveCamera(uint32_t camera, bool onlyIfGone);
    // Removes and adds the camera again, for a new name or group.
    void Resort(uint32_t camera);
    bool IsLocalServer(uint32_t server) { return server != 0 && m_localServers->IsLocalServerHandle(server); }
    // Whether the camera belongs to the tree part of the list: neither its own server nor the
    // top-level server above it is local.
    bool IsTreeCamera(uint32_t camera);
    // The camera set's neighbour of a listed camera; 0 at the ends and for one not listed.
    uint32_t SetNeighbour(uint32_t camera, bool forward, bool sameGroup);

    // The tree part, walked depth first: from `start` (entering it first when `enter` is set) to
    // the next tree camera in the given direction; 0 at the end.
    uint32_t TreeStep(Node start, bool enter, bool forward);
    Node FirstChild(Node node, bool forward);
    Node Sibling(Node node, bool forward);
    Node Parent(Node node);
    bool Enterable(Node node);
    // The walks are bounded by the size of the tree: only a broken tree could need more steps.
    uint32_t Budget();

    IServerKernelMan* m_serverKernel;
    IGroupKernelMan* m_groupKernel;
    ICameraKernelMan* m_cameraKernel;
    ILocalServerMan* m_localServers;
    IConfigerGroupMan* m_localGroups;
    std::set<LocalGroupInfo> m_groupSet;
    std::map<uint32_t, LocalGroupInfo> m_groupMap;
    std::set<ListCameraInfo> m_cameraSet;
    std::map<uint32_t, ListCameraInfo> m_cameraMap;
    // Cameras of several local servers may share an ID: every one of them is re-sorted when the
    // ID's group changes.
    std::multimap<uint32_t, uint32_t> m_idMap;
};
