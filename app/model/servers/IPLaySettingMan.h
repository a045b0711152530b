#pragma once
// The play settings: what the camera trees show, where and how remote playback plays, the preview,
// recording, audio and talk-back switches, and the layouts per mode. Every event has no argument:
// a listener reads the new value back through the getter.
#include <cstdint>
#include <string>

#include "base/ZelkObservable.h"

struct IRTShowTypeSink {
    virtual void OnRTShowType() = 0;
};
struct IPBShowTypeSink {
    virtual void OnPBShowType() = 0;
};
struct IRTShowFilterSink {
    virtual void OnRTShowFilter() = 0;
};
struct IPBShowFilterSink {
    virtual void OnPBShowFilter() = 0;
};
struct IPBPlaySourceSink {
    virtual void OnPBPlaySource() = 0;
};
struct IPBPlayTypeSink {
    virtual void OnPBPlayType() = 0;
};
struct IPBLocalPlayTypeSink {
    virtual void OnPBLocalPlayType() = 0;
};
struct IPBDownPlayTypeSink {
    virtual void OnPBDownPlayType() = 0;
};
struct IPBDownPlaySpeedSink {
    virtual void OnPBDownPlaySpeed() = 0;
};
struct IPBPlaySpeedSink {
    virtual void OnPBPlaySpeed() = 0;
};
struct IPBLocalPlaySpeedSink {
    virtual void OnPBLocalPlaySpeed() = 0;
};
struct IRTPlayPreviewSink {
    virtual void OnRTPlayPreview() = 0;
};
struct IPBPlayPreviewSink {
    virtual void OnPBPlayPreview() = 0;
};
struct IPLPlayPreviewSink {
    virtual void OnPLPlayPreview() = 0;
};
// The local-recording switches changed: live and played-back video to the storage library or to
// AVI files, and either to local files.
struct IRTPlayRecordSink {
    virtual void OnRTPlayRecord() = 0;
};
struct IPBPlayRecordSink {
    virtual void OnPBPlayRecord() = 0;
};
struct IRTPlayRecordAVISink {
    virtual void OnRTPlayRecordAVI() = 0;
};
struct IPBPlayRecordAVISink {
    virtual void OnPBPlayRecordAVI() = 0;
};
struct IPlayRecordLOCSink {
    virtual void OnPlayRecordLOC() = 0;
};
struct IRTPlayAutoPageSink {
    virtual void OnRTPlayAutoPage() = 0;
};
// The audio switch changed.
struct IPlayAudioSink {
    virtual void OnPlayAudio() = 0;
};
struct IAudioModeSink {
    virtual void OnAudioMode() = 0;
};
// The talk-back mode changed.
struct IPlayMicSink {
    virtual void OnPlayMic() = 0;
};
// The direct-play option of live streams changed.
struct IPlayRTRealtimeSink {
    virtual void OnPlayRTRealtime() = 0;
};

class IPLaySettingMan
    : public zelk::IZelkObservables<
          IRTShowTypeSink, IPBShowTypeSink, IRTShowFilterSink, IPBShowFilterSink, IPBPlaySourceSink,
          IPBPlayTypeSink, IPBLocalPlayTypeSink, IPBDownPlayTypeSink, IPBDownPlaySpeedSink, IPBPlaySpeedSink,
          IPBLocalPlaySpeedSink, IRTPlayPreviewSink, IPBPlayPreviewSink, IPLPlayPreviewSink,
          IRTPlayRecordSink, IPBPlayRecordSink, IRTPlayRecordAVISink, IPBPlayRecordAVISink,
          IPlayRecordLOCSink, IRTPlayAutoPageSink, IPlayAudioSink, IAudioModeSink, IPlayMicSink,
          IPlayRTRealtimeSink> {
public:
    virtual ~IPLaySettingMan() = default;
    // What the camera trees list: live view 0 all, 1 online, 2 offline, 3 inactive, 4 alarm
    // cameras only; remote playback 0 all, 1 valid, 2 invalid only. Other values mean 0.
    virtual void SetRTShowType(int type) = 0;
    virtual int GetRTShowType() = 0;
    virtual void SetPBShowType(int type) = 0;
    virtual int GetPBShowType() = 0;
    // The trees' search text; the mode is 0 for camera names, 1 for group names. The upper-case
    // form is for matching without regard to case.
    virtual void SetRTShowFilter(const std::wstring& text, int mode) = 0;
    virtual std::wstring GetRTShowFilter(int* mode) = 0;
    virtual std::wstring GetRTShowFilterUpper(int* mode) = 0;
    virtual void SetPBShowFilter(const std::wstring& text, int mode) = 0;
    virtual std::wstring GetPBShowFilter(int* mode) = 0;
    virtual std::wstring GetPBShowFilterUpper(int* mode) = 0;
    // The play source remote playback opens cameras with: 2 automatic, 4 media server, 5 SD card,
    // 6 NAS, 8 the media server's backup.
    virtual void SetPBPlaySource(int source) = 0;
    virtual uint32_t GetPBPlaySource() = 0;
    // Play types (1 all recordings, 2 motion-alarm sequences) and speed codes of remote playback,
    // local playback and downloads.
    virtual void SetPBPlayType(int type) = 0;
    virtual uint32_t GetPBPlayType() = 0;
    virtual void SetPBLocalPlayType(int type) = 0;
    virtual uint32_t GetPBLocalPlayType() = 0;
    virtual void SetPBDownPlayType(int type) = 0;
    virtual uint32_t GetPBDownPlayType() = 0;
    virtual void SetPBPlaySpeed(int speed) = 0;
    virtual uint32_t GetPBPlaySpeed() = 0;
    virtual void SetPBLocalPlaySpeed(int speed) = 0;
    virtual uint32_t GetPBLocalPlaySpeed() = 0;
    virtual uint32_t GetPBDownPlaySpeed() = 0;
    // The kinds of recordings downloads take: bit 1 normal, bit 2 motion; the low three bits count.
    virtual void SetPBDownRecordType(int type) = 0;
    virtual int GetPBDownRecordType() = 0;
    // With play preview on, only key frames are drawn: live, remote playback, local playback.
    virtual void SetRTPlayPreview(bool on) = 0;
    virtual bool GetRTPlayPreview() = 0;
    virtual void SetPBPlayPreview(bool on) = 0;
    virtual bool GetPBPlayPreview() = 0;
    virtual void SetPLPlayPreview(bool on) = 0;
    virtual bool GetPLPlayPreview() = 0;
    // Live and played-back video is recorded to the storage library, to AVI files, to local files.
    virtual void SetRTPlayRecord(bool on) = 0;
    virtual bool GetRTPlayRecord() = 0;
    virtual void SetPBPlayRecord(bool on) = 0;
    virtual bool GetPBPlayRecord() = 0;
    virtual void SetRTPlayRecordAVI(bool on) = 0;
    virtual bool GetRTPlayRecordAVI() = 0;
    virtual void SetPBPlayRecordAVI(bool on) = 0;
    virtual bool GetPBPlayRecordAVI() = 0;
    virtual void SetPlayRecordLOC(bool on) = 0;
    virtual bool GetPlayRecordLOC() = 0;
    virtual void SetRTPlayAutoPage(bool on) = 0;
    virtual bool GetRTPlayAutoPage() = 0;
    virtual void SetPlayAudio(bool on) = 0;
    virtual bool GetPlayAudio() = 0;
    // 0 one audio switch for all windows, 1 audio follows the active window.
    virtual void SetAudioMode(int mode) = 0;
    virtual int GetAudioMode() = 0;
    // Talk-back: 0 off, 1 the active camera, any other every camera.
    virtual void SetPlayMic(int mode) = 0;
    virtual int GetPlayMic() = 0;
    // The window count chosen per mode (stored), and the one in use (not stored).
    virtual void SetRTLayout(int layout) = 0;
    virtual int GetRTLayout() = 0;
    virtual void SetRTLayoutCurrent(int layout) = 0;
    virtual int GetRTLayoutCurrent() = 0;
    virtual void SetPBLayout(int layout) = 0;
    virtual int GetPBLayout() = 0;
    virtual void SetPBLayoutCurrent(int layout) = 0;
    virtual int GetPBLayoutCurrent() = 0;
    virtual void SetPBLocalLayout(int layout) = 0;
    virtual int GetPBLocalLayout() = 0;
    virtual void SetPBLocalLayoutCurrent(int layout) = 0;
    virtual int GetPBLocalLayoutCurrent() = 0;
    // The option of unbuffered live play.
    virtual void SetPlayRTRealtime(bool on) = 0;
    virtual int GetPlayRTRealtime() = 0;
    // Frames take their time from the header the camera put in front of the picture.
    virtual void SetRTVideoTime(bool on) = 0;
    virtual bool GetRTVideoTime() = 0;
    virtual void SetPBVideoTime(bool on) = 0;
    virtual bool GetPBVideoTime() = 0;
    virtual void SetPBDownPlaySpeed(int speed) = 0;
};
