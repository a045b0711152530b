#pragma once
// Runs plovixhost from the program folder with its own hive; answers its output and exit code.
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace plovix_test {

struct HostRun {
    std::string output;
    int status = -1;
};

inline HostRun RunHost(const std::filesystem::path& hive, const std::string& arguments) {
    const std::string command = "XDG_CONFIG_HOME=" + hive.string() + " timeout 60 " +
                                std::filesystem::path(PLOVIX_HOST).string() + " " + arguments + " 2>&1";
    HostRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return run;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe)) {
        // The offscreen platform's notice each time a window is brought forward is none of the
        // host's output, and comes wherever the control raises a dialog.
        if (std::strcmp(buffer, "This plugin does not support raise()\n") != 0) {
            run.output += buffer;
        }
    }
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace plovix_test
