#pragma once
// Every server of the tree as one flat list: the local servers first, then the others in tree
// order, a server before its sub-servers.
#include <cstdint>

class IServerKernelListMan {
public:
    virtual bool HasServer(uint32_t server) = 0;
    virtual uint32_t GetFirstServer() = 0;
    virtual uint32_t GetLastServer() = 0;
    virtual uint32_t GetPrevServer(uint32_t server) = 0;
    virtual uint32_t GetNextServer(uint32_t server) = 0;
    virtual ~IServerKernelListMan() = default;
};
