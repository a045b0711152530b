#pragma once
// The flat server list over the server kernel and the local servers; it keeps no state.
#include "app/model/servers/ILocalServerMan.h"
#include "app/model/servers/IServerKernelListMan.h"
#include "app/model/servers/IServerKernelMan.h"

class CServerKernelListMan : public IServerKernelListMan {
public:
    CServerKernelListMan(IServerKernelMan* kernel, ILocalServerMan* localServers)
        : m_kernel(kernel), m_localServers(localServers) {}

    bool HasServer(uint32_t server) override { return m_kernel->HasServer(server); }
    uint32_t GetFirstServer() override;
    uint32_t GetLastServer() override;
    uint32_t GetPrevServer(uint32_t server) override;
    uint32_t GetNextServer(uint32_t server) override;

private:
    // Only top-level servers count as local in the list.
    bool IsListLocal(uint32_t server);
    // The first sibling from `server` on (itself included) that is local, or that is not.
    uint32_t SiblingFrom(uint32_t server, bool local, bool forward);
    uint32_t LastDescendant(uint32_t server);
    uint32_t Steps();

    IServerKernelMan* m_kernel;
    ILocalServerMan* m_localServers;
};
