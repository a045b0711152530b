#pragma once
// Names compared for filtering are kept in upper case, by the program's one case mapping.
#include <string>

#include "base/CaseFold.h"

inline std::wstring ToUpperName(std::wstring name) {
    for (wchar_t& c : name)
        c = FoldUpperW(c);
    return name;
}
