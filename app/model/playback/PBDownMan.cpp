/*
 * Keeps one progress record per downloading camera and tells the registered sinks when a value in
 * it changes. Frames enter through CountData, which adds up bytes and moves the percentage and the
 * reached time; the window timer turns the counted bytes into a rate; camera events and
 * SetFailText go through UpdateState. A value is stored before its sinks are notified, so they can
 * read the new one through the getters. A sink may drop the camera during a notification, so a job
 * is looked up again before it is touched afterwards.
 */
#include "app/model/playback/PBDownMan.h"

#include <algorithm>

#include "app/core/FrameTypes.h"
#include "app/core/InitializeMan.h"
#include "app/core/TimeText.h"
#include "app/text/StateText.h"
#include "platform/clock.h"

namespace {

constexpr uint32_t kProgressPeriodMs = 1000;
// Progress is kept in hundredths of a percent: 10000 is the whole range, 2500 a quarter of it.
constexpr uint32_t kFullPercent = 10000;

// In these two camera states the media state decides a job's state and text; in the others the
// camera state does.
bool IsReachable(uint32_t cameraState) {
    return cameraState == 1 || cameraState == 3;
}

// Wraps the camera in a functor for one sink method; the explicit Sink argument selects which of
// the manager's observable bases is notified.
template <class Sink, void (Sink::*Method)(uint32_t)>
void RaiseDown(zelk::IZelkObservable<Sink>& observable, uint32_t camera) {
    observable.Notify(zelk::COperator<Sink, Method, uint32_t>(camera));
}

}  // namespace

// Answers false while no download manager exists, so callers need no null check of their own.
bool IsCameraDownloading(uint32_t camera) {
    IPBDownMan* downloads = GetPBDownMan();
    return downloads != nullptr && downloads->IsDownloading(camera);
}

CPBDownMan::CPBDownMan(IWindowTimerMan* windowTimerMan, ICameraKernelMan* cameraKernelMan)
    : m_windowTimerMan(windowTimerMan), m_cameraKernelMan(cameraKernelMan) {
    // Each sink base is registered by its own cast, and the destructor has to undo both.
    m_cameraKernelMan->Register(static_cast<ICameraStateChangeSink*>(this));
    m_cameraKernelMan->Register(static_cast<ICameraMediaStateChangeSink*>(this));
}

CPBDownMan::~CPBDownMan() {
    m_cameraKernelMan->Unregister(static_cast<ICameraStateChangeSink*>(this));
    m_cameraKernelMan->Unregister(static_cast<ICameraMediaStateChangeSink*>(this));
    if (m_timerId != 0)
        m_windowTimerMan->KillTimer(m_timerId);
}

void CPBDownMan::OnPBDownAppendCamera(uint32_t camera) {
    RaiseDown<IPBDownAppendCameraSink, &IPBDownAppendCameraSink::OnPBDownAppendCamera>(*this, camera);
}
void CPBDownMan::OnPBDownRemoveCamera(uint32_t camera) {
    RaiseDown<IPBDownRemoveCameraSink, &IPBDownRemoveCameraSink::OnPBDownRemoveCamera>(*this, camera);
}
void CPBDownMan::OnPBDownFinishCamera(uint32_t camera) {
    RaiseDown<IPBDownFinishCameraSink, &IPBDownFinishCameraSink::OnPBDownFinishCamera>(*this, camera);
}
void CPBDownMan::OnPBDownFlowRate(uint32_t camera) {
    RaiseDown<IPBDownFlowRateSink, &IPBDownFlowRateSink::OnPBDownFlowRate>(*this, camera);
}
void CPBDownMan::OnPBDownPercent(uint32_t camera) {
    RaiseDown<IPBDownPercentSink, &IPBDownPercentSink::OnPBDownPercent>(*this, camera);
}
void CPBDownMan::OnPBDownTime(uint32_t camera) {
    RaiseDown<IPBDownTimeSink, &IPBDownTimeSink::OnPBDownTime>(*this, camera);
}
void CPBDownMan::OnPBDownBPS(uint32_t camera) {
    RaiseDown<IPBDownBPSSink, &IPBDownBPSSink::OnPBDownBPS>(*this, camera);
}
void CPBDownMan::OnPBDownState(uint32_t camera) {
    RaiseDown<IPBDownStateSink, &IPBDownStateSink::OnPBDownState>(*this, camera);
}
void CPBDownMan::OnPBDownStateText(uint32_t camera) {
    RaiseDown<IPBDownStateTextSink, &IPBDownStateTextSink::OnPBDownStateText>(*this, camera);
}

// A second append of a camera keeps its job and adds no second entry to the order list.
void CPBDownMan::AppendCamera(uint32_t camera, uint32_t mediaHandle, const PBDownInfo* request) {
    // A camera without a job needs a request to get one; with a null request the lookup below
    // finds nothing and no event is raised.
    if (m_jobs.count(camera) == 0 && request != nullptr) {
        PBDownJob job;
        job.mediaHandle = mediaHandle;
        job.request = *request;
        // The times are normalized once here, because CountData compares the bounds directly with
        // the time of each video frame.
        job.request.begin = NormalizeTimeValue(request->begin);
        job.request.position = NormalizeTimeValue(request->position);
        job.request.end = NormalizeTimeValue(request->end);
        // Gives GetTime an answer before the first frame has come.
        job.reached = job.request.begin;
        m_jobs.emplace(camera, job);
        m_order.push_back(camera);
    }
    auto it = m_jobs.find(camera);
    if (it == m_jobs.end())
        return;
    // State and text are filled in directly rather than through UpdateState, so an append raises
    // only its own event.
    it->second.state = StateOf(camera);
    it->second.stateText = StateTextOf(camera);
    // One timer serves all jobs: it starts with the first, and Drop kills it with the last.
    if (m_timerId == 0)
        m_timerId = m_windowTimerMan->SetTimer(this, kProgressPeriodMs);
    OnPBDownAppendCamera(camera);
}

// The common part of RemoveCamera and FinishCamera, which differ only in the event they raise
// afterwards. The job is gone by then, so a sink that asks the getters about the camera gets
// default values. An unknown camera changes nothing here, but its event is still raised.
void CPBDownMan::Drop(uint32_t camera) {
    auto at = std::find(m_order.begin(), m_order.end(), camera);
    if (at != m_order.end())
        m_order.erase(at);
    m_jobs.erase(camera);
    if (m_jobs.empty() && m_timerId != 0) {
        m_windowTimerMan->KillTimer(m_timerId);
        m_timerId = 0;
    }
}

void CPBDownMan::RemoveCamera(uint32_t camera) {
    Drop(camera);
    OnPBDownRemoveCamera(camera);
}

void CPBDownMan::FinishCamera(uint32_t camera) {
    Drop(camera);
    OnPBDownFinishCamera(camera);
}

// Indexes the cameras in the order they were appended, which the map, sorted by key, cannot give.
// An index out of range yields 0.
uint32_t CPBDownMan::GetCamera(int index) {
    if (index < 0 || static_cast<size_t>(index) >= m_order.size())
        return 0;
    return m_order[static_cast<size_t>(index)];
}

// Every media frame adds its bytes; only video frames inside the range move the progress.
bool CPBDownMan::CountData(uint32_t camera, const MediaFrame* frame) {
    auto it = m_jobs.find(camera);
    // False means that the frame is not this job's: no job, no frame or another media handle. True
    // means it was taken, even if it moved no progress.
    if (it == m_jobs.end() || frame == nullptr || frame->mediaHandle != it->second.mediaHandle)
        return false;
    PBDownJob& job = it->second;
    if (IsVideoFrameType(frame->type) || IsAudioFrameType(frame->type)) {
        // The rate clock starts with the first media frame, so that the wait before it does not
        // lower the first rate.
        if (!job.counting) {
            job.counting = true;
            job.lastTick = GetTickCount();
        }
        AddDataSize(job.transferred, frame->size);
        job.ring.Add(0, frame->size);
    }
    const PBDownInfo& range = job.request;
    if (!IsVideoFrameType(frame->type) || CompareTimeValue(range.begin, frame->time) > 0 ||
        CompareTimeValue(frame->time, range.end) > 0)
        return true;
    uint32_t percent = 0;
    // A range that begins and ends in the same second has no length to divide by and stays at 0.
    if (range.end.seconds != range.begin.seconds) {
        // With begin 1000 and end 1200, a frame at 1050 gives 50 / 200 * 10000 = 2500. The range
        // check above keeps the unsigned subtraction from wrapping.
        const double part = static_cast<double>(frame->time.seconds - range.begin.seconds) /
                            static_cast<double>(range.end.seconds - range.begin.seconds) * kFullPercent;
        percent = std::min(static_cast<uint32_t>(part), kFullPercent);
    }
    if (percent != job.percent) {
        job.percent = percent;
        OnPBDownPercent(camera);
    }
    // The percent event may have led a sink to drop this job, so neither the iterator nor the job
    // reference is used past it.
    it = m_jobs.find(camera);
    if (it == m_jobs.end())
        return true;
    TimeValue& reached = it->second.reached;
    // The reached time is kept in whole seconds, so consecutive frames of one second raise the
    // event at most once. The test on extra lets a frame through when the begin time carried a
    // fraction of the same second.
    if (frame->time.seconds != reached.seconds || reached.extra != 0) {
        reached = frame->time;
        reached.extra = 0;
        OnPBDownTime(camera);
    }
    return true;
}

// Null without a job. The getters turn that into a default value, so a percentage of 0 does not
// prove that a job exists; IsDownloading tells.
const PBDownJob* CPBDownMan::Find(uint32_t camera) const {
    auto it = m_jobs.find(camera);
    return it == m_jobs.end() ? nullptr : &it->second;
}

// The copy holds the normalized times, which can differ in form from those passed to AppendCamera.
PBDownInfo CPBDownMan::GetRequest(uint32_t camera) {
    const PBDownJob* job = Find(camera);
    return job ? job->request : PBDownInfo();
}

DataSizeInfo CPBDownMan::GetFlowRate(uint32_t camera) {
    const PBDownJob* job = Find(camera);
    return job ? job->transferred : DataSizeInfo();
}

uint32_t CPBDownMan::GetPercent(uint32_t camera) {
    const PBDownJob* job = Find(camera);
    return job ? job->percent : 0;
}

TimeValue CPBDownMan::GetTime(uint32_t camera) {
    const PBDownJob* job = Find(camera);
    return job ? job->reached : TimeValue();
}

uint32_t CPBDownMan::GetBPS(uint32_t camera) {
    const PBDownJob* job = Find(camera);
    return job ? job->bps : 0;
}

uint8_t CPBDownMan::GetState(uint32_t camera) {
    const PBDownJob* job = Find(camera);
    return job ? job->state : 0;
}

std::wstring CPBDownMan::GetStateText(uint32_t camera) {
    const PBDownJob* job = Find(camera);
    return job ? job->stateText : std::wstring();
}

// A wrapped tick difference is taken as 0xFFFFFFFF - last + now, one millisecond short.
void CPBDownMan::OnWindowTimer(uint32_t) {
    // Sinks may change m_jobs while they are notified, so the cameras are collected first and each
    // is looked up again in the second loop.
    std::vector<uint32_t> cameras;
    for (const auto& [camera, job] : m_jobs) {
        if (job.counting)
            cameras.push_back(camera);
    }
    for (uint32_t camera : cameras) {
        auto it = m_jobs.find(camera);
        if (it == m_jobs.end())
            continue;
        PBDownJob& job = it->second;
        const uint32_t now = GetTickCount();
        // For example, last 0xFFFFFFF0 and now 0x10 give 15 + 16 = 31, where 32 milliseconds have
        // passed.
        const uint32_t elapsed = now < job.lastTick ? 0xFFFFFFFFu - job.lastTick + now : now - job.lastTick;
        job.lastTick = now;
        CRateRing::Rates rates;
        // As long as the ring yields no rate, the job raises nothing on this tick.
        if (!job.ring.Tick(elapsed, rates))
            continue;
        if (rates.bytes != job.bps) {
            job.bps = rates.bytes;
            OnPBDownBPS(camera);
        }
        // The flow rate event follows each yielded rate, even an unchanged one, because the
        // transferred total is not compared with an earlier value.
        if (m_jobs.count(camera) != 0)
            OnPBDownFlowRate(camera);
    }
}

// A fail text overrides the camera and media states: the job's state becomes 0 and its text this
// one. Setting an empty text brings back the values derived from those states.
void CPBDownMan::SetFailText(uint32_t camera, const std::wstring& text) {
    auto it = m_jobs.find(camera);
    if (it == m_jobs.end())
        return;
    it->second.failText = text;
    UpdateState(camera);
}

// The result is 1 while the download runs: no fail text, a reachable camera and media state 1, 4,
// 5 or 6, the same four that StateTextOf shows as downloading.
uint8_t CPBDownMan::StateOf(uint32_t camera) {
    const PBDownJob* job = Find(camera);
    if (job != nullptr && !job->failText.empty())
        return 0;
    const uint32_t media = m_cameraKernelMan->GetMediaState(camera);
    return IsReachable(m_cameraKernelMan->GetCameraState(camera)) &&
                   (media == 1 || media == 4 || media == 5 || media == 6)
               ? 1
               : 0;
}

// Picks the text by precedence: the fail text, then the media state of a reachable camera, then
// the camera state.
std::wstring CPBDownMan::StateTextOf(uint32_t camera) {
    const PBDownJob* job = Find(camera);
    if (job != nullptr && !job->failText.empty())
        return job->failText;
    const uint32_t state = m_cameraKernelMan->GetCameraState(camera);
    if (IsReachable(state)) {
        switch (m_cameraKernelMan->GetMediaState(camera)) {
            case 1:
            case 4:
            case 5:
            case 6:
                return GetMediaStateText(0xFF000004);  // downloading
            case 2:
                return GetMediaStateText(0xFF000005);  // download failed
            case 3:
                return GetMediaStateText(0xFF000006);  // no download right
            case 7:
            case 8:
            case 9:
                return GetMediaStateText(m_cameraKernelMan->GetMediaState(camera));
            case 10:
                return GetMediaStateText(0xFF00000A);  // download forbidden
            default:
                return GetMediaStateText(0xFF000003);  // media starting
        }
    }
    // States 1 and 3 have returned above, so this covers 2 and 4 to 9; 0 and values above 9 fall
    // through to the connecting text.
    if (state >= 2 && state <= 9)
        return GetCameraStateText(state);
    return GetCameraStateText(0xFF000001);  // connecting
}

// The state comes before its text; an unchanged value raises nothing.
void CPBDownMan::UpdateState(uint32_t camera) {
    auto it = m_jobs.find(camera);
    if (it == m_jobs.end())
        return;
    const uint8_t state = StateOf(camera);
    if (state != it->second.state) {
        it->second.state = state;
        OnPBDownState(camera);
    }
    it = m_jobs.find(camera);
    if (it == m_jobs.end())
        return;
    // The text is compared on its own, since it can change under the same state: a media state
    // going from 2 to 10 keeps state 0 but turns failed into forbidden.
    std::wstring text = StateTextOf(camera);
    if (text != it->second.stateText) {
        it->second.stateText = std::move(text);
        OnPBDownStateText(camera);
    }
}

// Both camera events lead to the same recomputation, because state and text depend on the camera
// state and the media state together.
void CPBDownMan::OnCameraStateChange(uint32_t camera) {
    UpdateState(camera);
}

void CPBDownMan::OnCameraMediaStateChange(uint32_t camera) {
    UpdateState(camera);
}
