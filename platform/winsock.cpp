// The Winsock calls over POSIX sockets: argument checks, Winsock error codes, and the hooks that let
// the asynchronous selection re-enable its events.
#include "platform/winsock.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/internal/asyncselect.h"

namespace zplat::detail {

// Turns an errno value into a Winsock code. A value that is already a Winsock code comes back
// unchanged, so converting twice does no harm; Fail and WSAGetLastError rely on that.
int WinsockError(int posixError) {
    switch (posixError) {
        case 0:
            return 0;
        case EINTR:
            return WSAEINTR;
        case EBADF:
        case ENOTSOCK:
            return WSAENOTSOCK;
        case EACCES:
        case EPERM:
            return WSAEACCES;
        case EFAULT:
            return WSAEFAULT;
        case EMFILE:
        case ENFILE:
            return WSAEMFILE;
        case EAGAIN:
        case EINPROGRESS:
            // A non-blocking connect under way is "would block" to Winsock, not "in progress".
            return WSAEWOULDBLOCK;
        case EALREADY:
            return WSAEALREADY;
        case EDESTADDRREQ:
            return WSAEDESTADDRREQ;
        case EMSGSIZE:
            return WSAEMSGSIZE;
        case EPROTOTYPE:
            return WSAEPROTOTYPE;
        case ENOPROTOOPT:
            return WSAENOPROTOOPT;
        case EPROTONOSUPPORT:
            return WSAEPROTONOSUPPORT;
        case ESOCKTNOSUPPORT:
            return WSAESOCKTNOSUPPORT;
        case EOPNOTSUPP:
            return WSAEOPNOTSUPP;
        case EPFNOSUPPORT:
            return WSAEPFNOSUPPORT;
        case EAFNOSUPPORT:
            return WSAEAFNOSUPPORT;
        case EADDRINUSE:
            return WSAEADDRINUSE;
        case EADDRNOTAVAIL:
            return WSAEADDRNOTAVAIL;
        case ENETDOWN:
            return WSAENETDOWN;
        case ENETUNREACH:
            return WSAENETUNREACH;
        case ENETRESET:
            return WSAENETRESET;
        case ECONNABORTED:
            return WSAECONNABORTED;
        case ECONNRESET:
        // The sends below use MSG_NOSIGNAL, so writing to a closed connection gives EPIPE here
        // instead of a signal, and callers see it as a reset.
        case EPIPE:
            return WSAECONNRESET;
        case ENOBUFS:
        case ENOMEM:
            return WSAENOBUFS;
        case EISCONN:
            return WSAEISCONN;
        case ENOTCONN:
            return WSAENOTCONN;
        case ESHUTDOWN:
            return WSAESHUTDOWN;
        case ETIMEDOUT:
            return WSAETIMEDOUT;
        case ECONNREFUSED:
            return WSAECONNREFUSED;
        case EHOSTDOWN:
            return WSAEHOSTDOWN;
        case EHOSTUNREACH:
            return WSAEHOSTUNREACH;
        default:
            // Values from WSABASEERR up are taken as Winsock codes already. Any other value
            // without a case, EINVAL among them, becomes WSAEINVAL.
            return posixError >= WSABASEERR ? posixError : WSAEINVAL;
    }
}

}  // namespace zplat::detail

using zplat::detail::WinsockError;

namespace {

// Guards the count of WSAStartup calls not yet matched by WSACleanup. The socket calls in this
// file do not consult it.
std::mutex startupLock;
int startupCount = 0;

// Leaves the Winsock code in errno, which doubles as the Winsock last error and is separate for
// each thread. Callers save errno first when another call comes between the failure and this one.
int Fail(int posixError) {
    errno = WinsockError(posixError);
    return SOCKET_ERROR;
}

// A failed query counts as "not a datagram socket", so SendOutcome then makes no second attempt.
bool IsDatagram(SOCKET s) {
    int type = 0;
    socklen_t length = sizeof type;
    return getsockopt(s, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_DGRAM;
}

bool IsSocket(SOCKET s) {
    struct stat st {};
    return s >= 0 && fstat(s, &st) == 0 && S_ISSOCK(st.st_mode);
}

// The bytes a receive left behind: none when it would have blocked, -1 when the socket does not say.
int Remaining(ssize_t received, int error, msghdr& message) {
    // A blocked receive proves that the socket was empty, hence 0; any other error says nothing
    // about what is left.
    if (received < 0) {
        return error == EAGAIN || error == EWOULDBLOCK ? 0 : -1;
    }
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); received > 0 && c; c = CMSG_NXTHDR(&message, c)) {
        // This control message carries the number of bytes still unread on a TCP socket. A receive
        // of 0 bytes skips the loop and gives -1.
        if (c->cmsg_level == IPPROTO_TCP && c->cmsg_type == TCP_CM_INQ) {
            int remaining = 0;
            // Copied bytewise, because the control data need not be aligned for an int.
            std::memcpy(&remaining, CMSG_DATA(c), sizeof remaining);
            return remaining;
        }
    }
    return -1;
}

// A caller's buffers as the kernel takes them; a few, the usual case, need no allocation.
class Chunks {
public:
    // False (EFAULT) for a buffer list the calls would refuse.
    bool Set(const WSABUF* buffers, DWORD count) {
        // A null list is fine when the count is 0. IOV_MAX is the most pieces the kernel takes in
        // one call.
        if ((!buffers && count > 0) || count > IOV_MAX) {
            return false;
        }
        // Up to 8 buffers use the array inside the object; the ninth moves all of them to the
        // vector. Data() picks the vector as soon as it is not empty.
        if (count > std::size(m_few)) {
            m_many.resize(count);
        }
        iovec* chunks = Data();
        uint64_t total = 0;
        for (DWORD i = 0; i < count; ++i) {
            // A null pointer is allowed for a piece of length 0 only.
            if (!buffers[i].buf && buffers[i].len > 0) {
                return false;
            }
            chunks[i] = iovec{buffers[i].buf, buffers[i].len};
            total += buffers[i].len;
        }
        m_count = count;
        // The calls report their byte count as an int, so the total has to fit one. It is summed
        // in 64 bits, where two lengths of 0xFFFFFFFF cannot wrap to a small number.
        return total <= INT_MAX;
    }
    // Points into this object, so the object must outlive the system call that uses the chunks.
    // The bytes themselves stay in the caller's buffers.
    iovec* Data() { return m_many.empty() ? m_few : m_many.data(); }
    size_t Count() const { return m_count; }

private:
    iovec m_few[8];
    std::vector<iovec> m_many;
    size_t m_count = 0;
};

// Receives one message into the chunks in turn; a datagram cut short fails as on Windows, and an
// ICMP error reported to a datagram socket is a connection reset.
int Receive(SOCKET s, Chunks& chunks, int flags, sockaddr* from, int* fromLength) {
    if (from && (!fromLength || *fromLength < 0)) {
        return Fail(EFAULT);
    }
    msghdr message{};
    message.msg_iov = chunks.Data();
    message.msg_iovlen = chunks.Count();
    message.msg_name = from;
    message.msg_namelen = from ? static_cast<socklen_t>(*fromLength) : 0;
    // A selected TCP socket says how much the receive left, so FD_READ is re-armed without a look.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t n = recvmsg(s, &message, flags);
    // Saved at once, since the note to the asynchronous selection may overwrite errno. That note
    // is sent after failed receives too.
    int error = errno;
    zplat::detail::AsyncNoteReceive(s, Remaining(n, error, message));
    if (n < 0) {
        return Fail(error == ECONNREFUSED ? ECONNRESET : error);
    }
    if (from) {
        *fromLength = std::min(*fromLength, static_cast<int>(message.msg_namelen));
    }
    // The sender's address is already filled in and the buffers hold the first part of the
    // datagram; the rest of it is lost.
    if (message.msg_flags & MSG_TRUNC) {
        return Fail(EMSGSIZE);
    }
    return static_cast<int>(n);
}

// The call's outcome as Winsock reports it; a refusal re-arms FD_WRITE.
template <typename SendCall>
int SendOutcome(SOCKET s, SendCall call) {
    ssize_t n = call();
    // Linux fails the next send with an ICMP error an earlier datagram drew; Windows keeps that
    // for the receiver, so this datagram still goes.
    if (n < 0 && errno == ECONNREFUSED && IsDatagram(s)) {
        n = call();
    }
    if (n < 0) {
        // Kept in a local, because the note below may change errno before Fail reads it.
        int error = errno;
        if (error == EAGAIN || error == EWOULDBLOCK) {
            zplat::detail::AsyncNoteSendBlocked(s);
        }
        return Fail(error);
    }
    return static_cast<int>(n);
}

template <typename SendCall>
int Send(SOCKET s, const char* buffer, int length, SendCall call) {
    // Checked before the callable runs: it converts the length to size_t, where -1 would become a
    // huge count.
    if (length < 0 || (!buffer && length > 0)) {
        return Fail(EFAULT);
    }
    return SendOutcome(s, call);
}

int NameCall(int (*call)(int, sockaddr*, socklen_t*), SOCKET s, sockaddr* name, int* nameLength) {
    if (!name || !nameLength || *nameLength < 0) {
        return Fail(EFAULT);
    }
    // The kernel answers with the full address length even when it had to cut the copy. With room
    // for 16 bytes and a 28-byte IPv6 address the caller is told 16, the part that was written.
    socklen_t length = static_cast<socklen_t>(*nameLength);
    if (call(s, name, &length) != 0) {
        return Fail(errno);
    }
    *nameLength = std::min(*nameLength, static_cast<int>(length));
    return 0;
}

}  // namespace

int WSAStartup(WORD versionRequested, LPWSADATA data) {
    if (!data) {
        return WSAEFAULT;
    }
    BYTE major = LOBYTE(versionRequested);
    BYTE minor = HIBYTE(versionRequested);
    std::memset(data, 0, sizeof *data);
    data->wHighVersion = MAKEWORD(2, 2);
    // The structure is already cleared and names 2.2 as the highest version, but this start is not
    // counted, so no WSACleanup belongs to it.
    if (major < 1) {
        return WSAVERNOTSUPPORTED;
    }
    // The major version is in the low byte. A request for 1.1 or 2.0 is granted as asked; 2.2, 2.3
    // or 3.0 gives 2.2.
    data->wVersion = (major > 2 || (major == 2 && minor >= 2)) ? MAKEWORD(2, 2) : versionRequested;
    std::strcpy(data->szDescription, "WinSock 2.0");
    std::strcpy(data->szSystemStatus, "Running");
    std::lock_guard<std::mutex> guard(startupLock);
    ++startupCount;
    return 0;
}

int WSACleanup() {
    std::lock_guard<std::mutex> guard(startupLock);
    // Each cleanup undoes one startup, and one too many fails. The last one closes no sockets.
    if (startupCount == 0) {
        errno = WSANOTINITIALISED;
        return SOCKET_ERROR;
    }
    --startupCount;
    return 0;
}

int WSAGetLastError() {
    // Converts on reading, so an errno left by a plain POSIX call comes out as a Winsock code too.
    // Anything that writes errno after the failure replaces the answer.
    return WinsockError(errno);
}

void WSASetLastError(int error) {
    errno = error;
}

int closesocket(SOCKET s) {
    // Never closes a descriptor that is not a socket: a stale handle must not take a file with it.
    if (!IsSocket(s)) {
        return Fail(ENOTSOCK);
    }
    // Must come before close: once the descriptor is closed, another thread can be given the same
    // number, and the selection of its new socket would be forgotten instead.
    zplat::detail::AsyncForget(s);
    return close(s) == 0 ? 0 : Fail(errno);
}

int bind(SOCKET s, const sockaddr* name, int nameLength) {
    if (!name || nameLength < 0) {
        return Fail(EFAULT);
    }
    int type = 0;
    socklen_t typeLength = sizeof type;
    // Lets a stream listener take its port again while old connections linger in TIME_WAIT.
    // Datagram sockets are left out, since on Linux the option would let two of them share a port.
    if (getsockopt(s, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0 && type == SOCK_STREAM) {
        int on = 1;
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    // The socklen_t cast selects the system's bind; with a plain int this function would call
    // itself. The same holds for connect below.
    return ::bind(s, name, static_cast<socklen_t>(nameLength)) == 0 ? 0 : Fail(errno);
}

SOCKET accept(SOCKET s, sockaddr* address, int* addressLength) {
    if (address && (!addressLength || *addressLength < 0)) {
        return Fail(EFAULT);
    }
    // Linux does not pass the listener's non-blocking mode on to the accepted socket, as Windows
    // does, so it is copied here. If the query fails, accept4 reports the bad descriptor.
    int listenerFlags = fcntl(s, F_GETFL);
    int flags = listenerFlags >= 0 && (listenerFlags & O_NONBLOCK) ? SOCK_NONBLOCK : 0;
    socklen_t length = address ? static_cast<socklen_t>(*addressLength) : 0;
    int accepted = accept4(s, address, address ? &length : nullptr, flags);
    // The note gets the outcome either way, -1 included, and may change errno, so the error is
    // saved first.
    int error = errno;
    zplat::detail::AsyncNoteAccept(s, accepted);
    if (accepted < 0) {
        return Fail(error);
    }
    if (address) {
        *addressLength = std::min(*addressLength, static_cast<int>(length));
    }
    return accepted;
}

int connect(SOCKET s, const sockaddr* name, int nameLength) {
    if (!name || nameLength < 0) {
        return Fail(EFAULT);
    }
    int result = ::connect(s, name, static_cast<socklen_t>(nameLength));
    int error = errno;
    // A connection made at once and one still under way are both noted; other failures are not.
    // The caller sees the pending one as WSAEWOULDBLOCK.
    if (result == 0 || error == EINPROGRESS) {
        zplat::detail::AsyncNoteConnect(s);
    }
    return result == 0 ? 0 : Fail(error);
}

int send(SOCKET s, const char* buffer, int length, int flags) {
    return Send(s, buffer, length, [&] {
        // The const void* cast selects the system's send, because this file's own send takes const
        // char*. MSG_NOSIGNAL turns the signal for a closed peer, which would end the process by
        // default, into an error.
        return ::send(s, static_cast<const void*>(buffer), static_cast<size_t>(length), flags | MSG_NOSIGNAL);
    });
}

int sendto(SOCKET s, const char* buffer, int length, int flags, const sockaddr* to, int toLength) {
    // A null address with length 0 is allowed and sends to the peer the socket is connected to.
    if (toLength < 0 || (to == nullptr && toLength > 0)) {
        return Fail(EFAULT);
    }
    return Send(s, buffer, length, [&] {
        return ::sendto(s, static_cast<const void*>(buffer), static_cast<size_t>(length),
                        flags | MSG_NOSIGNAL, to, static_cast<socklen_t>(toLength));
    });
}

int WSASend(SOCKET s, LPWSABUF buffers, DWORD count, DWORD* sent, DWORD flags, LPWSAOVERLAPPED overlapped,
            LPWSAOVERLAPPED_COMPLETION_ROUTINE completion) {
    // Only the plain, immediate form exists: a request for overlapped completion fails with
    // WSAEINVAL before anything is sent.
    if (overlapped || completion) {
        return Fail(EINVAL);
    }
    Chunks chunks;
    if (!sent || !chunks.Set(buffers, count)) {
        return Fail(EFAULT);
    }
    msghdr message{};
    message.msg_iov = chunks.Data();
    message.msg_iovlen = chunks.Count();
    const int n = SendOutcome(s, [&] { return sendmsg(s, &message, int(flags) | MSG_NOSIGNAL); });
    // SendOutcome has already stored the error. The caller's byte count is written on success
    // only.
    if (n < 0) {
        return SOCKET_ERROR;
    }
    *sent = DWORD(n);
    return 0;
}

int recv(SOCKET s, char* buffer, int length, int flags) {
    return recvfrom(s, buffer, length, flags, nullptr, nullptr);
}

int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength) {
    Chunks chunks;
    const WSABUF whole{static_cast<ULONG>(length), buffer};
    // The length is tested first, so a negative one, turned into a large unsigned number in the
    // line above, does not reach Set.
    if (length < 0 || !chunks.Set(&whole, 1)) {
        return Fail(EFAULT);
    }
    return Receive(s, chunks, flags, from, fromLength);
}

int WSARecv(SOCKET s, LPWSABUF buffers, DWORD count, DWORD* received, DWORD* flags,
            LPWSAOVERLAPPED overlapped, LPWSAOVERLAPPED_COMPLETION_ROUTINE completion) {
    if (overlapped || completion) {
        return Fail(EINVAL);
    }
    Chunks chunks;
    if (!received || !flags || !chunks.Set(buffers, count)) {
        return Fail(EFAULT);
    }
    // The flags go both ways: they are read here and cleared once the receive has succeeded. On
    // failure they and the byte count keep their old values.
    const int n = Receive(s, chunks, int(*flags), nullptr, nullptr);
    if (n < 0) {
        return SOCKET_ERROR;
    }
    *received = DWORD(n);
    *flags = 0;
    return 0;
}

int getsockname(SOCKET s, sockaddr* name, int* nameLength) {
    // The parameter type of NameCall, with its socklen_t pointer, selects the system function and
    // not this one. The same goes for getpeername.
    return NameCall(::getsockname, s, name, nameLength);
}

int getpeername(SOCKET s, sockaddr* name, int* nameLength) {
    return NameCall(::getpeername, s, name, nameLength);
}

int setsockopt(SOCKET s, int level, int name, const char* value, int valueLength) {
    if (valueLength < 0 || (!value && valueLength > 0)) {
        return Fail(EFAULT);
    }
    return ::setsockopt(s, level, name, static_cast<const void*>(value),
                        static_cast<socklen_t>(valueLength)) == 0
               ? 0
               : Fail(errno);
}

int getsockopt(SOCKET s, int level, int name, char* value, int* valueLength) {
    if (!value || !valueLength || *valueLength < 0) {
        return Fail(EFAULT);
    }
    socklen_t length = static_cast<socklen_t>(*valueLength);
    if (::getsockopt(s, level, name, static_cast<void*>(value), &length) != 0) {
        return Fail(errno);
    }
    *valueLength = static_cast<int>(length);
    // These options hold a plain int that needs translating. A shorter answer, when the caller
    // gave less room, is left as the kernel wrote it.
    if (level == SOL_SOCKET && length == sizeof(int) &&
        (name == SO_ERROR || name == SO_RCVBUF || name == SO_SNDBUF)) {
        int number = 0;
        std::memcpy(&number, value, sizeof number);
        // Linux doubles the buffer size it is given: a request for 65536 reads back as 131072, and
        // halving it returns 65536. A pending socket error becomes a Winsock code, and 0 stays 0.
        number = name == SO_ERROR ? WinsockError(number) : number / 2;
        std::memcpy(value, &number, sizeof number);
    }
    return 0;
}

int ioctlsocket(SOCKET s, long command, u_long* argument) {
    if (!argument) {
        return Fail(EFAULT);
    }
    if (!IsSocket(s)) {
        return Fail(ENOTSOCK);
    }
    if (command == static_cast<long>(FIONBIO)) {
        // A selected socket must stay non-blocking, as on Windows.
        if (*argument == 0 && zplat::detail::AsyncSelected(s)) {
            return Fail(EINVAL);
        }
        // The present flags are read first, so that only the non-blocking bit changes.
        int flags = fcntl(s, F_GETFL);
        if (flags < 0) {
            return Fail(errno);
        }
        flags = *argument ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
        return fcntl(s, F_SETFL, flags) == 0 ? 0 : Fail(errno);
    }
    if (command == static_cast<long>(FIONREAD)) {
        // The kernel writes an int, while u_long has 8 bytes on 64-bit Linux; passing the caller's
        // pointer straight on would leave half of it unset.
        int available = 0;
        if (ioctl(s, FIONREAD, &available) != 0) {
            return Fail(errno);
        }
        *argument = static_cast<u_long>(available);
        return 0;
    }
    return Fail(EINVAL);
}

int ioctlsocket(SOCKET s, long command, ULONG* argument) {
    if (!argument) {
        return Fail(EFAULT);
    }
    // Goes through a u_long because the other overload reads and writes that type. The value
    // travels in for FIONBIO and out for FIONREAD, and is copied back on success only.
    u_long wide = *argument;
    int result = ioctlsocket(s, command, &wide);
    if (result == 0) {
        *argument = static_cast<ULONG>(wide);
    }
    return result;
}

namespace zplat {

// Gives the IPv4 addresses of the interfaces that are up, in host byte order and in the order the
// system lists them. The list is empty when the query fails or nothing suitable is up.
std::vector<uint32_t> LocalIPv4Addresses() {
    std::vector<uint32_t> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return addresses;
    }
    bool loopback = false;
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        // An interface may have no address at all, so the pointer is tested before the family is
        // read.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || !(it->ifa_flags & IFF_UP)) {
            continue;
        }
        uint32_t address = ntohl(reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr);
        // Loopback is only remembered here, whether the interface says so or the first byte is
        // 127. It is reported below only when there is no other address.
        if ((it->ifa_flags & IFF_LOOPBACK) || (address >> 24) == 127) {
            loopback = true;
        } else if (address != 0 &&
                   std::find(addresses.begin(), addresses.end(), address) == addresses.end()) {
            addresses.push_back(address);
        }
    }
    // The addresses were copied as numbers, so nothing in the result points into the freed list.
    freeifaddrs(list);
    if (addresses.empty() && loopback) {
        addresses.push_back(INADDR_LOOPBACK);
    }
    return addresses;
}

}  // namespace zplat
