/*
 * Keeps the state of one camera: its attributes, its quality settings and one media request,
 * either real-time or playback. Media control calls store what is wanted and send it once a
 * connection allows; SendMediaRequest rebuilds the whole request from the stored fields, which is
 * how a stream comes back after an outage. That path runs from AttachCommandHandle over CheckMedia
 * and OpenMediaConnection to OnMediaConnect. Server replies enter through the Apply and On
 * methods, which update the fields and tell the sink. m_handle is the command connection, with 0
 * for none, and sending anything depends on it.
 */
#include "serverman/camera/CameraItem.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/TextConv.h"
#include "serverconn/IntraCmd.h"
#include "serverconn/MSMediaBodies.h"
#include "serverconn/MediaData.h"
#include "serverconn/MediaServer.h"
#include "serverconn/MediaServerImp.h"
#include "serverconn/OnlineCmd.h"
#include "serverman/ServerManInstImp.h"
#include "serverman/TimeConv.h"
#include "serverman/server/ServerParser.h"

namespace ServerMan {
namespace {

// The speeds that StartPlayback and SetPlaySpeed accept; another value makes them fail before they
// change any state.
constexpr uint32_t kSpeedCodes[] = {1,  2,  4,   6,   8,   12,  16,  34,  36,  38, 40,
                                    44, 48, 240, 244, 248, 250, 252, 254, 255, 256};
// The part of kSpeedCodes that can be played in the extended form; RecomputeDerived makes that
// choice.
constexpr uint32_t kExtendedSpeeds[] = {1, 2, 4, 6, 8, 12, 16, 34, 36, 38, 40, 44, 48};

bool IsSpeedCode(uint32_t speed) {
    return std::find(std::begin(kSpeedCodes), std::end(kSpeedCodes), speed) != std::end(kSpeedCodes);
}
bool IsExtendedSpeed(uint32_t speed) {
    return std::find(std::begin(kExtendedSpeeds), std::end(kExtendedSpeeds), speed) !=
           std::end(kExtendedSpeeds);
}

// The request holds the speed in one byte: kPlaySpeedStep goes out as 0, and other codes up to 255
// keep their value. SendMediaRequest also takes a 0 from here as a reason not to use Request96.
uint8_t SpeedByte(uint32_t speed) {
    return speed == kPlaySpeedStep ? 0 : static_cast<uint8_t>(speed);
}

// Strict order by seconds, then microseconds: (10, 5) is earlier than (10, 6), but equal times are
// not earlier than each other. The range checks rely on this to accept the begin time and refuse
// the end time.
bool Earlier(uint32_t s1, uint32_t u1, uint32_t s2, uint32_t u2) {
    return s1 < s2 || (s1 == s2 && u1 < u2);
}

}  // namespace

// The key names the camera towards the sink, the camera id towards the server. Null texts become
// empty ones, since a std::wstring cannot be built from null.
CCameraItem::CCameraItem(uint32_t key, uint32_t cameraId, uint32_t cameraType, const wchar_t* name,
                         const wchar_t* serial, CServerManInst* inst)
    : m_inst(inst),
      m_key(key),
      m_cameraId(cameraId),
      m_type(cameraType),
      m_name(name == nullptr ? L"" : name),
      m_serial(serial == nullptr ? L"" : serial) {}

// ---- identity and attributes ----

bool CCameraItem::SetCameraName(const wchar_t* name, uint8_t lock) {
    std::wstring text = name == nullptr ? L"" : name;
    // An unchanged name ends here, without an event and before the lock is looked at.
    if (text == m_name)
        return true;
    // A name set with a lock stays: later calls without one are ignored but still return true, so
    // true does not prove that the name was taken.
    if (lock == 0 && m_nameLocked)
        return true;
    m_nameLocked = m_nameLocked || lock != 0;
    m_name = text;
    m_inst->Sink()->OnCameraRename(m_key);
    return true;
}

// The name goes in without a lock, so a record from the server cannot replace a locked name. The
// serial is replaced each time, without an event.
void CCameraItem::ApplyCameraRecord(const std::wstring& name, const std::string& serial) {
    m_serial = AnsiToWide(serial);
    SetCameraName(name.c_str(), 0);
}

void CCameraItem::ApplyMSExInfo(const uint8_t* bytes, uint32_t length) {
    // Bytes 4 to 15 of the reply entry, in the order that sets bits 0x1 ... 0x800.
    static constexpr struct {
        uint32_t byte;
        uint32_t bit;
    } kMap[] = {{4, 0x1},   {5, 0x2},   {7, 0x4},   {8, 0x8},    {9, 0x10},   {10, 0x20},
                {11, 0x40}, {12, 0x80}, {6, 0x100}, {13, 0x200}, {14, 0x400}, {15, 0x800}};
    // Bytes at or beyond length count as unset, so a short entry is not read past its end: with
    // length 8 only bytes 4 to 7 count, for 0x107 at most. Null bytes clear the whole word, which
    // DetachCommandHandle uses.
    uint32_t word = 0;
    if (bytes != nullptr)
        for (auto m : kMap)
            if (m.byte < length && bytes[m.byte] != 0)
                word |= m.bit;
    if (word == m_msExInfo)
        return;
    m_msExInfo = word;
    // Both flags are derived from the word just stored, so their old values must be taken before
    // RecomputeDerived runs.
    bool playbackBefore = m_playbackExtended;
    bool realTimeBefore = m_realTimeExtended;
    RecomputeDerived();
    // The flags decide the media kind that a running request was sent with. Once one flips, that
    // kind no longer fits and the request is sent anew; a change in other bits leaves the stream
    // alone.
    if ((playbackBefore != m_playbackExtended || realTimeBefore != m_realTimeExtended) &&
        IsMediaConnected()) {
        StopRequest();
        SendMediaRequest();
    }
    m_inst->Sink()->OnCameraMSExinfoChange(m_key);
}

// No length is passed: flags must hold at least 20 bytes, as index 19 is read.
void CCameraItem::ApplyCameraType(const uint8_t* flags, uint32_t subType, uint32_t type, uint32_t typeParam) {
    if (type != m_type) {
        m_type = type;
        m_subType = subType;
        // The type feeds both NormaliseQuality and the choice of video standard, so both are
        // worked out again before the sink hears of the new type.
        Renormalise();
        ApplyVideoStandard();
        m_inst->Sink()->OnCameraGetType(m_key);
    } else if (subType != m_subType) {
        m_subType = subType;
        m_inst->Sink()->OnCameraGetType(m_key);
    }
    m_typeParam = typeParam;
    static constexpr struct {
        uint32_t byte;
        uint32_t bit;
    } kMap[] = {{0, 0x1},      {1, 0x2},      {3, 0x8},      {4, 0x10},      {5, 0x20},     {7, 0x80},
                {8, 0x100},    {9, 0x200},    {10, 0x400},   {11, 0x800},    {14, 0x4000},  {16, 0x10000},
                {17, 0x20000}, {18, 0x40000}, {12, 0x80000}, {13, 0x100000}, {19, 0x200000}};
    uint32_t capability = 0;
    for (auto m : kMap)
        if (flags[m.byte] != 0)
            capability |= m.bit;
    // The capability word is compared as a whole, so several changed bits raise one event.
    if (capability != m_capability) {
        m_capability = capability;
        m_inst->Sink()->OnCameraGetCapInfo(m_key);
    }
    // Both qualities are asked for on each call, whether or not something changed; without a
    // handle these calls do nothing.
    RefreshQuality();
    RefreshRecordQuality();
}

// Reads five bytes without a length, so the caller must supply them. Values outside the accepted
// ones are stored as 0.
void CCameraItem::ApplyVideoMode(const uint8_t* bytes) {
    uint32_t mode = bytes[0] == 1 || bytes[0] == 2 ? bytes[0] : 0;
    if (mode != m_videoMode) {
        m_videoMode = mode;
        // The video mode is part of the model that NormaliseQuality works from, so stored
        // qualities may come out differently now.
        Renormalise();
    }
    m_videoParam[0] = bytes[1] == 1 || bytes[1] == 2 ? bytes[1] : 0;
    m_videoParam[1] = bytes[2] >= 1 && bytes[2] <= 3 ? bytes[2] : 0;
    // 0 and 1 are stored as 1 and 2, which leaves 0 free for any other value. The next byte is
    // mapped the other way round: 1 stays 1 and 0 becomes 2.
    m_videoParam[2] = bytes[3] == 0 ? 1 : bytes[3] == 1 ? 2 : 0;
    // Kept apart from m_videoStandard because the camera type may become known later;
    // ApplyCameraType then applies this value.
    m_pendingStandard = bytes[4] == 1 ? 1 : bytes[4] == 0 ? 2 : 0;
    ApplyVideoStandard();
}

// Only the fixed-standard models report a video standard; the others keep 0.
void CCameraItem::ApplyVideoStandard() {
    uint32_t standard = IsFixedStandardFamily(m_type) ? m_pendingStandard : 0;
    if (standard == m_videoStandard)
        return;
    m_videoStandard = standard;
    m_inst->Sink()->OnCameraGetVideoMode(m_key);
}

void CCameraItem::ApplyOnlineParam(uint32_t value) {
    // Again shifted by one, so that 0 can stand for a value other than 0 or 1.
    m_onlineParam = value == 0 ? 1 : value == 1 ? 2 : 0;
}

void CCameraItem::ApplyImageVersion(uint32_t v1, uint32_t v2, uint32_t v3) {
    if (m_imageVersion[0] == v1 && m_imageVersion[1] == v2 && m_imageVersion[2] == v3)
        return;
    m_imageVersion[0] = v1;
    m_imageVersion[1] = v2;
    m_imageVersion[2] = v3;
    m_inst->Sink()->OnCameraGetImageVersion(m_key);
}

void CCameraItem::ApplyDebugInfo(const char* text) {
    std::string value = text == nullptr ? "" : text;
    if (value == m_debugInfo)
        return;
    m_debugInfo = value;
    m_inst->Sink()->OnCameraRedebugInfo(m_key);
}

void CCameraItem::SetCameraState(uint32_t state) {
    if (state == m_cameraState)
        return;
    m_cameraState = state;
    m_inst->Sink()->OnCameraStateChange(m_key);
}

// The handle is stored before the sink is called, so a callback already finds the new connection
// in place.
void CCameraItem::AttachCommandHandle(int32_t handle) {
    m_handle = handle;
    m_inst->Sink()->OnCameraCommandConn(m_key);
    // A request made while there was no connection is still in the fields and gets its media
    // connection here.
    CheckMedia();
    ServerConn::IMediaServer* server = GetMediaServer();
    // A handle of 0 comes this far too, and the two queries below need a real one.
    if (server == nullptr || m_handle == 0)
        return;
    auto userType = static_cast<uint32_t>(server->GetMSCommand()->GetUserType(m_handle));
    auto mode = static_cast<uint32_t>(server->GetMSCommand()->GetConnectMode(m_handle));
    if (userType != m_msUserType || mode != m_msConnectMode) {
        m_msUserType = userType;
        m_msConnectMode = mode;
        m_inst->Sink()->OnCameraReMSType(m_key);
    }
}

// Drops the connection state but keeps the media request fields, so the next AttachCommandHandle
// can take the stream up again.
void CCameraItem::DetachCommandHandle(uint32_t state) {
    MediaReset(kMediaNone);
    m_handle = 0;
    m_inst->Sink()->OnCameraCommandConn(m_key);
    SetCameraState(state);
    // With the handle already 0, StopRequest and SendMediaRequest return at once, so clearing the
    // bits here sends nothing.
    ApplyMSExInfo(nullptr, 0);
    if (m_msUserType != 0 || m_msConnectMode != 0) {
        m_msUserType = 0;
        m_msConnectMode = 0;
        m_inst->Sink()->OnCameraReMSType(m_key);
    }
}

// ---- quality ----

void CCameraItem::StoreQuality(CameraQuality& stored, CameraQuality wanted, bool send, bool live) {
    // What is compared and stored is the normalised quality, not the wanted one. Two different
    // wishes that normalise to the same values therefore count as no change and raise no event.
    CameraModel model{m_type, m_subType, m_videoMode, WideToAnsi(m_serial)};
    CameraQuality normal = NormaliseQuality(model, wanted);
    if (normal == stored)
        return;
    stored = normal;
    // ApplyQuality and ApplyRecordQuality ask for this request. SetQuality passes false because it
    // sends its own set of requests afterwards.
    if (send && IsMediaConnected())
        GetMediaServer()->GetMSMedia()->Request69(m_handle, m_cameraId, NoBufferFlag());
    if (live)
        m_inst->Sink()->OnCameraQualityChange(m_key);
    else
        m_inst->Sink()->OnCameraRecordQualityChange(m_key);
}

// Runs the stored values through the rules of the current model. The wanted quality is passed by
// value, so naming the same member twice does not let the write disturb the input.
void CCameraItem::Renormalise() {
    StoreQuality(m_quality, m_quality, false, true);
    StoreQuality(m_recordQuality, m_recordQuality, false, false);
}

bool CCameraItem::SetQuality(CameraQuality quality) {
    StoreQuality(m_quality, quality, false, true);
    // Marks the quality as the user's, so that RefreshAfterList sends it to the server again.
    // Without a handle this is how the setting gets there at all.
    m_qualityByUser = true;
    if (m_handle == 0)
        return true;
    ServerConn::IMediaServer* server = GetMediaServer();
    // Taken from m_quality after StoreQuality, so the server receives the normalised values and
    // not the argument.
    ServerConn::OnlineCommand10000Param param{m_quality.bitrate, m_quality.resolution, m_quality.frameRate};
    if (ServerConn::IMSOnlineCmd* online = server->GetMSOnlineCmd())
        online->Command10000(m_handle, m_cameraId, &param);
    server->GetMSMedia()->Request69(m_handle, m_cameraId, NoBufferFlag());
    server->GetMSCommand()->GetCameraQuality(m_handle, m_cameraId);
    return true;
}

bool CCameraItem::RefreshQuality() {
    // No connection counts as success here, unlike in RefreshMSExInfo and RefreshDebugInfo, which
    // return false.
    if (m_handle == 0)
        return true;
    return GetMediaServer()->GetMSCommand()->GetCameraQuality(m_handle, m_cameraId) != 0;
}

bool CCameraItem::RefreshRecordQuality() {
    if (m_handle == 0)
        return true;
    return GetMediaServer()->GetMSCommand()->GetRecordQuality(m_handle, m_cameraId) != 0;
}

void CCameraItem::ApplyQuality(uint16_t bitrate, uint8_t resolution, uint8_t frameRate, uint8_t online) {
    // The report also tells whether the camera is online; only 1 counts as such.
    SetCameraState(online == 1 ? kCameraOnline : kCameraOffline);
    StoreQuality(m_quality, CameraQuality{bitrate, resolution, frameRate}, true, true);
    // From here on the server's value holds, so RefreshAfterList will not push an earlier user
    // setting over it. This happens even if the reported quality equals the stored one.
    m_qualityByUser = false;
}

void CCameraItem::ApplyRecordQuality(uint16_t bitrate, uint8_t resolution, uint8_t frameRate) {
    StoreQuality(m_recordQuality, CameraQuality{bitrate, resolution, frameRate}, true, false);
}

// ---- commands ----

bool CCameraItem::UpdateImage(uint32_t option, const ImageUpdateParam* param) {
    if (m_handle == 0 || param == nullptr)
        return false;
    // A null address must be caught before it reaches the std::wstring.
    std::wstring address = param->address == nullptr ? L"" : param->address;
    std::wstring resolved;
    // An address that does not resolve is sent as the caller gave it.
    if (!ResolveServerAddress(address, resolved))
        resolved = address;
    // The request below holds bare pointers into these strings, so they must be named locals that
    // outlive the UpdateImage call; a temporary would be gone before the request is read.
    std::string text1 = WideToAnsi(param->text1);
    std::string narrowAddress = WideToAnsi(resolved);
    std::string text2 = WideToAnsi(param->text2);
    std::string text3 = WideToAnsi(param->text3);
    std::string text4 = WideToAnsi(param->text4);
    ServerConn::MSImageUpdateRequest request;
    request.text1 = text1.c_str();
    request.address = narrowAddress.c_str();
    request.port = param->port;
    request.text2 = text2.c_str();
    request.text3 = text3.c_str();
    request.text4 = text4.c_str();
    return GetMediaServer()->GetMSCommand()->UpdateImage(m_handle, m_cameraId, option, &request) != 0;
}

bool CCameraItem::RefreshMSExInfo() {
    if (m_handle == 0)
        return false;
    // The command takes a list of ids; this is a list of one.
    return GetMediaServer()->GetMSCommand()->GetCameraMSExInfo(m_handle, 1, &m_cameraId) != 0;
}

bool CCameraItem::RefreshDebugInfo() {
    if (m_handle == 0)
        return false;
    return GetMediaServer()->GetMSCommand()->GetCameraDebugInfo(m_handle, m_cameraId) != 0;
}

bool CCameraItem::QueryPresetSchedule() {
    if (m_handle == 0)
        return false;
    // A query uses the same command as a change. The operation field tells them apart: here it
    // keeps its default, while SetPresetSchedule writes 1.
    ServerConn::MSPresetSchedule query;
    query.cameraId = m_cameraId;
    return GetMediaServer()->GetMSCommand()->SetPresetSchedule(m_handle, m_cameraId, &query) != 0;
}

// Speeds above 100 are cut to 100, so 250 goes out as 100. Fails without a handle or without the
// online command interface.
bool CCameraItem::PTZControl(uint32_t command, uint32_t speed1, uint32_t speed2) {
    ServerConn::IMSOnlineCmd* online = m_handle == 0 ? nullptr : GetMediaServer()->GetMSOnlineCmd();
    return online != nullptr &&
           online->PTZControl(m_handle, m_cameraId, static_cast<int32_t>(command),
                              std::min<uint32_t>(speed1, 100), std::min<uint32_t>(speed2, 100));
}

bool CCameraItem::PresetControl(uint32_t command, const PresetParam* preset) {
    ServerConn::IMSOnlineCmd* online = m_handle == 0 ? nullptr : GetMediaServer()->GetMSOnlineCmd();
    if (online == nullptr)
        return false;
    // The preset is optional: a null one is passed on as null, not as an empty record.
    ServerConn::OnlinePresetParam copy;
    if (preset != nullptr) {
        copy.number = preset->number;
        copy.name = preset->name;
    }
    return online->PresetControl(m_handle, m_cameraId, static_cast<int32_t>(command),
                                 preset == nullptr ? nullptr : &copy);
}

bool CCameraItem::PTZPosControl(uint32_t kind, const PTZPosition* position) {
    if (kind != 1 && kind != 2)
        return false;
    ServerConn::OnlinePTZPos copy;
    if (position != nullptr) {
        // Only the three low bits select an axis, and an axis that is not selected is sent as 0:
        // mask 0x5 carries pan and zoom with value2 at 0.
        copy.mask = position->mask & 0x7;
        copy.value1 = (copy.mask & 0x1) ? position->pan : 0;
        copy.value2 = (copy.mask & 0x2) ? position->tilt : 0;
        copy.value3 = (copy.mask & 0x4) ? position->zoom : 0;
    } else if (kind == 1) {
        // Kind 1 may come without a position and then covers all three axes. Kind 2 fails without
        // one.
        copy.mask = 0x7;
    } else {
        return false;
    }
    // A mask with none of the three bits, such as 0x8, has become 0 by now and is refused before
    // anything is sent.
    if (copy.mask == 0)
        return false;
    ServerConn::IMSOnlineCmd* online = m_handle == 0 ? nullptr : GetMediaServer()->GetMSOnlineCmd();
    return online != nullptr &&
           online->PTZPosControl(m_handle, m_cameraId, static_cast<int32_t>(kind), &copy);
}

// Gathers the tests that the online commands share: a handle, a server and its online interface
// must exist, or the result is false. The call runs inside this function, so lambdas may capture
// the caller's locals by reference.
template <class Call>
static bool SendOnline(int32_t handle, ServerConn::IMediaServer* server, Call call) {
    ServerConn::IMSOnlineCmd* online = handle == 0 || server == nullptr ? nullptr : server->GetMSOnlineCmd();
    return online != nullptr && call(online);
}

bool CCameraItem::OnlineCommand257() {
    return SendOnline(m_handle, GetMediaServer(),
                      [&](auto* o) { return o->Command257(m_handle, m_cameraId); });
}

bool CCameraItem::OnlineCommand80000004() {
    return SendOnline(m_handle, GetMediaServer(),
                      [&](auto* o) { return o->Command80000004(m_handle, m_cameraId); });
}

bool CCameraItem::OnlineCommand80000004Ex() {
    return SendOnline(m_handle, GetMediaServer(),
                      [&](auto* o) { return o->Command80000004Ex(m_handle, m_cameraId); });
}

bool CCameraItem::OnlineCommand80000002() {
    return SendOnline(m_handle, GetMediaServer(),
                      [&](auto* o) { return o->Command80000002(m_handle, m_cameraId); });
}

bool CCameraItem::GetControlDO() {
    return SendOnline(m_handle, GetMediaServer(),
                      [&](auto* o) { return o->GetControlDO(m_handle, m_cameraId); });
}

bool CCameraItem::SetControlDO(const ControlDO* control) {
    if (control == nullptr)
        return false;
    // Lives on this stack frame, which is enough because SendOnline runs the lambda before it
    // returns.
    ServerConn::OnlineControlDO copy{control->enable, control->interval};
    return SendOnline(m_handle, GetMediaServer(),
                      [&](auto* o) { return o->SetControlDO(m_handle, m_cameraId, &copy); });
}

bool CCameraItem::OnlineCommand80000020() {
    return SendOnline(m_handle, GetMediaServer(),
                      [&](auto* o) { return o->Command80000020(m_handle, m_cameraId); });
}

bool CCameraItem::SetPresetSchedule(const ServerConn::MSPresetSchedule* schedule) {
    if (m_handle == 0 || schedule == nullptr)
        return false;
    // Works on a copy: the caller's schedule stays as it is, and whatever camera id it holds gives
    // way to this camera's own.
    ServerConn::MSPresetSchedule copy = *schedule;
    copy.cameraId = m_cameraId;
    copy.operation = 1;
    return GetMediaServer()->GetMSCommand()->SetPresetSchedule(m_handle, m_cameraId, &copy) != 0;
}

bool CCameraItem::QueryValueLimit() {
    // Asks for the limit; the values arrive later in OnOnlineCommandReply, which GetValueLimit
    // then reads.
    OnlineCommandRecord query;
    query.cls = 0x80000200;
    return SendOnlineCommand(&query);
}

bool CCameraItem::SetValueLimit(uint32_t value) {
    OnlineCommandRecord set;
    set.cls = 0x80000200;
    // Flag 1 turns the same command class from a query into a change.
    set.flags = 1;
    set.words[0] = value;
    // The new value is not stored here. The query that follows brings back what the server holds,
    // and it is left out when the change could not be sent.
    return SendOnlineCommand(&set) && QueryValueLimit();
}

bool CCameraItem::SendOnlineCommand(const OnlineCommandRecord* record) {
    if (record == nullptr)
        return false;
    // The braces fill the fields by position, so their order must match the declaration of
    // OnlineCommandParam.
    ServerConn::OnlineCommandParam copy{record->cls,      record->flags,    record->words[0],
                                        record->words[1], record->words[2], record->words[3]};
    return SendOnline(m_handle, GetMediaServer(),
                      [&](auto* o) { return o->SendOnlineCommand(m_handle, m_cameraId, &copy); });
}

// The counterpart of SendOnline for the intra commands, with the same tests and the same immediate
// call.
template <class Call>
static bool SendIntra(int32_t handle, ServerConn::IMediaServer* server, Call call) {
    ServerConn::IMSIntraCmd* intra = handle == 0 || server == nullptr ? nullptr : server->GetMSIntraCmd();
    return intra != nullptr && call(intra);
}

bool CCameraItem::QueryMailInfo() {
    return SendIntra(m_handle, GetMediaServer(),
                     [&](auto* i) { return i->QueryMailInfo(m_handle, m_cameraId); });
}

bool CCameraItem::QueryNTPInfo() {
    return SendIntra(m_handle, GetMediaServer(),
                     [&](auto* i) { return i->QueryNTPInfo(m_handle, m_cameraId); });
}

bool CCameraItem::QueryTmalInfo() {
    return SendIntra(m_handle, GetMediaServer(),
                     [&](auto* i) { return i->QueryTMALInfo(m_handle, m_cameraId); });
}

bool CCameraItem::SetTmalInfo(const ServerConn::IntraTMALInfo* info) {
    return info != nullptr && SendIntra(m_handle, GetMediaServer(),
                                        [&](auto* i) { return i->SetTMALInfo(m_handle, m_cameraId, info); });
}

bool CCameraItem::SendLinuxTestCmd(const ServerConn::IntraTestCommand* command) {
    return command != nullptr && SendIntra(m_handle, GetMediaServer(), [&](auto* i) {
               return i->SendLinuxTestCmd(m_handle, m_cameraId, command);
           });
}

void CCameraItem::OnMailInfo(const ServerConn::IntraMailInfo& info) {
    const std::array<uint8_t, 32>* fields[4] = {&info.text5, &info.text6, &info.text7, &info.text8};
    for (int i = 0; i < 4; ++i) {
        // Each buffer is cleared in full before the fixed 32 bytes go in, so whatever room lies
        // behind them is zero. A row must hold at least 32 bytes.
        std::memset(m_intraTexts[i], 0, sizeof(m_intraTexts[i]));
        std::memcpy(m_intraTexts[i], fields[i]->data(), 32);
    }
    m_inst->Sink()->OnIntraGetMailInfo(m_key, &info);
}

bool CCameraItem::GetValueLimit(uint32_t* value, uint32_t* maximum) {
    // Fails, leaving both outputs untouched, until a valid reply has been stored by
    // OnOnlineCommandReply.
    if (m_valueLimitKnown == 0 || value == nullptr || maximum == nullptr)
        return false;
    *value = m_limitValue;
    *maximum = m_limitMaximum;
    return true;
}

void CCameraItem::RefreshAfterList() {
    if (m_handle == 0)
        return;
    ServerConn::IMediaServer* server = GetMediaServer();
    ServerConn::IMSCommand* command = server->GetMSCommand();
    ServerConn::IMSOnlineCmd* online = server->GetMSOnlineCmd();
    // A quality set by the user is sent before the server is asked for its own. The other way
    // round, the answer would go through ApplyQuality, replace the user's values and clear the
    // mark.
    if (m_qualityByUser) {
        ServerConn::OnlineCommand10000Param param{m_quality.bitrate, m_quality.resolution,
                                                  m_quality.frameRate};
        if (online != nullptr)
            online->Command10000(m_handle, m_cameraId, &param);
        server->GetMSMedia()->Request69(m_handle, m_cameraId, NoBufferFlag());
        command->GetCameraQuality(m_handle, m_cameraId);
    }
    command->GetCameraMSExInfo(m_handle, 1, &m_cameraId);
    // The case not covered above, where the server's quality is simply read.
    if (!m_qualityByUser)
        command->GetCameraQuality(m_handle, m_cameraId);
    // The online interface may be absent; the remaining requests are still made.
    if (online != nullptr) {
        online->Command32(m_handle, m_cameraId);
        online->Command400000(m_handle, m_cameraId);
        online->Command80000002(m_handle, m_cameraId);
        ServerConn::OnlineCommandParam extra;
        extra.classCode = 0x80001000;
        online->SendOnlineCommand(m_handle, m_cameraId, &extra);
    }
    // This call and OnlineCommand257 test for their interface themselves, so they can stand
    // outside the block above.
    QueryMailInfo();
    OnlineCommand257();
    // The source is chosen over the command connection before the record quality is asked for.
    SelectSource(false);
    command->GetRecordQuality(m_handle, m_cameraId);
    QueryValueLimit();
}

void CCameraItem::OnUpdateImage(int32_t status, const void* reply) {
    // Statuses 112 to 118 become 2 to 8, 0 stays 0 and the rest become 1: 113 gives 3, while 50
    // gives 1.
    uint32_t mapped = 1;
    if (status == 0)
        mapped = 0;
    else if (status >= 112 && status <= 118)
        mapped = static_cast<uint32_t>(status) - 110;
    m_inst->Sink()->OnCameraUpdateImage(m_key, reply, mapped);
}

// Status 1 answers a change and carries no schedule to the sink; status 0 answers a query and is
// dropped if the schedule is null. Other statuses raise no event.
void CCameraItem::OnPresetSchedule(int32_t status, const ServerConn::MSPresetSchedule* schedule) {
    if (status == 1)
        m_inst->Sink()->OnOnlineSetPresetSchedule(m_key);
    else if (status == 0 && schedule != nullptr)
        m_inst->Sink()->OnOnlineGetPresetSchedule(m_key, schedule);
}

// Replies of the two classes tested below are used up here and do not reach the sink; other
// classes are passed on as they are.
void CCameraItem::OnOnlineCommandReply(const OnlineCommandRecord& record) {
    if (record.cls == 0x80000200) {
        // Accepts a query reply whose value does not exceed its maximum. Words 50 and 100 are
        // stored, while 100 and 50 are ignored and leave the earlier limit standing.
        if (record.flags == 0 && record.words[1] >= record.words[0]) {
            m_valueLimitKnown = 1;
            m_limitValue = record.words[0];
            m_limitMaximum = record.words[1];
        }
        return;
    }
    if (record.cls == 0x80002000) {
        uint32_t flags = record.flags;
        uint32_t capability = flags & 0x7;
        // The upper bits count only when 0x8 is set. Flags 0x19 give 0x1 plus 0x8 for bit 0x10, so
        // 0x9; flags 0x11 give just 0x1. The capability bits therefore do not all sit where the
        // reply has them.
        if (flags & 0x8) {
            static constexpr uint32_t kMap[][2] = {{0x10, 0x8},    {0x20, 0x10},   {0x40, 0x20},
                                                   {0x80, 0x40},   {0x100, 0x80},  {0x200, 0x200},
                                                   {0x400, 0x400}, {0x800, 0x800}, {0x1000, 0x1000}};
            for (auto m : kMap)
                if (flags & m[0])
                    capability |= m[1];
        }
        m_exCapability = capability;
        return;
    }
    m_inst->Sink()->OnOnlineCommand(m_key, &record);
}

// ---- addresses ----

const ServerConn::ConnAddressInfo* CCameraItem::GetCommandPeerAddress() {
    // The command addresses need only the handle, whereas the media addresses further down need a
    // media connection as well.
    return m_handle == 0 ? nullptr : GetMediaServer()->GetMSCommand()->GetPeerAddress(m_handle);
}

const ServerConn::ConnAddressInfo* CCameraItem::GetCommandLocalAddress() {
    return m_handle == 0 ? nullptr : GetMediaServer()->GetMSCommand()->GetLocalAddress(m_handle);
}

const ServerConn::ConnAddressInfo* CCameraItem::GetMediaPeerAddress() {
    return IsMediaConnected() ? GetMediaServer()->GetMSMedia()->GetPeerAddress(m_handle, m_cameraId)
                              : nullptr;
}

const ServerConn::ConnAddressInfo* CCameraItem::GetMediaLocalAddress() {
    return IsMediaConnected() ? GetMediaServer()->GetMSMedia()->GetLocalAddress(m_handle, m_cameraId)
                              : nullptr;
}

// ---- media ----

CCameraItem::TimePair CCameraItem::ToPair(const TimeValue& t, bool& ok) {
    TimePair pair;
    // The caller must test ok before using the pair, since a failed conversion leaves the seconds
    // at their default.
    ok = TimeValueToSeconds(pair.seconds, t);
    // Microseconds are held within one second: -5 becomes 0 and 1500000 becomes 999999.
    pair.micro = std::min<uint32_t>(static_cast<uint32_t>(std::max(t.extra, 0)), 999999);
    return pair;
}

TimeValue CCameraItem::PairToTime(const TimePair& p) {
    TimeValue t;
    // SecondsToTimeValue sets extra to 0, so the microseconds must go in after it.
    if (SecondsToTimeValue(t, p.seconds))
        t.extra = static_cast<int32_t>(p.micro);
    else
        t = TimeValue{};
    return t;
}

// Derives the kind from the request: real-time gives 1 or 6, playback in mode 1 gives 2 or 4 and
// in mode 2 gives 3 or 5, the second of each pair being the extended form. 0 means that nothing is
// requested.
uint32_t CCameraItem::GetMediaKind() {
    if (m_realTime)
        return m_realTimeExtended ? 6 : 1;
    if (m_playback) {
        if (m_playMode == 2)
            return m_playbackExtended ? 5 : 3;
        return m_playbackExtended ? 4 : 2;
    }
    return 0;
}

// Must run after any change to the request flags, the play speed or m_msExInfo, or the media kind
// goes stale. With bit 0x4 set and playback marked as started, speed 8 gives the extended form and
// speed 240 does not.
void CCameraItem::RecomputeDerived() {
    m_playbackExtended =
        m_playback && m_playbackStarted && (m_msExInfo & 0x4) != 0 && IsExtendedSpeed(m_playSpeed);
    m_realTimeExtended = m_realTime && m_realTimeStarted && (m_msExInfo & 0x100) != 0;
}

uint16_t CCameraItem::ProtocolVersion() {
    // 0xFFFF marks a missing connection. Callers have to test for it on its own, because it would
    // pass a check such as version >= 5.
    if (m_handle == 0)
        return 0xFFFF;
    return GetMediaServer()->GetMSCommand()->GetProtocolVersion(m_handle);
}

void CCameraItem::ApplyPrivileges(bool& playback, bool& audio, bool& talk) {
    playback = audio = talk = true;
    CCameraManage* cameras = static_cast<CCameraManage*>(m_inst->GetCameraManage());
    // The rights hang on the topmost server above the camera, not on the camera itself.
    uint32_t top = cameras->GetTopServerFromCamera(m_key);
    const ServerFlagInfo* flags = m_inst->GetServerManage()->GetServerFlagInfo(top);
    // Without flag information, or with bit 0x1 clear, no restriction applies and all three stay
    // allowed.
    if (flags == nullptr || (flags->words[0] & 0x1) == 0)
        return;
    // A set bit forbids: 0xC0 in the second word rules out audio and talk but leaves playback
    // allowed.
    playback = (flags->words[1] & 0x2) == 0;
    audio = (flags->words[1] & 0x80) == 0;
    talk = (flags->words[1] & 0x40) == 0;
}

bool CCameraItem::SearchAllowed() {
    bool playback = true;
    bool audio = true;
    bool talk = true;
    // Fills all three rights, of which a search needs only the one for playback.
    ApplyPrivileges(playback, audio, talk);
    return playback && m_handle != 0;
}

void CCameraItem::SelectSource(bool onMedia) {
    if (m_handle == 0)
        return;
    ServerConn::IMediaServer* server = GetMediaServer();
    uint32_t type = GetMediaTypeEx();
    int32_t source = -1;
    // Types 5 and 6 decide on their own; the user type is looked at only for other types. If
    // neither gives a source, nothing is sent.
    if (type == 5)
        source = 0;
    else if (type == 6)
        source = 1;
    else if (server->GetMSCommand()->GetUserType(m_handle) == 4)
        source = 2;
    if (source < 0)
        return;
    // Over the media connection the choice names this camera; Request106 on the command connection
    // carries no camera id.
    if (onMedia)
        server->GetMSMedia()->Request108(m_handle, m_cameraId, static_cast<uint32_t>(source));
    else
        server->GetMSCommand()->Request106(m_handle, static_cast<uint32_t>(source));
}

bool CCameraItem::SearchRecordTime() {
    if (!SearchAllowed())
        return false;
    // The query itself names no source, so the choice has to go ahead of it. The other three
    // searches keep the same order.
    SelectSource(false);
    return GetMediaServer()->GetMSCommand()->GetRecordTime(m_handle, 1, &m_cameraId) != 0;
}

bool CCameraItem::SearchRecordDate() {
    if (!SearchAllowed())
        return false;
    SelectSource(false);
    return GetMediaServer()->GetMSCommand()->GetRecordDate(m_handle, m_cameraId) != 0;
}

bool CCameraItem::SearchRecordHour(uint32_t date) {
    if (!SearchAllowed())
        return false;
    SelectSource(false);
    return GetMediaServer()->GetMSCommand()->GetRecordHour(m_handle, m_cameraId, date, 1) != 0;
}

bool CCameraItem::SearchRecordMinute(uint32_t date, uint32_t hour) {
    if (!SearchAllowed())
        return false;
    SelectSource(false);
    return GetMediaServer()->GetMSCommand()->GetRecordMinute(m_handle, m_cameraId, date, hour, 1) != 0;
}

void CCameraItem::SetMediaState(uint32_t state) {
    // Repeated states stop here, so the sink hears of changes alone and callers can set a state
    // without comparing first.
    if (state == m_mediaState)
        return;
    m_mediaState = state;
    m_inst->Sink()->OnCameraMediaStateChange(m_key);
}

// Clears the connection flags but leaves the request alone, so that CheckMedia or
// OpenMediaConnection can bring it back afterwards.
void CCameraItem::MediaReset(uint32_t state) {
    bool before = IsMediaConnected();
    m_mediaConnecting = false;
    m_mediaConnected = false;
    if (before != IsMediaConnected())
        m_inst->Sink()->OnCameraMediaConn(m_key);
    SetMediaState(state);
}

void CCameraItem::ClearRequest() {
    // StopRequest acts only while a request stands, so it must come before the fields are cleared.
    if (IsMediaConnected())
        StopRequest();
    // The connection flags and m_connType are kept, so the next request can use a media connection
    // that is already open.
    m_realTimeStarted = m_realTime = m_playbackStarted = m_playback = m_paused = false;
    m_realTimeOption = m_playbackOption = 0;
    m_playMode = 1;
    m_playSpeed = 1;
    m_recordType = m_audio = m_talk = 0;
    m_bufferSize = 0;
    m_begin = m_end = m_position = TimePair{};
    // m_passedThrough may keep its old value, since it is read only while m_repeatsPassed is true.
    m_positionPassed = m_repeatsPassed = false;
    RecomputeDerived();
}

void CCameraItem::OpenMediaConnection() {
    if (m_handle == 0)
        return;
    ServerConn::IMSMedia* media = GetMediaServer()->GetMSMedia();
    // StopMedia and SetConnType make this same call when they drop the connection; here it comes
    // ahead of the new attempt.
    media->CheckMedia2(m_handle, m_cameraId);
    // A nonzero result means that the attempt is under way. The flag keeps other methods from
    // starting a second one, and OnMediaConnect clears it when the outcome is known.
    m_mediaConnecting =
        media->CheckMedia(m_handle, m_cameraId, static_cast<int32_t>(m_connType), m_realTime ? 1 : 0) != 0;
    SetMediaState(m_mediaConnecting ? kMediaConnecting : kMediaConnectFailed);
}

// Tells the server to stop but keeps the request fields, so callers can follow up with
// SendMediaRequest for a new form of the same request.
void CCameraItem::StopRequest() {
    if (!MediaRequested() || m_handle == 0)
        return;
    ServerConn::IMSMedia* media = GetMediaServer()->GetMSMedia();
    media->Request52(m_handle, m_cameraId);
    media->Request69(m_handle, m_cameraId, NoBufferFlag());
}

void CCameraItem::SendMediaRequest() {
    if (!MediaRequested() || m_handle == 0)
        return;
    // Frames up to m_position have already been delivered, and the server may send some of them
    // again. The point is noted so that OnMediaData can drop the repeats; after a new start or a
    // seek no frame has passed yet and nothing is dropped.
    if (m_playback && m_positionPassed) {
        m_repeatsPassed = true;
        m_passedThrough = m_position;
    }
    bool playbackAllowed = true;
    bool audioAllowed = true;
    bool talkAllowed = true;
    ApplyPrivileges(playbackAllowed, audioAllowed, talkAllowed);
    // A forbidden playback is not sent at all, but its fields stay in place.
    if (m_playback && !playbackAllowed) {
        SetMediaState(kMediaPlaybackForbidden);
        return;
    }
    ServerConn::IMSMedia* media = GetMediaServer()->GetMSMedia();
    ServerConn::MSPlayRequest request;
    request.word = GetMediaKind();
    bool use96 = false;
    ServerConn::MSTime position{m_position.seconds, m_position.micro};
    if (m_playback) {
        request.byte1 = m_recordType;
        request.byte2 = SpeedByte(m_playSpeed);
        request.time1 = {m_begin.seconds, m_begin.micro};
        request.time2 = {m_end.seconds, m_end.micro};
        uint16_t version = ProtocolVersion();
        // The position travels in one of two ways. The extended form, an unknown protocol version
        // or a speed byte of 0 puts it into time1 in place of the begin time. Otherwise time1
        // keeps the begin time and Request96 carries the position separately.
        if (m_playbackExtended) {
            request.byte2 = 0;
            request.time1 = position;
        } else if (version == 0 || version == 0xFFFF || request.byte2 == 0) {
            request.time1 = position;
        } else {
            use96 = true;
        }
        // The source is chosen before the play request that it is meant for goes out.
        SelectSource(true);
    }
    // The option counts only for playback that StartPlayback marked as started.
    uint8_t flag = m_playback && m_playbackStarted && m_playbackOption != 0 ? 1 : 0;
    if (use96)
        media->Request96(m_handle, m_cameraId, &request, &position, flag);
    else
        media->Request50(m_handle, m_cameraId, &request, flag);
    // Buffer size, audio, talk and pause are separate requests, so they follow each play request;
    // without them a renewed stream would lose these settings.
    media->Request69(m_handle, m_cameraId, NoBufferFlag());
    media->Request48(m_handle, m_cameraId, m_bufferSize);
    // A missing right turns the request into 0 but leaves m_audio alone, so the wish is kept.
    media->Request58(m_handle, m_cameraId, m_audio != 0 && audioAllowed ? 1 : 0);
    uint16_t version = ProtocolVersion();
    // Talk needs protocol version 5 or later; 0xFFFF is ruled out first because it would pass that
    // comparison.
    if (version != 0xFFFF && version >= 5)
        media->Request110(m_handle, m_cameraId, m_talk != 0 && talkAllowed ? 1 : 0);
    // Without this, a paused playback would start running after a reconnect or a seek.
    if (m_paused)
        media->Request54(m_handle, m_cameraId);
}

void CCameraItem::CheckMedia() {
    if (!MediaRequested() || m_handle == 0)
        return;
    if (IsMediaConnected()) {
        // In these states the request is sent again. OnPlayAnswer sets 2, 3 and 9 for answers
        // other than success, such as status 96 for 3; a stream in state 1 is left undisturbed.
        if (m_mediaState == 2 || m_mediaState == 3 || m_mediaState == 9 || m_mediaState == 10) {
            StopRequest();
            SendMediaRequest();
        }
    } else if (!m_mediaConnecting) {
        // Reached only when no attempt is already under way.
        OpenMediaConnection();
    }
}

bool CCameraItem::StartRealTime() {
    ClearRequest();
    m_realTimeStarted = m_realTime = true;
    RecomputeDerived();
    if (IsMediaConnected())
        SendMediaRequest();
    else if (!m_mediaConnecting)
        OpenMediaConnection();
    // True means that the request is stored, not that the stream runs. Without a handle it waits
    // for AttachCommandHandle.
    return true;
}

bool CCameraItem::StartRealTimeEx(uint8_t option) {
    ClearRequest();
    // m_realTimeStarted stays false, unlike in StartRealTime, so RecomputeDerived does not choose
    // the extended form and the media kind is 1.
    m_realTime = true;
    m_realTimeOption = option;
    RecomputeDerived();
    if (IsMediaConnected())
        SendMediaRequest();
    else if (!m_mediaConnecting)
        OpenMediaConnection();
    return true;
}

bool CCameraItem::StartPlayback(const PlaybackRequest* request, uint8_t option) {
    if (request == nullptr)
        return false;
    bool okBegin = false;
    bool okEnd = false;
    bool okPos = false;
    TimePair begin = ToPair(request->begin, okBegin);
    TimePair end = ToPair(request->end, okEnd);
    TimePair pos = ToPair(request->position, okPos);
    // The position may equal the begin but must lie before the end: with 100 to 200, 100 is
    // accepted and 200 is refused.
    if (!okBegin || !okEnd || !okPos || Earlier(pos.seconds, pos.micro, begin.seconds, begin.micro) ||
        !Earlier(pos.seconds, pos.micro, end.seconds, end.micro) ||
        (request->playMode != 1 && request->playMode != 2) || !IsSpeedCode(request->playSpeed))
        return false;
    // Comes after all checks, so a refused call leaves the current request running. It also resets
    // the fields, so the new values must be written after it.
    ClearRequest();
    m_playbackStarted = true;
    m_playbackOption = option;
    m_playback = true;
    m_playMode = request->playMode;
    m_playSpeed = request->playSpeed;
    m_recordType = request->recordType;
    m_begin = begin;
    m_end = end;
    m_position = pos;
    m_positionPassed = m_repeatsPassed = false;
    RecomputeDerived();
    if (IsMediaConnected())
        SendMediaRequest();
    else if (!m_mediaConnecting)
        OpenMediaConnection();
    return true;
}

bool CCameraItem::StartPlaybackEx(const PlaybackRequest* request) {
    if (!StartPlayback(request, 0))
        return false;
    // The extended form plays without the started-by-StartPlayback mark.
    m_playbackStarted = false;
    m_playbackOption = 0;
    RecomputeDerived();
    return true;
}

bool CCameraItem::StopMedia() {
    // Sends the stop while the connection still exists; dropping the connection and resetting the
    // flags come after it.
    ClearRequest();
    if (m_handle != 0)
        GetMediaServer()->GetMSMedia()->CheckMedia2(m_handle, m_cameraId);
    MediaReset(kMediaNone);
    return true;
}

bool CCameraItem::SeekPlayback(const TimeValue* position) {
    if (!m_playback || position == nullptr)
        return false;
    bool ok = false;
    TimePair pos = ToPair(*position, ok);
    // Bounds as in StartPlayback, but against the stored range; a refused seek changes nothing.
    if (!ok || Earlier(pos.seconds, pos.micro, m_begin.seconds, m_begin.micro) ||
        !Earlier(pos.seconds, pos.micro, m_end.seconds, m_end.micro))
        return false;
    m_position = pos;
    // The old position must not count as already delivered. Otherwise a seek backwards would have
    // its frames dropped as repeats up to the point reached before.
    m_positionPassed = m_repeatsPassed = false;
    if (IsMediaConnected()) {
        StopRequest();
        SendMediaRequest();
    } else if (!m_mediaConnecting) {
        OpenMediaConnection();
    }
    return true;
}

bool CCameraItem::SetPlaybackRange(const TimeValue* begin, const TimeValue* end, const TimeValue* position) {
    if (!m_playback || begin == nullptr || end == nullptr || position == nullptr)
        return false;
    bool ok1 = false;
    bool ok2 = false;
    bool ok3 = false;
    TimePair b = ToPair(*begin, ok1);
    TimePair e = ToPair(*end, ok2);
    TimePair p = ToPair(*position, ok3);
    // All three times are converted and checked before one is stored, so a failure leaves the old
    // range whole.
    if (!ok1 || !ok2 || !ok3 || Earlier(p.seconds, p.micro, b.seconds, b.micro) ||
        !Earlier(p.seconds, p.micro, e.seconds, e.micro))
        return false;
    m_begin = b;
    m_end = e;
    m_position = p;
    m_positionPassed = m_repeatsPassed = false;
    if (IsMediaConnected()) {
        StopRequest();
        SendMediaRequest();
    } else if (!m_mediaConnecting) {
        OpenMediaConnection();
    }
    return true;
}

// Without a media connection only the flag is set, and SendMediaRequest sends the pause once the
// stream is up. Pausing twice returns true and sends nothing more.
bool CCameraItem::PausePlayback() {
    if (m_playback && !m_paused) {
        m_paused = true;
        if (IsMediaConnected())
            GetMediaServer()->GetMSMedia()->Request54(m_handle, m_cameraId);
    }
    return m_playback && m_paused;
}

bool CCameraItem::ResumePlayback() {
    if (m_playback && m_paused) {
        m_paused = false;
        if (IsMediaConnected()) {
            // In these states there may be no stream to let go on, so the whole request is sent
            // again; m_paused is already false, so no new pause follows. Otherwise Request56 is
            // enough.
            if (m_mediaState == 2 || m_mediaState == 3 || m_mediaState == 9 || m_mediaState == 10) {
                StopRequest();
                SendMediaRequest();
            } else {
                GetMediaServer()->GetMSMedia()->Request56(m_handle, m_cameraId);
            }
        } else if (!m_mediaConnecting) {
            OpenMediaConnection();
        }
    }
    return m_playback && !m_paused;
}

bool CCameraItem::StepPlayback() {
    // Stepping needs the step speed and a live connection. Nothing is stored, so a failed step is
    // not made up for later.
    if (!m_playback || m_playSpeed != kPlaySpeedStep || !IsMediaConnected())
        return false;
    return GetMediaServer()->GetMSMedia()->Request66(m_handle, m_cameraId) != 0;
}

bool CCameraItem::SetPlayMode(uint32_t mode) {
    if (!m_playback || (mode != 1 && mode != 2))
        return false;
    if (mode == m_playMode)
        return true;
    m_playMode = mode;
    if (IsMediaConnected()) {
        // The extended form is changed by sending the whole request again. Otherwise Request62
        // carries the new kind, which goes from 2 to 3 when the mode goes from 1 to 2.
        if (m_playbackExtended) {
            StopRequest();
            SendMediaRequest();
        } else {
            GetMediaServer()->GetMSMedia()->Request62(m_handle, m_cameraId, GetMediaKind());
        }
    }
    return true;
}

bool CCameraItem::SetPlaySpeed(uint32_t speed) {
    if (!m_playback || !IsSpeedCode(speed))
        return false;
    if (speed == m_playSpeed)
        return true;
    bool before = m_playbackExtended;
    m_playSpeed = speed;
    RecomputeDerived();
    if (IsMediaConnected()) {
        // Crossing between the normal and the extended form, as from speed 8 to 240 where bit 0x4
        // is set, needs a new request. Within the normal form Request60 carries the speed. Within
        // the extended form nothing is sent, as its play request holds a speed byte of 0 anyway.
        if (before != m_playbackExtended) {
            StopRequest();
            SendMediaRequest();
        } else if (!m_playbackExtended) {
            GetMediaServer()->GetMSMedia()->Request60(m_handle, m_cameraId, SpeedByte(speed));
        }
    }
    return true;
}

bool CCameraItem::SetAudio(uint8_t on) {
    if (on == m_audio)
        return true;
    // The wish is stored even if the right is missing; what goes out is then 0, and the call still
    // returns true.
    m_audio = on;
    if (IsMediaConnected()) {
        bool playback = true;
        bool audio = true;
        bool talk = true;
        ApplyPrivileges(playback, audio, talk);
        GetMediaServer()->GetMSMedia()->Request58(m_handle, m_cameraId, on != 0 && audio ? 1 : 0);
    }
    return true;
}

bool CCameraItem::SetTalk(uint8_t on) {
    if (on == m_talk)
        return true;
    m_talk = on;
    uint16_t version = ProtocolVersion();
    // As in SendMediaRequest, talk is sent from protocol version 5 on, and 0xFFFF must be excluded
    // by itself. In other cases the wish is just stored.
    if (IsMediaConnected() && version != 0xFFFF && version >= 5) {
        bool playback = true;
        bool audio = true;
        bool talk = true;
        ApplyPrivileges(playback, audio, talk);
        GetMediaServer()->GetMSMedia()->Request110(m_handle, m_cameraId, on != 0 && talk ? 1 : 0);
    }
    return true;
}

bool CCameraItem::SetBufferSize(uint32_t bytes) {
    if (bytes == m_bufferSize)
        return true;
    m_bufferSize = bytes;
    // With no stream running the size is only kept; SendMediaRequest sends it along with the next
    // request.
    if (MediaRequested() && IsMediaConnected()) {
        ServerConn::IMSMedia* media = GetMediaServer()->GetMSMedia();
        media->Request69(m_handle, m_cameraId, NoBufferFlag());
        media->Request48(m_handle, m_cameraId, m_bufferSize);
    }
    return true;
}

bool CCameraItem::SetConnType(uint32_t type) {
    if (type == m_connType)
        return true;
    m_connType = type;
    if (m_handle != 0) {
        // The type takes effect when a connection is opened, so the old one is stopped, dropped
        // and reset in that order. The request fields survive this, which lets OpenMediaConnection
        // bring the same stream back with the new type.
        if (MediaRequested() && IsMediaConnected())
            StopRequest();
        GetMediaServer()->GetMSMedia()->CheckMedia2(m_handle, m_cameraId);
    }
    MediaReset(kMediaNone);
    if (m_handle != 0 && MediaRequested())
        OpenMediaConnection();
    return true;
}

bool CCameraItem::SendMediaRequest68(uint32_t value) {
    if (!IsMediaConnected())
        return false;
    return GetMediaServer()->GetMSMedia()->Request68(m_handle, m_cameraId, value) != 0;
}

bool CCameraItem::SendTalkData(const uint8_t* data, uint32_t length) {
    bool playback = true;
    bool audio = true;
    bool talk = true;
    ApplyPrivileges(playback, audio, talk);
    uint16_t version = ProtocolVersion();
    // Data goes out only after SetTalk has switched talk on, and only with the right to talk and
    // protocol version 5 or later.
    if (!IsMediaConnected() || m_talk == 0 || !talk || version == 0xFFFF || version <= 4 || data == nullptr)
        return false;
    return GetMediaServer()->GetMSMedia()->SendShortCommand(m_handle, m_cameraId, data,
                                                            static_cast<int32_t>(length)) != 0;
}

void CCameraItem::OnMediaConnect(bool connected) {
    bool before = IsMediaConnected();
    m_mediaConnected = connected;
    // Cleared for a failed attempt as well, so that CheckMedia or a later call can try again.
    m_mediaConnecting = false;
    if (before != IsMediaConnected())
        m_inst->Sink()->OnCameraMediaConn(m_key);
    // The request may have been cleared while the connection was being made; SendMediaRequest then
    // returns without sending.
    if (IsMediaConnected())
        SendMediaRequest();
    else
        SetMediaState(kMediaConnectFailed);
}

void CCameraItem::OnMediaDisconnect() {
    // The reset must come first: with both connection flags down, CheckMedia opens a new
    // connection instead of waiting for the lost one. A playback then goes on from m_position.
    MediaReset(kMediaConnectFailed);
    CheckMedia();
}

// Turns the answer to a play request into a media state. OnSpeedAnswer and OnModeAnswer show how
// the partial ones relate: state 5 ends with a good speed answer, state 4 with a good mode answer,
// and state 6 needs both.
void CCameraItem::OnPlayAnswer(int32_t status) {
    switch (status) {
        case 0:
            SetMediaState(1);
            break;
        case 96:
            SetMediaState(3);
            break;
        case 97:
            SetMediaState(5);
            break;
        case 98:
            SetMediaState(4);
            break;
        case 99:
            SetMediaState(6);
            break;
        case 100:
        case 101:
            SetMediaState(9);
            break;
        default:
            SetMediaState(2);
            break;
    }
}

void CCameraItem::OnSpeedAnswer(int32_t status) {
    // A good speed answer takes away the speed part of the state: 5 becomes 1, but 6 becomes 4
    // because the mode part remains. Other states are not touched.
    if (status == 0) {
        if (m_mediaState == 5)
            SetMediaState(1);
        else if (m_mediaState == 6)
            SetMediaState(4);
    } else if (status == 97 && (m_mediaState == 1 || (m_mediaState >= 4 && m_mediaState <= 6))) {
        // Status 97 is taken over only in states 1 and 4 to 6, so a late answer cannot overwrite a
        // state such as connecting or failed.
        SetMediaState(5);
    }
}

void CCameraItem::OnModeAnswer(int32_t status) {
    // Mirrors OnSpeedAnswer for the mode: 4 becomes 1, and 6 becomes 5.
    if (status == 0) {
        if (m_mediaState == 4)
            SetMediaState(1);
        else if (m_mediaState == 6)
            SetMediaState(5);
    } else if (status == 98 && (m_mediaState == 1 || (m_mediaState >= 4 && m_mediaState <= 6))) {
        SetMediaState(4);
    }
}

void CCameraItem::OnResetBuffer(uint32_t size) {
    if (size == 0)
        return;
    // Cut to the maximum before the comparison, so an oversized value reported twice raises one
    // event, not two.
    size = std::min(size, kMaxBufferSize);
    if (size == m_bufferSize)
        return;
    m_bufferSize = size;
    m_inst->Sink()->OnMediaResetBuffer(m_key);
}

void CCameraItem::OnMediaData(const ServerConn::MediaFrameInfo& frame) {
    if (!MediaRequested())
        return;
    // Keeps the fraction below one second, in line with ToPair, so that comparisons between pairs
    // hold.
    const uint32_t micro = std::min<uint32_t>(frame.microseconds, 999999);
    const uint32_t type = frame.codec;
    const bool video = type == 2 || type == 3 || type == 5 || type == 7 || type == 8;
    // With (100, 500000) as the point passed, a frame at exactly that time is dropped and one at
    // (100, 540000) goes through.
    if (m_playback && m_repeatsPassed) {
        // A resumed stream (after an outage, or asked again in a new form) repeats what came before
        // the point it went on from: a download would store it twice, a player step back.
        if (!Earlier(m_passedThrough.seconds, m_passedThrough.micro, frame.seconds, micro))
            return;
        // The filter ends with the first later video frame. An audio frame beyond the point is
        // delivered but keeps the filter on, so older video that follows it is still dropped.
        m_repeatsPassed = !video;
    }
    // The calendar fields change once a second, so frames within the same second reuse the last
    // breakdown.
    if (!m_frameTimeKnown || m_frameTime.seconds != frame.seconds) {
        TimeValue time;
        if (!SecondsToTimeValue(time, frame.seconds))
            return;
        m_frameTime = time;
        m_frameTimeKnown = true;
    }
    MediaFrameRecord record;
    record.time = m_frameTime;
    // Written to the record's copy, so the cached time stays free of one frame's microseconds.
    record.time.extra = static_cast<int32_t>(micro);
    record.cameraId = m_cameraId;
    record.payload = frame.payload;
    record.payloadLength = frame.payloadLength;
    record.firstWord = frame.firstWord;
    record.word16 = frame.word16;
    record.partByte = frame.partByte;
    record.width = frame.width;
    record.height = frame.height;
    record.codec = frame.codec;
    record.videoVariant = frame.videoVariant;
    record.extraHeader = frame.extraHeader;
    record.frameBlock = frame.frameBlock;
    record.frameBlockLength = frame.frameBlockLength;
    // The position follows video frames only and is held within the range, so a request renewed
    // from it does not ask for a time outside begin and end.
    if (m_playback && video) {
        if (Earlier(frame.seconds, micro, m_begin.seconds, m_begin.micro))
            m_position = m_begin;
        else if (Earlier(m_end.seconds, m_end.micro, frame.seconds, micro))
            m_position = m_end;
        else
            m_position = {frame.seconds, micro};
        // Tells SendMediaRequest that frames up to m_position have been handed out.
        m_positionPassed = true;
    }
    // The record lives on this stack frame, so the sink must not keep the pointer after it
    // returns.
    m_inst->Sink()->OnMediaData(m_key, &record);
}

void CCameraItem::OnPlaybackFinished() {
    if (!m_playback)
        return;
    // Stops before telling the sink: m_playback is then false, which makes a second finish notice
    // harmless, and a playback started from within the callback is not stopped again here.
    StopMedia();
    m_inst->Sink()->OnPlaybackFinish(m_key);
}

void CCameraItem::OnRecordTime(uint32_t beginSeconds, uint32_t endSeconds) {
    TimeValue begin;
    TimeValue end;
    // If either time fails to convert, the sink gets no event rather than half a range.
    if (!SecondsToTimeValue(begin, beginSeconds) || !SecondsToTimeValue(end, endSeconds))
        return;
    m_inst->Sink()->OnPlaybackGetRecTime(m_key, &begin, &end);
}

void CCameraItem::OnRecordDate(uint32_t count, const uint32_t* days) {
    // A count of 0 is a valid answer and is reported as an empty list. A null list with a nonzero
    // count is dropped.
    if (count == 0)
        m_inst->Sink()->OnPlaybackGetRecDate(m_key, nullptr, 0);
    else if (days != nullptr)
        m_inst->Sink()->OnPlaybackGetRecDate(m_key, days, count);
}

void CCameraItem::OnRecordHour(uint32_t day, const uint8_t* hours) {
    // Day 0 is no date, so such an answer is dropped. The hours pointer is passed on unchecked.
    if (day != 0)
        m_inst->Sink()->OnPlaybackGetRecHour(m_key, day, hours);
}

void CCameraItem::OnRecordMinute(uint32_t day, uint32_t hour, const uint8_t* minutes) {
    // Hours run from 0 to 23; an answer with 24 or more is dropped, as is one for day 0.
    if (day != 0 && hour <= 23)
        m_inst->Sink()->OnPlaybackGetRecMinu(m_key, day, hour, minutes);
}

}  // namespace ServerMan
