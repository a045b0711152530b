#pragma once
// The local users, from "UserCfg" in the user's configuration folder (copied there from the installed
// one when only that holds a list), passwords encoded by the settings codec.
#include <string>

#include "app/config/ConfigFolder.h"
#include "app/config/RegisterMan.h"
#include "app/config/UserConfigMan.h"
#include "app/model/servers/IUserConfigMan.h"

class CUserConfigMan : public IUserConfigMan, public ISingletonBase {
public:
    CUserConfigMan();
    // A program folder with its configuration beside it (tests, tools).
    explicit CUserConfigMan(const std::wstring& programFolder);
    explicit CUserConfigMan(const ConfigFolders& folders);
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
