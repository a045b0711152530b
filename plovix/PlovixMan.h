/*
 * Splits the root into an interface of plain getters and the final class that holds the pointers
 * behind them. Callers obtain an IPlovixMan from CreatePlovixMan, reach the managers through it
 * and give it back to DestroyPlovixMan. Five managers have no getter: the record date manager and
 * the server, group, camera and online sinks work through the references and registrations set up
 * at construction. To expose a further manager, add the getter to the interface and to the class.
 */
#pragma once
// The control's model: one root per control window, holding the managers the dispatch methods and
// windows reach. Managers are built in dependency order and released in the reverse order, so the
// server tree outlives every manager registered with it.
#include "plovix/AVIRecordMan.h"
#include "plovix/AudioMan.h"
#include "plovix/BufferMan.h"
#include "plovix/EventSinkMan.h"
#include "plovix/KeyboardPTZMan.h"
#include "plovix/MediaSinkMan.h"
#include "plovix/NuvraUploadMan.h"
#include "plovix/RecordTimeMan.h"
#include "plovix/ServerKernelMan.h"
#include "plovix/TimeStatMan.h"
#include "plovix/VideoPTZPosMan.h"
#include "plovix/VideoModel.h"
#include "plovix/VideoRectText.h"
#include "plovix/VideoSessionMan.h"

namespace plovix {

// A forward declaration is enough because this header uses the control by reference alone.
class CPlovix;

// Every getter returns the same manager for the whole life of the root; callers never release it.
class IPlovixMan {
public:
    // The way to the server tree: the picture methods get both the camera management and the
    // online commands from this manager.
    virtual IServerKernelMan* GetServerKernelMan() = 0;
    virtual IServerParserMan* GetServerParserMan() = 0;
    virtual IServerListMan* GetServerListMan() = 0;
    virtual IVideoActiveMan* GetVideoActiveMan() = 0;
    // CPlovix looks up a camera's video session here and treats a null session as a camera without
    // a picture to change.
    virtual IVideoSessionMan* GetVideoSessionMan() = 0;
    // PTZControl asks this manager for the play mode and refuses commands outside live play.
    virtual IVideoPlayModeMan* GetVideoPlayModeMan() = 0;
    virtual IVideoLayoutMan* GetVideoLayoutMan() = 0;
    virtual IVideoRectMan* GetVideoRectMan() = 0;
    virtual IVideoCameraMan* GetVideoCameraMan() = 0;
    virtual IVideoTextMan* GetVideoTextMan() = 0;
    virtual IVideoBCHSMan* GetVideoBCHSMan() = 0;
    virtual IVideoPTZPosMan* GetVideoPTZPosMan() = 0;
    virtual IKeyboardPTZMan* GetKeyboardPTZMan() = 0;
    virtual IVideoCameraStateMan* GetVideoCameraStateMan() = 0;
    virtual IAudioVolumeMan* GetAudioVolumeMan() = 0;
    virtual IMicVolumeMan* GetMicVolumeMan() = 0;
    virtual IBufferSizeMan* GetBufferSizeMan() = 0;
    virtual IMediaStatMan* GetMediaStatMan() = 0;
    virtual IAVIRecordMan* GetAVIRecordMan() = 0;
    virtual IPlayerBufferMan* GetPlayerBufferMan() = 0;
    virtual IRecordTimeMan* GetRecordTimeMan() = 0;
    virtual ITimeLimitMan* GetTimeLimitMan() = 0;
    virtual IMediaSinkMan* GetMediaSinkMan() = 0;
    virtual INuvraUploadMan* GetNuvraUploadMan() = 0;

protected:
    // Protected and not virtual, so deleting a root through the interface does not compile;
    // DestroyPlovixMan is the way to end one.
    ~IPlovixMan() = default;
};

// Null when memory runs out.
IPlovixMan* CreatePlovixMan(CPlovix& control);
// 1 when the root was a CPlovixMan and is released with all its managers; 0 otherwise (also for null).
int DestroyPlovixMan(IPlovixMan* root);

// The class is final, so deleting it by its own type runs the right destructor although that
// destructor is not virtual.
class CPlovixMan final : public IPlovixMan {
public:
    // All managers are created in the constructor's body; there is no separate initialization call
    // to make afterwards.
    explicit CPlovixMan(CPlovix& control);
    ~CPlovixMan();
    // The pointers are owning, so a copy would release every manager a second time.
    CPlovixMan(const CPlovixMan&) = delete;
    CPlovixMan& operator=(const CPlovixMan&) = delete;

    // The getters return the stored pointer without a check. While the constructor runs, a manager
    // that comes later in its list still reads as null, and the same holds during destruction for
    // one already released.
    IServerKernelMan* GetServerKernelMan() override { return serverKernel_; }
    IServerParserMan* GetServerParserMan() override { return serverParser_; }
    IServerListMan* GetServerListMan() override { return serverList_; }
    IVideoActiveMan* GetVideoActiveMan() override { return videoActive_; }
    IVideoSessionMan* GetVideoSessionMan() override { return videoSession_; }
    IVideoPlayModeMan* GetVideoPlayModeMan() override { return videoPlayMode_; }
    IVideoLayoutMan* GetVideoLayoutMan() override { return videoLayout_; }
    IVideoRectMan* GetVideoRectMan() override { return videoRect_; }
    IVideoCameraMan* GetVideoCameraMan() override { return videoCamera_; }
    IVideoTextMan* GetVideoTextMan() override { return videoText_; }
    IVideoBCHSMan* GetVideoBCHSMan() override { return videoBCHS_; }
    IVideoPTZPosMan* GetVideoPTZPosMan() override { return videoPTZPos_; }
    IKeyboardPTZMan* GetKeyboardPTZMan() override { return keyboardPTZ_; }
    IVideoCameraStateMan* GetVideoCameraStateMan() override { return videoCameraState_; }
    IAudioVolumeMan* GetAudioVolumeMan() override { return audioVolume_; }
    IMicVolumeMan* GetMicVolumeMan() override { return micVolume_; }
    IBufferSizeMan* GetBufferSizeMan() override { return bufferSize_; }
    IMediaStatMan* GetMediaStatMan() override { return mediaStat_; }
    IAVIRecordMan* GetAVIRecordMan() override { return aviRecord_; }
    IPlayerBufferMan* GetPlayerBufferMan() override { return playerBuffer_; }
    IRecordTimeMan* GetRecordTimeMan() override { return recordTime_; }
    ITimeLimitMan* GetTimeLimitMan() override { return timeLimit_; }
    IMediaSinkMan* GetMediaSinkMan() override { return mediaSink_; }
    INuvraUploadMan* GetNuvraUploadMan() override { return nuvraUpload_; }

private:
    // The order of these fields has no effect on lifetimes: they are raw pointers, and the bodies
    // of the constructor and destructor decide when managers are made and released. The null
    // initializers give a defined value to those not yet created.
    IRecordDateMan* recordDate_ = nullptr;
    IPlayerBufferMan* playerBuffer_ = nullptr;
    IServerKernelMan* serverKernel_ = nullptr;
    IServerParserMan* serverParser_ = nullptr;
    IServerListMan* serverList_ = nullptr;
    IVideoSessionMan* videoSession_ = nullptr;
    IVideoPlayModeMan* videoPlayMode_ = nullptr;
    IVideoLayoutMan* videoLayout_ = nullptr;
    IVideoRectMan* videoRect_ = nullptr;
    IVideoCameraMan* videoCamera_ = nullptr;
    IVideoTextMan* videoText_ = nullptr;
    IVideoBCHSMan* videoBCHS_ = nullptr;
    IVideoPTZPosMan* videoPTZPos_ = nullptr;
    IKeyboardPTZMan* keyboardPTZ_ = nullptr;
    IVideoCameraStateMan* videoCameraState_ = nullptr;
    IBufferSizeMan* bufferSize_ = nullptr;
    IAudioVolumeMan* audioVolume_ = nullptr;
    IMicVolumeMan* micVolume_ = nullptr;
    IMediaStatMan* mediaStat_ = nullptr;
    IAVIRecordMan* aviRecord_ = nullptr;
    IRecordTimeMan* recordTime_ = nullptr;
    ITimeLimitMan* timeLimit_ = nullptr;
    IVideoActiveMan* videoActive_ = nullptr;
    // Kept so that the destructor can release it; nothing reads this pointer through the
    // interface. The group, camera and online sinks below are held the same way, while the media
    // sink has a getter.
    IServerSinkMan* serverSink_ = nullptr;
    IGroupSinkMan* groupSink_ = nullptr;
    ICameraSinkMan* cameraSink_ = nullptr;
    IMediaSinkMan* mediaSink_ = nullptr;
    IOnlineSinkMan* onlineSink_ = nullptr;
    // Created last and released first, so the other managers exist for its whole life.
    INuvraUploadMan* nuvraUpload_ = nullptr;
};

}  // namespace plovix
