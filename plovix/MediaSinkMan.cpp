#include "plovix/MediaSinkMan.h"

#include "app/core/FrameTypes.h"
#include "media/viewer/IVideoManage.h"
#include "plovix/DlgVideo.h"
#include "plovix/Plovix.h"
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
constexpr uint32_t kPageVideo = 0x10;
constexpr uint32_t kPageAudio = 0x20;
constexpr uint32_t kPageVideoWhole = 0x40;
// A header in front of a format-flagged frame is at least this long.
constexpr uint8_t kMinHeader = 10;

bool IsLiveAudio(uint32_t type) {
    return type == 1 || type == 4 || type == 6 || type == 33 || type == 36 || type == 38;
}

}  // namespace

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

CMediaSinkMan::CMediaSinkMan(CPlovix& control, CVideoCameraMan& cameras, CVideoSessionMan& sessions,
                             IServerKernelMan& kernel, CVideoPlayModeMan& playMode, CMediaStatMan& stats)
    : control_(control),
      cameras_(cameras),
      sessions_(sessions),
      kernel_(kernel),
      playMode_(playMode),
      stats_(stats) {
    kernel_.GetMediaManage()->Register(this);
}

CMediaSinkMan::~CMediaSinkMan() {
    kernel_.GetMediaManage()->Unregister(this);
}

bool CMediaSinkMan::SetPreview(bool on) {
    preview_ = on;
    return true;
}

void CMediaSinkMan::OnMediaData(uint32_t camera, const ServerMan::MediaFrameRecord* frame) {
    if (!frame || cameras_.GetPane(camera) < 0) {
        return;
    }
    // Every frame type but video and audio is dropped; the tree keeps no viewing rights, so every
    // camera may be heard.
    if (!IsVideoFrameType(frame->codec) && !IsAudioFrameType(frame->codec)) {
        return;
    }
    stats_.CountFrame(camera, *frame);
    const int mode = playMode_.GetPlayMode();
    if (mode == 1 || mode == 2) {
        DeliverFrame(camera, *frame, std::wstring());
    }
}

void CMediaSinkMan::DeliverFrame(uint32_t camera, const ServerMan::MediaFrameRecord& frame,
                                 const std::wstring& status) {
    const uint32_t mediaMode = playMode_.GetMediaMode();
    if (IsVideoFrameType(frame.codec)) {
        if (preview_ && frame.partByte != 0) {
            return;
        }
        if ((mediaMode & kDrawVideo) != 0) {
            DrawVideo(camera, frame, status);
        }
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
            if (header >= kMinHeader && header < length) {
                HandToPage(camera, type, frame, data + header, length - header);
            }
        }
        return;
    }
    if (IsLiveAudio(frame.codec) && (mediaMode & kPageAudio) != 0 && frame.payload &&
        frame.payloadLength != 0) {
        HandToPage(camera, PageAudioType(frame.codec), frame, frame.payload, frame.payloadLength);
    }
}

void CMediaSinkMan::DrawVideo(uint32_t camera, const ServerMan::MediaFrameRecord& frame,
                              const std::wstring& status) {
    ViewerMan::IVideoSession* session = sessions_.GetSession(camera);
    if (!session) {
        return;
    }
    const int width = static_cast<int>(frame.width);
    const int height = static_cast<int>(frame.height);
    if (!session->InputVideoData(frame.payload, static_cast<int>(frame.payloadLength), frame.word16,
                                 frame.partByte, width, height,
                                 ToDecoderType(frame.codec, frame.extraHeader))) {
        return;
    }
    const wchar_t* treeName = kernel_.GetCameraManage()->GetCameraName(camera);
    session->SetTitle(treeName ? treeName : L"");
    const VideoTextInfo text = cameras_.GetVideoText(camera);
    std::wstring caption =
        text.entries[0].flag != 0 ? text.entries[0].text : std::wstring(treeName ? treeName : L"");
    if (!status.empty()) {
        if (!caption.empty()) {
            caption += L"\n";
        }
        caption += status;
    }
    session->SetOverlayTextEx(caption.c_str(), 4);
    session->SetOverlayTextEx(text.entries[1].text.c_str(), 2);
    session->SetOverlayTextEx(text.entries[2].text.c_str(), 3);
    if (frame.partByte == 0 && width != 0 && height != 0) {
        sessions_.SetVideoSize(camera, width, height);
    }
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
    value.vt = VT_ARRAY | VT_I1;
    value.parray = bytes;
    const LONG sequence = static_cast<LONG>((static_cast<uint32_t>(frame.word16) << 16) | frame.partByte);
    control_.Events().Fire_EventReceiveMediaData(static_cast<LONG>(camera), type, sequence,
                                                 static_cast<LONG>(frame.width),
                                                 static_cast<LONG>(frame.height), &value);
    VariantClear(&value);
}

}  // namespace plovix
