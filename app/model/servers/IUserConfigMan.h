#pragma once
// The local users who may operate the client, and the current one. Ids are positive; 0 is none.
#include <string>

struct UserInfo {
    std::wstring name;
    std::wstring pass;  // plain text here; stored encoded
    int type = 0;       // 2 administrator, 1 normal user
};

class IUserConfigMan {
public:
    virtual int GetFirstUser() = 0;
    virtual int GetNextUser(int id) = 0;
    virtual UserInfo GetUserInfo(int id) = 0;
    virtual int GetCurrentUser() = 0;
    virtual void SetCurrentUser(int id) = 0;
    virtual bool HasUser(const std::wstring& name) = 0;
    virtual int AddUser(const UserInfo& user) = 0;
    virtual bool RemoveUser(int id) = 0;
    virtual bool SetUserPass(int id, const std::wstring& pass) = 0;
    // Changes reach the file only here.
    virtual bool SaveUsers() = 0;
    virtual ~IUserConfigMan() = default;
};
