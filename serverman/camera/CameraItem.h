/*
 * Declares the interface through which the rest of the program reads and drives one camera, and
 * the class that holds the camera's data behind it. Most getters just return a member, so they
 * answer at once from what was last stored. The Apply... and On... methods are the way in for news
 * from outside, and the query and refresh calls only return a bool, so a caller reads a result
 * later through a getter. Two connections shape the state: the command connection, held as
 * m_handle, and the media connection, which counts as up only while that handle is non-zero. Live
 * and playback each have their own flags, and the protected helpers derive from them what is being
 * asked for.
 */
#pragma once
// The tree's record of one camera: identity, what its server reported, camera and media state,
// live and record quality, its live or playback stream and the commands it takes. Every stored
// change becomes one camera event on the facade's item sink.
#include <cstdint>
#include <string>

#include "base/MediaFrame.h"
#include "serverman/ServerManSinks.h"
#include "serverman/camera/CameraRules.h"
#include "serverman/server/ServerItem.h"

namespace ServerConn {
// Forward declarations are enough here because these types appear only as pointers or references.
// Code that reads their fields must include the full definitions itself.
class IMediaServer;
struct MediaFrameInfo;
struct MSCameraStatus;
struct MSRecordQuality;
struct MSPresetSchedule;
struct IntraMailInfo;
struct IntraTMALInfo;
struct IntraTestCommand;
}  // namespace ServerConn

namespace ServerMan {

class CServerManInst;

// The fixed uint32_t base matches m_cameraState and the uint32_t that GetCameraState returns, so
// the names compare directly with the getter's result. Going from a number back to the enum needs
// a cast. A new item's state field starts at 0, which is kCameraNone.
enum CameraState : uint32_t {
    kCameraNone = 0,
    kCameraOnline = 1,
    kCameraDisconnected = 2,
    kCameraOffline = 3,
    kCameraConnectFailed = 4,
};

// The numbers are written out and have gaps (4 to 6 and 9 carry no name), so keep them explicit
// when adding a name: relying on automatic numbering would shift the later values. The state is
// stored as a plain uint32_t, which can also hold a number without a name here.
enum MediaState : uint32_t {
    kMediaNone = 0,
    kMediaPlaying = 1,
    kMediaPlayFailed = 2,
    kMediaNoPrivilege = 3,
    kMediaConnecting = 7,
    kMediaConnectFailed = 8,
    kMediaPlaybackForbidden = 10,
};

// What StartPlayback plays: mode 1 or 2, record type, speed code and the three times.
struct PlaybackRequest {
    // Mode 1 and speed 1 are also the starting values of m_playMode and m_playSpeed, so a request
    // left at its defaults agrees with a fresh item.
    uint32_t playMode = 1;
    uint8_t recordType = 0;
    uint32_t playSpeed = 1;
    TimeValue begin;
    TimeValue end;
    TimeValue position;
};

// Firmware update as the caller gives it; null texts count as empty.
struct ImageUpdateParam {
    // These are bare pointers and the struct copies nothing, so the caller must keep the texts
    // alive for the whole UpdateImage call.
    const wchar_t* text1 = nullptr;
    const wchar_t* address = nullptr;
    uint16_t port = 0;
    const wchar_t* text2 = nullptr;
    const wchar_t* text3 = nullptr;
    const wchar_t* text4 = nullptr;
};

// A preset to go to, set or clear.
struct PresetParam {
    int32_t number = 0;
    const wchar_t* name = nullptr;
};

// Single-frame stepping.
constexpr uint32_t kPlaySpeedStep = 256;
// Receive buffer sizes are capped here.
constexpr uint32_t kMaxBufferSize = 0xF00000;

// Apart from the destructor, every method is pure virtual, so adding one here leaves each
// implementing class abstract until it overrides it too.
class ICameraItem {
public:
    // Being virtual, it lets an item be deleted through an ICameraItem pointer and still run the
    // destructors of the derived classes, which hold strings.
    virtual ~ICameraItem() = default;
    virtual uint32_t GetCameraKey() = 0;
    virtual uint32_t GetCameraID() = 0;
    virtual uint32_t GetCameraExInfo() = 0;
    virtual uint32_t GetCameraMSExInfo() = 0;
    virtual uint32_t GetCameraPriExInfo() = 0;
    virtual uint32_t GetMSUserType() = 0;
    virtual uint32_t GetMSConnectMode() = 0;
    virtual uint32_t GetCameraType() = 0;
    virtual uint32_t GetCameraSubType() = 0;
    virtual uint32_t GetCameraCapability() = 0;
    virtual uint32_t GetCameraExCapability() = 0;
    virtual uint32_t GetCameraTypeParam() = 0;
    virtual uint32_t GetVideoMode() = 0;
    virtual uint32_t GetVideoParam1() = 0;
    virtual uint32_t GetVideoParam2() = 0;
    virtual uint32_t GetVideoParam3() = 0;
    virtual uint32_t GetVideoStandard() = 0;
    virtual uint32_t GetOnlineParam() = 0;
    virtual uint32_t GetImageVersion1() = 0;
    virtual uint32_t GetImageVersion2() = 0;
    virtual uint32_t GetImageVersion3() = 0;
    virtual const wchar_t* GetCameraName() = 0;
    virtual const wchar_t* GetCameraSerial() = 0;
    virtual uint32_t GetCameraState() = 0;
    virtual uint32_t GetMediaState() = 0;
    virtual const CameraQuality* GetQuality() = 0;
    virtual const CameraQuality* GetRecordQuality() = 0;
    virtual bool SetCameraName(const wchar_t* name, uint8_t lock) = 0;
    virtual bool SetQuality(CameraQuality quality) = 0;
    virtual bool RefreshQuality() = 0;
    virtual bool RefreshRecordQuality() = 0;
    virtual bool UpdateImage(uint32_t option, const ImageUpdateParam* param) = 0;
    virtual bool RefreshMSExInfo() = 0;
    virtual bool RefreshDebugInfo() = 0;
    virtual const char* GetCameraDebugInfo() = 0;
    virtual bool HasCommandConn() = 0;
    virtual bool IsMediaConnected() = 0;
    virtual const ServerConn::ConnAddressInfo* GetCommandPeerAddress() = 0;
    virtual const ServerConn::ConnAddressInfo* GetCommandLocalAddress() = 0;
    virtual const ServerConn::ConnAddressInfo* GetMediaPeerAddress() = 0;
    virtual const ServerConn::ConnAddressInfo* GetMediaLocalAddress() = 0;
    virtual int32_t GetServerConnectKind() = 0;
    virtual const ServerAddressInfo* GetServerAddress() = 0;
    virtual const ConnServerParam* GetConnServerParam() = 0;
    virtual bool SetMediaType(uint32_t type) = 0;
    virtual bool CloseMedia() = 0;
    virtual uint32_t GetMediaType() = 0;
    virtual bool SearchRecordTime() = 0;
    virtual bool SearchRecordDate() = 0;
    virtual bool SearchRecordHour(uint32_t date) = 0;
    virtual bool SearchRecordMinute(uint32_t date, uint32_t hour) = 0;
    virtual bool StartPlayback(const PlaybackRequest* request, uint8_t option) = 0;
    virtual bool StartRealTime() = 0;
    virtual bool StartPlaybackEx(const PlaybackRequest* request) = 0;
    virtual bool StartRealTimeEx(uint8_t option) = 0;
    virtual bool StopMedia() = 0;
    virtual bool SeekPlayback(const TimeValue* position) = 0;
    virtual bool SetPlaybackRange(const TimeValue* begin, const TimeValue* end,
                                  const TimeValue* position) = 0;
    virtual bool PausePlayback() = 0;
    virtual bool ResumePlayback() = 0;
    virtual bool StepPlayback() = 0;
    virtual bool SetPlayMode(uint32_t mode) = 0;
    virtual bool SetPlaySpeed(uint32_t speed) = 0;
    virtual bool SetAudio(uint8_t on) = 0;
    virtual bool SetTalk(uint8_t on) = 0;
    virtual bool SetBufferSize(uint32_t bytes) = 0;
    virtual bool SetConnType(uint32_t type) = 0;
    virtual bool IsRealTimeStarted() = 0;
    virtual bool IsRealTime() = 0;
    virtual bool IsPlaybackStarted() = 0;
    virtual bool IsPlayback() = 0;
    virtual bool IsPaused() = 0;
    virtual uint32_t GetPlayMode() = 0;
    virtual uint32_t GetPlaySpeed() = 0;
    virtual TimeValue GetPlayPosition() = 0;
    virtual TimeValue GetPlayBegin() = 0;
    virtual TimeValue GetPlayEnd() = 0;
    virtual uint8_t GetAudio() = 0;
    virtual uint8_t GetTalk() = 0;
    virtual uint32_t GetBufferSize() = 0;
    virtual uint32_t GetConnType() = 0;
    virtual bool SendMediaRequest68(uint32_t value) = 0;
    virtual bool SendTalkData(const uint8_t* data, uint32_t length) = 0;
    // Commands; false without a command connection.
    virtual bool PTZControl(uint32_t command, uint32_t speed1, uint32_t speed2) = 0;
    virtual bool PresetControl(uint32_t command, const PresetParam* preset) = 0;
    virtual bool PTZPosControl(uint32_t kind, const PTZPosition* position) = 0;
    virtual bool OnlineCommand257() = 0;
    virtual bool OnlineCommand80000004() = 0;
    virtual bool OnlineCommand80000004Ex() = 0;
    virtual bool OnlineCommand80000002() = 0;
    virtual bool GetControlDO() = 0;
    virtual bool SetControlDO(const ControlDO* control) = 0;
    virtual bool OnlineCommand80000020() = 0;
    virtual bool QueryPresetSchedule() = 0;
    virtual bool SetPresetSchedule(const ServerConn::MSPresetSchedule* schedule) = 0;
    virtual bool QueryValueLimit() = 0;
    virtual bool SetValueLimit(uint32_t value) = 0;
    virtual bool GetValueLimit(uint32_t* value, uint32_t* maximum) = 0;
    virtual bool SendOnlineCommand(const OnlineCommandRecord* record) = 0;
    // Texts of the last mail-information answer, 0 to 3; null for any other index.
    virtual const char* GetIntraText(uint32_t index) = 0;
    virtual bool QueryMailInfo() = 0;
    virtual bool QueryNTPInfo() = 0;
    virtual bool QueryTmalInfo() = 0;
    virtual bool SetTmalInfo(const ServerConn::IntraTMALInfo* info) = 0;
    virtual bool SendLinuxTestCmd(const ServerConn::IntraTestCommand* command) = 0;
    virtual uint32_t GetMediaTypeEx() = 0;
    virtual ServerConn::IMediaServer* GetMediaServer() = 0;
};

// This class is still abstract. It leaves GetServerConnectKind, GetServerAddress,
// GetConnServerParam, SetMediaType, CloseMedia, GetMediaTypeEx and GetMediaServer to a derived
// class, so it cannot be created by itself. That is also why the helpers and fields below are
// protected and not private: a derived class works on the same state.
class CCameraItem : public ICameraItem {
public:
    // m_inst, m_key, m_cameraId and m_type have no default initialiser, so the constructor has to
    // set all four. The other plain fields already have a starting value at their declaration.
    CCameraItem(uint32_t key, uint32_t cameraId, uint32_t cameraType, const wchar_t* name,
                const wchar_t* serial, CServerManInst* inst);

    uint32_t GetCameraKey() override { return m_key; }
    uint32_t GetCameraID() override { return m_cameraId; }
    uint32_t GetCameraExInfo() override { return m_dsExInfo; }
    uint32_t GetCameraMSExInfo() override { return m_msExInfo; }
    uint32_t GetCameraPriExInfo() override { return m_priExInfo; }
    uint32_t GetMSUserType() override { return m_msUserType; }
    uint32_t GetMSConnectMode() override { return m_msConnectMode; }
    uint32_t GetCameraType() override { return m_type; }
    uint32_t GetCameraSubType() override { return m_subType; }
    uint32_t GetCameraCapability() override { return m_capability; }
    uint32_t GetCameraExCapability() override { return m_exCapability; }
    uint32_t GetCameraTypeParam() override { return m_typeParam; }
    uint32_t GetVideoMode() override { return m_videoMode; }
    // The method names count from 1 and the array from 0, so GetVideoParam3 reads m_videoParam[2].
    // The image version getters are shifted in the same way.
    uint32_t GetVideoParam1() override { return m_videoParam[0]; }
    uint32_t GetVideoParam2() override { return m_videoParam[1]; }
    uint32_t GetVideoParam3() override { return m_videoParam[2]; }
    uint32_t GetVideoStandard() override { return m_videoStandard; }
    uint32_t GetOnlineParam() override { return m_onlineParam; }
    uint32_t GetImageVersion1() override { return m_imageVersion[0]; }
    uint32_t GetImageVersion2() override { return m_imageVersion[1]; }
    uint32_t GetImageVersion3() override { return m_imageVersion[2]; }
    // The pointer belongs to the stored string and can become invalid as soon as the name is
    // changed, so a caller that needs the text for longer must copy it. The same goes for the
    // serial and the debug text.
    const wchar_t* GetCameraName() override { return m_name.c_str(); }
    const wchar_t* GetCameraSerial() override { return m_serial.c_str(); }
    uint32_t GetCameraState() override { return m_cameraState; }
    uint32_t GetMediaState() override { return m_mediaState; }
    // Hands out the address of the member itself. The pointer stays good as long as the item
    // lives, but the values behind it change with later updates, so copy the struct to compare old
    // with new.
    const CameraQuality* GetQuality() override { return &m_quality; }
    const CameraQuality* GetRecordQuality() override { return &m_recordQuality; }
    bool SetCameraName(const wchar_t* name, uint8_t lock) override;
    bool SetQuality(CameraQuality quality) override;
    bool RefreshQuality() override;
    bool RefreshRecordQuality() override;
    bool UpdateImage(uint32_t option, const ImageUpdateParam* param) override;
    bool RefreshMSExInfo() override;
    bool RefreshDebugInfo() override;
    const char* GetCameraDebugInfo() override { return m_debugInfo.c_str(); }
    // Zero is the value for no connection, and any other number counts as connected. Whatever ends
    // the connection has to put 0 back for this to turn false.
    bool HasCommandConn() override { return m_handle != 0; }
    // Both conditions are needed: if m_mediaConnected is still true when the handle is 0, the
    // answer is false. Code that looks at m_mediaConnected alone can therefore disagree with what
    // callers see.
    bool IsMediaConnected() override { return m_handle != 0 && m_mediaConnected; }
    const ServerConn::ConnAddressInfo* GetCommandPeerAddress() override;
    const ServerConn::ConnAddressInfo* GetCommandLocalAddress() override;
    const ServerConn::ConnAddressInfo* GetMediaPeerAddress() override;
    const ServerConn::ConnAddressInfo* GetMediaLocalAddress() override;
    uint32_t GetMediaType() override { return m_mediaType; }
    bool SearchRecordTime() override;
    bool SearchRecordDate() override;
    bool SearchRecordHour(uint32_t date) override;
    bool SearchRecordMinute(uint32_t date, uint32_t hour) override;
    bool StartPlayback(const PlaybackRequest* request, uint8_t option) override;
    bool StartRealTime() override;
    // The option byte belongs to the plain call for playback but to the Ex call for real time, so
    // the two pairs do not mirror each other.
    bool StartPlaybackEx(const PlaybackRequest* request) override;
    bool StartRealTimeEx(uint8_t option) override;
    bool StopMedia() override;
    bool SeekPlayback(const TimeValue* position) override;
    bool SetPlaybackRange(const TimeValue* begin, const TimeValue* end, const TimeValue* position) override;
    bool PausePlayback() override;
    bool ResumePlayback() override;
    bool StepPlayback() override;
    bool SetPlayMode(uint32_t mode) override;
    bool SetPlaySpeed(uint32_t speed) override;
    bool SetAudio(uint8_t on) override;
    bool SetTalk(uint8_t on) override;
    bool SetBufferSize(uint32_t bytes) override;
    bool SetConnType(uint32_t type) override;
    // Started and running are separate flags for live and for playback, and each has its own
    // getter. The helpers MediaRequested, InPlayback and NoBufferFlag look at m_realTime and
    // m_playback, not at the started flags.
    bool IsRealTimeStarted() override { return m_realTimeStarted; }
    bool IsRealTime() override { return m_realTime; }
    bool IsPlaybackStarted() override { return m_playbackStarted; }
    bool IsPlayback() override { return m_playback; }
    bool IsPaused() override { return m_paused; }
    uint32_t GetPlayMode() override { return m_playMode; }
    uint32_t GetPlaySpeed() override { return m_playSpeed; }
    // The times are stored as seconds and microseconds and turned into a TimeValue on each call.
    // The caller gets its own copy, which does not follow the stream.
    TimeValue GetPlayPosition() override { return PairToTime(m_position); }
    TimeValue GetPlayBegin() override { return PairToTime(m_begin); }
    TimeValue GetPlayEnd() override { return PairToTime(m_end); }
    uint8_t GetAudio() override { return m_audio; }
    uint8_t GetTalk() override { return m_talk; }
    uint32_t GetBufferSize() override { return m_bufferSize; }
    uint32_t GetConnType() override { return m_connType; }
    bool SendMediaRequest68(uint32_t value) override;
    bool SendTalkData(const uint8_t* data, uint32_t length) override;
    bool PTZControl(uint32_t command, uint32_t speed1, uint32_t speed2) override;
    bool PresetControl(uint32_t command, const PresetParam* preset) override;
    bool PTZPosControl(uint32_t kind, const PTZPosition* position) override;
    bool OnlineCommand257() override;
    bool OnlineCommand80000004() override;
    bool OnlineCommand80000004Ex() override;
    bool OnlineCommand80000002() override;
    bool GetControlDO() override;
    bool SetControlDO(const ControlDO* control) override;
    bool OnlineCommand80000020() override;
    bool QueryPresetSchedule() override;
    bool SetPresetSchedule(const ServerConn::MSPresetSchedule* schedule) override;
    bool QueryValueLimit() override;
    bool SetValueLimit(uint32_t value) override;
    bool GetValueLimit(uint32_t* value, uint32_t* maximum) override;
    bool SendOnlineCommand(const OnlineCommandRecord* record) override;
    // Because the index is unsigned, one comparison covers both ends: 3 gives the last text, 4
    // gives null, and a passed -1 becomes 4294967295 and gives null as well. Before anything is
    // stored, a valid index gives an empty text and not null.
    const char* GetIntraText(uint32_t index) override { return index < 4 ? m_intraTexts[index] : nullptr; }
    bool QueryMailInfo() override;
    bool QueryNTPInfo() override;
    bool QueryTmalInfo() override;
    bool SetTmalInfo(const ServerConn::IntraTMALInfo* info) override;
    bool SendLinuxTestCmd(const ServerConn::IntraTestCommand* command) override;

    // Updates from the owning server item.
    void ApplyCameraRecord(const std::wstring& name, const std::string& serial);
    // The length comes with the bytes here. ApplyCameraType and ApplyVideoMode take bare pointers
    // instead, so they cannot check the size and the caller must guarantee it.
    void ApplyMSExInfo(const uint8_t* bytes, uint32_t length);
    void ApplyCameraType(const uint8_t* flags20, uint32_t subType, uint32_t type, uint32_t typeParam);
    void ApplyVideoMode(const uint8_t* bytes13);
    void ApplyOnlineParam(uint32_t value);
    void ApplyImageVersion(uint32_t v1, uint32_t v2, uint32_t v3);
    void ApplyDebugInfo(const char* text);
    void SetCameraState(uint32_t state);
    void ApplyQuality(uint16_t bitrate, uint8_t resolution, uint8_t frameRate, uint8_t online);
    void ApplyRecordQuality(uint16_t bitrate, uint8_t resolution, uint8_t frameRate);
    // HasCommandConn and IsMediaConnected both depend on the handle, so attaching and detaching
    // change the answers of both.
    void AttachCommandHandle(int32_t handle);
    void DetachCommandHandle(uint32_t state);
    // After a camera list: ask the camera for what the client shows about it.
    void RefreshAfterList();
    void CheckMedia();
    void OnMediaConnect(bool connected);
    void OnMediaDisconnect();
    void OnPlayAnswer(int32_t status);
    void OnSpeedAnswer(int32_t status);
    void OnModeAnswer(int32_t status);
    void OnResetBuffer(uint32_t size);
    void OnMediaData(const ServerConn::MediaFrameInfo& frame);
    void OnPlaybackFinished();
    uint32_t GetMediaKind();
    void OnRecordTime(uint32_t beginSeconds, uint32_t endSeconds);
    // Only the day list carries a count. The hour and minute arrays arrive without a length, so
    // caller and receiver must agree on their size.
    void OnRecordDate(uint32_t count, const uint32_t* days);
    void OnRecordHour(uint32_t day, const uint8_t* hours);
    void OnRecordMinute(uint32_t day, uint32_t hour, const uint8_t* minutes);
    void OnUpdateImage(int32_t status, const void* reply);
    void OnPresetSchedule(int32_t status, const ServerConn::MSPresetSchedule* schedule);
    void OnOnlineCommandReply(const OnlineCommandRecord& record);
    void OnMailInfo(const ServerConn::IntraMailInfo& info);

protected:
    // Compare two pairs by seconds first and by micro only when the seconds are equal: 10 s and
    // 900000 is earlier than 11 s and 0.
    struct TimePair {
        uint32_t seconds = 0;
        uint32_t micro = 0;
    };
    // The ok flag lets a caller's time be refused, so test it before using the pair. PairToTime
    // has no such flag and cannot report a failure.
    static TimePair ToPair(const TimeValue& t, bool& ok);
    static TimeValue PairToTime(const TimePair& p);

    // A raw pointer that the implicit destructor does not release, so the instance must outlive
    // every use the item makes of it.
    CServerManInst* m_inst;

    // Media and quality of the media half.
    void StoreQuality(CameraQuality& stored, CameraQuality wanted, bool send, bool live);
    void Renormalise();
    void ApplyVideoStandard();
    void ClearRequest();
    void RecomputeDerived();
    // True only for live media with a non-zero option and a buffer size of 0. With option 1 and
    // size 0 it is true; with size 65536 or without m_realTime it is false.
    bool NoBufferFlag() const { return m_realTime && m_realTimeOption && m_bufferSize == 0; }
    void OpenMediaConnection();
    void SendMediaRequest();
    void StopRequest();
    void MediaReset(uint32_t state);
    void SetMediaState(uint32_t state);
    void SelectSource(bool onMedia);
    // The three flags are passed by reference and can be changed by the call. Set them before it,
    // and use their values from after it.
    void ApplyPrivileges(bool& playback, bool& audio, bool& talk);
    bool SearchAllowed();
    uint16_t ProtocolVersion();
    bool InPlayback() const { return m_playback; }
    // m_paused plays no part here, so pausing alone does not make a request count as gone.
    bool MediaRequested() const { return m_realTime || m_playback; }

    // Each row holds up to 32 characters and a terminating zero. GetIntraText returns the row
    // itself, so whatever fills it must cut longer text and keep that zero, or readers would run
    // on into the next row.
    char m_intraTexts[4][33] = {};
    uint32_t m_key;
    uint32_t m_cameraId;
    uint32_t m_type;
    uint32_t m_subType = 0;
    uint32_t m_dsExInfo = 0;
    uint32_t m_msExInfo = 0;
    uint32_t m_priExInfo = 0;
    uint32_t m_msUserType = 0;
    uint32_t m_msConnectMode = 0;
    uint32_t m_capability = 0;
    // Unlike the neighbouring fields this does not start at 0: bits 4 to 7 are set, so 240 is the
    // default until another value is stored.
    uint32_t m_exCapability = 0xF0;
    uint32_t m_typeParam = 0;
    uint32_t m_videoMode = 0;
    uint32_t m_videoParam[3] = {};
    uint32_t m_videoStandard = 0;
    // Kept apart from m_videoStandard, the field GetVideoStandard returns, so a value held here is
    // not visible to callers.
    uint32_t m_pendingStandard = 0;
    uint32_t m_onlineParam = 0;
    uint32_t m_imageVersion[3] = {};
    // Needed because both numbers below start at 0: without the flag, a real value of 0 would look
    // the same as one not yet learnt.
    uint8_t m_valueLimitKnown = 0;
    uint32_t m_limitValue = 0;
    uint32_t m_limitMaximum = 0;
    std::wstring m_name;
    std::string m_debugInfo;
    bool m_nameLocked = false;
    std::wstring m_serial;
    uint32_t m_cameraState = 0;
    uint32_t m_mediaState = 0;
    CameraQuality m_quality;
    CameraQuality m_recordQuality;
    bool m_qualityByUser = false;
    bool m_realTimeStarted = false;
    bool m_realTime = false;
    uint8_t m_realTimeOption = 0;
    bool m_playbackStarted = false;
    uint8_t m_playbackOption = 0;
    bool m_playback = false;
    bool m_paused = false;
    uint32_t m_playMode = 1;
    uint32_t m_playSpeed = 1;
    uint8_t m_recordType = 0;
    uint8_t m_audio = 0;
    uint8_t m_talk = 0;
    // Zero is a meaningful value and not just an unset one, since NoBufferFlag tests for it. The
    // largest size named in this header, kMaxBufferSize, is 15 * 1048576 = 15728640 bytes.
    uint32_t m_bufferSize = 0;
    TimePair m_begin;
    TimePair m_end;
    TimePair m_position;
    // The position is the last playback frame passed up, not one asked for.
    bool m_positionPassed = false;
    // A request that goes on from the last frame passed up is answered from a whole second or the
    // key frame before it: the frames up to that one are not passed up again.
    bool m_repeatsPassed = false;
    // The limit for those repeats. If the last frame passed up was at 100 s and 400000 and the
    // answer starts again at 100 s and 0, the frames up to 400000 are repeats and the next one
    // after it is new.
    TimePair m_passedThrough;
    // The calendar fields of the last media second: a stream's frames of one second share them.
    TimeValue m_frameTime;
    // Until this is true, m_frameTime holds no usable second. Once it is, a stream of 25 frames a
    // second needs one calendar conversion for each second instead of 25.
    bool m_frameTimeKnown = false;
    uint32_t m_connType = 2;
    // A connection being set up is tracked apart from one that is up. IsMediaConnected ignores
    // this flag and so stays false during the attempt.
    bool m_mediaConnecting = false;
    bool m_mediaConnected = false;
    bool m_playbackExtended = false;
    bool m_realTimeExtended = false;
    int32_t m_handle = 0;
    // This class has a getter for the type but leaves SetMediaType to a derived class, so 16 is
    // what callers see until other code stores something else.
    uint32_t m_mediaType = 16;
};

}  // namespace ServerMan
