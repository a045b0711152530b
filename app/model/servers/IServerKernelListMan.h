#pragma once
// The logged-in servers as one list: local top-level servers first, then the others in tree order.
// Only the walk is declared so far.
#include <cstdint>

class IServerKernelListMan {
public:
    // The first server of the list; 0 when there is none.
    virtual uint32_t GetFirstServer() = 0;
    // The server after this one; 0 at the end.
    virtual uint32_t GetNextServer(uint32_t server) = 0;

protected:
    ~IServerKernelListMan() = default;
};
