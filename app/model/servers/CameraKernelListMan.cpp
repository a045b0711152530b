/*
 * Presents all cameras as one sequence made of two parts: first the cameras of local servers, held
 * sorted in m_cameraSet, then the cameras found by walking the server tree afresh at each step.
 * Each sorted set has a map beside it with the same entries by key; the map's copy is what finds
 * an entry in the set, so both must change together. Events from the camera kernel and the local
 * group configuration update these containers first, and only then are this class's own observers
 * told. Throughout, 0 means no camera, no group or the end of a walk.
 */
#include "app/model/servers/CameraKernelListMan.h"

#include <iterator>
#include <tuple>
#include <vector>

#include "app/model/servers/UpperName.h"

namespace {
// What a local group without a name is called and sorted by.
const wchar_t kUnnamedGroup[] = L"Group";
}  // namespace

// The id breaks ties between groups of the same name. Without it the set would take the second one
// for a duplicate and refuse it; with it, ("Group", 3) simply sorts before ("Group", 7).
bool CCameraKernelListMan::LocalGroupInfo::operator<(const LocalGroupInfo& other) const {
    return std::tie(name, group) < std::tie(other.name, other.group);
}

// Grouped cameras come first, by group name and id; within one group (or none) by name and key.
bool CCameraKernelListMan::ListCameraInfo::operator<(const ListCameraInfo& other) const {
    // The camera key makes cameras of the same name distinct, so both fit into the set.
    if (group == other.group)
        return std::tie(name, camera) < std::tie(other.name, other.camera);
    // At most one side can be 0 here, since two ungrouped cameras were handled above. Group 5
    // against 0 gives true and 0 against 5 gives false, which puts ungrouped cameras at the end.
    if (group == 0 || other.group == 0)
        return group != 0;
    // Comparing the group id after the name keeps the cameras of two groups with the same name in
    // separate blocks. SetNeighbour relies on a group's cameras lying next to each other.
    return std::tie(groupName, group) < std::tie(other.groupName, other.group);
}

CCameraKernelListMan::CCameraKernelListMan(IServerKernelMan* serverKernel, IGroupKernelMan* groupKernel,
                                           ICameraKernelMan* cameraKernel, ILocalServerMan* localServers,
                                           IConfigerGroupMan* localGroups)
    : m_serverKernel(serverKernel),
      m_groupKernel(groupKernel),
      m_cameraKernel(cameraKernel),
      m_localServers(localServers),
      m_localGroups(localGroups) {
    m_cameraKernel->Register<ICameraAppendExSink>(this);
    m_cameraKernel->Register<ICameraRemoveExSink>(this);
    m_cameraKernel->Register<ICameraRenameExSink>(this);
    m_localGroups->Register<IConfigerGroupAppendSink>(this);
    m_localGroups->Register<IConfigerGroupRemoveSink>(this);
    m_localGroups->Register<IConfigerGroupRenameSink>(this);
    m_localGroups->Register<IConfigerGroupCameraReparentSink>(this);
    // Only the groups are read in here. Cameras enter later through AddCamera, driven by the
    // kernel's and the configuration's events.
    for (int group = m_localGroups->GetFirstGroupID(); group != 0;
         group = m_localGroups->GetNextGroupID(group))
        AddGroup(static_cast<uint32_t>(group));
}

CCameraKernelListMan::~CCameraKernelListMan() {
    // Undoes the constructor's registrations one for one, so the camera kernel and the group
    // configuration must still exist when this object is destroyed.
    m_cameraKernel->Unregister<ICameraAppendExSink>(this);
    m_cameraKernel->Unregister<ICameraRemoveExSink>(this);
    m_cameraKernel->Unregister<ICameraRenameExSink>(this);
    m_localGroups->Unregister<IConfigerGroupAppendSink>(this);
    m_localGroups->Unregister<IConfigerGroupRemoveSink>(this);
    m_localGroups->Unregister<IConfigerGroupRenameSink>(this);
    m_localGroups->Unregister<IConfigerGroupCameraReparentSink>(this);
}

// This and the next three methods pass a change on to this class's own observers. The handlers
// call them after updating the containers, so an observer that asks back sees the new state.
void CCameraKernelListMan::OnLocalGroupAppend(uint32_t group) {
    Notify(
        zelk::COperator<ILocalGroupAppendSink, &ILocalGroupAppendSink::OnLocalGroupAppend, uint32_t>(group));
}
void CCameraKernelListMan::OnLocalGroupRemove(uint32_t group) {
    Notify(
        zelk::COperator<ILocalGroupRemoveSink, &ILocalGroupRemoveSink::OnLocalGroupRemove, uint32_t>(group));
}
void CCameraKernelListMan::OnLocalGroupRename(uint32_t group) {
    Notify(
        zelk::COperator<ILocalGroupRenameSink, &ILocalGroupRenameSink::OnLocalGroupRename, uint32_t>(group));
}
void CCameraKernelListMan::OnLocalCameraReparent(uint32_t camera) {
    Notify(
        zelk::COperator<ILocalCameraReparentSink, &ILocalCameraReparentSink::OnLocalCameraReparent, uint32_t>(
            camera));
}

// ---- local groups

std::wstring CCameraKernelListMan::ShownGroupName(uint32_t group) {
    // Group 0 is not looked up and also ends as "Group". This does not affect sorting, because the
    // camera comparison never reaches the group name when either side is ungrouped.
    std::wstring name = group != 0 ? m_localGroups->GetGroupName(static_cast<int>(group)) : std::wstring();
    return name.empty() ? kUnnamedGroup : name;
}

void CCameraKernelListMan::AddGroup(uint32_t group) {
    // A second entry for the same id must not get in: under a changed name the set would accept
    // it, while the map would keep the first, and the two would disagree.
    if (m_groupMap.count(group) != 0)
        return;
    LocalGroupInfo info;
    info.group = group;
    info.name = ShownGroupName(group);
    info.upperName = ToUpperName(info.name);
    // The set gets its copy before the map takes the strings by move; the other way round it would
    // be sorted by moved-from names.
    m_groupSet.insert(info);
    m_groupMap.emplace(group, std::move(info));
}

void CCameraKernelListMan::RemoveGroup(uint32_t group) {
    auto it = m_groupMap.find(group);
    if (it == m_groupMap.end())
        return;
    // The set is searched with the map's copy, which still has the name the entry was sorted by,
    // whatever the configuration says now. The map entry therefore has to go second.
    m_groupSet.erase(it->second);
    m_groupMap.erase(it);
}

void CCameraKernelListMan::OnConfigerGroupAppend(int group) {
    AddGroup(static_cast<uint32_t>(group));
    OnLocalGroupAppend(static_cast<uint32_t>(group));
}

void CCameraKernelListMan::OnConfigerGroupRemove(int group) {
    RemoveGroup(static_cast<uint32_t>(group));
    OnLocalGroupRemove(static_cast<uint32_t>(group));
}

void CCameraKernelListMan::OnConfigerGroupRename(int group) {
    const auto key = static_cast<uint32_t>(group);
    // Set entries cannot be changed in place, so a rename takes the group out under its old name
    // and adds it again under the one the configuration now reports.
    RemoveGroup(key);
    AddGroup(key);
    // The members are collected first because Resort erases from and inserts into m_cameraMap,
    // which would invalidate the iterator of a loop running over it.
    std::vector<uint32_t> members;
    for (const auto& [camera, info] : m_cameraMap)
        if (info.group == key)
            members.push_back(camera);
    for (uint32_t camera : members)
        Resort(camera);
    OnLocalGroupRename(key);
}

void CCameraKernelListMan::OnConfigerGroupCameraReparent(int cameraId) {
    // The configuration speaks of camera IDs, while the list works with keys. An ID that no listed
    // camera has gives an empty range, and nothing is announced.
    const auto range = m_idMap.equal_range(static_cast<uint32_t>(cameraId));
    // Copied out before any change, since Resort erases the very m_idMap entries this range points
    // to.
    std::vector<uint32_t> twins;
    for (auto it = range.first; it != range.second; ++it)
        twins.push_back(it->second);
    for (uint32_t camera : twins) {
        Resort(camera);
        OnLocalCameraReparent(camera);
    }
}

uint32_t CCameraKernelListMan::GetFirstLocalGroup() {
    return m_groupSet.empty() ? 0 : m_groupSet.begin()->group;
}
uint32_t CCameraKernelListMan::GetLastLocalGroup() {
    return m_groupSet.empty() ? 0 : m_groupSet.rbegin()->group;
}
uint32_t CCameraKernelListMan::GetNextLocalGroup(uint32_t group) {
    auto found = m_groupMap.find(group);
    if (found == m_groupMap.end())
        return 0;
    // The set is ordered by name, so it cannot be searched by id alone; the complete entry from
    // the map is needed.
    auto it = std::next(m_groupSet.find(found->second));
    return it == m_groupSet.end() ? 0 : it->group;
}
uint32_t CCameraKernelListMan::GetPreviousLocalGroup(uint32_t group) {
    auto found = m_groupMap.find(group);
    if (found == m_groupMap.end())
        return 0;
    auto it = m_groupSet.find(found->second);
    // The check for begin comes first, because stepping back from the first element is undefined.
    return it == m_groupSet.begin() ? 0 : std::prev(it)->group;
}
std::wstring CCameraKernelListMan::GetLocalGroupName(uint32_t group) {
    auto it = m_groupMap.find(group);
    // An empty result means the group is unknown: a known group without a name was stored as
    // "Group".
    return it == m_groupMap.end() ? std::wstring() : it->second.name;
}
std::wstring CCameraKernelListMan::GetLocalGroupUpperName(uint32_t group) {
    auto it = m_groupMap.find(group);
    return it == m_groupMap.end() ? std::wstring() : it->second.upperName;
}

// ---- listed cameras (those of local servers)

void CCameraKernelListMan::AddCamera(uint32_t camera) {
    // Cameras of servers that are not local are left out because the tree walk supplies them;
    // listing them here would show them twice. A camera already listed keeps its entry, so a
    // repeated append event changes nothing.
    if (camera == 0 || !HasItem(camera) ||
        !IsLocalServer(m_cameraKernel->GetParentServerFromCamera(camera)) || m_cameraMap.count(camera) != 0)
        return;
    ListCameraInfo info;
    info.camera = camera;
    info.id = m_cameraKernel->GetCameraID(camera);
    m_cameraKernel->GetCameraName(info.name, camera);
    // The local group is stored by camera ID, not by key, so cameras sharing an ID land in the
    // same group.
    const int group = m_localGroups->GetCameraGroup(static_cast<int>(info.id));
    info.group = static_cast<uint32_t>(group);
    info.groupName = ShownGroupName(info.group);
    // The map comes last because it takes the entry by move, and both the set and m_idMap need the
    // values before that.
    m_cameraSet.insert(info);
    m_idMap.emplace(info.id, camera);
    m_cameraMap.emplace(camera, std::move(info));
}

// The kernel's remove event passes onlyIfGone, so a camera the kernel still has stays listed.
// Resort passes false, because there the camera normally does still exist.
void CCameraKernelListMan::RemoveCamera(uint32_t camera, bool onlyIfGone) {
    if (camera == 0 || (onlyIfGone && HasItem(camera)))
        return;
    auto it = m_cameraMap.find(camera);
    if (it == m_cameraMap.end())
        return;
    m_cameraSet.erase(it->second);
    // Several keys may stand under one ID, so erasing by ID would also drop the other cameras. The
    // pair with this key is searched for, using the stored ID, and the loop stops there because
    // the erased iterator cannot be advanced.
    const auto range = m_idMap.equal_range(it->second.id);
    for (auto id = range.first; id != range.second; ++id) {
        if (id->second == camera) {
            m_idMap.erase(id);
            break;
        }
    }
    m_cameraMap.erase(it);
}

// AddCamera reads name, ID and group anew and repeats its tests, so a camera that has left the
// kernel, or whose server is no longer local, simply stays out.
void CCameraKernelListMan::Resort(uint32_t camera) {
    RemoveCamera(camera, false);
    AddCamera(camera);
}

// A camera that is not listed yet is added by this as well, provided it passes the tests in
// AddCamera.
void CCameraKernelListMan::OnCameraRenameEx(uint32_t camera) {
    Resort(camera);
}

uint32_t CCameraKernelListMan::SetNeighbour(uint32_t camera, bool forward, bool sameGroup) {
    auto found = m_cameraMap.find(camera);
    if (found == m_cameraMap.end())
        return 0;
    auto it = m_cameraSet.find(found->second);
    if (forward) {
        ++it;
        if (it == m_cameraSet.end())
            return 0;
    } else {
        if (it == m_cameraSet.begin())
            return 0;
        --it;
    }
    // A group's cameras form one block, so a neighbour from another group means the end of this
    // group. For the order a(5), b(5), c(7), going forward from b gives 0 with sameGroup and c
    // without it.
    return !sameGroup || it->group == found->second.group ? it->camera : 0;
}

// Searches from the front, so the cost grows with the number of listed cameras. Group 0 is a valid
// request and finds the first ungrouped camera.
uint32_t CCameraKernelListMan::GetFirstLocalGroupCamera(uint32_t group) {
    for (const ListCameraInfo& info : m_cameraSet)
        if (info.group == group)
            return info.camera;
    return 0;
}
uint32_t CCameraKernelListMan::GetLastLocalGroupCamera(uint32_t group) {
    for (auto it = m_cameraSet.rbegin(); it != m_cameraSet.rend(); ++it)
        if (it->group == group)
            return it->camera;
    return 0;
}
uint32_t CCameraKernelListMan::GetNextLocalGroupCamera(uint32_t camera) {
    return SetNeighbour(camera, true, true);
}
uint32_t CCameraKernelListMan::GetPreviousLocalGroupCamera(uint32_t camera) {
    return SetNeighbour(camera, false, true);
}
// The answer 0 covers two cases, an ungrouped camera and one that is not listed.
uint32_t CCameraKernelListMan::GetCameraLocalGroup(uint32_t camera) {
    auto it = m_cameraMap.find(camera);
    return it == m_cameraMap.end() ? 0 : it->second.group;
}

// ---- the whole list

uint32_t CCameraKernelListMan::GetItemAt(uint32_t index) {
    // Counts from 0 and takes one GetNextItem per place: index 2 is the first item and two steps.
    // An index past the end gives 0.
    uint32_t camera = GetFirstItem();
    for (uint32_t i = 0; i < index && camera != 0; ++i)
        camera = GetNextItem(camera);
    return camera;
}

uint32_t CCameraKernelListMan::GetFirstItem() {
    // Server 0 is the root of the tree. Entering it walks the tree part from its beginning, which
    // is only needed when no local camera is listed.
    return !m_cameraSet.empty() ? m_cameraSet.begin()->camera : TreeStep({Kind::Server, 0}, true, true);
}

uint32_t CCameraKernelListMan::GetLastItem() {
    // The tree part comes last in the sequence, so it is asked first, backwards from the root.
    // Only if it has no camera does the last listed one count.
    const uint32_t last = TreeStep({Kind::Server, 0}, true, false);
    return last != 0 || m_cameraSet.empty() ? last : m_cameraSet.rbegin()->camera;
}

uint32_t CCameraKernelListMan::GetNextItem(uint32_t camera) {
    if (m_cameraMap.count(camera) != 0) {
        const uint32_t next = SetNeighbour(camera, true, false);
        // After the last listed camera the sequence goes on with the first one of the tree.
        return next != 0 ? next : TreeStep({Kind::Server, 0}, true, true);
    }
    return IsTreeCamera(camera) ? TreeStep({Kind::Camera, camera}, false, true) : 0;
}

uint32_t CCameraKernelListMan::GetPrevItem(uint32_t camera) {
    // Nothing precedes the listed cameras, so 0 from here is the true start of the sequence.
    if (m_cameraMap.count(camera) != 0)
        return SetNeighbour(camera, false, false);
    if (!IsTreeCamera(camera))
        return 0;
    const uint32_t previous = TreeStep({Kind::Camera, camera}, false, false);
    // In front of the first tree camera comes the last listed one, the counterpart of the crossing
    // in GetNextItem.
    return previous != 0 || m_cameraSet.empty() ? previous : m_cameraSet.rbegin()->camera;
}

// ---- the tree part

uint32_t CCameraKernelListMan::Budget() {
    // Counted anew for each walk, since the tree may have changed in between. With 4 servers, 2
    // groups and 10 cameras it allows 3 * 16 + 8 = 56 steps.
    return 3 * (static_cast<uint32_t>(m_serverKernel->GetServerCount()) +
                static_cast<uint32_t>(m_groupKernel->GetGroupCount()) + m_cameraKernel->GetCameraCount()) +
           8;
}

bool CCameraKernelListMan::IsTreeCamera(uint32_t camera) {
    if (camera == 0 || !HasItem(camera))
        return false;
    uint32_t server = m_cameraKernel->GetParentServerFromCamera(camera);
    if (IsLocalServer(server))
        return false;
    for (uint32_t n = Budget(); server != 0 && n > 0; --n) {
        const uint32_t parent = m_serverKernel->GetParentServerFromServer(server);
        // A parent of 0 marks the top-level server. Only that one and the camera's own server are
        // tested; local servers in between do not exclude the camera, which matches the way
        // TreeStep walks.
        if (parent == 0)
            return !IsLocalServer(server);
        server = parent;
    }
    // Reached when the camera has no server or the steps ran out.
    return false;
}

// A local top-level server is passed over with everything below it.
bool CCameraKernelListMan::Enterable(Node node) {
    if (node.kind == Kind::Group)
        return true;
    // The root and nested servers may be entered, even local ones; the cameras belonging to a
    // local server are then passed over in TreeStep. A camera has nothing below it and is never
    // entered.
    return node.kind == Kind::Server &&
           !(node.key != 0 && m_serverKernel->GetParentServerFromServer(node.key) == 0 &&
             IsLocalServer(node.key));
}

// Within a server: its child servers, its groups, its own cameras; within a group: its child
// groups, its cameras. Backwards the same, reversed.
CCameraKernelListMan::Node CCameraKernelListMan::FirstChild(Node node, bool forward) {
    IServerKernelMan& s = *m_serverKernel;
    IGroupKernelMan& g = *m_groupKernel;
    uint32_t key = 0;
    // The root holds nothing but servers, so groups and cameras are not asked for.
    if (node.kind == Kind::Server && node.key == 0) {
        key = forward ? s.GetFirstChildServerFromServer(0) : s.GetLastChildServerFromServer(0);
        return key != 0 ? Node{Kind::Server, key} : Node{};
    }
    if (node.kind == Kind::Server) {
        if (forward) {
            if ((key = s.GetFirstChildServerFromServer(node.key)) != 0)
                return {Kind::Server, key};
            if ((key = s.GetFirstChildGroupFromServer(node.key)) != 0)
                return {Kind::Group, key};
            if ((key = s.GetFirstChildCameraFromServer(node.key)) != 0)
                return {Kind::Camera, key};
        } else {
            if ((key = s.GetLastChildCameraFromServer(node.key)) != 0)
                return {Kind::Camera, key};
            if ((key = s.GetLastChildGroupFromServer(node.key)) != 0)
                return {Kind::Group, key};
            if ((key = s.GetLastChildServerFromServer(node.key)) != 0)
                return {Kind::Server, key};
        }
    } else if (node.kind == Kind::Group) {
        if (forward) {
            if ((key = g.GetFirstChildGroupFromGroup(node.key)) != 0)
                return {Kind::Group, key};
            if ((key = g.GetFirstChildCameraFromGroup(node.key)) != 0)
                return {Kind::Camera, key};
        } else {
            if ((key = g.GetLastChildCameraFromGroup(node.key)) != 0)
                return {Kind::Camera, key};
            if ((key = g.GetLastChildGroupFromGroup(node.key)) != 0)
                return {Kind::Group, key};
        }
    }
    return {};
}

// Gives the next place under the same parent, also across the change from one kind to the next. It
// has to follow the same order as FirstChild, otherwise a walk would skip or repeat parts of the
// tree.
CCameraKernelListMan::Node CCameraKernelListMan::Sibling(Node node, bool forward) {
    IServerKernelMan& s = *m_serverKernel;
    IGroupKernelMan& g = *m_groupKernel;
    ICameraKernelMan& c = *m_cameraKernel;
    uint32_t key = 0;
    switch (node.kind) {
        case Kind::Camera:
            if ((key = forward ? c.GetNextSibCamera(node.key) : c.GetPrevSibCamera(node.key)) != 0)
                return {Kind::Camera, key};
            // Cameras are the last kind under a parent, so going forward nothing follows the last
            // one. Going backward, the groups come next, and directly under a server the child
            // servers after them.
            if (forward)
                return {};
            if (const uint32_t group = c.GetParentGroupFromCamera(node.key))
                return (key = g.GetLastChildGroupFromGroup(group)) != 0 ? Node{Kind::Group, key} : Node{};
            {
                const uint32_t server = c.GetParentServerFromCamera(node.key);
                if ((key = s.GetLastChildGroupFromServer(server)) != 0)
                    return {Kind::Group, key};
                if ((key = s.GetLastChildServerFromServer(server)) != 0)
                    return {Kind::Server, key};
            }
            return {};
        case Kind::Group: {
            if ((key = forward ? g.GetNextSibGroup(node.key) : g.GetPrevSibGroup(node.key)) != 0)
                return {Kind::Group, key};
            const uint32_t parent = g.GetParentGroupFromGroup(node.key);
            const uint32_t server = g.GetParentServerFromGroup(node.key);
            // Forward, the parent's own cameras follow its last group. Backward, only a group
            // directly under a server has something before it, namely the server's last child
            // server.
            if (forward)
                key = parent != 0 ? g.GetFirstChildCameraFromGroup(parent)
                                  : s.GetFirstChildCameraFromServer(server);
            else if (parent == 0 && (key = s.GetLastChildServerFromServer(server)) != 0)
                return {Kind::Server, key};
            // The failed sibling lookup left key at 0, so this yields a node only if the forward
            // branch found a camera.
            return key != 0 ? Node{Kind::Camera, key} : Node{};
        }
        case Kind::Server: {
            if (node.key == 0)
                return {};
            if ((key = forward ? s.GetNextSibServer(node.key) : s.GetPrevSibServer(node.key)) != 0)
                return {Kind::Server, key};
            const uint32_t parent = s.GetParentServerFromServer(node.key);
            // Servers are the first kind, so nothing lies before the first one, and under the root
            // nothing follows the last one.
            if (!forward || parent == 0)
                return {};
            if ((key = s.GetFirstChildGroupFromServer(parent)) != 0)
                return {Kind::Group, key};
            if ((key = s.GetFirstChildCameraFromServer(parent)) != 0)
                return {Kind::Camera, key};
            return {};
        }
        default:
            return {};
    }
}

CCameraKernelListMan::Node CCameraKernelListMan::Parent(Node node) {
    switch (node.kind) {
        case Kind::Camera:
            // The group is asked first: climbing from a grouped camera straight to its server
            // would skip the rest of the groups and the server's own cameras.
            if (const uint32_t group = m_cameraKernel->GetParentGroupFromCamera(node.key))
                return {Kind::Group, group};
            return {Kind::Server, m_cameraKernel->GetParentServerFromCamera(node.key)};
        case Kind::Group:
            if (const uint32_t group = m_groupKernel->GetParentGroupFromGroup(node.key))
                return {Kind::Group, group};
            return {Kind::Server, m_groupKernel->GetParentServerFromGroup(node.key)};
        case Kind::Server:
            // Above a top-level server is the root (server 0), above the root nothing.
            return node.key != 0 ? Node{Kind::Server, m_serverKernel->GetParentServerFromServer(node.key)}
                                 : Node{};
        default:
            return {};
    }
}

// Take server 1 holding group 4 with camera 9, and camera 7 directly. Entering the root forward
// visits server 1 and group 4 and returns 9. Starting again from 9, it finds no sibling, climbs to
// group 4, and the group's next place is camera 7.
uint32_t CCameraKernelListMan::TreeStep(Node node, bool enter, bool forward) {
    for (uint32_t n = Budget(); n > 0 && node.kind != Kind::None; --n) {
        Node next = enter ? FirstChild(node, forward) : Node{};
        if (next.kind == Kind::None)
            next = Sibling(node, forward);
        if (next.kind == Kind::None) {
            // Everything below `node`'s parent in this direction is done.
            node = Parent(node);
            // Having climbed, the walk must move sideways; entering the parent again would lead
            // back into the children just finished.
            enter = false;
            continue;
        }
        // Cameras of local servers already appear in the sorted part, so the walk goes on past
        // them.
        if (next.kind == Kind::Camera && !IsLocalServer(m_cameraKernel->GetParentServerFromCamera(next.key)))
            return next.key;
        node = next;
        enter = Enterable(next);
    }
    // The walk has climbed past the root, or the step limit ended it.
    return 0;
}
