#pragma once
// The control's model: one root per control window, holding the managers the dispatch methods and
// windows reach. Managers are built in dependency order and released in the reverse order, so the
// server tree outlives every manager registered with it.
#include <memory>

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

class CPlovix;

class IPlovixMan {
public:
    virtual IServerKernelMan* GetServerKernelMan() = 0;
    virtual IServerParserMan* GetServerParserMan() = 0;
    virtual IServerListMan* GetServerListMan() = 0;
    virtual CVideoActiveMan* GetVideoActiveMan() = 0;
    virtual CVideoSessionMan* GetVideoSessionMan() = 0;
    virtual CVideoPlayModeMan* GetVideoPlayModeMan() = 0;
    virtual CVideoLayoutMan* GetVideoLayoutMan() = 0;
    virtual CVideoRectMan* GetVideoRectMan() = 0;
    virtual CVideoCameraMan* GetVideoCameraMan() = 0;
    virtual CVideoTextMan* GetVideoTextMan() = 0;
    virtual CVideoCameraStateMan* GetVideoCameraStateMan() = 0;
    virtual CMediaSinkMan* GetMediaSinkMan() = 0;
    virtual CMediaStatMan* GetMediaStatMan() = 0;
    virtual CPlayerBufferMan* GetPlayerBufferMan() = 0;
    virtual CBufferSizeMan* GetBufferSizeMan() = 0;
    virtual CVideoBCHSMan* GetVideoBCHSMan() = 0;
    virtual CTimeLimitMan* GetTimeLimitMan() = 0;
    virtual CRecordTimeMan* GetRecordTimeMan() = 0;
    virtual CAudioVolumeMan* GetAudioVolumeMan() = 0;
    virtual CMicVolumeMan* GetMicVolumeMan() = 0;
    virtual CAVIRecordMan* GetAVIRecordMan() = 0;
    virtual CNuvraUploadMan* GetNuvraUploadMan() = 0;
    virtual CViodeoPTZPosMan* GetVideoPTZPosMan() = 0;
    virtual CKeyboardPTZMan* GetKeyboardPTZMan() = 0;

protected:
    ~IPlovixMan() = default;
};

class CPlovixMan final : public IPlovixMan {
public:
    explicit CPlovixMan(CPlovix& control);
    ~CPlovixMan();
    CPlovixMan(const CPlovixMan&) = delete;
    CPlovixMan& operator=(const CPlovixMan&) = delete;

    IServerKernelMan* GetServerKernelMan() override { return serverKernel_.get(); }
    IServerParserMan* GetServerParserMan() override { return serverParser_.get(); }
    IServerListMan* GetServerListMan() override { return serverList_.get(); }
    CVideoActiveMan* GetVideoActiveMan() override { return videoActive_.get(); }
    CVideoSessionMan* GetVideoSessionMan() override { return videoSession_.get(); }
    CVideoPlayModeMan* GetVideoPlayModeMan() override { return videoPlayMode_.get(); }
    CVideoLayoutMan* GetVideoLayoutMan() override { return videoLayout_.get(); }
    CVideoRectMan* GetVideoRectMan() override { return videoRect_.get(); }
    CVideoCameraMan* GetVideoCameraMan() override { return videoCamera_.get(); }
    CVideoTextMan* GetVideoTextMan() override { return videoText_.get(); }
    CVideoCameraStateMan* GetVideoCameraStateMan() override { return videoCameraState_.get(); }
    CMediaSinkMan* GetMediaSinkMan() override { return mediaSink_.get(); }
    CMediaStatMan* GetMediaStatMan() override { return mediaStat_.get(); }
    CPlayerBufferMan* GetPlayerBufferMan() override { return playerBuffer_.get(); }
    CBufferSizeMan* GetBufferSizeMan() override { return bufferSize_.get(); }
    CVideoBCHSMan* GetVideoBCHSMan() override { return videoBCHS_.get(); }
    CTimeLimitMan* GetTimeLimitMan() override { return timeLimit_.get(); }
    CRecordTimeMan* GetRecordTimeMan() override { return recordTime_.get(); }
    CAudioVolumeMan* GetAudioVolumeMan() override { return audioVolume_.get(); }
    CMicVolumeMan* GetMicVolumeMan() override { return micVolume_.get(); }
    CAVIRecordMan* GetAVIRecordMan() override { return aviRecord_.get(); }
    CNuvraUploadMan* GetNuvraUploadMan() override { return nuvraUpload_.get(); }
    CViodeoPTZPosMan* GetVideoPTZPosMan() override { return videoPTZPos_.get(); }
    CKeyboardPTZMan* GetKeyboardPTZMan() override { return keyboardPTZ_.get(); }

private:
    // In creation order; released from the last to the first.
    std::unique_ptr<CServerKernelMan> serverKernel_;
    std::unique_ptr<CVideoCameraMan> videoCamera_;
    std::unique_ptr<CVideoCameraStateMan> videoCameraState_;
    std::unique_ptr<CVideoPlayModeMan> videoPlayMode_;
    std::unique_ptr<CVideoLayoutMan> videoLayout_;
    std::unique_ptr<CVideoRectMan> videoRect_;
    std::unique_ptr<CRecordDateMan> recordDate_;
    std::unique_ptr<CServerParserMan> serverParser_;
    std::unique_ptr<CVideoBCHSMan> videoBCHS_;
    std::unique_ptr<CAudioVolumeMan> audioVolume_;
    std::unique_ptr<CMicVolumeMan> micVolume_;
    std::unique_ptr<CVideoSessionMan> videoSession_;
    std::unique_ptr<CServerListMan> serverList_;
    std::unique_ptr<CTimeLimitMan> timeLimit_;
    std::unique_ptr<CAVIRecordMan> aviRecord_;
    std::unique_ptr<CBufferSizeMan> bufferSize_;
    std::unique_ptr<CMediaStatMan> mediaStat_;
    std::unique_ptr<CVideoTextMan> videoText_;
    std::unique_ptr<CPlayerBufferMan> playerBuffer_;
    std::unique_ptr<CRecordTimeMan> recordTime_;
    std::unique_ptr<CVideoActiveMan> videoActive_;
    std::unique_ptr<CViodeoPTZPosMan> videoPTZPos_;
    std::unique_ptr<CKeyboardPTZMan> keyboardPTZ_;
    std::unique_ptr<CServerSinkMan> serverSink_;
    std::unique_ptr<CGroupSinkMan> groupSink_;
    std::unique_ptr<CCameraSinkMan> cameraSink_;
    std::unique_ptr<CMediaSinkMan> mediaSink_;
    std::unique_ptr<COnlineSinkMan> onlineSink_;
    std::unique_ptr<CNuvraUploadMan> nuvraUpload_;
};

}  // namespace plovix
