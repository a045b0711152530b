#pragma once
// Rectangle equality for expectations: RECT has no operator==.
#include "platform/wintypes.h"

inline bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
