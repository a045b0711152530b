#pragma once
// Windows Sockets 2 over POSIX sockets, with Win32 names and signatures.
//
// A SOCKET is the descriptor itself. socket(), listen(), shutdown(), inet_addr(), inet_ntoa() and
// gethostname() are the POSIX calls: they have Winsock's signatures and behaviour already, so they
// cannot and need not be declared again. Every other call below overloads its POSIX namesake with
// Winsock's argument types: char buffers, and int lengths (sizeof works too). A length given as
// socklen_t, or an address length pointer of socklen_t*, picks the POSIX call instead.
//
// Errors: WSAGetLastError() reads the calling thread's errno and answers Winsock's code for it
// (EAGAIN and EINPROGRESS give WSAEWOULDBLOCK, ...), so the POSIX calls above report too. A failed
// call of this file leaves the Winsock code itself in errno.
//
// WSAAsyncSelect posts (socket, WSAMAKESELECTREPLY(event, error)) to a window, from the message
// pump of the thread that called it, with Winsock's re-enabling rules:
// - FD_READ once; again only after recv/recvfrom (at once if data is left, else when more arrives);
// - FD_ACCEPT again only after accept; an accepted socket inherits the listener's registration;
// - FD_WRITE when the registration finds the socket connected (any datagram socket), after
//   FD_CONNECT, and then only after a send refused with WSAEWOULDBLOCK;
// - FD_CONNECT once, with the connect's error in the high word;
// - FD_CLOSE once, after the received data is drained; never for a datagram socket, where an ICMP
//   error is a failed receive (WSAECONNRESET).
// closesocket and WSAAsyncSelect(s, 0, 0, 0) stop all posting for the socket. A descriptor number
// that the system hands out again never gets the notifications of the socket it belonged to.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <climits>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/export.h"
#include "platform/wintypes.h"

using SOCKET = int;
#define INVALID_SOCKET (-1)
#define SOCKET_ERROR (-1)

using SOCKADDR = sockaddr;
using SOCKADDR_IN = sockaddr_in;
using IN_ADDR = in_addr;
using LPSOCKADDR = sockaddr*;
using PSOCKADDR = sockaddr*;
using LPSOCKADDR_IN = sockaddr_in*;

#ifndef INADDR_NONE
#define INADDR_NONE 0xffffffffu
#endif

// shutdown() directions; the values are the POSIX ones.
#define SD_RECEIVE SHUT_RD
#define SD_SEND SHUT_WR
#define SD_BOTH SHUT_RDWR

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
};
using LPWSADATA = WSADATA*;

// Asynchronous-selection events and their bit indices.
#define FD_READ_BIT 0
#define FD_WRITE_BIT 1
#define FD_OOB_BIT 2
#define FD_ACCEPT_BIT 3
#define FD_CONNECT_BIT 4
#define FD_CLOSE_BIT 5
#define FD_READ (1 << FD_READ_BIT)
#define FD_WRITE (1 << FD_WRITE_BIT)
#define FD_OOB (1 << FD_OOB_BIT)
#define FD_ACCEPT (1 << FD_ACCEPT_BIT)
#define FD_CONNECT (1 << FD_CONNECT_BIT)
#define FD_CLOSE (1 << FD_CLOSE_BIT)

#define WSAMAKESELECTREPLY(event, error) MAKELONG(event, error)
#define WSAGETSELECTEVENT(lParam) LOWORD(lParam)
#define WSAGETSELECTERROR(lParam) HIWORD(lParam)

// Winsock error codes.
#define WSABASEERR 10000
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEPFNOSUPPORT 10046
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAEHOSTDOWN 10064
#define WSAEHOSTUNREACH 10065
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093

// Grants the asked version up to 2.2 (asking for more gives 2.2); counted, one WSACleanup each.
// Answers 0 or the error code itself (WSAVERNOTSUPPORTED below 1.0, WSAEFAULT without data).
ZPLAT_API int WSAStartup(WORD versionRequested, LPWSADATA data);
// SOCKET_ERROR with WSANOTINITIALISED when there was no WSAStartup left to undo.
ZPLAT_API int WSACleanup();
ZPLAT_API int WSAGetLastError();
ZPLAT_API void WSASetLastError(int error);

// Drops the socket's asynchronous selection, then closes it.
ZPLAT_API int closesocket(SOCKET s);
// A stream socket may always be bound over a port whose old connections linger in TIME_WAIT, as on
// Windows; two listeners on one port still fail with WSAEADDRINUSE.
ZPLAT_API int bind(SOCKET s, const sockaddr* name, int nameLength);
// An accepted socket is non-blocking when the listener is, and inherits its asynchronous selection.
ZPLAT_API SOCKET accept(SOCKET s, sockaddr* address, int* addressLength);
ZPLAT_API int connect(SOCKET s, const sockaddr* name, int nameLength);
// Never raises SIGPIPE. On a datagram socket a pending ICMP error of an earlier datagram does not
// fail this send.
ZPLAT_API int send(SOCKET s, const char* buffer, int length, int flags);
ZPLAT_API int sendto(SOCKET s, const char* buffer, int length, int flags, const sockaddr* to, int toLength);
// The buffers in order, as one write: 0 with the bytes taken in `sent`, or SOCKET_ERROR. Only the
// immediate form: overlapped and completion must be null (WSAEINVAL). Never raises SIGPIPE.
struct WSABUF {
    ULONG len;
    char* buf;
};
using LPWSABUF = WSABUF*;
struct WSAOVERLAPPED;
using LPWSAOVERLAPPED = WSAOVERLAPPED*;
using LPWSAOVERLAPPED_COMPLETION_ROUTINE = void (*)(DWORD error, DWORD transferred,
                                                    LPWSAOVERLAPPED overlapped, DWORD flags);
ZPLAT_API int WSASend(SOCKET s, LPWSABUF buffers, DWORD count, DWORD* sent, DWORD flags,
                      LPWSAOVERLAPPED overlapped, LPWSAOVERLAPPED_COMPLETION_ROUTINE completion);
// A datagram longer than the buffer fills it and fails with WSAEMSGSIZE; an ICMP error reported to
// a datagram socket fails with WSAECONNRESET.
ZPLAT_API int recv(SOCKET s, char* buffer, int length, int flags);
ZPLAT_API int recvfrom(SOCKET s, char* buffer, int length, int flags, sockaddr* from, int* fromLength);
// One receive into the buffers in turn: 0 with the bytes in `received` (and `flags` cleared), or
// SOCKET_ERROR. Only the immediate form, as WSASend.
ZPLAT_API int WSARecv(SOCKET s, LPWSABUF buffers, DWORD count, DWORD* received, DWORD* flags,
                      LPWSAOVERLAPPED overlapped, LPWSAOVERLAPPED_COMPLETION_ROUTINE completion);
ZPLAT_API int getsockname(SOCKET s, sockaddr* name, int* nameLength);
ZPLAT_API int getpeername(SOCKET s, sockaddr* name, int* nameLength);
// The POSIX option names and levels. SO_RCVBUF and SO_SNDBUF read back the size that was set (the
// kernel keeps twice that); SO_ERROR reads a Winsock code.
ZPLAT_API int setsockopt(SOCKET s, int level, int name, const char* value, int valueLength);
ZPLAT_API int getsockopt(SOCKET s, int level, int name, char* value, int* valueLength);
// FIONBIO and FIONREAD. Switching a socket with an asynchronous selection back to blocking fails
// with WSAEINVAL.
ZPLAT_API int ioctlsocket(SOCKET s, long command, u_long* argument);
ZPLAT_API int ioctlsocket(SOCKET s, long command, ULONG* argument);

// events 0 (or no window) stops all posting; the socket stays non-blocking either way.
ZPLAT_API int WSAAsyncSelect(SOCKET s, HWND hwnd, u_int message, long events);

// Lengths of other integer types (sizeof gives size_t) reach the calls above rather than the POSIX
// ones; a negative length fails with WSAEFAULT and one beyond INT_MAX is cut to INT_MAX.
namespace zplat::detail {
constexpr int SocketLength(std::integral auto n) {
    return std::cmp_less(n, 0) ? -1 : std::cmp_greater(n, INT_MAX) ? INT_MAX : static_cast<int>(n);
}
}  // namespace zplat::detail

int bind(SOCKET s, const sockaddr* name, std::integral auto nameLength) {
    return bind(s, name, zplat::detail::SocketLength(nameLength));
}
int connect(SOCKET s, const sockaddr* name, std::integral auto nameLength) {
    return connect(s, name, zplat::detail::SocketLength(nameLength));
}
int send(SOCKET s, const char* buffer, std::integral auto length, int flags) {
    return send(s, buffer, zplat::detail::SocketLength(length), flags);
}
int recv(SOCKET s, char* buffer, std::integral auto length, int flags) {
    return recv(s, buffer, zplat::detail::SocketLength(length), flags);
}
int sendto(SOCKET s, const char* buffer, std::integral auto length, int flags, const sockaddr* to,
           std::integral auto toLength) {
    return sendto(s, buffer, zplat::detail::SocketLength(length), flags, to,
                  zplat::detail::SocketLength(toLength));
}
int recvfrom(SOCKET s, char* buffer, std::integral auto length, int flags, sockaddr* from, int* fromLength) {
    return recvfrom(s, buffer, zplat::detail::SocketLength(length), flags, from, fromLength);
}
// accept(s, NULL, NULL) and accept(s, nullptr, nullptr).
template <typename Null>
requires std::same_as<Null, std::nullptr_t> || std::integral<Null> SOCKET accept(SOCKET s, sockaddr* address,
                                                                                 Null) {
    return accept(s, address, static_cast<int*>(nullptr));
}

namespace zplat {

// The IPv4 addresses of this host's interfaces that are up, in host byte order and interface order,
// loopback excepted; 127.0.0.1 alone when no other interface has one. Stands in for resolving the
// host's own name, which on Linux usually gives a loopback alias instead of the interfaces.
ZPLAT_API std::vector<uint32_t> LocalIPv4Addresses();

}  // namespace zplat
