/*
 * Stands between the server tree behind IServerManageEx and the program's listeners: it forwards
 * questions to the tree, passes on its events and keeps a status record per server for line-state
 * and hardware alarms. Tree events enter through CTreeSink, which checks the key, updates the
 * record and then calls the matching OnServer method, which raises the event to the sinks. Login
 * and Logout raise their own events around the tree calls. A timer ends alarms whose time has run
 * out. The motion-alarm list follows the settings and is sent when a server connects or the
 * setting changes.
 */
#include "app/model/servers/ServerKernelMan.h"

#include "base/TextConv.h"
#include "app/core/MediaConversions.h"
#include "app/model/servers/AlarmTicks.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IGroupKernelMan.h"
#include "platform/clock.h"
#include "serverman/alarm/AlarmManage.h"
#include "serverman/server/ServerManage.h"

namespace {

constexpr uint32_t kHardwareAlarmBit = 0x20000;
constexpr int kStateConnected = 5;
constexpr int kNoProtocolVersion = 255;

}  // namespace

CServerKernelMan::CServerKernelMan(IConfigSettingMan* settings, IWindowTimerMan* timers,
                                   IGroupKernelMan* groupKernel, ICameraKernelMan* cameraKernel,
                                   ServerMan::IServerManageEx* serverManage,
                                   ServerMan::IAlarmManageEx* alarmManage)
    : m_settings(settings),
      m_groupKernel(groupKernel),
      m_cameraKernel(cameraKernel),
      m_serverManage(serverManage),
      m_alarmManage(alarmManage),
      m_timers(timers) {
    m_settings->zelk::IZelkObservable<IAlarmMotionEnableSink>::Register(this);
    m_serverManage->Register(&m_treeSink);
    m_timerId = m_timers->SetTimer(this, 1000);
    // The list is only prepared here; a server receives it once it reaches the connected state, or
    // when the setting changes.
    BuildMotionList();
}

// Undoes the constructor's registrations in reverse order, so neither the timer nor the tree nor
// the settings can call into an object whose members are going away.
CServerKernelMan::~CServerKernelMan() {
    m_timers->KillTimer(m_timerId);
    m_timerId = 0;
    m_serverManage->Unregister(&m_treeSink);
    m_settings->zelk::IZelkObservable<IAlarmMotionEnableSink>::Unregister(this);
}

// This method and the ones after it name a sink interface and its method as template arguments;
// the two belong together, so a new event needs its own pair.
void CServerKernelMan::OnServerLoginEx(uint32_t s) {
    Raise<IServerLoginExSink, &IServerLoginExSink::OnServerLoginEx>(s);
}
void CServerKernelMan::OnServerLogin(uint32_t s) {
    Raise<IServerLoginSink, &IServerLoginSink::OnServerLogin>(s);
}
void CServerKernelMan::OnServerPreLogout(uint32_t s) {
    Raise<IServerPreLogoutSink, &IServerPreLogoutSink::OnServerPreLogout>(s);
}
void CServerKernelMan::OnServerLogout(uint32_t s) {
    Raise<IServerLogoutSink, &IServerLogoutSink::OnServerLogout>(s);
}
void CServerKernelMan::OnServerSubLogin(uint32_t s) {
    Raise<IServerSubLoginSink, &IServerSubLoginSink::OnServerSubLogin>(s);
}
void CServerKernelMan::OnServerSubPreLogout(uint32_t s) {
    Raise<IServerSubPreLogoutSink, &IServerSubPreLogoutSink::OnServerSubPreLogout>(s);
}
void CServerKernelMan::OnServerSubLogout(uint32_t s) {
    Raise<IServerSubLogoutSink, &IServerSubLogoutSink::OnServerSubLogout>(s);
}
void CServerKernelMan::OnServerSubMove(uint32_t s) {
    Raise<IServerSubMoveSink, &IServerSubMoveSink::OnServerSubMove>(s);
}
void CServerKernelMan::OnServerRename(uint32_t s) {
    Raise<IServerRenameSink, &IServerRenameSink::OnServerRename>(s);
}
void CServerKernelMan::OnServerReparam(uint32_t s) {
    Raise<IServerReparamSink, &IServerReparamSink::OnServerReparam>(s);
}
void CServerKernelMan::OnServerStateChange(uint32_t s) {
    Raise<IServerStateChangeSink, &IServerStateChangeSink::OnServerStateChange>(s);
}
void CServerKernelMan::OnServerTypeChange(uint32_t s) {
    Raise<IServerTypeChangeSink, &IServerTypeChangeSink::OnServerTypeChange>(s);
}
void CServerKernelMan::OnServerCameraList(uint32_t s) {
    Raise<IServerCameraListSink, &IServerCameraListSink::OnServerCameraList>(s);
}
void CServerKernelMan::OnServerNeedSMSCheck(uint32_t s) {
    Raise<IServerNeedSMSCheckSink, &IServerNeedSMSCheckSink::OnServerNeedSMSCheck>(s);
}
void CServerKernelMan::OnServerUserType(uint32_t s) {
    Raise<IServerUserTypeSink, &IServerUserTypeSink::OnServerUserType>(s);
}
void CServerKernelMan::OnServerPrivilige(uint32_t s) {
    Raise<IServerPriviligeSink, &IServerPriviligeSink::OnServerPrivilige>(s);
}
void CServerKernelMan::OnServerMSDeviceInfo(uint32_t s) {
    Raise<IServerMSDeviceInfoSink, &IServerMSDeviceInfoSink::OnServerMSDeviceInfo>(s);
}
void CServerKernelMan::OnServerMSDeviceAlarm(uint32_t s, const ServerMan::DeviceAlarmRecord* a) {
    Raise<IServerMSDeviceAlarmSink, &IServerMSDeviceAlarmSink::OnServerMSDeviceAlarm>(s, a);
}
void CServerKernelMan::OnServerMSServerType(uint32_t s) {
    Raise<IServerMSServerTypeSink, &IServerMSServerTypeSink::OnServerMSServerType>(s);
}
void CServerKernelMan::OnServerLinestate(uint32_t s) {
    Raise<IServerLinestateSink, &IServerLinestateSink::OnServerLinestate>(s);
}
void CServerKernelMan::OnServerNVRHardware(uint32_t s) {
    Raise<IServerNVRHardwareSink, &IServerNVRHardwareSink::OnServerNVRHardware>(s);
}

// ---- logins ----

uint32_t CServerKernelMan::LoginWith(const ServerLoginInfo& info, int type, bool lanLogin,
                                     const int* localId) {
    const ServerMan::ServerLoginParam param = ToServerManLoginInfo(info);
    // Bit 1 marks a LAN login and bit 0 the port 80 setting, so both together give 3.
    uint32_t flags = lanLogin ? 2 : 0;
    if (m_settings->GetConn80Port())
        flags |= 1;
    uint32_t server = 0;
    // Types 2 and 4 log in with their type and, if given, a list of one local ID; without an ID
    // the count is 0 and the pointer null. For other types neither the type nor the ID reaches the
    // tree.
    if (type == 2 || type == 4) {
        const uint32_t id = localId != nullptr ? static_cast<uint32_t>(*localId) : 0;
        server = m_serverManage->LoginByTypeEx(&param, type, flags, localId != nullptr ? 1 : 0,
                                               localId != nullptr ? &id : nullptr);
    } else {
        server = m_serverManage->Login(&param, flags);
    }
    // A failed login leaves no status record and raises no event.
    if (server == 0)
        return 0;
    // The record must exist before the events go out, because line states for a server without one
    // are dropped. try_emplace leaves a record that is already there untouched.
    m_status.try_emplace(server);
    // A login with a local ID raises two events, the extended one first; this depends on the ID
    // being given, not on the type.
    if (localId != nullptr)
        OnServerLoginEx(server);
    OnServerLogin(server);
    return server;
}

uint32_t CServerKernelMan::Login(const ServerLoginInfo& info, int type, bool lanLogin) {
    return LoginWith(info, type, lanLogin, nullptr);
}

uint32_t CServerKernelMan::LoginEx(const ServerLoginInfo& info, int type, bool lanLogin, int localId) {
    return LoginWith(info, type, lanLogin, &localId);
}

// Handle 0 means log out everything: the loop below calls this method again for one top-level
// server at a time.
bool CServerKernelMan::Logout(uint32_t server) {
    if (server != 0) {
        // The record goes first, so listeners to the pre-logout event find no alarm for this
        // server, though the tree still knows it. After the tree's logout they get the second
        // event.
        m_status.erase(server);
        OnServerPreLogout(server);
        m_serverManage->Logout(server);
        OnServerLogout(server);
        return true;
    }
    // A server the tree will not let go would come back first for ever: stop there.
    uint32_t previous = 0;
    // The first server is read again on each turn, since the logout changes the tree. With 3 and 7
    // at the top, the turns see 3, then 7, then 0; if 3 stayed, the second read would equal
    // previous and end the loop.
    for (uint32_t first = GetFirstChildServerFromServer(0); first != 0 && first != previous;
         first = GetFirstChildServerFromServer(0)) {
        previous = first;
        Logout(first);
    }
    return true;
}

// ---- forwarded questions ----

bool CServerKernelMan::SetDDNSURL(const std::wstring& url) {
    return m_serverManage->SetDDNSURL(url.c_str());
}
bool CServerKernelMan::RefreshServer(uint32_t s) {
    return m_serverManage->RefreshServer(s);
}
bool CServerKernelMan::RequestCameraMSExInfo(uint32_t s, uint32_t camera) {
    return m_serverManage->RefreshCameraExInfo(s, camera);
}
bool CServerKernelMan::RequestCameraConnParam(uint32_t s, uint32_t camera) {
    if (!HasServer(s) || !m_cameraKernel->HasCamera(camera))
        return false;
    // The camera is the server's when the server sits on its way up; the bound guards a broken tree.
    int steps = GetServerCount() + 1;
    // For a camera on sub-server B below A, p runs through B, A and 0, so a request that names
    // either A or B is accepted and one for an unrelated server returns false.
    for (uint32_t p = m_cameraKernel->GetParentServerFromCamera(camera); p != 0 && steps > 0;
         p = GetParentServerFromServer(p), --steps)
        if (p == s)
            return m_connParamAnswer.Post(camera);
    return false;
}
bool CServerKernelMan::RequestServerMSExInfo(uint32_t s) {
    return m_serverManage->RefreshAllCameraExInfo(s);
}
bool CServerKernelMan::SetServerPassword(uint32_t s, const std::wstring& password) {
    return m_serverManage->SetServerPassword(s, password.c_str());
}
int CServerKernelMan::GetServerCount() {
    return static_cast<int>(m_serverManage->GetServerCount());
}
bool CServerKernelMan::HasServer(uint32_t s) {
    return m_serverManage->HasServer(s);
}
bool CServerKernelMan::IsServerLanLogin(uint32_t s) {
    return m_serverManage->GetServerFlagBit1(s);
}
std::wstring CServerKernelMan::GetServerSerial(uint32_t s) {
    return WideToWide(m_serverManage->GetServerSecondName(s));
}
int CServerKernelMan::GetServerItemID(uint32_t s) {
    return static_cast<int>(m_serverManage->GetServerParentKey(s));
}
uint32_t CServerKernelMan::GetParentServerFromServer(uint32_t s) {
    return m_serverManage->GetParentServerFromServer(s);
}
uint32_t CServerKernelMan::GetTopServer(uint32_t s) {
    return m_serverManage->GetTopServer(s);
}
uint32_t CServerKernelMan::GetNextSibServer(uint32_t s) {
    return m_serverManage->GetNextSibServer(s);
}
uint32_t CServerKernelMan::GetPrevSibServer(uint32_t s) {
    return m_serverManage->GetPrevSibServer(s);
}
// Repeats the step until it gives 0 and returns the last handle before that. A start of 0 comes
// straight back as 0, which lets callers pass in the first child of a server that has none.
uint32_t CServerKernelMan::LastOfWalk(uint32_t server, uint32_t (CServerKernelMan::*step)(uint32_t)) {
    // The bound only guards a broken sibling chain.
    for (uint32_t n = m_serverManage->GetServerCount() + 1; server != 0 && n > 0; --n) {
        const uint32_t next = (this->*step)(server);
        if (next == 0)
            break;
        server = next;
    }
    return server;
}
uint32_t CServerKernelMan::GetFirstSibServer(uint32_t s) {
    return LastOfWalk(s, &CServerKernelMan::GetPrevSibServer);
}
uint32_t CServerKernelMan::GetLastSibServer(uint32_t s) {
    return LastOfWalk(s, &CServerKernelMan::GetNextSibServer);
}
uint32_t CServerKernelMan::GetFirstChildServerFromServer(uint32_t s) {
    return m_serverManage->GetFirstChildServerFromServer(s);
}
uint32_t CServerKernelMan::GetFirstChildGroupFromServer(uint32_t s) {
    return m_serverManage->GetFirstChildGroupFromServer(s);
}
uint32_t CServerKernelMan::GetFirstChildCameraFromServer(uint32_t s) {
    return m_serverManage->GetFirstChildCameraFromServer(s);
}
uint32_t CServerKernelMan::GetLastChildServerFromServer(uint32_t s) {
    // The last child is found by walking the whole sibling chain from the first, so the cost grows
    // with the number of children.
    return GetLastSibServer(GetFirstChildServerFromServer(s));
}
uint32_t CServerKernelMan::GetLastChildGroupFromServer(uint32_t s) {
    return m_groupKernel->GetLastSibGroup(GetFirstChildGroupFromServer(s));
}
// Looks at the server's own cameras first, then its groups, then its sub-servers by recursion, and
// stops at the first hit. Depth starts at 0, so levels 0 to 64 are searched and anything deeper
// counts as having no cameras.
bool CServerKernelMan::HasCamerasBelow(uint32_t server, int depth) {
    // Servers nest only a few levels; the bound guards a broken tree from endless recursion.
    if (server == 0 || depth > 64)
        return false;
    if (GetFirstChildCameraFromServer(server) != 0)
        return true;
    for (uint32_t g = GetFirstChildGroupFromServer(server); g != 0; g = m_groupKernel->GetNextSibGroup(g))
        if (m_groupKernel->GroupHasCameras(g))
            return true;
    for (uint32_t s = GetFirstChildServerFromServer(server); s != 0; s = GetNextSibServer(s))
        if (HasCamerasBelow(s, depth + 1))
            return true;
    return false;
}
bool CServerKernelMan::HasCameras(uint32_t s) {
    return HasCamerasBelow(s, 0);
}
uint32_t CServerKernelMan::GetLastChildCameraFromServer(uint32_t s) {
    return m_cameraKernel->GetLastSibCamera(GetFirstChildCameraFromServer(s));
}
bool CServerKernelMan::SetServerName(uint32_t s, const std::wstring& name) {
    return m_serverManage->SetServerName(s, name.c_str());
}
std::wstring CServerKernelMan::GetServerName(uint32_t s) {
    return WideToWide(m_serverManage->GetServerName(s));
}
int CServerKernelMan::GetServerType(uint32_t s) {
    return m_serverManage->GetServerType(s);
}
int CServerKernelMan::GetServerState(uint32_t s) {
    return m_serverManage->GetServerState(s);
}
bool CServerKernelMan::HasServerCameraList(uint32_t s) {
    return m_serverManage->IsServerCameraListReceived(s);
}
ServerLoginInfo CServerKernelMan::GetServerParam(uint32_t s) {
    return FromServerManLoginInfo(m_serverManage->GetServerParam(s));
}
// The field that holds the version depends on the server type: type 4 has it in the field called
// reserved. Other types, and servers without version info, give 255, so callers must treat that
// value as unknown.
int CServerKernelMan::GetServerProtocolVersion(uint32_t s) {
    const ServerMan::ServerVersionInfo* version = m_serverManage->GetServerVersionInfo(s);
    if (version == nullptr)
        return kNoProtocolVersion;
    switch (m_serverManage->GetServerType(s)) {
        case 2:
            return static_cast<int>(version->version);
        case 4:
            return static_cast<int>(version->reserved);
        default:
            return kNoProtocolVersion;
    }
}
ServerConnectInfo CServerKernelMan::GetServerConnectInfo(uint32_t s) {
    return FromServerManTextInfo(m_serverManage->GetServerPeerAddress(s));
}
ServerConnectInfo CServerKernelMan::GetServerLocalConnectInfo(uint32_t s) {
    return FromServerManTextInfo(m_serverManage->GetServerLocalAddress(s));
}
int CServerKernelMan::GetServerConnectKind(uint32_t s) {
    return m_serverManage->GetServerConnectKind(s);
}
DeviceTextInfo CServerKernelMan::GetServerAddress(uint32_t s) {
    return FromServerManTextValue(m_serverManage->GetServerAddress(s));
}
DeviceDetailInfo CServerKernelMan::GetServerDetail(uint32_t s) {
    return FromServerManTextListInfo(m_serverManage->GetServerConnServerParam(s));
}
ServerItemText CServerKernelMan::GetServerSMSCheckInfo(uint32_t s) {
    return FromServerManNarrowTextInfo(m_serverManage->GetServerSMSCheckInfo(s));
}
bool CServerKernelMan::SetServerSMSCheckResult(uint32_t s, int result) {
    // Any nonzero result counts as a yes, so -1 and 1 give the same answer.
    return m_serverManage->AnswerServerSMSCheck(s, result != 0);
}
ServerPrivilegeInfo CServerKernelMan::GetServerDSStatus(uint32_t s) {
    return FromServerManStatusPair(m_serverManage->GetServerLoginFlagInfo(s));
}
ServerPrivilegeInfo CServerKernelMan::GetServerPrivilege(uint32_t s) {
    return FromServerManStatusPair(m_serverManage->GetServerFlagInfo(s));
}
bool CServerKernelMan::RequestMSDeviceInfo(uint32_t s) {
    return m_serverManage->RequestServerDeviceInfo(s);
}
int CServerKernelMan::GetMSServerType(uint32_t s) {
    return m_serverManage->GetServerMSServerType(s);
}
const ServerMan::ServerDeviceInfo* CServerKernelMan::GetMSDeviceInfo(uint32_t s) {
    return m_serverManage->GetServerDeviceInfo(s);
}

// ---- status ----

ServerStatus* CServerKernelMan::Status(uint32_t server) {
    auto it = m_status.find(server);
    return server == 0 || it == m_status.end() ? nullptr : &it->second;
}

// Returns the line state that raised the alarm, not a plain yes or no; 0 means no alarm or no
// record.
uint8_t CServerKernelMan::IsServerLinestateAlarm(uint32_t s) {
    const ServerStatus* status = Status(s);
    return status == nullptr ? 0 : status->linestateAlarm;
}
// Lists servers with a running alarm, not those whose line is in a given state: a server that has
// had the same line state since login does not appear.
std::vector<uint32_t> CServerKernelMan::GetLinestateAlarmServers() {
    std::vector<uint32_t> out;
    for (const auto& [server, status] : m_status)
        if (status.linestateAlarm != 0)
            out.push_back(server);
    return out;
}
uint32_t CServerKernelMan::GetNVRHardwareState(uint32_t s) {
    const ServerStatus* status = Status(s);
    return status == nullptr ? 0 : status->hardwareBits;
}
std::vector<uint32_t> CServerKernelMan::GetNVRHardwareServers() {
    std::vector<uint32_t> out;
    for (const auto& [server, status] : m_status)
        if (status.hardwareBits != 0)
            out.push_back(server);
    return out;
}

// After a login, 1 is stored silently; a following 2 sets the alarm to 2 and raises the event,
// another 2 does nothing, and a return to 1 is an alarm again, with value 1.
void CServerKernelMan::SetServerLinestate(uint32_t server, uint8_t value) {
    ServerStatus* status = Status(server);
    // Zero means that nothing is known about the line, so the stored state stays: 1, then 0, then
    // 1 raises nothing.
    if (value == 0 || status == nullptr)
        return;
    if (status->linestate == 0) {
        // The first line state after a login is no news.
        status->linestate = value;
        status->linestateAlarm = 0;
        status->linestateTick = 0;
        return;
    }
    if (status->linestate == value)
        return;
    status->linestate = value;
    status->linestateAlarm = value;
    // A further change during an alarm restarts its time. The event comes last because a listener
    // may erase the record that status points to.
    status->linestateTick = GetTickCount();
    OnServerLinestate(server);
}

void CServerKernelMan::SetNVRHardwareState(uint32_t server, uint32_t bits) {
    // Nonzero bits count only with the alarm bit: 0x20001 is taken, 0x1 is ignored. Zero always
    // passes, as it is how an alarm is cleared.
    if (bits != 0 && (bits & kHardwareAlarmBit) == 0)
        return;
    ServerStatus* status = Status(server);
    // The same bits reported again do not restart the time, so a repeated report does not prolong
    // the alarm.
    if (status == nullptr || status->hardwareBits == bits)
        return;
    const uint32_t old = status->hardwareBits;
    status->hardwareBits = bits;
    status->hardwareTick = bits != 0 ? GetTickCount() : 0;
    // Listeners hear only of the start and the end: 0 to 0x20001 raises the event, 0x20001 to
    // 0x20003 just updates the bits and the tick, and back to 0 raises it again.
    if (bits == 0 || old == 0)
        OnServerNVRHardware(server);
}

// Derives the line state from the server type, the connection state and the MS server type, so it
// has to run again after a change to any of the three.
void CServerKernelMan::UpdateLinestate(uint32_t server) {
    const int type = GetServerType(server);
    if (type != 2 && type != 4)
        return;
    const int state = GetServerState(server);
    uint8_t value = 0;
    switch (state) {
        // These states say nothing about the line; the 0 makes SetServerLinestate keep what it
        // has.
        case 0:
        case 1:
            break;
        case 2:
        case 3:
        case 4:
        case 6:
        case 7:
        case 8:
        case 10:
        case 11:
        case 12:
        case 0xFF02:
            value = 2;
            break;
        case kStateConnected:
            // A connected type 4 server always gives 1, but a type 2 server does so only with MS
            // server type 4. If that type becomes known after the connection, this gives 0 at
            // first and 1 when the type event calls the method again.
            value = type == 4 || GetMSServerType(server) == 4 ? 1 : 0;
            break;
        default:
            break;
    }
    SetServerLinestate(server, value);
}

// A listener may log servers out during an event, so the walk goes on from the next key.
void CServerKernelMan::OnWindowTimer(uint32_t) {
    const uint32_t now = GetTickCount();
    for (auto it = m_status.begin(); it != m_status.end();) {
        const uint32_t server = it->first;
        ServerStatus* status = &it->second;
        if (status->linestateAlarm != 0 && TickExpired(status->linestateTick, now)) {
            // The alarm is cleared before the event, so a listener that asks finds it over. The
            // line state itself stays, so the same state reported later is no new alarm.
            status->linestateAlarm = 0;
            status->linestateTick = 0;
            OnServerLinestate(server);
        }
        // The event above may have led to a logout that erased the record, so the old pointer must
        // not be used here.
        status = Status(server);
        if (status != nullptr && status->hardwareBits != 0 && TickExpired(status->hardwareTick, now)) {
            status->hardwareTick = 0;
            // Clearing through this method also raises the hardware event, so listeners learn that
            // the alarm has ended.
            SetNVRHardwareState(server, 0);
        }
        // Searching by key works even if the current record is gone: with 3, 7 and 9, and 7 erased
        // during its own turn, the walk goes on at 9. Advancing the old iterator would then be
        // undefined.
        it = m_status.upper_bound(server);
    }
}

// ---- motion-alarm list ----

void CServerKernelMan::BuildMotionList() {
    // The list has either one entry or none; none is a valid list that switches motion alarms off.
    m_motionList.clear();
    if (m_settings->GetAlarmMotion() != 0)
        m_motionList.push_back({1, 0x1F});
}

void CServerKernelMan::PushMotionList(uint32_t server) {
    // An empty list is still sent, as count 0 with a null pointer, so that turning the setting off
    // reaches the servers too. The check covers a server that listeners logged out just before.
    if (HasServer(server))
        m_alarmManage->SetAlarmList(server, static_cast<uint32_t>(m_motionList.size()),
                                    m_motionList.empty() ? nullptr : m_motionList.data());
}

// Goes through the whole subtree, each server before its children; parent 0 stands for the root,
// so it reaches every server in the tree.
void CServerKernelMan::PushMotionListAll(uint32_t parent) {
    for (uint32_t s = GetFirstChildServerFromServer(parent); s != 0; s = GetNextSibServer(s)) {
        PushMotionList(s);
        PushMotionListAll(s);
    }
}

void CServerKernelMan::OnAlarmMotionEnable() {
    // The list must be rebuilt before it is sent, or the servers would get the previous setting.
    BuildMotionList();
    PushMotionListAll(0);
}

// ---- the tree's server events ----

bool CServerKernelMan::CTreeSink::Known(uint32_t key) const {
    return key != 0 && m_kernel->HasServer(key);
}
void CServerKernelMan::CTreeSink::OnServerSubLogin(uint32_t key) {
    if (!Known(key))
        return;
    // As with a direct login, the record comes before the event, so later line states for the
    // sub-server have a place to go.
    m_kernel->m_status.try_emplace(key);
    m_kernel->OnServerSubLogin(key);
}
void CServerKernelMan::CTreeSink::OnServerSubPreLogout(uint32_t key) {
    if (!Known(key))
        return;
    // The record is dropped while the sub-server is still in the tree, in the same order as in
    // Logout.
    m_kernel->m_status.erase(key);
    m_kernel->OnServerSubPreLogout(key);
}
void CServerKernelMan::CTreeSink::OnServerSubLogout(uint32_t key) {
    // The test is the reverse of Known: this event is passed on only once the server has really
    // left the tree.
    if (key != 0 && !m_kernel->HasServer(key))
        m_kernel->OnServerSubLogout(key);
}
void CServerKernelMan::CTreeSink::OnServerSubMove(uint32_t key) {
    if (Known(key))
        m_kernel->OnServerSubMove(key);
}
void CServerKernelMan::CTreeSink::OnServerStateChange(uint32_t key) {
    if (!Known(key))
        return;
    // Listeners hear of the state first, and the line state derived from it may then raise a
    // second event. The state is read anew afterwards, as a listener may have changed it, and each
    // report of the connected state sends the motion list again.
    m_kernel->OnServerStateChange(key);
    m_kernel->UpdateLinestate(key);
    if (m_kernel->GetServerState(key) == kStateConnected)
        m_kernel->PushMotionList(key);
}
void CServerKernelMan::CTreeSink::OnServerTypeChange(uint32_t key) {
    if (!Known(key))
        return;
    m_kernel->OnServerTypeChange(key);
    // The type decides whether the server has a line state at all and how it is read, so it is
    // worked out again.
    m_kernel->UpdateLinestate(key);
}
void CServerKernelMan::CTreeSink::OnServerRename(uint32_t key) {
    if (Known(key))
        m_kernel->OnServerRename(key);
}
void CServerKernelMan::CTreeSink::OnServerCameraList(uint32_t key) {
    if (Known(key))
        m_kernel->OnServerCameraList(key);
}
void CServerKernelMan::CTreeSink::OnServerNeedSMSCheck(uint32_t key) {
    if (Known(key))
        m_kernel->OnServerNeedSMSCheck(key);
}
void CServerKernelMan::CTreeSink::OnServerReparam(uint32_t key) {
    if (Known(key))
        m_kernel->OnServerReparam(key);
}
void CServerKernelMan::CTreeSink::OnServerReUserType(uint32_t key) {
    if (Known(key))
        m_kernel->OnServerUserType(key);
}
void CServerKernelMan::CTreeSink::OnServerRePrivilige(uint32_t key) {
    if (Known(key))
        m_kernel->OnServerPrivilige(key);
}
void CServerKernelMan::CTreeSink::OnServerMSDeviceInfo(uint32_t key) {
    if (Known(key))
        m_kernel->OnServerMSDeviceInfo(key);
}
void CServerKernelMan::CTreeSink::OnServerMSServerType(uint32_t key) {
    if (!Known(key))
        return;
    m_kernel->OnServerMSServerType(key);
    // For type 2 servers this type decides whether being connected counts as line state 1.
    m_kernel->UpdateLinestate(key);
}
void CServerKernelMan::CTreeSink::OnServerMSDeviceAlarm(uint32_t key,
                                                        const ServerMan::DeviceAlarmRecord* alarm) {
    // A record whose first word is 0 is dropped whole, so a device event cannot clear a hardware
    // alarm; the timer does that.
    if (!Known(key) || alarm == nullptr || alarm->words[0] == 0)
        return;
    m_kernel->OnServerMSDeviceAlarm(key, alarm);
    // Listeners receive every record that passes the check above, but the hardware state changes
    // only if the first word has the alarm bit. If a listener has logged the server out meanwhile,
    // there is no record and the call does nothing.
    m_kernel->SetNVRHardwareState(key, alarm->words[0]);
}
