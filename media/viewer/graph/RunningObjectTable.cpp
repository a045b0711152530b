/*
 * Keeps a mutex-guarded map from cookie to named object, holding one reference per entry from
 * registration until its cookie is revoked. Lookups scan the map by name and hand out a further
 * reference.
 */
#include "media/viewer/graph/RunningObjectTable.h"

#include <unistd.h>

#include <cwchar>

CRunningObjectTable& CRunningObjectTable::Instance() {
    static CRunningObjectTable table;
    return table;
}

uint32_t CRunningObjectTable::Register(const std::wstring& name, IVideoUnknown* object) {
    if (object == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(m_lock);
    // Checked under the same lock as the insertion, so two threads cannot both claim one name.
    for (const auto& [cookie, entry] : m_entries)
        if (entry.name == name)
            return 0;
    object->AddRef();
    const uint32_t cookie = m_nextCookie++;
    m_entries[cookie] = Entry{name, object};
    return cookie;
}

bool CRunningObjectTable::Revoke(uint32_t cookie) {
    IVideoUnknown* object = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_entries.find(cookie);
        if (found == m_entries.end())
            return false;
        object = found->second.object;
        m_entries.erase(found);
    }
    // Released after the lock is let go: if this is the last reference, cleanup that came back to
    // the table would deadlock on the non-recursive mutex.
    object->Release();
    return true;
}

IVideoUnknown* CRunningObjectTable::Find(const std::wstring& name) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& [cookie, entry] : m_entries) {
        if (entry.name == name) {
            // Counted before the lock is let go, so a concurrent Revoke cannot drop the last
            // reference first.
            entry.object->AddRef();
            return entry.object;
        }
    }
    return nullptr;
}

std::vector<std::wstring> CRunningObjectTable::Names() {
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::wstring> names;
    for (const auto& [cookie, entry] : m_entries)
        names.push_back(entry.name);
    return names;
}

std::wstring GraphTableName(const void* graph) {
    // An item name ("!" first); the address is printed whole, not cut to 32 bits.
    wchar_t name[80];
    // Both numbers are zero-padded hexadecimal: process 4660 ends the name with "pid 00001234".
    std::swprintf(name, 80, L"!FilterGraph %016llx pid %08x",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(graph)),
                  static_cast<unsigned>(getpid()));
    return name;
}
