/*
 * Serves the local user list by forwarding to a ResConfigMan reader that the object creates on
 * construction and destroys at its end. Passwords are encoded on the way in and decoded on the way
 * out. When no reader could be made, each call answers with 0, false or an empty record.
 */
#include "app/model/servers/UserConfigMan.h"

#include "app/config/ConfigFolder.h"
#include "app/config/PasswordCodec.h"
#include "app/util/FileTree.h"
#include "base/PathUtil.h"

namespace {

// The user's folder when it can be made; a list only the installed folder holds is copied there
// first (the installed folder is never changed).
std::wstring ChooseUserListPath(const ConfigFolders& folders) {
    const std::wstring own = folders.user + L"/UserCfg";
    const std::wstring installed = folders.installed + L"/UserCfg";
    if (!MakePrivateFolder(folders.user))
        return installed;
    // Copies only while the user has no list of their own, so later changes are never overwritten.
    // The copy's result is not consulted: the user's path is returned either way.
    if (!FileExistsW(own) && FileExistsW(installed))
        CopyFileToW(installed, own);
    return own;
}

}  // namespace

CUserConfigMan::CUserConfigMan() : CUserConfigMan(ProgramConfigFolders()) {}

CUserConfigMan::CUserConfigMan(const std::wstring& programFolder)
    : CUserConfigMan(ConfigFoldersBeside(programFolder)) {}

// The temporary path string lives until the whole initialiser is done, so the pointer is good
// during the call only.
CUserConfigMan::CUserConfigMan(const ConfigFolders& folders)
    : m_reader(ResConfigMan::CreateUserConfigMan(ChooseUserListPath(folders).c_str())) {}

CUserConfigMan::~CUserConfigMan() {
    if (m_reader != nullptr)
        ResConfigMan::DestroyUserConfigMan(m_reader);
}

int CUserConfigMan::GetFirstUser() {
    return m_reader == nullptr ? 0 : m_reader->GetFirstUserId();
}
int CUserConfigMan::GetNextUser(int id) {
    return m_reader == nullptr ? 0 : m_reader->GetNextUserId(id);
}
UserInfo CUserConfigMan::GetUserInfo(int id) {
    UserInfo user;
    if (m_reader == nullptr)
        return user;
    // A null name leaves the field empty; building a wstring from null would be undefined.
    if (const wchar_t* name = m_reader->GetUserName(id))
        user.name = name;
    // No stored text is no password, not the decoding of an empty one.
    if (const wchar_t* pass = m_reader->GetUserPass(id))
        user.pass = DecodePassword(pass);
    user.type = static_cast<int>(m_reader->GetUserType(id));
    return user;
}
int CUserConfigMan::GetCurrentUser() {
    return m_reader == nullptr ? 0 : m_reader->GetCurrentUserId();
}
void CUserConfigMan::SetCurrentUser(int id) {
    if (m_reader != nullptr)
        m_reader->SetCurrentUserId(id);
}
bool CUserConfigMan::HasUser(const std::wstring& name) {
    return m_reader != nullptr && m_reader->HasUserName(name.c_str());
}
int CUserConfigMan::AddUser(const UserInfo& user) {
    if (m_reader == nullptr)
        return 0;
    // Ids come from the reader; 0 is returned here when there is none.
    return m_reader->AddUser(user.name.c_str(), EncodePassword(user.pass).c_str(),
                             static_cast<uint32_t>(user.type));
}
bool CUserConfigMan::RemoveUser(int id) {
    return m_reader != nullptr && m_reader->RemoveUser(id);
}
bool CUserConfigMan::SetUserPass(int id, const std::wstring& pass) {
    return m_reader != nullptr && m_reader->SetUserPass(id, EncodePassword(pass).c_str());
}
bool CUserConfigMan::SaveUsers() {
    return m_reader != nullptr && m_reader->Save();
}
