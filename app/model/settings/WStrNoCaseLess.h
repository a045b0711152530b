#pragma once
// Orders wide texts without regard to letter case; the key order of sets and maps of names and
// folders across the program.
#include <string>

struct WStrNoCaseLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
};

// Neither orders before the other.
bool WStrEqualNoCase(const std::wstring& a, const std::wstring& b);
