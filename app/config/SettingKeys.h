#pragma once
// The names of the stored settings: element names of the settings document and value names of
// the legacy registry key alike, plus the two registry key paths.
namespace SettingKeys {

inline constexpr const wchar_t kRunKeyPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const wchar_t kLegacyKeyPath[] = L"Software\\Zelk\\Optivra-10";

inline constexpr const char kValueAttribute[] = "value";
inline constexpr const char kIdAttribute[] = "id";

// Names of the legacy registry layout only; the settings element binds none of them.
inline constexpr const wchar_t kCameraConfig[] = L"CameraConfig";
inline constexpr const wchar_t kCamNameConfig[] = L"CamNameConfig";
inline constexpr const wchar_t kHotKey[] = L"HotKey";
inline constexpr const wchar_t kPresetLayout[] = L"PresetLayout";
inline constexpr const wchar_t kPresetLayoutID[] = L"PresetLayoutID";
inline constexpr const wchar_t kPresetLayoutName[] = L"PresetLayoutName";
inline constexpr const wchar_t kLayoutCount[] = L"LayoutCount";
inline constexpr const wchar_t kCheck[] = L"Check";
inline constexpr const wchar_t kCameraCount[] = L"CameraCount";
inline constexpr const wchar_t kIndex[] = L"Index";
inline constexpr const wchar_t kCameraName[] = L"CameraName";
inline constexpr const wchar_t kCameraID[] = L"CameraID";

// List keys of the settings element; the registry migration reads subkeys of the same names.
inline constexpr const wchar_t kPBLocalPath[] = L"PBLocalPath";
inline constexpr const wchar_t kAVISourPath[] = L"AVISourPath";
inline constexpr const wchar_t kServerConfig[] = L"ServerConfig";
inline constexpr const wchar_t kPortConfig[] = L"PortConfig";
inline constexpr const wchar_t kUserConfig[] = L"UserConfig";
inline constexpr const wchar_t kPassConfig[] = L"PassConfig";
inline constexpr const wchar_t kLoginConfig[] = L"LoginConfig";
inline constexpr const wchar_t kHotKeyID[] = L"HotKeyID";
inline constexpr const wchar_t kHotKeyModifiers[] = L"HotKeyModifiers";
inline constexpr const wchar_t kHotKeyVirtualKey[] = L"HotKeyVirtualKey";
inline constexpr const wchar_t kLocalCamera[] = L"LocalCamera";

}  // namespace SettingKeys

// The single-value keys, by how they are read and written:
// text keys with a plain read and write,
#define ZELK_TEXT_SETTINGS(X)                                                                    \
    X(LoginServer)                                                                               \
    X(LoginUser)                                                                                 \
    X(LoginPass)                                                                                 \
    X(ImageFTPServer) X(ImageFTPPath) X(ImageFTPUser) X(ImageFTPPass) X(SnapShotPath) X(DDNSURL) \
        X(RecordPath) X(AutoRecordPath) X(AVIDestPath) X(ComDevice)
// text keys whose read fills an output and always succeeds,
#define ZELK_SOUND_SETTINGS(X) \
    X(AlarmAudioCamera) X(AlarmAudioLinestate) X(AlarmAudioNVRanalyze) X(AlarmAudioNVRhardware)
// integer and flag keys with a plain read and write,
#define ZELK_INT_SETTINGS(X)                                                                                \
    X(LoginPort)                                                                                            \
    X(LoginSavePass)                                                                                        \
    X(LoginReplace)                                                                                         \
    X(ImageFTPPort) X(ImageFTPSavePass) X(ImageUpdateShowCameraValid) X(Conn80Port) X(BufferType)           \
        X(SnapShotType) X(RecordReserveDay) X(RecordPolicy) X(RecordAudio) X(AutoRecordTime) X(AVIStandard) \
            X(ShowOnlineCamera) X(ShowValidCamera) X(AutoPageTime) X(DirectShowMode) X(VideoPTZCtl)         \
                X(RTLayout) X(PBDownRecordType) X(HideControl) X(Maximize) X(FullScreen)                    \
                    X(PresetLayoutEnable) X(Lock) X(SaveCameraPass) X(SessionMode) X(AlarmMotion)           \
                        X(AlarmPlat) X(AlarmPlatPort) X(AlarmPop) X(AlarmAudio)
// integer keys whose read answers a fixed value (name, value stored by the read; 0: no value),
#define ZELK_FIXED_SETTINGS(X)                                                                              \
    X(ConnectType, 0)                                                                                       \
    X(DirectShow, 1)                                                                                        \
    X(DigitalZoom, 1)                                                                                       \
    X(PBLayout, 1) X(PBLocalLayout, 1) X(PlayMode, 1) X(PBSource, 2) X(PBPlayType, 1) X(PBLocalPlayType, 1) \
        X(PBDownPlayType, 1)
// and integer pairs read and written together (pair name, first key, second key).
#define ZELK_PAIR_SETTINGS(X)                   \
    X(PlanShutDown, PlanShutDown, ShutDownTime) \
    X(AutoSearchCamera, AutoSearchCamera, ResearchTime) X(AutoRunPelco, AutoRunPelco, ComIndex)
