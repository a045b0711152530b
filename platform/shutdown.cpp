/*
 * Powers the machine off by running an external command and waiting for its result. The flags are
 * checked first, then the command list is read from the registry or defaulted, turned into an argv
 * array and started with SpawnProgram. Success means that the command exited with 0, so the call
 * blocks until it ends.
 */
#include "platform/shutdown.h"

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/lasterror.h"
#include "platform/registry.h"
#include "platform/spawn.h"

namespace {

// The configured command list, or the default one when the value is missing, of another type or
// empty.
std::vector<std::string> PowerOffCommand() {
    // Asks for type and size first, then reads the data into a buffer of that size.
    std::vector<std::string> command;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Zelk\\Optivra-11", 0, KEY_READ, &key) ==
        ERROR_SUCCESS) {
        DWORD type = 0;
        DWORD bytes = 0;
        if (RegQueryValueExW(key, L"PowerOffCommand", nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
            type == REG_MULTI_SZ) {
            std::wstring data(bytes / sizeof(wchar_t), L'\0');
            if (RegQueryValueExW(key, L"PowerOffCommand", nullptr, &type,
                                 reinterpret_cast<BYTE*>(data.data()), &bytes) == ERROR_SUCCESS) {
                // The second call may report fewer bytes than the first, so the buffer is cut to
                // what was read.
                data.resize(bytes / sizeof(wchar_t));
                // Strings up to the first empty one.
                size_t start = 0;
                while (start < data.size() && data[start] != L'\0') {
                    // For "systemctl\0poweroff\0\0" the ends are 9 and 18, and the empty string at
                    // 19 stops the loop. The min covers a last string without a terminator.
                    const size_t end = std::min(data.find(L'\0', start), data.size());
                    command.push_back(zplat::WideToUtf8(std::wstring_view(data).substr(start, end - start)));
                    start = end + 1;
                }
            }
        }
        RegCloseKey(key);
    }
    if (command.empty()) {
        command = {"systemctl", "poweroff"};
    }
    return command;
}

}  // namespace

BOOL ExitWindowsEx(UINT flags, DWORD) {
    if ((flags & ~EWX_FORCE) != EWX_POWEROFF) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    std::vector<std::string> command = PowerOffCommand();
    std::vector<char*> argv;
    for (std::string& argument : command) {
        // These pointers refer into command, which must stay unchanged until the spawn.
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (!zplat::SpawnProgram(argv.data(), child)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    int status = 0;
    pid_t waited = 0;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // A command killed by a signal counts as failed too.
    if (waited != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        SetLastError(ERROR_GEN_FAILURE);
        return FALSE;
    }
    return TRUE;
}
