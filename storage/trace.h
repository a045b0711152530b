#pragma once
// The library's trace texts: discarded unless OPTIVRA_TRACE=1 sends them to stderr.
namespace Storvex {

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Storvex
