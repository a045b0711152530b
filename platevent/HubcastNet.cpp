/*
 * Each helper takes the pointer by reference, clears it once the object is given up and ignores
 * null, so dropping the same member again does nothing.
 */
#include "platevent/HubcastNet.h"

namespace hubcast {

void DropConnection(INetConnection*& con) {
    if (con) {
        con->Disconnect(0);
        NetworkDestroyConnection(con);
        con = nullptr;
    }
}

void DropTimer(INetTimer*& timer) {
    if (timer) {
        timer->Cancel();
        NetworkDestroyTimer(timer);
        timer = nullptr;
    }
}

void DropAcceptor(INetAcceptor*& acceptor) {
    if (acceptor) {
        acceptor->Close();
        NetworkDestroyAcceptor(acceptor);
        acceptor = nullptr;
    }
}

}  // namespace hubcast
