#include "platform/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/byteorder.h"
#include "platform/codepage.h"
#include "platform/internal/fdwatch.h"
#include "platform/internal/waitable.h"
#include "platform/lasterror.h"
#include "platform/trace.h"
#include "platform/winmsg.h"

namespace {

constexpr UINT kActivateMessage = WM_APP + 1001;
constexpr int kRequestBytes = 24;  // message, wParam, lParam: 8 bytes each, little-endian
constexpr int kAnswerBytes = 8;
constexpr int kSenderWaitSeconds = 5;
constexpr int kOwnerWaitSeconds = 1;
// Far above the ids of this process's own windows.
constexpr uint64_t kSharedHandleBase = 0x7F00000000000000ull;

struct LockObject : zplat::detail::Waitable {
    explicit LockObject(int descriptor) : Waitable(zplat::detail::HandleKind::File, true), fd(descriptor) {}
    ~LockObject() override { close(fd); }
    const int fd;
};

// A file name from a name of any text: its safe letters for reading, a hash for uniqueness.
std::string FileNameOf(const char* prefix, const std::wstring& name) {
    const std::string utf8 = zplat::WideToUtf8(name);
    uint64_t hash = 0xcbf29ce484222325ull;
    std::string readable;
    for (unsigned char c : utf8) {
        hash = (hash ^ c) * 0x100000001b3ull;
        if (readable.size() < 48)
            readable += (std::isalnum(c) || c == '-' || c == '_') ? static_cast<char>(c) : '_';
    }
    static const char kHex[] = "0123456789abcdef";
    std::string tail;
    for (int i = 0; i < 16; ++i)
        tail += kHex[(hash >> (60 - 4 * i)) & 0xF];
    return std::string(prefix) + readable + "-" + tail;
}

void SetTimeouts(int fd, int seconds) {
    timeval tv{seconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool PeerIsThisUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

bool FullyIO(int fd, uint8_t* data, size_t size, bool write) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n =
            write ? send(fd, data + done, size - done, MSG_NOSIGNAL) : recv(fd, data + done, size - done, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool SocketAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    path.copy(address.sun_path, path.size());
    return true;
}

// A connected socket to the path, or -1.
int Connect(const std::string& path) {
    sockaddr_un address;
    if (!SocketAddress(path, address))
        return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string SocketPath(const std::wstring& className, const std::wstring& title) {
    const std::string folder = zplat::InstanceFolder();
    if (folder.empty())
        return {};
    return folder + "/" + FileNameOf("w-", title + L'\n' + className);
}

struct Shared {
    int fd = -1;
    std::string path;
};

struct Tables {
    std::mutex lock;
    std::map<HWND, Shared> shared;        // this process's windows offered to others
    std::map<HWND, std::string> foreign;  // other processes' windows found here
    uint64_t nextForeign = kSharedHandleBase;
};

Tables& State() {
    static Tables* tables = new Tables();  // outlives every static that might close a window
    return *tables;
}

// One request on the owner's thread: only the activation message, with zero parameters, from
// this user; the answer goes back as the acknowledgement.
void Serve(HWND hwnd, int client) {
    uint8_t request[kRequestBytes];
    if (!PeerIsThisUser(client) || !FullyIO(client, request, sizeof request, false))
        return;
    const uint64_t message = uint64_t{zplat::LoadLE32(request)} | uint64_t{zplat::LoadLE32(request + 4)}
                                                                      << 32;
    const bool zeros = std::all_of(request + 8, request + kRequestBytes, [](uint8_t b) { return b == 0; });
    if (message != kActivateMessage || !zeros) {
        OutputDebugStringW(L"shared window: a message other than the activation was dropped\n");
        return;
    }
    const uint64_t answer = static_cast<uint64_t>(SendMessageW(hwnd, kActivateMessage, 0, 0));
    uint8_t reply[kAnswerBytes];
    zplat::StoreLE32(reply, static_cast<uint32_t>(answer));
    zplat::StoreLE32(reply + 4, static_cast<uint32_t>(answer >> 32));
    FullyIO(client, reply, sizeof reply, true);
}

void Withdraw(Shared& entry) {
    zplat::UnwatchFd(entry.fd);
    close(entry.fd);
    unlink(entry.path.c_str());
}

}  // namespace

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL, LPCWSTR name) {
    const std::string folder = zplat::InstanceFolder();
    if (folder.empty() || name == nullptr) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const std::string path = folder + "/" + FileNameOf("m-", name) + ".lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    HANDLE handle = zplat::detail::OpenHandle(new LockObject(fd));
    SetLastError(held ? ERROR_ALREADY_EXISTS : 0);
    return handle;
}

namespace zplat {

std::string InstanceFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder = (runtime != nullptr && *runtime != '\0')
                                   ? std::string(runtime) + "/optivra"
                                   : "/tmp/optivra-" + std::to_string(getuid());
    mkdir(folder.c_str(), 0700);
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() ||
        (info.st_mode & 077) != 0)
        return {};
    return folder;
}

bool ShareWindow(HWND hwnd, LPCWSTR className, LPCWSTR title) {
    if (!IsWindow(hwnd) || className == nullptr || title == nullptr)
        return false;
    const std::string path = SocketPath(className, title);
    // Made under a name of its own and renamed into place, so it never shows with wider rights; the
    // name is short, so that whatever fits a socket's address for the window fits it too.
    const std::string building = path.substr(0, path.rfind('/') + 1) + "n-" + std::to_string(getpid());
    sockaddr_un address;
    if (path.empty() || !SocketAddress(building, address))
        return false;
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode) || info.st_uid != getuid())
            return false;
        const int live = Connect(path);
        if (live >= 0) {
            close(live);
            return false;
        }
        unlink(path.c_str());  // its owner is gone
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    unlink(building.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        chmod(building.c_str(), 0600) != 0 || listen(fd, 4) != 0 ||
        rename(building.c_str(), path.c_str()) != 0) {
        close(fd);
        unlink(building.c_str());
        return false;
    }
    const bool watched = WatchFd(fd, 0x001 /* EPOLLIN */, [hwnd, fd](uint32_t) {
        for (int i = 0; i < 8; ++i) {
            const int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                break;
            SetTimeouts(client, kOwnerWaitSeconds);
            Serve(hwnd, client);
            close(client);
        }
    });
    if (!watched) {
        close(fd);
        unlink(path.c_str());
        return false;
    }
    std::lock_guard<std::mutex> guard(State().lock);
    State().shared[hwnd] = Shared{fd, path};
    return true;
}

void UnshareWindow(HWND hwnd) {
    Shared entry;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        auto it = State().shared.find(hwnd);
        if (it == State().shared.end())
            return;
        entry = it->second;
        State().shared.erase(it);
    }
    Withdraw(entry);
}

namespace detail {

HWND FindSharedWindow(LPCWSTR className, LPCWSTR title) {
    if (className == nullptr || title == nullptr)
        return nullptr;
    const std::string path = SocketPath(className, title);
    struct stat info {};
    if (path.empty() || lstat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != getuid())
        return nullptr;
    const int probe = Connect(path);
    if (probe < 0)
        return nullptr;
    close(probe);
    std::lock_guard<std::mutex> guard(State().lock);
    for (const auto& [handle, known] : State().foreign) {
        if (known == path)
            return handle;
    }
    HWND handle = reinterpret_cast<HWND>(static_cast<uintptr_t>(State().nextForeign++));
    State().foreign[handle] = path;
    return handle;
}

bool IsSharedWindow(HWND hwnd) {
    if (reinterpret_cast<uintptr_t>(hwnd) < kSharedHandleBase)
        return false;
    std::lock_guard<std::mutex> guard(State().lock);
    return State().foreign.count(hwnd) != 0;
}

// Waits for the owner's acknowledgement for a bounded time; 0 when none came.
LRESULT SendToSharedWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::string path;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        auto it = State().foreign.find(hwnd);
        if (it != State().foreign.end())
            path = it->second;
    }
    if (path.empty() || message != kActivateMessage || wParam != 0 || lParam != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    const int fd = Connect(path);
    if (fd < 0)
        return 0;
    SetTimeouts(fd, kSenderWaitSeconds);
    uint8_t request[kRequestBytes] = {};
    zplat::StoreLE32(request, message);
    uint8_t reply[kAnswerBytes];
    LRESULT answer = 0;
    if (PeerIsThisUser(fd) && FullyIO(fd, request, sizeof request, true) &&
        FullyIO(fd, reply, sizeof reply, false))
        answer = static_cast<LRESULT>(uint64_t{zplat::LoadLE32(reply)} | uint64_t{zplat::LoadLE32(reply + 4)}
                                                                             << 32);
    close(fd);
    return answer;
}

}  // namespace detail
}  // namespace zplat
