#pragma once
// The local users: name, stored password text and type per user, and the current user, kept in
// the INI file "UserCfg" ([main] usernum, currentuser; sections user_1 ... with name, pass, type).
// Ids live as long as the reader: the load numbers the users 1, 2, ... in file order.
#include <cstdint>
#include <map>
#include <string>

namespace ResConfigMan {

struct UserConfigInfo {
    std::wstring name;
    std::wstring pass;
    uint32_t type = 0;
};

class IUserConfigMan {
public:
    virtual int GetFirstUserId() = 0;
    virtual int GetNextUserId(int id) = 0;
    // Null when the text is empty (or the id unknown).
    virtual const wchar_t* GetUserName(int id) = 0;
    virtual const wchar_t* GetUserPass(int id) = 0;
    virtual uint32_t GetUserType(int id) = 0;
    virtual int GetCurrentUserId() = 0;
    virtual void SetCurrentUserId(int id) = 0;
    virtual bool HasUserName(const wchar_t* name) = 0;
    virtual int AddUser(const wchar_t* name, const wchar_t* pass, uint32_t type) = 0;
    virtual bool RemoveUser(int id) = 0;
    virtual bool SetUserPass(int id, const wchar_t* pass) = 0;
    // Rewrites the whole file; the old file stays whole when writing fails.
    virtual bool Save() = 0;
};

// A missing or unreadable file gives an empty list.
IUserConfigMan* CreateUserConfigMan(const wchar_t* path);
bool DestroyUserConfigMan(IUserConfigMan* man);

class CUserConfigMan : public IUserConfigMan {
public:
    explicit CUserConfigMan(const std::wstring& path);

    int GetFirstUserId() override;
    int GetNextUserId(int id) override;
    const wchar_t* GetUserName(int id) override;
    const wchar_t* GetUserPass(int id) override;
    uint32_t GetUserType(int id) override;
    int GetCurrentUserId() override;
    void SetCurrentUserId(int id) override;
    bool HasUserName(const wchar_t* name) override;
    int AddUser(const wchar_t* name, const wchar_t* pass, uint32_t type) override;
    bool RemoveUser(int id) override;
    bool SetUserPass(int id, const wchar_t* pass) override;
    bool Save() override;
    virtual ~CUserConfigMan() = default;

private:
    bool WriteAll(const std::wstring& file) const;

    std::map<uint32_t, UserConfigInfo> m_users;  // ids ordered as unsigned numbers
    std::wstring m_path;
    int m_currentUser = 0;
    int m_nextId = 1;
};

}  // namespace ResConfigMan
