/*
 * Builds and tears down the set of managers behind one control. The constructor calls one factory
 * function after another and passes the managers already made by reference into the later ones, so
 * the order of its lines is the dependency order. The destructor hands the same pointers to the
 * matching release functions in exactly the opposite order. CreatePlovixMan and DestroyPlovixMan
 * wrap the two for callers that know just the interface. A new manager therefore needs a line in
 * both lists, at mirrored places.
 */
#include "plovix/PlovixMan.h"

#include "plovix/ManFactory.h"
#include "plovix/RegisterMan.h"

namespace plovix {

// Each manager is created after everything it is handed, so a constructor may use its peers at once
// (the player buffers and the sink managers register themselves there).
CPlovixMan::CPlovixMan(CPlovix& control) {
    // Comes first because it depends on nothing and most of the later managers are handed a
    // reference to it. Moving a line above something it dereferences would dereference the null
    // that the header's initializers put there.
    serverKernel_ = CreateServerKernelMan();
    videoCamera_ = CreateVideoCameraMan();
    videoCameraState_ = CreateVideoCameraStateMan();
    videoPlayMode_ = CreateVideoPlayModeMan();
    videoLayout_ = CreateVideoLayoutMan();
    videoRect_ = CreateVideoRectMan();
    serverParser_ = CreateServerParserMan();
    // This manager has no getter on the root; it is shared solely by being passed to the text,
    // record time and media sink managers below.
    recordDate_ = CreateRecordDateMan();
    videoBCHS_ = CreateVideoBCHSMan();
    audioVolume_ = CreateAudioVolumeMan(control);
    micVolume_ = CreateMicVolumeMan(control);
    videoSession_ = CreateVideoSessionMan(control);
    serverList_ = CreateServerListMan(control, *serverKernel_);
    timeLimit_ = CreateTimeLimitMan(control, *videoCamera_);
    // The record path is fetched while the root is being built, so GetRegisterMan must be usable
    // before any root is created.
    aviRecord_ = CreateAVIRecordMan(*serverKernel_, *videoPlayMode_, GetRegisterMan()->GetRecordPath());
    videoPTZPos_ = CreateVideoPTZPosMan(control, *serverKernel_, *videoSession_, *videoPlayMode_);
    keyboardPTZ_ = CreateKeyboardPTZMan(control, *serverKernel_, *videoSession_, *videoPlayMode_);
    bufferSize_ = CreateBufferSizeMan(*videoPlayMode_);
    mediaStat_ = CreateMediaStatMan();
    videoText_ = CreateVideoTextMan(control, *videoCamera_, *serverKernel_, *videoPlayMode_, *recordDate_);
    playerBuffer_ = CreatePlayerBufferMan(control, *serverKernel_, *videoPlayMode_, *videoCameraState_,
                                          *bufferSize_, *audioVolume_);
    // Needs the text and player buffer managers made just above, and is itself needed by the
    // active manager below. These four lines cannot be reordered.
    recordTime_ = CreateRecordTimeMan(control, *serverKernel_, *recordDate_, *videoText_, *playerBuffer_,
                                      *videoPlayMode_, *videoCameraState_, *bufferSize_);
    videoActive_ = CreateVideoActiveMan(control, *recordTime_, *audioVolume_, *videoPlayMode_);
    serverSink_ = CreateServerSinkMan(control, *serverKernel_, *serverList_);
    groupSink_ = CreateGroupSinkMan(control, *serverKernel_);
    // Takes ten managers, among them the active manager, which is why it cannot move up to the
    // simple ones.
    cameraSink_ =
        CreateCameraSinkMan(control, *serverKernel_, *videoBCHS_, *videoActive_, *videoText_, *videoCamera_,
                            *videoPlayMode_, *playerBuffer_, *recordTime_, *videoPTZPos_, *videoCameraState_);
    mediaSink_ = CreateMediaSinkMan(control, *videoCamera_, *videoSession_, *serverKernel_, *audioVolume_,
                                    *recordTime_, *videoPlayMode_, *aviRecord_, *playerBuffer_, *videoActive_,
                                    *videoCameraState_, *recordDate_, *bufferSize_, *mediaStat_);
    onlineSink_ = CreateOnlineSinkMan(control, *serverKernel_, *videoPTZPos_);
    nuvraUpload_ = CreateNuvraUploadMan(control);
}

// The server kernel goes last: the server tree outlives every manager that unregisters from it.
CPlovixMan::~CPlovixMan() {
    // Each pointer is cleared right after its release, so a getter called later in the teardown
    // answers null instead of a released manager.
    ReleaseNuvraUploadMan(nuvraUpload_);
    nuvraUpload_ = nullptr;
    ReleaseOnlineSinkMan(onlineSink_);
    onlineSink_ = nullptr;
    ReleaseMediaSinkMan(mediaSink_);
    mediaSink_ = nullptr;
    ReleaseCameraSinkMan(cameraSink_);
    cameraSink_ = nullptr;
    ReleaseGroupSinkMan(groupSink_);
    groupSink_ = nullptr;
    ReleaseServerSinkMan(serverSink_);
    serverSink_ = nullptr;
    // Released before the record time, audio and play mode managers because it was given
    // references to them.
    ReleaseVideoActiveMan(videoActive_);
    videoActive_ = nullptr;
    ReleaseRecordTimeMan(recordTime_);
    recordTime_ = nullptr;
    ReleasePlayerBufferMan(playerBuffer_);
    playerBuffer_ = nullptr;
    ReleaseVideoTextMan(videoText_);
    videoText_ = nullptr;
    ReleaseMediaStatMan(mediaStat_);
    mediaStat_ = nullptr;
    ReleaseBufferSizeMan(bufferSize_);
    bufferSize_ = nullptr;
    ReleaseKeyboardPTZMan(keyboardPTZ_);
    keyboardPTZ_ = nullptr;
    ReleaseVideoPTZPosMan(videoPTZPos_);
    videoPTZPos_ = nullptr;
    ReleaseAVIRecordMan(aviRecord_);
    aviRecord_ = nullptr;
    ReleaseTimeLimitMan(timeLimit_);
    timeLimit_ = nullptr;
    ReleaseServerListMan(serverList_);
    serverList_ = nullptr;
    ReleaseVideoSessionMan(videoSession_);
    videoSession_ = nullptr;
    ReleaseMicVolumeMan(micVolume_);
    micVolume_ = nullptr;
    ReleaseAudioVolumeMan(audioVolume_);
    audioVolume_ = nullptr;
    ReleaseVideoBCHSMan(videoBCHS_);
    videoBCHS_ = nullptr;
    ReleaseRecordDateMan(recordDate_);
    recordDate_ = nullptr;
    ReleaseServerParserMan(serverParser_);
    serverParser_ = nullptr;
    ReleaseVideoRectMan(videoRect_);
    videoRect_ = nullptr;
    ReleaseVideoLayoutMan(videoLayout_);
    videoLayout_ = nullptr;
    ReleaseVideoPlayModeMan(videoPlayMode_);
    videoPlayMode_ = nullptr;
    ReleaseVideoCameraStateMan(videoCameraState_);
    videoCameraState_ = nullptr;
    ReleaseVideoCameraMan(videoCamera_);
    videoCamera_ = nullptr;
    // By now every manager that was constructed with a reference to the kernel has been released.
    ReleaseServerKernelMan(serverKernel_);
    serverKernel_ = nullptr;
}

// The control is borrowed, not owned. It is handed on to managers while the root is still under
// construction, so it must already be usable by them and must outlive the root.
IPlovixMan* CreatePlovixMan(CPlovix& control) {
    return NewMan<CPlovixMan>(control);
}

// The concrete type is named because the interface's destructor is protected, so a root cannot be
// deleted through IPlovixMan.
int DestroyPlovixMan(IPlovixMan* root) {
    return DeleteMan<CPlovixMan>(root);
}

}  // namespace plovix
