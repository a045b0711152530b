// The thermal camera's settings: numbers read in tenths, the enabling before and after an answer,
// and the record sent.
#include <QImage>

#include "app/dialogs/admin/DlgTmalCtl.h"
#include "app/dialogs/admin/tests/AdminFixture.h"
#include "platform/ui/controls.h"

namespace {

using admintest::AdminFixture;

TEST(ThermalDialog, NumbersAreReadInTenthsCutTowardZero) {
    // 35.07 is 350.7 tenths and becomes 350, and -3.56 becomes -35, not -36. Blanks around a
    // number are accepted, but text after it, a comma or a full-width digit is not. An exponent is
    // read, so 1e1 gives 100, while 9e99 is refused as it does not fit 32 bits.
    const struct {
        const wchar_t* text;
        std::optional<int32_t> tenths;
    } cases[] = {{L"35.07", 350},        {L"35.1", 351},           {L"35.0", 350},
                 {L"12 ", 120},          {L"12abc", std::nullopt}, {L"", std::nullopt},
                 {L"  ", std::nullopt},  {L"-3.56", -35},          {L" 7", 70},
                 {L"1e1", 100},          {L"inf", std::nullopt},   {L"9e99", std::nullopt},
                 {L"3,5", std::nullopt}, {L"２", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(ParseTenths(c.text), c.tenths) << WideToUtf8(c.text);
}

TEST(ThermalDialog, TenthsShowWithOneDecimalPoint) {
    EXPECT_EQ(FormatTenths(351), L"35.1");
    // -5 / 10 is 0 in integer division and loses the sign, so the minus has to be written
    // separately for values between -9 and -1.
    EXPECT_EQ(FormatTenths(-5), L"-0.5");
    EXPECT_EQ(FormatTenths(0), L"0.0");
    EXPECT_EQ(FormatTenths(1200), L"120.0");
}

class ThermalDialogTest : public AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        // The camera has to be active before a dialog opens, because with 0 it closes at once.
        L().active.camera = 6;
        // Records the text and answers OK without a real box. The hook captures the fixture, so
        // TearDown has to clear it before the fixture goes.
        zui::SetMessageBoxHook([this](const std::wstring& text, const std::wstring&, UINT) {
            messages.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override {
        zui::SetMessageBoxHook({});
        AdminFixture::TearDown();
    }
    static ServerConn::IntraTMALInfo Record() {
        ServerConn::IntraTMALInfo info;
        info.a = 400;
        // The field is unsigned, so -5.2 travels as the two's complement of -52. The dialog must
        // read it back as signed to show "-5.2".
        info.b = static_cast<uint32_t>(-52);
        info.c = 30;
        info.d = 2;
        info.e = 385;
        // The shift binds tighter than the or, so the value is 1 + 768 = 769. The low bit ticks
        // 3002 and the 3 above the low byte ticks 2997.
        info.f = 1 | 3 << 8;  // automatic, combined palette
        return info;
    }
    void Answer(uint32_t camera, const ServerConn::IntraTMALInfo* info) {
        L().cameras.Raise<ICameraCtlTMALInfoSink, &ICameraCtlTMALInfoSink::OnCameraCtlTMALInfo, uint32_t,
                          const void*>(camera, info);
    }
    static bool Enabled(CDialog& dialog, int id) { return dialog.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    // The edits are locked through the ES_READONLY style, so the state is read from the style bits
    // and not from the enabled state.
    static bool ReadOnly(CDialog& dialog, int id) {
        return (dialog.GetDlgItem(id)->GetStyle() & ES_READONLY) != 0;
    }
    static bool Ticked(CDialog& dialog, int id) {
        return static_cast<CButton*>(dialog.GetDlgItem(id))->GetCheck() != 0;
    }
    // Setting the check sends no click to the dialog. A test that needs the dialog to react calls
    // Click afterwards.
    static void Tick(CDialog& dialog, int id, bool on) {
        static_cast<CButton*>(dialog.GetDlgItem(id))->SetCheck(on ? 1 : 0);
    }
    // Sends just the notification and does not toggle a check box, so Tick has to come first.
    static void Click(CDialog& dialog, int id) {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }

    std::vector<std::wstring> messages;
};

TEST_F(ThermalDialogTest, WithoutAnActiveCameraItClosesAtOnce) {
    L().active.camera = 0;
    CDlgTmalCtl dialog(nullptr);
    // DoModal is called directly because the dialog ends before a test body could run in it. No
    // query may have gone out either.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(L().cameras.queries.empty());
}

TEST_F(ThermalDialogTest, OnlyGetIsUsableUntilItsCamerasAnswerFillsTheControls) {
    CDlgTmalCtl dialog(nullptr);
    const std::wstring file = Utf8ToWide((root_ / "thermal.png").string());
    RunModal(dialog, [&] {
        // Opening the dialog asks camera 6 for its settings once, with no click on the get button.
        EXPECT_EQ(L().cameras.queries, (std::vector<std::pair<char, uint32_t>>{{'t', 6}}));
        EXPECT_TRUE(Enabled(dialog, 2989));
        for (const int id : {2633, 3002, 2995, 2996, 2997, 2998, 2999, 3000, 3001})
            EXPECT_FALSE(Enabled(dialog, id)) << id;
        for (const int id : {2990, 2991, 2992, 2994})
            EXPECT_TRUE(ReadOnly(dialog, id)) << id;
        // Another camera's answer, or an empty one, changes nothing.
        const ServerConn::IntraTMALInfo record = Record();
        // The camera is compared with the dialog's own and the record with null. In both cases the
        // dialog stays unloaded.
        Answer(7, &record);
        Answer(6, nullptr);
        EXPECT_FALSE(dialog.IsLoaded());

        Answer(6, &record);
        EXPECT_TRUE(dialog.IsLoaded());
        EXPECT_EQ(dialog.GetDlgItemText(2990), L"40.0");
        EXPECT_EQ(dialog.GetDlgItemText(2991), L"-5.2");
        EXPECT_EQ(dialog.GetDlgItemText(2992), L"3.0");
        EXPECT_EQ(dialog.GetDlgItemText(2994), L"38.5");
        EXPECT_TRUE(Ticked(dialog, 3002));
        EXPECT_TRUE(Ticked(dialog, 2997));
        EXPECT_FALSE(Ticked(dialog, 2995));
        EXPECT_TRUE(Ticked(dialog, 3001));
        EXPECT_TRUE(Enabled(dialog, 2633));
        // Automatic range: the range edits stay read-only until 3002 is cleared.
        EXPECT_TRUE(ReadOnly(dialog, 2990));
        // The automatic range locks 2990 and 2991 alone. The distance edit opens with the answer.
        EXPECT_FALSE(ReadOnly(dialog, 2992));
        Tick(dialog, 3002, false);
        Click(dialog, 3002);
        EXPECT_FALSE(ReadOnly(dialog, 2990));
        EXPECT_FALSE(ReadOnly(dialog, 2991));
        Tick(dialog, 3002, true);
        Click(dialog, 3002);
        EXPECT_TRUE(ReadOnly(dialog, 2991));
        EXPECT_TRUE(zui::SaveWindowPng(dialog.m_hWnd, file));
        dialog.OnCancel();
    });
    const QImage image(QString::fromStdWString(file));
    // 230 * 3 / 2 is 345, and 206 * 13 / 8 is 334.75, cut to 334.
    EXPECT_EQ(image.width(), 230 * 3 / 2);
    EXPECT_EQ(image.height(), 206 * 13 / 8);
}

TEST_F(ThermalDialogTest, SetChecksInOrderAndSendsTheRecord) {
    CDlgTmalCtl dialog(nullptr);
    RunModal(dialog, [&] {
        const ServerConn::IntraTMALInfo record = Record();
        Answer(6, &record);
        // In the first row 35.07 and 35.0 both read as 350 tenths, so the lower limit is not below
        // the upper one and the set is refused. The next four rows spoil one edit each, from top
        // to bottom. The last row is valid and comes last, so its record is still there after the
        // loop.
        const struct {
            const wchar_t *upper, *lower, *distance, *threshold;
            const wchar_t* message;  // null: sent
        } cases[] = {{L"35.07", L"35.0", L"1", L"1", L"关注温度下限值应该小于上限值"},
                     {L"x", L"1", L"1", L"1", L"关注温度上限值无效"},
                     {L"5", L"", L"1", L"1", L"关注温度下限值无效"},
                     {L"5", L"1", L"12abc", L"1", L"距离参数无效"},
                     {L"5", L"1", L"1", L"", L"报警温度阈值无效"},
                     {L"35.1", L"35.0", L"12 ", L"-2.5", nullptr}};
        for (const auto& c : cases) {
            messages.clear();
            // Emptied for each case, so the checks below see what this click alone sent.
            L().cameras.tmalSets.clear();
            dialog.SetDlgItemText(2990, c.upper);
            dialog.SetDlgItemText(2991, c.lower);
            dialog.SetDlgItemText(2992, c.distance);
            dialog.SetDlgItemText(2994, c.threshold);
            Click(dialog, 2633);
            if (c.message != nullptr) {
                // Comparing the full list proves that one message came up and the checks stopped
                // there.
                EXPECT_EQ(messages, std::vector<std::wstring>{c.message});
                EXPECT_TRUE(L().cameras.tmalSets.empty());
            } else {
                EXPECT_TRUE(messages.empty());
                EXPECT_EQ(L().cameras.tmalSets.size(), 1u);
            }
        }
        // Guards the index without leaving the lambda, so the dialog is still cancelled at the end
        // when the count is wrong.
        if (L().cameras.tmalSets.size() == 1) {
            const ServerConn::IntraTMALInfo& sent = L().cameras.tmalSets[0];
            EXPECT_EQ(sent.reserved, 1u);
            // 35.1 and 35.0 are one tenth apart, 351 against 350, which is enough.
            EXPECT_EQ(sent.a, 351u);
            EXPECT_EQ(sent.b, 350u);
            EXPECT_EQ(sent.c, 120u);
            // The ticks have not been touched since the answer, so this value and the palette bits
            // come back as they arrived.
            EXPECT_EQ(sent.d, 2);
            EXPECT_EQ(int32_t(sent.e), -25);
            EXPECT_EQ(sent.f, 1 | 3 << 8);
        }
        // No palette ticked sends the rainbow one; no alarm radio sends none.
        for (const int id : {2995, 2996, 2997, 2998, 2999, 3000, 3001})
            Tick(dialog, id, false);
        Tick(dialog, 3002, false);
        // The edits still hold the last valid texts, so the checks pass again. The list was not
        // emptied, so this record is the second.
        Click(dialog, 2633);
        EXPECT_EQ(L().cameras.tmalSets.size(), 2u);
        if (L().cameras.tmalSets.size() == 2) {
            EXPECT_EQ(L().cameras.tmalSets[1].d, 0);
            // Clearing 3002 removes the low bit, and the missing palette is replaced by 1 in the
            // upper byte, which gives 256.
            EXPECT_EQ(L().cameras.tmalSets[1].f, 1 << 8);
        }
        // A successful set keeps the dialog open for further changes.
        EXPECT_TRUE(dialog.IsWindowVisible());
        dialog.OnCancel();
    });
}

}  // namespace
