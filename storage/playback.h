#pragma once
// The player: takes frames out of the per-camera rings that its worker side fills, paces them
// against a play clock and hands them to the sink from a 20 ms timer, or lets the caller pull
// them. Runs on the thread that created it.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "storage/mediapacket.h"
#include "storage/mytimer.h"
#include "storage/ringbuffer.h"
#include "storage/storvex.h"
#include "storage/task.h"

namespace Storvex {

class CPlayback : public IPlaybackEx, public IMyTimerSink, public CTask {
public:
    CPlayback(IPlaybackSink* sink, const std::vector<uint32_t>& cameras, CRingBufferManager* rings);
    ~CPlayback() override;

    bool Play(const QSTPlayParam* param) override;
    bool Stop() override;
    bool Pause() override;
    bool Resume() override;
    bool Seek(const StorTime* time) override;
    bool SetSpeed(int32_t speed) override;
    bool SetPlayType(int32_t type) override;
    bool SetPlayFlag(uint8_t flag) override;
    bool SetDeliverMode(int32_t mode) override;
    int32_t GetNextFrame(uint32_t camera, QSTFrame* frame) override;
    int32_t GetNextKeyFrame(uint32_t camera, QSTFrame* frame) override;
    int32_t NextFrame() override;
    bool PlayEx(const QSTPlayParamEx* param) override;
    void OnTaskResult(const ResultRecord& record) override;
    void OnMyTimer(uintptr_t timerId) override;

private:
    enum { kPlaying = 1, kPaused = 2, kStopped = 5 };

    bool Post(int32_t code, const std::vector<int32_t>& words);
    void RequestFill();
    void AnchorClock();
    StorTime ClockPosition() const;
    // The first next frame in playing order over the rings (the earliest forwards, the latest
    // backwards); `finished` when every ring is empty at its end.
    bool EarliestBuffered(bool forward, StorTime& time, bool& finished);
    // False when the sink deleted the player.
    bool Finish();
    // Decodes and hands the frame to the sink; false when it was dropped.
    bool Deliver(uint32_t camera, uint8_t* bytes, uint32_t length, StorTime time);
    bool Decode(uint32_t camera, QSTFrame& frame);
    void ReportError(int32_t code);
    void PushPass(bool forward);
    void StepPass();
    int32_t Pull(uint32_t camera, QSTFrame* frame, bool keyOnly);

    IPlaybackSink* sink_;
    std::vector<uint32_t> cameras_;
    uint8_t playFlag_ = 0;
    int32_t playType_ = 1;
    StorTime start_{0, 0};
    StorTime end_{0, 0};
    int32_t deliverMode_ = 1;
    int32_t speed_ = 0;
    uint32_t clockTick_ = 0;
    StorTime clockBase_{0, 0};
    StorTime lastDelivered_{0, 0};
    uintptr_t timer_ = 0;
    bool resync_ = true;
    bool late_ = true;
    int32_t state_ = kStopped;
    bool waitForKey_ = true;
    CRingBufferManager* rings_;
    std::unique_ptr<uint8_t[]> frame_;
    int32_t pendingSteps_ = 0;
    std::map<uint32_t, CDecodeMediaData> decoders_;
    // Cleared by the destructor: a sink call that deleted the player is noticed on return.
    std::shared_ptr<bool> alive_;
};

}  // namespace Storvex
