/*
 * Records live cameras through m_core and adds two things of its own: a clock per camera and the
 * notice that recording waits. WriteFrame stamps the entry with the last video frame's time and
 * tick, and GetRecordInfo adds the ticks passed since. Adding or removing a camera, or turning the
 * format 1 switch, sets a one-shot timer; when it fires, OnWindowTimer compares the state with
 * what was last told.
 */
#include "app/model/playback/RecordRTMan.h"

#include "app/core/FrameTypes.h"
#include "app/model/playback/IRecordAVIErrorSink.h"
#include "app/model/playback/RecordMan.h"
#include "platform/clock.h"

namespace {
constexpr int kRecordRTLive = 1;
constexpr int32_t kMicrosecondsPerSecond = 1000000;

// A tick of 0 means "no frame yet", so a frame at tick 0 is kept as 0xFFFFFFFF.
uint32_t FrameTick() {
    const uint32_t now = GetTickCount();
    return now == 0 ? 0xFFFFFFFF : now;
}
}  // namespace

CRecordRTMan::CRecordRTMan(CRecordMan* recordMan, IPlayModeMan* playModeMan, IPLaySettingMan* playSettingMan,
                           ICameraKernelMan* cameraKernelMan, IServerKernelMan* serverKernelMan,
                           RecordMan::IBinRecordManage* binRecordManage,
                           RecordMan::IAVIRecordManage* aviRecordManage, IPlayRecordLOC* playRecordLOC,
                           ICameraRightMan* rightMan, IWindowTimerMan* windowTimerMan)
    : m_recordMan(recordMan),
      m_playSettingMan(playSettingMan),
      m_windowTimerMan(windowTimerMan),
      m_core(
          {kRecordRTLive, &IPLaySettingMan::GetRTPlayRecord, &IPLaySettingMan::SetRTPlayRecord,
           &IPLaySettingMan::GetRTPlayRecordAVI, &CRecordMan::SetRTRecording, &ICameraKernelMan::GetQuality},
          recordMan, playModeMan, playSettingMan, cameraKernelMan, serverKernelMan, binRecordManage,
          aviRecordManage, playRecordLOC, rightMan) {
    m_playSettingMan->zelk::IZelkObservable<IRTPlayRecordSink>::Register(this);
    m_playSettingMan->zelk::IZelkObservable<IRTPlayRecordAVISink>::Register(this);
}

CRecordRTMan::~CRecordRTMan() {
    m_playSettingMan->zelk::IZelkObservable<IRTPlayRecordSink>::Unregister(this);
    m_playSettingMan->zelk::IZelkObservable<IRTPlayRecordAVISink>::Unregister(this);
    // The timer was set with this object as its sink, so a pending one must not outlive it.
    if (m_waitTimer != 0)
        m_windowTimerMan->KillTimer(m_waitTimer);
}

void CRecordRTMan::AddCamera(uint32_t camera, uint32_t mediaHandle) {
    m_core.AddCamera(camera, mediaHandle);
    CheckWaiting();
}

bool CRecordRTMan::RemoveCamera(uint32_t camera) {
    const bool recording = m_core.RemoveCamera(camera);
    CheckWaiting();
    return recording;
}

void CRecordRTMan::OnRTPlayRecord() {
    m_core.OnSwitch(CRecordFormatCore::kBin);
    CheckWaiting();
}

void CRecordRTMan::CheckWaiting() {
    // One pending timer serves every call made before it fires: closing four windows and opening
    // four sets one timer, not eight.
    if (m_waitTimer == 0)
        m_waitTimer = m_windowTimerMan->SetTimer(this, 0);
}

// Turned off, Record waits for nothing: the operator ended it, and nothing more is said.
void CRecordRTMan::OnWindowTimer(uint32_t timerId) {
    m_windowTimerMan->KillTimer(timerId);
    m_waitTimer = 0;
    // Only the format 1 switch counts here. With it on, losing the last camera tells
    // kRecordWaitsForLive once, and the next camera tells kRecordGoesOnLive; with it turned off
    // during a wait, m_waitSaid is cleared in silence.
    const bool on = m_core.IsOn(CRecordFormatCore::kBin);
    const bool waiting = on && m_core.Empty();
    if (waiting == m_waitSaid)
        return;
    m_waitSaid = waiting;
    if (waiting || on)
        m_recordMan->OnRecordNotice(waiting ? kRecordWaitsForLive : kRecordGoesOnLive);
}

// The clock follows video frames only, and only while the camera records.
void CRecordRTMan::WriteFrame(uint32_t camera, const MediaFrame* frame) {
    CRecordFormatCore::Entry* entry = m_core.WriteFrame(camera, frame);
    if (entry != nullptr && entry->formats != 0 && IsVideoFrameType(frame->type)) {
        entry->lastVideoTime = frame->time;
        entry->lastVideoTick = FrameTick();
    }
}

const TimeValue* CRecordRTMan::GetRecordInfo(uint32_t camera) {
    const CRecordFormatCore::Entry* entry = m_core.Find(camera);
    if (entry == nullptr || entry->lastVideoTick == 0)
        return nullptr;
    const uint32_t now = GetTickCount();
    const uint32_t tick = entry->lastVideoTick;
    const uint32_t elapsed = now >= tick ? now - tick : 0xFFFFFFFF - tick + now;
    // One m_clock serves all cameras, so what the returned pointer shows holds only until the next
    // call.
    m_clock = TimeValue();
    m_clock.seconds = entry->lastVideoTime.seconds + elapsed / 1000;
    m_clock.extra = entry->lastVideoTime.extra + static_cast<int32_t>(elapsed % 1000) * 1000;
    // A last frame at 10 s and 900000 with 1250 ms elapsed gives 11 s and 1150000, which carries
    // to 12 s and 150000. One carry is enough while the frame's own part is below a million.
    if (m_clock.extra >= kMicrosecondsPerSecond) {
        m_clock.extra -= kMicrosecondsPerSecond;
        ++m_clock.seconds;
    }
    return &m_clock;
}
