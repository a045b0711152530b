/*
 * Routes the media frames of each camera to the recording, the screen, the speaker and the page's
 * events. OnMediaData filters and counts what the server sends, then delivers it at once or queues
 * it in the camera's buffer; OnBufferMediaData receives the queued frames when the buffer plays
 * them out. Both paths meet in DeliverFrame, which picks the receivers by media mode and play
 * mode. While a buffer fills, its first frame is drawn with a percentage, and in playback the fill
 * level also pauses and resumes the server.
 */
#include "plovix/MediaSinkMan.h"

#include "app/core/FrameTypes.h"
#include "media/viewer/IVideoManage.h"
#include "plovix/AVIRecordMan.h"
#include "plovix/AudioMan.h"
#include "plovix/BufferMan.h"
#include "plovix/DlgVideo.h"
#include "plovix/LanguageMan.h"
#include "plovix/ManFactory.h"
#include "plovix/Plovix.h"
#include "plovix/RecordTimeMan.h"
#include "plovix/ServerKernelMan.h"
#include "plovix/TimeStatMan.h"
#include "plovix/VideoModel.h"
#include "plovix/VideoSessionMan.h"
#include "serverman/camera/CameraManage.h"
#include "serverman/media/MediaManage.h"

namespace plovix {

namespace {

// Media mode bits.
constexpr uint32_t kDrawVideo = 0x01;
constexpr uint32_t kPlaySound = 0x02;
constexpr uint32_t kPageVideo = 0x10;
constexpr uint32_t kPageAudio = 0x20;
// Decides the form of frames that carry a header: with this bit the page gets them whole, with
// kPageVideo alone it gets them without the header.
constexpr uint32_t kPageVideoWhole = 0x40;
// A header in front of a format-flagged frame is at least this long.
constexpr uint8_t kMinHeader = 10;

// These are the same types that PageAudioType maps. Keep the lists equal, or live audio would
// reach the page as type 0.
bool IsLiveAudio(uint32_t type) {
    return type == 1 || type == 4 || type == 6 || type == 33 || type == 36 || type == 38;
}

}  // namespace

// The results are odd because the next even number marks the same codec with its header left on:
// frame type 2 gives 3, and HandVideoToPage makes it 4 for a whole frame.
int32_t PageVideoType(uint32_t frameType) {
    switch (frameType) {
        case 3:
            return 1;
        case 2:
            return 3;
        case 5:
            return 5;
        case 7:
            return 7;
        case 8:
            return 9;
        default:
            return 0;
    }
}

// Audio uses 11 to 16, clear of the 1 to 10 that video takes with and without headers.
int32_t PageAudioType(uint32_t frameType) {
    switch (frameType) {
        case 1:
            return 12;
        case 4:
            return 13;
        case 6:
            return 11;
        case 33:
            return 15;
        case 36:
            return 16;
        case 38:
            return 14;
        default:
            return 0;
    }
}

CMediaSinkMan::CMediaSinkMan(CPlovix& control, IVideoCameraMan& cameras, IVideoSessionMan& sessions,
                             IServerKernelMan& kernel, IAudioVolumeMan& audio, IRecordTimeMan& calendar,
                             IVideoPlayModeMan& playMode, IAVIRecordMan& avi, IPlayerBufferMan& buffers,
                             IVideoActiveMan& active, IVideoCameraStateMan& states, IRecordDateMan& dates,
                             IBufferSizeMan& sizes, IMediaStatMan& stats)
    : control_(control),
      cameras_(cameras),
      sessions_(sessions),
      kernel_(kernel),
      audio_(audio),
      calendar_(calendar),
      playMode_(playMode),
      avi_(avi),
      buffers_(buffers),
      active_(active),
      states_(states),
      dates_(dates),
      sizes_(sizes),
      stats_(stats) {
    // Registration comes last, in the body, because frames may arrive from then on and need the
    // members set.
    buffers_.GetBufferManage()->Register(this);
    kernel_.GetMediaManage()->Register(this);
}

CMediaSinkMan::~CMediaSinkMan() {
    // The server side is detached first, so that no new frames are queued while the buffer side is
    // being detached. Both managers must still exist at this point.
    kernel_.GetMediaManage()->Unregister(this);
    buffers_.GetBufferManage()->Unregister(this);
}

void CMediaSinkMan::OnMediaResetBuffer(uint32_t camera) {
    buffers_.OnMediaResetBuffer(camera);
}

bool CMediaSinkMan::SetPreview(bool on) {
    preview_ = on;
    return true;
}

// The placeholder is replaced here and not by GetTextWithNumber because a percent sign goes in
// front of the number: "%1" becomes "%40" for 40.
std::wstring BufferingText(uint32_t percent) {
    std::wstring text = GetLanguageMan()->GetText(IDS_CAMERA_BUFFING);
    const size_t place = text.find(L"%1");
    if (place != std::wstring::npos) {
        text.replace(place, 2, L"%" + std::to_wstring(percent));
    }
    return text;
}

// Copies the payload pointer, not the bytes, so the result is usable only as long as the source
// frame's data.
BufferMan::BufferFrame ToBufferFrame(const ServerMan::MediaFrameRecord& frame) {
    BufferMan::BufferFrame out;
    out.mediaHandle = frame.cameraId;
    out.payload = frame.payload;
    out.payloadLength = frame.payloadLength;
    out.reserved = frame.firstWord;
    out.sequence = frame.word16;
    out.piece = frame.partByte;
    out.time = frame.time;
    out.width = frame.width;
    out.height = frame.height;
    out.frameType = frame.codec;
    out.motion = frame.videoVariant;
    out.codecFlag = frame.extraHeader;
    out.packet = frame.frameBlock;
    out.packetLength = frame.frameBlockLength;
    return out;
}

// The exact reverse of ToBufferFrame. A field added to one must be added to the other, or it gets
// lost only for frames that pass through the buffer.
ServerMan::MediaFrameRecord ToFrameRecord(const BufferMan::BufferFrame& frame) {
    ServerMan::MediaFrameRecord out;
    out.cameraId = frame.mediaHandle;
    out.payload = frame.payload;
    out.payloadLength = frame.payloadLength;
    out.firstWord = frame.reserved;
    out.word16 = frame.sequence;
    out.partByte = frame.piece;
    out.time = frame.time;
    out.width = frame.width;
    out.height = frame.height;
    out.codec = frame.frameType;
    out.videoVariant = frame.motion;
    out.extraHeader = frame.codecFlag;
    out.frameBlock = frame.packet;
    out.frameBlockLength = frame.packetLength;
    return out;
}

void CMediaSinkMan::OnMediaData(uint32_t camera, const ServerMan::MediaFrameRecord* frame) {
    // A camera without a pane has nowhere to show its media, so its frames are dropped before
    // anything is counted.
    if (!frame || cameras_.GetPane(camera) < 0) {
        return;
    }
    // Every frame type but video and audio is dropped, and audio the user may not hear (played
    // back audio of a live grid aside).
    if (!IsVideoFrameType(frame->codec) && !IsAudioFrameType(frame->codec)) {
        return;
    }
    // These frames skip the permission check, but in mode 1 DeliverFrame neither records them,
    // plays them nor hands them to the page.
    const bool playedBackInLive =
        IsAudioFrameType(frame->codec) && !IsLiveAudio(frame->codec) && playMode_.GetPlayMode() == 1;
    if (IsAudioFrameType(frame->codec) && !playedBackInLive && !control_.IsAudioAllowed(camera)) {
        return;
    }
    // Played-back audio in a live grid is neither measured nor counted.
    if (!playedBackInLive) {
        sizes_.OnMediaFrame(camera, *frame);
        stats_.CountFrame(camera, *frame);
    }
    // Counting above happens in every play mode; only live view (1) and playback (2) take the
    // frame further.
    const int mode = playMode_.GetPlayMode();
    if (mode != 1 && mode != 2) {
        return;
    }
    // Buffer type 1 bypasses the queue: the frame is delivered within this call and carries no
    // buffering text.
    if (buffers_.GetBufferType() == 1) {
        DeliverFrame(camera, *frame, std::wstring(), false);
        return;
    }
    BufferMan::IBufferManage* buffers = buffers_.GetBufferManage();
    const int id = static_cast<int>(camera);
    // An empty buffer is opened only by a video frame with partByte 0, which gives the peek below
    // something to draw. Until one comes, other frames are delivered directly with a buffering
    // text of 0 percent.
    if (buffers->IsCameraEmpty(id) && (IsAudioFrameType(frame->codec) || frame->partByte != 0)) {
        DeliverFrame(camera, *frame, BufferingText(0), false);
        return;
    }
    const BufferMan::BufferFrame buffered = ToBufferFrame(*frame);
    if (!buffers->InputData(id, &buffered)) {
        return;
    }
    if (!buffers->IsCameraStarted(id)) {
        const uint32_t percent = buffers->GetCameraFillPercent(id);
        if (percent >= 100) {
            // Playback that the user paused stays stopped although its buffer is full; live view
            // ignores the pause state.
            if (mode == 1 || !states_.IsPaused(camera)) {
                buffers->StartCamera(id);
            }
        } else if (const BufferMan::BufferFrame* first = buffers->PeekCameraFrame(id)) {
            // The first frame is drawn again for each one that arrives, so that the percentage
            // moves on. It stays in the buffer and will be delivered properly later, so peek keeps
            // it out of the recording and the sound.
            DeliverFrame(camera, ToFrameRecord(*first), BufferingText(percent), true);
        }
    }
    // A full buffer in playback holds the server back until it drains.
    if (mode == 2 && buffers->IsCameraBuffered(id)) {
        kernel_.GetMediaManage()->GetPlayback()->PausePlayback(camera);
    }
}

void CMediaSinkMan::OnBufferMediaData(int id, const BufferMan::BufferFrame* frame) {
    const int mode = playMode_.GetPlayMode();
    if (!frame || (mode != 1 && mode != 2)) {
        return;
    }
    const uint32_t camera = static_cast<uint32_t>(id);
    BufferMan::IBufferManage* buffers = buffers_.GetBufferManage();
    std::wstring status;
    // An empty buffer here means the frame in hand was its last. The camera is stopped so that
    // OnMediaData has to fill the buffer to 100 percent before play goes on, and this frame
    // already carries the 0 percent text.
    if (buffers->IsCameraEmpty(id)) {
        buffers->StopCamera(id);
        status = BufferingText(0);
    }
    DeliverFrame(camera, ToFrameRecord(*frame), status, false);
    // Resuming only at 80 percent or less leaves a gap below the full mark: a buffer drained to 85
    // keeps the server paused, so it is not switched with every frame.
    if (mode == 2 && buffers->GetCameraFillPercent(id) <= 80) {
        kernel_.GetMediaManage()->GetPlayback()->ResumePlayback(camera);
    }
    // Asked again after the delivery, so that frames queued in the meantime keep the picture from
    // being reset.
    if (!buffers->IsCameraEmpty(id)) {
        return;
    }
    if (mode == 1) {
        control_.ResetCameraVideo(camera);
        return;
    }
    // In playback a camera with recordings whose media goes on keeps its last picture.
    ServerMan::ICameraManageEx* cameras = kernel_.GetCameraManage();
    const uint32_t state = cameras->GetCameraState(camera);
    const uint32_t media = cameras->GetMediaState(camera);
    // All three conditions must hold: the camera's state, its media state and the date state. If
    // one fails, the pane is reset as in live view.
    const bool recording = (state == 1 || state == 3) &&
                           (media == 1 || media == 4 || media == 5 || media == 6) &&
                           dates_.GetDateState(camera) == 2;
    if (!recording) {
        control_.ResetCameraVideo(camera);
    }
    // A drained buffer may only mean slow delivery, so the end is reported only once the server
    // side has stopped playing too.
    if (!kernel_.GetMediaManage()->GetPlayback()->IsPlaybackPlaying(camera)) {
        calendar_.OnPlayEnd(camera);
    }
}

void CMediaSinkMan::DeliverFrame(uint32_t camera, const ServerMan::MediaFrameRecord& frame,
                                 const std::wstring& status, bool peek) {
    const uint32_t mediaMode = playMode_.GetMediaMode();
    const int mode = playMode_.GetPlayMode();
    const bool liveAudio = IsLiveAudio(frame.codec);
    const bool playedAudio = IsAudioFrameType(frame.codec) && !liveAudio;
    // The recording is fed before the preview filter and without regard to the media mode, so
    // neither setting thins it out. Peeked frames are left out because they come a second time.
    if (!peek && (!playedAudio || mode != 1)) {
        const VideoTextInfo text = cameras_.GetVideoText(camera);
        avi_.InputData(camera, frame, text.entries[1].text, text.entries[2].text, text.entries[3].text);
    }
    if (IsVideoFrameType(frame.codec)) {
        // Returning here also skips the page and the calendar, so in preview those too get only
        // video frames with partByte 0.
        if (preview_ && frame.partByte != 0) {
            return;
        }
        if ((mediaMode & kDrawVideo) != 0) {
            DrawVideo(camera, frame, status);
        }
        HandVideoToPage(camera, frame, mediaMode);
        if (mode == 2) {
            calendar_.OnPlayPosition(camera, frame.time.date, frame.time.hour, frame.time.minute,
                                     frame.time.second, false, false);
        }
        return;
    }
    if (peek || (!liveAudio && !playedAudio)) {
        return;
    }
    // Only the active camera is heard; played-back sound only outside live view.
    if ((mediaMode & kPlaySound) != 0 && camera == active_.GetActiveCamera() && (liveAudio || mode != 1)) {
        audio_.PlayAudio(frame.codec, frame.payload, frame.payloadLength);
    }
    // Unlike the speaker, the page also gets sound from cameras that are not active. Played-back
    // audio is not handed over; PageAudioType has no number for it.
    if (liveAudio && (mediaMode & kPageAudio) != 0 && frame.payload && frame.payloadLength != 0) {
        HandToPage(camera, PageAudioType(frame.codec), frame, frame.payload, frame.payloadLength);
    }
}

// For codec 3, a frame without a header goes out as type 1 under either page bit. One with a
// header goes out whole as type 2 if kPageVideoWhole is set, even when kPageVideo is set as well,
// and stripped as type 1 under kPageVideo alone.
void CMediaSinkMan::HandVideoToPage(uint32_t camera, const ServerMan::MediaFrameRecord& frame,
                                    uint32_t mediaMode) {
    const int32_t type = PageVideoType(frame.codec);
    const uint8_t* data = frame.payload;
    const uint32_t length = frame.payloadLength;
    if (!data || length == 0) {
        return;
    }
    if (frame.extraHeader == 0 && (mediaMode & (kPageVideo | kPageVideoWhole)) != 0) {
        HandToPage(camera, type, frame, data, length);
    } else if (frame.extraHeader != 0 && (mediaMode & kPageVideoWhole) != 0) {
        HandToPage(camera, type + 1, frame, data, length);
    } else if (frame.extraHeader != 0 && (mediaMode & kPageVideo) != 0) {
        // Without the whole-frame bit the page gets the frame behind its header.
        const uint8_t header = data[0];
        // The first byte is the header's own length: 12 in a frame of 500 bytes hands over 488
        // bytes from offset 12. A value below 10, or one that leaves no data, drops the frame,
        // which also keeps the subtraction from wrapping.
        if (header >= kMinHeader && header < length) {
            HandToPage(camera, type, frame, data + header, length - header);
        }
    }
}

void CMediaSinkMan::DrawVideo(uint32_t camera, const ServerMan::MediaFrameRecord& frame,
                              const std::wstring& status) {
    ViewerMan::IVideoSession* session = sessions_.GetSession(camera);
    if (!session) {
        return;
    }
    // The texts go first: the session decodes the frame at once with the texts it holds then.
    const wchar_t* treeName = kernel_.GetCameraManage()->GetCameraName(camera);
    session->SetTitle(treeName ? treeName : L"");
    const VideoTextInfo text = cameras_.GetVideoText(camera);
    // A nonzero flag selects the camera's own text even if that is empty; otherwise the name from
    // the camera tree is used, or nothing when that is null.
    std::wstring caption =
        text.entries[0].flag != 0 ? text.entries[0].text : std::wstring(treeName ? treeName : L"");
    if (!status.empty()) {
        if (!caption.empty()) {
            caption += L"\n";
        }
        caption += status;
    }
    // The caption is written anew for every frame, so a buffering line vanishes with the first
    // frame delivered without a status. The text of entry 3 goes only to the recording.
    session->SetOverlayTextEx(caption.c_str(), 4);
    session->SetOverlayTextEx(text.entries[1].text.c_str(), 2);
    session->SetOverlayTextEx(text.entries[2].text.c_str(), 3);
    const int width = static_cast<int>(frame.width);
    const int height = static_cast<int>(frame.height);
    if (!session->InputVideoData(frame.payload, static_cast<int>(frame.payloadLength), frame.word16,
                                 frame.partByte, width, height,
                                 ToDecoderType(frame.codec, frame.extraHeader))) {
        return;
    }
    // The size is taken only from frames with partByte 0 and real dimensions; the others leave the
    // last known size in place.
    if (frame.partByte == 0 && width != 0 && height != 0) {
        sessions_.SetVideoSize(camera, width, height);
    }
    // The video is brought up only after the session has accepted a frame, so a pane does not
    // switch to a window with nothing decoded.
    if (!session->IsVideoShown()) {
        control_.ShowCameraVideo(camera);
    }
}

void CMediaSinkMan::HandToPage(uint32_t camera, int32_t type, const ServerMan::MediaFrameRecord& frame,
                               const uint8_t* data, uint32_t length) {
    SAFEARRAY* bytes = SafeArrayCreateVector(VT_I1, 0, length);
    if (!bytes) {
        return;
    }
    void* target = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(bytes, &target))) {
        std::copy(data, data + length, static_cast<uint8_t*>(target));
        SafeArrayUnaccessData(bytes);
    }
    VARIANT value;
    VariantInit(&value);
    // From here the variant owns the array, and VariantClear frees both after the event. A handler
    // must copy whatever it wants to keep.
    value.vt = VT_ARRAY | VT_I1;
    value.parray = bytes;
    // word16 fills the upper half and partByte the lower: 5 and 2 give 327682. The cast to
    // unsigned comes before the shift because 0x8000 and above would overflow a signed int; such
    // values reach the page as negative numbers.
    const LONG sequence = static_cast<LONG>((static_cast<uint32_t>(frame.word16) << 16) | frame.partByte);
    control_.Events().Fire_EventReceiveMediaData(static_cast<LONG>(camera), type, sequence,
                                                 static_cast<LONG>(frame.width),
                                                 static_cast<LONG>(frame.height), &value);
    VariantClear(&value);
}

IMediaSinkMan* CreateMediaSinkMan(CPlovix& control, IVideoCameraMan& cameras, IVideoSessionMan& sessions,
                                  IServerKernelMan& kernel, IAudioVolumeMan& audio, IRecordTimeMan& calendar,
                                  IVideoPlayModeMan& playMode, IAVIRecordMan& avi, IPlayerBufferMan& buffers,
                                  IVideoActiveMan& active, IVideoCameraStateMan& states,
                                  IRecordDateMan& dates, IBufferSizeMan& sizes, IMediaStatMan& stats) {
    return NewMan<CMediaSinkMan>(control, cameras, sessions, kernel, audio, calendar, playMode, avi, buffers,
                                 active, states, dates, sizes, stats);
}

// Deleting runs the destructor, which still uses the kernel and the buffer manager, so release
// this object before either of them.
int ReleaseMediaSinkMan(IMediaSinkMan* man) {
    return DeleteMan<CMediaSinkMan>(man);
}

}  // namespace plovix
