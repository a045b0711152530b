/*
 * Prints printf-style trace texts to standard error or drops them, by a switch read from the
 * environment once, at the first call.
 */
#include "storage/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Storvex {

void Trace(const char* format, ...) {
    static const bool enabled = [] {
        const char* value = std::getenv("OPTIVRA_TRACE");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    if (!enabled) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

}  // namespace Storvex
