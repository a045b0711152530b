// WSAAsyncSelect over the message queue's descriptor watches.
//
// Each selected socket has an entry: its window and message, what the program asked for, and which
// events are armed. The owning thread (the one that called WSAAsyncSelect) watches the descriptor
// edge-triggered for every event its kind can report, so the watch is set once and not changed per
// notification. When it is ready the pump calls OnReady with the events epoll found, which posts
// what is due for the armed events and disarms them. The socket calls re-arm through the Async*
// hooks. A re-arm needs no system call when the state is known: a TCP receive tells how much it
// left, and new data or room after a refused send brings a fresh edge. Otherwise (data left, a
// datagram or accept, a hang-up seen while disarmed) the watch is modified, which makes epoll look
// at the socket again. Only the owner may change its watches, so another thread that re-arms a
// socket wakes the owner through its kick descriptor.
//
// Descriptor numbers come back at once on Linux. A notification is only posted for the entry and
// generation the watch was made for. The descriptor is checked to name the same socket (its inode)
// whenever its watch goes into epoll and before anything but data or room is reported; in between,
// epoll itself forgets a watch whose socket is closed. So a number handed out again never hears of
// the socket it belonged to, and the stream of a busy socket costs no check per notification.
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/internal/asyncselect.h"
#include "platform/internal/fdwatch.h"
#include "platform/internal/msgqueue.h"
#include "platform/winmsg.h"
#include "platform/winsock.h"

namespace zplat::detail {
namespace {

// A thread that owns selections.
struct Owner {
    int kickFd = -1;
    bool alive = true;         // guarded by Registry::lock
    std::vector<int> unwatch;  // guarded by Registry::lock: watches to drop on the owner
};

enum class Kind { Idle, Connecting, Connected, Listening, Datagram, Done };

struct Entry {
    uint64_t generation = 0;
    ino_t inode = 0;
    std::shared_ptr<Owner> owner;
    HWND hwnd = nullptr;
    UINT message = 0;
    long events = 0;
    Kind kind = Kind::Idle;
    bool readArmed = true;
    bool writeArmed = true;
    bool acceptArmed = true;
    // An error or hang-up came while nothing armed could report it: the next re-arm looks again.
    bool unsettled = false;
    bool recheck = false;  // the watch is to be modified so that epoll looks at the socket again
    bool watched = false;  // the owner has a watch for this generation
    uint32_t applied = 0;  // the epoll events that watch waits for
};

struct Registry {
    std::mutex lock;
    std::unordered_map<int, Entry> entries;
    uint64_t nextGeneration = 1;
};

// Never destroyed: sockets may be closed by threads that outlive static destruction.
Registry& Reg() {
    static Registry* registry = new Registry;
    return *registry;
}

struct OwnerSlot {
    std::shared_ptr<Owner> owner;
    ~OwnerSlot() {
        if (!owner) {
            return;
        }
        // The thread's queue goes with it; nothing may be posted or kicked any more.
        std::lock_guard<std::mutex> guard(Reg().lock);
        owner->alive = false;
        close(owner->kickFd);
        owner->kickFd = -1;
    }
};
thread_local OwnerSlot tlsOwner;

void KickLocked(Owner& owner) {
    if (owner.alive && owner.kickFd >= 0) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(owner.kickFd, &one, sizeof one);
    }
}

bool SameSocket(int fd, const Entry& entry) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode) && st.st_ino == entry.inode;
}

int PendingError(int fd) {
    int error = 0;
    socklen_t length = sizeof error;
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 ? error : errno;
}

Kind Classify(int fd) {
    int type = 0;
    socklen_t length = sizeof type;
    getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length);
    if (type != SOCK_STREAM) {
        return Kind::Datagram;
    }
    int listening = 0;
    length = sizeof listening;
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening) {
        return Kind::Listening;
    }
    sockaddr_storage peer{};
    length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
        return Kind::Connected;
    }
    tcp_info info{};
    length = sizeof info;
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && info.tcpi_state == TCP_SYN_SENT) {
        return Kind::Connecting;
    }
    return Kind::Idle;
}

// What the watch waits for: everything the socket's kind can report, whether armed or not.
uint32_t Desired(const Entry& e) {
    const uint32_t out = (e.events & FD_WRITE) ? uint32_t{EPOLLOUT} : 0;
    uint32_t mask = 0;
    switch (e.kind) {
        case Kind::Connecting:
            mask = EPOLLOUT;
            break;
        case Kind::Listening:
            mask = (e.events & FD_ACCEPT) ? uint32_t{EPOLLIN} : 0;
            break;
        case Kind::Datagram:
            mask = ((e.events & FD_READ) ? uint32_t{EPOLLIN} : 0) | out;
            break;
        case Kind::Connected:
            mask = ((e.events & (FD_READ | FD_CLOSE)) ? uint32_t{EPOLLIN | EPOLLRDHUP} : 0) | out;
            break;
        case Kind::Idle:
        case Kind::Done:
            break;
    }
    return mask != 0 ? mask | EPOLLET : 0;
}

bool NeedsSync(const Entry& e) {
    return !e.watched || e.recheck || Desired(e) != e.applied;
}

// Removes an entry; the caller then calls UnwatchFd itself when it answers true (it is the owner).
bool EraseLocked(std::unordered_map<int, Entry>::iterator it) {
    Entry& e = it->second;
    bool ownWatch = e.watched && e.owner == tlsOwner.owner;
    if (e.watched && !ownWatch) {
        e.owner->unwatch.push_back(it->first);
        KickLocked(*e.owner);
    }
    Reg().entries.erase(it);
    return ownWatch;
}

void OnReady(int fd, uint64_t generation, uint32_t ready);

// Brings the calling thread's watch of fd in line with its entry. Owner only.
void Sync(int fd) {
    uint64_t generation = 0;
    uint32_t mask = 0;
    bool fresh = false;
    bool stale = false;
    bool unwatch = false;
    {
        std::lock_guard<std::mutex> guard(Reg().lock);
        auto it = Reg().entries.find(fd);
        if (it == Reg().entries.end() || !tlsOwner.owner || it->second.owner != tlsOwner.owner) {
            return;
        }
        Entry& e = it->second;
        if (!NeedsSync(e)) {
            return;
        }
        mask = Desired(e);
        // Closed behind the stand-in's back, the number may name another socket now: a watch going
        // into epoll would hear of that one.
        stale = mask != 0 && (!e.watched || e.applied == 0) && !SameSocket(fd, e);
        if (stale) {
            unwatch = EraseLocked(it);
        } else {
            fresh = !e.watched;
            e.watched = true;
            e.recheck = false;
            e.applied = mask;
            generation = e.generation;
        }
    }
    if (stale) {
        if (unwatch) {
            UnwatchFd(fd);
        }
        return;
    }
    if (fresh) {
        WatchFd(fd, mask, [fd, generation](uint32_t ready) { OnReady(fd, generation, ready); });
    } else {
        // Also when the mask is the same: a modify makes epoll report the socket again if it is ready.
        ModifyFdWatch(fd, mask);
    }
}

void ServeKick(Owner* self) {
    uint64_t count = 0;
    [[maybe_unused]] ssize_t got = read(self->kickFd, &count, sizeof count);
    std::vector<int> drops;
    std::vector<int> stale;
    {
        std::lock_guard<std::mutex> guard(Reg().lock);
        drops.swap(self->unwatch);
        for (auto& [fd, e] : Reg().entries) {
            if (e.owner.get() == self && NeedsSync(e)) {
                stale.push_back(fd);
            }
        }
        // A newer selection of this thread has replaced the watch already.
        std::erase_if(drops, [self](int fd) {
            auto it = Reg().entries.find(fd);
            return it != Reg().entries.end() && it->second.owner.get() == self;
        });
    }
    for (int fd : drops) {
        UnwatchFd(fd);
    }
    for (int fd : stale) {
        Sync(fd);
    }
}

std::shared_ptr<Owner> CurrentOwner() {
    if (!tlsOwner.owner) {
        int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (fd < 0) {
            return nullptr;
        }
        auto owner = std::make_shared<Owner>();
        owner->kickFd = fd;
        if (!WatchFd(fd, EPOLLIN, [self = owner.get()](uint32_t) { ServeKick(self); })) {
            close(fd);
            return nullptr;
        }
        tlsOwner.owner = owner;
    }
    return tlsOwner.owner;
}

// Posts what the ready events make due and disarms it. Registry lock held.
void Evaluate(int fd, Entry& e, uint32_t ready) {
    auto post = [&](long event, int posixError) {
        if (e.events & event) {
            int error = posixError ? WinsockError(posixError) : 0;
            PostFromWatch(e.hwnd, e.message, static_cast<WPARAM>(fd), WSAMAKESELECTREPLY(event, error));
        }
    };
    const uint32_t ended = EPOLLRDHUP | EPOLLHUP | EPOLLERR;
    switch (e.kind) {
        case Kind::Connecting: {
            if (!(ready & (EPOLLOUT | EPOLLERR | EPOLLHUP))) {
                break;
            }
            // The watch asked for writability only; what the connected socket has is looked at now,
            // so that FD_CONNECT and what follows it come together.
            pollfd p{fd, POLLIN | POLLOUT | POLLRDHUP, 0};
            if (poll(&p, 1, 0) < 0) {
                break;
            }
            ready = static_cast<uint16_t>(p.revents);
            int error = PendingError(fd);
            post(FD_CONNECT, error);
            if (error) {
                e.kind = Kind::Done;
                break;
            }
            e.kind = Kind::Connected;
            e.readArmed = e.writeArmed = true;
        }
            [[fallthrough]];
        case Kind::Connected: {
            // Readable with no end in sight means data; with an end it may be the end alone.
            int available = 0;
            if ((ready & EPOLLIN) && !(ready & ended)) {
                available = 1;
            } else if ((ready & EPOLLIN) && ioctl(fd, FIONREAD, &available) != 0) {
                available = 0;
            }
            const bool mayClose = e.readArmed || !(e.events & FD_READ);
            if (available > 0) {
                if (e.readArmed && (e.events & FD_READ)) {
                    post(FD_READ, 0);
                    e.readArmed = false;
                }
            } else if ((ready & (EPOLLIN | ended)) && mayClose) {
                // Nothing left to read and the stream has ended: reported once, with its error.
                post(FD_CLOSE, PendingError(fd));
                e.kind = Kind::Done;
                break;
            }
            // FD_CLOSE follows the data: the receive that re-arms FD_READ looks for the end again.
            e.unsettled = e.unsettled || (ready & ended) != 0;
            if (e.writeArmed && (e.events & FD_WRITE) && (ready & EPOLLOUT) && !(ready & EPOLLERR)) {
                post(FD_WRITE, 0);
                e.writeArmed = false;
            }
            break;
        }
        case Kind::Listening:
            if ((ready & EPOLLIN) && e.acceptArmed && (e.events & FD_ACCEPT)) {
                post(FD_ACCEPT, 0);
                e.acceptArmed = false;
            }
            break;
        case Kind::Datagram:
            // An ICMP error shows as EPOLLERR: the receive that follows fails, the socket stays.
            if ((ready & (EPOLLIN | EPOLLERR)) && e.readArmed && (e.events & FD_READ)) {
                post(FD_READ, 0);
                e.readArmed = false;
            } else if (ready & EPOLLERR) {
                e.unsettled = true;
            }
            if ((ready & EPOLLOUT) && e.writeArmed && (e.events & FD_WRITE)) {
                post(FD_WRITE, 0);
                e.writeArmed = false;
            }
            break;
        case Kind::Idle:
        case Kind::Done:
            break;
    }
}

void OnReady(int fd, uint64_t generation, uint32_t ready) {
    bool unwatch = false;
    {
        std::lock_guard<std::mutex> guard(Reg().lock);
        auto it = Reg().entries.find(fd);
        if (it == Reg().entries.end() || it->second.generation != generation) {
            return;
        }
        // Data or room comes from a watch that is in epoll since its socket was checked: epoll would
        // have forgotten it with the socket.
        const Kind kind = it->second.kind;
        const bool steady = (kind == Kind::Connected || kind == Kind::Datagram) &&
                            (ready & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) == 0;
        if (!steady && !SameSocket(fd, it->second)) {
            unwatch = EraseLocked(it);  // closed without closesocket; the number names another socket now
        } else {
            Evaluate(fd, it->second, ready);
        }
    }
    if (unwatch) {
        UnwatchFd(fd);
    } else {
        Sync(fd);
    }
}

// Applies change to the entry of fd and refreshes its watch. Settled: the socket has nothing the
// re-armed events could report yet, so the next edge is enough. Otherwise, and always on another
// thread (an edge may have been served between its call and this), epoll is asked to look again.
template <typename Change>
void Touch(int fd, bool settled, Change change) {
    {
        std::lock_guard<std::mutex> guard(Reg().lock);
        auto it = Reg().entries.find(fd);
        if (it == Reg().entries.end()) {
            return;
        }
        // A stale entry (the number names another socket now) is dropped by OnReady, before it posts.
        Entry& e = it->second;
        change(e);
        const bool owner = e.owner == tlsOwner.owner;
        if (!settled || e.unsettled || !owner) {
            e.recheck = true;
            e.unsettled = false;
        }
        if (!owner) {
            KickLocked(*e.owner);
            return;
        }
        if (!NeedsSync(e)) {
            return;
        }
    }
    Sync(fd);
}

// Asks the kernel to tell with each TCP receive how much it left; other sockets refuse, harmlessly.
void AskForInQueue(int fd) {
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_INQ, &one, sizeof one);
}

}  // namespace

void AsyncNoteReceive(int fd, int remaining) {
    Touch(fd, remaining == 0, [](Entry& e) { e.readArmed = true; });
}

void AsyncNoteSendBlocked(int fd) {
    // The refused send left the socket waiting for room, which brings an edge when it comes.
    Touch(fd, true, [](Entry& e) { e.writeArmed = true; });
}

void AsyncNoteConnect(int fd) {
    Touch(fd, true, [](Entry& e) {
        if (e.kind == Kind::Idle) {
            e.kind = Kind::Connecting;
        }
    });
}

void AsyncNoteAccept(int listener, int accepted) {
    struct stat st {};
    bool inherit = accepted >= 0 && fstat(accepted, &st) == 0;
    bool unwatchAccepted = false;
    std::shared_ptr<Owner> owner;
    {
        std::lock_guard<std::mutex> guard(Reg().lock);
        auto it = Reg().entries.find(listener);
        if (it == Reg().entries.end() || !SameSocket(listener, it->second)) {
            return;
        }
        Entry& parent = it->second;
        parent.acceptArmed = true;
        parent.recheck = true;  // more connections may be waiting
        owner = parent.owner;
        if (inherit) {
            // The new socket is selected like its listener until it is selected on its own.
            Entry child;
            child.generation = Reg().nextGeneration++;
            child.inode = st.st_ino;
            child.owner = parent.owner;
            child.hwnd = parent.hwnd;
            child.message = parent.message;
            child.events = parent.events;
            child.kind = Kind::Connected;
            AskForInQueue(accepted);
            auto old = Reg().entries.find(accepted);
            if (old != Reg().entries.end()) {
                unwatchAccepted = EraseLocked(old);
            }
            Reg().entries.emplace(accepted, std::move(child));
        }
        if (owner != tlsOwner.owner) {
            KickLocked(*owner);
            return;
        }
    }
    if (unwatchAccepted) {
        UnwatchFd(accepted);
    }
    Sync(listener);
    if (inherit) {
        Sync(accepted);
    }
}

bool AsyncSelected(int fd) {
    std::lock_guard<std::mutex> guard(Reg().lock);
    auto it = Reg().entries.find(fd);
    return it != Reg().entries.end() && SameSocket(fd, it->second);
}

void AsyncForget(int fd) {
    bool unwatch = false;
    {
        std::lock_guard<std::mutex> guard(Reg().lock);
        auto it = Reg().entries.find(fd);
        if (it == Reg().entries.end()) {
            return;
        }
        unwatch = EraseLocked(it);
    }
    if (unwatch) {
        UnwatchFd(fd);
    }
}

}  // namespace zplat::detail

using namespace zplat::detail;

int WSAAsyncSelect(SOCKET s, HWND hwnd, u_int message, long events) {
    struct stat st {};
    if (s < 0 || fstat(s, &st) != 0 || !S_ISSOCK(st.st_mode)) {
        errno = WSAENOTSOCK;
        return SOCKET_ERROR;
    }
    if (events != 0 && !IsWindow(hwnd)) {
        errno = WSAEINVAL;
        return SOCKET_ERROR;
    }
    int flags = fcntl(s, F_GETFL);
    if (flags < 0 || fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0) {
        errno = WinsockError(errno);
        return SOCKET_ERROR;
    }
    // A connect still under way when the selection changes is reported to the new one.
    bool connecting = false;
    {
        std::lock_guard<std::mutex> guard(Reg().lock);
        auto it = Reg().entries.find(s);
        connecting =
            it != Reg().entries.end() && it->second.inode == st.st_ino && it->second.kind == Kind::Connecting;
    }
    AsyncForget(s);
    if (events == 0) {
        return 0;
    }
    std::shared_ptr<Owner> owner = CurrentOwner();
    if (!owner) {
        errno = WSAENOBUFS;
        return SOCKET_ERROR;
    }
    Entry entry;
    entry.inode = st.st_ino;
    entry.owner = owner;
    entry.hwnd = hwnd;
    entry.message = message;
    entry.events = events;
    entry.kind = connecting ? Kind::Connecting : Classify(s);
    if (entry.kind != Kind::Datagram) {
        AskForInQueue(s);
    }
    {
        std::lock_guard<std::mutex> guard(Reg().lock);
        entry.generation = Reg().nextGeneration++;
        Reg().entries[s] = std::move(entry);
    }
    Sync(s);
    return 0;
}
