// The server information dialog: the rows a server shows, the remote neighbours it steps to and the
// server events it follows.
#include <QImage>

#include "app/dialogs/admin/DlgServerInfo.h"
#include "app/dialogs/admin/tests/AdminFixture.h"
#include "app/dialogs/testing/TreeListing.h"
#include "app/text/StateText.h"

namespace {

using admintest::AdminFixture;

std::string U(const std::wstring& text) {
    return WideToUtf8(text);
}

class ServerInfoDialog : public AdminFixture {
protected:
    // Sets up one local server with key 1 and two remote ones: 10 has all its values, 20 lacks the
    // serial number and the port.
    void SetUp() override {
        AdminFixture::SetUp();
        L().localServer.local = 1;
        L().servers.servers[1].name = L"Local";
        AddServer(10, L"North", L"NVR-77", L"10.0.0.5", 8000);
        AddServer(20, L"South", L"", L"10.0.0.6", 0);
    }
    // Fills the store directly and raises no event. A test that adds a server while a dialog is
    // open has to raise the login itself, after this call, so that the dialog finds the data.
    void AddServer(uint32_t key, const wchar_t* name, const wchar_t* serial, const wchar_t* host,
                   uint16_t port) {
        auto& server = L().servers.servers[key];
        server.name = name;
        server.serial = serial;
        server.login.server = host;
        server.login.port = port;
        server.login.user = L"admin";
        server.type = 2;
        L().servers.states[key] = 5;
    }
    // "depth key=value" per row in display order.
    static std::vector<std::string> Rows(CDlgServerInfo& dialog) { return ListColumnTree(dialog.GetTree()); }
    bool Enabled(CDlgServerInfo& dialog, int id) { return dialog.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    // The caller names the sink and its method, so one helper serves the events that pass just a
    // server key. It leaves the stored data alone, which lets a test choose whether the change or
    // the event comes first.
    template <class Sink, auto Method>
    void Raise(uint32_t server) {
        L().servers.Raise<Sink, Method>(server);
    }
};

TEST_F(ServerInfoDialog, ShowsTheRowsWhoseValuesExistInTheModelsOrder) {
    // The entry matches server 10 in both host and port, so its name replaces the address in the
    // "Server IP" row. The "IP" row under "Connection" still shows the plain address, and server
    // 20, with no entry, shows its address in both.
    L().named.entries.push_back({L"Head office", L"10.0.0.5", 8000});
    // Port 8001 differs from the login port 8000, so a mix-up of the two port rows would show.
    L().servers.conns[10] = {L"10.0.0.5", 8001, 1};
    L().servers.conns[20] = {L"10.0.0.6", 0, 2};
    CDlgServerInfo dialog(10, nullptr);
    const std::string state = U(GetServerStateText(5));
    RunModal(dialog, [&] {
        // Comparing the whole list checks order and depth together. "Connection" is a parent with
        // no value of its own, and the rows at depth 1 are its children.
        EXPECT_EQ(Rows(dialog),
                  (std::vector<std::string>{
                      "0 Server name=North", "0 Serial number=NVR-77",
                      "0 Server type=" + U(GetServerTypeText(2)), "0 Server state=" + state, "0 User=admin",
                      "0 Server IP=Head office", "0 Port=8000", "0 Connection=", "1 IP=10.0.0.5",
                      "1 Port=8001", "1 Connection type=" + U(GetConnTypeText(1))}));
        // 2763 steps back and 2764 forward through the keys 1, 10 and 20. Before 10 there is just
        // the local server.
        EXPECT_FALSE(Enabled(dialog, 2763));  // the local server is no neighbour
        EXPECT_TRUE(Enabled(dialog, 2764));
        // SendMessage returns after the command was handled, so the rows can be read at once.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2764, BN_CLICKED), 0);
        // No serial, no login port, no connection port.
        EXPECT_EQ(Rows(dialog),
                  (std::vector<std::string>{"0 Server name=South", "0 Server type=" + U(GetServerTypeText(2)),
                                            "0 Server state=" + state, "0 User=admin", "0 Server IP=10.0.0.6",
                                            "0 Connection=", "1 IP=10.0.0.6",
                                            "1 Connection type=" + U(GetConnTypeText(2))}));
        // Server 20 is the last key, so the way back is open and the way forward is closed.
        EXPECT_TRUE(Enabled(dialog, 2763));
        EXPECT_FALSE(Enabled(dialog, 2764));
        // The close button's command ends the modal run here, in place of a direct OnCancel.
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2510, BN_CLICKED), 0);
    });
    // The count is kept under the dialog's address. Zero means closing left no registration
    // behind.
    EXPECT_EQ(L().refresh.registered[reinterpret_cast<uintptr_t>(&dialog)], 0);
}

TEST_F(ServerInfoDialog, FollowsTheShownServersEventsAndItsLogout) {
    CDlgServerInfo dialog(10, nullptr);
    RunModal(dialog, [&] {
        L().servers.servers[20].name = L"Renamed";
        // Server 20 is not the one shown, so its new name must not reach the first row.
        Raise<IServerRenameSink, &IServerRenameSink::OnServerRename>(20);
        EXPECT_EQ(Rows(dialog).front(), "0 Server name=North");
        L().servers.servers[10].name = L"Renamed";
        Raise<IServerRenameSink, &IServerRenameSink::OnServerRename>(10);
        EXPECT_EQ(Rows(dialog).front(), "0 Server name=Renamed");
        L().servers.ChangeState(10, 6);
        // The state is at index 3 because server 10 has a serial number. Without one it would move
        // up to index 2.
        EXPECT_EQ(Rows(dialog)[3], "0 Server state=" + U(GetServerStateText(6)));

        // The shown server leaves: the next remote one shows, then the previous one, then none.
        Raise<IServerPreLogoutSink, &IServerPreLogoutSink::OnServerPreLogout>(10);
        EXPECT_EQ(dialog.GetShownServer(), 20u);
        L().servers.servers.erase(10);
        Raise<IServerLogoutSink, &IServerLogoutSink::OnServerLogout>(10);
        // Key 15 sorts before 20. The login must not change the shown server, but it gives 20 a
        // previous neighbour, which enables 2763.
        AddServer(15, L"Middle", L"", L"10.0.0.9", 80);
        Raise<IServerLoginSink, &IServerLoginSink::OnServerLogin>(15);
        EXPECT_EQ(dialog.GetShownServer(), 20u);
        EXPECT_TRUE(Enabled(dialog, 2763));
        // The sub-server event works like the plain one. Nothing follows 20 and 10 is already
        // gone, so the dialog falls back to 15.
        Raise<IServerSubPreLogoutSink, &IServerSubPreLogoutSink::OnServerSubPreLogout>(20);
        EXPECT_EQ(dialog.GetShownServer(), 15u);
        L().servers.servers.erase(20);
        // Just the local server would remain, and it does not count, so the shown key becomes 0
        // and the tree is emptied.
        Raise<IServerPreLogoutSink, &IServerPreLogoutSink::OnServerPreLogout>(15);
        EXPECT_EQ(dialog.GetShownServer(), 0u);
        EXPECT_TRUE(Rows(dialog).empty());
        // Erased before the next login, so that 30 is the one remote server the dialog can find.
        L().servers.servers.erase(15);
        // A login while nothing is shown shows it.
        AddServer(30, L"East", L"", L"10.0.0.7", 90);
        Raise<IServerSubLoginSink, &IServerSubLoginSink::OnServerSubLogin>(30);
        EXPECT_EQ(dialog.GetShownServer(), 30u);
        dialog.OnCancel();
    });
}

TEST_F(ServerInfoDialog, WithOnlyTheLocalServerTheTreeStaysEmpty) {
    L().servers.servers.erase(10);
    L().servers.servers.erase(20);
    // Key 99 is unknown and no remote server is left to fall back on, so the dialog opens with
    // nothing shown and both step buttons disabled.
    CDlgServerInfo dialog(99, nullptr);
    const std::wstring file = Utf8ToWide((root_ / "serverinfo.png").string());
    RunModal(dialog, [&] {
        EXPECT_EQ(dialog.GetShownServer(), 0u);
        EXPECT_TRUE(Rows(dialog).empty());
        EXPECT_FALSE(Enabled(dialog, 2763));
        EXPECT_FALSE(Enabled(dialog, 2764));
        EXPECT_TRUE(zui::SaveWindowPng(dialog.m_hWnd, file));
        dialog.OnCancel();
    });
    const QImage image(QString::fromStdWString(file));
    // 220 by 200 dialog units come to 330 by 325 pixels.
    EXPECT_EQ(image.width(), 220 * 3 / 2);
    EXPECT_EQ(image.height(), 200 * 13 / 8);
}

TEST_F(ServerInfoDialog, AnUnknownServerOpensOnTheFirstRemoteOne) {
    CDlgServerInfo dialog(99, nullptr);
    RunModal(dialog, [&] {
        // The local server has the lower key 1 but is skipped, so the first remote key, 10, is
        // shown.
        EXPECT_EQ(dialog.GetShownServer(), 10u);
        dialog.OnCancel();
    });
}

}  // namespace
