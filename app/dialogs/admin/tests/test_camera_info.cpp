// The camera information popup over fakes of the camera, server and extended-information kernels:
// which items it shows, the camera's clock, reboot and clock commands, and stepping through cameras
// with one media reference at a time.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/core/TimeText.h"
#include "app/core/tests/RoadLocator.h"
#include "app/dialogs/admin/DlgCameraInfo.h"
#include "app/dialogs/admin/tests/AdminFixture.h"
#include "app/model/servers/ICameraTypeMan.h"
#include "app/text/LangText.h"
#include "platform/clock.h"

namespace admintest {
namespace {

// Tests the camera information dialog against fakes that a test can set and fire events from. The
// fixture installs InfoLocator, through which the dialog reaches the fakes. A test sets their
// values first, opens the dialog with RunModal, then raises events or steps to another camera and
// reads the tree back by item id. Commands, requests and media calls are recorded in the fakes or
// the shared call log and compared afterwards. Time moves only where a test holds a VirtualClock,
// advances it and calls Pump. Two plain tests check the decoding of clocks and image times without
// a dialog.
struct InfoCameras : coretest::FakeCameraKernel {
    // One set of readings serves every camera, because the getters ignore the id they are given.
    uint32_t boot = 0, firmware = 0, imageTime = 0, state = 0, connKind = 0;
    DeviceDetailInfo detail;
    CameraQualityInfo quality;
    CameraQualityInfo GetQuality(uint32_t) override { return quality; }
    uint32_t GetBootloaderVersion(uint32_t) override { return boot; }
    uint32_t GetFirmwareVersion(uint32_t) override { return firmware; }
    uint32_t GetUpdateTime(uint32_t) override { return imageTime; }
    uint32_t GetCameraState(uint32_t) override { return state; }
    uint32_t GetConnServerType(uint32_t) override { return connKind; }
    DeviceDetailInfo GetCameraDetail(uint32_t) override { return detail; }
    void Remove(uint32_t camera) {
        // Listeners are told while the camera is still in the map, so they can look it up and move
        // away from it. Erasing first would break the meaning of a pre-remove event.
        Notify(zelk::COperator<ICameraPreRemoveSink, &ICameraPreRemoveSink::OnCameraPreRemove, uint32_t>(
            camera));
        cameras.erase(camera);
    }
};

struct Commands : NullOnlineCmdKernel {
    std::vector<OnlineCommandParam> sent;
    bool SendOnlineCommand(uint32_t camera, const OnlineCommandParam* command) override {
        // Stores a copy, so the caller's command may be a local. Entry i here belongs to entry i
        // of sentTo.
        sent.push_back(*command);
        sentTo.push_back(camera);
        return true;
    }
    // Plays the camera's side of the clock exchange: time goes in params[0] and date in params[1].
    // The answer is a local, so a listener must not keep the pointer after Notify returns.
    void Answer(uint32_t camera, uint32_t cls, uint32_t word, uint32_t time, uint32_t date) {
        OnlineCommandParam answer;
        answer.cls = cls;
        answer.command = word;
        answer.params[0] = time;
        answer.params[1] = date;
        Notify(zelk::COperator<ICameraOnlineCommandSink, &ICameraOnlineCommandSink::OnCameraOnlineCommand,
                               uint32_t, const OnlineCommandParam*>(camera, &answer));
    }
    std::vector<uint32_t> sentTo;
};

// Every extended-information flag of every camera, as the test sets them.
struct ExFlags : coretest::LogCameraExInfo {
    // Holds the names of the flags that are on; a name that is absent reads as false.
    std::set<std::string> on;
    bool GetOnlineExInfo(uint32_t) override { return on.count("online") != 0; }
    bool GetRTNServerExInfo1(uint32_t) override { return on.count("rt1") != 0; }
    bool GetRTNServerExInfo2(uint32_t) override { return on.count("rt2") != 0; }
    bool GetPBNASExInfo1(uint32_t) override { return on.count("nas1") != 0; }
    bool GetPBNASExInfo2(uint32_t) override { return on.count("nas2") != 0; }
    bool GetPBNASExInfo3(uint32_t) override { return on.count("nas3") != 0; }
};

struct RebootSwitch : coretest::Switches {
    bool GetCameraReboot() override { return true; }
};

struct TypeNames : ICameraTypeMan {
    // Only type 0x83 has a name, which the model text test relies on; other types give an empty
    // string.
    std::wstring GetCameraTypeName(int type) override { return type == 0x83 ? L"Dome" : L""; }
};

// Rates the test sets, announced one event at a time.
struct Rates : coretest::LogMediaStat {
    int fps = 0, bps = 0;
    int GetFPS(uint32_t) override { return fps; }
    int GetBPS(uint32_t) override { return bps; }
    void RaiseFPS(uint32_t camera) {
        // The event carries just the camera number, so a listener has to fetch the rate itself
        // through GetFPS. Changing fps without raising the event announces nothing.
        Notify(zelk::COperator<IStatFPSSink, &IStatFPSSink::OnStatFPS, uint32_t>(camera));
    }
    void RaiseBPS(uint32_t camera) {
        Notify(zelk::COperator<IStatBPSSink, &IStatBPSSink::OnStatBPS, uint32_t>(camera));
    }
};

// Hands out its own members as the services the dialog asks for and leaves the rest to
// RoadLocator. The pointers it returns are valid only as long as the locator, so it must outlive
// the dialogs.
struct InfoLocator : coretest::RoadLocator {
    TypeNames types;
    Rates rates;
    IMediaStatMan* GetMediaStatMan() override { return &rates; }
    ICameraTypeMan* GetCameraTypeMan() override { return &types; }
    InfoCameras infoCameras;
    ExFlags exInfo;
    Commands online;
    ListRefresh refresh;
    RebootSwitch reboot;
    ICameraKernelMan* GetCameraKernelMan() override { return &infoCameras; }
    ICameraExInfoMan* GetCameraExInfoMan() override { return &exInfo; }
    IOnlineCmdKernelMan* GetOnlineCmdKernelMan() override { return &online; }
    IListRefreshMan* GetListRefreshMan() override { return &refresh; }
    IModuleConfigMan* GetModuleConfigMan() override { return &reboot; }
};

class CameraInfo : public AdminFixture {
protected:
    // Lists cameras 1, 2 and 3 in that order. The locator is installed after the base set-up, so
    // nothing done there can replace it, and the log is cleared last so that a test sees its own
    // calls.
    void SetUp() override {
        AdminFixture::SetUp();
        for (uint32_t camera : {1u, 2u, 3u}) {
            info.infoCameras.cameras[camera].name = L"Camera " + std::to_wstring(camera);
            info.cameraList.order.push_back(camera);
        }
        InstallInitializeMan(&info);
        coretest::CallLog().clear();
    }
    void TearDown() override {
        // Uninstalled first, since info is a member of the fixture and is destroyed with it.
        InstallInitializeMan(nullptr);
        coretest::CallLog().clear();
        AdminFixture::TearDown();
    }
    // The shown items as "id name=value", in tree order.
    static std::vector<std::wstring> Shown(CDlgCameraInfo& dialog, uint32_t from, uint32_t to) {
        std::vector<std::wstring> lines;
        // Both ends of the range are included. Ids without a tree item are skipped, so comparing a
        // wide range also proves that nothing unexpected is shown.
        for (uint32_t id = from; id <= to; ++id) {
            const InfoItem item = dialog.Info().GetItem(id);
            if (item.treeItem != nullptr) {
                lines.push_back(std::to_wstring(id) + L" " + dialog.Tree().GetItemText(item.treeItem, 0) +
                                L"=" + dialog.Tree().GetItemText(item.treeItem, 1));
            }
        }
        return lines;
    }
    static bool Enabled(CDialog& dialog, int id) { return dialog.GetDlgItem(id)->IsWindowEnabled() != 0; }

    InfoLocator info;
};

TEST(CameraClock, PackedDigitsDecodeAndImpossibleClocksAreDropped) {
    // Each pair of hex digits is read as a decimal number, so 0x235959 is 23:59:59. 0x000229
    // passes because 2000 is a leap year, while 0x990229 fails because 2099 is not. The other
    // refusals are hour 24, a digit A or F, month 13, day 0, an eighth digit in the time, and
    // minute 60 together with 31 April.
    const struct {
        uint32_t time, date;
        bool valid;
    } cases[] = {
        {0x235959, 0x991231, true},  {0x000000, 0x000229, true},  {0x235959, 0x990229, false},
        {0x245959, 0x991231, false}, {0x2359A9, 0x991231, false}, {0x235959, 0x991331, false},
        {0x235959, 0x991200, false}, {0x235959, 0x9912F1, false}, {0x01235959, 0x991231, false},
        {0x236059, 0x990431, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeCameraClock(c.time, c.date).has_value(), c.valid)
            << std::hex << c.time << " " << c.date;
    }
    const std::optional<TimeValue> clock = DecodeCameraClock(0x235959, 0x991231);
    ASSERT_TRUE(clock);
    // The two-digit year counts from 2000, so 99 becomes 2099.
    EXPECT_EQ(clock->date, 20991231u);
    EXPECT_EQ(FormatDateTime(*clock), L"2099-12-31 23:59:59");
}

TEST_F(CameraInfo, TheClockAnswerShowsTheCameraTimeAndEnablesItsCommands) {
    // Created before the dialog so that the dialog's timer runs on it; Advance moves the time and
    // Pump lets the due timer fire.
    zplat::VirtualClock clock(1000);
    CDlgCameraInfo dialog(2, nullptr);
    RunModal(dialog, [&] {
        EXPECT_EQ(dialog.GetCamera(), 2u);
        EXPECT_FALSE(Enabled(dialog, 2913));
        EXPECT_FALSE(Enabled(dialog, 2914));
        // The clock is asked every 3 s.
        clock.Advance(3000);
        Pump();
        ASSERT_EQ(info.online.sent.size(), 1u);
        EXPECT_EQ(info.online.sent[0].cls, 0x2000000u);
        EXPECT_EQ(info.online.sentTo, std::vector<uint32_t>{2});
        // Answers of another camera, class or word, and garbled clocks show nothing.
        info.online.Answer(3, 0x4000000, 0, 0x235959, 0x991231);
        // These three fail in turn on the class, which is the query's own rather than the
        // answer's, on a word other than 0, and on second 60. Each would otherwise show an item or
        // enable the commands.
        info.online.Answer(2, 0x2000000, 0, 0x235959, 0x991231);
        info.online.Answer(2, 0x4000000, 1, 0x235959, 0x991231);
        info.online.Answer(2, 0x4000000, 0, 0x235960, 0x991231);
        EXPECT_FALSE(dialog.Info().IsItemShown(2305));
        EXPECT_FALSE(Enabled(dialog, 2913));
        info.online.Answer(2, 0x4000000, 0, 0x235959, 0x991231);
        const std::wstring shown = L"2305 " + GetLangText(L"IDS_CAMERATIME") + L"=2099-12-31 23:59:59";
        EXPECT_EQ(Shown(dialog, 2305, 2305), std::vector<std::wstring>{shown});
        EXPECT_TRUE(Enabled(dialog, 2913));
        EXPECT_TRUE(Enabled(dialog, 2914));
        // A later answer replaces the text of the same item rather than adding a second one.
        info.online.Answer(2, 0x4000000, 0, 0x120000, 0x260101);
        EXPECT_EQ(
            Shown(dialog, 2305, 2305),
            std::vector<std::wstring>{L"2305 " + GetLangText(L"IDS_CAMERATIME") + L"=2026-01-01 12:00:00"});
        // Another camera starts without a clock and without the commands.
        dialog.OnNextCamera();
        // Camera 3 has not answered, so keeping the old time would credit it with camera 2's
        // clock.
        EXPECT_FALSE(dialog.Info().IsItemShown(2305));
        EXPECT_FALSE(Enabled(dialog, 2914));
        dialog.EndDialog(IDCANCEL);
    });
}

// A camera that never answers the clock query gets its clock item after three tries, as unknown;
// a late answer still shows its time.
TEST_F(CameraInfo, AClockLeftUnansweredShowsAsUnknownAfterThreeTries) {
    // No answer arrives until the end, so the item's appearance depends on the number of ticks
    // alone.
    zplat::VirtualClock clock(1000);
    CDlgCameraInfo dialog(2, nullptr);
    RunModal(dialog, [&] {
        for (int tick = 1; tick <= 3; ++tick) {
            clock.Advance(3000);
            Pump();
            EXPECT_EQ(info.online.sent.size(), size_t(tick));
            EXPECT_FALSE(dialog.Info().IsItemShown(2305)) << tick;
        }
        // The fourth tick, 12 seconds after opening, finds three queries unanswered and shows the
        // unknown text. It still sends a query, hence four in total, so a camera that wakes up
        // late can be recognised.
        clock.Advance(3000);
        Pump();
        const std::wstring unknown =
            L"2305 " + GetLangText(L"IDS_CAMERATIME") + L"=" + GetLangText(L"IDS_CAMERATIME_UNKNOWN");
        EXPECT_EQ(Shown(dialog, 2305, 2305), std::vector<std::wstring>{unknown});
        EXPECT_TRUE(dialog.Info().IsItemShown(256));
        EXPECT_EQ(info.online.sent.size(), 4u);
        info.online.Answer(2, 0x4000000, 0, 0x120000, 0x260101);
        EXPECT_EQ(
            Shown(dialog, 2305, 2305),
            std::vector<std::wstring>{L"2305 " + GetLangText(L"IDS_CAMERATIME") + L"=2026-01-01 12:00:00"});
        // Another camera starts its tries afresh.
        dialog.OnNextCamera();
        clock.Advance(3000);
        Pump();
        // Had the count of tries carried over from camera 2, this first tick would already show
        // the unknown text.
        EXPECT_FALSE(dialog.Info().IsItemShown(2305));
        dialog.EndDialog(IDCANCEL);
    });
}

// Servers send the image time as seconds since 1970 or as a date number.
TEST(CameraImageTime, SecondsAndDateNumbersBothReadAsTheirDate) {
    enum Reading { kNone, kSeconds, kDate };
    // A value counts as a date number only if it is a real calendar date from 1970 to 2037.
    // 19700230 names 30 February, so it is read as seconds, about 228 days into 1970. 20380101
    // lies past the last year and is read as seconds too. 2145916801 is one second after 2038
    // begins in UTC and is refused, as is 0.
    const struct {
        uint32_t value;
        Reading reading;
    } cases[] = {
        {20261213, kDate},      {19700101, kDate}, {20371231, kDate},
        {1765584000, kSeconds}, {1000, kSeconds},  {19700230, kSeconds},
        {20380101, kSeconds},   {0, kNone},        {2145916801, kNone},
    };
    for (const auto& c : cases) {
        const std::optional<TimeValue> time = DecodeImageTime(c.value);
        // Asserted, not just expected, because the lines below dereference the value.
        ASSERT_EQ(time.has_value(), c.reading != kNone) << c.value;
        if (c.reading == kSeconds) {
            TimeValue seconds;
            seconds.seconds = c.value;
            // Both sides go through FormatDateTime, so the check does not depend on how it turns
            // seconds into a date and time.
            EXPECT_EQ(FormatDateTime(*time), FormatDateTime(seconds)) << c.value;
        }
    }
    EXPECT_EQ(FormatDateTime(*DecodeImageTime(20261213)), L"2026-12-13 00:00:00");
}

TEST_F(CameraInfo, RebootSendsTwiceAfterConfirmingAndTheClockIsSetInPackedDigits) {
    CDlgCameraInfo dialog(1, nullptr);
    RunModal(dialog, [&] {
        // The answer the fixture gives to message boxes. Cancelling must send nothing; OK sends
        // the command twice from one confirmation, so two calls make two boxes and two commands.
        windows_.answer = IDCANCEL;
        dialog.OnReboot();
        EXPECT_TRUE(info.online.sent.empty());
        windows_.answer = IDOK;
        dialog.OnReboot();
        ASSERT_EQ(windows_.boxes.size(), 2u);
        EXPECT_EQ(windows_.boxes[1].text, GetLangText(L"IDS_REBOOT_CHECK"));
        EXPECT_EQ(windows_.boxes[1].caption, GetLangText(L"IDS_REBOOT"));
        ASSERT_EQ(info.online.sent.size(), 2u);
        for (const OnlineCommandParam& command : info.online.sent) {
            EXPECT_EQ(command.cls, 0x4000u);
            EXPECT_EQ(command.command, 0u);
            EXPECT_EQ(command.params[0], 0u);
        }
        dialog.OnSyncTime();
        ASSERT_EQ(info.online.sent.size(), 3u);
        const OnlineCommandParam& set = info.online.sent[2];
        // Setting the clock packs its values differently from an answer: the time is in the
        // command word and the date in params[0], whereas an answer uses params[0] and params[1].
        EXPECT_EQ(set.cls, 0x8000000u);
        // What was sent reads back as a clock.
        EXPECT_TRUE(DecodeCameraClock(set.command, set.params[0]).has_value());
        dialog.EndDialog(IDCANCEL);
    });
}

TEST_F(CameraInfo, LocalAddressesAreNumberedUpToFiveAndEqualPortsShowOnce) {
    info.infoCameras.connKind = 2;
    info.infoCameras.detail.direct.text = L"203.0.113.9";
    info.infoCameras.detail.direct.list = {L"10.0.0.2", L"10.0.0.3"};
    // The first port appears as the public one. The second equals it and is left out, the third is
    // 0 and is left out, and 9000 appears as the local UDP port.
    info.infoCameras.detail.direct.values = {8000, 8000, 0, 9000};
    // Six addresses against a limit of five: "f" must not appear.
    info.infoCameras.detail.relayA.list = {L"a", L"b", L"c", L"d", L"e", L"f"};
    CDlgCameraInfo dialog(1, nullptr);
    RunModal(dialog, [&] {
        const std::wstring local = GetLangText(L"IDS_LOCAL_IP");
        const std::wstring direct = GetLangText(L"IDS_LOCAL_IP_DIRECT");
        const std::vector<std::wstring> expected = {
            L"5376 " + GetLangText(L"IDS_SERVERADDR") + L"=",
            L"7425 " + GetLangText(L"IDS_PUBLIC_IP") + L"=203.0.113.9",
            L"7440 " + GetLangText(L"IDS_PUBLIC_PORT") + L"=8000",
            L"7472 " + local + L"1=10.0.0.2",
            L"7473 " + local + L"2=10.0.0.3",
            L"7490 " + GetLangText(L"IDS_LOCAL_UDP") + L"=9000",
            L"7728 " + direct + L"1=a",
            L"7729 " + direct + L"2=b",
            L"7730 " + direct + L"3=c",
            L"7731 " + direct + L"4=d",
            L"7732 " + direct + L"5=e",
        };
        EXPECT_EQ(Shown(dialog, 5376, 8730), expected);
        dialog.EndDialog(IDCANCEL);
    });
}

TEST_F(CameraInfo, ExtendedInformationNamesEachPlaceWithItsState) {
    // The first flag of a pair decides whether the place is listed and the next one its state,
    // with nas3 adding the recording text after a slash. The last case leaves "online" out and
    // still lists both places, so they do not depend on the camera being online.
    const struct {
        std::set<std::string> on;
        std::vector<std::wstring> shown;
    } cases[] = {
        {{}, {L"12288 " + GetLangText(L"IDS_OFFLINE") + L"="}},
        {{"online", "rt1", "nas1"},
         {L"12288 " + GetLangText(L"IDS_ONLINE") + L"=",
          L"13568 " + GetLangText(L"IDS_SUPPORT_RTNSERVER") + L"=" + GetLangText(L"IDS_RTNSERVER_OFFLINE"),
          L"14592 " + GetLangText(L"IDS_SUPPORT_PBNAS") + L"=" + GetLangText(L"IDS_NAS_NOCONNED")}},
        {{"rt1", "rt2", "nas1", "nas2", "nas3"},
         {L"12288 " + GetLangText(L"IDS_OFFLINE") + L"=",
          L"13568 " + GetLangText(L"IDS_SUPPORT_RTNSERVER") + L"=" + GetLangText(L"IDS_RTNSERVER_ONLINE"),
          L"14592 " + GetLangText(L"IDS_SUPPORT_PBNAS") + L"=" + GetLangText(L"IDS_NAS_CONNED") + L"/" +
              GetLangText(L"IDS_NAS_RECORDING")}},
    };
    for (const auto& c : cases) {
        // Set before the dialog is built, as the items are checked right after it opens.
        info.exInfo.on = c.on;
        CDlgCameraInfo dialog(1, nullptr);
        RunModal(dialog, [&] {
            EXPECT_EQ(Shown(dialog, 12288, 14592), c.shown);
            dialog.EndDialog(IDCANCEL);
        });
    }
}

TEST_F(CameraInfo, LiveQualityNeedsAFrameRateOrResolutionCode) {
    info.infoCameras.cameras[1].server = 40;
    info.servers.servers[40].type = 2;
    // A quality of 512 with the other two values 0 shows none of the four items. Making the second
    // value 2 shows all of them, so they come and go together.
    const struct {
        CameraQualityInfo quality;
        std::vector<uint32_t> shown;
    } cases[] = {{{512, 0, 0}, {}}, {{512, 2, 0}, {2560, 2816, 3072, 3328}}};
    for (const auto& c : cases) {
        info.infoCameras.quality = c.quality;
        CDlgCameraInfo dialog(1, nullptr);
        RunModal(dialog, [&] {
            std::vector<uint32_t> shown;
            for (uint32_t id : {2560u, 2816u, 3072u, 3328u}) {
                if (dialog.Info().IsItemShown(id)) {
                    shown.push_back(id);
                }
            }
            EXPECT_EQ(shown, c.shown) << int(c.quality.resolution);
            // The tree is one the list refresh repaints while the dialog is open.
            EXPECT_EQ(info.refresh.registered[reinterpret_cast<uintptr_t>(&dialog)], 1);
            dialog.EndDialog(IDCANCEL);
        });
        // The dialog object is still alive here, so the count of 0 shows that closing took the
        // registration back, not the destructor.
        EXPECT_EQ(info.refresh.registered[reinterpret_cast<uintptr_t>(&dialog)], 0);
    }
}

TEST_F(CameraInfo, TheModelTextTakesTheModelsChannelNotTheStreamChannel) {
    const struct {
        // The two channels differ in both cases so that a mix-up would show: 2 and 5 must give
        // "Dome-2", not "Dome-5". A model channel of 0 adds no suffix, even with stream channel 3.
        uint32_t modelChannel, streamChannel;
        std::wstring model;
    } cases[] = {{2, 5, L"Dome-2"}, {0, 3, L"Dome"}};
    for (const auto& c : cases) {
        auto& camera = info.infoCameras.cameras[1];
        camera.type = 0x83;
        camera.modelChannel = c.modelChannel;
        camera.channel = c.streamChannel;
        camera.channels = 8;
        CDlgCameraInfo dialog(1, nullptr);
        RunModal(dialog, [&] {
            EXPECT_EQ(Shown(dialog, 768, 768),
                      std::vector<std::wstring>{L"768 " + GetLangText(L"IDS_TYPE") + L"=" + c.model});
            dialog.EndDialog(IDCANCEL);
        });
    }
}

TEST_F(CameraInfo, EachRateEventRefreshesOnlyItsOwnItem) {
    // The qualified name bypasses virtual dispatch and runs CVideoCameraMan's own AppendCamera.
    info.videoCameras.CVideoCameraMan::AppendCamera(0, 1);
    CDlgCameraInfo dialog(1, nullptr);
    RunModal(dialog, [&] {
        // Reads the value column of the frame rate and byte rate items afresh on each call, so it
        // can be used before and after an event.
        const auto values = [&] {
            return std::vector<std::wstring>{
                dialog.Tree().GetItemText(dialog.Info().GetItem(4864).treeItem, 1),
                dialog.Tree().GetItemText(dialog.Info().GetItem(5120).treeItem, 1)};
        };
        const std::vector<std::wstring> zero = {FormatFpsText(0), FormatByteRateText(0)};
        ASSERT_EQ(values(), zero);
        // Both rates change silently here; the tree must keep its zeros until an event names
        // camera 1.
        info.rates.fps = 2500;
        info.rates.bps = 6400000;
        // Another camera's rates, or a frame rate alone, leave the byte rate as it was.
        info.rates.RaiseBPS(2);
        info.rates.RaiseFPS(2);
        EXPECT_EQ(values(), zero);
        info.rates.RaiseFPS(1);
        EXPECT_EQ(values(), (std::vector<std::wstring>{FormatFpsText(2500), FormatByteRateText(0)}));
        // Changed without an event of its own: the byte rate event that follows must leave the
        // frame rate text at 2500.
        info.rates.fps = 3000;
        info.rates.RaiseBPS(1);
        EXPECT_EQ(values(), (std::vector<std::wstring>{FormatFpsText(2500), FormatByteRateText(6400000)}));
        dialog.EndDialog(IDCANCEL);
    });
}

TEST_F(CameraInfo, VersionItemsFollowWhatTheCameraReported) {
    // Without a firmware version nothing appears, even with a readable image time. With one, 1024
    // and 1280 appear, 1536 needs a boot version as well, and 1792 needs an image time that
    // DecodeImageTime accepts, which 0 and 2145916801 are not.
    const struct {
        uint32_t boot, firmware, time;
        std::vector<uint32_t> shown;
    } cases[] = {
        {0, 0, 1000, {}},
        {0, 0x010203, 1000, {1024, 1280, 1792}},
        {0, 0x010203, 2145916801, {1024, 1280}},
        {0x0102, 0x010203, 0, {1024, 1280, 1536}},
    };
    for (const auto& c : cases) {
        info.infoCameras.boot = c.boot;
        info.infoCameras.firmware = c.firmware;
        info.infoCameras.imageTime = c.time;
        CDlgCameraInfo dialog(1, nullptr);
        RunModal(dialog, [&] {
            std::vector<uint32_t> shown;
            for (uint32_t id : {1024u, 1280u, 1536u, 1792u}) {
                if (dialog.Info().IsItemShown(id)) {
                    shown.push_back(id);
                }
            }
            EXPECT_EQ(shown, c.shown) << c.boot << " " << c.firmware << " " << c.time;
            dialog.EndDialog(IDCANCEL);
        });
    }
}

TEST_F(CameraInfo, SteppingThroughCamerasHoldsOneMediaReferenceAtATime) {
    {
        CDlgCameraInfo dialog(3, nullptr);
        RunModal(dialog, [&] {
            // Camera 3 is last in the order, so 2718, the step forward, is off and 2719, the step
            // back, is on.
            EXPECT_FALSE(Enabled(dialog, 2718));
            EXPECT_TRUE(Enabled(dialog, 2719));
            EXPECT_EQ(Shown(dialog, 256, 256),
                      std::vector<std::wstring>{L"256 " + GetLangText(L"IDS_CAMERANAME") + L"=Camera 3"});
            dialog.OnPrevCamera();
            EXPECT_EQ(dialog.GetCamera(), 2u);
            EXPECT_TRUE(Enabled(dialog, 2718));
            // The current camera goes: its next one is shown, else its previous one.
            info.cameraList.order = {1, 2};
            // With the order cut to 1 and 2, camera 2 has no next one, so the dialog falls back to
            // camera 1. It does so inside this call, on the pre-remove event.
            info.infoCameras.Remove(2);
            EXPECT_EQ(dialog.GetCamera(), 1u);
            EXPECT_FALSE(Enabled(dialog, 2719));
            dialog.EndDialog(IDCANCEL);
        });
    }
    // Each camera's media is closed before the next one is opened, and the last is closed when the
    // dialog ends. The log is read after the inner block, so the destructor has run too.
    const std::vector<std::string> media = {"RealTimeInit.OpenMedia 3", "RealTimeInit.CloseMedia 3",
                                            "RealTimeInit.OpenMedia 2", "RealTimeInit.CloseMedia 2",
                                            "RealTimeInit.OpenMedia 1", "RealTimeInit.CloseMedia 1"};
    std::vector<std::string> calls;
    for (const std::string& call : coretest::CallLog()) {
        // rfind with position 0 matches only at the start, which makes it a prefix test.
        if (call.rfind("RealTimeInit.", 0) == 0) {
            calls.push_back(call);
        }
    }
    EXPECT_EQ(calls, media);
}

TEST_F(CameraInfo, AMediaServersCameraAnsweringItselfIsNotAskedForAgainThroughItsServer) {
    using Request = std::pair<uint32_t, uint32_t>;
    // Camera 1 itself is asked in every case. Its top server 70 is asked too when the camera has a
    // parent and either its own request does not go out or the parent is of type 4. Without a
    // parent, or under a type 2 parent with the request gone out, the server is left alone.
    const struct {
        uint32_t parent;
        int parentType;
        bool cameraAsked, downloading;
        std::vector<Request> serverAsked;
    } cases[] = {
        {0, 0, true, false, {}},         {40, 2, true, false, {}},        {40, 2, false, false, {{70, 1}}},
        {40, 4, true, false, {{70, 1}}}, {40, 1, false, true, {{70, 1}}},
    };
    for (const auto& c : cases) {
        auto& camera = info.infoCameras.cameras[1];
        camera.server = c.parent;
        camera.top = 70;
        camera.connParamGoesOut = c.cameraAsked;
        info.servers.servers[40].type = c.parentType;
        info.downloads.downloading.clear();
        if (c.downloading) {
            info.downloads.downloading.insert(1);
        }
        // The fakes live through the whole loop, so earlier requests would otherwise add up.
        info.infoCameras.connParamRequests.clear();
        info.servers.connParamRequests.clear();
        CDlgCameraInfo dialog(1, nullptr);
        RunModal(dialog, [&] {
            EXPECT_EQ(info.infoCameras.connParamRequests, std::vector<uint32_t>{1}) << c.parent;
            EXPECT_EQ(info.servers.connParamRequests, c.serverAsked) << c.parent << " " << c.parentType;
            // Moving to the next camera asks for that one.
            dialog.OnNextCamera();
            EXPECT_EQ(info.infoCameras.connParamRequests, (std::vector<uint32_t>{1, 2}));
            dialog.EndDialog(IDCANCEL);
        });
    }
}

TEST_F(CameraInfo, AnUnknownCameraShowsTheFirstAndADownloadedOneOpensNoMedia) {
    info.downloads.downloading.insert(1);
    {
        CDlgCameraInfo dialog(99, nullptr);
        RunModal(dialog, [&] {
            EXPECT_EQ(dialog.GetCamera(), 1u);
            EXPECT_FALSE(dialog.IsMediaOpened());
            dialog.EndDialog(IDCANCEL);
        });
    }
    // Read after the dialog is gone, so this covers closing as well: media that was not opened
    // must not be closed either.
    for (const std::string& call : coretest::CallLog()) {
        EXPECT_EQ(call.find("Media"), std::string::npos) << call;
    }
    // Without cameras nothing is shown and nothing asked.
    info.cameraList.order.clear();
    // Both the order and the cameras are emptied, leaving no camera to fall back on.
    info.infoCameras.cameras.clear();
    zplat::VirtualClock clock(1000);
    CDlgCameraInfo empty(5, nullptr);
    RunModal(empty, [&] {
        EXPECT_EQ(empty.GetCamera(), 0u);
        EXPECT_TRUE(Shown(empty, 1, 20000).empty());
        for (int id : {2718, 2719, 2913, 2914}) {
            EXPECT_FALSE(Enabled(empty, id)) << id;
        }
        // Two query periods of 3 seconds pass, yet with camera 0 no clock query may go out.
        clock.Advance(6000);
        Pump();
        EXPECT_TRUE(info.online.sent.empty());
        empty.EndDialog(IDCANCEL);
    });
}

}  // namespace
}  // namespace admintest
