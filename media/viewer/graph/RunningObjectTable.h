#pragma once
// The process's table of running graphs, found by name (for tools that inspect a running graph,
// and for tests).
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "media/viewer/component/VideoComponent.h"

class CRunningObjectTable {
public:
    static CRunningObjectTable& Instance();

    // Holds a reference until revoked; 0 when the name is taken or the table refuses.
    uint32_t Register(const std::wstring& name, IVideoUnknown* object);
    bool Revoke(uint32_t cookie);
    // With a reference counted for the caller; null when absent.
    IVideoUnknown* Find(const std::wstring& name);
    std::vector<std::wstring> Names();

private:
    struct Entry {
        std::wstring name;
        IVideoUnknown* object;
    };
    std::mutex m_lock;
    std::map<uint32_t, Entry> m_entries;
    uint32_t m_nextCookie = 1;
};

// The name a graph registers under: its whole address and the process id.
std::wstring GraphTableName(const void* graph);
