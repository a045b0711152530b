// The recording search: a case-blind folder set, the walk from cameras down to minutes, deletes
// asked first and cascading up the levels, and deletion errors reported with a fresh search.
#include "app/core/DialogFunctions.h"
#include "app/dialogs/media/DlgRecordSearch.h"
#include "app/dialogs/media/tests/PopupFakes.h"
#include "app/dialogs/media/tests/RangeLists.h"
#include "app/text/LangText.h"
#include "platform/ui/uiloop.h"

namespace mediatest {
namespace {

// Runs CDlgRecordSearch on a small catalogue with a search fake that replies only when Answer is
// called, so the state between question and reply can be checked too. Choosing a camera, day or
// hour starts a search of the level below, which is why such a step is followed by Answer. Deletes
// pass through the recorded message boxes, and a confirmed one is logged in deletes and taken off
// the lists while the catalogue keeps its entries. Dates are whole numbers made of year, month and
// day.
constexpr uint32_t kRecordSearchDay1 = 20130523;
constexpr uint32_t kRecordSearchDay2 = 20130524;

class RecordSearch : public PopupTest {
protected:
    void SetUp() override {
        PopupTest::SetUp();
        // Nested as day, hour, minutes. Camera 3 has 09:00 on the first day and 14:05, 14:06 and
        // 15:00 on the second; camera 8 has the single minute 01:01, which makes it the case for a
        // cascading delete.
        catalogue[3] = {{kRecordSearchDay1, {{9, {0}}}}, {kRecordSearchDay2, {{14, {5, 6}}, {15, {0}}}}};
        catalogue[8] = {{kRecordSearchDay2, {{1, {1}}}}};
        // Camera 8 gets no name on purpose, so the tree has to show the text for an unknown one.
        names[3] = L"Gate";
    }
    void TearDown() override {
        // The hook is global and may hold references to a test's local variables, which are gone
        // by now, so it is removed first.
        zui::SetPickerHook({});
        if (dialog) {
            dialog->DestroyWindow();
            dialog.reset();
        }
        PopupTest::TearDown();
    }
    void Open(const std::vector<std::wstring>& folders = {L"/rec"}) {
        dialog = std::make_unique<CDlgRecordSearch>(folders, nullptr);
        ASSERT_TRUE(dialog->Create(CDlgRecordSearch::kTemplate, nullptr));
    }
    void SearchAll() {
        dialog->OnSearch();
        // One Answer is enough for the whole walk: the first camera, day and hour are selected in
        // turn and the lists fill down to the minutes.
        search().Answer();
    }
    std::vector<std::wstring> Cameras() {
        std::vector<std::wstring> texts;
        for (HTREEITEM i = dialog->m_cameraTree.GetRootItem(); i;
             i = dialog->m_cameraTree.GetNextSiblingItem(i)) {
            texts.push_back(dialog->m_cameraTree.GetItemText(i));
        }
        return texts;
    }
    // The selected day, hour and minute, and the lists' values.
    std::vector<std::vector<int>> Lists() {
        // Days, hours and minutes, then the three selected values. An empty list counts as -1 in
        // the last part.
        return {ListValues(dialog->m_days),
                ListValues(dialog->m_hours),
                ListValues(dialog->m_minutes),
                {SelectedValue(dialog->m_days), SelectedValue(dialog->m_hours),
                 SelectedValue(dialog->m_minutes)}};
    }
    // A delete can move the selection and so start a new search, which is answered here. Tests
    // that look at the request itself call OnDelete directly.
    void Delete(int button) {
        dialog->OnDelete(button);
        search().Answer();
    }

    std::unique_ptr<CDlgRecordSearch> dialog;
};

TEST_F(RecordSearch, FoldersDifferingOnlyInCaseCountOnce) {
    Open({L"/data/Rec", L"", L"/data/rec", L"/b"});
    // The empty entry is dropped, the first spelling of a repeated folder is kept, and the result
    // is sorted.
    EXPECT_EQ(dialog->GetSearchPaths(), (std::vector<std::wstring>{L"/b", L"/data/Rec"}));
    std::wstring picked = L"/B";
    std::wstring start;
    // Stands in for the folder picker. It captures picked by reference, so changing that variable
    // changes what the next call chooses.
    zui::SetPickerHook([&](const std::string&, const std::wstring& from, std::wstring* chosen) {
        start = from;
        *chosen = picked;
        return true;
    });
    dialog->OnAddFolder();
    // The picker starts in the selected folder. "/B" differs from it only in case and adds
    // nothing, which the next list shows.
    EXPECT_EQ(start, L"/b");
    picked = L"/c";
    dialog->OnAddFolder();
    EXPECT_EQ(dialog->GetSearchPaths(), (std::vector<std::wstring>{L"/b", L"/c", L"/data/Rec"}));
    EXPECT_EQ(dialog->m_folderTree.GetCount(), 3u);
    // The first folder is selected: deleting it forgets it, nothing else.
    dialog->OnDeleteFolder();
    EXPECT_EQ(dialog->GetSearchPaths(), (std::vector<std::wstring>{L"/c", L"/data/Rec"}));
    SearchAll();
    EXPECT_EQ(search().paths, (std::vector<std::wstring>{L"/c", L"/data/Rec"}));
}

TEST_F(RecordSearch, SearchListsCamerasAndWalksDownToTheMinutes) {
    Open();
    CWnd* searchButton = dialog->GetDlgItem(2552);
    dialog->OnSearch();
    // The button is locked until the answer arrives, so a second search cannot start during the
    // first.
    EXPECT_FALSE(searchButton->IsWindowEnabled());
    search().Answer();
    EXPECT_TRUE(searchButton->IsWindowEnabled());
    EXPECT_EQ(Cameras(), (std::vector<std::wstring>{L"Gate", GetLangText(L"IDS_CAMERANAME_UNKNOWN")}));
    EXPECT_EQ(Lists(),
              (std::vector<std::vector<int>>{
                  {kRecordSearchDay1, kRecordSearchDay2}, {9}, {0}, {int(kRecordSearchDay1), 9, 0}}));
    // The two times span all days of the camera, not just the selected one.
    EXPECT_EQ(dialog->m_first.GetWindowText(), L"2013-05-23 09:00:00");
    // The last recorded time always ends at second 59.
    EXPECT_EQ(dialog->m_last.GetWindowText(), L"2013-05-24 15:00:59");
    // A new day selects its first hour and that hour's first minute, here 14 and 5.
    Choose(dialog->m_days, kRecordSearchDay2);
    search().Answer();
    EXPECT_EQ(
        Lists(),
        (std::vector<std::vector<int>>{
            {kRecordSearchDay1, kRecordSearchDay2}, {14, 15}, {5, 6}, {int(kRecordSearchDay2), 14, 5}}));
    Choose(dialog->m_hours, 15);
    search().Answer();
    EXPECT_EQ(ListValues(dialog->m_minutes), (std::vector<int>{0}));
    // An answer for another hour than the chosen one is not taken.
    const uint8_t all[60] = {1, 1, 1};
    // Hour 15 is chosen while this answer is for 14. Taking it would show the minutes 0, 1 and 2.
    dialog->OnSearchMinu(3, kRecordSearchDay2, 14, all);
    EXPECT_EQ(ListValues(dialog->m_minutes), (std::vector<int>{0}));
}

TEST_F(RecordSearch, ASearchErrorIsShownOnlyWhileCamerasAreSearched) {
    Open();
    // No camera search is running yet, so the error is dropped without a message.
    dialog->OnSearchError(1);
    EXPECT_TRUE(boxes.shown.empty());
    dialog->OnSearch();
    dialog->OnSearchError(1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, GetLangText(L"IDS_SEARCH_ERROR"));
    EXPECT_FALSE(boxes.shown[0].cancel);
    // The button has to come back after an error, or no further search could be started.
    EXPECT_TRUE(dialog->GetDlgItem(2552)->IsWindowEnabled());
}

TEST_F(RecordSearch, EachDeleteAsksFirstAndPassesItsRange) {
    Open();
    SearchAll();
    Choose(dialog->m_days, kRecordSearchDay2);
    search().Answer();
    boxes.answer = IDCANCEL;
    // A cancelled question must leave both the recordings and the lists as they were.
    Delete(2815);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, GetLangText(L"IDS_SURE_DELETE"));
    EXPECT_EQ(boxes.shown[0].caption, GetLangText(L"IDS_DELETE"));
    EXPECT_TRUE(boxes.shown[0].cancel);
    EXPECT_TRUE(search().deletes.empty());
    EXPECT_EQ(ListValues(dialog->m_minutes), (std::vector<int>{5, 6}));

    boxes.answer = IDOK;
    // A minute, an hour and a day are passed as a date with times whose end is inclusive, such as
    // 14:05:00 to 14:05:59. The whole camera has no date and uses seconds instead; its upper end
    // still fits the int it is compared as.
    struct Case {
        int button;
        uint32_t fromDate, toDate;
        std::vector<int> from, to;  // hour, minute, second, seconds since 1970
    } cases[] = {
        {2815, kRecordSearchDay2, kRecordSearchDay2, {14, 5, 0, 0}, {14, 5, 59, 0}},
        {2814, kRecordSearchDay2, kRecordSearchDay2, {14, 0, 0, 0}, {14, 59, 59, 0}},
        {2811, kRecordSearchDay2, kRecordSearchDay2, {0, 0, 0, 0}, {23, 59, 59, 0}},
        {2809, 0, 0, {0, 0, 0, 1}, {0, 0, 0, 2145916800}},
    };
    for (const Case& c : cases) {
        search().deletes.clear();
        dialog->OnDelete(c.button);
        ASSERT_EQ(search().deletes.size(), 1u) << c.button;
        const auto& d = search().deletes[0];
        EXPECT_EQ(d.camera, 3u);
        EXPECT_EQ(d.from.date, c.fromDate);
        EXPECT_EQ(d.to.date, c.toDate);
        EXPECT_EQ(std::vector<int>({d.from.hour, d.from.minute, d.from.second, int(d.from.seconds)}), c.from)
            << c.button;
        EXPECT_EQ(std::vector<int>({d.to.hour, d.to.minute, d.to.second, int(d.to.seconds)}), c.to)
            << c.button;
        // The delete took entries off the lists, so they are filled again and the second day
        // chosen, which puts the next row back at 14:05.
        SearchAll();
        Choose(dialog->m_days, kRecordSearchDay2);
        search().Answer();
    }
}

TEST_F(RecordSearch, DeletingTheLastMinuteCascadesToHourDayAndCamera) {
    Open();
    SearchAll();
    // The second entry of the tree is camera 8, the one with a single recorded minute.
    dialog->m_cameraTree.SelectItem(
        dialog->m_cameraTree.GetNextSiblingItem(dialog->m_cameraTree.GetRootItem()));
    search().Answer();
    EXPECT_EQ(Lists(),
              (std::vector<std::vector<int>>{{kRecordSearchDay2}, {1}, {1}, {int(kRecordSearchDay2), 1, 1}}));
    Delete(2815);
    EXPECT_EQ(Cameras(), (std::vector<std::wstring>{L"Gate"}));
    // With its last minute gone the hour, the day and the camera go as well. Gate is not selected
    // in its place, so the lists stay empty until the test selects it.
    EXPECT_EQ(Lists(), (std::vector<std::vector<int>>{{}, {}, {}, {-1, -1, -1}}));
    dialog->m_cameraTree.SelectItem(dialog->m_cameraTree.GetRootItem());
    search().Answer();
    EXPECT_EQ(Lists(),
              (std::vector<std::vector<int>>{
                  {kRecordSearchDay1, kRecordSearchDay2}, {9}, {0}, {int(kRecordSearchDay1), 9, 0}}));
    // Removing the last day of the list selects the new last day and searches its hours.
    Choose(dialog->m_days, kRecordSearchDay2);
    search().Answer();
    Delete(2811);
    EXPECT_EQ(Lists(),
              (std::vector<std::vector<int>>{{kRecordSearchDay1}, {9}, {0}, {int(kRecordSearchDay1), 9, 0}}));
    // This was the last day left, so now camera 3 disappears too and the times are blanked.
    Delete(2811);
    EXPECT_TRUE(Cameras().empty());
    EXPECT_EQ(Lists(), (std::vector<std::vector<int>>{{}, {}, {}, {-1, -1, -1}}));
    EXPECT_EQ(dialog->m_first.GetWindowText(), L"");
    EXPECT_EQ(dialog->m_last.GetWindowText(), L"");
}

TEST_F(RecordSearch, ADeletionErrorIsReportedAndTheDaysAreSearchedAgain) {
    Open();
    SearchAll();
    Delete(2815);
    // The first day consisted of one minute, so deleting that took the day off the list.
    EXPECT_EQ(ListValues(dialog->m_days), (std::vector<int>{kRecordSearchDay2}));
    boxes.shown.clear();
    // Forgets the calls made so far, so that the checks below see only what the error reports
    // cause.
    search().calls.clear();
    // A deletion that removed its range is what the lists already show.
    dialog->OnDeleterError(3, 0);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(search().calls.empty());
    dialog->OnDeleterError(3, 5);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, L"The recordings could not be deleted.");
    search().Answer();
    // Camera 3 is still listed, so the new search starts at its days and not at the cameras.
    EXPECT_EQ(search().calls.front(), "days 3");
    // Nothing was deleted in the catalogue: the day is back.
    EXPECT_EQ(ListValues(dialog->m_days), (std::vector<int>{kRecordSearchDay1, kRecordSearchDay2}));
    // An error for a camera no longer listed searches the cameras again.
    Delete(2809);
    EXPECT_EQ(Cameras().size(), 1u);
    // Camera 3 has just been removed from the tree, so there is no entry whose days could be
    // searched; the full search brings it back.
    dialog->OnDeleterError(3, 5);
    search().Answer();
    EXPECT_EQ(Cameras().size(), 2u);
}

TEST_F(RecordSearch, TheManagerLivesWithTheDialogAndTheTreesWithTheRefreshService) {
    Open();
    // The dialog's address is the key under which its two trees are registered.
    EXPECT_EQ(locator.refresh.lists[uintptr_t(dialog.get())].size(), 2u);
    // Moving the window asks the service for one refresh.
    dialog->SendMessage(WM_MOVE, 0, 0);
    EXPECT_EQ(locator.refresh.requests[uintptr_t(dialog.get())], 1);
    dialog->DestroyWindow();
    // The registration ends with the window and not with the object, which still exists here.
    EXPECT_TRUE(locator.refresh.lists.empty());
    dialog.reset();
    // The dialog object is gone, and the search manager must have been released exactly once.
    EXPECT_EQ(released, 1);
}

}  // namespace
}  // namespace mediatest
