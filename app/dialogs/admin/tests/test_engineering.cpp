// The engineering dialogs: the SD card's status lines, its queries and reset; the private settings,
// the PTZ point, the connection type, the digital output, the trace masks and the tunnel test.
#include <QImage>

#include "app/dialogs/admin/DlgConnectSetting.h"
#include "app/dialogs/admin/DlgControlDO.h"
#include "app/dialogs/admin/DlgDebugPrint.h"
#include "app/dialogs/admin/DlgIntranetTunnel.h"
#include "app/dialogs/admin/DlgPTZPos.h"
#include "app/dialogs/admin/DlgPrivateSetting.h"
#include "app/dialogs/admin/DlgSDCardStatus.h"
#include "app/dialogs/admin/tests/AdminFixture.h"
#include "platform/clock.h"

namespace {

using admintest::AdminFixture;

// The text is built from the start count, the status as 32 binary digits, and then one line for
// each set bit that has a name. 0x401 sets bits 0 and 10, so two names follow the two fixed lines.
TEST(EngineeringDialogs, SDCardStatusLines) {
    const std::vector<std::wstring> lines = FormatSDRecordStatus(0x401, 3);
    EXPECT_EQ(lines,
              (std::vector<std::wstring>{L"录像启动次数: 3", L"SD卡状态: 0x00000000000000000000010000000001",
                                         L"SESSIONNOMEDIA", L"DUMPINSERTPACKETERROR"}));
    // The count and the binary word are there even when no bit is set, so a caller gets at least
    // two lines.
    EXPECT_EQ(FormatSDRecordStatus(0, 0).size(), 2u);
    // Bits past the named ones show only in the binary word.
    EXPECT_EQ(FormatSDRecordStatus(0x80000000u, 1).size(), 2u);
    // 0x7FF sets bits 0 to 10, the eleven named ones, which gives 2 + 11 = 13 lines. Bit 10's name
    // comes last here, as it does for 0x401.
    EXPECT_EQ(FormatSDRecordStatus(0x7FF, 1).back(), L"DUMPINSERTPACKETERROR");
    EXPECT_EQ(FormatSDRecordStatus(0x7FF, 1).size(), 13u);
}

class EngineeringDialogsTest : public AdminFixture {
protected:
    // BM_CLICK goes to the control itself, so a box toggles and its dialog is notified as after a
    // mouse click. The message is sent, not posted, so the handlers have run when this returns.
    // The id must exist in the dialog.
    static void Click(CWnd& dialog, int id) { dialog.GetDlgItem(id)->SendMessage(BM_CLICK); }
    static bool Ticked(CWnd& dialog, int id) { return dialog.IsDlgButtonChecked(id) == BST_CHECKED; }
    static bool Enabled(CWnd& dialog, int id) { return dialog.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    // The dialog drawn to a picture of its template's size in dialog units.
    void ExpectRendered(CWnd& dialog, int width, int height) {
        const std::wstring file = Utf8ToWide((root_ / "dialog.png").string());
        // A failed ASSERT leaves only this helper: the calling test goes on, but no picture is
        // read.
        ASSERT_TRUE(zui::SaveWindowPng(dialog.m_hWnd, file));
        const QImage image(QString::fromStdWString(file));
        // Dialog units become pixels with a base unit 6 wide and 13 high, so x * 6 / 4 and y * 13
        // / 8, rounded down. A template of 370 by 234 units gives 555 by 380 pixels, since 234 *
        // 13 / 8 is 380.25.
        EXPECT_EQ(image.width(), width * 3 / 2);
        EXPECT_EQ(image.height(), height * 13 / 8);
    }
    static std::vector<std::wstring> Lines(CTreeCtrl& tree) {
        std::vector<std::wstring> lines;
        // Only the top level is walked, from the root item through its siblings; nested items
        // would not be listed.
        for (HTREEITEM item = tree.GetRootItem(); item != nullptr; item = tree.GetNextSiblingItem(item))
            lines.push_back(tree.GetItemText(item));
        return lines;
    }
};

// The fake online service records each request as a letter and a camera id, and the test plays the
// camera by calling the reply handler itself. Replies are therefore handled synchronously, and the
// tree can be checked on the next line.
TEST_F(EngineeringDialogsTest, TheSDCardDialogAsksFillsOnItsCamerasReplyAndResets) {
    L().cameras.cameras[5].name = L"Gate";
    CDlgSDCardStatus dialog(5, nullptr);
    const std::wstring file = Utf8ToWide((root_ / "sd.png").string());
    RunModal(dialog, [&] {
        EXPECT_EQ(dialog.GetDlgItemText(2589), L"Gate");
        EXPECT_EQ(L().online.calls, (std::vector<std::pair<char, uint32_t>>{{'q', 5}}));
        const SDRecordStatusInfo other{0x1, 9};
        // The service announces replies for every camera, so the dialog has to compare the id with
        // its own: camera 6's status must leave the tree empty.
        L().online.OnCameraGetSDRecordStatus(6, &other);
        EXPECT_EQ(dialog.GetTree().GetCount(), 0u);
        // 0x401 with count 3 gives the four lines of the formatting test, one tree item each.
        const SDRecordStatusInfo status{0x401, 3};
        L().online.OnCameraGetSDRecordStatus(5, &status);
        EXPECT_EQ(dialog.GetTree().GetCount(), 4u);
        EXPECT_EQ(dialog.GetTree().GetItemText(dialog.GetTree().GetRootItem()), L"录像启动次数: 3");
        // The picture has to be taken while the window exists; its size is measured after the
        // modal loop has ended.
        EXPECT_TRUE(zui::SaveWindowPng(dialog.m_hWnd, file));
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2754, BN_CLICKED), 0);
        EXPECT_EQ(dialog.GetTree().GetCount(), 0u);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2511, BN_CLICKED), 0);
        // The calls are compared once, after both buttons: the opening query, then the reset, then
        // two more queries. The old lines are already gone after the first button, before any new
        // reply.
        EXPECT_EQ(L().online.calls,
                  (std::vector<std::pair<char, uint32_t>>{{'q', 5}, {'r', 5}, {'q', 5}, {'q', 5}}));
        dialog.OnCancel();
    });
    // Closed: its replies go nowhere.
    const SDRecordStatusInfo late{0x1, 1};
    L().online.OnCameraGetSDRecordStatus(5, &late);
    const QImage image(QString::fromStdWString(file));
    EXPECT_EQ(image.width(), 200 * 3 / 2);
    EXPECT_EQ(image.height(), 150 * 13 / 8);
}

// Every setting starts at a known value, the boxes are checked against it, and then clicks change
// them before OK. What counts is the stored state afterwards, so the expectations follow the modal
// loop.
TEST_F(EngineeringDialogsTest, PrivateSettingsReadAndWriteEverySwitch) {
    L().config.SetDirectShow(true);
    L().config.SetConnectType(2);
    L().play.rtAVI = true;
    // One box, 2722, stands for both AVI flags. With only one flag on it opens unticked, and a
    // single click followed by OK turns both on.
    L().play.pbAVI = false;
    L().play.pbVideoTime = true;
    L().sessions.timeShowMode = 2;
    // Bit 8 is the only clear bit among bits 0 to 30, so box 3009 opens unticked and 3010 ticked.
    // Clicking both reverses them, and the stored word becomes 0x100: the other bits that were set
    // do not survive OK.
    L().sessions.options = 0x7FFFFEFF;  // every option but "do not flip"
    CDlgPrivateSetting dialog(nullptr);
    const INT_PTR result = RunModal(dialog, [&] {
        EXPECT_TRUE(Ticked(dialog, 2721));
        EXPECT_FALSE(Ticked(dialog, 2722)) << "AVI only with live and playback both on";
        EXPECT_TRUE(Ticked(dialog, 2799));
        EXPECT_FALSE(Ticked(dialog, 2798));
        EXPECT_TRUE(Ticked(dialog, 2801));
        EXPECT_TRUE(Ticked(dialog, 2926));
        EXPECT_FALSE(Ticked(dialog, 3009));
        EXPECT_TRUE(Ticked(dialog, 3010));
        ExpectRendered(dialog, 370, 234);
        Click(dialog, 2722);
        Click(dialog, 2798);
        Click(dialog, 2802);
        Click(dialog, 3009);
        Click(dialog, 3010);
        Click(dialog, 2936);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(L().config.GetHideVideo());
    EXPECT_TRUE(L().play.rtAVI && L().play.pbAVI);
    EXPECT_EQ(L().config.GetConnectType(), 1);
    EXPECT_EQ(L().sessions.timeShowMode, 1);
    EXPECT_EQ(L().sessions.options, 0x100) << "only the two option bits are written";

    // Cancel writes nothing.
    CDlgPrivateSetting again(nullptr);
    // Hiding the video is on from the first dialog, so this click would turn it off if Cancel
    // stored anything.
    EXPECT_EQ(RunModal(again,
                       [&] {
                           Click(again, 2936);
                           Click(again, IDCANCEL);
                       }),
              IDCANCEL);
    EXPECT_TRUE(L().config.GetHideVideo());
}

// The dialog is created modeless so that its Show and Read methods can be called directly on live
// controls. It therefore has to be destroyed by hand at the end.
TEST_F(EngineeringDialogsTest, PolicyBitsComeFromTheBoxesAndHintPairsExcludeEachOther) {
    CDlgPrivateSetting dialog(nullptr);
    ASSERT_TRUE(dialog.Create(CDlgPrivateSetting::kTemplate, nullptr));
    dialog.ShowPolicy(0xFFC00005u);
    EXPECT_TRUE(Ticked(dialog, 2810) && Ticked(dialog, 2806));
    EXPECT_FALSE(Ticked(dialog, 2813));
    // The argument of ReadPolicy is the old word: it supplies the bits that have no box, 22 to 31,
    // while bits 0 to 21 come from the boxes.
    EXPECT_EQ(dialog.ReadPolicy(0xFFC00005u), 0xFFC00005u);
    Click(dialog, 2810);  // bit 0 off
    Click(dialog, 2942);  // bit 21 on
    // The boxes now hold bit 2 and bit 21, which is 0x200004. With an old word of all ones the
    // result is 0xFFE00004, so set low bits of the argument are replaced, not merged.
    EXPECT_EQ(dialog.ReadPolicy(0xFFFFFFFFu), 0xFFC00004u | (1u << 21)) << "bits 22 to 31 kept";
    EXPECT_EQ(dialog.ReadPolicy(0), 0x4u | (1u << 21));

    dialog.ShowHints(0xA503u);  // both boxes of the first pair
    EXPECT_TRUE(Ticked(dialog, 1050) && Ticked(dialog, 1051));
    // The hints split in the same way: the low byte comes from the boxes and the high byte, 0xA5
    // here, from the argument. ShowHints can tick both boxes of a pair, so ReadHints has to settle
    // the conflict: 0x03 becomes 0x01.
    EXPECT_EQ(dialog.ReadHints(0xA503u), 0xA501u) << "the first box of a pair wins";
    // Ticking one box of a pair clears its partner at once.
    dialog.ShowHints(0x1);
    Click(dialog, 1051);
    EXPECT_FALSE(Ticked(dialog, 1050));
    Click(dialog, 1055);
    Click(dialog, 1054);
    EXPECT_TRUE(Ticked(dialog, 1054));
    EXPECT_FALSE(Ticked(dialog, 1055));
    Click(dialog, 1057);
    // Boxes 1051, 1054 and 1057 are left ticked and give 0x86, so with the high byte kept the
    // result is 0xFF86.
    EXPECT_EQ(dialog.ReadHints(0xFF00u), 0xFF00u | 0x2u | 0x4u | 0x80u);
    dialog.DestroyWindow();
}

TEST_F(EngineeringDialogsTest, PTZPointPollsUntilAPositionArrivesAndMovesTheTickedAxes) {
    // The virtual clock is set up before the dialog, so the polling timer runs on test time and no
    // real seconds pass.
    zplat::VirtualClock clock(1000);
    L().active.camera = 5;
    // The axis bits are 1, 2 and 4. Capability 3 enables the first two tick boxes, 2908 and 2910,
    // and leaves 2912 disabled. The value fields stay disabled until their box is ticked.
    L().exInfo.axes[5] = 1 | 2;
    EXPECT_EQ(GetActivePTZCapability(), 3);
    CDlgPTZPos dialog(nullptr);
    ASSERT_TRUE(dialog.Create(CDlgPTZPos::kTemplate, nullptr));
    EXPECT_TRUE(Enabled(dialog, 2908) && Enabled(dialog, 2910));
    EXPECT_FALSE(Enabled(dialog, 2912));
    EXPECT_FALSE(Enabled(dialog, 2907) || Enabled(dialog, 2909) || Enabled(dialog, 2911));
    ExpectRendered(dialog, 130, 88);
    auto advance = [&](uint32_t ms) {
        // Moving the clock only makes timers due; pumping the messages lets the dialog act on
        // them.
        clock.Advance(ms);
        admintest::Pump();
    };
    advance(100);
    ASSERT_EQ(L().online.ptz.size(), 1u);
    EXPECT_EQ(L().online.ptz[0].camera, 5u);
    EXPECT_EQ(L().online.ptz[0].mode, 1);
    // Mode 1 asks for the position. The last number is the axis mask, here the camera's capability
    // of 3.
    EXPECT_EQ(L().online.ptz[0].position, (PTZPosInfo{0, 0, 0, 3}));
    advance(5000);
    EXPECT_EQ(L().online.ptz.size(), 2u);
    // Another camera's position changes nothing; the active camera's fills its valid axes and ends
    // the polling.
    const PTZPosInfo other{7, 7, 7, 7};
    L().online.OnCameraGetPTZPos(6, &other);
    EXPECT_EQ(dialog.GetDlgItemText(2907), L"");
    // Mask 5 marks the first and third values as valid, so 2907 and 2911 are filled and 2909 stays
    // blank. The third is shown although the camera's capability lacks that axis.
    const PTZPosInfo reply{120, 0, 350, 1 | 4};
    L().online.OnCameraGetPTZPos(5, &reply);
    EXPECT_EQ(dialog.GetDlgItemText(2907), L"120");
    EXPECT_EQ(dialog.GetDlgItemText(2909), L"");
    EXPECT_EQ(dialog.GetDlgItemText(2911), L"350");
    advance(10000);
    EXPECT_EQ(L().online.ptz.size(), 2u);

    // OK with nothing ticked sends nothing; a ticked axis is sent and read back 2 s later.
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(L().online.ptz.size(), 2u);
    Click(dialog, 2908);
    EXPECT_TRUE(Enabled(dialog, 2907));
    dialog.SetDlgItemText(2907, L"200");
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ASSERT_EQ(L().online.ptz.size(), 3u);
    EXPECT_EQ(L().online.ptz[2].mode, 2);
    // Mode 2 moves the camera. Mask 1 names only the ticked axis, and the third value goes out as
    // 0 although its field still shows 350.
    EXPECT_EQ(L().online.ptz[2].position, (PTZPosInfo{200, 0, 0, 1}));
    EXPECT_NE(dialog.m_hWnd, nullptr) << "stays open";
    advance(2000);
    ASSERT_EQ(L().online.ptz.size(), 4u);
    EXPECT_EQ(L().online.ptz[3].mode, 1);
    dialog.DestroyWindow();
    L().online.OnCameraGetPTZPos(5, &reply);  // closed: goes nowhere
}

// Capability 0, when no camera is active, is treated as unknown, so all three boxes are enabled.
// There is nobody to send to: OK closes the dialog with an axis ticked, whereas with an active
// camera it stays open.
TEST_F(EngineeringDialogsTest, PTZPointWithoutAnActiveCameraOffersEveryAxisAndOKCloses) {
    L().exInfo.axes[5] = 1;
    EXPECT_EQ(GetActivePTZCapability(), 0);
    CDlgPTZPos dialog(nullptr);
    const INT_PTR result = RunModal(dialog, [&] {
        EXPECT_TRUE(Enabled(dialog, 2908) && Enabled(dialog, 2910) && Enabled(dialog, 2912));
        Click(dialog, 2912);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(L().online.ptz.empty());
}

TEST_F(EngineeringDialogsTest, ConnectionTypeStoresTheChosenRadioOrNothing) {
    const struct {
        int stored;
        int click;  // 0: none
        int expected;
    } cases[] = {{1, 0, 1}, {2, 0, 2}, {1, 2799, 2}, {2, 2798, 1}, {0, 0, 0}};
    for (const auto& c : cases) {
        L().config.SetConnectType(c.stored);
        CDlgConnectSetting dialog(nullptr);
        RunModal(dialog, [&] {
            EXPECT_EQ(Ticked(dialog, 2798), c.stored == 1);
            EXPECT_EQ(Ticked(dialog, 2799), c.stored == 2);
            if (c.click != 0)
                Click(dialog, c.click);
            if (c.stored == 0)
                ExpectRendered(dialog, 130, 56);
            Click(dialog, IDOK);
        });
        EXPECT_EQ(L().config.GetConnectType(), c.expected) << c.stored << " " << c.click;
    }
}

// Opening sends the query, and the controls stay disabled until camera 5 answers, so no output can
// be set from values the camera never reported. Camera 6's answer must not enable them.
TEST_F(EngineeringDialogsTest, DigitalOutputWaitsForItsCamerasAnswer) {
    CDlgControlDO dialog(5, nullptr);
    ASSERT_TRUE(dialog.Create(CDlgControlDO::kTemplate, nullptr));
    EXPECT_EQ(L().online.calls, (std::vector<std::pair<char, uint32_t>>{{'d', 5}}));
    L().online.OnCameraQueryControlDO(6, true, 30);
    for (int id : {2837, 2838, 2839})
        EXPECT_FALSE(Enabled(dialog, id)) << id;
    L().online.OnCameraQueryControlDO(5, true, 30);
    for (int id : {2837, 2838, 2839})
        EXPECT_TRUE(Enabled(dialog, id)) << id;
    EXPECT_TRUE(Ticked(dialog, 2837));
    EXPECT_EQ(dialog.GetDlgItemText(2838), L"30");
    ExpectRendered(dialog, 170, 50);
    // An empty duration sends nothing. Once 45 is entered and the box is unticked, one request
    // goes out with camera 5, state 0 and duration 45.
    dialog.SetDlgItemText(2838, L"");
    Click(dialog, 2839);
    EXPECT_TRUE(L().online.setDO.empty());
    dialog.SetDlgItemText(2838, L"45");
    Click(dialog, 2837);
    Click(dialog, 2839);
    EXPECT_EQ(L().online.setDO, (std::vector<std::tuple<uint32_t, int, int>>{{5, 0, 45}}));
    EXPECT_NE(dialog.m_hWnd, nullptr);
    dialog.DestroyWindow();
    L().online.OnCameraQueryControlDO(5, false, 1);
}

TEST_F(EngineeringDialogsTest, TraceMasksRoundTripAndTheLocalPlaybackBoxIsKept) {
    CDlgDebugPrint dialog(nullptr);
    RunModal(dialog, [&] {
        // Each mask has its own group of boxes. The clicks below turn 0x2 into 0x3, 0x101 into
        // 0x103 and 0x5 into 0x1, which ties 2776 to bit 0, 2778 to bit 1 and 2663 to bit 2 of
        // their masks.
        const TraceMasks masks{0x2, 0x101, 0x5};
        dialog.ShowMasks(masks);
        EXPECT_FALSE(Ticked(dialog, 2776));
        EXPECT_TRUE(Ticked(dialog, 2777));
        EXPECT_TRUE(Ticked(dialog, 2786) && Ticked(dialog, 2785));
        EXPECT_FALSE(Ticked(dialog, 2778));
        EXPECT_TRUE(Ticked(dialog, 2656) && Ticked(dialog, 2663));
        EXPECT_EQ(dialog.ReadMasks(), masks);
        Click(dialog, 2776);
        Click(dialog, 2778);
        Click(dialog, 2663);
        EXPECT_EQ(dialog.ReadMasks(), (TraceMasks{0x3, 0x103, 0x1}));
        // Bits without a box are dropped.
        dialog.ShowMasks({0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu});
        // The groups have 2, 9 and 3 boxes, so a full word comes back as 0x3, 0x1FF and 0x7.
        EXPECT_EQ(dialog.ReadMasks(), (TraceMasks{0x3, 0x1FF, 0x7}));
        EXPECT_FALSE(Ticked(dialog, 2504));
        ExpectRendered(dialog, 238, 172);
        Click(dialog, 2504);
        Click(dialog, IDOK);
    });
    // A new dialog object shows the tick, so OK keeps the choice outside the dialog. The third one
    // proves that clearing it is kept too.
    CDlgDebugPrint again(nullptr);
    RunModal(again, [&] {
        EXPECT_TRUE(Ticked(again, 2504));
        Click(again, 2504);
        Click(again, IDOK);
    });
    CDlgDebugPrint third(nullptr);
    RunModal(third, [&] {
        EXPECT_FALSE(Ticked(third, 2504));
        Click(third, IDCANCEL);
    });
}

// Each click logs a line and sends its request, even when repeated. Replies are logged by kind and
// not by camera: those of cameras 9 and 7 count although the dialog was opened for 5.
TEST_F(EngineeringDialogsTest, TunnelLogsEachQueryAndEachKnownReply) {
    CDlgIntranetTunnel dialog(5, nullptr);
    ASSERT_TRUE(dialog.Create(CDlgIntranetTunnel::kTemplate, nullptr));
    Click(dialog, 2971);
    Click(dialog, 2971);
    Click(dialog, 2972);
    Click(dialog, 2974);
    Click(dialog, 2975);
    EXPECT_EQ(L().cameras.queries, (std::vector<std::pair<char, uint32_t>>{{'m', 5}, {'m', 5}, {'n', 5}}));
    ASSERT_EQ(L().online.commands.size(), 2u);
    EXPECT_EQ(L().online.commands[0].first, 5u);
    EXPECT_EQ(L().online.commands[0].second.cls, 0x80001000u);
    EXPECT_EQ(L().online.commands[1].second.cls, 0x80000800u);
    EXPECT_EQ(L().online.commands[1].second.params[3], 0u);
    L().cameras.OnCameraGetMailInfo(9, nullptr);
    L().cameras.OnCameraGetNTPInfo(5, nullptr);
    OnlineCommandParam reply;
    // An Extend Cap request, 0x80001000, is answered with 0x80002000, while LED Info uses
    // 0x80000800 both ways. The request's own class and 0x1 therefore add no line, nor does a null
    // parameter, which leaves five sent and four received.
    for (uint32_t cls : {0x80002000u, 0x80000800u, 0x80001000u, 0x1u}) {
        reply.cls = cls;
        L().online.OnCameraOnlineCommand(7, &reply);
    }
    L().online.OnCameraOnlineCommand(5, nullptr);
    EXPECT_EQ(Lines(dialog.GetLog()),
              (std::vector<std::wstring>{
                  L"发送查询邮件设定指令(0x19)", L"发送查询邮件设定指令(0x19)", L"发送查询NTP设定指令(0x1C)",
                  L"发送查询Extend Cap指令(0x80001000)", L"发送查询LED Info指令(0x80000800)",
                  L"收到查询邮件设定指令回应(0x99)", L"收到查询NTP设定指令回应(0x9C)",
                  L"收到查询Extend Cap指令回应(0x80002000)", L"收到查询LED Info指令回应(0x80000800)"}));
    ExpectRendered(dialog, 308, 166);
    dialog.DestroyWindow();
    L().cameras.OnCameraGetMailInfo(5, nullptr);
}

}  // namespace
