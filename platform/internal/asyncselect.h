#pragma once
// What the socket calls tell the asynchronous selection, so that it can re-enable its events as
// Winsock does. Each is a no-op for a socket without a selection.
namespace zplat::detail {

// Winsock's code for a POSIX errno value.
int WinsockError(int posixError);

// recv/recvfrom was called: FD_READ may come again. remaining: the bytes it left, -1 unknown.
void AsyncNoteReceive(int fd, int remaining);
void AsyncNoteSendBlocked(int fd);  // a send was refused with WSAEWOULDBLOCK: FD_WRITE comes when it can
void AsyncNoteConnect(int fd);      // a connect started (or finished at once): FD_CONNECT comes
// accept was called on the listener; accepted is the new socket or -1.
void AsyncNoteAccept(int listener, int accepted);
bool AsyncSelected(int fd);
// The socket is about to be closed: no notification may follow.
void AsyncForget(int fd);

}  // namespace zplat::detail
