#pragma once
// The hot-key manager: the hot key of each function id (1 to 9) and whether it was registered.
#include "app/config/SettingRecords.h"

class IHotKeyMan {
public:
    virtual ~IHotKeyMan() = default;
    virtual bool HasHotKey(int id) = 0;
    // Asked only for ids that HasHotKey holds.
    virtual HotKeyInfo GetHotKey(int id) = 0;
    virtual bool IsHotKeyRegistered(int id) = 0;
};
