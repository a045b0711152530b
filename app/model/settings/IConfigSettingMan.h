/*
 * Defines how the program's settings are read, changed and followed. Each sink stands for one kind
 * of change, and the manager interface at the end inherits one observable per sink and adds the
 * accessors. Apart from the buffer type, a callback carries no value, so a sink asks the manager
 * for the current one. Settings such as the login and the image FTP server have no sink here, so
 * code that shows them has to read them again when it needs them.
 */
#pragma once
// The typed settings: read once from the settings store when built, held in memory, written
// through on every change. Each change event is one observable base; a sink registers on the base
// of its event.
#include <string>
#include <vector>

#include "base/ZelkObservable.h"

// The accessor pair that goes with this event spells the name out: SetConnectType and
// GetConnectType.
struct IConnTypeSink {
    virtual void OnConnType() = 0;
};
// Carries no old value, unlike IBufferTypeSink. There is only one buffer type accessor pair, so a
// sink that must know what was replaced needs the other event.
struct IBufferTypeExSink {
    virtual void OnBufferTypeEx() = 0;
};
// GetBufferType returns a single value, so the previous one can reach a sink only through this
// argument. It is the one callback here with a parameter, and a handler must not take it for the
// new type.
struct IBufferTypeSink {
    virtual void OnBufferType(int oldBufferType) = 0;
};
// The folder is read with GetRecordPath, whose create flag the handler has to choose deliberately:
// a sink that only displays the path has no need to ask for creation.
struct IRecordPathSink {
    virtual void OnRecordPath() = 0;
};
// The value behind this event is counted in days, while the automatic recording time and the page
// time are in seconds.
struct IRecordReserveDaySink {
    virtual void OnRecordReserveDay() = 0;
};
struct IRecordPolicySink {
    virtual void OnRecordPolicy() = 0;
};
// The two accessors stand far apart in the interface: GetRecordAudio is with the recording
// settings, SetRecordAudio near the end.
struct IRecordAudioSink {
    virtual void OnRecordAudio() = 0;
};
// Automatic recordings have a folder setting of their own. A sink that follows both folders must
// register for this event and for IRecordPathSink.
struct IAutoRecordPathSink {
    virtual void OnAutoRecordPath() = 0;
};
// GetAutoRecordTime gives seconds, so a sink that feeds a millisecond timer must multiply: 30
// becomes 30000.
struct IAutoRecordTimeSink {
    virtual void OnAutoRecordTime() = 0;
};
struct IDDNSURLSink {
    virtual void OnDDNSURL() = 0;
};
// The setting is a whole list of folders and the callback names none of them, so a sink should
// replace its copy with GetPBLocalPaths rather than patch one entry.
struct IPBLocalPathSink {
    virtual void OnPBLocalPath() = 0;
};
// As with the local playback folders, the setting is a list. The destination in IAVIDestPathSink
// is a single folder, so the two handlers cannot share one way of reading.
struct IAVISourPathSink {
    virtual void OnAVISourPath() = 0;
};
struct IAVIDestPathSink {
    virtual void OnAVIDestPath() = 0;
};
struct IAVIStandardSink {
    virtual void OnAVIStandard() = 0;
};
// The page time is in seconds. A timer already running with the old interval has to be restarted
// by the sink, as the event brings no value with it.
struct IAutoPageTimeSink {
    virtual void OnAutoPageTime() = 0;
};
// Despite the name, the setting is a switch and not a port number: GetConn80Port returns a bool.
struct IConn80PortSink {
    virtual void OnConn80Port() = 0;
};
// Reports the switch only. The mode is a separate integer with its own event, so code that depends
// on both registers for both.
struct IDirectShowSink {
    virtual void OnDirectShow() = 0;
};
struct IDirectShowModeSink {
    virtual void OnDirectShowMode() = 0;
};
struct IDigitalZoomSink {
    virtual void OnDigitalZoom() = 0;
};
// The accessors are spelt without the "r", SetVideoPTZCtl and GetVideoPTZCtl, so a text search for
// the sink's name misses them.
struct IVideoPTZCtrlSink {
    virtual void OnVideoPTZCtrl() = 0;
};
// The interface has three hide-control switches, but the remote and local playback ones have no
// sink of their own. A handler should read the getter that fits its play mode.
struct IHideControlSink {
    virtual void OnHideControl() = 0;
};
// The matching getter has a longer name, GetImageUpdateShowCameraValid.
struct IImageUpdateValidSink {
    virtual void OnImageUpdateValid() = 0;
};
// Concerns SetAutoRun. The similarly named SetAutoRunPelco, which takes a switch and a COM index,
// has no sink.
struct IAutoRunSink {
    virtual void OnAutoRun() = 0;
};
// Mode and time are set by one call and share this event. GetPlanShutdown returns both at once, so
// a handler should take the pair and not combine a new mode with a remembered time.
struct IPlanShutdownSink {
    virtual void OnPlanShutdown() = 0;
};
struct IAutoSearchCameraSink {
    virtual void OnAutoSearchCamera() = 0;
};
// The closest accessor is GetResearchTime. Its setter takes a code, so the number must not be used
// directly as seconds or minutes.
struct IAutoSearchCameraTimeSink {
    virtual void OnAutoSearchCameraTime() = 0;
};
// The value is a mask although the event speaks of enabling. Handlers should test bits: a mask of
// 6 has two bits set and equals neither 0 nor 1.
struct IAlarmMotionEnableSink {
    virtual void OnAlarmMotionEnable() = 0;
};
// SetAlarmPlat changes the switch and the port together, but they are read by two getters. A
// listener bound to the port must compare GetAlarmPlatPort too, even when the switch looks
// unchanged.
struct IAlarmPlatEnableSink {
    virtual void OnAlarmPlatEnable() = 0;
};
// The setting is an int and not a bool, so test it against zero.
struct IAlarmPopEnableSink {
    virtual void OnAlarmPopEnable() = 0;
};
// Covers the sound switch alone; the choice of sound files is reported by the four events that
// follow.
struct IAlarmAudioEnableSink {
    virtual void OnAlarmAudioEnable() = 0;
};
// The setting is a file name for this one alarm source. Each of the four sources has its own file
// and event, so a player that caches sounds reloads just the one concerned.
struct IAlarmAudioCameraSink {
    virtual void OnAlarmAudioCamera() = 0;
};
struct IAlarmAudioLinestateSink {
    virtual void OnAlarmAudioLinestate() = 0;
};
struct IAlarmAudioNVRanalyzeSink {
    virtual void OnAlarmAudioNVRanalyze() = 0;
};
struct IAlarmAudioNVRhardwareSink {
    virtual void OnAlarmAudioNVRhardware() = 0;
};

// Every base is a separate observable, so a class that listens to several events registers once on
// each, and a call to a member they share, such as Notify, must name its base or the compiler
// finds it ambiguous. A new event needs its sink above, a base in this list and an implementation
// in the concrete manager. The callbacks all have different names, which lets one class implement
// many sinks without one method answering two events.
class IConfigSettingMan : public zelk::IZelkObservable<IConnTypeSink>,
                          public zelk::IZelkObservable<IBufferTypeExSink>,
                          public zelk::IZelkObservable<IBufferTypeSink>,
                          public zelk::IZelkObservable<IRecordPathSink>,
                          public zelk::IZelkObservable<IRecordReserveDaySink>,
                          public zelk::IZelkObservable<IRecordPolicySink>,
                          public zelk::IZelkObservable<IRecordAudioSink>,
                          public zelk::IZelkObservable<IAutoRecordPathSink>,
                          public zelk::IZelkObservable<IAutoRecordTimeSink>,
                          public zelk::IZelkObservable<IDDNSURLSink>,
                          public zelk::IZelkObservable<IPBLocalPathSink>,
                          public zelk::IZelkObservable<IAVISourPathSink>,
                          public zelk::IZelkObservable<IAVIDestPathSink>,
                          public zelk::IZelkObservable<IAVIStandardSink>,
                          public zelk::IZelkObservable<IAutoPageTimeSink>,
                          public zelk::IZelkObservable<IConn80PortSink>,
                          public zelk::IZelkObservable<IDirectShowSink>,
                          public zelk::IZelkObservable<IDirectShowModeSink>,
                          public zelk::IZelkObservable<IDigitalZoomSink>,
                          public zelk::IZelkObservable<IVideoPTZCtrlSink>,
                          public zelk::IZelkObservable<IHideControlSink>,
                          public zelk::IZelkObservable<IImageUpdateValidSink>,
                          public zelk::IZelkObservable<IAutoRunSink>,
                          public zelk::IZelkObservable<IPlanShutdownSink>,
                          public zelk::IZelkObservable<IAutoSearchCameraSink>,
                          public zelk::IZelkObservable<IAutoSearchCameraTimeSink>,
                          public zelk::IZelkObservable<IAlarmMotionEnableSink>,
                          public zelk::IZelkObservable<IAlarmPlatEnableSink>,
                          public zelk::IZelkObservable<IAlarmPopEnableSink>,
                          public zelk::IZelkObservable<IAlarmAudioEnableSink>,
                          public zelk::IZelkObservable<IAlarmAudioCameraSink>,
                          public zelk::IZelkObservable<IAlarmAudioLinestateSink>,
                          public zelk::IZelkObservable<IAlarmAudioNVRanalyzeSink>,
                          public zelk::IZelkObservable<IAlarmAudioNVRhardwareSink> {
public:
    virtual bool SetLoginServer(const std::wstring& text) = 0;
    virtual std::wstring GetLoginServer() = 0;
    virtual void SetLoginPort(int port) = 0;
    virtual int GetLoginPort() = 0;
    virtual bool SetLoginUser(const std::wstring& text) = 0;
    virtual std::wstring GetLoginUser() = 0;
    virtual bool SetLoginPass(const std::wstring& text) = 0;
    virtual std::wstring GetLoginPass() = 0;
    virtual void SetLoginSavePass(bool on) = 0;
    virtual bool GetLoginSavePass() = 0;
    virtual void SetLoginReplace(bool on) = 0;
    virtual bool GetLoginReplace() = 0;
    virtual bool SetImageFTPServer(const std::wstring& text) = 0;
    virtual std::wstring GetImageFTPServer() = 0;
    virtual void SetImageFTPPort(int port) = 0;
    virtual int GetImageFTPPort() = 0;
    virtual bool SetImageFTPPath(const std::wstring& text) = 0;
    virtual std::wstring GetImageFTPPath() = 0;
    virtual bool SetImageFTPUser(const std::wstring& text) = 0;
    virtual std::wstring GetImageFTPUser() = 0;
    virtual bool SetImageFTPPass(const std::wstring& text) = 0;
    virtual std::wstring GetImageFTPPass() = 0;
    virtual void SetImageFTPSavePass(bool on) = 0;
    virtual bool GetImageFTPSavePass() = 0;
    virtual void SetConnectType(int type) = 0;
    virtual int GetConnectType() = 0;
    virtual void SetBufferType(int type) = 0;
    virtual int GetBufferType() = 0;
    virtual bool SetSnapShotPath(const std::wstring& folder) = 0;
    virtual std::wstring GetSnapShotPath(bool create) = 0;
    virtual void SetSnapShotType(int type) = 0;
    virtual int GetSnapShotType() = 0;
    virtual bool SetRecordPath(const std::wstring& folder) = 0;
    virtual std::wstring GetRecordPath(bool create) = 0;
    virtual void SetRecordReserveDay(int days) = 0;
    virtual int GetRecordReserveDay() = 0;
    virtual void SetRecordPolicy(int policy) = 0;
    virtual int GetRecordPolicy() = 0;
    virtual bool GetRecordAudio() = 0;
    virtual bool SetAutoRecordPath(const std::wstring& folder) = 0;
    virtual std::wstring GetAutoRecordPath(bool create) = 0;
    virtual void SetAutoRecordTime(int seconds) = 0;
    virtual int GetAutoRecordTime() = 0;
    virtual std::wstring GetDDNSURL() = 0;
    virtual void SetPBLocalPaths(const std::vector<std::wstring>& folders) = 0;
    virtual std::vector<std::wstring> GetPBLocalPaths() = 0;
    virtual void SetAVISourPaths(const std::vector<std::wstring>& folders) = 0;
    virtual std::vector<std::wstring> GetAVISourPaths() = 0;
    virtual bool SetAVIDestPath(const std::wstring& folder) = 0;
    virtual std::wstring GetAVIDestPath(bool create) = 0;
    virtual void SetAVIStandard(bool on) = 0;
    virtual bool GetAVIStandard() = 0;
    virtual void SetAutoPageTime(int seconds) = 0;
    virtual int GetAutoPageTime() = 0;
    virtual void SetConn80Port(bool on) = 0;
    virtual bool GetConn80Port() = 0;
    virtual void SetHideVideo(bool on) = 0;
    virtual bool GetHideVideo() = 0;
    virtual void SetDirectShow(bool on) = 0;
    virtual bool GetDirectShow() = 0;
    virtual void SetDirectShowMode(int mode) = 0;
    virtual int GetDirectShowMode() = 0;
    virtual void SetVideoPTZCtl(bool on) = 0;
    virtual bool GetVideoPTZCtl() = 0;
    virtual void SetDigitalZoom(bool on) = 0;
    virtual bool GetDigitalZoom() = 0;
    virtual void SetHideControl(bool on) = 0;
    virtual bool GetHideControl() = 0;
    virtual void SetHideControlPBTele(bool on) = 0;
    virtual bool GetHideControlPBTele() = 0;
    virtual void SetHideControlPBLocal(bool on) = 0;
    virtual bool GetHideControlPBLocal() = 0;
    virtual void SetImageUpdateShowCameraValid(bool on) = 0;
    virtual bool GetImageUpdateShowCameraValid() = 0;
    virtual void SetAutoRun(bool on) = 0;
    virtual bool GetAutoRun() = 0;
    virtual void SetPlanShutdown(int mode, int time) = 0;
    virtual void GetPlanShutdown(int& mode, int& time) = 0;
    virtual void SetMaximize(bool on) = 0;
    virtual bool GetMaximize() = 0;
    virtual void SetFullScreen(bool on) = 0;
    virtual bool GetFullScreen() = 0;
    virtual void SetLock(bool on) = 0;
    virtual bool GetLock() = 0;
    virtual void SetSaveCameraPass(bool on) = 0;
    virtual bool GetSaveCameraPass() = 0;
    virtual void SetAutoSearchCamera(bool on) = 0;
    virtual bool GetAutoSearchCamera() = 0;
    virtual void SetResearchTime(int code) = 0;
    virtual int GetResearchTime() = 0;
    virtual bool SetCameraPass(int cameraId, const std::wstring& password) = 0;
    virtual std::wstring GetCameraPass(int cameraId) = 0;
    virtual void SetAutoRunPelco(bool on, int comIndex) = 0;
    virtual void GetAutoRunPelco(bool& on, int& comIndex) = 0;
    // The device file behind the keyboard's stored port ("COMn" is /dev/ttyS(n-1) without one).
    virtual bool SetComDevice(const std::wstring& path) = 0;
    virtual std::wstring GetComDevice() = 0;
    virtual void SetSessionModeBit0(bool on) = 0;
    virtual bool GetSessionModeBit0() = 0;
    virtual void SetSessionModeBit1(bool on) = 0;
    virtual bool GetSessionModeBit1() = 0;
    virtual void SetAlarmMotion(int mask) = 0;
    virtual int GetAlarmMotion() = 0;
    virtual void SetAlarmPlat(int enable, int port) = 0;
    virtual int GetAlarmPlat() = 0;
    virtual int GetAlarmPlatPort() = 0;
    virtual void SetAlarmPop(int on) = 0;
    virtual int GetAlarmPop() = 0;
    virtual void SetAlarmAudio(int on) = 0;
    virtual int GetAlarmAudio() = 0;
    virtual bool SetAlarmAudioCamera(const std::wstring& file) = 0;
    virtual bool SetAlarmAudioLinestate(const std::wstring& file) = 0;
    virtual bool SetAlarmAudioNVRanalyze(const std::wstring& file) = 0;
    virtual bool SetAlarmAudioNVRhardware(const std::wstring& file) = 0;
    virtual std::wstring GetAlarmAudioCamera() = 0;
    virtual std::wstring GetAlarmAudioLinestate() = 0;
    virtual std::wstring GetAlarmAudioNVRanalyze() = 0;
    virtual std::wstring GetAlarmAudioNVRhardware() = 0;
    virtual void SetRecordAudio(bool on) = 0;
    virtual bool SetDDNSURL(const std::wstring& url) = 0;
};
