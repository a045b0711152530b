// The LAN camera search dialog: the cameras it lists, sorting, logging cameras in with their
// passwords asked once, the search button's readiness and the settings kept on closing.
#include <QTimer>

#include "app/dialogs/admin/DlgCameraSearch.h"
#include "app/dialogs/admin/DlgPassword.h"
#include "app/dialogs/admin/tests/AdminFixture.h"
#include "app/text/LangText.h"
#include "platform/clock.h"

namespace {

using admintest::AdminFixture;

// Tests the network camera search dialog by feeding results into the fake search and reading the
// list, the logins and the settings. Run opens the dialog and, through a modal hook, also answers
// the password prompts it raises. Inside the body, search.Find plays a device answering, the
// dialog's methods or button commands act on the rows, and the fake local server records logins
// and updates. Settings live in the fake config, so what closing stores can be read after Run
// returns. Column gathers one column in row order, which makes both listing and sorting checkable.
std::vector<std::wstring> Column(CListCtrl& list, int column) {
    std::vector<std::wstring> cells;
    for (int row = 0; row < list.GetItemCount(); ++row)
        cells.push_back(list.GetItemText(row, column));
    return cells;
}

class CameraSearchDialog : public AdminFixture {
protected:
    // Runs the dialog with the body inside its loop; each password prompt is answered with the next
    // of the answers (empty: Cancel), and counted.
    void Run(CDlgCameraSearch& dialog, const std::function<void()>& body) {
        // The hook is called for each dialog shown. Work is posted with a zero timer because it
        // must run inside the modal loop, which has not started yet at this point.
        zui::SetModalHook([this, &dialog, body](CDialog* shown) {
            if (shown == &dialog) {
                QTimer::singleShot(0, body);
                return;
            }
            auto* prompt = dynamic_cast<CDlgPassword*>(shown);
            if (prompt == nullptr)
                return;
            // Copied into the posted call, since prompts_ moves on at once. When the answers run
            // out the string is empty, so further prompts are cancelled instead of hanging the
            // test.
            const std::string answer = prompts_ < answers_.size() ? answers_[prompts_] : std::string();
            ++prompts_;
            QTimer::singleShot(0, [prompt, answer] {
                if (answer.empty()) {
                    prompt->OnCancel();
                    return;
                }
                prompt->GetDlgItem(2515)->SetWindowText(Utf8ToWide(answer));
                prompt->OnOK();
            });
        });
        EXPECT_NE(dialog.DoModal(), -1);
        // The hook holds this fixture and a reference to the dialog, so it must go before either
        // of them does.
        zui::SetModalHook({});
    }
    static void SelectAll(CDlgCameraSearch& dialog) {
        for (int row = 0; row < dialog.GetList().GetItemCount(); ++row)
            dialog.GetList().SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }
    std::vector<std::string> answers_;
    size_t prompts_ = 0;
};

TEST_F(CameraSearchDialog, ListsListableCamerasOnlyWhileItOwnsTheSearch) {
    // A server already on file. Result 7 matches it in name, address and password and is left out
    // of the list, while 8 shares just the name and is listed.
    LocalServerInfo known;
    known.id = 7;
    known.name = L"Known";
    known.address = L"10.0.0.7";
    known.port = 3478;
    known.password = L"kpw";
    L().localServer.filed[7] = known;
    CDlgCameraSearch dialog(nullptr);
    Run(dialog, [&] {
        // Opening the dialog turns the automatic search off and stops a running one, so that the
        // results that follow belong to the dialog.
        EXPECT_FALSE(L().search.enabled);
        EXPECT_GE(L().search.stops, 1);
        auto& search = L().search;
        search.Find(1, L"Door", L"10.0.0.1", "pw");
        search.Find(2, L"", L"10.0.0.2", "", 1, L"SN-2");
        search.Find(3, L"", L"10.0.0.3");
        search.Find(4, L"Panel", L"10.0.0.4", "", 2);    // not a camera: skipped
        search.Find(7, L"Known", L"10.0.0.7", "kpw");    // a local server whose password opens it
        search.Find(8, L"Known", L"10.0.0.8", "other");  // same name, another address: listed
        CListCtrl& list = dialog.GetList();
        // A row shows the device's name, else its serial text, else the unknown-name text. Of six
        // results four remain, as the panel and the known server are dropped.
        EXPECT_EQ(Column(list, 0), (std::vector<std::wstring>{
                                       L"Door", L"SN-2", GetLangText(L"IDS_CAMERANAME_UNKNOWN"), L"Known"}));
        EXPECT_EQ(Column(list, 3)[0], GetLangText(L"IDS_PASSWORD_YES"));
        EXPECT_EQ(Column(list, 3)[1], GetLangText(L"IDS_PASSWORD_NO"));
        // The first row was selected without a click, which is why the login buttons are enabled.
        EXPECT_EQ(list.GetSelectedCount(), 1u);
        EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0);
        EXPECT_TRUE(dialog.GetDlgItem(2501)->IsWindowEnabled());
        EXPECT_TRUE(dialog.GetDlgItem(2802)->IsWindowEnabled());
        // With the automatic search back on, results are not this dialog's.
        search.enabled = true;
        search.Find(9, L"Late", L"10.0.0.9");
        search.enabled = false;
        EXPECT_EQ(list.GetItemCount(), 4);
        // A new search empties the list first.
        dialog.OnSearch();
        EXPECT_EQ(list.GetItemCount(), 0);
        EXPECT_EQ(search.starts, 1);
        // 2595 and 2666 swap places while a search runs.
        EXPECT_FALSE(dialog.GetDlgItem(2595)->IsWindowVisible());
        EXPECT_TRUE(dialog.GetDlgItem(2666)->IsWindowVisible());
        dialog.EndDialog(IDCANCEL);
    });
}

// A device without a name logs in under the name it was listed with, so the next search knows it.
TEST_F(CameraSearchDialog, AnUnnamedDeviceLogsInUnderItsShownNameAndIsNotListedAgain) {
    CDlgCameraSearch dialog(nullptr);
    Run(dialog, [&] {
        auto& search = L().search;
        search.Find(2, L"", L"10.0.0.2", "", 1, L"SN-2");
        search.Find(3, L"", L"10.0.0.3");
        dialog.OnLoginAll();
        ASSERT_EQ(L().localServer.logins.size(), 2u);
        // Login runs from the last row up, so device 3 with the unknown-name text comes before
        // device 2.
        EXPECT_EQ(L().localServer.logins[0].name, GetLangText(L"IDS_CAMERANAME_UNKNOWN"));
        EXPECT_EQ(L().localServer.logins[1].name, L"SN-2");
        dialog.OnSearch();
        search.Find(2, L"", L"10.0.0.2", "", 1, L"SN-2");
        search.Find(3, L"", L"10.0.0.3");
        EXPECT_EQ(dialog.GetList().GetItemCount(), 0);
        dialog.EndDialog(IDCANCEL);
    });
}

TEST_F(CameraSearchDialog, ColumnsSortBothWaysAndAddressesByTheirNumber) {
    CDlgCameraSearch dialog(nullptr);
    Run(dialog, [&] {
        auto& search = L().search;
        search.Find(1, L"bravo", L"10.0.0.10");
        search.Find(2, L"Alpha", L"not-an-address", "x");
        search.Find(3, L"charlie", L"10.0.0.2");
        CListCtrl& list = dialog.GetList();
        // A first click on a column sorts it upwards and a second click on the same one reverses
        // it.
        dialog.OnColumnClick(0);
        EXPECT_EQ(Column(list, 0), (std::vector<std::wstring>{L"Alpha", L"bravo", L"charlie"}));
        dialog.OnColumnClick(0);
        EXPECT_EQ(Column(list, 0), (std::vector<std::wstring>{L"charlie", L"bravo", L"Alpha"}));
        dialog.OnColumnClick(2);
        EXPECT_EQ(Column(list, 2), (std::vector<std::wstring>{L"10.0.0.2", L"10.0.0.10", L"not-an-address"}));
        dialog.OnColumnClick(3);
        EXPECT_EQ(Column(list, 0).back(), L"Alpha");  // unprotected first
        dialog.EndDialog(IDCANCEL);
    });
}

TEST_F(CameraSearchDialog, ProtectedCamerasSharingAPasswordAskOnceAndTheRestLogInWithIt) {
    // Needed for the password to be stored, which the second search below depends on.
    L().config.SetSaveCameraPass(true);
    answers_ = {"wrong", "shared"};
    CDlgCameraSearch dialog(nullptr);
    Run(dialog, [&] {
        auto& search = L().search;
        search.Find(1, L"One", L"10.0.0.1", "shared");
        search.Find(2, L"Two", L"10.0.0.2", "shared");
        search.Find(3, L"Three", L"10.0.0.3", "shared");
        search.Find(4, L"Open", L"10.0.0.4");
        dialog.OnLoginAll();
        // Camera 3 is the first protected one reached. It takes "wrong", then "shared", and
        // cameras 2 and 1 log in with that password unasked.
        EXPECT_EQ(prompts_, 2u);  // the wrong one asked again at once
        ASSERT_EQ(L().localServer.logins.size(), 4u);
        // Logged in from the last to the first.
        EXPECT_EQ(L().localServer.logins[0].id, 4);
        EXPECT_EQ(L().localServer.logins[3].id, 1);
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ(L().localServer.logins[size_t(i)].password, L"shared");
        EXPECT_EQ(L().localServer.logins[0].password, L"");
        EXPECT_EQ(dialog.GetList().GetItemCount(), 0);
        EXPECT_EQ(L().config.GetCameraPass(2), L"shared");
        // The next search logs a stored password's camera in without asking; an updated one is
        // updated, not logged in again.
        dialog.OnSearch();
        // The new address makes camera 2 appear in the list again. As the only row it is selected,
        // so LoginSelected acts on it.
        search.Find(2, L"Two", L"10.0.0.22", "shared");
        dialog.LoginSelected();
        EXPECT_EQ(prompts_, 2u);
        ASSERT_EQ(L().localServer.updates.size(), 1u);
        EXPECT_EQ(L().localServer.updates[0].password, L"shared");
        dialog.EndDialog(IDCANCEL);
    });
}

// No answers are set, so the one prompt is cancelled. The open camera logs in and leaves the list;
// the locked one stays, still selected, ready for another try.
TEST_F(CameraSearchDialog, ACancelledPromptLeavesItsCameraListedAndTheOthersLogIn) {
    CDlgCameraSearch dialog(nullptr);
    Run(dialog, [&] {
        auto& search = L().search;
        search.Find(1, L"Locked", L"10.0.0.1", "secret");
        search.Find(2, L"Open", L"10.0.0.2");
        SelectAll(dialog);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2501, BN_CLICKED), 0);
        EXPECT_EQ(prompts_, 1u);
        ASSERT_EQ(L().localServer.logins.size(), 1u);
        EXPECT_EQ(L().localServer.logins[0].id, 2);
        ASSERT_EQ(dialog.GetList().GetItemCount(), 1);
        EXPECT_EQ(dialog.GetList().GetItemText(0, 0), L"Locked");
        EXPECT_EQ(dialog.GetList().GetSelectedCount(), 1u);
        dialog.EndDialog(IDCANCEL);
    });
}

TEST_F(CameraSearchDialog, SearchIsReadyAgainHalfASecondAfterAStopAndAFailureIsShown) {
    zplat::VirtualClock clock(10000);
    CDlgCameraSearch dialog(nullptr);
    Run(dialog, [&] {
        EXPECT_TRUE(dialog.GetDlgItem(2595)->IsWindowEnabled());
        dialog.OnStop();
        EXPECT_FALSE(dialog.GetDlgItem(2595)->IsWindowEnabled());
        // The virtual clock covers the 500 ms wait, and Pump lets the timer that enables the
        // button run.
        clock.Advance(500);
        admintest::Pump();
        EXPECT_TRUE(dialog.GetDlgItem(2595)->IsWindowEnabled());
        // Makes the fake refuse to start a search, which must give exactly one message box.
        L().search.refuse = true;
        dialog.OnSearch();
        ASSERT_EQ(windows_.boxes.size(), 1u);
        EXPECT_EQ(windows_.boxes[0].text, GetLangText(L"IDS_CAMERASEARCH_ERROR"));
        EXPECT_EQ(windows_.boxes[0].caption, GetLangText(L"IDS_TITLE_CAMERASEARCH"));
        dialog.EndDialog(IDCANCEL);
    });
}

TEST_F(CameraSearchDialog, ClosingStoresTheIntervalAndSwitchesAutomaticSearchOffThenOn) {
    struct Counter : IAutoSearchCameraSink {
        // Records the setting as it stands at each event, so the order of the switches can be
        // checked. config must be set before the sink is registered, as it is used without a
        // check.
        std::vector<bool> seen;
        IConfigSettingMan* config = nullptr;
        void OnAutoSearchCamera() override { seen.push_back(config->GetAutoSearchCamera()); }
    } counter;
    counter.config = &L().config;
    L().config.SetAutoSearchCamera(true);
    L().config.SetResearchTime(2);
    // Registered after the starting values are set, so that they do not count as events.
    zelk::RegisterSink<IAutoSearchCameraSink>(&L().config, &counter);
    CDlgCameraSearch dialog(nullptr);
    Run(dialog, [&] {
        auto* interval = static_cast<CZkWComboBox*>(dialog.GetDlgItem(2869));
        ASSERT_EQ(interval->GetCount(), 7);
        EXPECT_EQ(interval->GetItemData(interval->GetCurSel()), 2u);
        EXPECT_TRUE(interval->IsWindowEnabled());
        std::wstring text;
        interval->GetItemText(0, text);
        EXPECT_EQ(text, GetLangText(L"IDS_NOREFRESH"));
        interval->GetItemText(4, text);
        EXPECT_EQ(text, L"20 " + GetLangText(L"IDS_MINUTE"));
        interval->SetCurSel(4);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(2510, BN_CLICKED), 0);
    });
    // counter is a local, while the config belongs to the fixture and lives on, so the sink must
    // be removed here.
    zelk::UnregisterSink<IAutoSearchCameraSink>(&L().config, &counter);
    // The stored value is the entry's own number, neither its index nor its minutes: entry 4,
    // shown as 20 minutes, stores 5.
    EXPECT_EQ(L().config.GetResearchTime(), 5);
    EXPECT_EQ(counter.seen, (std::vector<bool>{false, true}));
    EXPECT_TRUE(L().search.enabled);
    // Here false comes from opening the dialog and true from closing it, whereas both events the
    // counter saw come from closing.
    EXPECT_EQ(L().search.enabledCalls, (std::vector<bool>{false, true}));
    EXPECT_EQ(L().refresh.registered[reinterpret_cast<uintptr_t>(&dialog)], 0);
}

}  // namespace
