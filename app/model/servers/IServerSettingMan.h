#pragma once
// The servers the user stored for logging in at start-up: address, port, user, password and three
// flags per entry, each under an id that lives as long as the program runs.
#include "app/config/SettingRecords.h"

class IServerSettingMan {
public:
    virtual bool HasServerSetting(int id) = 0;
    // Walks the entries in key order (host names, then addresses, then port and user); 0 ends.
    virtual int GetFirstServerSetting() = 0;
    virtual int GetNextServerSetting(int id) = 0;
    virtual int GetPrevServerSetting(int id) = 0;
    virtual int FindServerSetting(const ServerLoginInfo& login) = 0;
    // The new entry's id; 0 when an entry with that address, port and user exists.
    virtual int AddServerSetting(const ServerLoginInfo& login, bool local) = 0;
    virtual void RemoveServerSetting(int id) = 0;
    virtual void SetServerSetting(int id, const std::wstring& password) = 0;
    // A new address that another entry already has is refused.
    virtual void UpdateServerSetting(int id, const std::wstring& address) = 0;
    virtual void SetServerSettingFlagA(int id, bool autoLogin) = 0;
    virtual void SetServerSettingFlagB(int id, bool lanLogin) = 0;
    // Writes the list to the settings store when it changed since the last save.
    virtual void SaveServerSettings() = 0;
    // Host, port, user and password; the flags come from the three getters below.
    virtual ServerLoginInfo GetServerSettingInfo(int id) = 0;
    virtual bool GetServerSettingFlagA(int id) = 0;
    virtual bool GetServerSettingFlagB(int id) = 0;
    virtual bool GetServerSettingFlagC(int id) = 0;
    virtual ~IServerSettingMan() = default;
};
