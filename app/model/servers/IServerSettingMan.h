#pragma once
// The servers stored for automatic login. Only what the menus and the server lookups ask is
// declared so far.
#include <cstdint>

#include "app/config/SettingRecords.h"

class IServerSettingMan {
public:
    // The id of the first stored entry in key order; 0 when none is stored.
    virtual uint32_t GetFirstServerSetting() = 0;
    // The id of the entry with the same address, port and user; 0 when none.
    virtual uint32_t FindServerSetting(const ServerLoginInfo& login) = 0;
    // Host, port, user and password of the entry (the flags false); empty for an unknown id.
    virtual ServerLoginInfo GetServerSettingInfo(uint32_t id) = 0;

protected:
    ~IServerSettingMan() = default;
};
