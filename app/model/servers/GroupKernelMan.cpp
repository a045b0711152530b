/*
 * Serves group queries from the server tree and re-raises the tree's group events to the
 * application's sinks. Events enter through m_treeSink, which filters them by key and keeps the
 * upper-case name cache in step before or after passing them to the kernel's own OnGroup methods.
 * Walks to the first or last sibling, the search for cameras and the cache are built here on the
 * tree's simpler lookups. A key of 0 means no group or camera throughout.
 */
#include "app/model/servers/GroupKernelMan.h"

#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/UpperName.h"
#include "serverman/group/GroupManage.h"

namespace {

// Groups nest only a few levels; the bound guards a broken tree from endless recursion.
constexpr int kMaxGroupDepth = 64;

}  // namespace

CGroupKernelMan::CGroupKernelMan(ICameraKernelMan* cameraKernel, ServerMan::IGroupManageEx* groupManage)
    : m_cameraKernel(cameraKernel), m_groupManage(groupManage) {
    // Events may come from here on; the members, m_treeSink included, are already built when the
    // body runs.
    m_groupManage->Register(&m_treeSink);
}

CGroupKernelMan::~CGroupKernelMan() {
    // Must happen before the members go: m_upperNames is destroyed ahead of m_treeSink, and a late
    // event would touch it.
    m_groupManage->Unregister(&m_treeSink);
}

void CGroupKernelMan::OnGroupAppend(uint32_t g) {
    Raise<IGroupAppendSink, &IGroupAppendSink::OnGroupAppend>(g);
}
void CGroupKernelMan::OnGroupPreRemove(uint32_t g) {
    Raise<IGroupPreRemoveSink, &IGroupPreRemoveSink::OnGroupPreRemove>(g);
}
void CGroupKernelMan::OnGroupRemove(uint32_t g) {
    Raise<IGroupRemoveSink, &IGroupRemoveSink::OnGroupRemove>(g);
}
void CGroupKernelMan::OnGroupMove(uint32_t g) {
    Raise<IGroupMoveSink, &IGroupMoveSink::OnGroupMove>(g);
}
void CGroupKernelMan::OnGroupRename(uint32_t g) {
    Raise<IGroupRenameSink, &IGroupRenameSink::OnGroupRename>(g);
}

int CGroupKernelMan::GetGroupCount() {
    return static_cast<int>(m_groupManage->GetGroupCount());
}
bool CGroupKernelMan::HasGroup(uint32_t g) {
    return m_groupManage->HasGroup(g);
}
uint32_t CGroupKernelMan::GetParentServerFromGroup(uint32_t g) {
    return m_groupManage->GetParentServerFromGroup(g);
}
uint32_t CGroupKernelMan::GetTopServerFromGroup(uint32_t g) {
    return m_groupManage->GetTopServerFromGroup(g);
}
uint32_t CGroupKernelMan::GetParentGroupFromGroup(uint32_t g) {
    return m_groupManage->GetParentGroupFromGroup(g);
}
uint32_t CGroupKernelMan::GetNextSibGroup(uint32_t g) {
    return m_groupManage->GetNextSibGroup(g);
}
uint32_t CGroupKernelMan::GetPrevSibGroup(uint32_t g) {
    return m_groupManage->GetPrevSibGroup(g);
}
// Steps back until there is no previous sibling. For siblings 5, 6, 7 and g = 7 it moves to 6,
// then 5, and returns 5. The counter starts at the group count plus one, so links that form a ring
// still end the loop.
uint32_t CGroupKernelMan::GetFirstSibGroup(uint32_t g) {
    for (uint32_t n = m_groupManage->GetGroupCount() + 1, prev = GetPrevSibGroup(g); prev != 0 && n > 0;
         prev = GetPrevSibGroup(g), --n)
        g = prev;
    return g;
}
uint32_t CGroupKernelMan::GetLastSibGroup(uint32_t g) {
    for (uint32_t n = m_groupManage->GetGroupCount() + 1, next = GetNextSibGroup(g); next != 0 && n > 0;
         next = GetNextSibGroup(g), --n)
        g = next;
    return g;
}
uint32_t CGroupKernelMan::GetFirstChildGroupFromGroup(uint32_t g) {
    return m_groupManage->GetFirstChildGroupFromGroup(g);
}
uint32_t CGroupKernelMan::GetFirstChildCameraFromGroup(uint32_t g) {
    return m_groupManage->GetFirstChildCameraFromGroup(g);
}
uint32_t CGroupKernelMan::GetLastChildGroupFromGroup(uint32_t g) {
    return GetLastSibGroup(GetFirstChildGroupFromGroup(g));
}
uint32_t CGroupKernelMan::GetLastChildCameraFromGroup(uint32_t g) {
    return m_cameraKernel->GetLastSibCamera(GetFirstChildCameraFromGroup(g));
}

// Depth-first search that stops at the first camera found. The starting group has depth 0, so
// depths 0 to 64 are searched and anything deeper counts as having no cameras.
bool CGroupKernelMan::HasCamerasBelow(uint32_t group, int depth) {
    if (group == 0 || depth > kMaxGroupDepth)
        return false;
    if (GetFirstChildCameraFromGroup(group) != 0)
        return true;
    for (uint32_t child = GetFirstChildGroupFromGroup(group); child != 0; child = GetNextSibGroup(child))
        if (HasCamerasBelow(child, depth + 1))
            return true;
    return false;
}
bool CGroupKernelMan::GroupHasCameras(uint32_t g) {
    return HasCamerasBelow(g, 0);
}

std::wstring CGroupKernelMan::GetGroupName(uint32_t g) {
    const wchar_t* name = m_groupManage->GetGroupName(g);
    // A null name becomes an empty string, since constructing a wstring from null is undefined.
    return name != nullptr ? std::wstring(name) : std::wstring();
}
std::wstring CGroupKernelMan::GetGroupNameEx(uint32_t g) {
    auto it = m_upperNames.find(g);
    if (it == m_upperNames.end())
        it = m_upperNames.emplace(g, ToUpperName(GetGroupName(g))).first;
    return it->second;
}
int CGroupKernelMan::GetGroupType(uint32_t g) {
    return m_groupManage->GetGroupType(g);
}

void CGroupKernelMan::CTreeSink::OnGroupAppend(uint32_t key) {
    if (Known(key))
        m_kernel->OnGroupAppend(key);
}
void CGroupKernelMan::CTreeSink::OnGroupPreRemove(uint32_t key) {
    if (Known(key))
        m_kernel->OnGroupPreRemove(key);
}
// The test is the reverse of the other handlers: a removal is passed on only once the tree no
// longer has the key. The cached name goes last, so sinks can still read it and an entry they
// cause to be made is dropped too.
void CGroupKernelMan::CTreeSink::OnGroupRemove(uint32_t key) {
    if (key == 0 || m_kernel->HasGroup(key))
        return;
    m_kernel->OnGroupRemove(key);
    m_kernel->m_upperNames.erase(key);
}
void CGroupKernelMan::CTreeSink::OnGroupRename(uint32_t key) {
    if (!Known(key))
        return;
    // Dropped before the event, or a sink calling GetGroupNameEx would get the old name.
    m_kernel->m_upperNames.erase(key);
    m_kernel->OnGroupRename(key);
}
void CGroupKernelMan::CTreeSink::OnGroupMove(uint32_t key) {
    if (Known(key))
        m_kernel->OnGroupMove(key);
}
