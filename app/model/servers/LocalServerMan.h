/*
 * Ties the application's id for a device to the key the kernel gives its server. Callers may ask
 * by either one: two opposite maps translate between them, and the device records hang on the id.
 * The id is therefore the link that has to stay the same when a record is updated.
 */
#pragma once
// Local servers over the server kernel: a login files the device under the key the kernel's
// login-ex event names, and the logout event forgets it.
#include <map>

#include "app/config/RegisterMan.h"
#include "app/model/servers/ILocalServerMan.h"
#include "app/model/servers/IServerKernelMan.h"

class CLocalServerMan : public ILocalServerMan,
                        public ISingletonBase,
                        public IServerLoginExSink,
                        public IServerLogoutSink {
public:
    explicit CLocalServerMan(IServerKernelMan* kernel);
    ~CLocalServerMan() override;
    CLocalServerMan(const CLocalServerMan&) = delete;
    CLocalServerMan& operator=(const CLocalServerMan&) = delete;

    uint32_t LoginLocalServer(const LocalServerInfo& info) override;
    bool UpdateLocalServer(const LocalServerInfo& info) override;
    bool HasLocalServer(int id) override { return m_devices.count(id) != 0; }
    // True from the login-ex event until the logout event of that key.
    bool IsLocalServerHandle(uint32_t server) override { return m_serverIds.count(server) != 0; }
    LocalServerInfo GetLocalServerInfo(int id) override;
    LocalServerInfo GetLocalServerInfoByHandle(uint32_t server) override;
    uint32_t GetLocalServerHandle(int id) override;
    int GetLocalServerID(uint32_t server) override;
    uint32_t GetFirstLocalServer() override;
    uint32_t GetNextLocalServer(uint32_t server) override;
    uint32_t GetLastLocalServer() override;
    uint32_t GetPreviousLocalServer(uint32_t server) override;

    void OnServerLoginEx(uint32_t server) override;
    void OnServerLogout(uint32_t server) override;

private:
    // Not owned; it must outlive this object, whose destructor unregisters both sinks from it.
    IServerKernelMan* m_kernel;
    std::map<int, LocalServerInfo> m_devices;
    // Server key -> id. Its ascending key order is the order of the first/next walk.
    std::map<uint32_t, int> m_serverIds;
    // Id -> server key, the reverse of m_serverIds.
    std::map<int, uint32_t> m_idServers;
    LocalServerInfo m_pending;  // the login in progress; empty otherwise
};
