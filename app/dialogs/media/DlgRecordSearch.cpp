/*
 * Drives a drill-down through recordings: a folder search fills the camera tree, and selecting a
 * camera asks m_search for its days and its first and last time. Answers arrive through the sink
 * methods, where the day and hour answers select their first item and request the next level down.
 * Day, hour and minute answers are dropped once the selection they belong to has changed. A level
 * that comes back empty removes its parent item, which moves the search to a neighbouring item or
 * up another level. Deletions shorten the lists at once through that same removal path.
 */
#include "app/dialogs/media/DlgRecordSearch.h"

#include "app/core/DialogFunctions.h"
#include "app/core/InitializeMan.h"
#include "app/core/TimeText.h"
#include "app/skin/ui/ControlSetting.h"
#include "app/dialogs/media/RecordManagers.h"
#include "app/model/servers/IListRefreshMan.h"
#include "app/text/LangText.h"

namespace {

constexpr int kRecordSearchCloseButton = 2510;
constexpr int kFolderTree = 2541;
constexpr int kAddFolder = 2576;
constexpr int kDeleteFolder = 2577;
constexpr int kSearch = 2552;
constexpr int kRecordSearchCameraTree = 2553;
constexpr int kFirstTime = 2579;
constexpr int kLastTime = 2581;
constexpr int kDayList = 2583;
constexpr int kHourList = 2585;
constexpr int kMinuteList = 2587;
constexpr int kDeleteCamera = 2809;
constexpr int kDeleteDay = 2811;
constexpr int kDeleteHour = 2814;
constexpr int kDeleteMinute = 2815;
// Command buttons first, then close and OK.
constexpr int kRecordSearchButtons[] = {kAddFolder, kDeleteFolder, kSearch,       kDeleteCamera,
                                        kDeleteDay, kDeleteHour,   kDeleteMinute, kRecordSearchCloseButton,
                                        IDOK};
// The first seven entries of kRecordSearchButtons are skinned with the text role, the close and OK
// buttons after them with the button role. The search button is also addressed by position as
// m_buttons[2], so reordering the array affects both.
constexpr int kCommandButtons = 7;
constexpr int kRecordSearchLabels[] = {2540, 2551, 2578, 2580, 2582, 2584, 2586};
// A camera's whole recording: from the first second after 1970 to 2038-01-01 00:00:00.
constexpr uint32_t kFirstSecond = 1;
constexpr uint32_t kRecordSearchLastSecond = 2145916800u;
// Upper bound on the sibling walk in FindCamera, so that loop ends whatever the tree returns.
constexpr int kMaxItems = 100000;

// The number is stored as item data beside its text, so ListValue can read it back without
// parsing.
void AppendNumber(CZkComboBox& list, int value) {
    list.SetItemData(list.AddString(std::to_wstring(value).c_str()), DWORD_PTR(value));
}

}  // namespace

// The search object belongs to the dialog from here until the destructor releases it. It may be
// null, which is why the methods that start a search test m_search first.
CDlgRecordSearch::CDlgRecordSearch(const std::vector<std::wstring>& folders, CWnd* parent)
    : CDialogPopup(kTemplate, parent), m_folders(folders), m_search(RecordManagers().createSearch()) {
    if (m_search) {
        m_search->Register(this);
    }
}

// Unregisters before releasing, so the search no longer holds this sink when it is handed back.
CDlgRecordSearch::~CDlgRecordSearch() {
    if (m_search) {
        m_search->Unregister(this);
        RecordManagers().releaseSearch(m_search);
    }
}

std::vector<std::wstring> CDlgRecordSearch::GetSearchPaths() const {
    return m_folders.GetPaths();
}

void CDlgRecordSearch::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kFolderTree, m_folderTree);
    DDX_Control(dx, kRecordSearchCameraTree, m_cameraTree);
    DDX_Control(dx, kDayList, m_days);
    DDX_Control(dx, kHourList, m_hours);
    DDX_Control(dx, kMinuteList, m_minutes);
    DDX_Control(dx, kFirstTime, m_first);
    DDX_Control(dx, kLastTime, m_last);
    DDX_ControlRow(dx, kRecordSearchButtons, m_buttons);
    DDX_ControlRow(dx, kRecordSearchLabels, m_labels);
}

BOOL CDlgRecordSearch::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    for (size_t i = 0; i < std::size(kRecordSearchButtons); ++i) {
        SkinButton(&m_buttons[i], 4, 1,
                   int(i) < kCommandButtons ? zelk::role::Normal_Text : zelk::role::Normal_Button);
    }
    for (size_t i = 0; i < std::size(kRecordSearchLabels); ++i) {
        SkinStatic(&m_labels[i]);
    }
    for (CZkComboBox* list : {&m_days, &m_hours, &m_minutes}) {
        SkinComboBox(list, 4, 1);
    }
    SkinEdit(&m_first);
    SkinEdit(&m_last);
    // The trees have no Skin helper call like the other controls, so their rectangle and font are
    // loaded one by one.
    for (CTreeCtrl* tree : {&m_folderTree, &m_cameraTree}) {
        LoadControlRect(tree);
        LoadControlFont(tree, zelk::role::Control);
    }
    m_folders.Fill(&m_folderTree);
    // Both trees are registered under the dialog's address as owner key. OnMove and OnDestroy must
    // pass the same key.
    if (IListRefreshMan* refresh = GetListRefreshMan()) {
        refresh->RegisterList(uintptr_t(this), &m_folderTree);
        refresh->RegisterList(uintptr_t(this), &m_cameraTree);
    }
    return TRUE;
}

void CDlgRecordSearch::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDlgRecordSearch::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    // Only a change by the operator comes this way. Code that sets a selection itself has to start
    // the next search explicitly, as RemoveSelectedDay and RemoveSelectedHour do.
    if (HIWORD(wParam) == CBN_SELCHANGE) {
        if (id == kDayList) {
            SearchHours();
            return TRUE;
        }
        if (id == kHourList) {
            SearchMinutes();
            return TRUE;
        }
    }
    // BN_CLICKED is 0, so other notifications, including a new choice in the minute list, go to
    // the base class before the id is looked at.
    if (HIWORD(wParam) != BN_CLICKED) {
        return CDialogPopup::OnCommand(wParam, lParam);
    }
    switch (id) {
        case kAddFolder:
            OnAddFolder();
            return TRUE;
        case kDeleteFolder:
            OnDeleteFolder();
            return TRUE;
        case kSearch:
            OnSearch();
            return TRUE;
        case kDeleteCamera:
        case kDeleteDay:
        case kDeleteHour:
        case kDeleteMinute:
            OnDelete(id);
            return TRUE;
        case kRecordSearchCloseButton:
            OnCancel();
            return TRUE;
        default:
            return CDialogPopup::OnCommand(wParam, lParam);
    }
}

BOOL CDlgRecordSearch::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == UINT_PTR(kRecordSearchCameraTree)) {
        // Removing a camera by any route, such as the last day going or a new folder search, ends
        // up here, so the callers need not clear the lists themselves.
        if (header->code == TVN_DELETEITEM) {
            ClearLists();
        } else if (header->code == TVN_SELCHANGED) {
            ClearLists();
            // Camera 0 stands for no selection. The day answer starts the chain down to minutes,
            // while the time answer fills the two edit fields independently.
            if (const uint32_t camera = SelectedCamera(); camera && m_search) {
                m_search->SearchDay(camera);
                m_search->SearchTime(camera);
            }
        }
    }
    return CDialogPopup::OnNotify(wParam, lParam, result);
}

void CDlgRecordSearch::OnMove(int x, int y) {
    CDialogPopup::OnMove(x, y);
    if (IListRefreshMan* refresh = GetListRefreshMan()) {
        refresh->RequestRefresh(uintptr_t(this));
    }
}

// Unregisters while the dialog is still being destroyed, before the base class runs, so the
// refresh manager keeps no pointers to the tree members.
void CDlgRecordSearch::OnDestroy() {
    if (IListRefreshMan* refresh = GetListRefreshMan()) {
        refresh->UnregisterList(uintptr_t(this), &m_folderTree);
        refresh->UnregisterList(uintptr_t(this), &m_cameraTree);
    }
    CDialogPopup::OnDestroy();
}

void CDlgRecordSearch::DrawContent(CDC* dc) {
    if (!m_cameraTree.GetSafeHwnd()) {
        return;
    }
    // Fills a rectangle one pixel larger than the tree on every side, which shows as a thin black
    // border around it.
    CRect frame = GetControlRect(&m_cameraTree);
    frame.InflateRect(1, 1);
    FillRectSolid(dc, frame, RGB(0, 0, 0));
}

void CDlgRecordSearch::OnAddFolder() {
    m_folders.AddFromPicker(GetSafeHwnd(), GetLangText(L"IDS_RECORDPATH"));
}

void CDlgRecordSearch::OnDeleteFolder() {
    m_folders.DeleteSelected();
}

// Starts over from an empty tree. The search button is enabled first, so each early exit or
// refused search leaves it usable.
void CDlgRecordSearch::OnSearch() {
    m_cameraTree.DeleteAllItems();
    ClearLists();
    m_buttons[2].EnableWindow(TRUE);
    if (m_folders.Folders().empty() || !m_search) {
        return;
    }
    // These pointers borrow the strings held by m_folders, so the folder list must not change
    // before SetSearchPath returns.
    std::vector<const wchar_t*> folders;
    for (const std::wstring& folder : m_folders.Folders()) {
        folders.push_back(folder.c_str());
    }
    // The paths must be accepted before the camera search starts. A disabled button then marks a
    // search in progress until OnSearchCamera or OnSearchError enables it again.
    if (m_search->SetSearchPath(folders.data(), int(folders.size())) && m_search->SearchCamera()) {
        m_buttons[2].EnableWindow(FALSE);
    }
}

uint32_t CDlgRecordSearch::SelectedCamera() const {
    const HTREEITEM item = m_cameraTree.GetSelectedItem();
    return item ? uint32_t(m_cameraTree.GetItemData(item)) : 0;
}

// Returns -1 for no selection because 0 is a valid hour and minute.
int CDlgRecordSearch::ListValue(const CZkComboBox& list) {
    const int at = list.GetCurSel();
    return at < 0 ? -1 : int(list.GetItemData(at));
}

// Folds both "no selection" (-1) and a day value of 0 into 0, so callers can test the day as a
// truth value.
uint32_t CDlgRecordSearch::ChosenDay() const {
    const int day = ListValue(m_days);
    return day > 0 ? uint32_t(day) : 0;
}

void CDlgRecordSearch::ClearLists() {
    m_days.ResetContent();
    EmptyFromHours();
    m_first.SetWindowText(L"");
    m_last.SetWindowText(L"");
}

// Hours and minutes depend on the day, so they are emptied together whenever the day changes or
// its hours are read again.
void CDlgRecordSearch::EmptyFromHours() {
    m_hours.ResetContent();
    m_minutes.ResetContent();
}

HTREEITEM CDlgRecordSearch::FindCamera(uint32_t camera) const {
    int steps = 0;
    for (HTREEITEM item = m_cameraTree.GetRootItem(); item && steps < kMaxItems;
         item = m_cameraTree.GetNextSiblingItem(item), ++steps) {
        if (uint32_t(m_cameraTree.GetItemData(item)) == camera) {
            return item;
        }
    }
    return nullptr;
}

// Empties the dependent lists before asking, so no hours of the previous day stay visible when
// nothing is chosen or while the answer is pending.
void CDlgRecordSearch::SearchHours() {
    EmptyFromHours();
    const uint32_t camera = SelectedCamera();
    if (camera && ChosenDay() && m_search) {
        m_search->SearchHour(camera, ChosenDay());
    }
}

void CDlgRecordSearch::SearchMinutes() {
    m_minutes.ResetContent();
    const uint32_t camera = SelectedCamera();
    // The hour is compared with >= 0 so that midnight, hour 0, is searched too.
    if (camera && ChosenDay() && ListValue(m_hours) >= 0 && m_search) {
        m_search->SearchMinu(camera, ChosenDay(), ListValue(m_hours));
    }
}

void CDlgRecordSearch::OnSearchCamera(const uint32_t* cameras, int count) {
    m_buttons[2].EnableWindow(TRUE);
    FillRecordedCameras(m_cameraTree, m_search, cameras, count);
}

void CDlgRecordSearch::OnSearchTime(uint32_t camera, const TimeValue* start, const TimeValue* end) {
    // The operator may have moved to another camera since the request; its fields must not be
    // overwritten by a late answer.
    if (camera != SelectedCamera()) {
        return;
    }
    m_first.SetWindowText(L"");
    m_last.SetWindowText(L"");
    if (start && end) {
        TimeValue last = *end;
        // Extends the end to the last second of its minute: an end of 14:30:00 is shown as
        // 14:30:59. The copy leaves the caller's value unchanged.
        last.second = 59;
        m_first.SetWindowText(FormatDateTime(*start).c_str());
        m_last.SetWindowText(FormatDateTime(last).c_str());
    }
}

void CDlgRecordSearch::OnSearchDay(uint32_t camera, const uint32_t* days, int count) {
    if (camera != SelectedCamera()) {
        return;
    }
    // Closes an open drop-down before its items are replaced.
    m_days.ShowDropDown(FALSE);
    m_days.ResetContent();
    EmptyFromHours();
    for (int i = 0; i < count; ++i) {
        AppendNumber(m_days, int(days[i]));
    }
    m_days.SetCurSel(0);
    // With at least one day the first is chosen and its hours are requested. With none, the camera
    // has nothing to show and leaves the tree.
    if (ChosenDay()) {
        m_search->SearchHour(camera, ChosenDay());
    } else if (const HTREEITEM item = FindCamera(camera)) {
        m_cameraTree.DeleteItem(item);
    }
}

// Each flag's index is the value it stands for, and only its lowest bit counts. For hours, flags
// set at 8 and 14 give the items 8 and 14, with 8 selected. A null array adds nothing, which the
// callers then see as ListValue below 0.
void CDlgRecordSearch::AppendFlags(CZkComboBox& list, const uint8_t* flags, int count) {
    for (int i = 0; flags && i < count; ++i) {
        if (flags[i] & 1) {
            AppendNumber(list, i);
        }
    }
    list.SetCurSel(0);
}

void CDlgRecordSearch::OnSearchHour(uint32_t camera, uint32_t day, const uint8_t* hours) {
    if (camera != SelectedCamera() || day != ChosenDay()) {
        return;
    }
    m_days.ShowDropDown(FALSE);
    m_hours.ShowDropDown(FALSE);
    EmptyFromHours();
    AppendFlags(m_hours, hours, 24);
    // An hour leads on to its minutes. A day without hours is dropped, and RemoveSelectedDay asks
    // for the hours of the day selected next, so empty days are skipped one answer at a time.
    if (ListValue(m_hours) >= 0) {
        m_search->SearchMinu(camera, day, ListValue(m_hours));
    } else {
        RemoveSelectedDay();
    }
}

void CDlgRecordSearch::OnSearchMinu(uint32_t camera, uint32_t day, int hour, const uint8_t* minutes) {
    // All three keys must match, since the operator can change day or hour while the minutes are
    // being read.
    if (camera != SelectedCamera() || day != ChosenDay() || hour != ListValue(m_hours)) {
        return;
    }
    for (CZkComboBox* list : {&m_days, &m_hours, &m_minutes}) {
        list->ShowDropDown(FALSE);
    }
    m_minutes.ResetContent();
    AppendFlags(m_minutes, minutes, 60);
    // An hour without minutes is removed like an empty day, which may in turn remove the day and
    // then the camera.
    if (ListValue(m_minutes) < 0) {
        RemoveSelectedHour();
    }
}

void CDlgRecordSearch::OnSearchError(int) {
    // An enabled button means no camera search is running, so errors reported at such a time are
    // passed over silently.
    if (m_buttons[2].IsWindowEnabled()) {
        return;
    }
    MessageBox(GetLangText(L"IDS_SEARCH_ERROR"), GetTitle(), FALSE);
    m_buttons[2].EnableWindow(TRUE);
}

void CDlgRecordSearch::OnDeleterError(uint32_t camera, int code) {
    if (code == 0) {
        return;  // the lists went ahead of the deletion, and it did what they show
    }
    // The lists went ahead of the deletion: say so and read back what is really left.
    MessageBox(GetLangText(L"IDS_DELETE_ERROR"), GetTitle(), FALSE);
    // A camera gone from the tree can only come back through a full search. If it is present but
    // not selected nothing is needed, because selecting it reads its days afresh.
    if (!FindCamera(camera)) {
        OnSearch();
    } else if (camera == SelectedCamera()) {
        ClearLists();
        m_search->SearchDay(camera);
        m_search->SearchTime(camera);
    }
}

void CDlgRecordSearch::OnDelete(int button) {
    const uint32_t camera = SelectedCamera();
    const uint32_t day = ChosenDay();
    const int hour = ListValue(m_hours);
    const int minute = ListValue(m_minutes);
    TimeValue from;
    TimeValue to;
    // The range runs to the last second of the chosen unit: hour 14 gives 14:00:00 to 14:59:59. It
    // is built before the selection is checked and used only once that check has passed.
    switch (button) {
        case kDeleteCamera:
            from.seconds = kFirstSecond;
            to.seconds = kRecordSearchLastSecond;
            break;
        case kDeleteDay:
            from = DateTimeValue(day, 0, 0, 0);
            to = DateTimeValue(day, 23, 59, 59);
            break;
        case kDeleteHour:
            from = DateTimeValue(day, hour, 0, 0);
            to = DateTimeValue(day, hour, 59, 59);
            break;
        default:
            from = DateTimeValue(day, hour, minute, 0);
            to = DateTimeValue(day, hour, minute, 59);
            break;
    }
    // Each button needs the selection down to its own level: camera, day, hour, minute.
    const int level = button == kDeleteCamera ? 0 : button == kDeleteDay ? 1 : button == kDeleteHour ? 2 : 3;
    const bool chosen =
        camera != 0 && (level < 1 || day != 0) && (level < 2 || hour >= 0) && (level < 3 || minute >= 0);
    if (!chosen || !m_search) {
        return;
    }
    // Recordings deleted are gone for good: ask first.
    if (MessageBox(GetLangText(L"IDS_SURE_DELETE"), GetLangText(L"IDS_DELETE"), TRUE) != IDOK) {
        return;
    }
    // A refused request leaves the lists as they are. An accepted one updates them without
    // waiting, and OnDeleterError corrects them if the deletion fails later.
    if (!m_search->DeleteRecords(camera, &from, &to)) {
        return;
    }
    switch (button) {
        case kDeleteCamera:
            m_cameraTree.DeleteItem(m_cameraTree.GetSelectedItem());
            break;
        case kDeleteDay:
            RemoveSelectedDay();
            break;
        case kDeleteHour:
            RemoveSelectedHour();
            break;
        default:
            RemoveSelectedMinute();
            break;
    }
}

bool CDlgRecordSearch::RemoveSelected(CZkComboBox& list) {
    const int at = list.GetCurSel();
    if (at >= 0) {
        list.DeleteString(UINT(at));
    }
    const int count = list.GetCount();
    if (count == 0) {
        return false;
    }
    // After the deletion the same index holds the following item. Deleting index 1 of 3 selects
    // index 1 again; deleting index 2 leaves 2 items, so the new last one, index 1, is selected.
    list.SetCurSel(at >= 0 && at < count ? at : count - 1);
    return true;
}

// The three removers cascade upwards: an emptied minute list removes the hour, an emptied hour
// list the day, and an emptied day list the camera. Where items remain, the hour and day removers
// refill the level below for the new selection.
void CDlgRecordSearch::RemoveSelectedMinute() {
    if (!RemoveSelected(m_minutes)) {
        RemoveSelectedHour();
    }
}

void CDlgRecordSearch::RemoveSelectedHour() {
    if (RemoveSelected(m_hours)) {
        SearchMinutes();
    } else {
        RemoveSelectedDay();
    }
}

void CDlgRecordSearch::RemoveSelectedDay() {
    if (RemoveSelected(m_days)) {
        SearchHours();
    } else if (const HTREEITEM item = m_cameraTree.GetSelectedItem()) {
        m_cameraTree.DeleteItem(item);
    }
}
