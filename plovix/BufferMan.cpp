/*
 * Decides how much stream data to buffer for each camera and applies it. CBufferSizeMan measures
 * bytes per second from the passing frames, turns the average into a size and tells its sink when
 * that size has changed enough. The sink is CPlayerBufferMan, which reads the new size back and
 * sets it in the buffer manager and the media manager. Buffer type 1 bypasses the buffer manager,
 * so a change to or from it makes playing streams be requested again by the other route.
 * CVideoBCHSMan stands apart and just stores four picture values per camera.
 */
#include "plovix/BufferMan.h"

#include "app/core/FrameTypes.h"
#include "media/buffer/IBufferManage.h"
#include "plovix/AudioMan.h"
#include "plovix/ManFactory.h"
#include "plovix/Plovix.h"
#include "plovix/ServerKernelMan.h"
#include "plovix/VideoModel.h"
#include "serverman/camera/CameraManage.h"
#include "serverman/media/MediaManage.h"

namespace plovix {

namespace {

// The rate is the average of up to this many closed seconds, and it is not used before kMinHistory
// of them exist.
constexpr size_t kHistorySeconds = 60;
constexpr size_t kMinHistory = 5;
// Bytes a frame adds to its size value.
constexpr uint32_t kFrameOverhead = 36;
// Seconds between two video frames beyond which the time is taken to have jumped.
constexpr uint32_t kMaxGap = 4;
// The size returned in play modes other than 1 and 2.
constexpr uint32_t kSmallSize = 128;

// How many seconds of stream a buffer type holds, and the step its size is rounded to.
struct TypeRule {
    uint32_t seconds;
    uint32_t granule;
};

TypeRule Rule(int type) {
    switch (type) {
        case 2:
            return {5, 0x4000};
        case 3:
            return {10, 0x8000};
        case 4:
            return {15, 0x10000};
        default:
            // Type 1 ends here. BufferSizeFor returns 0 on a zero granule, before it would divide
            // by it.
            return {0, 0};
    }
}

// Microsecond order of two frame times.
bool Before(const TimeValue& a, const TimeValue& b) {
    return a.seconds < b.seconds || (a.seconds == b.seconds && a.extra < b.extra);
}

}  // namespace

void CBufferSizeMan::AddCamera(uint32_t camera, uint32_t cameraId) {
    Record record;
    record.cameraId = cameraId;
    records_.emplace(camera, record);
}

int CBufferSizeMan::BufferType() const {
    // Without a sink the type counts as 1, which gives size 0 in play modes 1 and 2.
    return sink_ ? sink_->GetBufferType() : 1;
}

// Seconds times rate, enlarged for the flag, rounded to the nearest granule and kept between one
// granule and kMaxSize. Type 3 at 100000 bytes per second gives 1000000, which rounds to 31
// granules or 1015808, if the maximum allows it. Type 2 at 1000 gives 5000, which rounds to 0 and
// is raised to 16384.
uint32_t BufferSizeFor(int playMode, int bufferType, bool bufferFlag, uint32_t rate) {
    if (playMode != 1 && playMode != 2) {
        return kSmallSize;
    }
    const TypeRule rule = Rule(bufferType);
    if (rule.granule == 0) {
        return 0;
    }
    // Computed in 64 bits because seconds times a large rate can exceed 32. A rate of 0 means not
    // yet measured and takes a fixed size instead.
    uint64_t size = rate == 0 ? CBufferSizeMan::kUnmeasuredSize : uint64_t{rule.seconds} * rate;
    if (bufferFlag) {
        size = static_cast<uint64_t>(static_cast<double>(size) * (playMode == 1 ? 1.5 : 2.0));
    }
    size += rule.granule / 2;
    size -= size % rule.granule;
    if (size >= CBufferSizeMan::kMaxSize) {
        return CBufferSizeMan::kMaxSize;
    }
    return size <= rule.granule ? rule.granule : static_cast<uint32_t>(size);
}

uint32_t CBufferSizeMan::SizeFor(uint32_t camera, uint32_t rate) const {
    return BufferSizeFor(playMode_.GetPlayMode(), BufferType(), sink_ && sink_->GetCameraBufferFlag(camera),
                         rate);
}

uint32_t CBufferSizeMan::GetBufferSize(uint32_t camera) const {
    auto found = records_.find(camera);
    // An unlisted camera is sized as an unmeasured one.
    return SizeFor(camera, found != records_.end() ? found->second.rate : 0);
}

// Besides answering, it notifies the sink, which reads the size back at once, so the caller must
// store the new rate first. Two nonzero sizes must differ by a granule and by more than a quarter
// of the old one: for type 2, 65536 to 81920 is exactly a quarter and is ignored, while 65536 to
// 98304 counts. Going to or from 0 always counts.
bool CBufferSizeMan::Significant(uint32_t camera, uint32_t oldSize, uint32_t newSize) {
    bool significant = false;
    if (oldSize != 0 && newSize != 0) {
        const uint32_t difference = oldSize > newSize ? oldSize - newSize : newSize - oldSize;
        significant = difference >= Rule(BufferType()).granule &&
                      static_cast<double>(difference) / static_cast<double>(oldSize) > 0.25;
    } else {
        significant = (oldSize == 0) != (newSize == 0);
    }
    if (significant && sink_) {
        sink_->OnBufferSizeChange(camera);
    }
    return significant;
}

// Moves the bytes of one second into the history and drops the oldest beyond 60, keeping total
// equal to the history's sum so that the average needs no loop.
void CBufferSizeMan::CloseSecond(uint32_t camera, Record& record) {
    record.history.push_back(record.current);
    record.total += record.current;
    while (record.history.size() > kHistorySeconds) {
        record.total -= record.history.front();
        record.history.pop_front();
    }
    // Type 1 still collects history, but its rate is left alone.
    if (BufferType() == 1 || record.history.size() < kMinHistory) {
        return;
    }
    const uint32_t oldSize = SizeFor(camera, record.rate);
    const uint32_t kept = record.rate;
    // Stored before the comparison because the sink asks for the size during that call.
    record.rate = record.total / static_cast<uint32_t>(record.history.size());
    if (!Significant(camera, oldSize, SizeFor(camera, record.rate))) {
        // Going back to the old rate keeps later comparisons against the size in use, so slow
        // drift adds up until it counts.
        record.rate = kept;
    }
}

void CBufferSizeMan::ResetCamera(uint32_t camera) {
    auto found = records_.find(camera);
    if (found == records_.end()) {
        return;
    }
    // Taken before the record is cleared; the identifier is carried over, or OnMediaFrame would
    // refuse the camera's frames.
    const uint32_t oldSize = SizeFor(camera, found->second.rate);
    const uint32_t id = found->second.cameraId;
    found->second = Record{};
    found->second.cameraId = id;
    Significant(camera, oldSize, SizeFor(camera, 0));
}

void CBufferSizeMan::OnMediaFrame(uint32_t camera, const ServerMan::MediaFrameRecord& frame) {
    auto found = records_.find(camera);
    if (found == records_.end() || frame.cameraId != found->second.cameraId) {
        return;
    }
    Record& record = found->second;
    const uint32_t bytes = frame.frameBlockLength + kFrameOverhead;
    // A start time of zero seconds marks a measurement that has not begun. The first video frame
    // begins it; audio before that is not counted.
    const bool running = record.start.seconds != 0;
    if (IsAudioFrameType(frame.codec)) {
        if (running) {
            record.current += bytes;
        }
        return;
    }
    if (!IsVideoFrameType(frame.codec)) {
        return;
    }
    if (!running) {
        record.current += bytes;
        record.start = record.last = frame.time;
        return;
    }
    // The order test comes first, so the subtraction after it never works on an earlier time. A
    // gap of exactly 4 seconds counts as a jump only if the fraction is later too.
    if (Before(frame.time, record.last) || frame.time.seconds - record.last.seconds > kMaxGap ||
        (frame.time.seconds - record.last.seconds == kMaxGap && frame.time.extra > record.last.extra)) {
        // A jump in time (a seek, a stall) starts a new measurement with this frame.
        CloseSecond(camera, record);
        record.current = 0;
        record.start = record.last = TimeValue{};
        // With the start cleared, this second pass takes the first-frame branch, so it goes no
        // deeper.
        OnMediaFrame(camera, frame);
        return;
    }
    int64_t micros = (int64_t{frame.time.seconds} - record.start.seconds) * 1000000 +
                     (int64_t{frame.time.extra} - record.start.extra);
    const uint32_t whole = micros > 0 ? static_cast<uint32_t>(micros / 1000000) : 0;
    // With a start of 100.9 and a frame at 103.1, two seconds are closed, the first with the bytes
    // gathered and the second with 0. The start moves to 102.9, keeping its fraction, and the
    // frame counts towards the new second.
    for (uint32_t i = 0; i < whole; ++i) {
        CloseSecond(camera, record);
        record.current = 0;
    }
    record.current += bytes;
    record.start.seconds += whole;
    record.last = frame.time;
}

// Codes 2 to 16 are the factor itself, and codes from 34 are 32 plus the divisor: 40 gives 1/8.
// Other codes mean normal speed.
double PlaySpeedFactor(int code) {
    switch (code) {
        case 2:
        case 4:
        case 6:
        case 8:
        case 12:
        case 16:
            return code;
        case 34:
        case 36:
        case 38:
        case 40:
        case 44:
        case 48:
            return 1.0 / (code - 32);
        default:
            return 1.0;
    }
}

CPlayerBufferMan::CPlayerBufferMan(CPlovix& control, IServerKernelMan& kernel, IVideoPlayModeMan& playMode,
                                   IVideoCameraStateMan& states, IBufferSizeMan& sizes,
                                   IAudioVolumeMan& speaker)
    : control_(control),
      kernel_(kernel),
      playMode_(playMode),
      states_(states),
      sizes_(sizes),
      speaker_(speaker),
      speedFactor_(PlaySpeedFactor(playMode.GetPlaySpeed())),
      buffers_(BufferMan::CreateBufferManage()) {
    // Done last, when the members that the sink calls rely on are set up.
    sizes_.SetSink(this);
}

CPlayerBufferMan::~CPlayerBufferMan() {
    // Detached before the buffers are released, since a size notice would use them. The size
    // manager must therefore outlive this object.
    sizes_.SetSink(nullptr);
    BufferMan::ReleaseBufferManage(buffers_);
}

// The flag comes from a different bit of the camera's information in live mode than in playback,
// and is never set for type 1.
bool CPlayerBufferMan::ComputeFlag(uint32_t camera) const {
    if (bufferType_ == 1) {
        return false;
    }
    const uint32_t info = kernel_.GetCameraManage()->GetCameraMSExInfo(camera);
    return (info & (playMode_.GetPlayMode() == 1 ? 0x100u : 0x4u)) != 0;
}

// Returns the stored flag without computing it, so a changed flag must be stored before sizes are
// asked for.
bool CPlayerBufferMan::GetCameraBufferFlag(uint32_t camera) {
    auto found = entries_.find(camera);
    return found != entries_.end() && found->second.bufferFlag;
}

uint32_t CPlayerBufferMan::GetCameraBufferSize(uint32_t camera) {
    return camera == 0 || entries_.count(camera) == 0 ? 0 : sizes_.GetBufferSize(camera);
}

void CPlayerBufferMan::ApplySize(uint32_t camera) {
    const uint32_t size = GetCameraBufferSize(camera);
    const int id = static_cast<int>(camera);
    // The media manager is told the size even when the buffer manager does not hold the camera.
    if (buffers_->HasCamera(id)) {
        buffers_->SetCameraBufferSize(id, size);
    }
    kernel_.GetMediaManage()->SetCameraBufferSize(camera, size);
}

// The entry must already be in entries_, or GetCameraBufferSize would give 0. Live video runs at
// speed 1 whatever the playback factor is.
void CPlayerBufferMan::AddToBuffer(uint32_t camera, const Entry& entry) {
    const int id = static_cast<int>(camera);
    buffers_->AddCamera(id, entry.cameraId, GetCameraBufferSize(camera));
    buffers_->SetCameraSpeed(id, playMode_.GetPlayMode() == 1 ? 1.0 : speedFactor_);
}

void CPlayerBufferMan::AddCamera(uint32_t camera, uint32_t cameraId) {
    const int mode = playMode_.GetPlayMode();
    if (mode != 1 && mode != 2) {
        return;
    }
    Entry& entry = entries_[camera];
    entry = Entry{cameraId, ComputeFlag(camera)};
    if (bufferType_ != 1) {
        AddToBuffer(camera, entry);
    }
    kernel_.GetMediaManage()->SetCameraBufferSize(camera, GetCameraBufferSize(camera));
}

void CPlayerBufferMan::RemoveCamera(uint32_t camera) {
    if (bufferType_ != 1) {
        buffers_->RemoveCamera(static_cast<int>(camera));
    }
    entries_.erase(camera);
}

void CPlayerBufferMan::ResetCamera(uint32_t camera) {
    auto found = entries_.find(camera);
    if (found == entries_.end()) {
        return;
    }
    const int id = static_cast<int>(camera);
    buffers_->ClearCamera(id);
    buffers_->StopCamera(id);
    // Refreshed before the sizes below, which depend on it.
    found->second.bufferFlag = ComputeFlag(camera);
    if (bufferType_ == 1) {
        kernel_.GetMediaManage()->SetCameraBufferSize(camera, GetCameraBufferSize(camera));
        return;
    }
    ApplySize(camera);
    buffers_->SetSpeed(playMode_.GetPlayMode() == 1 ? 1.0 : speedFactor_);
}

bool CPlayerBufferMan::SetBufferType(int type) {
    if (type < 1 || type > 4) {
        return false;
    }
    if (type == bufferType_) {
        return true;
    }
    const int old = bufferType_;
    // Changed first because ComputeFlag reads it. In modes other than 1 and 2 nothing else is
    // done.
    bufferType_ = type;
    const int mode = playMode_.GetPlayMode();
    if (mode != 1 && mode != 2) {
        return true;
    }
    ServerMan::IMediaManageEx* media = kernel_.GetMediaManage();
    // From 2 to 3 only the sizes change; from 1 to 3 or back, the streams change route.
    const bool rerouted = (old == 1) != (type == 1);
    for (auto& [camera, entry] : entries_) {
        if (!rerouted) {
            if (mode == 1) {
                entry.bufferFlag = ComputeFlag(camera);
            }
            ApplySize(camera);
            continue;
        }
        // The stream is requested again by the other route, where it plays.
        if (mode == 1 && media->GetRealTime()->IsRealTimePlaying(camera)) {
            if (type == 1) {
                media->GetRealTime()->StartRealTimeEx(camera, rtType_);
            } else {
                media->GetRealTime()->StartRealTime(camera);
            }
            media->SetCameraAudio(camera, CameraAudioRequest(control_, speaker_, camera));
        } else if (mode == 2 && media->GetPlayback()->IsPlaybackPlaying(camera)) {
            ServerMan::PlaybackRequest request;
            request.playMode = static_cast<uint32_t>(playMode_.GetPlayTypeCode());
            request.playSpeed = static_cast<uint32_t>(playMode_.GetPlaySpeed());
            // The range and position are read from the running playback before it is requested
            // again, so it goes on from where it was.
            request.begin = media->GetPlayback()->GetPlayBegin(camera);
            request.end = media->GetPlayback()->GetPlayEnd(camera);
            request.position = media->GetPlayback()->GetPlayPosition(camera);
            if (type == 1) {
                media->GetPlayback()->StartPlaybackEx(camera, &request);
            } else {
                media->GetPlayback()->StartPlayback(camera, &request, 0);
            }
            media->SetCameraAudio(camera, CameraAudioRequest(control_, speaker_, camera));
            // The request starts the playback again, so a paused camera has to be paused anew.
            if (states_.IsPaused(camera)) {
                media->GetPlayback()->PausePlayback(camera);
            }
        }
        // Stored before AddToBuffer and the size call, which both use it.
        entry.bufferFlag = ComputeFlag(camera);
        control_.ResetCameraVideo(camera);
        if (type == 1) {
            buffers_->RemoveCamera(static_cast<int>(camera));
        } else {
            AddToBuffer(camera, entry);
        }
        media->SetCameraBufferSize(camera, GetCameraBufferSize(camera));
    }
    if (rerouted && type != 1 && mode == 2) {
        buffers_->SetSpeed(speedFactor_);
    }
    return true;
}

void CPlayerBufferMan::OnPlaySpeedChange() {
    // Updated in every mode, so that a camera added to the buffers later in playback gets the
    // right speed.
    speedFactor_ = PlaySpeedFactor(playMode_.GetPlaySpeed());
    if (playMode_.GetPlayMode() == 2 && bufferType_ != 1) {
        buffers_->SetSpeed(speedFactor_);
    }
}

void CPlayerBufferMan::RefreshCamera(uint32_t camera) {
    auto found = entries_.find(camera);
    const int mode = playMode_.GetPlayMode();
    if (found == entries_.end() || bufferType_ == 1 || (mode != 1 && mode != 2)) {
        return;
    }
    const bool flag = ComputeFlag(camera);
    // An unchanged flag would give the same size, so nothing is sent.
    if (flag != found->second.bufferFlag) {
        found->second.bufferFlag = flag;
        ApplySize(camera);
    }
}

bool CPlayerBufferMan::SwitchRTType(uint8_t type) {
    if (type == rtType_) {
        return true;
    }
    rtType_ = type;
    // The type is passed along only on the type 1 route; otherwise it is kept until a change to
    // that route.
    if (bufferType_ != 1) {
        return true;
    }
    ServerMan::IMediaManageEx* media = kernel_.GetMediaManage();
    for (auto& [camera, entry] : entries_) {
        if (media->GetRealTime()->IsRealTimePlaying(camera)) {
            media->GetRealTime()->StartRealTimeEx(camera, rtType_);
            // The live stream was requested anew, so its audio request and buffer size are sent
            // again.
            media->SetCameraAudio(camera, CameraAudioRequest(control_, speaker_, camera));
            media->SetCameraBufferSize(camera, GetCameraBufferSize(camera));
        }
    }
    return true;
}

// Reached from Significant while a frame is being measured or a camera reset; cameras not listed
// here are ignored.
void CPlayerBufferMan::OnBufferSizeChange(uint32_t camera) {
    if (entries_.count(camera) != 0) {
        ApplySize(camera);
    }
}

bool CVideoBCHSMan::SetBCHS(uint32_t camera, const BCHS& values) {
    // All four values are checked before any is stored, so a refused call leaves the old set in
    // place.
    for (int value : {values.brightness, values.contrast, values.hue, values.saturation}) {
        if (value < -128 || value > 127) {
            return false;
        }
    }
    values_[camera] = values;
    return true;
}

CVideoBCHSMan::BCHS CVideoBCHSMan::GetBCHS(uint32_t camera) const {
    auto found = values_.find(camera);
    // A camera with nothing stored gets the default values, and no entry is created for it.
    return found != values_.end() ? found->second : BCHS{};
}

IBufferSizeMan* CreateBufferSizeMan(IVideoPlayModeMan& playMode) {
    return NewMan<CBufferSizeMan>(playMode);
}

int ReleaseBufferSizeMan(IBufferSizeMan* man) {
    return DeleteMan<CBufferSizeMan>(man);
}

IPlayerBufferMan* CreatePlayerBufferMan(CPlovix& control, IServerKernelMan& kernel,
                                        IVideoPlayModeMan& playMode, IVideoCameraStateMan& states,
                                        IBufferSizeMan& sizes, IAudioVolumeMan& speaker) {
    return NewMan<CPlayerBufferMan>(control, kernel, playMode, states, sizes, speaker);
}

int ReleasePlayerBufferMan(IPlayerBufferMan* man) {
    return DeleteMan<CPlayerBufferMan>(man);
}

IVideoBCHSMan* CreateVideoBCHSMan() {
    return NewMan<CVideoBCHSMan>();
}

int ReleaseVideoBCHSMan(IVideoBCHSMan* man) {
    return DeleteMan<CVideoBCHSMan>(man);
}

}  // namespace plovix
