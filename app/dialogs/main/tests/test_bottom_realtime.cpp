// The live bar's event log and the SMS checks of logins, over the real kernels and a fake popup.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/dialogs/main/BottomRealTimeHelper.h"
#include "app/dialogs/main/tests/PanelLogicFixture.h"
#include "app/model/playback/IRecordAVIErrorSink.h"
#include "media/record/IBinRecordManage.h"
#include "app/skin/NVRControl.h"
#include "app/text/LangText.h"
#include "app/text/StateText.h"
#include "base/TextConv.h"

namespace {

// What the bar asked of its popup.
struct PopupLog {
    int created = 0;
    uint32_t shown = 0;
    std::vector<uint32_t> started;
    std::vector<uint32_t> startedValues;
};

class FakePopup : public ISMSCheckPopup {
public:
    explicit FakePopup(PopupLog& log) : m_log(log) {}
    void CreatePopup() override { ++m_log.created; }
    void StartCheck(uint32_t server, const ServerItemText& info) override {
        m_log.shown = server;
        m_log.started.push_back(server);
        m_log.startedValues.push_back(info.value);
    }
    void EndCheck() override { m_log.shown = 0; }
    uint32_t GetCheckServer() const override { return m_log.shown; }

private:
    PopupLog& m_log;
};

class BottomRealtime : public paneltest::PanelLogicTest {
protected:
    void SetUp() override {
        paneltest::PanelLogicTest::SetUp();
        helper = std::make_unique<CBottomRealTimeHelper>(&tree, [this](CSMSCheckSink* sink) {
            popupSink = sink;
            return std::make_unique<FakePopup>(popup);
        });
        helper->CreateSMSCheckDialog();
    }
    void TearDown() override {
        helper.reset();
        paneltest::PanelLogicTest::TearDown();
    }
    // The log's lines without their leading date and time ("YYYY-MM-DD hh:mm:ss  ").
    std::vector<std::wstring> Lines() {
        std::vector<std::wstring> lines;
        for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item)) {
            const std::wstring text = tree.GetItemText(item);
            lines.push_back(text.size() > 21 ? text.substr(21) : text);
        }
        return lines;
    }
    void Named(uint32_t key, const std::wstring& name) {
        servers.names[key] = name;
        LoginServer(key, 0, 1);
    }
    std::vector<std::pair<uint32_t, bool>> Answers() { return servers.smsAnswers; }

    PopupLog popup;
    CSMSCheckSink* popupSink = nullptr;
    std::unique_ptr<CBottomRealTimeHelper> helper;
};

TEST_F(BottomRealtime, ServerStatesAreLoggedOnceUntilTheyChange) {
    Named(1, L"Alpha");
    ASSERT_EQ(Lines(), std::vector<std::wstring>{L"Alpha  " + GetServerStateText(0xFF000001)});
    const struct {
        uint32_t server;
        int32_t state;
        bool logged;
    } steps[] = {
        {1, 3, true}, {1, 3, false}, {1, 3, false},  {1, 7, true}, {1, 1, false},  // retry after a failure
        {1, 5, true}, {1, 5, false}, {1, 1, false},  {1, 6, true}, {1, 0xFF01, true}, {1, 6, true},
        {1, 2, true}, {1, 6, false}, {2, 1, true},   {2, 1, true},  // a server never seen: each connect
        {1, 5, true}, {1, 12, true}, {1, 12, false}, {1, 5, true},  // a camera list unread, then read
    };
    servers.names[2] = L"Beta";
    servers.Add(2, {0, 2, 0, 0});
    for (const auto& s : steps) {
        const size_t before = Lines().size();
        servers.SetState(s.server, s.state);
        const std::vector<std::wstring> lines = Lines();
        ASSERT_EQ(lines.size(), before + (s.logged ? 1 : 0)) << s.server << " state " << s.state;
        if (s.logged) {
            EXPECT_EQ(lines.back(), (s.server == 1 ? L"Alpha  " : L"Beta  ") + GetServerStateText(s.state));
        }
    }
    // A logout forgets the failure: the same failure after a new login is logged again.
    serverKernel->OnServerPreLogout(1);
    EXPECT_EQ(Lines().back(), L"Alpha  " + GetServerStateText(0xFF000002));
    serverKernel->OnServerLogin(1);
    const size_t before = Lines().size();
    servers.SetState(1, 2);
    EXPECT_EQ(Lines().size(), before + 1);
}

// The English lines of whole logins: the login event is written when the login starts, before
// anything is known of how it goes, so it must read as begun, never as done.
TEST_F(BottomRealtime, LoginsReadInOrderOfWhatHappened) {
    servers.names[1] = L"Hall";
    LoginServer(1);
    const struct {
        uint32_t server;
        uint32_t parent;  // 0: a login of the operator's, else a sub-server of a directory server
        std::vector<int32_t> states;
        std::vector<std::wstring> lines;  // from the login to the logout
    } logins[] = {
        {2, 0, {1, 3}, {L"Logging in", L"Connecting", L"Wrong password", L"Logged out"}},
        {3, 0, {1, 7}, {L"Logging in", L"Connecting", L"Connection failed", L"Logged out"}},
        {4, 0, {1, 5}, {L"Logging in", L"Connecting", L"Connected", L"Logged out"}},
        {5, 1, {1, 5}, {L"Sub-server logging in", L"Connecting", L"Connected", L"Sub-server logged out"}},
    };
    for (const auto& login : logins) {
        const std::wstring name = L"S" + std::to_wstring(login.server);
        servers.names[login.server] = name;
        const size_t before = Lines().size();
        LoginServer(login.server, login.parent, 0);
        for (int32_t state : login.states) {
            servers.SetState(login.server, state);
        }
        if (login.parent != 0) {
            serverKernel->OnServerSubPreLogout(login.server);
        } else {
            serverKernel->OnServerPreLogout(login.server);
        }
        std::vector<std::wstring> expected;
        for (const std::wstring& text : login.lines) {
            expected.push_back(name + L"  " + text);
        }
        const std::vector<std::wstring> lines = Lines();
        EXPECT_EQ(std::vector<std::wstring>(lines.begin() + static_cast<long>(before), lines.end()), expected)
            << name;
    }
}

TEST_F(BottomRealtime, CameraFailuresOnceAndDownloadsAlways) {
    LoginServer(1);
    AddCamera(10, 1, L"Gate");
    const struct {
        uint32_t state;
        bool logged;
    } steps[] = {{3, true}, {3, false}, {4, true}, {1, false}, {4, true}, {0, false}, {12, false}};
    for (const auto& s : steps) {
        const size_t before = Lines().size();
        cameras.cameras[10].state = s.state;
        cameraKernel->OnCameraStateChange(10);
        ASSERT_EQ(Lines().size(), before + (s.logged ? 1 : 0)) << s.state;
        if (s.logged) {
            EXPECT_EQ(Lines().back(), L"Gate  " + GetCameraStateText(s.state));
        }
    }
    cameraKernel->OnCameraRemove(10);
    cameras.cameras[10].state = 4;
    cameraKernel->OnCameraStateChange(10);
    EXPECT_EQ(Lines().back(), L"Gate  " + GetCameraStateText(4));

    const size_t before = Lines().size();
    locator.downloads.zelk::IZelkObservable<IPBDownAppendCameraSink>::Notify(
        zelk::COperator<IPBDownAppendCameraSink, &IPBDownAppendCameraSink::OnPBDownAppendCamera, uint32_t>(
            10));
    locator.downloads.zelk::IZelkObservable<IPBDownFinishCameraSink>::Notify(
        zelk::COperator<IPBDownFinishCameraSink, &IPBDownFinishCameraSink::OnPBDownFinishCamera, uint32_t>(
            10));
    locator.downloads.zelk::IZelkObservable<IPBDownRemoveCameraSink>::Notify(
        zelk::COperator<IPBDownRemoveCameraSink, &IPBDownRemoveCameraSink::OnPBDownRemoveCamera, uint32_t>(
            10));
    const std::vector<std::wstring> lines = Lines();
    ASSERT_EQ(lines.size(), before + 3);
    EXPECT_EQ(lines[before], L"Gate  " + GetCameraStateText(0xFF000002));
    EXPECT_EQ(lines[before + 1], L"Gate  " + GetCameraStateText(0xFF000003));
    EXPECT_EQ(lines[before + 2], L"Gate  " + GetCameraStateText(0xFF000004));
}

// A recording that fails reads as every camera line does: the date and time once, the camera, the
// failure. What the store answered (no root, no room, a minute it holds in full) its notice says once
// instead.
TEST_F(BottomRealtime, RecordingFailuresNameTheCameraAfterOneDateAndTime) {
    LoginServer(1);
    AddCamera(10, 1, L"Gate");
    const size_t before = Lines().size();
    for (const int code :
         {RecordMan::kWriterNoRoot, RecordMan::kWriterStorageFull, RecordMan::kWriterDiskTooSmall,
          RecordMan::kWriterReadOnly, RecordMan::kWriterMinuteKept})
        helper->OnRecordStorageError(10, code, false);
    helper->OnRecordStorageError(10, RecordMan::kWriterFailed, false);
    helper->OnRecordAVIError(10, 3);
    const std::vector<std::wstring> lines = Lines();
    ASSERT_EQ(lines.size(), before + 2);
    EXPECT_EQ(lines[before], L"Gate  " + GetStorageRecordErrorText(RecordMan::kWriterFailed, false));
    EXPECT_EQ(lines[before + 1], L"Gate  " + GetAVIRecordErrorText(3));
    // What Lines() took off is the date and time alone.
    const std::wstring line = tree.GetItemText(tree.GetSelectedItem());
    EXPECT_EQ(line.substr(0, 21).find_first_not_of(L"0123456789-: "), std::wstring::npos) << WideToUtf8(line);
}

// What recording did without the operator's hand reads after one date and time, naming no camera:
// the store waits for a root, room or a writable disk, goes on, left a minute on the disk, or a
// store that does not cycle stopped; recording waits for a live camera and goes on.
TEST_F(BottomRealtime, RecordingNoticesReadAfterOneDateAndTime) {
    const struct {
        int notice;
        const wchar_t* key;
    } cases[] = {
        {kRecordPausedFull, L"IDS_RECORD_PAUSED"},
        {kRecordGoesOn, L"IDS_RECORD_GOESON"},
        {kRecordPausedSmall, L"IDS_RECORD_PAUSEDSMALL"},
        {kRecordPausedNoRoot, L"IDS_RECORD_PAUSEDNOROOT"},
        {kRecordStoppedFull, L"IDS_RECORD_DISKFULL"},
        {kRecordStoppedSmall, L"IDS_RECORD_DISKSMALL"},
        {kRecordWaitsForLive, L"IDS_RECORD_WAITSLIVE"},
        {kRecordGoesOnLive, L"IDS_RECORD_GOESONLIVE"},
        {kRecordPausedReadOnly, L"IDS_RECORD_PAUSEDREADONLY"},
        {kRecordMinuteLeft, L"IDS_RECORD_MINUTELEFT"},
        {kRecordMinuteKept, L"IDS_RECORD_WAITSMINUTE"},
        {kRecordPausedAbsent, L"IDS_RECORD_PAUSEDABSENT"},
    };
    for (const auto& c : cases) {
        const size_t before = Lines().size();
        helper->OnRecordNotice(c.notice);
        const std::vector<std::wstring> lines = Lines();
        ASSERT_EQ(lines.size(), before + 1) << c.notice;
        EXPECT_EQ(lines[before], GetLangText(c.key)) << c.notice;
    }
}

TEST_F(BottomRealtime, PlatformServerTexts) {
    const struct {
        uint32_t address;
        uint16_t port;
        const wchar_t* name;
        const wchar_t* text;
    } cases[] = {
        {0x0A000102, 8000, nullptr, L"10.0.1.2:8000"},
        {0xC0A80A01, 0, L"", L"192.168.10.1"},
        {0xFFFFFFFF, 65535, nullptr, L"255.255.255.255:65535"},
        {0x0A000102, 8000, L"Hub", L"Hub"},
        {0, 8000, nullptr, L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatPlatformServerText(c.address, c.port, c.name), c.text) << WideToUtf8(c.text);
    }
    cameraKernel->OnCameraPlatLogin(0, 8000, nullptr);
    EXPECT_TRUE(Lines().empty());
    cameraKernel->OnCameraPlatLogin(0x0A000102, 8000, nullptr);
    // A name from the network is text, never a format.
    cameraKernel->OnCameraPlatLogout(0x0A000102, 8000, L"%s%n%1%d");
    EXPECT_EQ(Lines(), (std::vector<std::wstring>{FormatLangText1(L"IDS_ALARMPLAT_LOGIN", L"10.0.1.2:8000"),
                                                  FormatLangText1(L"IDS_ALARMPLAT_LOGOUT", L"%s%n%1%d")}));
    EXPECT_EQ(Lines()[1], L"Platform server %s%n%1%d logged out");
}

TEST_F(BottomRealtime, LogKeepsTheNewest150Lines) {
    for (uint32_t i = 0; i <= CBottomRealTimeHelper::kMaxLogLines; ++i) {
        cameraKernel->OnCameraPlatLogin(0, 0, (L"p" + std::to_wstring(i)).c_str());
    }
    const std::vector<std::wstring> lines = Lines();
    ASSERT_EQ(lines.size(), CBottomRealTimeHelper::kMaxLogLines);
    EXPECT_EQ(lines.front(), FormatLangText1(L"IDS_ALARMPLAT_LOGIN", L"p1"));
    EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()).substr(21),
              FormatLangText1(L"IDS_ALARMPLAT_LOGIN", L"p150"));
}

// The log at the size the live bar's layout gives it: each new line is scrolled into view, so a
// disconnect and a finished download are seen however many lines came before.
TEST_F(BottomRealtime, TheNewestLineIsAlwaysInView) {
    const CRect placed = zelk::GetNVRControl()->GetRect(141, 2602);
    ASSERT_FALSE(placed.IsRectEmpty());
    tree.MoveWindow(0, 0, placed.Width(), placed.Height(), FALSE);
    CRect client;
    tree.GetClientRect(&client);
    auto seen = [&] {
        std::vector<std::wstring> lines;
        for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item)) {
            CRect row;
            if (tree.GetItemRect(item, &row, FALSE) && row.top >= 0 && row.bottom <= client.bottom)
                lines.push_back(tree.GetItemText(item).substr(21));
        }
        return lines;
    };
    Named(1, L"Alpha");
    AddCamera(10, 1, L"Gate");
    for (int i = 0; i < 12; ++i)
        cameraKernel->OnCameraPlatLogin(0, 0, (L"p" + std::to_wstring(i)).c_str());
    servers.SetState(1, 6);
    EXPECT_EQ(seen().back(), L"Alpha  " + GetServerStateText(6));
    locator.downloads.zelk::IZelkObservable<IPBDownFinishCameraSink>::Notify(
        zelk::COperator<IPBDownFinishCameraSink, &IPBDownFinishCameraSink::OnPBDownFinishCamera, uint32_t>(
            10));
    const std::vector<std::wstring> lines = seen();
    EXPECT_EQ(lines.back(), L"Gate  " + GetCameraStateText(0xFF000003));
    EXPECT_NE(std::find(lines.begin(), lines.end(), L"Alpha  Disconnected"), lines.end());
}

TEST_F(BottomRealtime, SMSChecksOneAtATime) {
    ASSERT_EQ(popup.created, 1);
    ASSERT_NE(popupSink, nullptr);
    serverKernel->OnServerNeedSMSCheck(9);  // never logged in
    EXPECT_EQ(Answers(), (std::vector<std::pair<uint32_t, bool>>{{9, false}}));
    servers.smsAnswers.clear();

    for (uint32_t key : {1u, 2u, 3u}) {
        LoginServer(key, 0, 1);
        servers.smsChecks[key] = {100 + key, 0, L"+100"};
        serverKernel->OnServerNeedSMSCheck(key);
    }
    EXPECT_EQ(popup.started, std::vector<uint32_t>{1});
    EXPECT_EQ(popup.startedValues, std::vector<uint32_t>{101});
    popupSink->OnSMSCheckDone(1, 0);  // a valid code
    EXPECT_EQ(popup.started, (std::vector<uint32_t>{1, 2}));
    popupSink->OnSMSCheckDone(2, 1);  // cancelled
    EXPECT_EQ(popup.started, (std::vector<uint32_t>{1, 2, 3}));
    serverKernel->OnServerPreLogout(3);  // logged out while shown: nobody answers
    EXPECT_EQ(popup.shown, 0u);
    EXPECT_EQ(Answers(), (std::vector<std::pair<uint32_t, bool>>{{1, true}, {2, false}}));

    // A verified server, and one that reached state 5, pass without the popup; so does a sub-server.
    servers.smsAnswers.clear();
    serverKernel->OnServerNeedSMSCheck(1);
    servers.SetState(2, 5);
    serverKernel->OnServerNeedSMSCheck(2);
    LoginServer(4, 1, 1);
    serverKernel->OnServerNeedSMSCheck(4);
    EXPECT_EQ(Answers(), (std::vector<std::pair<uint32_t, bool>>{{1, true}, {2, true}, {4, true}}));
    EXPECT_EQ(popup.started.size(), 3u);
}

TEST_F(BottomRealtime, SMSRequestOfALoggedOutServerIsSkipped) {
    for (uint32_t key : {1u, 2u, 3u}) {
        LoginServer(key, 0, 1);
        serverKernel->OnServerNeedSMSCheck(key);
    }
    serverKernel->OnServerPreLogout(2);  // waiting in the queue
    EXPECT_EQ(popup.started, std::vector<uint32_t>{1});
    popupSink->OnSMSCheckDone(1, 0);
    EXPECT_EQ(popup.started, (std::vector<uint32_t>{1, 3}));
    popupSink->OnSMSCheckDone(3, 0);
    EXPECT_EQ(Answers(), (std::vector<std::pair<uint32_t, bool>>{{1, true}, {3, true}}));
    EXPECT_EQ(popup.shown, 0u);
}

TEST_F(BottomRealtime, WithoutAPopupAChecksNeedingTheUserIsRefused) {
    helper = std::make_unique<CBottomRealTimeHelper>(&tree, nullptr);
    helper->CreateSMSCheckDialog();
    LoginServer(1, 0, 1);
    LoginServer(2, 1, 1);
    serverKernel->OnServerNeedSMSCheck(1);
    serverKernel->OnServerNeedSMSCheck(2);
    EXPECT_EQ(Answers(), (std::vector<std::pair<uint32_t, bool>>{{1, false}, {2, true}}));
}

}  // namespace
