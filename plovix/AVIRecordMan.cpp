/*
 * Keeps a list of cameras with their recording right and feeds their frames to one recorder while
 * a common switch is on. Changes to the list or the switch go through UpdateActive, which hands
 * the folder to the recorder before Start opens a camera's record. InputData then filters a frame
 * by camera, identifier, right, type and piece order, and passes it on in the recorder's own
 * layout. The recorder may be null, so it is tested before data or commands go to it.
 */
#include "plovix/AVIRecordMan.h"

#include "app/core/FrameTypes.h"
#include "base/PathUtil.h"
#include "media/record/IAVIRecordManage.h"
#include "plovix/ManFactory.h"
#include "plovix/ServerKernelMan.h"
#include "plovix/VideoModel.h"
#include "serverman/camera/CameraManage.h"

namespace plovix {

namespace {

// Minutes of media and MiB per file before the writer starts the next one.
constexpr int kSplitMinutes = 120;
constexpr int kSplitMegabytes = 2000;

// A type outside this set, such as 9, makes InputData return false before the piece gate sees the
// frame.
bool IsRecordedType(uint32_t type) {
    return (type >= 1 && type <= 8) || type == 17 || type == 20 || type == 22 || type == 33 || type == 36 ||
           type == 38 || type == 49 || type == 52 || type == 54;
}

// Renames fields between the two layouts: word16 becomes the sequence and partByte the index, the
// same pair that CPieceGate checks.
RecordMan::BinFrame ToBinFrame(const ServerMan::MediaFrameRecord& frame) {
    RecordMan::BinFrame out;
    out.payload = frame.payload;
    out.payloadLength = frame.payloadLength;
    out.camera = frame.cameraId;
    out.sequence = frame.word16;
    out.index = frame.partByte;
    out.width = frame.width;
    out.height = frame.height;
    out.time = frame.time;
    out.frameType = frame.codec;
    out.motion = frame.videoVariant;
    out.codecFlag = frame.extraHeader;
    out.packet = frame.frameBlock;
    out.packetLength = frame.frameBlockLength;
    return out;
}

}  // namespace

// Piece 0 passes whatever its frame, and so does a further piece of the remembered frame. A later
// piece of another frame passes only when its number is one above the last: after frame 10 piece
// 2, frame 11 piece 3 is accepted and frame 11 piece 1 refused. A refusal leaves the remembered
// pair untouched.
bool CPieceGate::Accept(uint16_t sequence, uint8_t piece) {
    if (piece != 0 && sequence != sequence_ && piece != static_cast<uint8_t>(piece_ + 1)) {
        return false;
    }
    sequence_ = sequence;
    piece_ = piece;
    return true;
}

CAVIRecordMan::CAVIRecordMan(IServerKernelMan& kernel, IVideoPlayModeMan& playMode,
                             const std::wstring& folder)
    : kernel_(kernel), playMode_(playMode), folder_(folder), recorder_(RecordMan::CreateAVIRecordManage()) {}

CAVIRecordMan::~CAVIRecordMan() {
    RecordMan::ReleaseAVIRecordManage(recorder_);
}

void CAVIRecordMan::ApplyFolder() {
    if (active_ && recorder_) {
        // The directory tree is made before the recorder is pointed at it.
        CreateDirTreeW(folder_);
        recorder_->SetRecordPath(folder_.c_str());
    }
}

// Acts only when the combined state flips. Going active applies the folder; going inactive changes
// just the flag, because ApplyFolder then does nothing.
void CAVIRecordMan::UpdateActive() {
    const bool active = recording_ && !cameras_.empty();
    if (active != active_) {
        active_ = active;
        ApplyFolder();
    }
}

bool CAVIRecordMan::SetRecordPath(const std::wstring& folder) {
    // Kept even while inactive, so that the next activation hands it over.
    folder_ = folder;
    ApplyFolder();
    return true;
}

void CAVIRecordMan::Start(uint32_t camera, uint32_t cameraId) {
    if (!recorder_) {
        return;
    }
    const wchar_t* name = kernel_.GetCameraManage()->GetCameraName(camera);
    recorder_->StartRecordEx(camera, cameraId, name ? name : L"", 0, kSplitMinutes, kSplitMegabytes);
}

void CAVIRecordMan::AddCamera(uint32_t camera, uint32_t cameraId, bool allowed) {
    // For a listed camera emplace changes nothing, so its right and the state of its piece gate
    // survive.
    auto [entry, added] = cameras_.emplace(camera, Entry{});
    if (added) {
        entry->second.cameraId = cameraId;
        entry->second.allowed = allowed;
    }
    // Must come before Start, so that the first camera's record finds the folder set.
    UpdateActive();
    if (recording_ && entry->second.allowed) {
        Start(camera, cameraId);
    }
}

void CAVIRecordMan::RemoveCamera(uint32_t camera) {
    auto found = cameras_.find(camera);
    if (found == cameras_.end()) {
        return;
    }
    if (recording_ && found->second.allowed && recorder_) {
        recorder_->StopRecord(camera);
    }
    cameras_.erase(found);
    // Follows the erase because it tests whether the list is empty. After the last camera goes,
    // the next one added applies the folder again.
    UpdateActive();
}

void CAVIRecordMan::SetCameraRecord(uint32_t camera, bool allowed) {
    auto found = cameras_.find(camera);
    if (!recording_ || found == cameras_.end()) {
        return;
    }
    // A running record is closed whatever the new right is, so allowing an allowed camera starts a
    // new record.
    if (found->second.allowed && recorder_) {
        recorder_->StopRecord(camera);
    }
    found->second.allowed = allowed;
    if (allowed) {
        Start(camera, found->second.cameraId);
    }
}

void CAVIRecordMan::StartRecording() {
    if (recording_) {
        return;
    }
    // UpdateActive reads this flag, so it is set first; the folder is then ready before the loop
    // starts any camera.
    recording_ = true;
    UpdateActive();
    for (const auto& [camera, entry] : cameras_) {
        if (entry.allowed) {
            Start(camera, entry.cameraId);
        }
    }
}

void CAVIRecordMan::StopRecording() {
    if (!recording_) {
        return;
    }
    recording_ = false;
    for (const auto& [camera, entry] : cameras_) {
        if (entry.allowed && recorder_) {
            recorder_->StopRecord(camera);
        }
    }
    UpdateActive();
}

bool CAVIRecordMan::InputData(uint32_t camera, const ServerMan::MediaFrameRecord& frame,
                              const std::wstring& textA, const std::wstring& textB,
                              const std::wstring& textC) {
    auto found = cameras_.find(camera);
    if (!recording_ || !recorder_ || found == cameras_.end() || !found->second.allowed ||
        frame.cameraId != found->second.cameraId || !IsRecordedType(frame.codec)) {
        return false;
    }
    // Tested last because Accept remembers the piece it passes, and a frame refused above must not
    // move the gate. Frames that are not video skip it.
    if (IsVideoFrameType(frame.codec) && !found->second.pieces.Accept(frame.word16, frame.partByte)) {
        return false;
    }
    const RecordMan::BinFrame record = ToBinFrame(frame);
    recorder_->SetCameraTexts(camera, textA.c_str(), textB.c_str(), textC.c_str());
    return recorder_->InputData(camera, &record, FrameRate(camera, frame));
}

uint32_t CAVIRecordMan::FrameRate(uint32_t camera, const ServerMan::MediaFrameRecord& frame) {
    // Later pieces of a video frame and other frame types carry 0.
    if (!IsVideoFrameType(frame.codec) || frame.partByte != 0) {
        return 0;
    }
    ServerMan::ICameraManageEx* cameras = kernel_.GetCameraManage();
    const ServerMan::CameraQuality* quality =
        playMode_.GetPlayMode() == 2 ? cameras->GetRecordQuality(camera) : cameras->GetQuality(camera);
    return quality ? quality->frameRate : 0;
}

IAVIRecordMan* CreateAVIRecordMan(IServerKernelMan& kernel, IVideoPlayModeMan& playMode,
                                  const std::wstring& folder) {
    return NewMan<CAVIRecordMan>(kernel, playMode, folder);
}

int ReleaseAVIRecordMan(IAVIRecordMan* man) {
    return DeleteMan<CAVIRecordMan>(man);
}

}  // namespace plovix
