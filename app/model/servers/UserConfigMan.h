#pragma once
// The local users, from "UserCfg" in the configuration folder above the program folder (moved up
// from the one below it at the first start), passwords encoded by the settings codec.
#include <string>

#include "app/config/RegisterMan.h"
#include "app/config/UserConfigMan.h"
#include "app/model/servers/IUserConfigMan.h"

class CUserConfigMan : public IUserConfigMan, public ISingletonBase {
public:
    CUserConfigMan();
    explicit CUserConfigMan(const std::wstring& programFolder);
    ~CUserConfigMan() override;
    CUserConfigMan(const CUserConfigMan&) = delete;
    CUserConfigMan& operator=(const CUserConfigMan&) = delete;

    int GetFirstUser() override;
    int GetNextUser(int id) override;
    UserInfo GetUserInfo(int id) override;
    int GetCurrentUser() override;
    void SetCurrentUser(int id) override;
    bool HasUser(const std::wstring& name) override;
    int AddUser(const UserInfo& user) override;
    bool RemoveUser(int id) override;
    bool SetUserPass(int id, const std::wstring& pass) override;
    bool SaveUsers() override;

private:
    ResConfigMan::IUserConfigMan* m_reader = nullptr;
};
