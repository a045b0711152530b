/*
 * Plays the recordings of a group of cameras out of one ring buffer per camera. Orders such as
 * play, seek and stop go out as task messages, and RequestFill asks for more packets. In deliver
 * mode 1 each timer tick compares the buffered packets with a play clock and hands those due to
 * the sink; at speed 0 ticks serve counted single steps instead, and in other modes the caller
 * pulls packets itself. While resync_ or late_ is set, the clock starts anew at the next buffered
 * frame. Sink callbacks may destroy the player, so the loops check a shared alive flag after them.
 */
#include "storage/playback.h"

#include <algorithm>

#include "platform/clock.h"
#include "storage/comanager.h"
#include "storage/timekeys.h"

namespace Storvex {

namespace {

constexpr uint32_t kTickMs = 20;
constexpr int32_t kMaxSpeed = 256;
constexpr int32_t kMinSpeed = -255;
constexpr int64_t kLateForwardMs = 1240;
// The backward clock runs at four times real time, so 15000 ms are used up after 3750 ms without a
// frame; forwards at speed 1 the 1240 ms are real time.
constexpr int64_t kLateBackwardMs = 15000;
constexpr int64_t kBackwardFactor = 4;

// Signed, and negative when `to` is earlier. From 10.9 s to 12.1 s the parts are -800 and 2000,
// together 1200.
int64_t DistanceMs(StorTime from, StorTime to) {
    return (static_cast<int64_t>(to.usec) - from.usec) / 1000 +
           (static_cast<int64_t>(to.sec) - from.sec) * 1000;
}

bool ValidBlock(const QSTPlayParamEx& p) {
    return p.playType >= 0 && p.speed >= kMinSpeed && p.speed <= kMaxSpeed && p.start.sec >= 0 &&
           TimeLessEqual(p.start, p.end) && TimeLessEqual(p.start, p.position) &&
           TimeLessEqual(p.position, p.end);
}

}  // namespace

CPlayback::CPlayback(IPlaybackSink* sink, const std::vector<uint32_t>& cameras, CRingBufferManager* rings)
    : sink_(sink),
      cameras_(cameras),
      rings_(rings),
      frame_(new uint8_t[kPopCapacity]),
      alive_(std::make_shared<bool>(true)) {}

// May run inside a sink callback. The flag goes false first, so a pass or pull further up the
// stack, which holds its own reference to it, returns without touching a member.
CPlayback::~CPlayback() {
    *alive_ = false;
    if (state_ != kStopped) {
        Stop();
    }
    if (timer_ != 0) {
        StopMyTimer(timer_);
    }
    rings_->Release();
}

bool CPlayback::Post(int32_t code, const std::vector<int32_t>& words) {
    auto message = std::make_unique<TaskMessage>();
    message->taskId = GetId();
    message->code = code;
    for (size_t i = 0; i < words.size(); ++i) {
        // A word's place in the list is its number in the message, so the order in each caller's
        // list is part of the message layout.
        message->SetWord(static_cast<int>(i), words[i]);
    }
    return CComManager::Instance()->PostMessage(std::move(message));
}

void CPlayback::RequestFill() {
    // The request is set before the wake, so that the woken side finds it.
    rings_->SetFillRequest(true);
    CComManager::Instance()->WakePlayback();
}

void CPlayback::AnchorClock() {
    clockTick_ = timeGetTime();
    clockBase_ = lastDelivered_;
}

StorTime CPlayback::ClockPosition() const {
    uint32_t elapsed = timeGetTime() - clockTick_;
    int64_t baseMs = clockBase_.usec / 1000;
    if (speed_ > 0) {
        // Speeds up to 32 multiply, higher ones divide: 4 plays four times as fast, 33 at normal
        // speed and 34 at half speed.
        double factor = speed_ <= 32 ? speed_ : 1.0 / (speed_ - 32);
        auto offset = static_cast<uint64_t>(factor * elapsed + static_cast<double>(baseMs));
        return {static_cast<int32_t>(clockBase_.sec + static_cast<int64_t>(offset / 1000)),
                static_cast<int32_t>(offset % 1000 * 1000)};
    }
    int64_t offset = baseMs - kBackwardFactor * static_cast<int64_t>(elapsed);
    // Rounds down to whole seconds so that the rest is never negative. With a base of 200 ms and
    // 100 ms elapsed the offset is -200, which gives -1 second and 800 ms.
    int64_t seconds = offset >= 0 ? offset / 1000 : -((-offset + 999) / 1000);
    return {static_cast<int32_t>(clockBase_.sec + seconds),
            static_cast<int32_t>((offset - seconds * 1000) * 1000)};
}

bool CPlayback::Play(const QSTPlayParam* param) {
    if (param == nullptr) {
        return false;
    }
    // exactStart stays 0, so play started this way passes over packets until a key frame.
    QSTPlayParamEx block{};
    block.playType = param->playType;
    block.speed = param->speed;
    block.start = param->start;
    block.end = param->end;
    block.position = param->start;
    return PlayEx(&block);
}

bool CPlayback::PlayEx(const QSTPlayParamEx* param) {
    if (param == nullptr || !ValidBlock(*param) || state_ != kStopped) {
        return false;
    }
    state_ = kPlaying;
    // Both flags make the first push pass take its clock from the buffered frames instead of a
    // position left by an earlier play.
    resync_ = late_ = true;
    pendingSteps_ = 0;
    waitForKey_ = param->exactStart == 0;
    playType_ = param->playType;
    start_ = param->start;
    end_ = param->end;
    speed_ = param->speed;
    if (timer_ == 0) {
        timer_ = StartMyTimer(this, kTickMs);
    }
    return Post(kMsgPlay, {param->playType, param->speed, param->start.sec, param->start.usec, param->end.sec,
                           param->end.usec, param->position.sec, param->position.usec, param->exactStart});
}

bool CPlayback::Stop() {
    if (state_ == kStopped) {
        return true;
    }
    state_ = kStopped;
    if (timer_ != 0) {
        StopMyTimer(timer_);
        timer_ = 0;
    }
    return Post(kMsgPlayStop, {});
}

bool CPlayback::Pause() {
    if (deliverMode_ == 0) {
        return false;
    }
    state_ = kPaused;
    return true;
}

bool CPlayback::Resume() {
    if (deliverMode_ == 0 || state_ != kPaused) {
        return false;
    }
    state_ = kPlaying;
    // Without a new anchor the paused time would count as played: after a 60 s pause at speed 1
    // the clock would stand 60 s ahead and release a burst of frames.
    AnchorClock();
    RequestFill();
    return true;
}

bool CPlayback::Seek(const StorTime* time) {
    if (state_ == kStopped) {
        return true;
    }
    if (time == nullptr || TimeLess(*time, start_) || TimeGreater(*time, end_)) {
        return false;
    }
    resync_ = late_ = true;
    pendingSteps_ = 0;
    // From here on timer passes and pulls take nothing, so frames buffered before the seek are not
    // played as if they came after it.
    rings_->SetDelivery(false);
    return Post(kMsgPlaySeek, {time->sec, time->usec});
}

bool CPlayback::SetSpeed(int32_t speed) {
    if (speed > kMaxSpeed || speed < kMinSpeed) {
        return false;
    }
    if (state_ == kStopped || speed == speed_) {
        return true;
    }
    // The product is positive only when the direction stays: 1 to 8 gives 8 and needs just a new
    // clock anchor, while 2 to -1 gives -2 and 4 to 0 gives 0.
    if (speed * speed_ < 1) {
        // A change of direction, or to or from frame by frame: the readers start again from the
        // last frame taken.
        resync_ = late_ = true;
        rings_->SetDelivery(false);
        Post(kMsgPlayDirection, {speed});
    }
    speed_ = speed;
    AnchorClock();
    return true;
}

bool CPlayback::SetPlayType(int32_t type) {
    if (state_ == kStopped || type == playType_) {
        return true;
    }
    if (type < 0) {
        return false;
    }
    playType_ = type;
    return Post(kMsgPlayType, {type});
}

bool CPlayback::SetPlayFlag(uint8_t flag) {
    if (flag == playFlag_) {
        return true;
    }
    playFlag_ = flag;
    return Post(kMsgPlayFlag, {flag});
}

bool CPlayback::SetDeliverMode(int32_t mode) {
    if (mode == deliverMode_) {
        return true;
    }
    // Stored before the call to Resume, which refuses mode 0.
    deliverMode_ = mode;
    return mode == 1 ? Resume() : true;
}

int32_t CPlayback::NextFrame() {
    return ++pendingSteps_;
}

void CPlayback::OnTaskResult(const ResultRecord& record) {
    if (record.error.code != 0 && sink_ != nullptr) {
        sink_->OnPlaybackError(this, &record.error);
    }
}

void CPlayback::ReportError(int32_t code) {
    QSTErrorInfo error{};
    error.code = code;
    sink_->OnPlaybackError(this, &error);
}

bool CPlayback::Decode(uint32_t camera, QSTFrame& frame) {
    DecodedFrame decoded;
    try {
        // Each camera has its own decoder, because a decoder remembers the picture size of its
        // last key frame.
        if (decoders_[camera].Decode(frame.packet, frame.packetLength, decoded) != 0) {
            return false;
        }
    } catch (const CParserException&) {
        // The sink may destroy the player during this report, so nothing after it here touches a
        // member, and callers must check their alive flag.
        ReportError(QST_ERROR_PARSE);
        return false;
    }
    frame.payload = decoded.payload;
    frame.payloadLength = decoded.payloadLength;
    frame.timestamp = decoded.timestamp;
    frame.frameType = decoded.frameType;
    frame.width = decoded.width;
    frame.height = decoded.height;
    frame.sequence = decoded.sequence;
    frame.frameFlag = decoded.frameFlag;
    frame.eventBits = decoded.eventBits;
    frame.extended = decoded.extended;
    return true;
}

bool CPlayback::Deliver(uint32_t camera, uint8_t* bytes, uint32_t length, StorTime time) {
    QSTFrame frame{};
    frame.packet = bytes;
    frame.packetCapacity = kPopCapacity;
    frame.packetLength = length;
    frame.sec = time.sec;
    frame.usec = time.usec;
    // The frame points into frame_, which the next pop overwrites, so a sink that keeps the data
    // must copy it during the callback.
    if (!Decode(camera, frame) || (resync_ && waitForKey_ && frame.frameFlag != 0)) {
        return false;
    }
    sink_->OnPlaybackData(this, &frame);
    return true;
}

bool CPlayback::EarliestBuffered(bool forward, StorTime& time, bool& finished) {
    bool found = false;
    size_t ended = 0;
    for (uint32_t camera : cameras_) {
        CRingBufferSafe* ring = rings_->GetBuffer(camera);
        StorTime next{0, 0};
        if (!ring->IsEmpty()) {
            if (ring->PeekTime(next) &&
                (!found || (forward ? TimeLess(next, time) : TimeGreater(next, time)))) {
                time = next;
                found = true;
            }
        } else if (ring->IsEnd()) {
            ++ended;
        }
    }
    // A ring that is empty without its end mark counts neither as found nor as ended: more may
    // still arrive, so the caller has to wait. Backwards, "earliest" means the latest time.
    finished = ended == cameras_.size();
    return found;
}

bool CPlayback::Finish() {
    std::shared_ptr<bool> alive = alive_;
    // Stopping first leaves the player in the stopped state when the sink is told, so the sink can
    // start it again from the callback. The local reference keeps the flag readable if the sink
    // destroys the player; the result is then false.
    Stop();
    sink_->OnPlaybackFinish(this);
    return *alive;
}

void CPlayback::OnMyTimer(uintptr_t timerId) {
    // Stop sets timer_ to 0, so a tick that arrives after it is ignored.
    if (timerId != timer_ || !rings_->IsDeliveryEnabled()) {
        return;
    }
    if (speed_ == 0) {
        StepPass();
    } else if (state_ == kPlaying && deliverMode_ == 1) {
        PushPass(speed_ > 0);
    }
}

void CPlayback::PushPass(bool forward) {
    StorTime position{0, 0};
    if (!resync_ && !late_) {
        position = ClockPosition();
    } else {
        // Waits for the fill to be done, since a ring not yet filled could still receive an
        // earlier frame than those already buffered.
        if (rings_->IsFillRequested()) {
            return;
        }
        clockTick_ = timeGetTime();
        StorTime earliest{0, 0};
        bool finished = false;
        if (!EarliestBuffered(forward, earliest, finished)) {
            if (finished) {
                Finish();
            }
            return;
        }
        clockBase_ = lastDelivered_ = position = earliest;
    }
    std::shared_ptr<bool> alive = alive_;
    bool needFill = false;
    size_t finished = 0;
    for (uint32_t camera : cameras_) {
        CRingBufferSafe* ring = rings_->GetBuffer(camera);
        if (ring->IsEmpty()) {
            if (ring->IsEnd()) {
                ++finished;
            } else {
                needFill = true;
            }
            continue;
        }
        while (!ring->IsEmpty()) {
            bool key = true;
            // Packets before the key frame are dropped unread, and the room they leave is a reason
            // to ask for more.
            if (resync_ && waitForKey_ && ring->PeekKeyFlag(key) && !key) {
                ring->SkipFrame();
                needFill = true;
                continue;
            }
            StorTime next{0, 0};
            // The first packet not yet due ends this camera's turn and stays in the ring for a
            // later tick.
            if (!ring->PeekTime(next) || (forward ? TimeGreater(next, position) : TimeLess(next, position))) {
                break;
            }
            StorTime time{0, 0};
            uint8_t gap = 0;
            uint32_t length = ring->PopFrame(frame_.get(), kPopCapacity, time, gap);
            bool delivered = length > 0 && Deliver(camera, frame_.get(), length, time);
            if (!*alive) {
                return;
            }
            if (delivered) {
                lastDelivered_ = time;
                resync_ = late_ = false;
            }
            if (!ring->IsEnd() && !ring->FreeLess(kPopCapacity)) {
                needFill = true;
            }
        }
    }
    // Only rings already empty at their turn were counted, so a ring drained in this pass is seen
    // as finished on the next tick.
    if (finished == cameras_.size()) {
        Finish();
        return;
    }
    if (needFill) {
        RequestFill();
    }
    // A gap in the recordings is crossed after a moment instead of in real time: the next pass
    // starts the clock again at the next buffered frame.
    int64_t ahead = forward ? DistanceMs(lastDelivered_, position) : DistanceMs(position, lastDelivered_);
    // Forwards, a last frame at 10.000 s and a clock at 11.240 s set the flag. resync_ stays
    // clear, so play goes on behind the gap without waiting for a key frame.
    if (ahead >= (forward ? kLateForwardMs : kLateBackwardMs)) {
        late_ = true;
    }
}

void CPlayback::StepPass() {
    std::shared_ptr<bool> alive = alive_;
    while (pendingSteps_ > 0) {
        size_t empty = 0;
        size_t ended = 0;
        for (uint32_t camera : cameras_) {
            CRingBufferSafe* ring = rings_->GetBuffer(camera);
            if (ring->IsEmpty()) {
                ++empty;
                ended += ring->IsEnd() ? 1 : 0;
            }
        }
        // Some ring is empty but not at its end. The step stays pending and is tried again on the
        // next tick, as moving the others alone would put the cameras out of step.
        if (empty > ended) {
            RequestFill();
            return;
        }
        if (ended == cameras_.size()) {
            Finish();
            return;
        }
        // Every camera whose next frame is due by the target moves one frame, keeping them in step.
        bool haveTarget = false;
        StorTime target{0, 0};
        for (uint32_t camera : cameras_) {
            CRingBufferSafe* ring = rings_->GetBuffer(camera);
            StorTime next{0, 0};
            StorTime second{0, 0};
            if (ring->IsEmpty() || !ring->PeekTime(next)) {
                continue;
            }
            // A camera proposes the time of its second frame, or of its next one if no later frame
            // follows, and the smallest proposal wins. With frames at 0 and 40 ms and at 10 and
            // 110 ms the target is 40, so both cameras move; a third whose next frame is at 500 ms
            // stays.
            StorTime candidate = ring->PeekSecondTime(second) && TimeGreater(second, next) ? second : next;
            if (!haveTarget || TimeLess(candidate, target)) {
                target = candidate;
                haveTarget = true;
            }
        }
        for (uint32_t camera : cameras_) {
            CRingBufferSafe* ring = rings_->GetBuffer(camera);
            StorTime next{0, 0};
            if (ring->IsEmpty() || (ring->PeekTime(next) && haveTarget && TimeGreater(next, target))) {
                continue;
            }
            StorTime time{0, 0};
            uint8_t gap = 0;
            uint32_t length = ring->PopFrame(frame_.get(), kPopCapacity, time, gap);
            bool delivered = length > 0 && Deliver(camera, frame_.get(), length, time);
            if (!*alive) {
                return;
            }
            if (delivered) {
                // Cameras are served in list order, not by time, so the latest time is kept and
                // the position does not fall back within a step.
                lastDelivered_ = TimeGreater(time, lastDelivered_) ? time : lastDelivered_;
                resync_ = late_ = false;
            }
        }
        --pendingSteps_;
    }
}

int32_t CPlayback::Pull(uint32_t camera, QSTFrame* frame, bool keyOnly) {
    if (deliverMode_ == 1) {
        return QST_FRAME_PUSH_MODE;
    }
    if (frame == nullptr || frame->packet == nullptr || frame->packetCapacity == 0) {
        return QST_FRAME_BAD_ARGUMENT;
    }
    CRingBufferSafe* ring = rings_->GetBuffer(camera);
    if (ring == nullptr) {
        return QST_FRAME_FINISHED;  // not one of the player's cameras
    }
    // A seek or a change of direction is on its way to the worker: what the rings hold now, and
    // their end mark, are from before it, as for push delivery.
    if (!rings_->IsDeliveryEnabled()) {
        return QST_FRAME_PENDING;
    }
    if (ring->IsEnd() && ring->IsEmpty()) {
        return QST_FRAME_FINISHED;  // nothing more to play
    }
    std::shared_ptr<bool> alive = alive_;
    while (!ring->IsEmpty()) {
        StorTime time{0, 0};
        uint8_t gap = 0;
        uint32_t length =
            ring->PopFrame(frame->packet, std::min(frame->packetCapacity, kPopCapacity), time, gap);
        // Asked before the packet is judged, so the ring is refilled even when this packet is
        // dropped.
        if (!ring->IsEnd() && !ring->FreeLess(kPopCapacity)) {
            RequestFill();
        }
        if (length == 0) {
            continue;
        }
        frame->packetLength = length;
        frame->sec = time.sec;
        frame->usec = time.usec;
        bool decoded = Decode(camera, *frame);
        if (!*alive) {
            return QST_FRAME_PENDING;
        }
        // With keyOnly, packets with another flag have already left the ring and are lost to the
        // caller, so a later GetNextFrame goes on behind them.
        if (decoded && (!keyOnly || frame->frameFlag == 0)) {
            lastDelivered_ = time;
            return QST_FRAME_DELIVERED;
        }
    }
    // The ring ran empty without a suitable packet; the caller tries again later.
    return QST_FRAME_PENDING;
}

int32_t CPlayback::GetNextFrame(uint32_t camera, QSTFrame* frame) {
    return Pull(camera, frame, false);
}

int32_t CPlayback::GetNextKeyFrame(uint32_t camera, QSTFrame* frame) {
    return Pull(camera, frame, true);
}

}  // namespace Storvex
