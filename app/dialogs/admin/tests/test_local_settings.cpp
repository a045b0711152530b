// The local settings: the normal page's ranges and stored values, the frame's tabs and its OK
// order, and the alarm page's port, enabling, listening state and sound audition.
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/dialogs/admin/AlarmSetting.h"
#include "app/dialogs/admin/LocalSettings.h"
#include "app/dialogs/admin/tests/AdminFixture.h"
#include "app/text/LangText.h"
#include "platform/audio/audiotest.h"
#include "platform/clock.h"

namespace {

using admintest::AdminFixture;
using admintest::BalloonText;

// Fixture for tests on one modeless frame held in frame_. Open has to run before Normal, Alarm or
// any step that reaches a pane, because those dereference frame_. Tests that run the dialog
// modally make a local CDlgLocalSetting instead and leave frame_ null, which TearDown allows for.
class SettingsTest : public AdminFixture {
protected:
    void SetUp() override {
        // Sounds go to the silent device, paced by the clock.
        setenv("OPTIVRA_AUDIO", "silent", 1);
        // The variable is set before the base set-up, so code that runs from there on already
        // finds it.
        AdminFixture::SetUp();
    }
    void TearDown() override {
        // The hook set in the sound test captures that test's locals by reference, and they are
        // gone by now, so an empty hook replaces it before the windows go.
        zui::SetPickerHook({});
        HideBalloonMessage();
        // A test may have destroyed the window itself, as the listening test does; the handle is
        // then null and only the object is left to free.
        if (frame_ != nullptr && frame_->GetSafeHwnd() != nullptr)
            frame_->DestroyWindow();
        frame_.reset();
        AdminFixture::TearDown();
    }
    // The frame, modeless.
    CDlgLocalSetting& Open() {
        frame_ = std::make_unique<CDlgLocalSetting>(nullptr);
        // An ASSERT needs a function returning void, so a failed creation is reported here but the
        // reference is still returned.
        EXPECT_TRUE(frame_->Create(CDlgLocalSetting::kTemplate, nullptr));
        return *frame_;
    }
    CWnd& Normal() { return *frame_->GetPane(CDlgLocalSetting::kNormal); }
    // The cast is unchecked: it relies on the pane at kAlarm being a CDlgAlarmSetting.
    CDlgAlarmSetting& Alarm() {
        return *static_cast<CDlgAlarmSetting*>(frame_->GetPane(CDlgLocalSetting::kAlarm));
    }
    // Sends the pane the WM_COMMAND a button would send its parent: id in the low word, BN_CLICKED
    // in the high word, the control's handle as LPARAM. The button itself is bypassed, so this
    // also reaches the handlers of hidden controls, which the tests use. SendMessage returns after
    // the handler has run, so results can be checked on the next line. The id must exist, as its
    // handle is read.
    static void Click(CWnd& pane, int id) {
        pane.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(pane.GetDlgItem(id)->m_hWnd));
    }
    // Tries the control as a radio button, then as a check box. A missing control or one of
    // another type reads as not checked, so an expected false says nothing about the control's
    // presence.
    static bool Checked(CWnd& pane, int id) {
        if (auto* radio = dynamic_cast<CZkRadio*>(pane.GetDlgItem(id)))
            return radio->m_nCheck == 1;
        auto* box = dynamic_cast<CZkCheckBox*>(pane.GetDlgItem(id));
        return box != nullptr && box->m_nCheck == 1;
    }
    static bool Enabled(CWnd& pane, int id) { return pane.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    // Reads the control's own WS_VISIBLE bit rather than asking whether it can be seen, so the
    // answer holds while the whole page is hidden. The sound test needs that after it switches
    // tabs.
    static bool Shown(CWnd& pane, int id) { return (pane.GetDlgItem(id)->GetStyle() & WS_VISIBLE) != 0; }

    std::unique_ptr<CDlgLocalSetting> frame_;
};

class LocalSettings : public SettingsTest {};

TEST_F(LocalSettings, NumbersOutsideTheirRangesAreRefusedAtTheirField) {
    const struct {
        // The rows sit on the limits and one step outside them: 1 and 300 pass for the first field
        // while 0 and 301 fail, 4 fails for the second where 5 passes, and 3601 fails for the
        // third where 3600 passes. An empty field is refused with the same text as a number out of
        // range.
        const wchar_t *reserve, *paging, *duration;
        bool accepted;
        int field;
        std::wstring balloon;
    } cases[] = {
        {L"1", L"5", L"5", true, 0, L""},
        {L"300", L"86400", L"3600", true, 0, L""},
        {L"0", L"5", L"5", false, 2544, FormatLangTextNum2(L"IDS_RESERVEDAY_INVALID", 1, 300)},
        {L"301", L"5", L"5", false, 2544, FormatLangTextNum2(L"IDS_RESERVEDAY_INVALID", 1, 300)},
        {L"", L"5", L"5", false, 2544, FormatLangTextNum2(L"IDS_RESERVEDAY_INVALID", 1, 300)},
        {L"30", L"4", L"5", false, 2715, FormatLangTextNum2(L"IDS_AUTOPAGETTIME_INVALID", 5, 86400)},
        {L"30", L"60", L"3601", false, 2716, FormatLangTextNum2(L"IDS_AUTORECORDTIME_INVALID", 5, 3600)},
        // The first bad field wins.
        {L"0", L"4", L"3601", false, 2544, FormatLangTextNum2(L"IDS_RESERVEDAY_INVALID", 1, 300)},
    };
    Open();
    auto& pane = static_cast<CDlgNormalSetting&>(Normal());
    for (const auto& c : cases) {
        // No row uses 7 as its reserve value, so reading 7 afterwards proves that a refused Apply
        // wrote nothing there, and reading the row's number proves that an accepted one did.
        L().config.SetRecordReserveDay(7);
        pane.SetDlgItemText(2544, c.reserve);
        pane.SetDlgItemText(2715, c.paging);
        pane.SetDlgItemText(2716, c.duration);
        // Without this a balloon from the row before could be taken for this row's.
        HideBalloonMessage();
        EXPECT_EQ(pane.Apply(), c.accepted) << c.reserve << " " << c.paging << " " << c.duration;
        EXPECT_EQ(BalloonText(), c.balloon) << c.reserve << " " << c.paging << " " << c.duration;
        if (c.accepted) {
            EXPECT_EQ(L().config.GetRecordReserveDay(), std::stoi(c.reserve));
            EXPECT_EQ(L().config.GetAutoRecordTime(), std::stoi(c.duration));
        } else {
            EXPECT_EQ(L().config.GetRecordReserveDay(), 7) << "nothing stored";
        }
    }
}

TEST_F(LocalSettings, ThePageShowsAndStoresEverySetting) {
    IConfigSettingMan& config = L().config;
    // The settings are stored before Open because the page takes them over when it is created. The
    // numbers do not follow the order of the control ids: buffer type 2 shows as 2533 while 2532
    // stores 3, snapshot type 1 is 2538 while 2539 stores 0, and record policy 1 is 2547 while
    // 2546 stores 2.
    config.SetBufferType(2);
    config.SetSnapShotType(1);
    config.SetRecordPolicy(1);
    config.SetSnapShotPath(L"/shots");
    config.SetConn80Port(true);
    config.SetVideoPTZCtl(false);
    config.SetRecordAudio(true);
    CDlgLocalSetting& frame = Open();
    CWnd& pane = Normal();
    EXPECT_TRUE(Checked(pane, 2533));
    EXPECT_FALSE(Checked(pane, 2530) || Checked(pane, 2531) || Checked(pane, 2532));
    EXPECT_TRUE(Checked(pane, 2538));
    EXPECT_FALSE(Checked(pane, 2539));
    EXPECT_TRUE(Checked(pane, 2547));
    EXPECT_EQ(pane.GetDlgItemText(2535), L"/shots");
    EXPECT_TRUE(Checked(pane, 2742));
    EXPECT_FALSE(Checked(pane, 2745));
    EXPECT_FALSE(Shown(pane, 2548));
    EXPECT_TRUE(Checked(pane, 2548));

    // Each radio group keeps one choice; the hidden record-sound box is never written back.
    Click(pane, 2532);
    Click(pane, 2539);
    Click(pane, 2546);
    Click(pane, 2745);
    Click(pane, 2548);
    EXPECT_TRUE(Checked(pane, 2532));
    EXPECT_FALSE(Checked(pane, 2533));
    EXPECT_FALSE(Checked(pane, 2538));
    // A folder chosen shows at once and is stored with OK only.
    zui::SetPickerHook([](const std::string&, const std::wstring& from, std::wstring* chosen) {
        // The picker is started from the folder in the field, which still holds the stored path at
        // this point.
        EXPECT_EQ(from, L"/shots");
        *chosen = L"/new shots";
        return true;
    });
    Click(pane, 2536);
    EXPECT_EQ(pane.GetDlgItemText(2535), L"/new shots");
    EXPECT_EQ(config.GetSnapShotPath(false), L"/shots");
    pane.SetDlgItemText(2715, L"42");

    // The frame is modeless, and the steps after this OK still click on the pane, so they rely on
    // its windows outliving the OK.
    frame.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(config.GetBufferType(), 3);
    EXPECT_EQ(config.GetSnapShotType(), 0);
    EXPECT_EQ(config.GetRecordPolicy(), 2);
    EXPECT_EQ(config.GetSnapShotPath(false), L"/new shots");
    EXPECT_EQ(config.GetAutoPageTime(), 42);
    EXPECT_TRUE(config.GetVideoPTZCtl());
    EXPECT_TRUE(config.GetRecordAudio());

    // Stop when full stores 1.
    Click(pane, 2547);
    EXPECT_TRUE(static_cast<CDlgNormalSetting&>(pane).Apply());
    EXPECT_EQ(config.GetRecordPolicy(), 1);
}

TEST_F(LocalSettings, TabsShowOnePageAndABadAlarmPageKeepsTheOthersStored) {
    L().config.SetAutoPageTime(20);
    L().config.SetAlarmPlat(0, 0);
    CDlgLocalSetting dialog(nullptr);
    // The pictures are saved while the dialog is up and measured after it has closed, so the paths
    // are declared outside the lambda.
    const std::wstring framePng = Utf8ToWide((root_ / "frame.png").string());
    const std::wstring alarmPng = Utf8ToWide((root_ / "alarm.png").string());
    const std::wstring normalPng = Utf8ToWide((root_ / "normal.png").string());
    // The lambda runs while the dialog is open. The first OK in it is refused, which keeps the
    // windows alive for the steps that follow; the second is accepted and gives the result checked
    // below.
    const INT_PTR result = RunModal(dialog, [&] {
        CWnd& normal = *dialog.GetPane(CDlgLocalSetting::kNormal);
        CWnd& alarm = *dialog.GetPane(CDlgLocalSetting::kAlarm);
        // No system page was handed to the constructor, so its slot is null although its tab
        // button 2876 can still be clicked.
        EXPECT_EQ(dialog.GetPane(CDlgLocalSetting::kSystem), nullptr);
        EXPECT_TRUE(normal.IsWindowVisible());
        EXPECT_FALSE(alarm.IsWindowVisible());
        // The pages start below the tabs, at the frame's left edge.
        CRect tab, page;
        dialog.GetDlgItem(2875)->GetWindowRect(&tab);
        normal.GetWindowRect(&page);
        EXPECT_EQ(page.top, tab.bottom);
        EXPECT_TRUE(zui::SaveWindowPng(dialog.m_hWnd, framePng));
        EXPECT_TRUE(zui::SaveWindowPng(normal.m_hWnd, normalPng));
        Click(dialog, 2877);
        EXPECT_FALSE(normal.IsWindowVisible());
        EXPECT_TRUE(alarm.IsWindowVisible());
        // Image row 1 marks the button of the shown tab and row 0 the others.
        EXPECT_EQ(static_cast<CZkButtonST*>(dialog.GetDlgItem(2877))->GetImageRow(), 1u);
        EXPECT_EQ(static_cast<CZkButtonST*>(dialog.GetDlgItem(2875))->GetImageRow(), 0u);
        EXPECT_TRUE(zui::SaveWindowPng(alarm.m_hWnd, alarmPng));
        // The input has to be ticked for 99 to be refused; unticked, the same port would be
        // accepted, as the port test's table shows.
        Click(alarm, 2967);
        alarm.SetDlgItemText(2969, L"99");
        // Leaves the alarm tab before OK, so the later check that it is shown proves that the
        // refusal itself brought it back.
        Click(dialog, 2876);
        EXPECT_FALSE(alarm.IsWindowVisible());
        normal.SetDlgItemText(2715, L"30");

        Click(dialog, IDOK);
        // The normal page is applied before the alarm page and is not rolled back when the latter
        // refuses: 30 is stored although the dialog stays open.
        EXPECT_EQ(L().config.GetAutoPageTime(), 30);
        EXPECT_EQ(dialog.GetTab(), CDlgLocalSetting::kAlarm);
        EXPECT_TRUE(alarm.IsWindowVisible());
        EXPECT_EQ(BalloonText(), FormatLangTextNum2(L"IDS_PORT_INVALID", 100, 65535));
        EXPECT_EQ(L().config.GetAlarmPlat(), 0);

        alarm.SetDlgItemText(2969, L"7001");
        Click(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(L().config.GetAlarmPlat(), 1);
    EXPECT_EQ(L().config.GetAlarmPlatPort(), 7001);
    const struct {
        const std::wstring& file;
        int width, height;
    } images[] = {{framePng, 281, 297}, {normalPng, 279, 267}, {alarmPng, 279, 267}};
    for (const auto& image : images) {
        const QImage png(QString::fromStdWString(image.file));
        // The table holds template units, turned into pixels by 3/2 across and 13/8 down with
        // integer division. The frame's 281 by 297 gives 421 by 482, and a page's 279 by 267 gives
        // 418 by 433.
        EXPECT_EQ(png.width(), image.width * 3 / 2);
        EXPECT_EQ(png.height(), image.height * 13 / 8);
    }
}

// A system page from above, on a template of its own (here the normal page's): counts its applies
// and accepts when told.
class SystemPane : public CSettingPane {
public:
    SystemPane(bool* accept, int* applies)
        : CSettingPane(CDlgNormalSetting::kTemplate, nullptr), accept_(accept), applies_(applies) {}
    // Counts before answering, so refused calls are counted too.
    bool Apply() override {
        ++*applies_;
        return *accept_;
    }

private:
    // Both pointers refer to the test's locals, which lets the test change the answer between two
    // OKs. The dialog owns the pane, so those locals must be declared before the dialog to outlive
    // it.
    bool* accept_;
    int* applies_;
};

TEST_F(LocalSettings, AHostedSystemPageIsAppliedBetweenTheOthers) {
    bool accept = false;
    int applies = 0;
    L().config.SetAutoPageTime(20);
    L().config.SetAlarmPop(0);
    auto pane = std::make_unique<SystemPane>(&accept, &applies);
    // Taken before the move, after which the unique_ptr is null and the dialog owns the page.
    CSettingPane* system = pane.get();
    CDlgLocalSetting dialog(nullptr, std::move(pane));
    const INT_PTR result = RunModal(dialog, [&] {
        ASSERT_EQ(dialog.GetPane(CDlgLocalSetting::kSystem), system);
        Click(dialog, 2876);
        EXPECT_TRUE(system->IsWindowVisible());
        Click(dialog, 2875);
        dialog.GetPane(CDlgLocalSetting::kNormal)->SetDlgItemText(2715, L"30");
        Click(*dialog.GetPane(CDlgLocalSetting::kAlarm), 2965);
        Click(dialog, IDOK);
        // Refused: applied once more on its shown tab; the alarm page was not reached.
        EXPECT_EQ(applies, 2);
        EXPECT_EQ(dialog.GetTab(), CDlgLocalSetting::kSystem);
        EXPECT_EQ(L().config.GetAutoPageTime(), 30);
        EXPECT_EQ(L().config.GetAlarmPop(), 0);
        accept = true;
        Click(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    // Two calls come from the refused OK and one from the accepted OK, so a page that accepts is
    // applied once.
    EXPECT_EQ(applies, 3);
    EXPECT_EQ(L().config.GetAlarmPop(), 1);
}

TEST_F(LocalSettings, CancelAndTheCrossStoreNothing) {
    for (int button : {IDCANCEL, 2510}) {
        // 20 is stored again for each button and 30 is typed over it, so a page that was applied
        // on the way out would show up as 30.
        L().config.SetAutoPageTime(20);
        CDlgLocalSetting dialog(nullptr);
        const INT_PTR result = RunModal(dialog, [&] {
            dialog.GetPane(CDlgLocalSetting::kNormal)->SetDlgItemText(2715, L"30");
            Click(dialog, button);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(L().config.GetAutoPageTime(), 20);
    }
}

// "..." opens the folder through the desktop's opener; where none starts, the operator is told so
// instead of seeing nothing.
TEST_F(LocalSettings, OpeningAFolderStartsTheOpenerOrSaysWhyNot) {
    namespace fs = std::filesystem;
    const fs::path bin = root_ / "bin", seen = root_ / "opened", folder = root_ / "snapshots";
    fs::create_directories(bin);
    {
        // The inner block closes the stream, so the script is completely written and no longer
        // open for writing when it is started.
        std::ofstream opener(bin / "xdg-open");
        // The script writes its argument to a .part file and then renames it, so the file the test
        // waits for appears only when complete. mv is given by its full path because PATH holds
        // nothing but the test's own folder during the click.
        opener << "#!/bin/sh\nprintf '%s' \"$1\" > " << seen.string() << ".part && /bin/mv " << seen.string()
               << ".part " << seen.string() << "\n";
    }
    // A file made by ofstream has no execute permission, without which the script could not be
    // started.
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // getenv may return null, and a std::string must not be built from that.
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    Open();
    Normal().SetDlgItemText(2535, Utf8ToWide(folder.string()));
    for (const bool opener : {true, false}) {
        SCOPED_TRACE(opener ? "with an opener" : "without one");
        windows_.boxes.clear();
        // Only the test's own folder: the machine's opener plays no part.
        setenv("PATH", (opener ? bin : root_ / "none").c_str(), 1);
        Click(Normal(), 2711);
        // Put back right after the click, so only the lookup of the opener sees the narrowed PATH.
        setenv("PATH", path.c_str(), 1);
        if (opener) {
            EXPECT_TRUE(windows_.boxes.empty());
            QElapsedTimer waited;
            waited.start();
            // The opener is a process of its own and may finish after the click returns, so the
            // file is polled every 10 ms for up to 5 s. On a timeout the stream reads as empty and
            // the comparison fails instead of hanging.
            while (!fs::exists(seen) && waited.elapsed() < 5000)
                QThread::msleep(10);
            std::ifstream opened(seen);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(opened), {}), folder.string());
        } else {
            ASSERT_EQ(windows_.boxes.size(), 1u);
            EXPECT_EQ(windows_.boxes[0].text,
                      FormatLangText1(L"IDS_OPENPATH_FAILED", Utf8ToWide(folder.string())));
        }
    }
}

class AlarmPane : public SettingsTest {};

TEST_F(AlarmPane, ThePortIsZeroOrWithinRangeWhileTheInputIsOn) {
    const struct {
        bool input;
        const wchar_t* port;
        bool accepted;
        // 0 means the default port here, so the check replaces it with defaultPort before
        // comparing.
        int storedPort;
    } cases[] = {
        {true, L"0", true, 0},
        {true, L"100", true, 100},
        {true, L"65535", true, 65535},
        {true, L"99", false, 0},
        {true, L"65536", false, 0},
        {true, L"65537", false, 0},
        {true, L"", false, 0},
        {false, L"", true, 0},
        {false, L"99", true, 99},
        // Unticked, a number past a 16-bit port is stored as 0 rather than wrapped.
        {false, L"70000", true, 0},
    };
    // 0 stands for the default port.
    L().config.SetAlarmPlat(0, 0);
    // The default is learnt by storing 0 and reading the port back, so the test does not depend on
    // its number.
    const int defaultPort = L().config.GetAlarmPlatPort();
    Open();
    CDlgAlarmSetting& pane = Alarm();
    for (const auto& c : cases) {
        // 4321 is in no row, so finding it again after a refusal shows that the stored port was
        // left alone.
        L().config.SetAlarmPlat(0, 4321);
        static_cast<CExCheckBox*>(pane.GetDlgItem(2967))->SetCheck(c.input ? 1 : 0);
        // SetCheck does not go through the page's click handler, so the controls are brought up to
        // date by hand.
        pane.UpdateControls();
        pane.SetDlgItemText(2969, c.port);
        HideBalloonMessage();
        EXPECT_EQ(pane.Apply(), c.accepted) << c.input << " " << c.port;
        if (!c.accepted) {
            EXPECT_EQ(BalloonText(), FormatLangTextNum2(L"IDS_PORT_INVALID", 100, 65535));
            EXPECT_EQ(L().config.GetAlarmPlatPort(), 4321) << "nothing stored";
            continue;
        }
        EXPECT_EQ(L().config.GetAlarmPlat(), c.input ? 1 : 0);
        EXPECT_EQ(L().config.GetAlarmPlatPort(), c.storedPort != 0 ? c.storedPort : defaultPort)
            << c.input << " " << c.port;
    }
}

TEST_F(AlarmPane, SwitchesEnableWhatTheyGovern) {
    // Event box, system input, sound box -> pop-up and sound boxes, camera sound, other sounds.
    const struct {
        bool motion, plat, audio;
        // The rows follow three rules: the boxes need the event box or the system input, the
        // camera sound needs the boxes enabled and the sound box ticked, and the other sounds need
        // the event box and the sound box. In the second row the sound box is ticked but enables
        // nothing, because neither source is on.
        bool boxes, cameraSound, otherSounds;
    } cases[] = {
        {false, false, false, false, false, false}, {false, false, true, false, false, false},
        {false, true, false, true, false, false},   {false, true, true, true, true, false},
        {true, false, false, true, false, false},   {true, false, true, true, true, true},
        {true, true, true, true, true, true},
    };
    Open();
    CDlgAlarmSetting& pane = Alarm();
    for (const auto& c : cases) {
        static_cast<CExCheckBox*>(pane.GetDlgItem(2964))->SetCheck(c.motion ? 1 : 0);
        static_cast<CExCheckBox*>(pane.GetDlgItem(2967))->SetCheck(c.plat ? 1 : 0);
        static_cast<CExCheckBox*>(pane.GetDlgItem(2973))->SetCheck(c.audio ? 1 : 0);
        pane.UpdateControls();
        const std::string row = std::to_string(c.motion) + std::to_string(c.plat) + std::to_string(c.audio);
        EXPECT_EQ(Enabled(pane, 2965), c.boxes) << row;
        EXPECT_EQ(Enabled(pane, 2973), c.boxes) << row;
        EXPECT_EQ(Enabled(pane, 3007), c.cameraSound) << row;
        EXPECT_EQ(Enabled(pane, 3011), c.cameraSound) << row;
        for (int id : {3008, 3009, 3010, 3013, 3015, 3017})
            EXPECT_EQ(Enabled(pane, id), c.otherSounds) << row << " " << id;
        // The port edit is made read-only rather than disabled while the system input is off.
        EXPECT_EQ((pane.GetDlgItem(2969)->GetStyle() & ES_READONLY) != 0, !c.plat) << row;
    }
    // A click on a box ticks it and follows at once.
    static_cast<CExCheckBox*>(pane.GetDlgItem(2964))->SetCheck(0);
    static_cast<CExCheckBox*>(pane.GetDlgItem(2967))->SetCheck(0);
    pane.UpdateControls();
    Click(pane, 2964);
    EXPECT_TRUE(Enabled(pane, 2965));
    // The sound box is still ticked from the table's last row, so ticking the event box alone is
    // enough to enable the other sounds.
    EXPECT_TRUE(Enabled(pane, 3008));
}

TEST_F(AlarmPane, TheListeningStateFollowsThePlatformEvents) {
    L().config.SetAlarmPlat(0, 0);
    Open();
    CDlgAlarmSetting& pane = Alarm();
    EXPECT_EQ(pane.GetDlgItemText(2972), GetLangText(L"IDS_ALARMPLATPORT_UNLISTEN"));
    L().config.SetAlarmPlat(1, 0);
    const struct {
        int state;
        std::wstring text;
    } cases[] = {{0, GetLangText(L"IDS_ALARMPLATPORT_UNLISTEN")},
                 {1, GetLangText(L"IDS_ALARMPLATPORT_LISTENFAIL")},
                 {2, GetLangText(L"IDS_ALARMPLATPORT_LISTENING")},
                 {3, FormatLangText1(L"IDS_ALARMPLATPORT_CONNECTED", L"2")},
                 {7, L""}};
    L().cameras.platServers = 2;
    for (const auto& c : cases) {
        L().cameras.platState = c.state;
        L().cameras.OnCameraPlatStatus();
        EXPECT_EQ(pane.GetDlgItemText(2972), c.text) << c.state;
    }
    // The loop ended on state 7 with an empty text, so the listening text can only come from the
    // login event refreshing the page.
    L().cameras.platState = 2;
    L().cameras.OnCameraPlatLogin(0x7F000001, 80, L"p");
    EXPECT_EQ(pane.GetDlgItemText(2972), GetLangText(L"IDS_ALARMPLATPORT_LISTENING"));
    // Closed: the events go nowhere.
    frame_->DestroyWindow();
    L().cameras.OnCameraPlatStatus();
}

TEST_F(AlarmPane, ASoundPlaysOnceEndsByItselfAndStopsWhenThePageHides) {
    // Playback is paced by this clock, so a sound cannot end before the test advances it.
    zplat::VirtualClock clock{0};
    const std::string wav = (root_ / "ring.wav").string();
    ASSERT_TRUE(zplat::audio::WriteWavFile(wav, 8000, 16, 1, std::vector<uint8_t>(3200, 0)));  // 0.2 s
    // The sound buttons used below need both the event setting and the sound setting on. 31 rather
    // than 1 also lets the last check show that Apply keeps the stored value.
    L().config.SetAlarmMotion(31);
    L().config.SetAlarmAudio(1);
    const std::wstring stored = L().config.GetAlarmAudioLinestate();
    CDlgLocalSetting& frame = Open();
    frame.ShowTab(CDlgLocalSetting::kAlarm);
    CDlgAlarmSetting& pane = Alarm();
    pane.SetDlgItemText(2993, L"");
    // Chosen through the open-file picker, which starts at the edit's file.
    zui::SetPickerHook([&](const std::string& kind, const std::wstring& from, std::wstring* chosen) {
        EXPECT_EQ(kind, "open");
        EXPECT_EQ(from, stored);
        *chosen = Utf8ToWide(wav);
        return true;
    });
    Click(pane, 3008);
    EXPECT_EQ(pane.GetDlgItemText(2977), Utf8ToWide(wav));
    EXPECT_EQ(L().config.GetAlarmAudioLinestate(), stored) << "stored with OK only";
    // An empty sound plays nothing.
    Click(pane, 3011);
    // IsPlaying counts the sounds from 0: play buttons 3011, 3013 and 3015 start sounds 0, 1 and
    // 2, and 3012 and 3014 stop sounds 0 and 1.
    EXPECT_FALSE(pane.IsPlaying(0));

    Click(pane, 3013);
    ASSERT_TRUE(pane.IsPlaying(1));
    EXPECT_TRUE(Shown(pane, 3014));
    EXPECT_FALSE(Shown(pane, 3013));
    Click(pane, 3013);  // hidden, but a second click starts nothing
    EXPECT_TRUE(pane.IsPlaying(1));
    // Each turn moves the clock 10 ms, lets the silent device catch up and then pumps messages so
    // that the page can react to the end. 0.2 s needs about 20 turns; the limit of 100 makes a
    // sound that never ends fail rather than hang.
    for (int i = 0; i < 100 && pane.IsPlaying(1); ++i) {
        clock.Advance(10);
        zplat::audio::WaitSilentIdle(2000);
        admintest::Pump();
    }
    EXPECT_FALSE(pane.IsPlaying(1));
    EXPECT_TRUE(Shown(pane, 3013));
    EXPECT_FALSE(Shown(pane, 3014));

    // Two sounds playing; another tab stops both.
    pane.SetDlgItemText(2993, Utf8ToWide(wav));
    Click(pane, 3011);
    Click(pane, 3013);
    EXPECT_TRUE(pane.IsPlaying(0) && pane.IsPlaying(1));
    frame.ShowTab(CDlgLocalSetting::kNormal);
    EXPECT_FALSE(pane.IsPlaying(0) || pane.IsPlaying(1));
    // The page is hidden now, but the play button's own style shows that it has replaced the stop
    // button again.
    EXPECT_TRUE(Shown(pane, 3011));

    // A file that cannot play leaves the play button.
    frame.ShowTab(CDlgLocalSetting::kAlarm);
    pane.SetDlgItemText(2979, L"/no/such.wav");
    Click(pane, 3015);
    EXPECT_FALSE(pane.IsPlaying(2));
    EXPECT_TRUE(Shown(pane, 3015));
    Click(pane, 3011);
    EXPECT_TRUE(pane.IsPlaying(0));
    Click(pane, 3012);
    EXPECT_FALSE(pane.IsPlaying(0));
    // Accepted although one of the sound fields names a file that cannot play: Apply does not
    // refuse on that account.
    EXPECT_TRUE(pane.Apply());
    EXPECT_EQ(L().config.GetAlarmAudioLinestate(), Utf8ToWide(wav));
    EXPECT_EQ(L().config.GetAlarmMotion(), 31);
}

}  // namespace
