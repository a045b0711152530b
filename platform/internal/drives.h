#pragma once
// Which mounted file systems become the drives after C: (the home folder).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"

namespace zplat {

// The roots of D: onwards, in mount order, from the text of a mount table (/proc/self/mounts): each
// read-write, real (not pseudo) file system once, when `writable` accepts its mount point. The root
// file system and the one that holds `home` are left out: they are not a second disk, and a
// recording folder must never land at "/".
ZPLAT_API std::vector<std::string> DataDriveRoots(std::string_view mountTable, const std::string& home,
                                                  const std::function<bool(const std::string&)>& writable);

}  // namespace zplat
