// The system page inside the local-settings frame, over the program's composition root; the PTZ
// keyboard's port is a pseudo-terminal read by the real serial reader.
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/devices/IPelcoManage.h"
#include "app/dialogs/admin/LocalSettings.h"
#include "app/dialogs/main/DlgSystemSetting.h"
#include "app/dialogs/main/tests/MainWindowFixture.h"
#include "app/model/live/IPelcoPTZCtlMan.h"
#include "app/model/live/PelcoPTZCtlMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/text/LangText.h"
#include "platform/serial.h"
#include "platform/ui/gdi.h"

namespace {

// Holds the settings frame that hosts the page under test. The tests write the configuration, open
// the page, work its controls by id, and read the configuration back after Apply.
class SystemSettingTest : public mainwindowtest::MainWindowFixture {
protected:
    // The reader factory is set before the base fixture starts and taken out after the base has
    // ended, so it is there for the whole time in which the program's managers exist.
    void SetUp() override {
        // The program's reader, as its start-up installs it.
        SetPelcoReaderFactory({[] { return PelcoMan::CreatePelcoManage(); },
                               [](PelcoMan::IPelcoManage* reader) { PelcoMan::ReleasePelcoManage(reader); }});
        MainWindowFixture::SetUp();
        config_ = GetConfigSettingMan();
        ASSERT_NE(config_, nullptr);
    }
    void TearDown() override {
        // The window is destroyed before its C++ object, and both go while the base fixture's
        // managers still exist.
        if (frame_ != nullptr)
            frame_->DestroyWindow();
        frame_.reset();
        MainWindowFixture::TearDown();
        SetPelcoReaderFactory({});
    }
    // Builds a fresh frame with a new page, which reads the configuration as it is at that moment.
    // A second call destroys the first frame, so page references from earlier calls must not be
    // used afterwards.
    CDlgSystemSetting& Open() {
        if (frame_ != nullptr)
            frame_->DestroyWindow();
        frame_ = std::make_unique<CDlgLocalSetting>(nullptr, std::make_unique<CDlgSystemSetting>(nullptr));
        EXPECT_TRUE(frame_->Create(CDlgLocalSetting::kTemplate, nullptr));
        // The cast holds because the pane at kSystem is the page handed to the frame's
        // constructor.
        return *static_cast<CDlgSystemSetting*>(frame_->GetPane(CDlgLocalSetting::kSystem));
    }
    // A check box gets its new state before the click is sent, since the page's handler finds the
    // box already changed. For radios and push buttons `check` has no effect.
    static void Click(CDlgSystemSetting& page, int id, UINT check) {
        if (auto* box = dynamic_cast<CZkCheckBox*>(page.GetDlgItem(id)))
            box->SetCheck(check);
        page.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    // An id that is neither a check box nor a radio, or that does not exist, counts as not
    // checked.
    static bool Checked(CDlgSystemSetting& page, int id) {
        if (auto* box = dynamic_cast<CZkCheckBox*>(page.GetDlgItem(id)))
            return box->m_nCheck == 1;
        auto* radio = dynamic_cast<CZkRadio*>(page.GetDlgItem(id));
        return radio != nullptr && radio->m_nCheck == 1;
    }
    static bool Enabled(CDlgSystemSetting& page, int id) {
        return page.GetDlgItem(id)->IsWindowEnabled() != FALSE;
    }

    IConfigSettingMan* config_ = nullptr;
    std::unique_ptr<CDlgLocalSetting> frame_;
};

// The time's label holds its whole text and ends before the time edit, which keeps its template
// place (the page attaches it unskinned).
TEST_F(SystemSettingTest, TheShutdownTimeLabelHoldsItsTextBesideTheTimeEdit) {
    CDlgSystemSetting& page = Open();
    CWnd* label = page.GetDlgItem(2844);
    CRect text(0, 0, 0, 0), place, edit;
    label->GetWindowRect(&place);
    page.GetDlgItem(2845)->GetWindowRect(&edit);
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    // The text is measured in the label's own font; with the context's default font the width
    // would say nothing about the label.
    const HGDIOBJ old = dc.SelectObject(label->GetFont());
    // DT_CALCRECT only fills in the rectangle and draws nothing.
    dc.DrawText(GetLangText(L"IDS_SHUTDOWNTIME"), &text, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    dc.SelectObject(old);
    // An empty text would pass the width comparison below without proving anything.
    EXPECT_GT(text.Width(), 0);
    EXPECT_LE(text.Width(), place.Width());
    EXPECT_LE(place.right, edit.left);
}

TEST_F(SystemSettingTest, OnceAndDailyExcludeEachOtherAndApplyStoresModeAndTime) {
    // The start values show that the page loads them: 3600 seconds appear as one o'clock, shutdown
    // mode 2 checks 2843 and renderer 3 checks 2921.
    config_->SetPlanShutdown(2, 3600);
    config_->SetDirectShowMode(3);
    config_->SetSessionModeBit1(true);
    CDlgSystemSetting& page = Open();
    EXPECT_TRUE(Checked(page, 2843));
    EXPECT_FALSE(Checked(page, 2848));
    EXPECT_TRUE(Checked(page, 2921));
    EXPECT_FALSE(Checked(page, 2919));
    EXPECT_TRUE(Checked(page, 2935));
    SYSTEMTIME shown{};
    page.TimeEdit().GetTime(&shown);
    EXPECT_EQ(shown.wHour, 1);

    Click(page, 2848, 1);
    EXPECT_FALSE(Checked(page, 2843));
    SYSTEMTIME time = shown;
    time.wHour = 13;
    time.wMinute = 45;
    time.wSecond = 30;
    page.TimeEdit().SetTime(time);
    Click(page, 2919, 1);
    EXPECT_FALSE(Checked(page, 2921));
    ASSERT_TRUE(page.Apply());
    // Both start at -1, a value the page does not store, so an output left untouched would fail
    // the checks.
    int mode = -1, seconds = -1;
    config_->GetPlanShutdown(mode, seconds);
    EXPECT_EQ(mode, 1);
    // 13:45:30 is stored as seconds since midnight, 49530.
    EXPECT_EQ(seconds, 13 * 3600 + 45 * 60 + 30);
    EXPECT_EQ(config_->GetDirectShowMode(), 1);

    Click(page, 2843, 1);
    EXPECT_FALSE(Checked(page, 2848));
    // Unchecking the box that was just checked leaves both off, which Apply stores as mode 0, no
    // planned shutdown.
    Click(page, 2843, 0);
    ASSERT_TRUE(page.Apply());
    config_->GetPlanShutdown(mode, seconds);
    EXPECT_EQ(mode, 0);

    // A stored renderer other than 2 or 3 shows the system default.
    config_->SetDirectShowMode(1);
    CDlgSystemSetting& again = Open();
    EXPECT_TRUE(Checked(again, 2919));
}

// Listing the ports leaves each device as another program set it up.
TEST_F(SystemSettingTest, ListingThePortsKeepsTheirSettings) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios before{};
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    // Line mode and echo are what a program switches off when it sets a port up for raw bytes, so
    // an intrusion by the listing would show in these flags.
    before.c_lflag |= ICANON | ECHO;
    cfsetispeed(&before, B19200);
    cfsetospeed(&before, B19200);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &before), 0);
    // The settings are read back because the terminal may not take over each value exactly as it
    // was asked.
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    zplat::SetCommDevice(5, ttyname(slave));

    CDlgSystemSetting& page = Open();
    std::vector<std::wstring> listed;
    for (int item = 0; item < page.PortList().GetCount(); ++item) {
        std::wstring text;
        page.PortList().GetItemText(item, text);
        listed.push_back(text);
    }
    EXPECT_NE(std::find(listed.begin(), listed.end(), L"COM5"), listed.end());
    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(cfgetispeed(&after), cfgetispeed(&before));
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    // The port's mapping is removed before the terminal closes, so later tests do not find a dead
    // device under this number.
    zplat::SetCommDevice(5, "");
    close(slave);
    close(master);
}

TEST_F(SystemSettingTest, TheOpenKeyboardsPortIsListedSelectedAndClosable) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    zplat::SetCommDevice(3, ttyname(slave));
    IPelcoPTZCtlMan* keyboard = GetPelcoPTZCtlMan();
    ASSERT_NE(keyboard, nullptr);
    // The keyboard's port is opened before the page, so the page has to list and select a port
    // that is in use.
    ASSERT_TRUE(keyboard->Open(3));

    CDlgSystemSetting& page = Open();
    CZkWComboBox& ports = page.PortList();
    ASSERT_GE(ports.GetCurSel(), 0);
    std::wstring text;
    ports.GetItemText(ports.GetCurSel(), text);
    EXPECT_EQ(text, L"COM3");
    EXPECT_EQ(ports.GetItemData(ports.GetCurSel()), 3u);
    // 2873 opens and 2874 closes the port, and exactly one of them is enabled while a port is
    // selected.
    EXPECT_FALSE(Enabled(page, 2873));
    EXPECT_TRUE(Enabled(page, 2874));

    Click(page, 2874, 0);
    // IsOpen gives the number of the open port, or -1 when none is open.
    EXPECT_EQ(keyboard->IsOpen(), -1);
    EXPECT_TRUE(Enabled(page, 2873));
    EXPECT_FALSE(Enabled(page, 2874));
    // The automatic start is stored with the port selected in the list, although the keyboard is
    // closed at this moment.
    Click(page, 2877, 1);
    ASSERT_TRUE(page.Apply());
    bool autoRun = false;
    int port = -1;
    config_->GetAutoRunPelco(autoRun, port);
    EXPECT_TRUE(autoRun);
    EXPECT_EQ(port, 3);
    Click(page, 2873, 0);
    EXPECT_EQ(keyboard->IsOpen(), 3);
    keyboard->Close();

    // Nothing chosen: Open stays disabled and the stored port becomes 0.
    ports.SetCurSel(-1);
    page.UpdatePortButtons();
    EXPECT_FALSE(Enabled(page, 2873));
    ASSERT_TRUE(page.Apply());
    config_->GetAutoRunPelco(autoRun, port);
    EXPECT_EQ(port, 0);
    zplat::SetCommDevice(3, "");
    close(master);
    close(slave);
}

}  // namespace
