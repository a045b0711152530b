#pragma once
// The devices of the local network the user logged in directly, each a server of type 2 filed
// under the device id the search gave it.
#include <cstdint>

#include "app/model/servers/ServerRecords.h"

class ILocalServerMan {
public:
    // The new server's key; 0 when the tree refused the login (nothing is filed then).
    virtual uint32_t LoginLocalServer(const LocalServerInfo& info) = 0;
    // Renames the server and sets its password; a new address or port logs it out. False for a
    // device that is not filed.
    virtual bool UpdateLocalServer(const LocalServerInfo& info) = 0;
    virtual bool HasLocalServer(int id) = 0;
    virtual bool IsLocalServerHandle(uint32_t server) = 0;
    virtual LocalServerInfo GetLocalServerInfo(int id) = 0;
    virtual LocalServerInfo GetLocalServerInfoByHandle(uint32_t server) = 0;
    virtual uint32_t GetLocalServerHandle(int id) = 0;
    virtual int GetLocalServerID(uint32_t server) = 0;
    // Local server keys in ascending order; 0 ends.
    virtual uint32_t GetFirstLocalServer() = 0;
    virtual uint32_t GetNextLocalServer(uint32_t server) = 0;
    virtual uint32_t GetLastLocalServer() = 0;
    virtual uint32_t GetPreviousLocalServer(uint32_t server) = 0;
    virtual ~ILocalServerMan() = default;
};
