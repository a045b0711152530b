/*
 * Ties the search and playback managers to the camera list and the media manager, and owns all
 * four. Setting folders empties the list, hands the folders to both managers and asks for a camera
 * search, whose answer in OnSearchCamera brings the list in line with what was found. Other search
 * results and playback events are checked here and passed on to the media manager.
 */
#include "media/record/PBLocalManage.h"

#include <new>
#include <set>

namespace PBLocalMan {

IPBLocalManage* CreatePBLocalManage() {
    return new (std::nothrow) CPBLocalManage();
}

// The cast turns away null and any other implementation of the interface, which are answered with
// false and not deleted.
bool ReleasePBLocalManage(IPBLocalManage* manage) {
    auto* own = dynamic_cast<CPBLocalManage*>(manage);
    if (own == nullptr)
        return false;
    delete own;
    return true;
}

// The root registers only once the list and the media manager exist, because its event handlers
// use both.
CPBLocalManage::CPBLocalManage()
    : m_search(RecordMan::CreateBinSearchManage()),
      m_playback(RecordMan::CreateBinPlaybackManage()),
      m_cameras(std::make_unique<CPBLocalCameraManage>(m_search, m_playback)),
      m_media(std::make_unique<CPBLocalMediaManage>(m_cameras.get())) {
    m_search->Register(this);
    m_playback->Register(this);
}

// The order matters: cameras are closed while the playback manager can still release their
// instances, the root leaves both managers before the objects its handlers use are destroyed, and
// the managers go last because the items point to them.
CPBLocalManage::~CPBLocalManage() {
    CloseEverything();
    m_search->Unregister(this);
    m_playback->Unregister(this);
    m_media.reset();
    m_cameras.reset();
    RecordMan::ReleaseBinPlaybackManage(m_playback);
    RecordMan::ReleaseBinSearchManage(m_search);
}

// A camera leaves the list closed, so no playback instance outlives its item.
void CPBLocalManage::CloseAndRemove(uint32_t camera) {
    m_media->CloseCamera(camera);
    m_cameras->RemoveCamera(camera);
}

// Asks for the first camera again on each pass, since the removed key gives no next one. With 3
// and 7 listed it removes 3, then 7, then gets 0 and ends.
void CPBLocalManage::CloseEverything() {
    for (uint32_t camera = m_cameras->GetFirstCamera(); camera != 0; camera = m_cameras->GetFirstCamera())
        CloseAndRemove(camera);
}

bool CPBLocalManage::SetLocalPath(const wchar_t* const* folders, int count) {
    CloseEverything();
    // The playback manager takes the folders first; if it refuses, the search manager is not given
    // them and the search below fails. The list stays empty in that case.
    m_valid = folders != nullptr && count != 0 && m_playback->SetPlaybackPath(folders, count) &&
              m_search->SetSearchPath(folders, count);
    return SearchCamera();
}

bool CPBLocalManage::SearchCamera() {
    return m_valid && m_search->SearchCamera();
}

IPBLocalCameraManage* CPBLocalManage::GetCameraManage() {
    return m_cameras.get();
}

IPBLocalMediaManage* CPBLocalManage::GetMediaManage() {
    return m_media.get();
}

// With 3 and 7 listed and 7, 9 and 0 reported, 7 is renamed if its name changed, 9 is added, 0 is
// skipped and 3 is closed and removed. A null array or a count of 0 therefore empties the list.
void CPBLocalManage::OnSearchCamera(const uint32_t* cameras, int count) {
    std::set<uint32_t> found;
    for (int i = 0; cameras != nullptr && i < count; ++i) {
        const uint32_t camera = cameras[i];
        if (camera == 0)
            continue;
        found.insert(camera);
        const std::wstring name = m_search->GetCameraName(camera);
        if (m_cameras->HasCamera(camera))
            m_cameras->RenameCamera(camera, name);
        else
            m_cameras->AddCamera(camera, name);
    }
    // The missing cameras are gathered first and removed afterwards, because GetNextCamera answers
    // 0 for a key just removed and the walk would end early.
    std::set<uint32_t> gone;
    for (uint32_t camera = m_cameras->GetFirstCamera(); camera != 0;
         camera = m_cameras->GetNextCamera(camera))
        if (found.count(camera) == 0)
            gone.insert(camera);
    for (uint32_t camera : gone)
        CloseAndRemove(camera);
}

void CPBLocalManage::OnSearchTime(uint32_t camera, const TimeValue* start, const TimeValue* end) {
    if (camera != 0 && start != nullptr && end != nullptr)
        m_media->OnLocalSearchTime(camera, start, end);
}

void CPBLocalManage::OnSearchDay(uint32_t camera, const uint32_t* days, int count) {
    if (camera != 0)
        m_media->OnLocalSearchDay(camera, days, count);
}

void CPBLocalManage::OnSearchHour(uint32_t camera, uint32_t day, const uint8_t* hours) {
    if (camera != 0 && day != 0)
        m_media->OnLocalSearchHour(camera, day, hours);
}

void CPBLocalManage::OnSearchMinu(uint32_t camera, uint32_t day, int hour, const uint8_t* minutes) {
    if (camera != 0 && day != 0 && hour >= 0 && hour <= 23)
        m_media->OnLocalSearchMinu(camera, day, hour, minutes);
}

void CPBLocalManage::OnSearchSize(uint32_t, uint32_t, uint32_t) {}

void CPBLocalManage::OnSearchError(int) {}

void CPBLocalManage::OnDeleterError(uint32_t, int) {}

// An instance that is not open maps to 0, so its frames are dropped, as are frames that carry
// another camera's key.
void CPBLocalManage::OnPlaybackMediaData(RecordMan::IBinPlaybackInst* instance, const BinFrame* frame) {
    const uint32_t camera = m_media->CameraOf(instance);
    if (camera != 0 && frame != nullptr && frame->camera == camera)
        m_media->OnLocalMediaData(frame);
}

void CPBLocalManage::OnPlaybackFinish(RecordMan::IBinPlaybackInst* instance) {
    const uint32_t camera = m_media->CameraOf(instance);
    if (camera != 0)
        m_media->OnLocalPlayFinish(camera);
}

void CPBLocalManage::OnPlaybackError(RecordMan::IBinPlaybackInst*, int) {}

}  // namespace PBLocalMan
