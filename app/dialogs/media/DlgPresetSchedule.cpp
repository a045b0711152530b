/*
 * Edits the preset schedule of one camera: which presets each point runs through, and which point
 * applies in which time range. Opening the dialog sends a preset query; its answer fills the names
 * and the combo and triggers the schedule query, whose answer fills the lists and enables OK. OK
 * only sends the edited schedule, and the dialog ends when the camera confirms it. The data lives
 * in m_points and m_ranges, and the preset and range lists mirror them row by row, so each edit
 * must change both at the same index.
 */
#include "app/dialogs/media/DlgPresetSchedule.h"

#include <algorithm>

#include "app/core/DeviceKind.h"
#include "app/core/InitializeMan.h"
#include "app/dialogs/media/DlgPresetSetting.h"
#include "app/skin/ui/ControlSetting.h"
#include "app/text/LangText.h"

namespace {

constexpr int kEnable = 2826;
constexpr int kPresetScheduleLabel = 2617;
constexpr int kPresetCombo = 2823;
constexpr int kAddPreset = 2832;
constexpr int kDeletePreset = 2701;
constexpr int kPointList = 2827;
constexpr int kPresetList = 2828;
constexpr int kStartTime = 2829;
constexpr int kEndTime = 2830;
constexpr int kPointCombo = 2825;
constexpr int kAddRange = 2831;
constexpr int kDeleteRange = 2833;
constexpr int kRangeList = 2822;
constexpr int kPresetScheduleCloseButton = 2510;
// The four list buttons in the text font, then OK, cancel and close.
constexpr int kPresetScheduleButtons[] = {
    kAddPreset, kDeletePreset, kAddRange, kDeleteRange, IDOK, IDCANCEL, kPresetScheduleCloseButton};
// Must equal the number of list buttons at the front of kPresetScheduleButtons.
constexpr size_t kPresetScheduleTextButtons = 4;
// The seconds of the time edits stay 0.
constexpr int kSecondField = 10;
constexpr int kHourMinuteMode = 3;

// Times are packed as hour * 256 + minute: 13:45 is 13 * 256 + 45 = 3373, from which this takes 13
// and MinuteOf takes 45.
int HourOf(int time) {
    return (time >> 8) & 0xFF;
}
int MinuteOf(int time) {
    return time & 0xFF;
}
// Turns a packed time into an evenly spaced value for comparing: 13:45 becomes 46800 + 2700 =
// 49500.
int SecondsOfDay(int time) {
    return HourOf(time) * 3600 + MinuteOf(time) * 60;
}

std::wstring TwoDigits(int value) {
    return (value < 10 ? L"0" : L"") + std::to_wstring(value);
}

}  // namespace

// Every point exists from the start with no presets. The methods below change only the presets
// inside the entries, so pointers from SelectedPoint stay valid during an edit.
CDlgPresetSchedule::CDlgPresetSchedule(uint32_t camera, CWnd* parent)
    : CDialogPopup(kTemplate, parent), m_camera(camera) {
    for (int id = 0; id < kPoints; ++id) {
        m_points.push_back({id, {}});
    }
}

void CDlgPresetSchedule::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kEnable, m_enable);
    DDX_Control(dx, kPresetScheduleLabel, m_label);
    DDX_Control(dx, kPresetCombo, m_presetCombo);
    DDX_Control(dx, kPointCombo, m_pointCombo);
    DDX_Control(dx, kPointList, m_pointList);
    DDX_Control(dx, kPresetList, m_presetList);
    DDX_Control(dx, kRangeList, m_rangeList);
    DDX_Control(dx, kStartTime, m_startEdit);
    DDX_Control(dx, kEndTime, m_endEdit);
    DDX_ControlRow(dx, kPresetScheduleButtons, m_buttons);
}

BOOL CDlgPresetSchedule::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    SkinButtonRow(m_buttons, kPresetScheduleTextButtons);
    SkinCheckBox(&m_enable, 4, 2);
    SkinComboBox(&m_presetCombo, 4, 1, RGB(0, 0, 0));
    SkinComboBox(&m_pointCombo, 4, 1, RGB(0, 0, 0));
    SkinEdit(&m_startEdit, RGB(0, 0, 0));
    SkinEdit(&m_endEdit, RGB(0, 0, 0));
    SkinStatic(&m_label, DT_NOPREFIX);
    CListCtrl* lists[] = {&m_pointList, &m_presetList, &m_rangeList};
    for (CListCtrl* list : lists) {
        LoadControlRect(list);
        LoadControlFont(list, zelk::role::Control);
        list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    }
    CRect area;
    m_pointList.GetClientRect(&area);
    m_pointList.InsertColumn(0, GetLangText(L"IDS_POINT").c_str(), LVCFMT_LEFT, area.Width());
    m_presetList.GetClientRect(&area);
    m_presetList.InsertColumn(0, GetLangText(L"IDS_PRESET").c_str(), LVCFMT_LEFT, area.Width());
    m_rangeList.GetClientRect(&area);
    m_rangeList.InsertColumn(0, GetLangText(L"IDS_TIMERANGE").c_str(), LVCFMT_LEFT, area.Width() / 2);
    m_rangeList.InsertColumn(1, GetLangText(L"IDS_POINT").c_str(), LVCFMT_LEFT, area.Width() / 2);
    // OK stays off until the camera's schedule has arrived; otherwise the still empty lists could
    // be sent over it.
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    // An all-zero SYSTEMTIME has month 0 and day 0 and is no valid date, so a fixed date is filled
    // in. OnAddRange reads back only the hour and the minute.
    SYSTEMTIME midnight{};
    midnight.wYear = 2000;
    midnight.wMonth = 1;
    midnight.wDay = 1;
    for (auto [time, edit] : {std::pair{&m_startTime, &m_startEdit}, std::pair{&m_endTime, &m_endEdit}}) {
        time->Attach(edit->GetSafeHwnd(), FALSE);
        time->SetMode(kHourMinuteMode);
        time->SetFieldSkip(kSecondField, 1);
        time->SetTime(midnight);
    }
    // The rows are filled before the sinks are registered, so an answer finds the points already
    // listed.
    FillPoints();
    // Registration comes before SendPresetQuery so that the answer cannot be missed.
    IOnlineCmdKernelMan* online = GetOnlineCmdKernelMan();
    zelk::RegisterSink<ICameraGetPresetInfoSink>(online, this);
    zelk::RegisterSink<ICameraQueryPresetScheduleSink>(online, this);
    zelk::RegisterSink<ICameraSetPresetScheduleSink>(online, this);
    zelk::RegisterSink<IActiveCameraSink>(GetActiveCameraMan(), this);
    zelk::RegisterSink<ICameraStateChangeSink>(GetCameraKernelMan(), this);
    SendPresetQuery();
    return TRUE;
}

// Undoes OnInitDialog. Each sink registered there must be removed here, or its manager would keep
// a pointer to a dialog that is gone.
void CDlgPresetSchedule::OnDestroy() {
    m_startTime.Detach();
    m_endTime.Detach();
    CDialogPopup::OnDestroy();
    IOnlineCmdKernelMan* online = GetOnlineCmdKernelMan();
    zelk::UnregisterSink<ICameraGetPresetInfoSink>(online, this);
    zelk::UnregisterSink<ICameraQueryPresetScheduleSink>(online, this);
    zelk::UnregisterSink<ICameraSetPresetScheduleSink>(online, this);
    zelk::UnregisterSink<IActiveCameraSink>(GetActiveCameraMan(), this);
    zelk::UnregisterSink<ICameraStateChangeSink>(GetCameraKernelMan(), this);
    HideBalloonTip();
}

// Starts the loading chain; besides OnInitDialog, a camera state change runs it again. The answer
// is handled in OnCameraGetPresetInfo.
void CDlgPresetSchedule::SendPresetQuery() {
    if (IOnlineCmdKernelMan* online = GetOnlineCmdKernelMan()) {
        const PresetInfo none;
        online->PresetCommand(m_camera, kPresetQuery, &none);
    }
}

std::wstring CDlgPresetSchedule::PointText(int point) {
    return point == 0 ? GetLangText(L"IDS_DEFAULTPOINT") : std::to_wstring(point);
}

// A preset that was not reported, or has an empty name, is shown by its number alone.
std::wstring CDlgPresetSchedule::GetPresetText(int number) const {
    const auto it = m_names.find(number);
    return it == m_names.end() || it->second.empty() ? std::to_wstring(number)
                                                     : PresetItemText(number, it->second);
}

// For a start of 2063 (8 * 256 + 15) and an end of 4608 (18 * 256) the text is "08:15 -- 18:00".
std::wstring CDlgPresetSchedule::FormatTimeRange(int start, int end) {
    return TwoDigits(HourOf(start)) + L":" + TwoDigits(MinuteOf(start)) + L" -- " + TwoDigits(HourOf(end)) +
           L":" + TwoDigits(MinuteOf(end));
}

// Both ends count as part of a range, so ranges that merely touch collide: with 08:00 to 09:00
// taken, a range from 09:00 is refused and one from 09:01 is accepted. An empty list leaves any
// range free.
bool CDlgPresetSchedule::IsRangeFree(const std::vector<PresetScheduleRange>& ranges, int start, int end) {
    const int from = SecondsOfDay(start);
    const int to = SecondsOfDay(end);
    return std::none_of(ranges.begin(), ranges.end(), [from, to](const PresetScheduleRange& range) {
        return to >= SecondsOfDay(range.start) && SecondsOfDay(range.end) >= from;
    });
}

int CDlgPresetSchedule::SelectedIndex(const CListCtrl& list) {
    return list.GetNextItem(-1, LVNI_SELECTED);
}

// An index outside the list only clears the selection, so callers can pass 0 without checking for
// an empty list.
void CDlgPresetSchedule::SelectOnly(CListCtrl& list, int index) {
    list.SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (index >= 0 && index < list.GetItemCount()) {
        list.SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
}

// Finds the point by the id in the item data and returns a pointer into m_points, so callers edit
// the stored entry directly. Null means no point is selected.
PresetSchedulePoint* CDlgPresetSchedule::SelectedPoint() {
    const int index = SelectedIndex(m_pointList);
    if (index < 0) {
        return nullptr;
    }
    const int id = int(m_pointList.GetItemData(index));
    for (PresetSchedulePoint& point : m_points) {
        if (point.id == id) {
            return &point;
        }
    }
    return nullptr;
}

void CDlgPresetSchedule::FillPoints() {
    m_pointList.DeleteAllItems();
    m_pointCombo.ResetContent();
    for (const PresetSchedulePoint& point : m_points) {
        const int index = m_pointList.InsertItem(m_pointList.GetItemCount(), PointText(point.id).c_str());
        m_pointList.SetItemData(index, DWORD_PTR(point.id));
        // Point 0 is left out of the combo, so a time range can be given only to a numbered point.
        if (point.id != 0) {
            const int item = m_pointCombo.AddString(PointText(point.id));
            m_pointCombo.SetItemData(item, DWORD_PTR(point.id));
        }
    }
    m_pointCombo.SetCurSel(0);
    SelectOnly(m_pointList, 0);
    // Shows the presets directly instead of relying on the selection notification; a second run is
    // harmless because the list is emptied first.
    ShowPointPresets(0);
    UpdateButtons();
}

// Rows are added in the order of the point's presets, so row i stands for presets[i]. OnAddPreset
// and OnDeletePreset depend on that.
void CDlgPresetSchedule::ShowPointPresets(int point) {
    m_presetList.DeleteAllItems();
    for (const PresetSchedulePoint& entry : m_points) {
        if (entry.id != point) {
            continue;
        }
        for (int number : entry.presets) {
            const int index =
                m_presetList.InsertItem(m_presetList.GetItemCount(), GetPresetText(number).c_str());
            m_presetList.SetItemData(index, DWORD_PTR(number));
        }
    }
    SelectOnly(m_presetList, 0);
}

void CDlgPresetSchedule::UpdateButtons() {
    const bool point = SelectedIndex(m_pointList) >= 0;
    GetDlgItem(kAddPreset)->EnableWindow(point);
    GetDlgItem(kDeletePreset)->EnableWindow(point && SelectedIndex(m_presetList) >= 0);
    GetDlgItem(kDeleteRange)->EnableWindow(SelectedIndex(m_rangeList) >= 0);
}

// Rebuilds the preset combo and m_names from scratch; answers for other cameras and null lists are
// ignored.
void CDlgPresetSchedule::OnCameraGetPresetInfo(uint32_t camera, const PresetInfoList* list) {
    if (camera != m_camera || list == nullptr) {
        return;
    }
    m_presetCombo.ShowDropDown(FALSE);
    m_presetCombo.ResetContent();
    m_names.clear();
    ICameraKernelMan* cameras = GetCameraKernelMan();
    const uint32_t type = cameras != nullptr ? cameras->GetCameraType(m_camera) : 0;
    // Indexed by number for the lookup below; if a number is reported twice, the later name wins.
    std::map<int, std::wstring> reported;
    for (const PresetInfo& preset : list->presets) {
        reported[preset.number] = preset.name;
    }
    // A scheduled preset number travels as one byte.
    const int last = std::min(list->value, kMostPresets);
    // Every ordinary number up to the limit is offered, reported or not. With a limit of 3 and
    // only preset 2 named, the combo shows 1, the named 2, and 3.
    for (int n = 1; n <= last; ++n) {
        if (!IsPresetOrdinary(type, n)) {
            continue;
        }
        // The name has to be in m_names before GetPresetText is called, because that is where it
        // looks.
        if (const auto it = reported.find(n); it != reported.end()) {
            m_names[n] = it->second;
        }
        const int item = m_presetCombo.AddString(GetPresetText(n));
        m_presetCombo.SetItemData(item, DWORD_PTR(n));
    }
    m_presetCombo.SetCurSel(0);
    // The schedule is asked for only now, so that the names are ready when its presets are listed.
    if (IOnlineCmdKernelMan* online = GetOnlineCmdKernelMan()) {
        online->QueryPresetSchedule(m_camera);
    }
}

// OK is enabled last, once the points, the ranges and the enable box all show the received
// schedule.
void CDlgPresetSchedule::OnCameraQueryPresetSchedule(uint32_t camera, const PresetScheduleInfo* schedule) {
    if (camera != m_camera || schedule == nullptr) {
        return;
    }
    ApplyPoints(*schedule);
    ApplyTimeRanges(*schedule);
    m_enable.SetCheck(schedule->value == 1 ? 1 : 0);
    UpdateButtons();
    GetDlgItem(IDOK)->EnableWindow(TRUE);
}

// Received ids that match no entry of m_points are ignored.
void CDlgPresetSchedule::ApplyPoints(const PresetScheduleInfo& schedule) {
    for (const PresetScheduleEntry& received : schedule.entries) {
        for (PresetSchedulePoint& point : m_points) {
            if (uint32_t(point.id) == received.id) {
                point.presets.assign(received.values.begin(), received.values.end());
            }
        }
    }
    // Id 0 is also row 0, so the selected row and the listed presets belong together.
    SelectOnly(m_pointList, 0);
    ShowPointPresets(0);
}

void CDlgPresetSchedule::ApplyTimeRanges(const PresetScheduleInfo& schedule) {
    m_ranges.clear();
    m_rangeList.DeleteAllItems();
    for (const PresetScheduleItem& item : schedule.items) {
        // The item's preset field carries the point number here, and first and second are the
        // packed start and end. BuildSchedule writes them back in the same order.
        const PresetScheduleRange range{int(item.preset), int(item.first), int(item.second)};
        m_ranges.push_back(range);
        AddRangeItem(m_rangeList.GetItemCount(), range);
    }
    SelectOnly(m_rangeList, 0);
}

// The index must be the range's position in m_ranges, since OnDeleteRange uses the row number to
// erase from that vector.
void CDlgPresetSchedule::AddRangeItem(int index, const PresetScheduleRange& range) {
    const int item = m_rangeList.InsertItem(index, FormatTimeRange(range.start, range.end).c_str());
    m_rangeList.SetItemText(item, 1, PointText(range.point).c_str());
}

void CDlgPresetSchedule::OnCameraSetPresetSchedule(uint32_t camera) {
    // Only this camera's confirmation ends the dialog.
    if (camera == m_camera) {
        EndDialog(IDOK);
    }
}

// Closes the dialog as cancelled once another camera becomes active, so edits not yet sent are
// dropped.
void CDlgPresetSchedule::OnActiveCamera() {
    IActiveCameraMan* active = GetActiveCameraMan();
    if (active == nullptr || active->GetActiveCamera() != m_camera) {
        OnCancel();
    }
}

void CDlgPresetSchedule::OnCameraStateChange(uint32_t camera) {
    if (camera != m_camera) {
        return;
    }
    // What is shown may no longer match the camera, so OK stays off until a schedule has been read
    // again.
    GetDlgItem(IDOK)->EnableWindow(FALSE);
    ICameraKernelMan* cameras = GetCameraKernelMan();
    // Only bit 0 of the state is looked at; while it is clear no query goes out and OK remains
    // disabled.
    if (cameras != nullptr && (cameras->GetCameraState(camera) & 1) != 0) {
        SendPresetQuery();
    }
}

// Inserts after the selected preset, or at the end when none is selected. With presets 4, 7, 9 and
// 7 selected, adding 5 gives 4, 7, 5, 9. The same number may appear more than once, up to
// kMostPresets entries in all.
void CDlgPresetSchedule::OnAddPreset() {
    PresetSchedulePoint* point = SelectedPoint();
    const int chosen = m_presetCombo.GetCurSel();
    if (point == nullptr || chosen < 0 || int(point->presets.size()) >= kMostPresets) {
        return;
    }
    const int number = int(m_presetCombo.GetItemData(chosen));
    const int selected = SelectedIndex(m_presetList);
    const int at = selected < 0 ? int(point->presets.size()) : selected + 1;
    point->presets.insert(point->presets.begin() + at, number);
    const int index = m_presetList.InsertItem(at, GetPresetText(number).c_str());
    m_presetList.SetItemData(index, DWORD_PTR(number));
    // Selecting the new row makes the next addition follow it, so repeated clicks build the
    // sequence in order.
    SelectOnly(m_presetList, index);
    GetDlgItem(kDeletePreset)->EnableWindow(m_presetList.GetItemCount() > 0);
}

void CDlgPresetSchedule::OnDeletePreset() {
    PresetSchedulePoint* point = SelectedPoint();
    const int selected = SelectedIndex(m_presetList);
    // The row number is also checked against the vector, since it is used as an offset for
    // erasing.
    if (point == nullptr || selected < 0 || selected >= int(point->presets.size())) {
        return;
    }
    point->presets.erase(point->presets.begin() + selected);
    m_presetList.DeleteItem(selected);
    // Selects the first remaining preset, or nothing if the list is now empty.
    SelectOnly(m_presetList, 0);
    GetDlgItem(kDeletePreset)->EnableWindow(m_presetList.GetItemCount() > 0);
}

void CDlgPresetSchedule::OnAddRange() {
    SYSTEMTIME first{};
    SYSTEMTIME second{};
    m_startTime.GetTime(&first);
    m_endTime.GetTime(&second);
    const int a = first.wHour * 256 + first.wMinute;
    const int b = second.wHour * 256 + second.wMinute;
    const int chosen = m_pointCombo.GetCurSel();
    if (chosen < 0) {
        return;
    }
    // Times entered in reverse are swapped: 18:00 and 08:00 become 08:00 to 18:00, so a range
    // added here cannot run past midnight. Comparing the packed values works because the hour is
    // the high byte. Equal times are accepted.
    const PresetScheduleRange range{int(m_pointCombo.GetItemData(chosen)), std::min(a, b), std::max(a, b)};
    if (!IsRangeFree(m_ranges, range.start, range.end)) {
        ShowBalloonTip(&m_startEdit, GetLangText(L"IDS_ERROR_TIMEINVALID"), TRUE);
        return;
    }
    // Looks for the first range that starts at or after the new end. With 06:00 to 07:00 and 12:00
    // to 13:00 present, 08:00 to 09:00 goes to index 1, so a list in time order stays in time
    // order.
    const auto at = std::find_if(m_ranges.begin(), m_ranges.end(), [&range](const PresetScheduleRange& r) {
        return SecondsOfDay(r.start) >= SecondsOfDay(range.end);
    });
    // The index is taken before the insertion, which invalidates the iterator.
    const int index = int(at - m_ranges.begin());
    m_ranges.insert(at, range);
    AddRangeItem(index, range);
    SelectOnly(m_rangeList, index);
    GetDlgItem(kDeleteRange)->EnableWindow(m_rangeList.GetItemCount() > 0);
}

// Row and vector entry are removed at the same index to keep the two in step.
void CDlgPresetSchedule::OnDeleteRange() {
    const int selected = SelectedIndex(m_rangeList);
    if (selected < 0 || selected >= int(m_ranges.size())) {
        return;
    }
    m_ranges.erase(m_ranges.begin() + selected);
    m_rangeList.DeleteItem(selected);
    SelectOnly(m_rangeList, 0);
    GetDlgItem(kDeleteRange)->EnableWindow(m_rangeList.GetItemCount() > 0);
}

// The reverse of ApplyPoints and ApplyTimeRanges: it reads the dialog's own data, not the list
// texts, and leaves out points without presets.
PresetScheduleInfo CDlgPresetSchedule::BuildSchedule() const {
    PresetScheduleInfo schedule;
    schedule.value = m_enable.m_nCheck == 1 ? 1 : 0;
    for (const PresetSchedulePoint& point : m_points) {
        if (!point.presets.empty()) {
            schedule.entries.push_back({uint32_t(point.id), {point.presets.begin(), point.presets.end()}});
        }
    }
    for (const PresetScheduleRange& range : m_ranges) {
        schedule.items.push_back({uint32_t(range.point), uint32_t(range.start), uint32_t(range.end)});
    }
    return schedule;
}

// Does not close the dialog. That happens in OnCameraSetPresetSchedule, so without a confirmation
// the dialog stays open with its edits.
void CDlgPresetSchedule::OnOK() {
    if (IOnlineCmdKernelMan* online = GetOnlineCmdKernelMan()) {
        const PresetScheduleInfo schedule = BuildSchedule();
        online->SetPresetSchedule(m_camera, &schedule);
    }
}

BOOL CDlgPresetSchedule::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case kAddPreset:
                OnAddPreset();
                return TRUE;
            case kDeletePreset:
                OnDeletePreset();
                return TRUE;
            case kAddRange:
                OnAddRange();
                return TRUE;
            case kDeleteRange:
                OnDeleteRange();
                return TRUE;
            case kPresetScheduleCloseButton:
                OnCancel();
                return TRUE;
            default:
                break;
        }
    }
    // OK and cancel are left to the base class.
    return CDialogPopup::OnCommand(wParam, lParam);
}

BOOL CDlgPresetSchedule::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header == nullptr) {
        return CDialogPopup::OnNotify(wParam, lParam, result);
    }
    const int id = int(header->idFrom);
    // A click on an item needs no reload here, because the change of selection arrives separately
    // as LVN_ITEMCHANGED.
    if (id == kPointList && header->code == NM_CLICK) {
        // A click beside the items leaves no point to show.
        if (reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem < 0) {
            m_presetList.DeleteAllItems();
        }
        UpdateButtons();
        return TRUE;
    }
    if (id == kPointList && header->code == LVN_ITEMCHANGED) {
        const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
        // Moving the selection reports both the row that loses it and the row that gains it; only
        // the gaining one reloads the presets.
        if ((change->uNewState & LVIS_SELECTED) != 0 && change->iItem >= 0) {
            ShowPointPresets(int(m_pointList.GetItemData(change->iItem)));
        }
        UpdateButtons();
        return TRUE;
    }
    // These events can change which rows are selected, and the delete buttons depend on that.
    if ((id == kPresetList && header->code == NM_CLICK) ||
        (id == kRangeList && (header->code == NM_CLICK || header->code == LVN_ITEMCHANGED))) {
        UpdateButtons();
        return TRUE;
    }
    return CDialogPopup::OnNotify(wParam, lParam, result);
}

// Fills a black rectangle one pixel larger than each control, for example (9, 9, 111, 31) for one
// at (10, 10, 110, 30). The control covers the inside, leaving a border.
void CDlgPresetSchedule::DrawContent(CDC* dc) {
    CWnd* framed[] = {&m_startEdit, &m_endEdit, &m_pointList, &m_presetList, &m_rangeList};
    for (CWnd* control : framed) {
        CRect frame = GetControlRect(control);
        frame.InflateRect(1, 1);
        dc->FillSolidRect(&frame, RGB(0, 0, 0));
    }
}
