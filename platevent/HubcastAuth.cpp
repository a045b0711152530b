/*
 * Supplies the fixed half and the random half of the login handshake. The shared mark is read from
 * the registry on first use, falls back to the built-in text whenever the setting is missing or
 * malformed, and is then kept for the life of the process. Challenges are drawn afresh from the
 * kernel on each call and share no state with the mark.
 */
#include "platevent/HubcastAuth.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/registry.h"

namespace hubcast {

namespace {

constexpr char kDefaultSharedText[] = "HubcastPlatEvt16";
constexpr int kSharedTextLength = 16;
static_assert(sizeof(kDefaultSharedText) == kSharedTextLength + 1);

// The text must hold at least 16 bytes; whatever lies beyond them in the mark stays zero.
SharedMarkBytes MarkFrom(const char* text) {
    SharedMarkBytes mark{};
    std::memcpy(mark.data(), text, kSharedTextLength);
    return mark;
}

// The configured text when it is a usable one; the default otherwise.
SharedMarkBytes LoadSharedMark() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Zelk\\Hubcast", 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return MarkFrom(kDefaultSharedText);
    }
    wchar_t value[kSharedTextLength + 2] = {};
    DWORD type = 0;
    // One element is held back and stays zero, which leaves room for 17: 16 characters and a
    // terminator.
    DWORD bytes = sizeof(value) - sizeof(wchar_t);
    const LSTATUS status =
        RegQueryValueExW(key, L"SharedMark", nullptr, &type, reinterpret_cast<LPBYTE>(value), &bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) {
        return MarkFrom(kDefaultSharedText);
    }
    std::string text;
    for (size_t i = 0; i < bytes / sizeof(wchar_t) && value[i] != 0; ++i) {
        if (value[i] < 0x20 || value[i] > 0x7E) {
            return MarkFrom(kDefaultSharedText);
        }
        text += char(value[i]);
    }
    return int(text.size()) == kSharedTextLength ? MarkFrom(text.c_str()) : MarkFrom(kDefaultSharedText);
}

}  // namespace

const SharedMarkBytes& SharedMark() {
    static const SharedMarkBytes mark = LoadSharedMark();
    return mark;
}

bool NewChallenge(Bytes16& challenge) {
    size_t filled = 0;
    // getrandom blocks only until the pool is seeded once at boot; a signal may cut it short.
    for (int round = 0; round < 16 && filled < challenge.size(); ++round) {
        // Continues behind what is already there: if 10 bytes came first, the next round asks for
        // 6 at offset 10.
        const ssize_t n = getrandom(challenge.data() + filled, challenge.size() - filled, 0);
        if (n > 0) {
            filled += size_t(n);
        } else if (errno != EINTR) {
            break;
        }
    }
    return filled == challenge.size();
}

}  // namespace hubcast
