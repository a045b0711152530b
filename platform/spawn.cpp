/*
 * Starts a program through posix_spawnp with a signal attribute, and destroys the attribute object
 * whether or not the start succeeds.
 */
#include "platform/spawn.h"

#include <spawn.h>

#include <csignal>

extern char** environ;

namespace zplat {

bool SpawnProgram(char* const argv[], pid_t& child) {
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0)
        return false;
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so it has to be reset explicitly.
    sigaddset(&defaults, SIGPIPE);
    const bool started = posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
                         posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF) == 0 &&
                         posix_spawnp(&child, argv[0], nullptr, &attributes, argv, environ) == 0;
    posix_spawnattr_destroy(&attributes);
    return started;
}

}  // namespace zplat
