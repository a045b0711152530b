/*
 * Keeps the local cameras in a map ordered by key and raises an event to its sinks when a camera
 * is added, about to go, gone or renamed. Each item joins its key to the search and playback
 * managers it was given: searches go out by key alone, while playing needs the instance that Open
 * makes and Close gives back. The list is changed before its event is raised, except for the one
 * that announces a removal.
 */
#include "media/record/PBLocalCameraManage.h"

namespace PBLocalMan {

namespace {

template <auto Method>
using CameraEvent = zelk::COperator<IPBLocalCameraManageSink, Method, uint32_t>;

}  // namespace

CPBLocalCameraItem::CPBLocalCameraItem(uint32_t camera, const std::wstring& name,
                                       RecordMan::IBinSearchManage* search,
                                       RecordMan::IBinPlaybackManage* playback)
    : m_camera(camera), m_name(name), m_search(search), m_playback(playback) {}

// The item's own key serves as a one-element array. A second Open would overwrite the pointer
// without releasing the earlier instance, so the caller closes first, as OpenCamera does.
RecordMan::IBinPlaybackInst* CPBLocalCameraItem::Open() {
    m_instance = m_playback->CreatePlaybackInst(&m_camera, 1);
    return m_instance;
}

// Clearing the pointer makes a second Close harmless and makes Play fail until the next Open.
void CPBLocalCameraItem::Close() {
    if (m_instance == nullptr)
        return;
    m_instance->Stop();
    m_playback->ReleasePlaybackInst(m_instance);
    m_instance = nullptr;
}

bool CPBLocalCameraItem::SearchTime() {
    return m_search->SearchTime(m_camera);
}

bool CPBLocalCameraItem::SearchDay() {
    return m_search->SearchDay(m_camera);
}

bool CPBLocalCameraItem::SearchHour(uint32_t day) {
    return m_search->SearchHour(m_camera, day);
}

bool CPBLocalCameraItem::SearchMinu(uint32_t day, int hour) {
    return m_search->SearchMinu(m_camera, day, hour);
}

bool CPBLocalCameraItem::Play(const PlayRequest* request) {
    if (m_instance == nullptr)
        return false;
    // What ran before is stopped first, so a request that is then refused leaves the camera
    // stopped.
    m_instance->Stop();
    return m_instance->Play(request);
}

CPBLocalCameraManage::CPBLocalCameraManage(RecordMan::IBinSearchManage* search,
                                           RecordMan::IBinPlaybackManage* playback)
    : m_search(search), m_playback(playback) {}

bool CPBLocalCameraManage::Register(IPBLocalCameraManageSink* sink) {
    return zelk::IZelkObservable<IPBLocalCameraManageSink>::Register(sink);
}

bool CPBLocalCameraManage::Unregister(IPBLocalCameraManageSink* sink) {
    return zelk::IZelkObservable<IPBLocalCameraManageSink>::Unregister(sink);
}

int CPBLocalCameraManage::GetCameraCount() {
    return static_cast<int>(m_items.size());
}

bool CPBLocalCameraManage::HasCamera(uint32_t camera) {
    return m_items.count(camera) != 0;
}

// 0 stands for an empty list, which works because OnSearchCamera never adds a camera with key 0.
uint32_t CPBLocalCameraManage::GetFirstCamera() {
    return m_items.empty() ? 0 : m_items.begin()->first;
}

// With keys 3, 7 and 9, the next of 7 is 9 and the next of 9 is 0. A key no longer listed also
// gives 0, so a loop that removes cameras cannot step on from the removed one.
uint32_t CPBLocalCameraManage::GetNextCamera(uint32_t camera) {
    auto it = m_items.find(camera);
    if (it == m_items.end() || ++it == m_items.end())
        return 0;
    return it->first;
}

uint32_t CPBLocalCameraManage::GetPrevCamera(uint32_t camera) {
    auto it = m_items.find(camera);
    // The test for the first entry has to come before the decrement, as stepping back from begin()
    // is undefined.
    if (it == m_items.end() || it == m_items.begin())
        return 0;
    return (--it)->first;
}

// The pointer refers to the item's own string, so it holds only until the camera is renamed or
// removed. An unlisted camera gives null.
const wchar_t* CPBLocalCameraManage::GetCameraName(uint32_t camera) {
    const CPBLocalCameraItem* item = FindItem(camera);
    return item != nullptr ? item->Name().c_str() : nullptr;
}

CPBLocalCameraItem* CPBLocalCameraManage::FindItem(uint32_t camera) const {
    auto it = m_items.find(camera);
    return it == m_items.end() ? nullptr : it->second.get();
}

// Meant for a key not yet listed, which OnSearchCamera checks: for a listed one the assignment
// would destroy the old item without closing its instance. Sinks are told after the insertion, so
// they can already read the name.
void CPBLocalCameraManage::AddCamera(uint32_t camera, const std::wstring& name) {
    m_items[camera] = std::make_unique<CPBLocalCameraItem>(camera, name, m_search, m_playback);
    OnLocalCameraAppend(camera);
}

void CPBLocalCameraManage::RemoveCamera(uint32_t camera) {
    if (!HasCamera(camera))
        return;
    // Sinks can still look the camera up during this event; during the one after the erase they
    // have only the key.
    OnLocalCameraPreRemove(camera);
    m_items.erase(camera);
    OnLocalCameraRemove(camera);
}

// "Gate" stays when the search reports "" or "Unknown", but an empty name does take "Unknown".
// Without a change no event is raised.
void CPBLocalCameraManage::RenameCamera(uint32_t camera, const std::wstring& name) {
    CPBLocalCameraItem* item = FindItem(camera);
    if (item == nullptr || name == item->Name())
        return;
    // A known name is never replaced by an empty one or by the library's placeholder.
    if (!item->Name().empty() && (name.empty() || name == L"Unknown"))
        return;
    item->SetName(name);
    OnLocalCameraRename(camera);
}

void CPBLocalCameraManage::OnLocalCameraAppend(uint32_t camera) {
    Notify(CameraEvent<&IPBLocalCameraManageSink::OnLocalCameraAppend>(camera));
}

void CPBLocalCameraManage::OnLocalCameraPreRemove(uint32_t camera) {
    Notify(CameraEvent<&IPBLocalCameraManageSink::OnLocalCameraPreRemove>(camera));
}

void CPBLocalCameraManage::OnLocalCameraRemove(uint32_t camera) {
    Notify(CameraEvent<&IPBLocalCameraManageSink::OnLocalCameraRemove>(camera));
}

void CPBLocalCameraManage::OnLocalCameraRename(uint32_t camera) {
    Notify(CameraEvent<&IPBLocalCameraManageSink::OnLocalCameraRename>(camera));
}

}  // namespace PBLocalMan
