#pragma once
// The play settings. Only what the live view and remote playback read is declared so far; the server and
// camera model completes this interface.
#include <cstdint>
#include <string>

#include "app/core/ZelkObservable.h"

// The direct-play option of live streams changed.
struct IPlayRTRealtimeSink {
    virtual void OnPlayRTRealtime() = 0;
};

// The talk-back mode changed.
struct IPlayMicSink {
    virtual void OnPlayMic() = 0;
};

// The audio switch changed.
struct IPlayAudioSink {
    virtual void OnPlayAudio() = 0;
};

// The local-recording switches changed: live and played-back video to the storage library or to
// AVI files, and either to local files.
struct IRTPlayRecordSink {
    virtual void OnRTPlayRecord() = 0;
};
struct IRTPlayRecordAVISink {
    virtual void OnRTPlayRecordAVI() = 0;
};
struct IPBPlayRecordSink {
    virtual void OnPBPlayRecord() = 0;
};
struct IPBPlayRecordAVISink {
    virtual void OnPBPlayRecordAVI() = 0;
};
struct IPlayRecordLOCSink {
    virtual void OnPlayRecordLOC() = 0;
};

// The live tree's show type or text filter changed.
struct IRTShowTypeSink {
    virtual void OnRTShowType() = 0;
};
struct IRTShowFilterSink {
    virtual void OnRTShowFilter() = 0;
};

// The remote-playback tree's show type, name filter or recording source changed.
struct IPBShowTypeSink {
    virtual void OnPBShowType() = 0;
};
struct IPBShowFilterSink {
    virtual void OnPBShowFilter() = 0;
};
struct IPBPlaySourceSink {
    virtual void OnPBPlaySource() = 0;
};

class IPLaySettingMan : public zelk::IZelkObservable<IPlayRTRealtimeSink>,
                        public zelk::IZelkObservable<IPlayMicSink>,
                        public zelk::IZelkObservable<IPlayAudioSink>,
                        public zelk::IZelkObservable<IRTPlayRecordSink>,
                        public zelk::IZelkObservable<IRTPlayRecordAVISink>,
                        public zelk::IZelkObservable<IPBPlayRecordSink>,
                        public zelk::IZelkObservable<IPBPlayRecordAVISink>,
                        public zelk::IZelkObservable<IPlayRecordLOCSink>,
                        public zelk::IZelkObservable<IRTShowTypeSink>,
                        public zelk::IZelkObservable<IRTShowFilterSink>,
                        public zelk::IZelkObservable<IPBShowTypeSink>,
                        public zelk::IZelkObservable<IPBShowFilterSink>,
                        public zelk::IZelkObservable<IPBPlaySourceSink> {
public:
    // With play preview on, only key frames are drawn: live, remote playback, local playback.
    virtual bool GetRTPlayPreview() = 0;
    virtual bool GetPBPlayPreview() = 0;
    virtual bool GetPLPlayPreview() = 0;
    // Live frames take their time from the header the camera put in front of the picture.
    virtual bool GetRTVideoTime() = 0;
    // The option of unbuffered live play.
    virtual int GetPlayRTRealtime() = 0;
    virtual bool GetPlayAudio() = 0;
    virtual void SetPlayAudio(bool on) = 0;
    // 1: sound follows the active window.
    virtual int GetAudioMode() = 0;
    virtual bool GetRTPlayRecord() = 0;
    virtual bool GetRTPlayRecordAVI() = 0;
    // Talk-back: 0 off, 1 the active camera, any other every camera.
    virtual int GetPlayMic() = 0;
    // Remote playback: play type (1 all recordings, 2 motion-alarm sequences) and speed code.
    virtual uint32_t GetPBPlayType() = 0;
    virtual uint32_t GetPBPlaySpeed() = 0;
    // Played-back video is recorded to the storage library or to AVI files.
    virtual bool GetPBPlayRecord() = 0;
    virtual bool GetPBPlayRecordAVI() = 0;
    // Live and played-back video is recorded to local files.
    virtual bool GetPlayRecordLOC() = 0;
    // Played-back frames take their time from the header at the start of their data.
    virtual bool GetPBVideoTime() = 0;
    // Local playback: play type and speed code.
    virtual uint32_t GetPBLocalPlayType() = 0;
    virtual uint32_t GetPBLocalPlaySpeed() = 0;
    // Downloads: play type and speed code.
    virtual uint32_t GetPBDownPlayType() = 0;
    virtual uint32_t GetPBDownPlaySpeed() = 0;
    // What the camera trees list: live view 0 all, 1 online, 2 offline, 3 inactive, 4 alarm
    // cameras only; remote playback 0 all, 1 valid, 2 invalid only.
    virtual int GetRTShowType() = 0;
    virtual int GetPBShowType() = 0;
    // The trees' search text; the mode is 0 for camera names, 1 for group names.
    virtual std::wstring GetRTShowFilter(int* mode) = 0;
    virtual std::wstring GetPBShowFilter(int* mode) = 0;
    // The play source remote playback opens cameras with.
    virtual uint32_t GetPBPlaySource() = 0;
    // The window count of the layout of live view, remote playback and local playback.
    virtual int GetRTLayout() = 0;
    virtual int GetPBLayout() = 0;
    virtual int GetPBLocalLayout() = 0;
};
