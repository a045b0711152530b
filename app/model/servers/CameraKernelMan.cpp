/*
 * Relays between application code that addresses cameras by key and the managers of the server
 * tree. Questions go down to the camera manager, and text, quality and list results are converted
 * to application types on the way back. Events travel the other way: a manager calls m_treeSink,
 * which tests the key of a camera event and calls the kernel method that notifies that event's
 * observers. Both directions share the cache of upper-case names, which the append, rename and
 * remove events clear key by key. The constructor registers the sink with three managers and the
 * destructor takes it off again, so those managers have to outlive the kernel.
 */
#include "app/model/servers/CameraKernelMan.h"

#include "app/core/MediaConversions.h"
#include "app/model/servers/UpperName.h"
#include "base/TextConv.h"
#include "serverman/alarm/AlarmManage.h"
#include "serverman/camera/CameraManage.h"
#include "serverman/onlinecmd/OnlineCmdManage.h"
#include "serverman/server/ServerManage.h"

namespace {

// Fields of an alarm log item that the relay reads.
constexpr int kLogEventType = 2;
// OnAlarmLogItem drops an item whose word here is 0, just as it drops one with type 0, so what it
// relays has both values non-zero.
constexpr int kLogEventBits = 3;
// This word has to be 1 for an item to be relayed; with any other value the remaining words are
// not read.
constexpr int kLogRecordClass = 10;
// Holds a camera ID, not a key. The ID is looked up together with the server the item came from,
// so OnAlarmLogItem resolves the pair before it raises anything.
constexpr int kLogCameraId = 11;

// Copies a manager's counted array into a list the caller owns. A null list, or a list with null
// values, gives an empty result, so a manager's return value can be passed straight in.
CameraResList FromCountedList(const ServerMan::CountedList* list) {
    CameraResList out;
    if (list == nullptr || list->values == nullptr)
        return out;
    out.reserve(list->count);
    // Each value is cut to its low 8 bits: 30 stays 30, while 300 would come out as 44. Entries
    // have to lie within 0 to 255 to survive the copy.
    for (uint32_t i = 0; i < list->count; ++i)
        out.push_back(static_cast<uint8_t>(list->values[i]));
    return out;
}

// Reads null as empty text, since assigning a null pointer to a std::wstring is undefined.
// Returning out itself lets a call be nested as an argument, as RequestConnServerParam does with
// GetCameraSerial.
std::wstring& CopyText(std::wstring& out, const wchar_t* text) {
    out = text != nullptr ? text : L"";
    return out;
}

}  // namespace

// The first three managers are used without a null test and so are required. The server manager
// and the settings may be null.
CCameraKernelMan::CCameraKernelMan(ServerMan::ICameraManageEx* cameraManage,
                                   ServerMan::IAlarmManageEx* alarmManage,
                                   ServerMan::IIntraCmdManageEx* intraManage,
                                   ServerMan::IServerManageEx* serverManage, IConfigSettingMan* settings,
                                   IPlatEvent* platLibrary)
    : m_cameraManage(cameraManage),
      m_alarmManage(alarmManage),
      m_intraManage(intraManage),
      m_serverManage(serverManage),
      m_settings(settings) {
    // All member initialisers have run by now, so the sink and the name cache are complete before
    // a manager can call back. An event that comes before m_platMan is made is handled too,
    // because the sink tests that pointer.
    m_cameraManage->Register(&m_treeSink);
    m_alarmManage->Register(&m_treeSink);
    m_intraManage->Register(&m_treeSink);
    if (m_serverManage != nullptr && m_settings != nullptr) {
        // The qualified name picks the one observable base of the settings that takes this sink
        // type, even if other bases offer a Register of their own.
        m_settings->zelk::IZelkObservable<IAlarmPlatEnableSink>::Register(this);
        // A non-null m_platMan doubles as the sign that the settings registration above was made.
        // The destructor relies on that, so the two steps have to stay in the same branch.
        m_platMan = platLibrary != nullptr ? std::make_unique<CCameraPlatMan>(platLibrary)
                                           : std::make_unique<CCameraPlatMan>();
    }
}

// Cuts off incoming events before tearing anything down: the sink's append and pre-remove handlers
// use m_platMan, so the sink is unregistered while that object still exists.
CCameraKernelMan::~CCameraKernelMan() {
    // m_settings needs no test of its own, since the constructor makes m_platMan only when the
    // settings are there.
    if (m_platMan != nullptr)
        m_settings->zelk::IZelkObservable<IAlarmPlatEnableSink>::Unregister(this);
    m_intraManage->Unregister(&m_treeSink);
    m_alarmManage->Unregister(&m_treeSink);
    m_cameraManage->Unregister(&m_treeSink);
    // The service gives up its pointer to the kernel first, so that it has no sink to report to
    // while it shuts down.
    if (m_platMan != nullptr)
        m_platMan->SetSink(nullptr);
    // Left to automatic member destruction, this object would outlive m_connParamAnswer,
    // m_upperNames and m_treeSink, which are declared after it and therefore destroyed before it.
    // The explicit reset removes it while the other members are still intact.
    m_platMan.reset();
}

// ---- raising ----

void CCameraKernelMan::OnCameraAppendEx(uint32_t c) {
    // The sink type picks the observable and the method pointer picks the call made on each
    // observer, so both template arguments have to name the same event, here and in the raising
    // methods below. Nothing is tested at this level: key filtering happens in CTreeSink, and a
    // direct call reaches the observers with whatever key it is given.
    Raise<ICameraAppendExSink, &ICameraAppendExSink::OnCameraAppendEx>(c);
}
void CCameraKernelMan::OnCameraAppend(uint32_t c) {
    Raise<ICameraAppendSink, &ICameraAppendSink::OnCameraAppend>(c);
}
void CCameraKernelMan::OnCameraPreRemove(uint32_t c) {
    Raise<ICameraPreRemoveSink, &ICameraPreRemoveSink::OnCameraPreRemove>(c);
}
void CCameraKernelMan::OnCameraRemove(uint32_t c) {
    Raise<ICameraRemoveSink, &ICameraRemoveSink::OnCameraRemove>(c);
}
void CCameraKernelMan::OnCameraRemoveEx(uint32_t c) {
    Raise<ICameraRemoveExSink, &ICameraRemoveExSink::OnCameraRemoveEx>(c);
}
void CCameraKernelMan::OnCameraRedebugInfo(uint32_t c) {
    Raise<ICameraRedebugInfoSink, &ICameraRedebugInfoSink::OnCameraRedebugInfo>(c);
}
void CCameraKernelMan::OnCameraMove(uint32_t c) {
    Raise<ICameraMoveSink, &ICameraMoveSink::OnCameraMove>(c);
}
void CCameraKernelMan::OnCameraRename(uint32_t c) {
    Raise<ICameraRenameSink, &ICameraRenameSink::OnCameraRename>(c);
}
void CCameraKernelMan::OnCameraRenameEx(uint32_t c) {
    Raise<ICameraRenameExSink, &ICameraRenameExSink::OnCameraRenameEx>(c);
}
void CCameraKernelMan::OnCameraStateChange(uint32_t c) {
    Raise<ICameraStateChangeSink, &ICameraStateChangeSink::OnCameraStateChange>(c);
}
void CCameraKernelMan::OnCameraMediaStateChange(uint32_t c) {
    Raise<ICameraMediaStateChangeSink, &ICameraMediaStateChangeSink::OnCameraMediaStateChange>(c);
}
void CCameraKernelMan::OnCameraQualityChange(uint32_t c) {
    Raise<ICameraQualityChangeSink, &ICameraQualityChangeSink::OnCameraQualityChange>(c);
}
void CCameraKernelMan::OnCameraRecordQualityChange(uint32_t c) {
    Raise<ICameraRecordQualityChangeSink, &ICameraRecordQualityChangeSink::OnCameraRecordQualityChange>(c);
}
void CCameraKernelMan::OnCameraDSExInfoChange(uint32_t c) {
    Raise<ICameraDSExInfoChangeSink, &ICameraDSExInfoChangeSink::OnCameraDSExInfoChange>(c);
}
void CCameraKernelMan::OnCameraMSExInfoChange(uint32_t c) {
    Raise<ICameraMSExInfoChangeSink, &ICameraMSExInfoChangeSink::OnCameraMSExInfoChange>(c);
}
void CCameraKernelMan::OnCameraPriExInfoChange(uint32_t c) {
    Raise<ICameraPriExInfoChangeSink, &ICameraPriExInfoChangeSink::OnCameraPriExInfoChange>(c);
}
void CCameraKernelMan::OnCameraGetType(uint32_t c) {
    Raise<ICameraGetTypeSink, &ICameraGetTypeSink::OnCameraGetType>(c);
}
void CCameraKernelMan::OnCameraGetCapability(uint32_t c) {
    Raise<ICameraGetCapabilitySink, &ICameraGetCapabilitySink::OnCameraGetCapability>(c);
}
void CCameraKernelMan::OnCameraGetImageVersion(uint32_t c) {
    Raise<ICameraGetImageVersionSink, &ICameraGetImageVersionSink::OnCameraGetImageVersion>(c);
}
void CCameraKernelMan::OnCameraUpdateImage(uint32_t c, const void* reply, uint32_t status) {
    // The reply pointer is handed on, not copied; how long the data behind it stays valid is up to
    // whoever raised the event.
    Raise<ICameraUpdateImageSink, &ICameraUpdateImageSink::OnCameraUpdateImage>(c, reply, status);
}
void CCameraKernelMan::OnCameraCommandConn(uint32_t c) {
    Raise<ICameraCommandConnSink, &ICameraCommandConnSink::OnCameraCommandConn>(c);
}
void CCameraKernelMan::OnCameraMediaConn(uint32_t c) {
    Raise<ICameraMediaConnSink, &ICameraMediaConnSink::OnCameraMediaConn>(c);
}
void CCameraKernelMan::OnCameraConnServerParam(uint32_t c) {
    Raise<ICameraConnServerParamSink, &ICameraConnServerParamSink::OnCameraConnServerParam>(c);
}
void CCameraKernelMan::OnCameraReMSType(uint32_t c) {
    Raise<ICameraReMSTypeSink, &ICameraReMSTypeSink::OnCameraReMSType>(c);
}
void CCameraKernelMan::OnCameraLogEvent(uint32_t c, uint32_t type, uint32_t bits) {
    Raise<ICameraLogEventSink, &ICameraLogEventSink::OnCameraLogEvent>(c, type, bits);
}
void CCameraKernelMan::OnCameraGetMailInfo(uint32_t c, const void* r) {
    Raise<ICameraGetMailInfoSink, &ICameraGetMailInfoSink::OnCameraGetMailInfo>(c, r);
}
void CCameraKernelMan::OnCameraGetNTPInfo(uint32_t c, const void* r) {
    Raise<ICameraGetNTPInfoSink, &ICameraGetNTPInfoSink::OnCameraGetNTPInfo>(c, r);
}
void CCameraKernelMan::OnCameraCtlTMALInfo(uint32_t c, const void* r) {
    Raise<ICameraCtlTMALInfoSink, &ICameraCtlTMALInfoSink::OnCameraCtlTMALInfo>(c, r);
}
void CCameraKernelMan::OnCameraGetLinuxTestCmd(uint32_t c, const void* r) {
    Raise<ICameraGetLinuxTestCmdSink, &ICameraGetLinuxTestCmdSink::OnCameraGetLinuxTestCmd>(c, r);
}
void CCameraKernelMan::OnCameraPlatEvent(uint32_t c, uint32_t code, const wchar_t* text) {
    Raise<ICameraPlatEventSink, &ICameraPlatEventSink::OnCameraPlatEvent>(c, code, text);
}
void CCameraKernelMan::OnCameraPlatStatus() {
    Raise<ICameraPlatStatusSink, &ICameraPlatStatusSink::OnCameraPlatStatus>();
}
void CCameraKernelMan::OnCameraPlatLogin(uint32_t address, uint16_t port, const wchar_t* name) {
    Raise<ICameraPlatLoginSink, &ICameraPlatLoginSink::OnCameraPlatLogin>(address, port, name);
}
void CCameraKernelMan::OnCameraPlatLogout(uint32_t address, uint16_t port, const wchar_t* name) {
    Raise<ICameraPlatLogoutSink, &ICameraPlatLogoutSink::OnCameraPlatLogout>(address, port, name);
}
void CCameraKernelMan::OnCameraMSDeviceAlarm(uint32_t c, const ServerMan::DeviceAlarmRecord* alarm) {
    Raise<ICameraMSDeviceAlarmSink, &ICameraMSDeviceAlarmSink::OnCameraMSDeviceAlarm>(c, alarm);
}

// ---- questions, forwarded ----

uint32_t CCameraKernelMan::GetCameraCount() {
    // Asked afresh each time and not cached here; LastOfWalk builds its step limit on this number.
    return m_cameraManage->GetCameraCount();
}
bool CCameraKernelMan::HasCamera(uint32_t c) {
    return m_cameraManage->HasCamera(c);
}
uint32_t CCameraKernelMan::GetCameraID(uint32_t c) {
    return m_cameraManage->GetCameraID(c);
}
std::wstring& CCameraKernelMan::GetCameraSerial(std::wstring& out, uint32_t c) {
    return CopyText(out, m_cameraManage->GetCameraSerial(c));
}
uint32_t CCameraKernelMan::GetCameraKeyFromIDEx(uint32_t id, uint32_t server) {
    return m_cameraManage->GetCameraKeyFromIDEx(id, server);
}
uint32_t CCameraKernelMan::GetCameraKeyFromSerialEx(const std::wstring& serial, uint32_t server) {
    // The manager takes the serial as narrow text, so the wide string is converted first. The
    // temporary lives to the end of the full expression, which keeps c_str() valid for the whole
    // call.
    return m_cameraManage->GetCameraKeyFromSerialEx(WideToAcp(serial).c_str(), server);
}
bool CCameraKernelMan::RequestCameraMSExInfo(uint32_t c) {
    return m_cameraManage->RefreshMSExInfo(c);
}
// Says yes only if three things hold in turn: the key is in the tree, a route to the camera
// exists, and Post accepts the request. The kind of route depends on the type of the parent
// server.
bool CCameraKernelMan::RequestConnServerParam(uint32_t c) {
    if (!CanQuery(c))
        return false;
    const uint32_t parent = GetParentServerFromCamera(c);
    bool goesOut = false;
    // Without a server manager the parent's type cannot be asked for, so the command connection
    // decides.
    if (m_serverManage != nullptr &&
        m_serverManage->GetServerType(parent) == ServerMan::kServerTypeDirectory) {
        // A directory server reaches its cameras by their serial numbers, not by a connection of ours.
        std::wstring serial;
        // The trip from key to serial and back has to end at the same key. If camera 7 has a
        // serial that the manager resolves to camera 9 under this parent, or to none, the request
        // is turned down.
        goesOut = GetCameraKeyFromSerialEx(GetCameraSerial(serial, c), parent) == c;
    } else {
        goesOut = HasCommandConn(c);
    }
    // The short circuit keeps Post from running when no route was found; otherwise its own result
    // is the answer.
    return goesOut && m_connParamAnswer.Post(c);
}
uint32_t CCameraKernelMan::GetParentServerFromCamera(uint32_t c) {
    return m_cameraManage->GetParentServerFromCamera(c);
}
uint32_t CCameraKernelMan::GetTopServerFromCamera(uint32_t c) {
    return m_cameraManage->GetTopServerFromCamera(c);
}
uint32_t CCameraKernelMan::GetParentGroupFromCamera(uint32_t c) {
    return m_cameraManage->GetParentGroupFromCamera(c);
}
uint32_t CCameraKernelMan::GetNextSibCamera(uint32_t c) {
    return m_cameraManage->GetNextSibCamera(c);
}
uint32_t CCameraKernelMan::GetPrevSibCamera(uint32_t c) {
    return m_cameraManage->GetPrevSibCamera(c);
}

// Follows step and returns the last key before it yields 0. With siblings 5, 6, 7 and a count of
// 3, the limit starts at 4: the walk moves from 5 to 6, then to 7, gets 0 and returns 7. In a ring
// of 5 and 6 with a count of 2 it makes three moves, to 6, 5 and 6, and returns 6 instead of
// looping forever.
uint32_t CCameraKernelMan::LastOfWalk(uint32_t camera, uint32_t (CCameraKernelMan::*step)(uint32_t)) {
    // A sibling chain never holds more cameras than the tree; the bound only guards a broken chain.
    for (uint32_t n = GetCameraCount() + 1; camera != 0 && n > 0; --n) {
        // A pointer to a virtual member still dispatches by the object's actual class, so an
        // override of the step method would be used here as well.
        const uint32_t next = (this->*step)(camera);
        if (next == 0)
            break;
        camera = next;
    }
    return camera;
}
uint32_t CCameraKernelMan::GetFirstSibCamera(uint32_t c) {
    // The end of a backward walk is the first sibling. A camera with none before it is its own
    // answer, and key 0 gives 0.
    return LastOfWalk(c, &CCameraKernelMan::GetPrevSibCamera);
}
uint32_t CCameraKernelMan::GetLastSibCamera(uint32_t c) {
    return LastOfWalk(c, &CCameraKernelMan::GetNextSibCamera);
}

uint32_t CCameraKernelMan::GetCameraExInfo(uint32_t c) {
    return m_cameraManage->GetCameraExInfo(c);
}
uint32_t CCameraKernelMan::GetCameraMSExInfo(uint32_t c) {
    return m_cameraManage->GetCameraMSExInfo(c);
}
uint32_t CCameraKernelMan::GetCameraPriExInfo(uint32_t c) {
    return m_cameraManage->GetCameraPriExInfo(c);
}
uint32_t CCameraKernelMan::GetMSUserType(uint32_t c) {
    return m_cameraManage->GetMSUserType(c);
}
uint32_t CCameraKernelMan::GetMSConnectMode(uint32_t c) {
    return m_cameraManage->GetMSConnectMode(c);
}
uint32_t CCameraKernelMan::GetCameraType(uint32_t c) {
    return m_cameraManage->GetCameraType(c);
}
uint32_t CCameraKernelMan::GetCameraTypeEx(uint32_t c) {
    // Answered by a different manager call than GetCameraType, so the two results need not agree.
    return m_cameraManage->GetCameraTypeParam(c);
}
uint32_t CCameraKernelMan::GetCameraCapability(uint32_t c) {
    return m_cameraManage->GetCameraCapability(c);
}
uint32_t CCameraKernelMan::GetCameraFlags(uint32_t c) {
    // These flags are the manager's extended capability, while GetCameraFlagsEx below reads its
    // online parameter: two separate values behind a pair of similar names.
    return m_cameraManage->GetCameraExCapability(c);
}
uint32_t CCameraKernelMan::GetCameraFlagsEx(uint32_t c) {
    return m_cameraManage->GetOnlineParam(c);
}
uint32_t CCameraKernelMan::GetCameraSubType(uint32_t c) {
    return m_cameraManage->GetCameraSubType(c);
}
uint32_t CCameraKernelMan::GetCameraChannel(uint32_t c) {
    // Channel and subtype are one value here, so a change to GetCameraSubType changes both
    // answers.
    return GetCameraSubType(c);
}
uint32_t CCameraKernelMan::GetVideoModeEx(uint32_t c) {
    return m_cameraManage->GetVideoMode(c);
}
bool CCameraKernelMan::GetChannelTypeInfo(uint32_t c, uint32_t& current, uint32_t& count) {
    // The manager gets the addresses of the caller's own variables. Nothing is preset here, so a
    // caller that needs defined values after a false result has to set them beforehand.
    return m_cameraManage->GetValueLimit(c, &current, &count);
}
uint32_t CCameraKernelMan::GetBootloaderVersion(uint32_t c) {
    // The manager only numbers its image versions 1 to 3; this layer presents them as bootloader,
    // firmware and update time, in that order.
    return m_cameraManage->GetImageVersion1(c);
}
uint32_t CCameraKernelMan::GetFirmwareVersion(uint32_t c) {
    return m_cameraManage->GetImageVersion2(c);
}
uint32_t CCameraKernelMan::GetUpdateTime(uint32_t c) {
    return m_cameraManage->GetImageVersion3(c);
}
std::wstring& CCameraKernelMan::GetCameraName(std::wstring& out, uint32_t c) {
    return CopyText(out, m_cameraManage->GetCameraName(c));
}

// Filters compare upper-case names often; the cache lives until a rename or removal event.
std::wstring& CCameraKernelMan::GetCameraNameEx(std::wstring& out, uint32_t c) {
    // A key the tree does not hold is cached as well, with whatever the name lookup gave for it,
    // which is why the append handler has to clear the entry.
    auto it = m_upperNames.find(c);
    if (it == m_upperNames.end()) {
        std::wstring name;
        // emplace returns the position of the new entry, so hit and miss meet at the same iterator
        // without a second lookup.
        it = m_upperNames.emplace(c, ToUpperName(GetCameraName(name, c))).first;
    }
    // The caller gets a copy, so its string stays good when a later event erases the entry.
    out = it->second;
    return out;
}

uint32_t CCameraKernelMan::GetCameraState(uint32_t c) {
    return m_cameraManage->GetCameraState(c);
}
uint32_t CCameraKernelMan::GetMediaState(uint32_t c) {
    return m_cameraManage->GetMediaState(c);
}
bool CCameraKernelMan::SetQuality(uint32_t c, const CameraQualityInfo& quality) {
    // Quality is converted at this boundary in both directions: to the manager's form here, and
    // back to the application's form in the two getters below.
    return m_cameraManage->SetQuality(c, ToServerManCameraQuality(quality));
}
CameraQualityInfo CCameraKernelMan::GetQuality(uint32_t c) {
    return FromServerManCameraQuality(m_cameraManage->GetQuality(c));
}
CameraQualityInfo CCameraKernelMan::GetRecordQuality(uint32_t c) {
    return FromServerManCameraQuality(m_cameraManage->GetRecordQuality(c));
}
bool CCameraKernelMan::RequestQuality(uint32_t c) {
    return m_cameraManage->RefreshQuality(c);
}
bool CCameraKernelMan::RequestRecordQuality(uint32_t c) {
    return m_cameraManage->RefreshRecordQuality(c);
}
bool CCameraKernelMan::UpdateImage(uint32_t c, uint32_t option, const ImageUpdateParam& param) {
    // The converted request is a local, so the address given to the manager is valid for the
    // length of that call and no longer.
    const ServerMan::ImageUpdateParam request = ToServerManImageUpdateInfo(param);
    return m_cameraManage->UpdateImage(c, option, &request);
}
bool CCameraKernelMan::RequestCameraDebugInfo(uint32_t c) {
    return m_cameraManage->RefreshDebugInfo(c);
}
std::wstring& CCameraKernelMan::GetCameraDebugInfo(std::wstring& out, uint32_t c) {
    const char* text = m_cameraManage->GetCameraDebugInfo(c);
    // Debug text arrives as narrow characters, unlike names and serials, so it needs a conversion
    // and cannot go through CopyText. Null becomes empty here too.
    out = text != nullptr ? AnsiToWide(text) : std::wstring();
    return out;
}
CameraResList CCameraKernelMan::GetRESList(uint32_t c) {
    // The values are copied, so the result does not depend on the manager's array staying in
    // place.
    return FromCountedList(m_cameraManage->GetRESList(c));
}
uint32_t CCameraKernelMan::GetRESCode(uint32_t c, uint32_t resolution) {
    return m_cameraManage->GetValidRES(c, resolution);
}
uint32_t CCameraKernelMan::GetRESName(uint32_t c, uint32_t resolution) {
    return m_cameraManage->GetRESName(c, resolution);
}
CameraResList CCameraKernelMan::GetFrameRateList(uint32_t c) {
    return FromCountedList(m_cameraManage->GetFrameRateList(c));
}
uint32_t CCameraKernelMan::GetFrameRateCode(uint32_t c, uint32_t frameRate) {
    return m_cameraManage->GetValidFrameRate(c, frameRate);
}
uint32_t CCameraKernelMan::GetBitRateHigh(uint32_t c, uint32_t resolution, uint32_t frameRate) {
    return m_cameraManage->GetBitrateUpper(c, resolution, frameRate);
}
uint32_t CCameraKernelMan::GetBitRateLow(uint32_t c, uint32_t resolution, uint32_t frameRate) {
    return m_cameraManage->GetBitrateLower(c, resolution, frameRate);
}
bool CCameraKernelMan::HasCommandConn(uint32_t c) {
    return m_cameraManage->HasCommandConn(c);
}
bool CCameraKernelMan::HasMediaConn(uint32_t c) {
    return m_cameraManage->IsMediaConnected(c);
}
CameraConnInfo CCameraKernelMan::GetCommandConnInfo(uint32_t c) {
    // The peer address describes the far end and the local address below describes this end; the
    // media pair is split the same way.
    return FromServerManTextInfo(m_cameraManage->GetCommandPeerAddress(c));
}
CameraConnInfo CCameraKernelMan::GetCommandConnLocalInfo(uint32_t c) {
    return FromServerManTextInfo(m_cameraManage->GetCommandLocalAddress(c));
}
CameraConnInfo CCameraKernelMan::GetMediaConnInfo(uint32_t c) {
    return FromServerManTextInfo(m_cameraManage->GetMediaPeerAddress(c));
}
CameraConnInfo CCameraKernelMan::GetMediaConnLocalInfo(uint32_t c) {
    return FromServerManTextInfo(m_cameraManage->GetMediaLocalAddress(c));
}
uint32_t CCameraKernelMan::GetConnServerType(uint32_t c) {
    // The cast drops the manager's own type, so callers compare plain numbers and depend on those
    // values staying the same.
    return static_cast<uint32_t>(m_cameraManage->GetServerConnectKind(c));
}
DeviceDetailInfo CCameraKernelMan::GetCameraDetail(uint32_t c) {
    return FromServerManTextListInfo(m_cameraManage->GetConnServerParam(c));
}
DeviceTextInfo CCameraKernelMan::GetConnServerAddr(uint32_t c) {
    return FromServerManTextValue(m_cameraManage->GetServerAddress(c));
}

// ---- intranet commands: only for cameras of the tree ----

void CCameraKernelMan::QueryMailInfo(uint32_t c) {
    // Key 0 or an unknown camera is dropped silently, since the method has no result to report it
    // with. Mail records come in separately, through the sink's OnIntraGetMailInfo.
    if (CanQuery(c))
        m_intraManage->QueryMailInfo(c);
}
void CCameraKernelMan::QueryNTPInfo(uint32_t c) {
    if (CanQuery(c))
        m_intraManage->QueryNTPInfo(c);
}
void CCameraKernelMan::QueryTmalInfo(uint32_t c) {
    if (CanQuery(c))
        m_intraManage->QueryTmalInfo(c);
}
void CCameraKernelMan::SetTmalInfo(uint32_t c, const ServerConn::IntraTMALInfo* record) {
    // A null record stops the command just as an unknown camera does, and the caller is not told.
    // SendLinuxTestCmd uses the same test.
    if (CanQuery(c) && record != nullptr)
        m_intraManage->SetTmalInfo(c, record);
}
void CCameraKernelMan::SendLinuxTestCmd(uint32_t c, const ServerConn::IntraTestCommand* record) {
    if (CanQuery(c) && record != nullptr)
        m_intraManage->SendLinuxTestCmd(c, record);
}

// ---- the tree's events ----

bool CCameraKernelMan::CTreeSink::Known(uint32_t key) const {
    // Testing for 0 first also stops a key lookup that found nothing from counting as a camera, as
    // OnAlarmLogItem needs.
    return key != 0 && m_kernel->HasCamera(key);
}

// Clears the cached name before anyone is told, so that an observer asking for it during the event
// gets the current one. Observers then hear the Ex event before the plain one, and the platform
// service learns of the camera last.
void CCameraKernelMan::CTreeSink::OnCameraAppend(uint32_t key) {
    if (!Known(key))
        return;
    // A name asked for before the camera existed was cached empty; the camera's own replaces it.
    m_kernel->m_upperNames.erase(key);
    m_kernel->OnCameraAppendEx(key);
    m_kernel->OnCameraAppend(key);
    if (m_kernel->m_platMan != nullptr) {
        std::wstring serial, name;
        // Serial and name are read after the observers have run, so the platform service gets them
        // as they stand at that point.
        m_kernel->GetCameraSerial(serial, key);
        m_kernel->GetCameraName(name, key);
        m_kernel->m_platMan->AddCamera(key, serial, name);
    }
}
// Runs while the camera is still in the tree, as Known makes sure, so its serial can still be
// looked up for the platform service. That service drops the camera before the observers are told.
void CCameraKernelMan::CTreeSink::OnCameraPreRemove(uint32_t key) {
    if (!Known(key))
        return;
    if (m_kernel->m_platMan != nullptr) {
        std::wstring serial;
        m_kernel->m_platMan->RemoveCamera(key, m_kernel->GetCameraSerial(serial, key));
    }
    m_kernel->OnCameraPreRemove(key);
}
// The test is the reverse of Known: a non-zero key passes only when HasCamera says no, so a
// removal event for a camera still held is ignored.
void CCameraKernelMan::CTreeSink::OnCameraRemove(uint32_t key) {
    // Only once the camera has left the tree.
    if (key == 0 || m_kernel->HasCamera(key))
        return;
    m_kernel->OnCameraRemoveEx(key);
    m_kernel->OnCameraRemove(key);
    // Erased last, unlike on append and rename. An observer may ask for the upper-case name during
    // the removal, and that can add an entry; erasing before the events would leave it behind for
    // a key that is gone.
    m_kernel->m_upperNames.erase(key);
}
void CCameraKernelMan::CTreeSink::OnCameraRename(uint32_t key) {
    if (!Known(key))
        return;
    // The old name has to go before the observers run, or one that filters by GetCameraNameEx
    // would still match the name from before the rename.
    m_kernel->m_upperNames.erase(key);
    m_kernel->OnCameraRenameEx(key);
    m_kernel->OnCameraRename(key);
}
void CCameraKernelMan::CTreeSink::OnCameraRedebugInfo(uint32_t key) {
    // The plain relays from here on share this pattern: an event for key 0 or for a camera the
    // tree does not hold ends here, and the rest go to the kernel's matching event.
    if (Known(key))
        m_kernel->OnCameraRedebugInfo(key);
}
void CCameraKernelMan::CTreeSink::OnCameraMove(uint32_t key) {
    if (Known(key))
        m_kernel->OnCameraMove(key);
}
void CCameraKernelMan::CTreeSink::OnCameraStateChange(uint32_t key) {
    if (Known(key))
        m_kernel->OnCameraStateChange(key);
}
void CCameraKernelMan::CTreeSink::OnCameraMediaStateChange(uint32_t key) {
    if (Known(key))
        m_kernel->OnCameraMediaStateChange(key);
}
void CCameraKernelMan::CTreeSink::OnCameraQualityChange(uint32_t key) {
    if (Known(key))
        m_kernel->OnCameraQualityChange(key);
}
void CCameraKernelMan::CTreeSink::OnCameraRecordQualityChange(uint32_t key) {
    if (Known(key))
        m_kernel->OnCameraRecordQualityChange(key);
}
void CCameraKernelMan::CTreeSink::OnCameraDSExInfoChange(uint32_t key) {
    if (Known(key))
        m_kernel->OnCameraDSExInfoChange(key);
}
void CCameraKernelMan::CTreeSink::OnCameraMSExinfoChange(uint32_t key) {
    // The sink spells this event Exinfo and the kernel ExInfo. The handler has to keep the sink's
    // spelling, or override would not compile.
    if (Known(key))
        m_kernel->OnCameraMSExInfoChange(key);
}
void CCameraKernelMan::CTreeSink::OnCameraPriExInfoChange(uint32_t key) {
    if (Known(key))
        m_kernel->OnCameraPriExInfoChange(key);
}
void CCameraKernelMan::CTreeSink::OnCameraGetType(uint32_t key) {
    if (Known(key))
        m_kernel->OnCameraGetType(key);
}
void CCameraKernelMan::CTreeSink::OnCameraGetCapInfo(uint32_t key) {
    if (Known(key))
        m_kernel->OnCameraGetCapability(key);
}
void CCameraKernelMan::CTreeSink::OnCameraGetImageVersion(uint32_t key) {
    if (Known(key))
        m_kernel->OnCameraGetImageVersion(key);
}
void CCameraKernelMan::CTreeSink::OnCameraUpdateImage(uint32_t key, const void* reply, uint32_t status) {
    // Only the key is tested; reply and status go on as received, a null reply included.
    if (Known(key))
        m_kernel->OnCameraUpdateImage(key, reply, status);
}
void CCameraKernelMan::CTreeSink::OnCameraCommandConn(uint32_t key) {
    if (Known(key))
        m_kernel->OnCameraCommandConn(key);
}
void CCameraKernelMan::CTreeSink::OnCameraMediaConn(uint32_t key) {
    if (Known(key))
        m_kernel->OnCameraMediaConn(key);
}
void CCameraKernelMan::CTreeSink::OnCameraConnServerParam(uint32_t key) {
    if (Known(key))
        m_kernel->OnCameraConnServerParam(key);
}
void CCameraKernelMan::CTreeSink::OnCameraReMSType(uint32_t key) {
    if (Known(key))
        m_kernel->OnCameraReMSType(key);
}
void CCameraKernelMan::CTreeSink::OnCameraMSDeviceAlarm(uint32_t key,
                                                        const ServerMan::DeviceAlarmRecord* alarm) {
    // A null alarm stops here, so observers reached through the tree can read the record without
    // testing it.
    if (Known(key) && alarm != nullptr)
        m_kernel->OnCameraMSDeviceAlarm(key, alarm);
}

// Turns an alarm log item into a camera event. Say server 3 sends an item with words[10] = 1,
// words[11] = 40, words[2] = 5 and words[3] = 4. If ID 40 under server 3 belongs to camera key 12,
// observers get OnCameraLogEvent(12, 5, 4). A zero ID, type or bits ends the matter before the
// lookup.
void CCameraKernelMan::CTreeSink::OnAlarmLogItem(uint32_t server, const ServerMan::AlarmLogItem* item) {
    if (item == nullptr || item->words[kLogRecordClass] != 1)
        return;
    const uint32_t id = item->words[kLogCameraId];
    const uint32_t type = item->words[kLogEventType];
    const uint32_t bits = item->words[kLogEventBits];
    if (id == 0 || type == 0 || bits == 0)
        return;
    const uint32_t camera = m_kernel->GetCameraKeyFromIDEx(id, server);
    // Covers a failed lookup as well: a result of 0, or a key the tree does not hold, raises
    // nothing.
    if (Known(camera))
        m_kernel->OnCameraLogEvent(camera, type, bits);
}

void CCameraKernelMan::CTreeSink::OnIntraGetMailInfo(uint32_t key, const void* record) {
    // Intranet answers go on with key and record as received, without the Known test that the
    // camera events use; the other three handlers below do the same.
    m_kernel->OnCameraGetMailInfo(key, record);
}
void CCameraKernelMan::CTreeSink::OnIntraGetNTPInfo(uint32_t key, const void* record) {
    m_kernel->OnCameraGetNTPInfo(key, record);
}
void CCameraKernelMan::CTreeSink::OnIntraCtlTMALInfo(uint32_t key, const void* record) {
    m_kernel->OnCameraCtlTMALInfo(key, record);
}
void CCameraKernelMan::CTreeSink::OnIntraGetLinuxTestCmd(uint32_t key, const void* record) {
    m_kernel->OnCameraGetLinuxTestCmd(key, record);
}
