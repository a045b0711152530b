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
class IAudioVolumeMan;
class IAVIRecordMan;
class IBufferSizeMan;
class IMediaStatMan;
class IPlayerBufferMan;
class IRecordDateMan;
class IRecordTimeMan;
class IServerKernelMan;
class IVideoActiveMan;
class IVideoCameraMan;
class IVideoCameraStateMan;
class IVideoPlayModeMan;
class IVideoSessionMan;

class IMediaSinkMan {
public:
    // The frames arrive through the sinks; this operation does nothing.
    virtual void Idle() = 0;
    virtual bool IsPreview() const = 0;
    // While on, video frames other than a group's first are neither drawn nor handed to the page.
    virtual bool SetPreview(bool on) = 0;

protected:
    ~IMediaSinkMan() = default;
};

class CMediaSinkMan final : public IMediaSinkMan,
                            public ServerMan::IMediaManageSink,
                            public BufferMan::IBufferManageSink {
public:
    CMediaSinkMan(CPlovix& control, IVideoCameraMan& cameras, IVideoSessionMan& sessions,
                  IServerKernelMan& kernel, IAudioVolumeMan& audio, IRecordTimeMan& calendar,
                  IVideoPlayModeMan& playMode, IAVIRecordMan& avi, IPlayerBufferMan& buffers,
                  IVideoActiveMan& active, IVideoCameraStateMan& states, IRecordDateMan& dates,
                  IBufferSizeMan& sizes, IMediaStatMan& stats);
    ~CMediaSinkMan();
    CMediaSinkMan(const CMediaSinkMan&) = delete;
    CMediaSinkMan& operator=(const CMediaSinkMan&) = delete;

    void Idle() override {}
    bool IsPreview() const override { return preview_; }
    bool SetPreview(bool on) override;

    void OnMediaResetBuffer(uint32_t camera) override;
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
    IVideoCameraMan& cameras_;
    IVideoSessionMan& sessions_;
    IServerKernelMan& kernel_;
    IAudioVolumeMan& audio_;
    IRecordTimeMan& calendar_;
    IVideoPlayModeMan& playMode_;
    IAVIRecordMan& avi_;
    IPlayerBufferMan& buffers_;
    IVideoActiveMan& active_;
    IVideoCameraStateMan& states_;
    IRecordDateMan& dates_;
    IBufferSizeMan& sizes_;
    IMediaStatMan& stats_;
    bool preview_ = false;
};

IMediaSinkMan* CreateMediaSinkMan(CPlovix& control, IVideoCameraMan& cameras, IVideoSessionMan& sessions,
                                  IServerKernelMan& kernel, IAudioVolumeMan& audio, IRecordTimeMan& calendar,
                                  IVideoPlayModeMan& playMode, IAVIRecordMan& avi, IPlayerBufferMan& buffers,
                                  IVideoActiveMan& active, IVideoCameraStateMan& states,
                                  IRecordDateMan& dates, IBufferSizeMan& sizes, IMediaStatMan& stats);
int ReleaseMediaSinkMan(IMediaSinkMan* man);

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
