/*
 * Wraps Winsock calls around one handle that the object owns: opening closes the previous socket,
 * and the destructor closes the last one. Failures leave their code in errno, to be read before
 * another call overwrites it. The TCP and UDP Open methods build on OpenSocket. Transfers make a
 * single attempt and return the byte count, which may be less than was asked for.
 */
#include "network/Socket.h"

#include <cerrno>

#include "network/InetAddr.h"
#include "platform/winsock.h"

namespace {
int Fail() {
    // Winsock keeps its error apart from errno, and a later call may replace it, so Fail has to
    // come directly after the call that failed.
    errno = WSAGetLastError();
    return -1;
}
}  // namespace

int CSocketBase::OpenSocket(int family, int type, int protocol, int reuse) {
    CloseSocket();
    const SOCKET s = socket(family, type, protocol);
    if (s == INVALID_SOCKET) {
        return Fail();
    }
    m_Handle = CM_HANDLE(s);
    if (family != 1 && reuse) {
        const int one = 1;
        if (SetOpt(SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) == -1) {
            // Closing can fail and put its own code in errno; the saved one tells the caller why
            // the option was refused.
            const int err = errno;
            CloseSocket();
            errno = err;
            return -1;
        }
    }
    return 0;
}

int CSocketBase::SetNonBlocking() {
    unsigned long on = 1;
    return IoctlSocket(FIONBIO, &on);
}

int CSocketBase::IoctlSocket(long cmd, unsigned long* arg) {
    // The result is written back only on success, so after -1 the caller's value is unchanged.
    u_long value = u_long(*arg);
    if (ioctlsocket(SOCKET(m_Handle), cmd, &value) == SOCKET_ERROR) {
        return Fail();
    }
    *arg = value;
    return 0;
}

int CSocketBase::SetOpt(int level, int name, const void* value, int len) {
    if (setsockopt(SOCKET(m_Handle), level, name, static_cast<const char*>(value), len) == SOCKET_ERROR) {
        return Fail();
    }
    return 0;
}

int CSocketBase::GetLocalAddr(CInetAddr& addr) const {
    int len = CInetAddr::GetSize();
    if (getsockname(SOCKET(m_Handle), addr.GetPtr(), &len) == SOCKET_ERROR) {
        return Fail();
    }
    return 0;
}

int CSocketBase::GetRemoteAddr(CInetAddr& addr) const {
    int len = CInetAddr::GetSize();
    if (getpeername(SOCKET(m_Handle), addr.GetPtr(), &len) == SOCKET_ERROR) {
        return Fail();
    }
    return 0;
}

int CSocketBase::Recv(void* buf, int len, int flags) {
    // On a stream, 0 for a non-zero len means the peer has finished sending. Having no data yet is
    // -1 with WSAEWOULDBLOCK on a non-blocking socket.
    const int n = recv(SOCKET(m_Handle), static_cast<char*>(buf), len, flags);
    return n == SOCKET_ERROR ? Fail() : n;
}

int CSocketBase::Recv(void* first, int firstLen, void* second, int secondLen) {
    // A negative length reads as more than a read may take, which WSARecv refuses.
    WSABUF parts[2] = {{ULONG(firstLen), static_cast<char*>(first)},
                       {ULONG(secondLen), static_cast<char*>(second)}};
    DWORD received = 0;
    DWORD flags = 0;
    // The first buffer fills before the second: with room for 4 and 100 bytes, 50 waiting bytes
    // put 4 in first and 46 in second, and 50 is returned.
    return WSARecv(SOCKET(m_Handle), parts, 2, &received, &flags, nullptr, nullptr) == SOCKET_ERROR
               ? Fail()
               : int(received);
}

int CSocketBase::Send(const void* buf, int len, int flags) {
    const int n = send(SOCKET(m_Handle), static_cast<const char*>(buf), len, flags);
    return n == SOCKET_ERROR ? Fail() : n;
}

int CSocketBase::Send(const void* head, int headLen, const void* body, int bodyLen) {
    // A negative length reads as more than a write may take, which WSASend refuses.
    WSABUF parts[2] = {{ULONG(headLen), static_cast<char*>(const_cast<void*>(head))},
                       {ULONG(bodyLen), static_cast<char*>(const_cast<void*>(body))}};
    DWORD sent = 0;
    // The count covers both parts: with a head of 8 and a body of 100, a result of 60 means 52
    // body bytes were taken and 48 are left to send.
    return WSASend(SOCKET(m_Handle), parts, 2, &sent, 0, nullptr, nullptr) == SOCKET_ERROR ? Fail()
                                                                                           : int(sent);
}

int CSocketBase::RecvFrom(void* buf, int len, CInetAddr& from, int flags) {
    int fromLen = CInetAddr::GetSize();
    // A datagram longer than len gives -1 with WSAEMSGSIZE, and the part that did not fit is lost.
    const int n = recvfrom(SOCKET(m_Handle), static_cast<char*>(buf), len, flags, from.GetPtr(), &fromLen);
    return n == SOCKET_ERROR ? Fail() : n;
}

int CSocketBase::SendTo(const void* buf, int len, const CInetAddr& to, int flags) {
    const int n = sendto(SOCKET(m_Handle), static_cast<const char*>(buf), len, flags, to.GetPtr(),
                         CInetAddr::GetSize());
    return n == SOCKET_ERROR ? Fail() : n;
}

int CSocketBase::CloseWriter() {
    if (shutdown(SOCKET(m_Handle), SD_SEND) == SOCKET_ERROR) {
        return Fail();
    }
    return 0;
}

int CSocketBase::CloseSocket() {
    if (m_Handle == CM_INVALID_HANDLE) {
        return 0;
    }
    const int rc = closesocket(SOCKET(m_Handle));
    // Cleared even when closesocket fails, so a second call returns 0 and cannot close a number
    // since given to another socket.
    m_Handle = CM_INVALID_HANDLE;
    return rc == SOCKET_ERROR ? Fail() : 0;
}

int CSocketTcp::Open(int reuse) {
    return OpenSocket(AF_INET, SOCK_STREAM, 0, reuse);
}

int CSocketTcp::Close(int flag) {
    if (m_Handle != CM_INVALID_HANDLE && flag == 0) {
        // A failure here, as on a socket that never connected, does not stop the close but can
        // leave errno set.
        CloseWriter();
    }
    return CloseSocket();
}

int CSocketUdp::Open(const CInetAddr& addr) {
    if (OpenSocket(AF_INET, SOCK_DGRAM, 0, 0) == -1) {
        return -1;
    }
    if (bind(SOCKET(m_Handle), addr.GetPtr(), CInetAddr::GetSize()) == SOCKET_ERROR) {
        // Read before CloseSocket, whose own Winsock call can replace the last error.
        const int err = WSAGetLastError();
        CloseSocket();
        errno = err;
        return -1;
    }
    return 0;
}
