/*
 * Lets the operator pick a recorded camera and a time range and converts that stretch to AVI
 * files. A search manager fills the camera tree and then, one request per choice, the days, hours
 * and minutes that the range lists offer; a convert manager does the conversion. Both are made
 * anew whenever the source folders change. StartConversion and StopConversion switch the controls
 * between idle and running, and m_converting decides whether WindowProc passes a report on or
 * drops it. Folders and the standard flag live in the settings, whose events refresh the controls.
 */
#include "app/dialogs/media/DlgAVIConvert.h"

#include <algorithm>

#include "app/core/DialogFunctions.h"
#include "app/core/InitializeMan.h"
#include "app/core/TimeText.h"
#include "app/dialogs/media/DlgPathSetting.h"
#include "app/dialogs/media/RecordManagers.h"
#include "app/model/servers/IListRefreshMan.h"
#include "app/skin/ui/ControlSetting.h"
#include "app/text/LangText.h"
#include "app/util/FileTree.h"
#include "media/record/IBinAVIConvertManage.h"

namespace {

constexpr int kCloseButton = 2510;
constexpr int kSourceFolders = 2552;
constexpr int kCameraTree = 2553;
constexpr int kDestEdit = 2570;
constexpr int kBrowseDest = 2571;
constexpr int kOpenDest = 2713;
constexpr int kStandard = 2716;
constexpr int kProgress = 2573;
constexpr int kConvert = 2574;
constexpr int kStop = 2575;
// Both rows run date, hour, minute, second; CheckInput picks the control for its balloon by that
// position.
constexpr int kBeginLists[] = {2557, 2560, 2564, 2567};
constexpr int kEndLists[] = {2558, 2562, 2565, 2568};
constexpr int kLabels[] = {2551, 2554, 2555, 2556, 2559, 2563, 2566, 2569, 2572};
// The first three carry text in the normal text font.
constexpr int kButtons[] = {kSourceFolders, kConvert, kStop, kBrowseDest, kOpenDest, IDOK, kCloseButton};
constexpr int kTextButtons = 3;
// Each AVI file holds at most 120 minutes and 2000 MB.
constexpr int kSplitMinutes = 120;
constexpr int kSizeLimitMB = 2000;
// Upper end of the progress bar's range, so a percentage serves directly as a bar position.
constexpr int kFullProgress = 100;
constexpr int kLastSecond = 59;

// Without settings the list is empty, which callers treat like no folder being configured.
std::vector<std::wstring> SourceFolders() {
    IConfigSettingMan* settings = GetConfigSettingMan();
    return settings ? settings->GetAVISourPaths() : std::vector<std::wstring>();
}

}  // namespace

CDlgAVIConvert::CDlgAVIConvert(CWnd* parent)
    : CDialogPopup(kTemplate, parent), m_range(kBeginLists, kEndLists) {
    // The callbacks read m_search when they run, not when they are set, so they keep working after
    // OnAVISourPath has replaced the manager.
    m_range.searchHour = [this](uint32_t date, bool) {
        if (m_search) {
            m_search->SearchHour(SelectedCamera(), date);
        }
    };
    m_range.searchMinute = [this](uint32_t date, int hour, bool) {
        if (m_search) {
            m_search->SearchMinu(SelectedCamera(), date, hour);
        }
    };
    CreateManagers();
}

CDlgAVIConvert::~CDlgAVIConvert() {
    HideBalloonTip();
    ReleaseManagers();
}

// Either factory may give null, so the rest of the dialog tests both pointers before use. The
// casts name the same sink bases as in ReleaseManagers, so what is unregistered there is what was
// registered here.
void CDlgAVIConvert::CreateManagers() {
    m_search = RecordManagers().createSearch();
    m_convert = RecordManagers().createConvert();
    if (m_search) {
        m_search->Register(static_cast<IAVIConvertSearchManageSink*>(this));
    }
    if (m_convert) {
        m_convert->Register(static_cast<IAVIConvertAVIManageSink*>(this));
    }
}

// Clears each pointer after its release, so a second call does nothing. Both the destructor and
// OnAVISourPath rely on this.
void CDlgAVIConvert::ReleaseManagers() {
    // Unregistered first, so no report reaches the dialog from a manager on its way out.
    if (m_search) {
        m_search->Unregister(static_cast<IAVIConvertSearchManageSink*>(this));
        RecordManagers().releaseSearch(m_search);
        m_search = nullptr;
    }
    if (m_convert) {
        m_convert->Unregister(static_cast<IAVIConvertAVIManageSink*>(this));
        RecordManagers().releaseConvert(m_convert);
        m_convert = nullptr;
    }
}

void CDlgAVIConvert::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kCameraTree, m_tree);
    DDX_Control(dx, kProgress, m_progress);
    DDX_Control(dx, kDestEdit, m_dest);
    DDX_Control(dx, kStandard, m_standard);
    m_range.DoDataExchange(dx);
    DDX_ControlRow(dx, kLabels, m_labels);
    DDX_ControlRow(dx, kButtons, m_buttons);
}

BOOL CDlgAVIConvert::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    for (CZkStaticText& label : m_labels) {
        SkinStatic(&label, DT_NOPREFIX);
    }
    // One index serves kButtons and m_buttons, so the buttons with text must stay at the front of
    // the row.
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        if (int(i) < kTextButtons) {
            SkinButton(&m_buttons[i], 4, 1, zelk::role::Normal_Text);
        } else {
            SkinButton(&m_buttons[i], 4, 1);
        }
    }
    for (CWnd* control : {static_cast<CWnd*>(&m_tree), static_cast<CWnd*>(&m_progress)}) {
        LoadControlRect(control);
        LoadControlFont(control, zelk::role::Control);
    }
    m_range.Skin(this);
    SkinEdit(&m_dest);
    SkinCheckBox(&m_standard, 4, 2);
    m_progress.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, kFullProgress));
    // Convert and Stop take turns: one is hidden whenever the other is shown, and the dialog opens
    // idle.
    GetDlgItem(kStop)->ShowWindow(SW_HIDE);
    SetReportWindow(GetSafeHwnd());
    // The three handlers are called by hand to load the first state, before their sinks are
    // registered below. Later changes reach the same handlers as settings events.
    OnAVISourPath();
    OnAVIDestPath();
    OnAVIStandard();
    if (IListRefreshMan* refresh = GetListRefreshMan()) {
        // The dialog's address is the key for this list; OnMove and OnDestroy must pass the same
        // one.
        refresh->RegisterList(uintptr_t(this), &m_tree);
    }
    IConfigSettingMan* settings = GetConfigSettingMan();
    zelk::RegisterSink<IAVISourPathSink>(settings, this);
    zelk::RegisterSink<IAVIDestPathSink>(settings, this);
    zelk::RegisterSink<IAVIStandardSink>(settings, this);
    return TRUE;
}

// Undoes the registrations of OnInitDialog before the base class handles the destruction, so no
// settings event or list refresh is directed at a window that is going away.
void CDlgAVIConvert::OnDestroy() {
    SetReportWindow(nullptr);
    IConfigSettingMan* settings = GetConfigSettingMan();
    zelk::UnregisterSink<IAVISourPathSink>(settings, this);
    zelk::UnregisterSink<IAVIDestPathSink>(settings, this);
    zelk::UnregisterSink<IAVIStandardSink>(settings, this);
    if (IListRefreshMan* refresh = GetListRefreshMan()) {
        refresh->UnregisterList(uintptr_t(this), &m_tree);
    }
    CDialogPopup::OnDestroy();
}

void CDlgAVIConvert::OnMove(int x, int y) {
    CDialogPopup::OnMove(x, y);
    if (IListRefreshMan* refresh = GetListRefreshMan()) {
        refresh->RequestRefresh(uintptr_t(this));
    }
}

void CDlgAVIConvert::OnOK() {
    if (CanClose()) {
        EndDialog(IDOK);
    }
}

void CDlgAVIConvert::OnCancel() {
    if (CanClose()) {
        EndDialog(IDCANCEL);
    }
}

// Asks the convert manager itself rather than m_converting. During a conversion the dialog stays
// open, and the balloon points to the Stop button, which is visible then. OK, Cancel and the close
// button all pass through here.
bool CDlgAVIConvert::CanClose() {
    if (m_convert && m_convert->IsConverting()) {
        ShowBalloonTip(GetDlgItem(kStop), GetLangText(L"IDS_CONVERTING"), FALSE);
        return false;
    }
    return true;
}

BOOL CDlgAVIConvert::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    // The range lists get the first look at a selection change; one they don't recognise goes on
    // to the base class.
    if (HIWORD(wParam) == CBN_SELCHANGE && m_range.OnSelChange(id)) {
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (id) {
            case kStandard:
                OnStandardClick();
                return TRUE;
            case kSourceFolders:
                OnSourceFolders();
                return TRUE;
            case kBrowseDest:
                OnBrowseDest();
                return TRUE;
            case kOpenDest:
                OnOpenDest();
                return TRUE;
            case kConvert:
                OnConvert();
                return TRUE;
            case kStop:
                StopConversion();
                return TRUE;
            case kCloseButton:
                OnCancel();
                return TRUE;
            default:
                break;
        }
    }
    return CDialogPopup::OnCommand(wParam, lParam);
}

BOOL CDlgAVIConvert::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && header->idFrom == UINT_PTR(kCameraTree) && header->code == TVN_SELCHANGED) {
        // Cleared even when the new item has no camera, so the lists can't go on offering the
        // previous camera's times. The search for days then fills them again through OnSearchDay.
        m_range.Clear();
        if (const uint32_t camera = SelectedCamera(); camera && m_search) {
            m_search->SearchDay(camera);
        }
    }
    return CDialogPopup::OnNotify(wParam, lParam, result);
}

// Report messages end here whether they are used or dropped; the base class doesn't see them.
LRESULT CDlgAVIConvert::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kReportMessage) {
        // A report that was already on its way when the conversion stopped is stale.
        if (m_converting) {
            OnReport(wParam, lParam);
        }
        return 0;
    }
    return CDialogPopup::WindowProc(message, wParam, lParam);
}

// The camera id is kept as the item's data. 0 means no camera, either because nothing is selected
// or because the selected row is a plain message.
uint32_t CDlgAVIConvert::SelectedCamera() const {
    const HTREEITEM item = m_tree.GetSelectedItem();
    return item ? uint32_t(m_tree.GetItemData(item)) : 0;
}

void CDlgAVIConvert::OnSearchCamera(const uint32_t* cameras, int count) {
    m_range.Clear();
    FillRecordedCameras(m_tree, m_search, cameras, count);
    if (count == 0) {
        // This row gets no item data, so selecting it gives camera 0 and starts no search.
        m_tree.InsertItem(NoRecordingsText(SourceFolders()).c_str(), TVI_ROOT, TVI_LAST);
    }
}

void CDlgAVIConvert::OnSearchDay(uint32_t camera, const uint32_t* days, int count) {
    // An answer may arrive after the selection has moved on. If camera 5 was asked for and camera
    // 8 is selected now, the days of 5 are dropped. Hours and minutes are filtered the same way.
    if (camera == SelectedCamera()) {
        m_range.OnDates(days, count);
    }
}

void CDlgAVIConvert::OnSearchHour(uint32_t camera, uint32_t day, const uint8_t* hours) {
    if (camera == SelectedCamera()) {
        m_range.OnHours(day, hours);
    }
}

void CDlgAVIConvert::OnSearchMinu(uint32_t camera, uint32_t day, int hour, const uint8_t* minutes) {
    if (camera == SelectedCamera()) {
        m_range.OnMinutes(day, hour, minutes);
    }
}

// Starts over with the current folders. The old managers go first, so results for the former
// folders can't mix with the new ones, and both new managers get their paths before the camera
// search begins. With no folder the tree stays empty and no search runs.
void CDlgAVIConvert::OnAVISourPath() {
    m_tree.DeleteAllItems();
    m_range.Clear();
    ReleaseManagers();
    CreateManagers();
    const std::vector<std::wstring> folders = SourceFolders();
    if (folders.empty() || !m_search || !m_convert) {
        return;
    }
    // Holds pointers into folders, which must stay alive and unchanged until both path calls are
    // done.
    std::vector<const wchar_t*> texts;
    for (const std::wstring& folder : folders) {
        texts.push_back(folder.c_str());
    }
    m_search->SetSearchPath(texts.data(), int(texts.size()));
    m_convert->SetSourcePath(texts.data(), int(texts.size()));
    m_search->SearchCamera();
}

void CDlgAVIConvert::OnAVIDestPath() {
    if (IConfigSettingMan* settings = GetConfigSettingMan()) {
        m_dest.SetWindowText(settings->GetAVIDestPath(false).c_str());
    }
}

void CDlgAVIConvert::OnAVIStandard() {
    if (IConfigSettingMan* settings = GetConfigSettingMan()) {
        m_standard.SetCheck(settings->GetAVIStandard() ? 1 : 0);
    }
}

void CDlgAVIConvert::OnStandardClick() {
    if (IConfigSettingMan* settings = GetConfigSettingMan()) {
        // Only the setting is written here. StartConversion reads the setting, not the check box.
        settings->SetAVIStandard(m_standard.m_nCheck == 1);
    }
}

// The stored list changes only on OK; the settings' event then starts the search over.
void CDlgAVIConvert::OnSourceFolders() {
    IConfigSettingMan* settings = GetConfigSettingMan();
    if (!settings) {
        return;
    }
    CDlgPathSetting dialog(settings->GetAVISourPaths(), nullptr);
    if (dialog.DoModal() == IDOK) {
        settings->SetAVISourPaths(dialog.GetPaths());
    }
}

// An empty result leaves the destination as it was. The edit isn't written here; OnAVIDestPath
// refills it from the settings.
void CDlgAVIConvert::OnBrowseDest() {
    const std::wstring folder =
        SelectFolderPath(GetSafeHwnd(), GetLangText(L"IDS_CONVERTPATH"), 0, m_dest.GetWindowText());
    IConfigSettingMan* settings = GetConfigSettingMan();
    if (!folder.empty() && settings) {
        settings->SetAVIDestPath(folder);
    }
}

void CDlgAVIConvert::OnOpenDest() {
    const std::wstring folder = m_dest.GetWindowText();
    if (!folder.empty()) {
        ExploreFolderW(folder);
    }
}

void CDlgAVIConvert::ShowResult(const std::wstring& text) {
    HideBalloonTip();
    MessageBox(text, GetTitle(), FALSE);
}

void CDlgAVIConvert::OnConvert() {
    if (CheckInput()) {
        StartConversion();
    }
}

// Stops at the first failed check and points its balloon at the control concerned, so the operator
// is led through the fields in order. With a camera and a begin date but no begin hour, the third
// entry fails and the balloon appears at kBeginLists[1].
bool CDlgAVIConvert::CheckInput() {
    using Unit = CSearchedTimeRange::Unit;
    struct Check {
        bool ok;
        const wchar_t* key;
        int control;
    };
    // Both conditions must hold for a list to count as filled in.
    const auto set = [this](bool end, Unit unit) {
        return m_range.IsChosen(end, unit) && m_range.IsSet(end, unit);
    };
    const Check checks[] = {
        {SelectedCamera() != 0, L"IDS_NO_CAMERA", kCameraTree},
        {set(false, Unit::kDate), L"IDS_STARTDATE_ERROR", kBeginLists[0]},
        {set(false, Unit::kHour), L"IDS_STARTHOUR_ERROR", kBeginLists[1]},
        {set(false, Unit::kMinute), L"IDS_STARTMINU_ERROR", kBeginLists[2]},
        {set(false, Unit::kSecond), L"IDS_STARTSECO_ERROR", kBeginLists[3]},
        {set(true, Unit::kDate), L"IDS_ENDDATE_ERROR", kEndLists[0]},
        {set(true, Unit::kHour), L"IDS_ENDHOUR_ERROR", kEndLists[1]},
        {set(true, Unit::kMinute), L"IDS_ENDMINU_ERROR", kEndLists[2]},
        {set(true, Unit::kSecond), L"IDS_ENDSECO_ERROR", kEndLists[3]},
    };
    for (const Check& check : checks) {
        if (!check.ok) {
            ShowBalloonTip(GetDlgItem(check.control), GetLangText(check.key), TRUE);
            return false;
        }
    }
    return true;
}

void CDlgAVIConvert::StartConversion() {
    // New source folders would make OnAVISourPath release the convert manager, so the folder
    // buttons are locked while it is working.
    GetDlgItem(kSourceFolders)->EnableWindow(FALSE);
    GetDlgItem(kBrowseDest)->EnableWindow(FALSE);
    GetDlgItem(kConvert)->ShowWindow(SW_HIDE);
    GetDlgItem(kStop)->ShowWindow(SW_SHOW);
    m_progress.SendMessage(PBM_SETPOS, 0, 0);
    // Set before the converter starts, because WindowProc would otherwise drop its first reports.
    m_converting = true;
    const uint32_t camera = SelectedCamera();
    const TimeValue start = m_range.Read(false);
    // The end second is included. The converter takes whole minute files up to the one the end
    // falls in, so the end never moves on into the next minute: that whole minute would be added.
    const TimeValue chosen = m_range.Read(true);
    // An end of 10:15:30 is passed as 10:15:31, while 10:15:59 stays as it is, since 10:16:00
    // would bring in the file of minute 10:16.
    const TimeValue end = chosen.second < kLastSecond ? AddSecondsToTimeValue(chosen, 1) : chosen;
    const wchar_t* known = m_search ? m_search->GetCameraName(camera) : nullptr;
    // A camera without a known name is passed with an empty one. The copy also keeps the text
    // alive for names, which only points to it.
    const std::wstring name = known ? known : L"";
    const wchar_t* names[] = {name.c_str()};
    IConfigSettingMan* settings = GetConfigSettingMan();
    // Each step that can refuse the start says why, so the operator knows what to change.
    std::wstring failure;
    // The steps depend on their order: destination, then camera, then start. The first refusal
    // ends the chain, so StartConvertEx runs only after both earlier calls have succeeded.
    if (!m_convert || !settings) {
        failure = GetLangText(L"IDS_CONVERT_ERROR");
    } else if (const std::wstring dest = settings->GetAVIDestPath(true);
               !m_convert->SetDestPath(dest.c_str())) {
        failure = FormatLangText1(L"IDS_CONVERTPATH_ERROR", dest);
    } else if (!m_convert->SetCameraList(&camera, names, 1)) {
        failure = GetLangText(L"IDS_NO_CAMERA");
    } else if (!m_convert->StartConvertEx(&start, &end, settings->GetAVIStandard() ? 1 : 0, kSplitMinutes,
                                          kSizeLimitMB)) {
        failure = GetLangText(L"IDS_START_ERROR");
    }
    if (!failure.empty()) {
        // Dropped before the message box, which keeps delivering window messages while it is open.
        // StopConversion then brings the controls back to idle.
        m_converting = false;
        ShowResult(failure);
        StopConversion();
    }
}

// The common way back to idle for the Stop button, a refused start, a finished conversion and an
// error. The flag falls first, so reports that arrive during the rest are ignored. StopConvert is
// called on all these paths, even if nothing was started.
void CDlgAVIConvert::StopConversion() {
    m_converting = false;
    GetDlgItem(kSourceFolders)->EnableWindow(TRUE);
    GetDlgItem(kBrowseDest)->EnableWindow(TRUE);
    GetDlgItem(kConvert)->ShowWindow(SW_SHOW);
    GetDlgItem(kStop)->ShowWindow(SW_HIDE);
    m_progress.SendMessage(PBM_SETPOS, 0, 0);
    if (m_convert) {
        m_convert->StopConvert();
    }
    HideBalloonTip();
}

void CDlgAVIConvert::OnAVIConvertProgress(int percent) {
    // Values above the range are cut, so 103 is shown as 100.
    m_progress.SendMessage(PBM_SETPOS, WPARAM(std::min(percent, kFullProgress)), 0);
}

void CDlgAVIConvert::OnAVIConvertFinish() {
    // The full bar stays visible behind the message box; StopConversion sets it back to 0 once the
    // box is closed.
    m_progress.SendMessage(PBM_SETPOS, kFullProgress, 0);
    // Reports still queued while the box is up are stale.
    m_converting = false;
    ShowResult(GetLangText(L"IDS_CONVERT_FINISH"));
    StopConversion();
}

// Turns the error code into a message and then returns the dialog to idle. If no settings are
// available, kConvertNoFile can't name the destination and ends in the last branch with the
// general error text.
void CDlgAVIConvert::OnAVIConvertError(int code) {
    m_converting = false;
    IConfigSettingMan* settings = GetConfigSettingMan();
    if (code == RecordMan::kConvertNoFile && settings) {
        // The destination passed the start's check and then took no file.
        ShowResult(FormatLangText1(L"IDS_CONVERTPATH_ERROR", settings->GetAVIDestPath(true)));
    } else if (code == RecordMan::kConvertDiskFull) {
        ShowResult(GetLangText(L"IDS_AVIERROR_DISKFULL"));
    } else {
        // The library finds out only after the start that the range holds no recording.
        ShowResult(GetLangText(code == RecordMan::kConvertNoRecord ? L"IDS_CONVERT_NORECORD"
                                                                   : L"IDS_CONVERT_ERROR"));
    }
    StopConversion();
}
