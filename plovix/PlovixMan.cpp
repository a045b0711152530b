#include "plovix/PlovixMan.h"

#include "plovix/DlgVideo.h"
#include "plovix/Plovix.h"
#include "plovix/RegisterMan.h"
#include "serverman/media/MediaManage.h"

namespace plovix {

CPlovixMan::CPlovixMan(CPlovix& control)
    : serverKernel_(std::make_unique<CServerKernelMan>()),
      videoCamera_(std::make_unique<CVideoCameraMan>()),
      videoCameraState_(std::make_unique<CVideoCameraStateMan>()),
      videoPlayMode_(std::make_unique<CVideoPlayModeMan>()),
      videoLayout_(std::make_unique<CVideoLayoutMan>()),
      videoRect_(std::make_unique<CVideoRectMan>()),
      recordDate_(std::make_unique<CRecordDateMan>()),
      serverParser_(std::make_unique<CServerParserMan>()),
      videoBCHS_(std::make_unique<CVideoBCHSMan>()),
      audioVolume_(std::make_unique<CAudioVolumeMan>(control)),
      micVolume_(std::make_unique<CMicVolumeMan>(control)),
      videoSession_(std::make_unique<CVideoSessionMan>(control)),
      serverList_(std::make_unique<CServerListMan>(control, *serverKernel_)),
      timeLimit_(std::make_unique<CTimeLimitMan>(
          [&control](uint32_t camera) { return control.Grid() && control.Grid()->StopCamera(camera); },
          *videoCamera_)),
      aviRecord_(std::make_unique<CAVIRecordMan>(*serverKernel_, *videoPlayMode_,
                                                 GetRegisterMan()->GetRecordPath())),
      bufferSize_(std::make_unique<CBufferSizeMan>(*videoPlayMode_)),
      mediaStat_(std::make_unique<CMediaStatMan>()),
      videoText_(std::make_unique<CVideoTextMan>(control, *videoCamera_, *serverKernel_, *videoPlayMode_,
                                                 *recordDate_)),
      playerBuffer_(std::make_unique<CPlayerBufferMan>(control, *serverKernel_, *videoPlayMode_,
                                                       *videoCameraState_, *bufferSize_, *audioVolume_)),
      recordTime_(std::make_unique<CRecordTimeMan>(
          control, *serverKernel_->GetMediaManage()->GetPlayback(), *serverKernel_->GetCameraManage(),
          *recordDate_, *videoText_, *playerBuffer_, *videoPlayMode_, *videoCameraState_, *bufferSize_)),
      videoActive_(std::make_unique<CVideoActiveMan>(control)),
      videoPTZPos_(
          std::make_unique<CViodeoPTZPosMan>(control, *serverKernel_, *videoSession_, *videoPlayMode_)),
      keyboardPTZ_(std::make_unique<CKeyboardPTZMan>(control, *serverKernel_, *videoPlayMode_)),
      serverSink_(std::make_unique<CServerSinkMan>(control, *serverKernel_, *serverList_)),
      groupSink_(std::make_unique<CGroupSinkMan>(control, *serverKernel_)),
      cameraSink_(std::make_unique<CCameraSinkMan>(control, *serverKernel_, *videoText_, *videoCamera_,
                                                   *videoPlayMode_, *recordTime_)),
      mediaSink_(std::make_unique<CMediaSinkMan>(control, *videoCamera_, *videoSession_, *serverKernel_,
                                                 *videoPlayMode_, *mediaStat_, *playerBuffer_, *bufferSize_,
                                                 *videoCameraState_, *recordTime_, *recordDate_,
                                                 *audioVolume_, *aviRecord_, *videoActive_)),
      onlineSink_(std::make_unique<COnlineSinkMan>(control, *serverKernel_)),
      nuvraUpload_(std::make_unique<CNuvraUploadMan>(control)) {}

CPlovixMan::~CPlovixMan() {
    nuvraUpload_.reset();
    onlineSink_.reset();
    mediaSink_.reset();
    cameraSink_.reset();
    groupSink_.reset();
    serverSink_.reset();
    keyboardPTZ_.reset();
    videoPTZPos_.reset();
    videoActive_.reset();
    recordTime_.reset();
    playerBuffer_.reset();
    videoText_.reset();
    mediaStat_.reset();
    bufferSize_.reset();
    aviRecord_.reset();
    timeLimit_.reset();
    serverList_.reset();
    videoSession_.reset();
    micVolume_.reset();
    audioVolume_.reset();
    videoBCHS_.reset();
    serverParser_.reset();
    recordDate_.reset();
    videoRect_.reset();
    videoLayout_.reset();
    videoPlayMode_.reset();
    videoCameraState_.reset();
    videoCamera_.reset();
    serverKernel_.reset();
}

}  // namespace plovix
