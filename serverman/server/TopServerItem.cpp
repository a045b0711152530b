/*
 * Brings a top-level server from login data to a working connection, one timer step at a time.
 * OnTimer first has the address resolved, then either probes the server's type or, if that is
 * given, goes straight to HandOver. OnParsed and OnServerType deliver the answers and start the
 * timer for the next step or for a retry. HandOver builds the media or directory delegate, and
 * from then on the timer and probe are gone and Refresh and SetPassword go to the delegate.
 */
#include "serverman/server/TopServerItem.h"

#include "serverman/ServerManInstImp.h"
#include "serverman/server/DServerItem.h"
#include "serverman/server/MediaServerItem.h"
#include "serverman/server/ServerParser.h"

namespace ServerMan {
namespace {

// The short wait leads to the next step, the long one to a retry after a failure: half a second
// against a full minute.
constexpr uint32_t kTopServerItemShortWaitMs = 500;
constexpr uint32_t kTopServerItemRetryMs = 60000;

// Results without a case of their own, including ones added later, become the general login
// failure.
int32_t StateOfProbe(int32_t result) {
    switch (result) {
        case ServerConn::kProbeNoConnection:
            return kServerConnectFailed;
        case ServerConn::kProbeWrongUser:
            return kServerWrongUser;
        case ServerConn::kProbeWrongPassword:
            return kServerWrongPassword;
        case ServerConn::kProbeLocked:
            return kServerLocked;
        case ServerConn::kProbeExpired:
            return kServerExpired;
        default:
            return kServerLoginFailed;
    }
}

}  // namespace

CTopServerItem::CTopServerItem(CServerParserManage* parser, CServerManInst* inst, uint32_t key,
                               uint32_t parentKey, int32_t type, const wchar_t* name,
                               const wchar_t* secondName, int32_t state, const ServerLoginParam* login,
                               uint32_t flags, uint32_t filterCount, const uint32_t* filter)
    : CServerItem(inst, key, parentKey, type, name, secondName, state, flags),
      m_parser(parser),
      m_port(login == nullptr ? 0 : static_cast<uint16_t>(login->port)) {
    if (login != nullptr) {
        m_host = login->host == nullptr ? L"" : login->host;
        m_user = login->user == nullptr ? L"" : login->user;
        m_password = login->password == nullptr ? L"" : login->password;
    }
    if (filter != nullptr && filterCount > 0)
        m_filter.assign(filter, filter + filterCount);
    // The working address starts as the login host and may be replaced by the resolver, while
    // m_host and m_port keep what the user entered.
    m_probeAddress = m_host;
    m_probePort = m_port;
    // A literal address counts as resolved, so the first timer step goes straight to connecting.
    m_resolved = IsIPAddressText(m_host);
    m_timer = ServerConn::CreateServerTimer(this);
    m_probe = ServerConn::CreateServerType(this);
    if (m_timer != nullptr)
        m_timer->Start(kTopServerItemShortWaitMs, 0);
}

CTopServerItem::~CTopServerItem() {
    // The delegate goes first, while the rest of the item is still whole. After a handover both
    // pointers below are null.
    m_delegate.reset();
    if (m_timer != nullptr)
        ServerConn::DestroyServerTimer(m_timer);
    if (m_probe != nullptr)
        ServerConn::DestroyServerType(m_probe);
}

void CTopServerItem::OnTimer(ServerConn::IServerTimer*, int32_t) {
    // Every step starts the timer again explicitly if it needs it, so an inactive timer means that
    // an answer is awaited.
    m_timer->Stop();
    if (!m_resolved) {
        SetState(kServerResolving);
        // When this returns true the answer comes later through OnParsed. When it returns false no
        // answer will come, so the retry has to be set here.
        if (!m_parser->ParseServer(m_key, m_probeAddress)) {
            m_timer->Start(kTopServerItemRetryMs, 0);
            SetState(kServerResolveFailed);
        }
        return;
    }
    SetState(kServerConnecting);
    if (m_type == kServerTypeMedia || m_type == kServerTypeDirectory) {
        HandOver(m_type);
        return;
    }
    if (m_probe != nullptr)
        m_probe->GetServerType(m_probeAddress.c_str(), m_probePort, m_user.c_str(), m_password.c_str(),
                               GetFlagBit0(), 0);
}

void CTopServerItem::OnParsed(bool success, const std::wstring& address, uint16_t port) {
    // After a failure this stays false and the next timer step looks the name up again. After a
    // success, probe retries reuse the address found.
    m_resolved = success;
    if (!success) {
        m_timer->Start(kTopServerItemRetryMs, 0);
        SetState(kServerResolveFailed);
        return;
    }
    m_probeAddress = address;
    if (port != 0)
        m_probePort = port;
    m_timer->Start(kTopServerItemShortWaitMs, 0);
}

void CTopServerItem::OnServerType(const wchar_t*, uint16_t, const wchar_t*, const wchar_t*, int32_t result,
                                  int32_t) {
    if (result == ServerConn::kProbeMediaServer) {
        HandOver(kServerTypeMedia);
        return;
    }
    if (result == ServerConn::kProbeDirectoryServer) {
        HandOver(kServerTypeDirectory);
        return;
    }
    m_timer->Start(kTopServerItemRetryMs, 0);
    SetState(StateOfProbe(result));
}

void CTopServerItem::HandOver(int32_t type) {
    // Passes the resolved address and the current password, so a password changed during the probe
    // is the one the delegate gets.
    ServerLoginParam login{m_probeAddress.c_str(), m_probePort, m_user.c_str(), m_password.c_str()};
    if (type == kServerTypeDirectory)
        m_delegate = std::make_unique<CDServerItem2>(m_inst, m_key, m_parentKey, m_name.c_str(),
                                                     m_secondName.c_str(), m_state, &login, m_flags);
    else
        m_delegate = std::make_unique<CMediaServerItem>(
            m_inst, m_key, m_parentKey, m_name.c_str(), m_secondName.c_str(), m_state, &login, m_flags,
            static_cast<uint32_t>(m_filter.size()), m_filter.empty() ? nullptr : m_filter.data());
    // Alarm settings made before the type was known were kept in this item and are applied to the
    // new delegate now.
    m_delegate->SetAlarmEnable(m_alarmEnable);
    m_delegate->SetAlarmList(static_cast<uint32_t>(m_alarmList.size()),
                             m_alarmList.empty() ? nullptr : m_alarmList.data());
    ServerConn::DestroyServerTimer(m_timer);
    // Both pointers are null from here on, so callers must return straight after HandOver and not
    // start the timer again.
    m_timer = nullptr;
    ServerConn::DestroyServerType(m_probe);
    m_probe = nullptr;
}

bool CTopServerItem::Refresh() {
    if (m_delegate)
        return m_delegate->Refresh();
    // An active timer means a wait, which is cut from up to a minute to half a second. An inactive
    // one means that a lookup or probe is running, and starting the timer would set off a second
    // one.
    if (m_timer != nullptr && m_timer->IsActive())
        m_timer->Start(kTopServerItemShortWaitMs, 0);
    return true;
}

bool CTopServerItem::SetPassword(const wchar_t* password) {
    // Stored even when a delegate exists, so that GetServerParam reports the current password.
    m_password = password == nullptr ? L"" : password;
    if (m_delegate)
        return m_delegate->SetPassword(password);
    if (m_timer != nullptr && m_timer->IsActive())
        m_timer->Start(kTopServerItemShortWaitMs, 0);
    return true;
}

const ServerLoginParam* CTopServerItem::GetServerParam() {
    // Returns the login host and port, not the resolved ones. The pointers lead into this item's
    // strings, so SetPassword can invalidate the password pointer.
    m_login = {m_host.c_str(), m_port, m_user.c_str(), m_password.c_str()};
    return &m_login;
}

const ServerAddressInfo* CTopServerItem::GetServerAddress() {
    m_address = {m_host.c_str(), m_port};
    return &m_address;
}

}  // namespace ServerMan
