// The camera's service console: unlocking, commands sent and cut, answers shown, and closing.
#include <QImage>

#include "app/config/ZelkRegister.h"
#include "app/dialogs/admin/DlgLinuxTestCmd.h"
#include "app/dialogs/admin/tests/AdminFixture.h"
#include "app/dialogs/testing/TreeListing.h"
#include "serverconn/IntraCmd.h"

namespace {

using admintest::AdminFixture;

TEST(TestConsole, ACommandIsCutAfterTheLastWholeCharacterThatFits) {
    // The limit is 1024 bytes of UTF-8, and 中 takes three. After 1023 letters it would end at byte
    // 1026, so it is dropped whole and 1023 bytes remain. After 1021 letters it ends exactly at
    // 1024 and is kept.
    const struct {
        std::wstring text;
        size_t length;
    } cases[] = {{L"status", 6},
                 {std::wstring(1024, L'a'), 1024},
                 {std::wstring(1025, L'a'), 1024},
                 {std::wstring(1023, L'a') + L"中", 1023},
                 {std::wstring(1021, L'a') + L"中", 1024}};
    for (const auto& c : cases) {
        const ServerConn::IntraTestCommand command = MakeTestCommand(c.text);
        EXPECT_EQ(command.length, c.length) << c.text.size();
        // The text is built from the stated length, so the comparison does not rely on a
        // terminator.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(command.text.data()), command.length),
                  WideToUtf8(c.text).substr(0, c.length));
    }
}

class TestConsoleDialog : public AdminFixture {
protected:
    // Collects the transcript's texts in the order of the visit and drops the other two values the
    // visitor receives.
    std::vector<std::wstring> Lines() {
        std::vector<std::wstring> lines;
        VisitTree(dialog.GetTranscript(), [&](int, int, const std::wstring& text) { lines.push_back(text); });
        return lines;
    }
    // Types the text into the edit, which takes the focus, and presses Enter.
    void Enter(int edit, const std::wstring& text) {
        // The dialog decides what Enter means by the edit that has the focus, so the focus is set
        // and the messages are pumped before IDOK is sent.
        dialog.SetDlgItemText(edit, text);
        dialog.GetDlgItem(edit)->SetFocus();
        admintest::Pump();
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    // The text is copied without a bounds check and has to fit the record. The length is a
    // separate argument so that a test can state one shorter or longer than the text.
    static ServerConn::IntraTestCommand Answer(const std::string& text, uint32_t length) {
        ServerConn::IntraTestCommand answer;
        std::copy(text.begin(), text.end(), answer.text.begin());
        answer.length = length;
        return answer;
    }
    // The record travels as an untyped pointer, and null is passed on as it is, so a test can also
    // deliver an answer without a record.
    void Answer(uint32_t camera, const ServerConn::IntraTestCommand* answer) {
        L().cameras.Raise<ICameraGetLinuxTestCmdSink, &ICameraGetLinuxTestCmdSink::OnCameraGetLinuxTestCmd,
                          uint32_t, const void*>(camera, answer);
    }

    CDlgLinuxTestCmd dialog{4, nullptr};
};

TEST_F(TestConsoleDialog, UnlocksOnlyWithTheExactTextThenShowsTheCommandLineInItsPlace) {
    RunModal(dialog, [&] {
        CRect commandPlace;
        dialog.GetDlgItem(3003)->GetWindowRect(&commandPlace);
        CRect passwordPlace;
        dialog.GetDlgItem(2515)->GetWindowRect(&passwordPlace);
        // Both edits share one rectangle and one of them is shown at a time, so the command line
        // appears exactly where the password was typed.
        EXPECT_EQ(passwordPlace, commandPlace);
        EXPECT_FALSE(dialog.GetDlgItem(3003)->IsWindowVisible());
        admintest::Pump();
        EXPECT_EQ(CWnd::GetFocus(), dialog.GetDlgItem(2515));

        // An empty entry adds the prompt line, while a wrong one adds the error line. Upper case
        // and a trailing space both count as wrong.
        Enter(2515, L"");
        Enter(2515, L"QARM5203LUN");
        Enter(2515, L"qarm5203lun ");
        EXPECT_TRUE(dialog.IsLocked());
        // Enter on the transcript does nothing.
        dialog.SetDlgItemText(2515, L"qarm5203lun");
        // The right text is in the edit, but the transcript has the focus, so IDOK must leave the
        // console locked.
        dialog.GetTranscript().SetFocus();
        admintest::Pump();
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_TRUE(dialog.IsLocked());
        Enter(2515, L"qarm5203lun");
        EXPECT_FALSE(dialog.IsLocked());
        // Four lines for four entries: the prompt, two errors and the success. The Enter on the
        // transcript left no line.
        EXPECT_EQ(Lines(), (std::vector<std::wstring>{L"请输入密码解锁", L"解锁密码错误,请重新输入",
                                                      L"解锁密码错误,请重新输入", L"密码正确解锁成功"}));
        EXPECT_EQ(dialog.GetDlgItemText(2515), L"");
        EXPECT_FALSE(dialog.GetDlgItem(2515)->IsWindowVisible());
        EXPECT_TRUE(dialog.GetDlgItem(3003)->IsWindowVisible());
        EXPECT_EQ(CWnd::GetFocus(), dialog.GetDlgItem(3003));
        dialog.SendMessage(WM_CLOSE, 0, 0);
    });
    // Unlocked once is not unlocked for the next opening.
    CDlgLinuxTestCmd again(4, nullptr);
    RunModal(again, [&] {
        EXPECT_TRUE(again.IsLocked());
        again.OnCancel();
    });
}

TEST_F(TestConsoleDialog, TheUnlockTextIsASetting) {
    // The dialog is a member and already constructed at this point, so the setting has to be read
    // later than the constructor to take effect.
    ASSERT_TRUE(zelk::CZelkRegister(HKEY_LOCAL_MACHINE, L"Software\\Zelk\\Optivra-11")
                    .WriteString(L"TestCommandUnlock", L"site-code"));
    RunModal(dialog, [&] {
        // Once the setting exists, the built-in text no longer unlocks.
        Enter(2515, L"qarm5203lun");
        EXPECT_TRUE(dialog.IsLocked());
        Enter(2515, L"site-code");
        EXPECT_FALSE(dialog.IsLocked());
        dialog.OnCancel();
    });
}

TEST_F(TestConsoleDialog, SendsCommandsAndShowsTheAnswersOfItsCamera) {
    const std::wstring file = Utf8ToWide((root_ / "console.png").string());
    RunModal(dialog, [&] {
        // Text left in the hidden command line is emptied by the unlock, never sent.
        dialog.SetDlgItemText(3003, L"early");
        Enter(2515, L"qarm5203lun");
        // An empty command line is neither sent nor written to the transcript.
        Enter(3003, L"");
        Enter(3003, L"cat /proc/version");
        EXPECT_EQ(L().cameras.commands, (std::vector<std::string>{"cat /proc/version"}));
        EXPECT_EQ(dialog.GetDlgItemText(3003), L"");

        // The dialog belongs to camera 4. An answer for camera 5, one with length 0 and a null one
        // must leave no line.
        const ServerConn::IntraTestCommand other = Answer("elsewhere", 9);
        Answer(5, &other);
        const ServerConn::IntraTestCommand empty = Answer("ignored", 0);
        Answer(4, &empty);
        Answer(4, nullptr);
        // The length of 9 covers "Linux 3.4" and cuts off the rest of the bytes.
        const ServerConn::IntraTestCommand reply = Answer("Linux 3.4 trailing", 9);
        Answer(4, &reply);
        // A length beyond the record reads no further than its bytes.
        const ServerConn::IntraTestCommand full = Answer(std::string(1024, 'x'), 5000);
        Answer(4, &full);
        // Comparing the full list also proves that the ignored answers and the early text left no
        // trace.
        EXPECT_EQ(Lines(),
                  (std::vector<std::wstring>{L"密码正确解锁成功", L"Put: cat /proc/version",
                                             L"Get: Linux 3.4", L"Get: " + std::wstring(1024, L'x')}));
        EXPECT_TRUE(zui::SaveWindowPng(dialog.m_hWnd, file));
        dialog.OnCancel();
    });
    const QImage image(QString::fromStdWString(file));
    EXPECT_EQ(image.width(), 240 * 3 / 2);
    // 176 * 13 / 8 gives 286 pixels.
    EXPECT_EQ(image.height(), 176 * 13 / 8);
}

TEST_F(TestConsoleDialog, EscapeKeepsItOpenAndClosingCancels) {
    const INT_PTR result = RunModal(dialog, [&] {
        MSG escape{};
        escape.hwnd = dialog.m_hWnd;
        escape.message = WM_KEYDOWN;
        escape.wParam = VK_ESCAPE;
        // The key is handed straight to PreTranslateMessage, because a sent message would go to
        // the window procedure and bypass it. TRUE means the key was consumed, so it cannot close
        // the dialog.
        EXPECT_TRUE(dialog.PreTranslateMessage(&escape));
        EXPECT_TRUE(dialog.IsWindowVisible());
        dialog.SendMessage(WM_CLOSE, 0, 0);
    });
    EXPECT_EQ(result, IDCANCEL);
}

}  // namespace
