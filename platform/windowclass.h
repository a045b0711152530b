#pragma once
// The hidden-window class pattern: a class named by its window procedure's address as text, one
// blank and a tag, registered by its first user and unregistered by its last under one
// process-wide count, so that several objects of a kind share one class.
#include <string>

#include "platform/export.h"
#include "platform/wintypes.h"

namespace zplat {

class ZPLAT_API CWindowClassUse {
public:
    // Registers the class (double clicks, horizontal and vertical redraw, no menu) when this is its
    // first user.
    CWindowClassUse(WNDPROC proc, const wchar_t* tag);
    ~CWindowClassUse();
    CWindowClassUse(const CWindowClassUse&) = delete;
    CWindowClassUse& operator=(const CWindowClassUse&) = delete;

    const std::wstring& Name() const { return m_name; }
    // How many users the class of this name has now (0 once the last is gone).
    static int UseCount(const std::wstring& name);

private:
    std::wstring m_name;
};

}  // namespace zplat
