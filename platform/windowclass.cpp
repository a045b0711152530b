/*
 * Keeps a use count per class name in one map behind one mutex. The constructor registers the
 * class on the step from 0 to 1, and the destructor unregisters it on the step from 1 to 0. The
 * mutex is held across RegisterClassW and UnregisterClassW, so the count and the registration
 * change together; those calls take the window table's lock inside it.
 */
#include "platform/windowclass.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "platform/winmsg.h"
#include "platform/lasting.h"

namespace zplat {
namespace {

constexpr UINT kClassStyle = 0x0008 /*CS_DBLCLKS*/ | 0x0002 /*CS_HREDRAW*/ | 0x0001 /*CS_VREDRAW*/;

std::mutex& ClassLock() {
    static std::mutex lock;
    return lock;
}

std::map<std::wstring, int>& ClassCounts() {
    static Lasting<std::map<std::wstring, int>> counts;
    return *counts;
}

}  // namespace

CWindowClassUse::CWindowClassUse(WNDPROC proc, const wchar_t* tag) {
    wchar_t address[32];
    std::swprintf(address, 32, L"%p", reinterpret_cast<void*>(proc));
    m_name = std::wstring(address) + L" " + tag;
    std::lock_guard<std::mutex> guard(ClassLock());
    // The map creates a missing name with 0, so only the first user gets 0 back from the
    // increment.
    if (ClassCounts()[m_name]++ == 0) {
        WNDCLASSW windowClass{};
        windowClass.style = kClassStyle;
        windowClass.lpfnWndProc = proc;
        windowClass.lpszMenuName = L"";
        windowClass.lpszClassName = m_name.c_str();
        RegisterClassW(&windowClass);
    }
}

CWindowClassUse::~CWindowClassUse() {
    std::lock_guard<std::mutex> guard(ClassLock());
    auto found = ClassCounts().find(m_name);
    if (found != ClassCounts().end() && --found->second == 0) {
        ClassCounts().erase(found);
        // Refused while windows of the class exist, so the last user must destroy its windows
        // before this runs.
        UnregisterClassW(m_name.c_str(), nullptr);
    }
}

int CWindowClassUse::UseCount(const std::wstring& name) {
    std::lock_guard<std::mutex> guard(ClassLock());
    auto found = ClassCounts().find(name);
    return found == ClassCounts().end() ? 0 : found->second;
}

}  // namespace zplat
