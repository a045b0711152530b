#pragma once
// Giving up network objects: each is closed first, then released for deferred deletion.
#include "network/NetworkInterface.h"

namespace hubcast {

// Gives a connection up: disconnect (reason 0), then release it for deferred deletion.
void DropConnection(INetConnection*& con);
// Gives a timer up: cancel, then release it.
void DropTimer(INetTimer*& timer);
// Gives an acceptor up: close, then release it.
void DropAcceptor(INetAcceptor*& acceptor);

}  // namespace hubcast
