#pragma once
// Starting another program: an argument list, never a shell command line, with this process's
// environment. SIGPIPE, which the program ignores for itself, is back at its default in what it
// starts: a pipeline there ends as its writers expect when its reader goes.
#include <sys/types.h>

#include "platform/export.h"

namespace zplat {

// argv: the program (looked up on PATH when it names no folder) and its arguments, ending with a
// null pointer. False when it could not be started; else `child` is its process id, to be waited for.
ZPLAT_API bool SpawnProgram(char* const argv[], pid_t& child);

}  // namespace zplat
