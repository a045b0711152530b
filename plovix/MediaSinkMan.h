#pragma once
// The control's receiver of media frames: each frame of a camera in a pane is drawn into the
// camera's render session with its caption, and handed to the page as bytes when the media mode
// asks for it.
#include <cstdint>
#include <string>

#include "media/buffer/IBufferManage.h"
#include "serverman/ServerManSinks.h"

namespace plovix {

class CPlovix;
class CAudioVolumeMan;
class CAVIRecordMan;
class CVideoActiveMan;
class CBufferSizeMan;
class CMediaStatMan;
class CPlayerBufferMan;
class CRecordDateMan;
class CRecordTimeMan;
class CVideoCameraStateMan;
class CVideoCameraMan;
class CVideoPlayModeMan;
class CVideoSessionMan;
class IServerKernelMan;

class CMediaSinkMan final : public ServerMan::IMediaManageSink, public BufferMan::IBufferManageSink {
public:
    CMediaSinkMan(CPlovix& control, CVideoCameraMan& cameras, CVideoSessionMan& sessions,
                  IServerKernelMan& kernel, CVideoPlayModeMan& playMode, CMediaStatMan& stats,
                  CPlayerBufferMan& buffers, CBufferSizeMan& sizes, CVideoCameraStateMan& states,
                  CRecordTimeMan& calendar, const CRecordDateMan& dates, CAudioVolumeMan& audio,
                  CAVIRecordMan& avi, const CVideoActiveMan& active);
    ~CMediaSinkMan();
    CMediaSinkMan(const CMediaSinkMan&) = delete;
    CMediaSinkMan& operator=(const CMediaSinkMan&) = delete;

    // While on, video frames other than a group's first are neither drawn nor handed to the page.
    bool SetPreview(bool on);
    bool IsPreview() const { return preview_; }

    void OnMediaResetBuffer(uint32_t) override {}
    // A frame from the server tree: drawn at once without buffering, else buffered while the buffer
    // fills (its first frame shown with the fill level) and released by the buffer's pacing.
    void OnMediaData(uint32_t camera, const ServerMan::MediaFrameRecord* frame) override;
    // A frame the buffer released.
    void OnBufferMediaData(int camera, const BufferMan::BufferFrame* frame) override;

private:
    // A peek shows a buffered frame before its turn: it is neither recorded nor heard.
    void DeliverFrame(uint32_t camera, const ServerMan::MediaFrameRecord& frame, const std::wstring& status,
                      bool peek);
    void DrawVideo(uint32_t camera, const ServerMan::MediaFrameRecord& frame, const std::wstring& status);
    // The video frame as the media mode gives it to the page; nothing for an empty frame.
    void HandVideoToPage(uint32_t camera, const ServerMan::MediaFrameRecord& frame, uint32_t mediaMode);
    // Fires EventReceiveMediaData with a fresh copy of the bytes.
    void HandToPage(uint32_t camera, int32_t type, const ServerMan::MediaFrameRecord& frame,
                    const uint8_t* data, uint32_t length);

    CPlovix& control_;
    CVideoCameraMan& cameras_;
    CVideoSessionMan& sessions_;
    IServerKernelMan& kernel_;
    CVideoPlayModeMan& playMode_;
    CMediaStatMan& stats_;
    CPlayerBufferMan& buffers_;
    CBufferSizeMan& sizes_;
    CVideoCameraStateMan& states_;
    CRecordTimeMan& calendar_;
    const CRecordDateMan& dates_;
    CAudioVolumeMan& audio_;
    CAVIRecordMan& avi_;
    const CVideoActiveMan& active_;
    bool preview_ = false;
};

// The page's type of a video frame (1, 3, 5, 7, 9 for frame types 3, 2, 5, 7, 8), or of a live audio
// frame (12, 13, 11, 15, 16, 14 for 1, 4, 6, 33, 36, 38); 0 for other types.
int32_t PageVideoType(uint32_t frameType);
int32_t PageAudioType(uint32_t frameType);
// The caption's status while a buffer fills: the buffering text with a percent sign and the level.
std::wstring BufferingText(uint32_t percent);
// A frame record as the frame buffers take it, and back.
BufferMan::BufferFrame ToBufferFrame(const ServerMan::MediaFrameRecord& frame);
ServerMan::MediaFrameRecord ToFrameRecord(const BufferMan::BufferFrame& frame);

}  // namespace plovix
