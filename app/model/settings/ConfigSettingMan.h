/*
 * Holds a program's settings in memory, covering login, image upload, recording, playback, display
 * and alarms, and tells listeners about changes to them. Catalogue settings are stored in arrays,
 * one array per kind of value, and an enumerator of the matching kind is the index into its array.
 * The private helpers take that enumerator, so one helper can serve many of the public setters and
 * getters. Settings that do not fit the catalogue have fields of their own. Events leave by a
 * separate path: the On methods go through one template, which packs a listener method and its
 * arguments into an operator and hands that to the observable for that listener type.
 */
#pragma once
#include <string>
#include <vector>

#include "app/config/DDNSURLMan.h"
#include "app/config/RegisterMan.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/settings/IConfigSettingMan.h"

// The settings of the catalogue by kind; each names a row of its kind's table and a held value.
namespace ConfigCatalogue {
// These values are array indexes, so they must run from 0 without gaps, and kIntCount must stay
// last because it sizes m_ints. As it stands kLoginPort is 0, kAlarmAudio is 31 and kIntCount is
// 32. Moving an entry changes its index, so its table row has to move with it. On/off settings are
// listed here too, since flags are kept as integers.
enum Int {
    kLoginPort,
    kLoginSavePass,
    kLoginReplace,
    kImageFTPPort,
    kImageFTPSavePass,
    kConnectType,
    kBufferType,
    kSnapShotType,
    kRecordReserveDay,
    kRecordPolicy,
    kRecordAudio,
    kAutoRecordTime,
    kAVIStandard,
    kAutoPageTime,
    kConn80Port,
    kDirectShow,
    kDirectShowMode,
    kVideoPTZCtl,
    kDigitalZoom,
    kHideControl,
    kImageUpdateShowCameraValid,
    kAutoRun,
    kMaximize,
    kFullScreen,
    kLock,
    kSaveCameraPass,
    kSessionMode,
    kAlarmMotion,
    kAlarmPlat,
    kAlarmPlatPort,
    kAlarmPop,
    kAlarmAudio,
    kIntCount
};
// Being a separate enum type stops a Text from being passed where a helper expects an Int, even
// though both start at 0. Plain strings and folders share this one list.
enum Text {
    kLoginServer,
    kLoginUser,
    kLoginPass,
    kImageFTPServer,
    kImageFTPPath,
    kImageFTPUser,
    kImageFTPPass,
    kSnapShotPath,
    kRecordPath,
    kAutoRecordPath,
    kAVIDestPath,
    kComDevice,
    kTextCount
};
enum Sound {
    kAlarmAudioCamera,
    kAlarmAudioLinestate,
    kAlarmAudioNVRanalyze,
    kAlarmAudioNVRhardware,
    kSoundCount
};
// Each value indexes two arrays, m_lists and m_listFollowsRecord, so a new list gets a slot in
// both once it is added before kListCount.
enum List { kPBLocalPath, kAVISourPath, kListCount };
}  // namespace ConfigCatalogue

// The built-in prefix of DDNS queries, used when no override file names another.
inline constexpr const wchar_t kDefaultDDNSURL[] = L"http://127.0.0.1/dozeriz/query.php?name=";

// Every public method except the constructor overrides a base declaration, so a new public setting
// has to be declared in the interface first. The compiler then rejects any signature here that
// drifts from it.
class CConfigSettingMan : public IConfigSettingMan, public ISingletonBase {
public:
    CConfigSettingMan(ITelvaneMan* telvaneMan, IRegisterMan* registerMan, IDDNSURLMan* ddnsURLMan);
    ~CConfigSettingMan() override;

    // Raising the events: each builds its operator and walks its observable.
    void OnConnType() override;
    void OnBufferTypeEx() override;
    // The only raise that takes an argument: the previous type has to be handed in, because the
    // held value cannot supply it once it has been overwritten.
    void OnBufferType(int oldBufferType) override;
    void OnRecordPath() override;
    void OnRecordReserveDay() override;
    void OnRecordPolicy() override;
    void OnRecordAudio() override;
    void OnAutoRecordPath() override;
    void OnAutoRecordTime() override;
    void OnDDNSURL() override;
    void OnPBLocalPath() override;
    void OnAVISourPath() override;
    void OnAVIDestPath() override;
    void OnAVIStandard() override;
    void OnAutoPageTime() override;
    void OnConn80Port() override;
    void OnDirectShow() override;
    void OnDirectShowMode() override;
    void OnDigitalZoom() override;
    void OnVideoPTZCtrl() override;
    void OnHideControl() override;
    void OnImageUpdateValid() override;
    void OnAutoRun() override;
    void OnPlanShutdown() override;
    void OnAutoSearchCamera() override;
    void OnAutoSearchCameraTime() override;
    void OnAlarmMotionEnable() override;
    void OnAlarmPlatEnable() override;
    void OnAlarmPopEnable() override;
    void OnAlarmAudioEnable() override;
    void OnAlarmAudioCamera() override;
    void OnAlarmAudioLinestate() override;
    void OnAlarmAudioNVRanalyze() override;
    void OnAlarmAudioNVRhardware() override;

    bool SetLoginServer(const std::wstring& text) override;
    // Text comes back by value, so editing the result leaves the held setting untouched; a change
    // has to go through the setter.
    std::wstring GetLoginServer() override;
    void SetLoginPort(int port) override;
    int GetLoginPort() override;
    bool SetLoginUser(const std::wstring& text) override;
    std::wstring GetLoginUser() override;
    bool SetLoginPass(const std::wstring& text) override;
    std::wstring GetLoginPass() override;
    void SetLoginSavePass(bool on) override;
    bool GetLoginSavePass() override;
    void SetLoginReplace(bool on) override;
    bool GetLoginReplace() override;
    bool SetImageFTPServer(const std::wstring& text) override;
    std::wstring GetImageFTPServer() override;
    void SetImageFTPPort(int port) override;
    int GetImageFTPPort() override;
    bool SetImageFTPPath(const std::wstring& text) override;
    std::wstring GetImageFTPPath() override;
    bool SetImageFTPUser(const std::wstring& text) override;
    std::wstring GetImageFTPUser() override;
    bool SetImageFTPPass(const std::wstring& text) override;
    std::wstring GetImageFTPPass() override;
    void SetImageFTPSavePass(bool on) override;
    bool GetImageFTPSavePass() override;
    void SetConnectType(int type) override;
    int GetConnectType() override;
    void SetBufferType(int type) override;
    int GetBufferType() override;
    bool SetSnapShotPath(const std::wstring& folder) override;
    std::wstring GetSnapShotPath(bool create) override;
    void SetSnapShotType(int type) override;
    int GetSnapShotType() override;
    bool SetRecordPath(const std::wstring& folder) override;
    std::wstring GetRecordPath(bool create) override;
    void SetRecordReserveDay(int days) override;
    int GetRecordReserveDay() override;
    void SetRecordPolicy(int policy) override;
    int GetRecordPolicy() override;
    bool GetRecordAudio() override;
    bool SetAutoRecordPath(const std::wstring& folder) override;
    std::wstring GetAutoRecordPath(bool create) override;
    void SetAutoRecordTime(int seconds) override;
    int GetAutoRecordTime() override;
    std::wstring GetDDNSURL() override;
    void SetPBLocalPaths(const std::vector<std::wstring>& folders) override;
    // The caller receives its own vector. Adding a folder therefore means reading the list,
    // changing the copy and passing the whole list back to the setter.
    std::vector<std::wstring> GetPBLocalPaths() override;
    void SetAVISourPaths(const std::vector<std::wstring>& folders) override;
    std::vector<std::wstring> GetAVISourPaths() override;
    bool SetAVIDestPath(const std::wstring& folder) override;
    std::wstring GetAVIDestPath(bool create) override;
    void SetAVIStandard(bool on) override;
    bool GetAVIStandard() override;
    void SetAutoPageTime(int seconds) override;
    int GetAutoPageTime() override;
    void SetConn80Port(bool on) override;
    bool GetConn80Port() override;
    void SetHideVideo(bool on) override;
    bool GetHideVideo() override;
    void SetDirectShow(bool on) override;
    bool GetDirectShow() override;
    void SetDirectShowMode(int mode) override;
    int GetDirectShowMode() override;
    void SetVideoPTZCtl(bool on) override;
    bool GetVideoPTZCtl() override;
    void SetDigitalZoom(bool on) override;
    bool GetDigitalZoom() override;
    void SetHideControl(bool on) override;
    bool GetHideControl() override;
    void SetHideControlPBTele(bool on) override;
    bool GetHideControlPBTele() override;
    void SetHideControlPBLocal(bool on) override;
    bool GetHideControlPBLocal() override;
    void SetImageUpdateShowCameraValid(bool on) override;
    bool GetImageUpdateShowCameraValid() override;
    void SetAutoRun(bool on) override;
    bool GetAutoRun() override;
    void SetPlanShutdown(int mode, int time) override;
    // Both results come back through the references, so the mode and its time are read in one
    // call, just as they are set in one.
    void GetPlanShutdown(int& mode, int& time) override;
    void SetMaximize(bool on) override;
    bool GetMaximize() override;
    void SetFullScreen(bool on) override;
    bool GetFullScreen() override;
    void SetLock(bool on) override;
    bool GetLock() override;
    void SetSaveCameraPass(bool on) override;
    bool GetSaveCameraPass() override;
    void SetAutoSearchCamera(bool on) override;
    bool GetAutoSearchCamera() override;
    // Takes a code, unlike SetAutoPageTime and SetAutoRecordTime, whose arguments are in seconds.
    void SetResearchTime(int code) override;
    int GetResearchTime() override;
    // No field of this class holds passwords by camera, so the camera id has to lead to storage
    // outside the object.
    bool SetCameraPass(int cameraId, const std::wstring& password) override;
    std::wstring GetCameraPass(int cameraId) override;
    void SetAutoRunPelco(bool on, int comIndex) override;
    void GetAutoRunPelco(bool& on, int& comIndex) override;
    bool SetComDevice(const std::wstring& path) override;
    std::wstring GetComDevice() override;
    void SetSessionModeBit0(bool on) override;
    bool GetSessionModeBit0() override;
    void SetSessionModeBit1(bool on) override;
    bool GetSessionModeBit1() override;
    void SetAlarmMotion(int mask) override;
    int GetAlarmMotion() override;
    // Enable and port are set together but read back through two getters, and each has its own
    // catalogue entry.
    void SetAlarmPlat(int enable, int port) override;
    int GetAlarmPlat() override;
    int GetAlarmPlatPort() override;
    void SetAlarmPop(int on) override;
    int GetAlarmPop() override;
    void SetAlarmAudio(int on) override;
    int GetAlarmAudio() override;
    bool SetAlarmAudioCamera(const std::wstring& file) override;
    bool SetAlarmAudioLinestate(const std::wstring& file) override;
    bool SetAlarmAudioNVRanalyze(const std::wstring& file) override;
    bool SetAlarmAudioNVRhardware(const std::wstring& file) override;
    std::wstring GetAlarmAudioCamera() override;
    std::wstring GetAlarmAudioLinestate() override;
    std::wstring GetAlarmAudioNVRanalyze() override;
    std::wstring GetAlarmAudioNVRhardware() override;
    void SetRecordAudio(bool on) override;
    bool SetDDNSURL(const std::wstring& url) override;

private:
    // Sink and Method are named by the caller, while Args is deduced from the call. Raising a
    // method with one int, for example, gives an operator of type COperator<Sink, Method, int>,
    // and raising one without arguments leaves the pack empty. Arguments are taken by value, so
    // the operator is built from copies and not from the caller's variables.
    template <class Sink, auto Method, class... Args>
    void Raise(Args... args) {
        // The qualified name picks the observable of this Sink, which an unqualified Notify could
        // not do among several observable bases. The operator is a temporary that dies at the end
        // of this statement, so it must not be kept for later use.
        zelk::IZelkObservable<Sink>::Notify(zelk::COperator<Sink, Method, Args...>(args...));
    }
    void ReadCatalogue();
    void SetInt(ConfigCatalogue::Int id, int value);
    void SetFlag(ConfigCatalogue::Int id, bool on);
    // Any nonzero number counts as on, so 1, 2 and -1 all read as true. The index is not checked:
    // id must be below kIntCount, which is itself one past the last slot.
    bool Flag(ConfigCatalogue::Int id) const { return m_ints[id] != 0; }
    bool SetText(ConfigCatalogue::Text id, const std::wstring& text);
    // Folders have no enum of their own, so the compiler accepts kLoginUser here as readily as
    // kRecordPath. Choosing an id that really names a folder is up to the calling method.
    bool SetFolder(ConfigCatalogue::Text id, const std::wstring& folder);
    std::wstring GetFolder(ConfigCatalogue::Text id, bool create);
    void SetList(ConfigCatalogue::List id, const std::vector<std::wstring>& folders);
    void FollowRecordFolder(bool raise);
    bool SetSound(ConfigCatalogue::Sound id, const std::wstring& file);
    void SetSessionModeBit(int bit, bool on);

    // These three pointers have no default value, unlike the number and flag fields below, so the
    // constructor must set them before anything uses them. They are plain pointers, so destroying
    // the members does not delete the managers.
    ITelvaneMan* m_telvaneMan;
    IRegisterMan* m_registerMan;
    IDDNSURLMan* m_ddnsURLMan;

    // The empty braces zero all 32 slots, so until a value is stored a number reads as 0 and a
    // flag as off.
    int m_ints[ConfigCatalogue::kIntCount] = {};
    std::wstring m_texts[ConfigCatalogue::kTextCount];
    std::wstring m_sounds[ConfigCatalogue::kSoundCount];
    std::vector<std::wstring> m_lists[ConfigCatalogue::kListCount];
    // Runs parallel to m_lists: the entry at an index belongs to the list at the same index. Both
    // start out false.
    bool m_listFollowsRecord[ConfigCatalogue::kListCount] = {};
    // Starts empty and sits outside m_texts, so the built-in prefix takes effect only once code
    // assigns it or falls back to it.
    std::wstring m_ddnsURL;
    // This field and those after it have no catalogue enumerator, so SetInt, SetFlag and Flag
    // cannot reach them and each needs handling of its own.
    int m_planShutdownMode = 0;
    int m_planShutdownTime = 0;
    bool m_autoSearchCamera = false;
    int m_researchTime = 5;
    bool m_autoRunPelco = false;
    int m_comIndex = 0;
    // Held only for this run.
    bool m_hideVideo = false;
    // These two start as true, whereas m_hideVideo and the kHideControl slot start as off.
    bool m_hideControlPBTele = true;
    bool m_hideControlPBLocal = true;
};
