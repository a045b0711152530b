#pragma once
// Thin socket wrappers. Every call that fails returns -1 after copying the Winsock error code into
// errno, where callers compare it with WSAEWOULDBLOCK.
#include "network/EventHandler.h"

class CInetAddr;

class CSocketBase {
public:
    CSocketBase() = default;
    ~CSocketBase() { CloseSocket(); }
    CSocketBase(const CSocketBase&) = delete;
    CSocketBase& operator=(const CSocketBase&) = delete;

    CM_HANDLE GetHandle() const { return m_Handle; }
    void SetHandle(CM_HANDLE aNew) { m_Handle = aNew; }

    int OpenSocket(int family, int type, int protocol, int reuse);
    int SetNonBlocking();
    int IoctlSocket(long cmd, unsigned long* arg);
    int SetOpt(int level, int name, const void* value, int len);
    int GetLocalAddr(CInetAddr& addr) const;
    int GetRemoteAddr(CInetAddr& addr) const;
    int Recv(void* buf, int len, int flags = 0);
    // first, then second, filled by one read; the bytes read.
    int Recv(void* first, int firstLen, void* second, int secondLen);
    int Send(const void* buf, int len, int flags = 0);
    // head, then body, in one write; the bytes taken.
    int Send(const void* head, int headLen, const void* body, int bodyLen);
    int RecvFrom(void* buf, int len, CInetAddr& from, int flags = 0);
    int SendTo(const void* buf, int len, const CInetAddr& to, int flags = 0);
    int CloseWriter();
    int CloseSocket();

protected:
    CM_HANDLE m_Handle = CM_INVALID_HANDLE;
};

class CSocketTcp : public CSocketBase {
public:
    int Open(int reuse);
    // Flag 0 shuts the sending side down first; any other value closes at once.
    int Close(int flag);
};

class CSocketUdp : public CSocketBase {
public:
    int Open(const CInetAddr& addr);
};
