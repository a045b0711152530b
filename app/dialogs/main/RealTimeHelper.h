#pragma once
// The live view's glue between the models and the video area: every live frame goes from the live
// kernel, through the camera's frame buffer when buffering is on, to its window's render session, the
// loudspeaker and the live and automatic recordings; the buffer states follow the stream; a camera
// whose stream stops leaves its picture; live settings reach every shown camera; microphone data goes
// to the cameras that talk; and one window timer pages cameras or preset layouts. It has no
// operations: the live camera-tree panel owns one, and everything happens in the notifications.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "app/config/RegisterMan.h"
#include "app/core/IBufferSizeMan.h"
#include "app/model/live/ILayoutMan.h"
#include "app/model/live/IMicMan.h"
#include "app/model/live/IPresetLayoutMan.h"
#include "app/model/live/IRTMediaKernelMan.h"
#include "app/model/live/IVideoBufferMan.h"
#include "app/model/live/IVideoStateMan.h"
#include "app/model/live/IWindowTimerMan.h"
#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/servers/ICameraExInfoMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "base/MediaFrame.h"

class CRealTimeHelper : public ISingletonBase,
                        public IPlayModeSink,
                        public IPlayLayoutSink,
                        public IActiveIndexSink,
                        public IActiveCameraSink,
                        public IConnTypeSink,
                        public IBufferTypeSink,
                        public IAutoPageTimeSink,
                        public IRTShowTypeSink,
                        public IAlarmMotionEnableSink,
                        public IAlarmPlatEnableSink,
                        public IPlayAudioSink,
                        public IRTPlayRecordSink,
                        public IRTPlayRecordAVISink,
                        public IRTPlayAutoPageSink,
                        public IPresetLayoutAutoEnableSink,
                        public ICameraPreRemoveSink,
                        public ICameraStateChangeSink,
                        public ICameraMediaStateChangeSink,
                        public ICameraRTOnlineSink,
                        public ICameraRTDownExInfoSink,
                        public ICameraPriExpiredSink,
                        public ICameraPriForbiddenSink,
                        public IBufferSizeSink,
                        public IBufferStateSink,
                        public IRTResetBufferSink,
                        public IRTMediaDataSink,
                        public IBufMediaDataSink,
                        public IWindowTimerSink,
                        public IPlayMicSink,
                        public IMicDataSink {
public:
    CRealTimeHelper();
    virtual ~CRealTimeHelper();
    CRealTimeHelper(const CRealTimeHelper&) = delete;
    CRealTimeHelper& operator=(const CRealTimeHelper&) = delete;

    void OnPlayMode() override;
    void OnPlayLayout() override;
    void OnActiveIndex(int oldIndex) override;
    void OnActiveCamera() override;
    void OnConnType() override;
    void OnBufferType(int oldBufferType) override;
    void OnAutoPageTime() override;
    void OnRTShowType() override {}
    void OnAlarmMotionEnable() override {}
    void OnAlarmPlatEnable() override {}
    void OnPlayAudio() override;
    void OnRTPlayRecord() override;
    void OnRTPlayRecordAVI() override;
    void OnRTPlayAutoPage() override;
    void OnPresetLayoutAutoEnable() override;
    void OnCameraPreRemove(uint32_t camera) override;
    void OnCameraStateChange(uint32_t camera) override;
    void OnCameraMediaStateChange(uint32_t camera) override;
    void OnCameraRTOnline(uint32_t) override {}
    void OnCameraRTDownExInfo(uint32_t camera) override;
    void OnCameraPriExpired(uint32_t) override {}
    void OnCameraPriForbidden(uint32_t) override {}
    void OnBufferSize(uint32_t camera) override;
    void OnBufferState(uint32_t camera) override;
    void OnRTResetBuffer(uint32_t, uint32_t) override {}
    void OnRTMediaData(uint32_t camera, const MediaFrame* frame) override;
    void OnBufMediaData(uint32_t camera, const MediaFrame* frame) override;
    void OnWindowTimer(uint32_t timerId) override;
    void OnPlayMic() override;
    void OnMicData(const uint8_t* data, uint32_t size) override;

private:
    // Registers every sink, in the order the managers expect to be told, or unregisters them.
    void LinkSinks(bool link);
    void StartPagingTimer();
    void StopPagingTimer();
    // False (and no frame) for no data or when the buffer cannot be had.
    bool BuildTalkFrame(const uint8_t* data, uint32_t size);
    void StampTalkFrame(uint32_t camera, const TimeValue& time);

    uint32_t m_pagingTimer = 0;
    uint16_t m_talkSequence = 0;
    std::unique_ptr<uint8_t[]> m_talkBuffer;
    size_t m_talkCapacity = 0;
    MediaFrame m_talkFrame;
};
