#pragma once
// Replaces a file's whole content in one step: the bytes go to a temporary file beside it, which
// is renamed over the old one only when completely written, so a failed write loses nothing.
#include <sys/types.h>

#include <string>

#include "platform/export.h"

namespace zplat {

// The file ends up with `mode`; the temporary file is removed again on failure.
ZPLAT_API bool ReplaceFileContent(const std::string& path, const std::string& bytes, mode_t mode);

}  // namespace zplat
