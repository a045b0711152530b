#pragma once
// The worker side of a player: one graber per camera keeps that camera's ring filled with frames
// from its record-file reader, and the player's commands reposition the readers.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "storage/graber.h"
#include "storage/ringbuffer.h"
#include "storage/storvex.h"
#include "storage/task.h"

namespace Storvex {

class CPlaybackGraber {
public:
    CPlaybackGraber(uint32_t camera, const std::vector<std::wstring>* roots, CRingBufferSafe* ring);
    virtual ~CPlaybackGraber();
    CPlaybackGraber(const CPlaybackGraber&) = delete;
    CPlaybackGraber& operator=(const CPlaybackGraber&) = delete;

    bool Play(const QSTPlayParamEx& block);
    bool Stop();
    bool FillOnRequest();
    bool Seek(StorTime time);
    bool ChangeSpeed(int32_t speed);
    bool SetPlayType(int32_t type);
    bool SetPlayFlag(uint8_t flag);
    // The codes of what failed since the last call, one per minute that could not be read.
    std::vector<int32_t> TakeFailures();

private:
    bool Fill();
    void Reposition();
    void Fail(int32_t code);
    // The reader failed: its code, then those of the minutes it passed over meanwhile.
    void FailWithReader();

    uint32_t camera_;
    const std::vector<std::wstring>* roots_;
    int32_t playType_ = 1;
    int32_t speed_ = 1;
    uint8_t playFlag_ = 0;
    StorTime start_{0, 0};
    StorTime end_{0, 0};
    CRingBufferSafe* ring_;
    std::unique_ptr<CGraber> reader_;
    std::vector<int32_t> failures_;
    std::unique_ptr<uint8_t[]> buffer_;
    int32_t pendingLength_ = 0;
    uint8_t pendingGap_ = 0;
    StorTime pendingTime_{0, 0};
    bool endReached_ = false;
};

class CPlaybackProc : public CTaskProc {
public:
    // No roots: the disk manager's. Cameras without a folder on any root get no graber; their
    // rings are marked at their end at once.
    CPlaybackProc(const std::vector<std::wstring>& roots, const std::vector<uint32_t>& cameras,
                  CRingBufferManager* rings);
    ~CPlaybackProc() override;

    void OnMessage(std::unique_ptr<TaskMessage> message) override;
    // Tops up every ring when the player asked for it.
    void FillPass();

private:
    std::map<uint32_t, std::unique_ptr<CPlaybackGraber>> grabers_;
    std::vector<std::wstring> roots_;
    CRingBufferManager* rings_;
};

}  // namespace Storvex
