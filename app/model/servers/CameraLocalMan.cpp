/*
 * Relays the library's camera reports to the application's sinks and keeps an index for walking
 * the cameras by name. A report first passes a validity check, then updates the index, and only
 * then reaches the sinks, so a sink that asks for neighbours sees the new order. m_names and
 * m_keys describe the same cameras and change together in Add and Remove. The count, the validity
 * and the name are asked of the library at each call, while the walk uses the index alone.
 */
#include "app/model/servers/CameraLocalMan.h"

#include <iterator>

// The pointer is used unchecked here and in the destructor: it must not be null and must outlive
// this object.
CCameraLocalMan::CCameraLocalMan(PBLocalMan::IPBLocalCameraManage* cameras) : m_cameras(cameras) {
    m_cameras->Register(this);
}

CCameraLocalMan::~CCameraLocalMan() {
    m_cameras->Unregister(this);
}

void CCameraLocalMan::OnCameraLocalAppendEx(uint32_t camera) {
    Notify(
        zelk::COperator<ICameraLocalAppendExSink, &ICameraLocalAppendExSink::OnCameraLocalAppendEx, uint32_t>(
            camera));
}
void CCameraLocalMan::OnCameraLocalAppend(uint32_t camera) {
    Notify(zelk::COperator<ICameraLocalAppendSink, &ICameraLocalAppendSink::OnCameraLocalAppend, uint32_t>(
        camera));
}
void CCameraLocalMan::OnCameraLocalPreRemove(uint32_t camera) {
    Notify(zelk::COperator<ICameraLocalPreRemoveSink, &ICameraLocalPreRemoveSink::OnCameraLocalPreRemove,
                           uint32_t>(camera));
}
void CCameraLocalMan::OnCameraLocalRemove(uint32_t camera) {
    Notify(zelk::COperator<ICameraLocalRemoveSink, &ICameraLocalRemoveSink::OnCameraLocalRemove, uint32_t>(
        camera));
}
void CCameraLocalMan::OnCameraLocalRename(uint32_t camera) {
    Notify(zelk::COperator<ICameraLocalRenameSink, &ICameraLocalRenameSink::OnCameraLocalRename, uint32_t>(
        camera));
}

uint32_t CCameraLocalMan::GetLocalCameraCount() {
    const int count = m_cameras->GetCameraCount();
    // A negative count becomes 0; cast directly, -1 would read as 4294967295.
    return count > 0 ? static_cast<uint32_t>(count) : 0;
}

bool CCameraLocalMan::IsLocalCameraValid(uint32_t camera) {
    return camera != 0 && m_cameras->HasCamera(camera);
}

std::wstring CCameraLocalMan::GetLocalCameraName(uint32_t camera) {
    const wchar_t* name = camera != 0 ? m_cameras->GetCameraName(camera) : nullptr;
    // A std::wstring must not be built from a null pointer, so a missing name becomes an empty
    // one.
    return name != nullptr ? name : std::wstring();
}

uint32_t CCameraLocalMan::GetFirstLocalCamera() {
    return m_names.empty() ? 0 : m_names.begin()->second;
}
uint32_t CCameraLocalMan::GetLastLocalCamera() {
    return m_names.empty() ? 0 : m_names.rbegin()->second;
}
uint32_t CCameraLocalMan::GetNextLocalCamera(uint32_t camera) {
    return Neighbour(camera, true);
}
uint32_t CCameraLocalMan::GetPreviousLocalCamera(uint32_t camera) {
    return Neighbour(camera, false);
}

// With the entries ("Door", 7) and ("Gate", 3), the next of 7 is 3, and both the next of 3 and the
// previous of 7 are 0. A camera outside the index gives 0 too.
uint32_t CCameraLocalMan::Neighbour(uint32_t camera, bool forward) {
    auto found = m_keys.find(camera);
    if (found == m_keys.end())
        return 0;
    // Not tested against end(): Add and Remove keep a pair here for each entry of m_keys.
    auto it = m_names.find(found->second);
    if (forward) {
        ++it;
        return it == m_names.end() ? 0 : it->second;
    }
    return it == m_names.begin() ? 0 : std::prev(it)->second;
}

void CCameraLocalMan::Add(uint32_t camera) {
    Entry entry{GetLocalCameraName(camera), camera};
    // A camera that is already listed keeps its old pair in both containers; inserting regardless
    // would leave two names for one id.
    if (m_keys.emplace(camera, entry).second)
        m_names.insert(std::move(entry));
}

void CCameraLocalMan::Remove(uint32_t camera) {
    auto it = m_keys.find(camera);
    if (it == m_keys.end())
        return;
    // Erased by the stored pair, before the m_keys entry that holds it goes away.
    m_names.erase(it->second);
    m_keys.erase(it);
}

void CCameraLocalMan::OnLocalCameraAppend(uint32_t camera) {
    if (!IsLocalCameraValid(camera))
        return;
    Add(camera);
    OnCameraLocalAppendEx(camera);
    OnCameraLocalAppend(camera);
}

void CCameraLocalMan::OnLocalCameraPreRemove(uint32_t camera) {
    // The index is left alone, so sinks can still find the camera and its neighbours.
    if (IsLocalCameraValid(camera))
        OnCameraLocalPreRemove(camera);
}

void CCameraLocalMan::OnLocalCameraRemove(uint32_t camera) {
    // The library must have dropped the camera already: a report about one it still has is
    // ignored.
    if (camera == 0 || IsLocalCameraValid(camera))
        return;
    Remove(camera);
    OnCameraLocalRemove(camera);
}

void CCameraLocalMan::OnLocalCameraRename(uint32_t camera) {
    if (!IsLocalCameraValid(camera))
        return;
    // Remove finds the entry by the old stored name, then Add reads the current one. Without
    // Remove, Add would see the id as listed and change nothing.
    Remove(camera);
    Add(camera);
    OnCameraLocalRename(camera);
}
