/*
 * Logs local servers in through the kernel and keeps their records findable by id and by server
 * key. LoginLocalServer parks the record in m_pending, the kernel calls OnServerLoginEx inside
 * LoginEx, and that handler fills the three maps; OnServerLogout removes the entries again. The
 * lookups and the walk read those maps and give 0 or a blank record for something unknown.
 */
#include "app/model/servers/LocalServerMan.h"

#include <iterator>

CLocalServerMan::CLocalServerMan(IServerKernelMan* kernel) : m_kernel(kernel) {
    m_kernel->Register<IServerLoginExSink>(this);
    m_kernel->Register<IServerLogoutSink>(this);
}

CLocalServerMan::~CLocalServerMan() {
    m_kernel->Unregister<IServerLogoutSink>(this);
    m_kernel->Unregister<IServerLoginExSink>(this);
}

uint32_t CLocalServerMan::LoginLocalServer(const LocalServerInfo& info) {
    // Must be set before LoginEx, because the event carries just the server key and the handler
    // takes the id, the name and the rest from here.
    m_pending = info;
    ServerLoginInfo login;
    login.server = info.address;
    login.port = static_cast<uint16_t>(info.port);
    login.password = info.password;
    const uint32_t server = m_kernel->LoginEx(login, 2, true, info.id);
    m_pending = {};
    return server;
}

// Every login-ex of the kernel is this manager's, made inside LoginLocalServer.
void CLocalServerMan::OnServerLoginEx(uint32_t server) {
    m_devices.try_emplace(m_pending.id, m_pending);
    m_serverIds.try_emplace(server, m_pending.id);
    m_idServers.try_emplace(m_pending.id, server);
    m_kernel->SetServerName(server, m_pending.name);
}

void CLocalServerMan::OnServerLogout(uint32_t server) {
    auto it = m_serverIds.find(server);
    if (it == m_serverIds.end())
        return;
    // Logouts of servers not filed here have returned above. The iterator still supplies the id
    // for these two erases, so its own entry goes last.
    m_devices.erase(it->second);
    m_idServers.erase(it->second);
    m_serverIds.erase(it);
}

bool CLocalServerMan::UpdateLocalServer(const LocalServerInfo& info) {
    auto device = m_devices.find(info.id);
    if (device == m_devices.end())
        return false;
    const uint32_t server = GetLocalServerHandle(info.id);
    // Compared here because the next statement overwrites the old record.
    const bool moved = device->second.address != info.address || device->second.port != info.port;
    device->second = info;
    m_kernel->SetServerPassword(server, info.password);
    m_kernel->SetServerName(server, info.name);
    // A new address or port ends the present session; nothing in this method logs in again.
    if (moved)
        m_kernel->Logout(server);
    return true;
}

LocalServerInfo CLocalServerMan::GetLocalServerInfo(int id) {
    auto it = m_devices.find(id);
    return it == m_devices.end() ? LocalServerInfo{} : it->second;
}

LocalServerInfo CLocalServerMan::GetLocalServerInfoByHandle(uint32_t server) {
    auto it = m_serverIds.find(server);
    return it == m_serverIds.end() ? LocalServerInfo{} : GetLocalServerInfo(it->second);
}

uint32_t CLocalServerMan::GetLocalServerHandle(int id) {
    auto it = m_idServers.find(id);
    return it == m_idServers.end() ? 0 : it->second;
}

int CLocalServerMan::GetLocalServerID(uint32_t server) {
    auto it = m_serverIds.find(server);
    return it == m_serverIds.end() ? 0 : it->second;
}

uint32_t CLocalServerMan::GetFirstLocalServer() {
    return m_serverIds.empty() ? 0 : m_serverIds.begin()->first;
}

uint32_t CLocalServerMan::GetNextLocalServer(uint32_t server) {
    auto it = m_serverIds.find(server);
    // The end test comes first because an end iterator must not be advanced. With keys 3, 5 and 9,
    // passing 5 gives 9 and passing 9 gives 0.
    if (it == m_serverIds.end() || ++it == m_serverIds.end())
        return 0;
    return it->first;
}

uint32_t CLocalServerMan::GetLastLocalServer() {
    return m_serverIds.empty() ? 0 : m_serverIds.rbegin()->first;
}

uint32_t CLocalServerMan::GetPreviousLocalServer(uint32_t server) {
    auto it = m_serverIds.find(server);
    if (it == m_serverIds.end() || it == m_serverIds.begin())
        return 0;
    return std::prev(it)->first;
}
