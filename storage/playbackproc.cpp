/*
 * Turns playback commands into reads from record files and keeps each camera's ring topped up.
 * OnMessage passes a command to the grabers one after another; for a new position a graber empties
 * its ring, moves its reader and runs Fill, which copies frames until the ring has no room or the
 * range ends. FillPass resumes those fills when the ring manager, shared with the player, carries
 * a request. Errors come back as codes gathered in each graber, and a false return tells the
 * caller to collect and report them.
 */
#include "storage/playbackproc.h"

#include <set>
#include <utility>

#include "storage/diskmanager.h"
#include "storage/searchfunc.h"
#include "storage/timekeys.h"

namespace Storvex {

namespace {

// Added to a frame's length whenever room is checked: a 1000-byte frame is pushed only if the ring
// is not short of 1013 bytes.
constexpr uint32_t kFrameEntryHead = 13;

}  // namespace

CPlaybackGraber::CPlaybackGraber(uint32_t camera, const std::vector<std::wstring>* roots,
                                 CRingBufferSafe* ring)
    : camera_(camera), roots_(roots), ring_(ring), buffer_(new uint8_t[kPopCapacity]) {
    ring_->AddRef();
}

CPlaybackGraber::~CPlaybackGraber() {
    ring_->Release();
}

void CPlaybackGraber::Fail(int32_t code) {
    failures_.push_back(code);
}

void CPlaybackGraber::FailWithReader() {
    Fail(reader_->GetError().code);
    // Further minutes the reader passed over before it gave up are lost as well.
    while (reader_->TakePassedOver()) {
        Fail(reader_->GetError().code);
    }
}

// Leaves the list empty, so no code is reported twice and the next Fill does not return false for
// an old failure.
std::vector<int32_t> CPlaybackGraber::TakeFailures() {
    return std::exchange(failures_, {});
}

bool CPlaybackGraber::Play(const QSTPlayParamEx& block) {
    ring_->Reset();
    playType_ = block.playType;
    speed_ = block.speed;
    start_ = block.start;
    end_ = block.end;
    pendingLength_ = 0;
    endReached_ = false;
    // The end mark has to go before Fill runs, because Fill returns at once while the ring carries
    // it.
    ring_->SetEnd(false);
    if (!reader_) {
        reader_ = std::make_unique<CGraber>(camera_, roots_);
    }
    if (!reader_->Open(playType_, speed_, start_, end_, block.position)) {
        // Minutes that are there but cannot be read are no "no record".
        if (reader_->GetError().code != 0) {
            FailWithReader();
        } else {
            Fail(QST_ERROR_NO_RECORD);
        }
        endReached_ = true;
        ring_->SetEnd(true);
        return false;
    }
    reader_->SetAudio(playFlag_ != 0 && speed_ > 0);
    return Fill();
}

bool CPlaybackGraber::Stop() {
    ring_->Reset();
    return true;
}

// True means there is nothing to report, not that frames were added: a full ring, a graber not yet
// played and a finished range all return it.
bool CPlaybackGraber::FillOnRequest() {
    if (ring_->IsFull() || !reader_ || endReached_) {
        return true;
    }
    return Fill();
}

// Drops the pending frame along with the ring's contents; otherwise Fill would push that frame
// from the old position ahead of the new ones. The reader is not moved here, that is left to the
// caller.
void CPlaybackGraber::Reposition() {
    ring_->Reset();
    pendingLength_ = 0;
    endReached_ = false;
    ring_->SetEnd(false);
}

bool CPlaybackGraber::Seek(StorTime time) {
    Reposition();
    if (!reader_) {
        return true;
    }
    if (!reader_->Seek(time)) {
        // Nothing at or after that time in the range: the camera is finished there.
        endReached_ = true;
        ring_->SetEnd(true);
        if (reader_->GetError().code == 0) {
            return true;
        }
        FailWithReader();
        return false;
    }
    return Fill();
}

bool CPlaybackGraber::ChangeSpeed(int32_t speed) {
    StorTime last{0, 0};
    // Must be read before Reposition empties the ring. The reader is already past the frames still
    // buffered, so it has to go back to this time or they would be skipped. With an empty ring
    // there is no time to go back to, and the reader carries on from where it stands.
    bool known = ring_->PeekTime(last);
    Reposition();
    speed_ = speed;
    if (!reader_) {
        return true;
    }
    reader_->SetAudio(playFlag_ != 0 && speed > 0);
    if (known && !reader_->Seek(last)) {
        endReached_ = true;
        ring_->SetEnd(true);
        // Set on this path too, so that a later seek reads at the new speed.
        reader_->SetSpeed(speed);
        if (reader_->GetError().code == 0) {
            return true;
        }
        FailWithReader();
        return false;
    }
    reader_->SetSpeed(speed);
    return Fill();
}

// Frames already buffered were read under the old type, so the reader goes back to the ring's time
// and the ring is filled again. With an empty ring only the reader's setting changes.
bool CPlaybackGraber::SetPlayType(int32_t type) {
    playType_ = type;
    if (reader_) {
        reader_->SetPlayType(type);
        StorTime last{0, 0};
        if (ring_->PeekTime(last)) {
            Seek(last);
            failures_.clear();  // the new position's outcome is not reported
        }
    }
    return true;
}

bool CPlaybackGraber::SetPlayFlag(uint8_t flag) {
    playFlag_ = flag;
    if (reader_) {
        reader_->SetAudio(flag != 0 && speed_ > 0);
        StorTime last{0, 0};
        if (ring_->PeekTime(last)) {
            Seek(last);
            failures_.clear();  // the new position's outcome is not reported
        }
    }
    return true;
}

// A positive pendingLength_ means buffer_ holds a frame that was read but did not fit. It goes in
// first, which keeps the order, and while it still does not fit nothing more is read, since that
// would overwrite it. A false return means failure codes are waiting, even if frames were pushed
// as well.
bool CPlaybackGraber::Fill() {
    if (ring_->IsEnd()) {
        return true;
    }
    if (pendingLength_ > 0) {
        if (ring_->FreeLess(static_cast<uint32_t>(pendingLength_) + kFrameEntryHead)) {
            return true;
        }
        ring_->PushFrame(buffer_.get(), static_cast<uint32_t>(pendingLength_), pendingTime_, pendingGap_);
        pendingLength_ = 0;
    }
    // Each minute that cannot be read is reported once the fill is done; the reader has moved past
    // it, so the rest of the range still plays.
    for (;;) {
        int32_t length = reader_->ReadFrame(buffer_.get(), kPopCapacity, pendingGap_, pendingTime_);
        if (length < 0) {
            pendingLength_ = 0;
            Fail(reader_->GetError().code);
            continue;
        }
        // A frame past end_ is discarded rather than kept pending, and the end mark stops further
        // fills until a play, seek or speed change clears it.
        if (length == 0 || TimeGreater(pendingTime_, end_)) {
            pendingLength_ = 0;
            endReached_ = true;
            ring_->SetEnd(true);
            return failures_.empty();
        }
        pendingLength_ = length;
        if (ring_->FreeLess(static_cast<uint32_t>(length) + kFrameEntryHead)) {
            return failures_.empty();  // stays pending until the player has made room
        }
        ring_->PushFrame(buffer_.get(), static_cast<uint32_t>(length), pendingTime_, pendingGap_);
        pendingLength_ = 0;
    }
}

CPlaybackProc::CPlaybackProc(const std::vector<std::wstring>& roots, const std::vector<uint32_t>& cameras,
                             CRingBufferManager* rings)
    : roots_(roots), rings_(rings) {
    if (roots_.empty()) {
        CDiskManager::Instance()->GetRoots(roots_);
    }
    std::set<uint32_t> kept(cameras.begin(), cameras.end());
    CSearchFunc::GetInstance()->FilterCamerasOnRoots(kept, roots_);
    for (uint32_t camera : cameras) {
        CRingBufferSafe* ring = rings_->GetBuffer(camera);
        if (ring == nullptr) {
            continue;
        }
        if (kept.count(camera) != 0) {
            // The graber keeps a pointer to roots_, so that member has to outlive it.
            grabers_[camera] = std::make_unique<CPlaybackGraber>(camera, &roots_, ring);
        } else {
            // The player finishes only when every ring is empty at its end, so a ring nobody fills
            // would hold it up forever without this mark.
            ring->SetEnd(true);
        }
    }
    rings_->AddRef();
}

CPlaybackProc::~CPlaybackProc() {
    // Needed before the members go: roots_ is declared after grabers_ and so is destroyed first,
    // while the grabers still point to it. It also lets them release their rings before the
    // manager is released.
    grabers_.clear();
    rings_->Release();
}

void CPlaybackProc::OnMessage(std::unique_ptr<TaskMessage> message) {
    // Laid out for a play command, where each time takes two words (2-3, 4-5, 6-7). Other commands
    // ignore the block and read their own argument from word 0.
    QSTPlayParamEx block{};
    block.playType = message->Word(0);
    block.speed = message->Word(1);
    block.start = message->Time(2);
    block.end = message->Time(4);
    block.position = message->Time(6);
    block.exactStart = static_cast<uint8_t>(message->Word(8));
    int32_t code = message->code;
    for (auto& [camera, graber] : grabers_) {
        bool ok = true;
        switch (code) {
            case kMsgPlay:
                ok = graber->Play(block);
                break;
            case kMsgPlayStop:
                ok = graber->Stop();
                break;
            case kMsgPlaySeek:
                ok = graber->Seek(message->Time(0));
                break;
            case kMsgPlayDirection:
                ok = graber->ChangeSpeed(message->Word(0));
                break;
            case kMsgPlayType:
                ok = graber->SetPlayType(message->Word(0));
                break;
            case kMsgPlayFlag:
                ok = graber->SetPlayFlag(static_cast<uint8_t>(message->Word(0)));
                break;
            default:
                return;
        }
        if (!ok) {
            for (int32_t failure : graber->TakeFailures()) {
                Report(code, failure);
            }
        }
    }
    // Done after the loop, once every graber has dropped its old frames and tried to refill, and
    // also when some of them failed.
    if (code == kMsgPlaySeek || code == kMsgPlayDirection) {
        rings_->SetDelivery(true);
    }
}

void CPlaybackProc::FillPass() {
    if (!rings_->IsFillRequested()) {
        return;
    }
    // Cleared before the pass: a request the player makes meanwhile is served by the next one.
    rings_->SetFillRequest(false);
    for (auto& [camera, graber] : grabers_) {
        // A camera that fails has its codes reported and the pass goes on to the next one.
        if (!graber->FillOnRequest()) {
            for (int32_t failure : graber->TakeFailures()) {
                Report(3, failure);
            }
        }
    }
}

}  // namespace Storvex
