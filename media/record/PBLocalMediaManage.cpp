/*
 * Opens and closes cameras, passes searches and playback controls to the open ones and raises
 * their results. Two maps record what is open: controls find the instance by key, and the root
 * finds the key by instance when playback calls back. OpenCamera must succeed before any other
 * operation on a camera, and a camera must be closed here before it leaves the list, because the
 * searches and Play rely on an open camera having an item.
 */
#include "media/record/PBLocalMediaManage.h"

namespace PBLocalMan {

namespace {

template <auto Method, class... Args>
using MediaEvent = zelk::COperator<IPBLocalMediaManageSink, Method, Args...>;

}  // namespace

CPBLocalMediaManage::CPBLocalMediaManage(CPBLocalCameraManage* cameras) : m_cameras(cameras) {}

CPBLocalMediaManage::~CPBLocalMediaManage() = default;

bool CPBLocalMediaManage::Register(IPBLocalMediaManageSink* sink) {
    return zelk::IZelkObservable<IPBLocalMediaManageSink>::Register(sink);
}

bool CPBLocalMediaManage::Unregister(IPBLocalMediaManageSink* sink) {
    return zelk::IZelkObservable<IPBLocalMediaManageSink>::Unregister(sink);
}

// Opens nothing: it is the lookup the controls below start from, so that a closed camera fails
// there without any call on an instance.
RecordMan::IBinPlaybackInst* CPBLocalMediaManage::Open(uint32_t camera) const {
    auto it = m_instanceOf.find(camera);
    return it == m_instanceOf.end() ? nullptr : it->second;
}

bool CPBLocalMediaManage::IsOpen(uint32_t camera) const {
    return Open(camera) != nullptr;
}

// The answer 0 for a closed or unknown instance is what lets the root drop its callbacks.
uint32_t CPBLocalMediaManage::CameraOf(RecordMan::IBinPlaybackInst* instance) const {
    auto it = m_cameraOf.find(instance);
    return it == m_cameraOf.end() ? 0 : it->second;
}

// An open camera is closed first, since the item's Open would otherwise overwrite the instance it
// still has to release. The new instance is not given the speed, type or flag set on the old one.
bool CPBLocalMediaManage::OpenCamera(uint32_t camera) {
    CloseCamera(camera);
    CPBLocalCameraItem* item = m_cameras->FindItem(camera);
    RecordMan::IBinPlaybackInst* instance = item != nullptr ? item->Open() : nullptr;
    // An unlisted camera and a failed creation both end here, before either map is touched, so the
    // camera is left closed.
    if (instance == nullptr)
        return false;
    m_cameraOf[instance] = camera;
    m_instanceOf[camera] = instance;
    return true;
}

bool CPBLocalMediaManage::CloseCamera(uint32_t camera) {
    // Fetched before the item closes, because the pointer is still needed as the key to erase in
    // m_cameraOf. After Close it is only compared, never used as an object.
    RecordMan::IBinPlaybackInst* instance = Open(camera);
    if (instance == nullptr)
        return false;
    CPBLocalCameraItem* item = m_cameras->FindItem(camera);
    if (item != nullptr)
        item->Close();
    // Both entries go together and only after the item has closed, so an event raised from within
    // its Stop would still find the camera open.
    m_cameraOf.erase(instance);
    m_instanceOf.erase(camera);
    return true;
}

// The search itself uses no playback instance, yet the camera has to be open, because
// OnLocalSearchTime drops results of closed ones. The item is there to use: the root closes a
// camera before removing it.
bool CPBLocalMediaManage::SearchTime(uint32_t camera) {
    return IsOpen(camera) && m_cameras->FindItem(camera)->SearchTime();
}

bool CPBLocalMediaManage::SearchDay(uint32_t camera) {
    return IsOpen(camera) && m_cameras->FindItem(camera)->SearchDay();
}

// Day 0 is refused at once; the root would drop a result for day 0 anyway.
bool CPBLocalMediaManage::SearchHour(uint32_t camera, uint32_t day) {
    return IsOpen(camera) && day != 0 && m_cameras->FindItem(camera)->SearchHour(day);
}

// Hours run from 0 to 23, the same range the root accepts in the answer: 23 is passed on, 24 fails
// before the item is reached.
bool CPBLocalMediaManage::SearchMinu(uint32_t camera, uint32_t day, int hour) {
    return IsOpen(camera) && day != 0 && hour >= 0 && hour < 24 &&
           m_cameras->FindItem(camera)->SearchMinu(day, hour);
}

// Goes through the item rather than straight to the instance, so that earlier playback is stopped
// before the new request.
bool CPBLocalMediaManage::Play(uint32_t camera, const PlayRequest* request) {
    return IsOpen(camera) && m_cameras->FindItem(camera)->Play(request);
}

// False means either that the camera is not open or that the instance refused. The same goes for
// Pause, Resume, NextFrame and the speed and type setters.
bool CPBLocalMediaManage::Seek(uint32_t camera, const TimeValue* time) {
    RecordMan::IBinPlaybackInst* instance = Open(camera);
    return instance != nullptr && instance->Seek(time);
}

// True for an open camera whether or not it was playing.
bool CPBLocalMediaManage::Stop(uint32_t camera) {
    RecordMan::IBinPlaybackInst* instance = Open(camera);
    if (instance == nullptr)
        return false;
    instance->Stop();
    return true;
}

bool CPBLocalMediaManage::Pause(uint32_t camera) {
    RecordMan::IBinPlaybackInst* instance = Open(camera);
    return instance != nullptr && instance->Pause();
}

bool CPBLocalMediaManage::Resume(uint32_t camera) {
    RecordMan::IBinPlaybackInst* instance = Open(camera);
    return instance != nullptr && instance->Resume();
}

bool CPBLocalMediaManage::NextFrame(uint32_t camera) {
    RecordMan::IBinPlaybackInst* instance = Open(camera);
    return instance != nullptr && instance->NextFrame();
}

bool CPBLocalMediaManage::IsPlaying(uint32_t camera) {
    RecordMan::IBinPlaybackInst* instance = Open(camera);
    return instance != nullptr && instance->IsPlaying();
}

bool CPBLocalMediaManage::IsPaused(uint32_t camera) {
    RecordMan::IBinPlaybackInst* instance = Open(camera);
    return instance != nullptr && instance->IsPaused();
}

// A closed camera gives a default TimeValue, with no separate sign of failure.
TimeValue CPBLocalMediaManage::GetPlayTime(uint32_t camera) {
    RecordMan::IBinPlaybackInst* instance = Open(camera);
    return instance != nullptr ? instance->GetPlayTime() : TimeValue();
}

bool CPBLocalMediaManage::SetPlaySpeed(uint32_t camera, int speed) {
    RecordMan::IBinPlaybackInst* instance = Open(camera);
    return instance != nullptr && instance->SetPlaySpeed(speed);
}

// 0 is also the answer for a closed camera, so a caller cannot tell it from an instance that
// reports 0. GetPlayType and GetPlayFlag answer the same way.
int CPBLocalMediaManage::GetPlaySpeed(uint32_t camera) {
    RecordMan::IBinPlaybackInst* instance = Open(camera);
    return instance != nullptr ? instance->GetPlaySpeed() : 0;
}

bool CPBLocalMediaManage::SetPlayType(uint32_t camera, int type) {
    RecordMan::IBinPlaybackInst* instance = Open(camera);
    return instance != nullptr && instance->SetPlayType(type);
}

int CPBLocalMediaManage::GetPlayType(uint32_t camera) {
    RecordMan::IBinPlaybackInst* instance = Open(camera);
    return instance != nullptr ? instance->GetPlayType() : 0;
}

// True says only that the flag was handed to an open camera's instance, not that it had an effect.
bool CPBLocalMediaManage::SetPlayFlag(uint32_t camera, uint8_t flag) {
    RecordMan::IBinPlaybackInst* instance = Open(camera);
    if (instance == nullptr)
        return false;
    instance->SetPlayFlag(flag);
    return true;
}

uint8_t CPBLocalMediaManage::GetPlayFlag(uint32_t camera) {
    RecordMan::IBinPlaybackInst* instance = Open(camera);
    return instance != nullptr ? instance->GetPlayFlag() : 0;
}

void CPBLocalMediaManage::OnLocalMediaData(const BinFrame* frame) {
    if (frame != nullptr && IsOpen(frame->camera))
        Notify(MediaEvent<&IPBLocalMediaManageSink::OnLocalMediaData, const BinFrame*>(frame));
}

// The end of playback does not close the camera: its instance stays in both maps and can be given
// another Play.
void CPBLocalMediaManage::OnLocalPlayFinish(uint32_t camera) {
    if (IsOpen(camera))
        Notify(MediaEvent<&IPBLocalMediaManageSink::OnLocalPlayFinish, uint32_t>(camera));
}

// Search results carry just a camera key, so one that arrives after CloseCamera is recognised here
// and dropped. One that arrives after the camera was reopened is raised.
void CPBLocalMediaManage::OnLocalSearchTime(uint32_t camera, const TimeValue* start, const TimeValue* end) {
    if (IsOpen(camera))
        Notify(MediaEvent<&IPBLocalMediaManageSink::OnLocalSearchTime, uint32_t, const TimeValue*,
                          const TimeValue*>(camera, start, end));
}

void CPBLocalMediaManage::OnLocalSearchDay(uint32_t camera, const uint32_t* days, int count) {
    if (IsOpen(camera))
        Notify(MediaEvent<&IPBLocalMediaManageSink::OnLocalSearchDay, uint32_t, const uint32_t*, int>(
            camera, days, count));
}

void CPBLocalMediaManage::OnLocalSearchHour(uint32_t camera, uint32_t day, const uint8_t* hours) {
    if (IsOpen(camera))
        Notify(MediaEvent<&IPBLocalMediaManageSink::OnLocalSearchHour, uint32_t, uint32_t, const uint8_t*>(
            camera, day, hours));
}

void CPBLocalMediaManage::OnLocalSearchMinu(uint32_t camera, uint32_t day, int hour, const uint8_t* minutes) {
    if (IsOpen(camera))
        Notify(
            MediaEvent<&IPBLocalMediaManageSink::OnLocalSearchMinu, uint32_t, uint32_t, int, const uint8_t*>(
                camera, day, hour, minutes));
}

}  // namespace PBLocalMan
