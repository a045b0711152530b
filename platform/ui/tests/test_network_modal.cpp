// The network library's reactor runs on the platform queue, so a loopback TCP exchange completes
// while a modal dialog holds Qt's loop.
#include <string>

#include "network/NetworkInterface.h"
#include "network/tests/NetTestUtil.h"
#include "platform/ui/dialog.h"
#include "platform/ui/tests/uitest.h"

namespace {

// Runs a ping and pong exchange over loopback TCP from inside a modal dialog. OnInitDialog opens
// an acceptor on a free port, gives both ends a sink that gathers bytes and calls back, and
// connects. The client sends "ping" once connected, the accepting side answers "pong", and that
// reply ends the dialog with IDOK. The sinks belong to the dialog, so it has to outlive both
// connections: Release destroys them after DoModal has returned and before NetworkFini.
struct EchoSink : INetConnectionSink {
    void OnConnect(int result, INetConnection* con) override {
        connectResult = result;
        if (result == 0 && onConnect) {
            onConnect(con);
        }
    }
    void OnDisconnect(int, INetConnection*) override {}
    void OnReceive(const uint8_t* data, int len, INetConnection* con) override {
        received.append(reinterpret_cast<const char*>(data), static_cast<size_t>(len));
        if (onReceive) {
            onReceive(con);
        }
    }
    void OnSend(INetConnection*) override {}
    // Starts at -1, so a connect that has not reported yet differs from success, which is 0.
    int connectResult = -1;
    std::string received;
    std::function<void(INetConnection*)> onReceive;
    std::function<void(INetConnection*)> onConnect;
};

struct Accepting : INetAcceptorSink {
    int OnAccept(INetConnection* con, INetAcceptor*) override {
        // The sink is put in place during the accept, so that the bytes of the new connection
        // reach the server's callbacks.
        con->SetSink(&server);
        accepted = con;
        return 0;
    }
    EchoSink server;
    INetConnection* accepted = nullptr;
};

class NetworkDialog : public CDialog {
public:
    NetworkDialog() : CDialog(130) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        uitest::Guard(this);
        // Everything below happens inside the modal loop.
        acceptor_ = CreateRawTcpAcceptor(&accepting_);
        const uint16_t port = nettest::FreePort();
        // Success is getting back the very port asked for. Otherwise the dialog ends at once with
        // IDABORT, since no reply could come to close it.
        if (acceptor_->Open(port, nettest::kLoopback) != port) {
            EndDialog(IDABORT);
            return TRUE;
        }
        accepting_.server.onReceive = [](INetConnection* con) {
            con->SendData(reinterpret_cast<const uint8_t*>("pong"), 4);
        };
        client_.onReceive = [this](INetConnection*) {
            // Compares all that has been gathered so far, so a reply split into "po" and "ng"
            // matches on the second call.
            if (client_.received == "pong") {
                EndDialog(IDOK);
            }
        };
        client_.onConnect = [](INetConnection* con) {
            con->SendData(reinterpret_cast<const uint8_t*>("ping"), 4);
        };
        connection_ = CreateRawTcpCon(&client_);
        connection_->Connect(nettest::kLoopback, port, 2, 0);
        return TRUE;
    }
    // Each pointer is still null if its step was not reached, for example after a failed Open, and
    // is then skipped.
    void Release() {
        if (connection_)
            NetworkDestroyConnection(connection_);
        if (accepting_.accepted)
            NetworkDestroyConnection(accepting_.accepted);
        if (acceptor_)
            NetworkDestroyAcceptor(acceptor_);
    }

    Accepting accepting_;
    EchoSink client_;
    INetAcceptor* acceptor_ = nullptr;
    INetConnection* connection_ = nullptr;
};

TEST(NetworkModalTest, LoopbackExchangeCompletesWhileDialogIsModal) {
    ASSERT_EQ(NetworkInit(), 0);
    NetworkDialog dialog;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.accepting_.server.received, "ping");
    EXPECT_EQ(dialog.client_.received, "pong");
    dialog.Release();
    NetworkFini();
}

}  // namespace
