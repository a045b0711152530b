/*
 * Records cameras for a limited time after a trigger. StartAutoRecord adds an entry to m_records,
 * arms a timer and starts the AVI writer; another trigger just restarts the timer. InputMediaData
 * feeds the writer from the first key frame on. The timer, a camera leaving its window or a direct
 * call all end in StopAutoRecord. m_timerCameras leads from a timer back to its camera and must
 * change together with m_records.
 */
#include "app/model/settings/AutoRecordMan.h"

#include "app/core/CameraRights.h"
#include "app/core/FrameTypes.h"
#include "app/core/MediaConversions.h"
#include "platform/clock.h"

namespace {

// The play mode in which IsAutoRecording can be true, and so the one in which removing a camera
// stops its recording.
constexpr int kAutoRecordLiveMode = 1;
// A new file every 120 minutes or 2000 MiB.
constexpr int kSplitMinutes = 120;
constexpr int kSizeLimitMB = 2000;
constexpr uint32_t kMicrosPerSecond = 1000000;

}  // namespace

CAutoRecordMan::CAutoRecordMan(IConfigSettingMan* settings, IWindowTimerMan* timers,
                               ICameraKernelMan* cameras, IPlayModeMan* playMode, IVideoCameraMan* windows)
    : m_settings(settings),
      m_timers(timers),
      m_cameras(cameras),
      m_playMode(playMode),
      m_windows(windows),
      m_avi(RecordMan::CreateAVIRecordManage()) {
    m_settings->zelk::IZelkObservable<IAutoRecordPathSink>::Register(this);
    m_windows->zelk::IZelkObservable<IVideoRemoveCameraSink>::Register(this);
    OnAutoRecordPath();
}

// Runs after the message loop, so no timer of a camera still recording can tick any more.
CAutoRecordMan::~CAutoRecordMan() {
    m_windows->zelk::IZelkObservable<IVideoRemoveCameraSink>::Unregister(this);
    m_settings->zelk::IZelkObservable<IAutoRecordPathSink>::Unregister(this);
    RecordMan::ReleaseAVIRecordManage(m_avi);
}

// Until the first key frame the period is doubled: a setting of 10 gives 20000 ms before it and
// 10000 ms after. A zero or negative setting gives 0.
uint32_t CAutoRecordMan::PeriodMs(bool started) {
    const int seconds = m_settings->GetAutoRecordTime();
    const uint32_t period = seconds > 0 ? uint32_t(seconds) * 1000 : 0;
    return started ? period : period * 2;
}

void CAutoRecordMan::SetRecordPath() {
    if (m_avi != nullptr)
        m_avi->SetRecordPath(m_settings->GetAutoRecordPath(true).c_str());
}

void CAutoRecordMan::StartAutoRecord(uint32_t camera, uint32_t mediaHandle) {
    if (!HasRecordRight(camera))
        return;
    const auto found = m_records.find(camera);
    if (found != m_records.end()) {
        // A repeated trigger keeps the running file and its media handle; the handle passed in is
        // ignored.
        m_timers->ResetTimer(found->second.timerId, PeriodMs(found->second.started));
        return;
    }
    // The path is set before the first recording starts. While others are running, changes arrive
    // through OnAutoRecordPath instead.
    if (m_records.empty())
        SetRecordPath();
    Record record;
    record.mediaHandle = mediaHandle;
    record.timerId = m_timers->SetTimer(this, PeriodMs(false));
    m_records[camera] = record;
    // The timer callback carries just the timer's id, so this entry is needed to find the camera.
    m_timerCameras[record.timerId] = camera;
    std::wstring name;
    m_cameras->GetCameraName(name, camera);
    if (m_avi != nullptr)
        m_avi->StartRecordEx(camera, mediaHandle, name.c_str(), 0, kSplitMinutes, kSizeLimitMB);
}

void CAutoRecordMan::StopAutoRecord(uint32_t camera) {
    if (m_avi != nullptr)
        m_avi->StopRecord(camera);
    const auto found = m_records.find(camera);
    if (found == m_records.end())
        return;
    // The id is copied first because erasing the record invalidates found. The camera is passed by
    // value, so OnWindowTimer can hand over the value of the map entry that is erased here.
    const uint32_t timerId = found->second.timerId;
    m_records.erase(found);
    m_timerCameras.erase(timerId);
    m_timers->KillTimer(timerId);
}

bool CAutoRecordMan::IsAutoRecording(uint32_t camera) {
    return m_playMode->GetPlayMode() == kAutoRecordLiveMode && m_records.count(camera) != 0;
}

void CAutoRecordMan::InputMediaData(uint32_t camera, const MediaFrame* frame) {
    auto found = m_records.find(camera);
    // Frames of another stream of the same camera have a different media handle and are dropped.
    if (frame == nullptr || found == m_records.end() || frame->mediaHandle != found->second.mediaHandle)
        return;
    if (!found->second.started) {
        if (frame->previewFlag != 0)
            return;  // nothing is written before the first key frame
        // The flag must be set before the call: StartAutoRecord then finds the entry and restarts
        // its timer with the single period, counted from this key frame. The entry is looked up
        // again afterwards in case it is gone.
        found->second.started = true;
        StartAutoRecord(camera, frame->mediaHandle);
        found = m_records.find(camera);
        if (found == m_records.end())
            return;
    }
    if (IsVideoFrameType(frame->type)) {
        found->second.lastVideoTime = frame->time;
        const uint32_t tick = GetTickCount();
        // 0 is reserved for "no video frame yet", so a tick count of exactly 0 is stored as the
        // value just before it, one millisecond off.
        found->second.lastVideoTick = tick != 0 ? tick : 0xFFFFFFFFu;
    }
    if (m_avi == nullptr)
        return;
    const RecordMan::BinFrame record = ToRecordMediaFrame(*frame);
    m_avi->InputData(camera, &record, m_cameras->GetQuality(camera).frameRate);
}

// Gives the time of the last video frame moved on by the time since it arrived, or null before the
// first one. The pointer refers to m_info, which the next call overwrites for whichever camera it
// asks about.
const TimeValue* CAutoRecordMan::GetAutoRecordInfo(uint32_t camera) {
    const auto found = m_records.find(camera);
    if (found == m_records.end() || found->second.lastVideoTick == 0)
        return nullptr;
    m_info = found->second.lastVideoTime;
    m_info.date = 0;
    m_info.hour = m_info.minute = m_info.second = 0;
    // Unsigned subtraction keeps the elapsed time right across the tick counter's wrap.
    const uint32_t elapsed = GetTickCount() - found->second.lastVideoTick;
    m_info.seconds += elapsed / 1000;
    m_info.extra += int32_t((elapsed % 1000) * 1000);
    // With extra at 700000 and 2500 ms elapsed, seconds grows by 2 and extra reaches 1200000; the
    // carry leaves 200000 and one more second. One carry is enough, as less than a second is added
    // to an extra below a second.
    if (m_info.extra >= int32_t(kMicrosPerSecond)) {
        m_info.extra -= int32_t(kMicrosPerSecond);
        ++m_info.seconds;
    }
    return &m_info;
}

void CAutoRecordMan::OnAutoRecordPath() {
    if (!m_records.empty())
        SetRecordPath();
}

// A recording that never saw a key frame stops at its first, longer, period too: otherwise it
// would hold its camera's record entry and timer forever.
void CAutoRecordMan::OnWindowTimer(uint32_t timerId) {
    const auto found = m_timerCameras.find(timerId);
    if (found != m_timerCameras.end())
        StopAutoRecord(found->second);
}

void CAutoRecordMan::OnVideoRemoveCamera(uint32_t camera) {
    // Outside live mode IsAutoRecording is false, so a camera leaving its window then keeps
    // recording until its timer ends.
    if (IsAutoRecording(camera))
        StopAutoRecord(camera);
}
