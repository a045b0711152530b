/*
 * Loads the local users from an INI file into a map keyed by id, serves and edits them in memory,
 * and writes the whole list back on request. The constructor reads the file once; later changes
 * stay in memory until Save. Ids start at 1, which leaves 0 free to mean no user when walking the
 * list. The file knows users by position instead, so WriteAll translates ids to positions.
 */
#include "app/config/UserConfigMan.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "app/config/ProfileText.h"
#include "base/PathUtil.h"
#include "base/TextConv.h"
#include "platform/inifile.h"

namespace ResConfigMan {

namespace {

std::wstring Decimal(int value) {
    return FormatSignedNumberW(value, 1, L'0', 10);
}

}  // namespace

CUserConfigMan::CUserConfigMan(const std::wstring& path) : m_path(path) {
    if (path.empty()) {
        return;
    }
    const zplat::IniSnapshot file(path.c_str());
    const int count = ReadProfileInt(file, L"main", L"usernum");
    m_currentUser = ReadProfileInt(file, L"main", L"currentuser");
    for (int n : PresentEntries(file, L"user_", count)) {
        const std::wstring section = L"user_" + Decimal(n);
        UserConfigInfo info;
        info.name = ReadProfileText(file, section, L"name");
        info.pass = ReadProfileText(file, section, L"pass");
        info.type = static_cast<uint32_t>(ReadProfileInt(file, section, L"type"));
        // The first section with a given name wins. A skipped section uses up no id: if user_2 has
        // no name, user_3 gets id 2.
        if (info.name.empty() || HasUserName(info.name.c_str())) {
            continue;
        }
        m_users.emplace(static_cast<uint32_t>(m_nextId++), info);
    }
}

int CUserConfigMan::GetFirstUserId() {
    return m_users.empty() ? 0 : static_cast<int>(m_users.begin()->first);
}

// Searches for the next greater id, so a walk can go on even after the user at id was removed.
// Passing 0 gives the first user; after the last one the result is 0.
int CUserConfigMan::GetNextUserId(int id) {
    auto it = m_users.upper_bound(static_cast<uint32_t>(id));
    return it == m_users.end() ? 0 : static_cast<int>(it->first);
}

// The pointer refers to the stored string and lasts until the user is removed or the object is
// destroyed.
const wchar_t* CUserConfigMan::GetUserName(int id) {
    auto it = m_users.find(static_cast<uint32_t>(id));
    return it == m_users.end() || it->second.name.empty() ? nullptr : it->second.name.c_str();
}

const wchar_t* CUserConfigMan::GetUserPass(int id) {
    auto it = m_users.find(static_cast<uint32_t>(id));
    return it == m_users.end() || it->second.pass.empty() ? nullptr : it->second.pass.c_str();
}

uint32_t CUserConfigMan::GetUserType(int id) {
    auto it = m_users.find(static_cast<uint32_t>(id));
    return it == m_users.end() ? 0 : it->second.type;
}

int CUserConfigMan::GetCurrentUserId() {
    return m_currentUser;
}
void CUserConfigMan::SetCurrentUserId(int id) {
    m_currentUser = id;
}

bool CUserConfigMan::HasUserName(const wchar_t* name) {
    const std::wstring wanted = name ? name : L"";
    for (const auto& [id, info] : m_users) {
        if (info.name == wanted) {
            return true;
        }
    }
    return false;
}

// m_nextId only grows, so the id of a removed user is not given out again by this object.
int CUserConfigMan::AddUser(const wchar_t* name, const wchar_t* pass, uint32_t type) {
    const int id = m_nextId++;
    m_users[static_cast<uint32_t>(id)] = {name ? name : L"", pass ? pass : L"", type};
    return id;
}

bool CUserConfigMan::RemoveUser(int id) {
    m_users.erase(static_cast<uint32_t>(id));
    return true;
}

// Null is stored as empty text, which GetUserPass reports as null again. The result is true also
// when the id is unknown.
bool CUserConfigMan::SetUserPass(int id, const wchar_t* pass) {
    auto it = m_users.find(static_cast<uint32_t>(id));
    if (it != m_users.end()) {
        it->second.pass = pass ? pass : L"";
    }
    return true;
}

bool CUserConfigMan::WriteAll(const std::wstring& file) const {
    if (!WritePrivateProfileStringW(L"main", L"usernum", Decimal(static_cast<int>(m_users.size())).c_str(),
                                    file.c_str())) {
        return false;
    }
    int position = 1;
    // Ids may have gaps after removals, positions have none: ids 1 and 3 with 3 as the current
    // user are written as user_1 and user_2 with currentuser 2. When the current id is not in the
    // list, no currentuser entry is written.
    for (const auto& [id, info] : m_users) {
        const std::wstring section = L"user_" + Decimal(position);
        if (static_cast<int>(id) == m_currentUser &&
            !WritePrivateProfileStringW(L"main", L"currentuser", Decimal(position).c_str(), file.c_str())) {
            return false;
        }
        if (!WritePrivateProfileStringW(section.c_str(), L"name", info.name.c_str(), file.c_str()) ||
            !WritePrivateProfileStringW(section.c_str(), L"pass", info.pass.c_str(), file.c_str()) ||
            !WritePrivateProfileStringW(section.c_str(), L"type",
                                        FormatNumberW(static_cast<int32_t>(info.type), 1, L'0', 10).c_str(),
                                        file.c_str())) {
            return false;
        }
        ++position;
    }
    return true;
}

// The list is written into a fresh file beside the old one, which it replaces only when complete:
// a failed save leaves the previous users on disk. The file holds password texts: owner only.
bool CUserConfigMan::Save() {
    if (m_path.empty()) {
        return false;
    }
    const std::wstring temp = m_path + L".tmp";
    const std::string nativeTemp = NativePathW(temp);
    // Creating the file here sets its mode before any password is written. Truncation drops what
    // an interrupted save may have left, so that no old entries mix with the new ones.
    const int fd = ::open(nativeTemp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    if (!WriteAll(temp) || std::rename(nativeTemp.c_str(), NativePathW(m_path).c_str()) != 0) {
        ::unlink(nativeTemp.c_str());
        return false;
    }
    return true;
}

IUserConfigMan* CreateUserConfigMan(const wchar_t* path) {
    try {
        return new CUserConfigMan(path ? path : L"");
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool DestroyUserConfigMan(IUserConfigMan* man) {
    if (man == nullptr) {
        return false;
    }
    // The interface has no virtual destructor, so the object must be deleted as the class that
    // CreateUserConfigMan made.
    delete static_cast<CUserConfigMan*>(man);
    return true;
}

}  // namespace ResConfigMan
