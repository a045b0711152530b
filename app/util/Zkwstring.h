#pragma once
// The toolkit's wide string: a standard wide string that narrow-text callers can build from a
// code page, and that can take the text of a number. Comparison is the standard string's.
#include <string>

#include "platform/wintypes.h"

class Zkwstring : public std::wstring {
public:
    Zkwstring() = default;
    Zkwstring(const std::wstring& text) : std::wstring(text) {}
    // The narrow text up to its terminator, converted from `codePage`; empty when that fails.
    Zkwstring(const char* text, UINT codePage);
    Zkwstring(const Zkwstring&) = default;
    Zkwstring& operator=(const Zkwstring&) = default;
    virtual ~Zkwstring() = default;

    void SetInt(int32_t value);
};
