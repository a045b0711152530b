#pragma once
// The stored servers, loaded once from the settings store and written back only on request.
#include <cstdint>
#include <map>
#include <set>

#include "app/config/RegisterMan.h"
#include "app/model/servers/IServerSettingMan.h"

struct ServerSettingEntry {
    int id = 0;
    uint32_t address = 0;  // host byte order; 0 for a host name
    ServerLoginInfo login;
    bool autoLogin = false;
    bool lanLogin = false;
    bool local = false;
};

// Host names first (without regard to case), then addresses as numbers; then port, then user.
struct ServerSettingKeyLess {
    bool operator()(const ServerSettingEntry* a, const ServerSettingEntry* b) const;
};

class CServerSettingMan : public IServerSettingMan, public ISingletonBase {
public:
    explicit CServerSettingMan(IRegisterMan* registerMan);
    CServerSettingMan(const CServerSettingMan&) = delete;
    CServerSettingMan& operator=(const CServerSettingMan&) = delete;

    bool HasServerSetting(int id) override { return m_entries.count(id) != 0; }
    int GetFirstServerSetting() override;
    int GetNextServerSetting(int id) override;
    int GetPrevServerSetting(int id) override;
    int FindServerSetting(const ServerLoginInfo& login) override;
    int AddServerSetting(const ServerLoginInfo& login, bool local) override;
    void RemoveServerSetting(int id) override;
    void SetServerSetting(int id, const std::wstring& password) override;
    void UpdateServerSetting(int id, const std::wstring& address) override;
    void SetServerSettingFlagA(int id, bool autoLogin) override;
    void SetServerSettingFlagB(int id, bool lanLogin) override;
    void SaveServerSettings() override;
    ServerLoginInfo GetServerSettingInfo(int id) override;
    bool GetServerSettingFlagA(int id) override;
    bool GetServerSettingFlagB(int id) override;
    bool GetServerSettingFlagC(int id) override;

private:
    using KeyIndex = std::set<ServerSettingEntry*, ServerSettingKeyLess>;
    ServerSettingEntry* Entry(int id);
    // Inserts unless the key is taken; the id of the inserted entry, else 0.
    int Insert(ServerSettingEntry entry);

    IRegisterMan* m_registerMan;
    int m_lastId = 0;
    std::map<int, ServerSettingEntry> m_entries;
    KeyIndex m_keys;
    bool m_dirty = false;
};
