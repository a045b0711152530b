/*
 * Orders texts by their folded characters from the left and derives equality from that same order,
 * so the two cannot disagree.
 */
#include "app/model/settings/WStrNoCaseLess.h"

#include <cstdint>

#include "base/CaseFold.h"

bool WStrNoCaseLess::operator()(const std::wstring& a, const std::wstring& b) const {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<uint32_t>(FoldLowerW(a[i]));
        const auto y = static_cast<uint32_t>(FoldLowerW(b[i]));
        if (x != y)
            return x < y;
    }
    // With a common beginning the shorter text goes first: "ab" before "ABC".
    return a.size() < b.size();
}

bool WStrEqualNoCase(const std::wstring& a, const std::wstring& b) {
    const WStrNoCaseLess less;
    return !less(a, b) && !less(b, a);
}
