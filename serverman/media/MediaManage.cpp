/*
 * Runs media requests for the cameras that were added as media cameras. AddMediaCamera must come
 * first: it takes the item from the server manager instance, puts it in m_cameras and gives it the
 * common connection type and buffer size. After that a request looks the key up in m_cameras and
 * goes to the item, usually through Ask, and a key outside the table yields false, 0 or an empty
 * TimeValue. Events come the other way, and pass through the same table before they reach the
 * sinks.
 */
#include "serverman/media/MediaManage.h"

#include <algorithm>

#include "serverman/ServerManInstImp.h"

namespace ServerMan {

// Stops the media of each camera still listed, so the items must outlive this manager or be taken
// out with RemoveCamera beforehand. Unlike RemoveMediaCamera, it does not call CloseMedia.
CMediaManage::~CMediaManage() {
    while (!m_cameras.empty()) {
        m_cameras.begin()->second->StopMedia();
        m_cameras.erase(m_cameras.begin());
    }
}

ICameraItem* CMediaManage::Camera(uint32_t key) {
    auto it = m_cameras.find(key);
    return it == m_cameras.end() ? nullptr : it->second;
}

// Shared path of the bool requests: false means either that the key is no media camera or that the
// item itself refused, and the caller can't tell which. The call runs only with a non-null item.
template <class Call>
bool CMediaManage::Ask(uint32_t key, Call call) {
    ICameraItem* camera = Camera(key);
    return camera != nullptr && call(camera);
}

bool CMediaManage::SetCameraConnType(uint32_t key, uint32_t type) {
    // Only 1 and 2 ever reach the item: 1 stays 1 and any other value, such as 0 or 7, becomes 2.
    // The common m_connType is left as it was.
    return Ask(key, [&](ICameraItem* c) { return c->SetConnType(type == 1 ? 1 : 2); });
}

void CMediaManage::SetConnType(uint32_t type) {
    type = type == 1 ? 1 : 2;
    // Compared after the value is narrowed to 1 or 2. With the common type at 2, a call with 2 or
    // 7 ends here, and a camera set to 1 on its own keeps 1.
    if (type == m_connType)
        return;
    m_connType = type;
    // A changed common type overrides what SetCameraConnType gave single cameras.
    for (auto& [key, camera] : m_cameras)
        camera->SetConnType(type);
}

uint32_t CMediaManage::GetCameraConnType(uint32_t key) {
    ICameraItem* camera = Camera(key);
    return camera == nullptr ? 0 : camera->GetConnType();
}

bool CMediaManage::SetCameraBufferSize(uint32_t key, uint32_t bytes) {
    return Ask(key, [&](ICameraItem* c) { return c->SetBufferSize(std::min(bytes, kMaxBufferSize)); });
}

void CMediaManage::SetBufferSize(uint32_t bytes) {
    // Clamped before the comparison, so two different sizes above kMaxBufferSize count as the same
    // setting and the second call changes nothing.
    bytes = std::min(bytes, kMaxBufferSize);
    if (bytes == m_bufferSize)
        return;
    m_bufferSize = bytes;
    for (auto& [key, camera] : m_cameras)
        camera->SetBufferSize(bytes);
}

uint32_t CMediaManage::GetCameraBufferSize(uint32_t key) {
    ICameraItem* camera = Camera(key);
    return camera == nullptr ? 0 : camera->GetBufferSize();
}

bool CMediaManage::AddMediaCamera(uint32_t key, uint32_t mediaType) {
    static constexpr uint32_t kTypes[] = {2, 4, 5, 6, 8, 16, 17};
    // The type is checked before anything is touched, so a refused type such as 3 leaves a camera
    // that is already listed running as it was.
    if (std::find(std::begin(kTypes), std::end(kTypes), mediaType) == std::end(kTypes))
        return false;
    // Adding a listed camera again starts afresh: its old media is stopped and closed first. If
    // the instance no longer knows the key, the old entry is gone all the same and the answer is
    // false.
    RemoveMediaCamera(key);
    ICameraItem* camera = m_inst->GetCameraItem(key);
    if (camera == nullptr)
        return false;
    // Listed before it is set up, so an event raised for this key during the calls below would
    // already pass the Camera test in the event methods.
    m_cameras[key] = camera;
    // The common settings replace any the item had before. The setters' results are not looked at,
    // so true means that the camera is listed.
    camera->SetConnType(m_connType);
    camera->SetBufferSize(m_bufferSize);
    camera->SetMediaType(mediaType);
    return true;
}

bool CMediaManage::RemoveMediaCamera(uint32_t key) {
    ICameraItem* camera = Camera(key);
    if (camera == nullptr)
        return false;
    // The entry is erased last, so events raised during the stop and the close still reach the
    // sinks.
    camera->StopMedia();
    camera->CloseMedia();
    m_cameras.erase(key);
    return true;
}

uint32_t CMediaManage::GetCameraMediaType(uint32_t key) {
    ICameraItem* camera = Camera(key);
    // 0 is not among the types that AddMediaCamera accepts, so it can stand for a camera that is
    // not listed.
    return camera == nullptr ? 0 : camera->GetMediaType();
}

bool CMediaManage::StopCameraMedia(uint32_t key) {
    // Leaves the camera listed, so it can be started again without another AddMediaCamera.
    return Ask(key, [](ICameraItem* c) { return c->StopMedia(); });
}

bool CMediaManage::SetCameraAudio(uint32_t key, uint8_t on) {
    return Ask(key, [&](ICameraItem* c) { return c->SetAudio(on); });
}

uint8_t CMediaManage::GetCameraAudio(uint32_t key) {
    ICameraItem* camera = Camera(key);
    return camera == nullptr ? 0 : camera->GetAudio();
}

bool CMediaManage::SetCameraTalk(uint32_t key, uint8_t on) {
    return Ask(key, [&](ICameraItem* c) { return c->SetTalk(on); });
}

uint8_t CMediaManage::GetCameraTalk(uint32_t key) {
    ICameraItem* camera = Camera(key);
    return camera == nullptr ? 0 : camera->GetTalk();
}

bool CMediaManage::SendTalkData(uint32_t key, const uint8_t* data, uint32_t length) {
    return Ask(key, [&](ICameraItem* c) { return c->SendTalkData(data, length); });
}

bool CMediaManage::StartRealTime(uint32_t key) {
    return Ask(key, [](ICameraItem* c) { return c->StartRealTime(); });
}

bool CMediaManage::StartRealTimeEx(uint32_t key, uint8_t option) {
    return Ask(key, [&](ICameraItem* c) { return c->StartRealTimeEx(option); });
}

bool CMediaManage::IsRealTimeOpen(uint32_t key) {
    // Open and playing are separate questions to the item: this one asks IsRealTimeStarted, while
    // IsRealTimePlaying asks IsRealTime.
    return Ask(key, [](ICameraItem* c) { return c->IsRealTimeStarted(); });
}

bool CMediaManage::IsRealTimePlaying(uint32_t key) {
    return Ask(key, [](ICameraItem* c) { return c->IsRealTime(); });
}

bool CMediaManage::AdaptRealTimeStream(uint32_t key, uint32_t value) {
    return Ask(key, [&](ICameraItem* c) { return c->SendMediaRequest68(value); });
}

bool CMediaManage::SearchRecordTime(uint32_t key) {
    return Ask(key, [](ICameraItem* c) { return c->SearchRecordTime(); });
}

bool CMediaManage::SearchRecordDate(uint32_t key) {
    return Ask(key, [](ICameraItem* c) { return c->SearchRecordDate(); });
}

bool CMediaManage::SearchRecordHour(uint32_t key, uint32_t date) {
    return Ask(key, [&](ICameraItem* c) { return c->SearchRecordHour(date); });
}

bool CMediaManage::SearchRecordMinute(uint32_t key, uint32_t date, uint32_t hour) {
    return Ask(key, [&](ICameraItem* c) { return c->SearchRecordMinute(date, hour); });
}

bool CMediaManage::StartPlayback(uint32_t key, const PlaybackRequest* request, uint8_t option) {
    return Ask(key, [&](ICameraItem* c) { return c->StartPlayback(request, option); });
}

bool CMediaManage::StartPlaybackEx(uint32_t key, const PlaybackRequest* request) {
    return Ask(key, [&](ICameraItem* c) { return c->StartPlaybackEx(request); });
}

bool CMediaManage::SeekPlayback(uint32_t key, const TimeValue* position) {
    return Ask(key, [&](ICameraItem* c) { return c->SeekPlayback(position); });
}

bool CMediaManage::SetPlaybackRange(uint32_t key, const TimeValue* begin, const TimeValue* end,
                                    const TimeValue* position) {
    return Ask(key, [&](ICameraItem* c) { return c->SetPlaybackRange(begin, end, position); });
}

bool CMediaManage::PausePlayback(uint32_t key) {
    return Ask(key, [](ICameraItem* c) { return c->PausePlayback(); });
}

bool CMediaManage::ResumePlayback(uint32_t key) {
    return Ask(key, [](ICameraItem* c) { return c->ResumePlayback(); });
}

bool CMediaManage::StepPlayback(uint32_t key) {
    return Ask(key, [](ICameraItem* c) { return c->StepPlayback(); });
}

bool CMediaManage::SetPlayMode(uint32_t key, uint32_t mode) {
    return Ask(key, [&](ICameraItem* c) { return c->SetPlayMode(mode); });
}

bool CMediaManage::SetPlaySpeed(uint32_t key, uint32_t speed) {
    return Ask(key, [&](ICameraItem* c) { return c->SetPlaySpeed(speed); });
}

bool CMediaManage::IsPlaybackOpen(uint32_t key) {
    // Asks IsPlaybackStarted, where IsPlaybackPlaying asks IsPlayback and IsPlaybackPaused asks
    // IsPaused, so the three answers come from separate calls.
    return Ask(key, [](ICameraItem* c) { return c->IsPlaybackStarted(); });
}

bool CMediaManage::IsPlaybackPlaying(uint32_t key) {
    return Ask(key, [](ICameraItem* c) { return c->IsPlayback(); });
}

bool CMediaManage::IsPlaybackPaused(uint32_t key) {
    return Ask(key, [](ICameraItem* c) { return c->IsPaused(); });
}

uint32_t CMediaManage::GetPlayMode(uint32_t key) {
    ICameraItem* camera = Camera(key);
    return camera == nullptr ? 0 : camera->GetPlayMode();
}

uint32_t CMediaManage::GetPlaySpeed(uint32_t key) {
    ICameraItem* camera = Camera(key);
    return camera == nullptr ? 0 : camera->GetPlaySpeed();
}

TimeValue CMediaManage::GetPlayPosition(uint32_t key) {
    ICameraItem* camera = Camera(key);
    // An unlisted key gives a value-initialised TimeValue, so callers that must tell it from a
    // real position have to know that the camera is listed.
    return camera == nullptr ? TimeValue{} : camera->GetPlayPosition();
}

TimeValue CMediaManage::GetPlayBegin(uint32_t key) {
    ICameraItem* camera = Camera(key);
    return camera == nullptr ? TimeValue{} : camera->GetPlayBegin();
}

TimeValue CMediaManage::GetPlayEnd(uint32_t key) {
    ICameraItem* camera = Camera(key);
    return camera == nullptr ? TimeValue{} : camera->GetPlayEnd();
}

void CMediaManage::OnMediaResetBuffer(uint32_t key) {
    // An event for a camera that was not added, or was removed since, ends here. Argument checks
    // follow in the observable.
    if (Camera(key) != nullptr)
        m_media.OnMediaResetBuffer(key);
}

void CMediaManage::OnMediaData(uint32_t key, const MediaFrameRecord* frame) {
    if (Camera(key) != nullptr)
        m_media.OnMediaData(key, frame);
}

void CMediaManage::OnPlaybackGetRecTime(uint32_t key, const TimeValue* begin, const TimeValue* end) {
    if (Camera(key) != nullptr)
        m_playbackSinks.OnPlaybackGetRecTime(key, begin, end);
}

void CMediaManage::OnPlaybackGetRecDate(uint32_t key, const uint32_t* days, uint32_t count) {
    if (Camera(key) != nullptr)
        m_playbackSinks.OnPlaybackGetRecDate(key, days, count);
}

void CMediaManage::OnPlaybackGetRecHour(uint32_t key, uint32_t day, const uint8_t* hours) {
    if (Camera(key) != nullptr)
        m_playbackSinks.OnPlaybackGetRecHour(key, day, hours);
}

void CMediaManage::OnPlaybackGetRecMinu(uint32_t key, uint32_t day, uint32_t hour, const uint8_t* minutes) {
    if (Camera(key) != nullptr)
        m_playbackSinks.OnPlaybackGetRecMinu(key, day, hour, minutes);
}

void CMediaManage::OnPlaybackFinish(uint32_t key) {
    if (Camera(key) != nullptr)
        m_playbackSinks.OnPlaybackFinish(key);
}

}  // namespace ServerMan
