/*
 * Gathers 22 notification interfaces in one listener object, with one override for each, declared
 * in the same order as the base list. Encoded or buffered frames come in through OnPBMediaData and
 * OnBufMediaData, while the other overrides report changes of mode, settings, camera or buffer.
 * The private helpers each work on one camera number. The object's own fields are only manager
 * pointers, so whatever is remembered per camera has to live in those managers.
 */
#pragma once
// Remote playback in the video area: carries every frame of a playback stream through the
// camera's frame buffer to its window, keeps the windows' play and buffer states in step with the
// stream, pauses and resumes the server's sending by the buffer's fill, and re-applies the
// playback settings to every shown camera when one changes. Acts only in play mode 2.
#include "app/config/RegisterMan.h"
#include "app/core/IBufferSizeMan.h"
#include "app/model/live/ILayoutMan.h"
#include "app/model/live/IVideoBufferMan.h"
#include "app/model/live/IVideoStateMan.h"
#include "app/model/playback/IPBMediaKernelMan.h"
#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/servers/ICameraExInfoMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/model/settings/IPlayModeMan.h"

// A new notification needs three matching parts: the sink interface here, its override below, and
// the registration with the manager that sends it.
class CPlaybackHelper : public ISingletonBase,
                        public IPlayModeSink,
                        public IPlayLayoutSink,
                        public IActiveIndexSink,
                        public IActiveCameraSink,
                        public IConnTypeSink,
                        public IBufferTypeSink,
                        public IPBPlayTypeSink,
                        public IPBPlaySpeedSink,
                        public IPBPlayRecordSink,
                        public IPBPlayRecordAVISink,
                        public IPlayAudioSink,
                        public ICameraPreRemoveSink,
                        public ICameraStateChangeSink,
                        public ICameraMediaStateChangeSink,
                        public IDateStateSink,
                        public IPlayStateSink,
                        public IBufferStateSink,
                        public ICameraPBDownExInfoSink,
                        public IBufferSizeSink,
                        public IPBFinishSink,
                        public IPBMediaDataSink,
                        public IBufMediaDataSink {
public:
    CPlaybackHelper();
    // One object stands behind all the sink interfaces; a copy would be a second listener working
    // on the same managers.
    CPlaybackHelper(const CPlaybackHelper&) = delete;
    CPlaybackHelper& operator=(const CPlaybackHelper&) = delete;
    virtual ~CPlaybackHelper();

    void OnPlayMode() override;
    void OnPlayLayout() override;
    // Only the previous index is passed in, so the new one has to be read elsewhere; OnBufferType
    // follows the same pattern.
    void OnActiveIndex(int oldIndex) override;
    void OnActiveCamera() override;
    void OnConnType() override;
    void OnBufferType(int oldBufferType) override;
    void OnPBPlayType() override;
    void OnPBPlaySpeed() override;
    void OnPBPlayRecord() override;
    void OnPBPlayRecordAVI() override;
    void OnPlayAudio() override;
    void OnCameraPreRemove(uint32_t camera) override;
    void OnCameraStateChange(uint32_t camera) override;
    void OnCameraMediaStateChange(uint32_t camera) override;
    void OnDateState(uint32_t camera) override;
    void OnPlayState(uint32_t camera) override;
    void OnBufferState(uint32_t camera) override;
    void OnCameraPBDownExInfo(uint32_t camera) override;
    void OnBufferSize(uint32_t camera) override;
    void OnPBFinish(uint32_t camera) override;
    // The frame arrives as a pointer here and in OnBufMediaData, but ShowFrame takes a reference,
    // so a null frame must be ruled out before that call.
    void OnPBMediaData(uint32_t camera, const MediaFrame* frame) override;
    void OnBufMediaData(uint32_t camera, const MediaFrame* frame) override;

private:
    void ShowFrame(uint32_t camera, const MediaFrame& frame, int fill, bool preview);
    void StartBufferedOutput(uint32_t camera);
    void FlowControl(uint32_t camera);
    void CheckCameraView(uint32_t camera);

    // None of these pointers has a default value, so the constructor must set each one before a
    // notification can use it.
    IPlayModeMan* m_playMode;
    ILayoutMan* m_layout;
    IActiveCameraMan* m_active;
    IConfigSettingMan* m_config;
    IPLaySettingMan* m_settings;
    ICameraKernelMan* m_cameras;
    IVideoStateMan* m_states;
    ICameraExInfoMan* m_exInfo;
    IBufferSizeMan* m_sizes;
    IPBMediaKernelMan* m_media;
    IVideoBufferMan* m_buffers;
};
