/*
 * Checks the texts shown for cameras, servers and moments in time, plus the lookup of a server by
 * its login. The fixture fixes the zone to UTC and the clock to one instant, so time stamps can be
 * compared as exact strings. Names come from the fake managers behind the installed locator, and
 * the play mode decides which of them supplies a snapshot name.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "CoreFakes.h"
#include "app/core/DisplayNames.h"
#include "app/core/TimeText.h"
#include "app/text/LangText.h"
#include "platform/clock.h"
#include "platform/tests/ScopedEnv.h"

namespace {

class DisplayNames : public ::testing::Test {
protected:
    DisplayNames() {
        // TZ has been set by now, since members are built before this body. The C library has to
        // be told to read it again.
        tzset();
        InstallInitializeMan(&locator_);
    }
    ~DisplayNames() override {
        InstallInitializeMan(nullptr);
        tzset();
    }
    ScopedEnv zone_{"TZ", "UTC"};
    // The last three digits, 042, are the milliseconds that end the snapshot names below.
    zplat::VirtualClock clock_{0, 1370595903042};  // 2013-06-07 09:05:03
    coretest::FakeLocator locator_;
};

TEST_F(DisplayNames, CameraAndServerNamesFallBack) {
    locator_.cameras.cameras[1] = {L"Gate", L"ABC", 0};
    locator_.cameras.cameras[2] = {L"", L"ABC", 0};
    locator_.cameras.cameras[3] = {L"", L"", 0};
    EXPECT_EQ(GetCameraShowName(1), L"Gate");
    EXPECT_EQ(GetCameraShowName(2), L"ABC");
    EXPECT_EQ(GetCameraShowName(3), GetLangText(L"IDS_CAMERANAME_UNKNOWN"));

    // A configured entry replaces the host in the address text, and the port then disappears as
    // well: "op@Directory", without 8000.
    locator_.serverConfig.entries[L"dir.example"] = L"Directory";
    struct Case {
        const wchar_t* user;
        const wchar_t* host;
        uint16_t port;
        const wchar_t* text;
    };
    // Port 0 drops the colon and an empty user drops the @, so no separator is left standing
    // alone.
    const Case cases[] = {
        {L"op", L"10.0.0.5", 8000, L"op@10.0.0.5:8000"},
        {L"op", L"10.0.0.5", 0, L"op@10.0.0.5"},
        {L"", L"10.0.0.5", 8000, L"10.0.0.5:8000"},
        {L"op", L"dir.example", 8000, L"op@Directory"},
    };
    for (const Case& c : cases) {
        ServerLoginInfo login;
        login.user = c.user;
        login.server = c.host;
        login.port = c.port;
        EXPECT_EQ(FormatServerAddress(login), c.text);
    }

    auto& servers = locator_.servers.servers;
    // A server shows its name, else its login host, else its serial; each of the three has just
    // one of them.
    servers[5].name = L"Main";
    servers[6].login.server = L"10.0.0.6";
    servers[7].serial = L"SER7";
    EXPECT_EQ(GetServerShowName(5), L"Main");
    EXPECT_EQ(GetServerShowName(6), L"10.0.0.6");
    EXPECT_EQ(GetServerShowName(7), L"SER7");
    // Empty texts before and after the name leave no extra spaces behind, while filled ones are
    // set off by two spaces, as in the camera line at the end.
    EXPECT_EQ(FormatServerTextLine(L"", 5, L""), L"2013-06-07 09:05:03  Main");

    // The colon is dropped from the snapshot name, so "Gate:1" becomes "Gate1". Date, time and
    // milliseconds follow without separators.
    locator_.cameras.cameras[4] = {L"Gate:1", L"", 0};
    locator_.cameraLocal.names[4] = L"Yard";
    EXPECT_EQ(MakeCameraSnapshotName(4), L"Gate1-20130607090503042");
    // Mode 4 takes the name from the local cameras, and mode 3 gives no name at all.
    locator_.playMode.mode = 4;
    EXPECT_EQ(MakeCameraSnapshotName(4), L"Yard-20130607090503042");
    locator_.playMode.mode = 3;
    EXPECT_EQ(MakeCameraSnapshotName(4), L"");
    EXPECT_EQ(FormatCameraTextLine(L"before", 1, L"after"), L"2013-06-07 09:05:03  before  Gate  after");
}

TEST_F(DisplayNames, LocalServersAndHelpers) {
    auto& servers = locator_.servers.servers;
    locator_.localServer.local = 9;
    // Server 4 is preceded by 9, which is the local server, so the walk goes on to 3.
    servers[4].previous = 9;
    servers[9].previous = 3;
    servers[3].previous = 0;
    EXPECT_EQ(GetPrevRemoteServer(4), 3u);
    locator_.cameras.cameras[1].server = 9;
    EXPECT_TRUE(IsCameraOfLocalServer(1));
    EXPECT_FALSE(IsLocalServer(3));

    // The arguments are value, least width, fill character and base. A 7 in width 3 becomes 007,
    // and a longer number is not cut.
    EXPECT_EQ(FormatInteger(7, 3, L'0', 10), L"007");
    EXPECT_EQ(FormatInteger(255, 1, L'0', 16), L"ff");
    EXPECT_EQ(FormatInteger(5, 1, L'0', 10), L"5");

    const std::wstring a = L"recorder", b = L"RECORDER", c = L"RECORDERS";
    // Neither text is less than the other, which is how an ordering says that two keys are equal.
    // A text that is a prefix of another comes first.
    EXPECT_FALSE(WStringLessNoCase(a.data(), a.data() + a.size(), b.data(), b.data() + b.size()));
    EXPECT_FALSE(WStringLessNoCase(b.data(), b.data() + b.size(), a.data(), a.data() + a.size()));
    EXPECT_TRUE(WStringLessNoCase(a.data(), a.data() + a.size(), c.data(), c.data() + c.size()));
}

TEST_F(DisplayNames, ServerFoundByHostPortAndUser) {
    locator_.servers.servers[1].login = {L"recorder", 8000, L"op", L"x"};  // the local server
    locator_.servers.servers[2].login = {L"RECORDER", 8000, L"OP", L"secret"};
    locator_.servers.servers[3].login = {L"recorder", 8001, L"op", L""};
    locator_.localServer.local = 1;
    // The first login also fits server 1, but that is the local server and is passed over. The
    // password plays no part, as "other" still finds server 2. The last three fail on port, user
    // and a host that is merely a prefix, and 0 means not found.
    const struct {
        ServerLoginInfo login;
        uint32_t server;
    } cases[] = {{{L"recorder", 8000, L"op", L"other"}, 2},
                 {{L"Recorder", 8001, L"Op", L""}, 3},
                 {{L"recorder", 8002, L"op", L""}, 0},
                 {{L"recorder", 8000, L"admin", L""}, 0},
                 {{L"recorde", 8000, L"op", L""}, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(FindServerByLoginInfo(c.login), c.server) << c.login.port;
}

}  // namespace
