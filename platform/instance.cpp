/*
 * Keeps named mutexes as locked files, and offers windows to the user's other processes through
 * Unix stream sockets in the same private folder. A sharing process binds a socket named after the
 * window's title and class and watches it on its message queue. A finder probes that socket and
 * gets a handle mapped to the socket's name. Sending through the handle opens a new connection,
 * writes one request and waits for one answer. Both tables sit behind one lock, which is released
 * before a request is sent or a window withdrawn.
 */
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
// Both limits apply to a single send or receive call. This one also has to cover the time the
// owner's window procedure takes to answer.
constexpr int kSenderWaitSeconds = 5;
// The owner reads on its message thread, so a silent client holds that thread up for this long.
constexpr int kOwnerWaitSeconds = 1;
// Far above the ids of this process's own windows.
constexpr uint64_t kSharedHandleBase = 0x7F00000000000000ull;

// Closing the descriptor is what gives up the file lock, so the lock lasts as long as the handle
// object.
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
        // Only the first 48 bytes stay readable, while the hash covers all of them. "a b" and
        // "a_b" both read "a_b" and differ only in the hash.
        if (readable.size() < 48)
            readable += (std::isalnum(c) || c == '-' || c == '_') ? static_cast<char>(c) : '_';
    }
    static const char kHex[] = "0123456789abcdef";
    std::string tail;
    // Highest digit first and always 16 digits, so leading zeros are kept and a name is at most 67
    // bytes with a two-letter prefix.
    for (int i = 0; i < 16; ++i)
        tail += kHex[(hash >> (60 - 4 * i)) & 0xF];
    return std::string(prefix) + readable + "-" + tail;
}

// A call that runs out of time fails with EAGAIN, which FullyIO reports as a failed transfer.
void SetTimeouts(int fd, int seconds) {
    timeval tv{seconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

// Asks the kernel who is at the other end; a failed query counts as another user. Owner and sender
// both check this.
bool PeerIsThisUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

// Stream sockets may move fewer bytes than asked, so this loops until all are through. A peer that
// closes early gives 0 on receive and ends it with false; MSG_NOSIGNAL makes a send to a closed
// peer an error instead of a SIGPIPE that would end the process.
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

// The per-user folder, held open: a socket in it is named through the descriptor
// ("/proc/self/fd/N/name"), since an address holds at most 107 bytes and the folder's own path may
// be longer than that. -1 when the folder is unusable.
int OpenFolder() {
    const std::string path = zplat::InstanceFolder();
    if (path.empty())
        return -1;
    const int fd = open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    // Checked again on the opened descriptor, because the path could have changed since
    // InstanceFolder looked at it. Mode 0700 passes; 0750 fails, as 0750 & 077 is 050.
    if (fd >= 0 && (fstat(fd, &info) != 0 || info.st_uid != getuid() || (info.st_mode & 077) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Owns the folder descriptor, so copying is ruled out: two owners would close it twice. Without a
// folder the descriptor is -1 and the lookups simply fail.
class Folder {
public:
    Folder() : fd_(OpenFolder()) {}
    ~Folder() {
        if (fd_ >= 0)
            close(fd_);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    int Fd() const { return fd_; }
    // The address of the socket of that name in the folder; false when there is no folder.
    bool Address(const std::string& name, sockaddr_un& address) const {
        address = {};
        address.sun_family = AF_UNIX;
        const std::string path = "/proc/self/fd/" + std::to_string(fd_) + "/" + name;
        // An equal length is refused too, to leave room for the final NUL, which comes from the
        // zeroed address because copy writes none.
        if (fd_ < 0 || path.size() >= sizeof address.sun_path)
            return false;
        path.copy(address.sun_path, path.size());
        return true;
    }
    // What the name holds, the name itself when it is a link; false for nothing.
    bool Stat(const std::string& name, struct stat& info) const {
        return fd_ >= 0 && fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    }
    // A socket connected to the one of that name, or -1.
    int Connect(const std::string& name) const {
        sockaddr_un address;
        if (!Address(name, address))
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

private:
    const int fd_;
};

bool IsUsersSocket(const struct stat& info) {
    return S_ISSOCK(info.st_mode) && info.st_uid == getuid();
}

// Owner and finder must build the name alike, and letter case counts. The line break keeps title
// "ab" with class "c" apart from title "a" with class "bc".
std::string SocketName(const std::wstring& className, const std::wstring& title) {
    return FileNameOf("w-", title + L'\n' + className);
}

struct Shared {
    int fd = -1;
    int folder = -1;
    std::string name;
};

struct Tables {
    std::mutex lock;
    std::map<HWND, Shared> shared;        // this process's windows offered to others
    std::map<HWND, std::string> foreign;  // other processes' windows found here, by socket name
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
    // All 64 bits are compared, so a value that matches only in its low half is refused. The
    // accepted request is E9 83 (0x8000 + 1001 = 0x83E9) followed by 22 zero bytes.
    const uint64_t message = uint64_t{zplat::LoadLE32(request)} | uint64_t{zplat::LoadLE32(request + 4)}
                                                                      << 32;
    const bool zeros = std::all_of(request + 8, request + kRequestBytes, [](uint8_t b) { return b == 0; });
    if (message != kActivateMessage || !zeros) {
        OutputDebugStringW(L"shared window: a message other than the activation was dropped\n");
        // No reply is written; the caller closes the connection, which the sender sees as a failed
        // receive.
        return;
    }
    const uint64_t answer = static_cast<uint64_t>(SendMessageW(hwnd, kActivateMessage, 0, 0));
    uint8_t reply[kAnswerBytes];
    zplat::StoreLE32(reply, static_cast<uint32_t>(answer));
    zplat::StoreLE32(reply + 4, static_cast<uint32_t>(answer >> 32));
    FullyIO(client, reply, sizeof reply, true);
}

// The watch ends before the close, so the queue never waits on a descriptor number that may be
// reused. Call it on the thread that shared the window, whose queue holds the watch.
void Withdraw(Shared& entry) {
    zplat::UnwatchFd(entry.fd);
    close(entry.fd);
    unlinkat(entry.folder, entry.name.c_str(), 0);
    close(entry.folder);
}

}  // namespace

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL, LPCWSTR name) {
    const std::string folder = zplat::InstanceFolder();
    if (folder.empty() || name == nullptr) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const std::string path = folder + "/" + FileNameOf("m-", name) + ".lock";
    // The file may remain from an earlier run; only the lock on it counts, not its existence.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // The lock belongs to this one opening of the file, so a second call for the same name within
    // this process also finds it held.
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    HANDLE handle = zplat::detail::OpenHandle(new LockObject(fd));
    // Set last, so that nothing done while opening the handle can overwrite it.
    SetLastError(held ? ERROR_ALREADY_EXISTS : 0);
    return handle;
}

namespace zplat {

std::string InstanceFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder = (runtime != nullptr && *runtime != '\0')
                                   ? std::string(runtime) + "/optivra"
                                   : "/tmp/optivra-" + std::to_string(getuid());
    // The result is ignored because the folder usually exists already; the check below decides.
    // lstat does not follow a link, so a link in the folder's place is refused.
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
    Folder folder;
    const std::string name = SocketName(className, title);
    // Made under a name of its own and renamed into place, so it never shows with wider rights.
    const std::string building = "n-" + std::to_string(getpid());
    sockaddr_un address;
    if (!folder.Address(building, address))
        return false;
    struct stat info {};
    if (folder.Stat(name, info)) {
        if (!IsUsersSocket(info))
            return false;
        // A socket file outlives its process, so only a successful connect proves a live owner.
        // That owner sees a connection closed without a request and drops it.
        const int live = folder.Connect(name);
        if (live >= 0) {
            close(live);
            return false;
        }
        unlinkat(folder.Fd(), name.c_str(), 0);  // its owner is gone
    }
    // Non-blocking, so the accept loop below ends when no client is left. Accepted sockets do not
    // inherit this and block up to their timeouts.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A leftover from an earlier process with the same id would make bind fail.
    unlinkat(folder.Fd(), building.c_str(), 0);
    // Listening starts before the rename, so whoever finds the final name can already connect.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        fchmodat(folder.Fd(), building.c_str(), 0600, 0) != 0 || listen(fd, 4) != 0 ||
        renameat(folder.Fd(), building.c_str(), folder.Fd(), name.c_str()) != 0) {
        close(fd);
        unlinkat(folder.Fd(), building.c_str(), 0);
        return false;
    }
    // The folder stays open with the socket, which it withdraws in the end.
    const int kept = fcntl(folder.Fd(), F_DUPFD_CLOEXEC, 0);
    // At most eight clients are served per wake-up so that other messages get their turn. The
    // watch is level triggered, so clients still waiting bring the callback back.
    const bool watched = kept >= 0 && WatchFd(fd, 0x001 /* EPOLLIN */, [hwnd, fd](uint32_t) {
                             for (int i = 0; i < 8; ++i) {
                                 const int client = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
                                 if (client < 0)
                                     break;
                                 SetTimeouts(client, kOwnerWaitSeconds);
                                 Serve(hwnd, client);
                                 close(client);
                             }
                         });
    // The socket already has its final name here, so that name is what must be removed.
    if (!watched) {
        close(fd);
        unlinkat(folder.Fd(), name.c_str(), 0);
        if (kept >= 0)
            close(kept);
        return false;
    }
    std::lock_guard<std::mutex> guard(State().lock);
    State().shared[hwnd] = Shared{fd, kept, name};
    return true;
}

void UnshareWindow(HWND hwnd) {
    Shared entry;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        auto it = State().shared.find(hwnd);
        if (it == State().shared.end())
            return;
        // Taken out under the lock and withdrawn after it, so a second call finds nothing and
        // returns.
        entry = it->second;
        State().shared.erase(it);
    }
    Withdraw(entry);
}

namespace detail {

HWND FindSharedWindow(LPCWSTR className, LPCWSTR title) {
    if (className == nullptr || title == nullptr)
        return nullptr;
    const std::string name = SocketName(className, title);
    Folder folder;
    struct stat info {};
    if (!folder.Stat(name, info) || !IsUsersSocket(info))
        return nullptr;
    const int probe = folder.Connect(name);
    if (probe < 0)
        return nullptr;
    close(probe);
    std::lock_guard<std::mutex> guard(State().lock);
    // A window found before keeps its handle, so repeated searches give equal handles.
    for (const auto& [handle, known] : State().foreign) {
        if (known == name)
            return handle;
    }
    HWND handle = reinterpret_cast<HWND>(static_cast<uintptr_t>(State().nextForeign++));
    State().foreign[handle] = name;
    return handle;
}

bool IsSharedWindow(HWND hwnd) {
    // Handles of this process's own windows lie below the base and are answered without taking the
    // lock.
    if (reinterpret_cast<uintptr_t>(hwnd) < kSharedHandleBase)
        return false;
    std::lock_guard<std::mutex> guard(State().lock);
    return State().foreign.count(hwnd) != 0;
}

// Waits for the owner's acknowledgement for a bounded time; 0 when none came, and the last error
// then says that the window could not be reached.
LRESULT SendToSharedWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::string name;
    {
        std::lock_guard<std::mutex> guard(State().lock);
        auto it = State().foreign.find(hwnd);
        if (it != State().foreign.end())
            name = it->second;
    }
    // An empty name means an unknown handle. Anything but the bare activation is refused before a
    // connection is made.
    if (name.empty() || message != kActivateMessage || wParam != 0 || lParam != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    // The temporary folder closes after this statement, but the connected socket stays usable.
    // Connecting by name also reaches a new owner that has since taken the name over.
    const int fd = Folder().Connect(name);
    if (fd < 0) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    SetTimeouts(fd, kSenderWaitSeconds);
    // Only the low half of the message needs writing; the other 20 bytes stay zero, as the owner
    // demands.
    uint8_t request[kRequestBytes] = {};
    zplat::StoreLE32(request, message);
    uint8_t reply[kAnswerBytes];
    LRESULT answer = 0;
    if (PeerIsThisUser(fd) && FullyIO(fd, request, sizeof request, true) &&
        FullyIO(fd, reply, sizeof reply, false))
        answer = static_cast<LRESULT>(uint64_t{zplat::LoadLE32(reply)} | uint64_t{zplat::LoadLE32(reply + 4)}
                                                                             << 32);
    else
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    close(fd);
    return answer;
}

}  // namespace detail
}  // namespace zplat
