/*
 * Shows the current downloads as a tree, with one top-level item per camera and its speed, amount
 * and time below, next to fields with the details of the selected camera. Opening fills the tree
 * from the download manager and then registers the sinks; after that, events add, remove and
 * update cameras. m_items maps a camera to its tree items, and m_shown is the camera whose details
 * fill the fields, so events for other cameras change only the tree. OnDestroy undoes the
 * registrations.
 */
#include "app/dialogs/media/DlgDownloadManage.h"

#include "app/core/DisplayNames.h"
#include "app/core/InitializeMan.h"
#include "app/core/TimeText.h"
#include "app/core/VideoRoads.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/playback/IPBDownMediaKernelMan.h"
#include "app/model/playback/IRecordPBDownMan.h"
#include "app/model/servers/ICameraExInfoMan.h"
#include "app/model/servers/IListRefreshMan.h"
#include "app/skin/ui/ControlSetting.h"
#include "app/text/LangText.h"
#include "app/text/StateText.h"
#include "platform/ui/imagelist.h"

namespace {

constexpr int kDownloadManageCloseButton = 2510;
constexpr int kTree = 2553;
constexpr int kStopAll = 2667;
constexpr int kDownloadManageStop = 2666;
constexpr int kDownloadManageLabels[] = {2551, 2748, 2749, 2732, 2736, 2693,
                                         2762, 2688, 2630, 2744, 2686, 2691};
constexpr int kBegin = 2729;
constexpr int kEnd = 2730;
constexpr int kSource = 2733;
constexpr int kMode = 2738;
constexpr int kState = 2665;
constexpr int kFormats = 2761;
constexpr int kPercent = 2658;
constexpr int kSpeed = 2631;
constexpr int kAmount = 2746;
constexpr int kTime = 2656;
constexpr int kType = 2662;
// Serves both to bind the fields and to blank them in ShowSelected, so an id left out here would
// keep its old text when nothing is selected.
constexpr int kFields[] = {kBegin,   kEnd,   kSource, kMode, kState, kFormats,
                           kPercent, kSpeed, kAmount, kTime, kType};
constexpr int kDownloadManageButtons[] = {kStopAll, kDownloadManageStop, IDOK, kDownloadManageCloseButton};
constexpr int kImageActive = 9;
constexpr int kImageIdle = 10;
// Images of the speed, amount and time rows.
constexpr int kRowImages[] = {0, 12, 11, 13};
constexpr uint32_t kBinFlag = 1;
constexpr uint32_t kAVIFlag = 2;
// Upper bound for the loop in OnStopAll, which ends it even if the list keeps being refilled.
constexpr int kMaxStops = 100000;

}  // namespace

CDlgDownloadManage::CDlgDownloadManage(CWnd* parent) : CDialogPopup(kTemplate, parent) {}

void CDlgDownloadManage::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kTree, m_tree);
    DDX_ControlRow(dx, kDownloadManageLabels, m_labels);
    DDX_ControlRow(dx, kFields, m_fields);
    DDX_ControlRow(dx, kDownloadManageButtons, m_buttons);
}

BOOL CDlgDownloadManage::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    for (CZkStaticText& label : m_labels) {
        SkinStatic(&label, DT_NOPREFIX);
    }
    for (CZkEditBase& field : m_fields) {
        SkinEdit(&field);
    }
    for (CZkButtonST& button : m_buttons) {
        SkinButton(&button, 4, 1);
    }
    LoadControlRect(&m_tree);
    LoadControlFont(&m_tree, zelk::role::Control);
    if (ITelvaneMan* telvane = GetTelvaneMan()) {
        m_tree.SetImageList(CImageList::FromHandle(telvane->GetImageList()), TVSIL_NORMAL);
    }
    if (IPBDownMan* downloads = GetPBDownMan()) {
        for (int i = 0; i < downloads->GetCount(); ++i) {
            AddCamera(downloads->GetCamera(i));
        }
    }
    // Selecting an item in AddCamera may already have led here through OnNotify; a second call for
    // the same camera returns early.
    ShowSelected();
    if (IListRefreshMan* refresh = GetListRefreshMan()) {
        refresh->RegisterList(uintptr_t(this), &m_tree);
    }
    // Comes after the tree is filled, so the event handlers find the items they look up.
    Register(true);
    return TRUE;
}

// One list serves both directions, so whatever is registered is also unregistered. The casts
// matter: the sink type is deduced from the pointer and decides which interface of this dialog is
// meant.
void CDlgDownloadManage::Register(bool on) {
    const auto both = [on](auto* manager, auto* sink) {
        if (on) {
            zelk::RegisterSink(manager, sink);
        } else {
            zelk::UnregisterSink(manager, sink);
        }
    };
    both(GetCameraKernelMan(), static_cast<ICameraRenameSink*>(this));
    IPBDownMan* downloads = GetPBDownMan();
    both(downloads, static_cast<IPBDownAppendCameraSink*>(this));
    both(downloads, static_cast<IPBDownRemoveCameraSink*>(this));
    both(downloads, static_cast<IPBDownFinishCameraSink*>(this));
    both(downloads, static_cast<IPBDownPercentSink*>(this));
    both(downloads, static_cast<IPBDownFlowRateSink*>(this));
    both(downloads, static_cast<IPBDownTimeSink*>(this));
    both(downloads, static_cast<IPBDownBPSSink*>(this));
    both(downloads, static_cast<IPBDownStateSink*>(this));
    both(downloads, static_cast<IPBDownStateTextSink*>(this));
}

void CDlgDownloadManage::OnDestroy() {
    // Must come before the window goes, because the event handlers write to the tree and the
    // fields.
    Register(false);
    if (IListRefreshMan* refresh = GetListRefreshMan()) {
        refresh->UnregisterList(uintptr_t(this), &m_tree);
    }
    CDialogPopup::OnDestroy();
}

void CDlgDownloadManage::OnMove(int x, int y) {
    CDialogPopup::OnMove(x, y);
    if (IListRefreshMan* refresh = GetListRefreshMan()) {
        // The dialog's address is the key that ties this request to the tree given to
        // RegisterList.
        refresh->RequestRefresh(uintptr_t(this));
    }
}

// Builds the text of one tree row from the manager's current values, so callers pass no values
// along. The result is empty without a manager.
std::wstring CDlgDownloadManage::RowText(uint32_t camera, Row row) const {
    IPBDownMan* downloads = GetPBDownMan();
    if (!downloads) {
        return {};
    }
    switch (row) {
        case kCameraRow:
            return GetCameraShowName(camera) + L"(" + FormatPercentText(downloads->GetPercent(camera)) + L")";
        case kSpeedRow:
            return FormatByteRateText(downloads->GetBPS(camera));
        case kAmountRow:
            return FormatDataSizeText(downloads->GetFlowRate(camera));
        // Covers the time row, the one not named above.
        default:
            return FormatDateTime(downloads->GetTime(camera));
    }
}

void CDlgDownloadManage::SetRowText(uint32_t camera, Row row) {
    const auto it = m_items.find(camera);
    // Events may name a camera that has no items here; they are ignored.
    if (it != m_items.end()) {
        m_tree.SetItemText(it->second[row], RowText(camera, row).c_str());
    }
}

void CDlgDownloadManage::AddCamera(uint32_t camera) {
    // Camera 0 is refused because ShowSelected uses 0 for no selection. A camera already listed is
    // refused too, so an append event for it adds no second entry.
    if (!camera || m_items.count(camera)) {
        return;
    }
    std::array<HTREEITEM, kRows> items{};
    // Items start without text; SetRowText fills them below, once m_items knows them.
    items[kCameraRow] = m_tree.InsertItem(L"", kImageIdle, kImageIdle, TVI_ROOT, TVI_LAST);
    for (int row = kSpeedRow; row < kRows; ++row) {
        items[row] = m_tree.InsertItem(L"", kRowImages[row], kRowImages[row], items[kCameraRow], TVI_LAST);
    }
    // Child rows carry the camera as well, so selecting any row of a camera is enough to show or
    // stop it.
    for (HTREEITEM item : items) {
        m_tree.SetItemData(item, camera);
    }
    m_tree.Expand(items[kCameraRow], TVE_EXPAND);
    // Has to precede OnPBDownState and SetRowText: both look the camera up in m_items and would
    // otherwise do nothing.
    m_items[camera] = items;
    OnPBDownState(camera);
    for (int row = kCameraRow; row < kRows; ++row) {
        SetRowText(camera, Row(row));
    }
    if (!m_tree.GetSelectedItem()) {
        m_tree.SelectItem(m_items.begin()->second[kCameraRow]);
    }
}

// Harmless for a camera already gone, which matters because the remove event, the finish event and
// OnStopAll can all name the same one.
void CDlgDownloadManage::RemoveCamera(uint32_t camera) {
    const auto it = m_items.find(camera);
    if (it == m_items.end()) {
        return;
    }
    // The handle is copied first, since erasing the entry invalidates the iterator. The entry goes
    // before the tree item, so a selection change caused by the deletion finds m_items already up
    // to date. Deleting the top item takes its child rows with it.
    const HTREEITEM item = it->second[kCameraRow];
    m_items.erase(it);
    m_tree.DeleteItem(item);
    if (!m_tree.GetSelectedItem() && !m_items.empty()) {
        m_tree.SelectItem(m_items.begin()->second[kCameraRow]);
    }
    // Loads the newly selected camera, or blanks the fields if the last one has gone.
    ShowSelected();
}

void CDlgDownloadManage::SetField(int id, uint32_t camera, const std::wstring& text) {
    if (camera == m_shown) {
        SetDlgItemText(id, text.c_str());
    }
}

void CDlgDownloadManage::ShowSelected() {
    const HTREEITEM item = m_tree.GetSelectedItem();
    const uint32_t camera = item ? uint32_t(m_tree.GetItemData(item)) : 0;
    // Moving between rows of one camera reloads nothing; its changing values reach the fields
    // through the events.
    if (camera == m_shown) {
        return;
    }
    // Set before the fields are filled, because OnPBDownStateText below writes through SetField,
    // which only accepts the camera in m_shown.
    m_shown = camera;
    IPBDownMan* downloads = GetPBDownMan();
    if (!camera || !downloads) {
        for (int id : kFields) {
            SetDlgItemText(id, L"");
        }
        return;
    }
    const PBDownInfo request = downloads->GetRequest(camera);
    IPBDownMediaKernelMan* media = GetPBDownMediaKernelMan();
    ICameraExInfoMan* exInfo = GetCameraExInfoMan();
    IRecordPBDownMan* recorder = GetRecordPBDownMan();
    const uint32_t flags = recorder ? recorder->GetRecordFlags(camera) : 0;
    // Both bits may be set: flags 3 gives the two names joined by "&", 2 gives the AVI name alone,
    // and 0 leaves the text empty.
    std::wstring formats;
    if (flags & kBinFlag) {
        formats = GetLangText(L"IDS_BIN");
    }
    if (flags & kAVIFlag) {
        formats += (formats.empty() ? L"" : L"&") + GetLangText(L"IDS_AVI");
    }
    SetDlgItemText(kBegin, FormatDateTime(request.begin).c_str());
    SetDlgItemText(kEnd, FormatDateTime(request.end).c_str());
    // Without its manager the source falls back to 0, and the mode on the next line to false.
    SetDlgItemText(kSource, GetPlaySourceDownText(media ? media->GetPlaySource(camera) : 0).c_str());
    SetDlgItemText(kMode, GetDownModeText(exInfo && exInfo->GetPBDownExInfo(camera)).c_str());
    SetDlgItemText(kType, GetDownTypeText(int32_t(request.playType)).c_str());
    SetDlgItemText(kFormats, formats.c_str());
    OnPBDownStateText(camera);
    SetDlgItemText(kPercent, FormatPercentText(downloads->GetPercent(camera)).c_str());
    SetDlgItemText(kSpeed, RowText(camera, kSpeedRow).c_str());
    SetDlgItemText(kAmount, RowText(camera, kAmountRow).c_str());
    SetDlgItemText(kTime, RowText(camera, kTimeRow).c_str());
}

BOOL CDlgDownloadManage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // The notification still goes on to the base class after the fields have been updated.
    if (header && header->idFrom == UINT_PTR(kTree) && header->code == TVN_SELCHANGED) {
        ShowSelected();
    }
    return CDialogPopup::OnNotify(wParam, lParam, result);
}

BOOL CDlgDownloadManage::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case kDownloadManageStop:
                OnStop();
                return TRUE;
            case kStopAll:
                OnStopAll();
                return TRUE;
            case kDownloadManageCloseButton:
                OnCancel();
                return TRUE;
            default:
                break;
        }
    }
    return CDialogPopup::OnCommand(wParam, lParam);
}

void CDlgDownloadManage::OnStop() {
    const HTREEITEM item = m_tree.GetSelectedItem();
    if (!item) {
        return;
    }
    // Read before the question is shown, so the answer applies to the camera named in it even if
    // the selection changes while the box is open.
    const uint32_t camera = uint32_t(m_tree.GetItemData(item));
    // The language file trims the text's blanks, so the space before the name is ours.
    if (MessageBox(GetLangText(L"IDS_SURE_STOP"), GetLangText(L"IDS_STOP") + L" " + GetCameraShowName(camera),
                   TRUE) == IDOK) {
        // The tree is not touched here; the camera leaves it when the remove or finish event
        // arrives.
        StopCameraDownload(camera, false);
    }
}

void CDlgDownloadManage::OnStopAll() {
    if (m_items.empty() ||
        MessageBox(GetLangText(L"IDS_SURE_ALLSTOP"), GetLangText(L"IDS_ALLSTOP"), TRUE) != IDOK) {
        return;
    }
    // Each stop removes its camera from the tree through the list's event.
    for (int stops = 0; !m_items.empty() && stops < kMaxStops; ++stops) {
        const uint32_t camera = m_items.begin()->first;
        StopCameraDownload(camera, false);
        // Removing it here as well lets the loop move on to the next camera even if no event has
        // come yet.
        RemoveCamera(camera);
    }
}

void CDlgDownloadManage::OnCameraRename(uint32_t camera) {
    IPBDownMan* downloads = GetPBDownMan();
    if (downloads && downloads->IsDownloading(camera)) {
        // Only the camera row contains the name, so no field needs updating.
        SetRowText(camera, kCameraRow);
    }
}

void CDlgDownloadManage::OnPBDownAppendCamera(uint32_t camera) {
    AddCamera(camera);
}

void CDlgDownloadManage::OnPBDownRemoveCamera(uint32_t camera) {
    RemoveCamera(camera);
}

void CDlgDownloadManage::OnPBDownFinishCamera(uint32_t camera) {
    RemoveCamera(camera);
}

void CDlgDownloadManage::OnPBDownPercent(uint32_t camera) {
    // The percentage is part of the camera row's text, so the whole row text is rebuilt.
    SetRowText(camera, kCameraRow);
    if (IPBDownMan* downloads = GetPBDownMan()) {
        SetField(kPercent, camera, FormatPercentText(downloads->GetPercent(camera)));
    }
}

void CDlgDownloadManage::OnPBDownFlowRate(uint32_t camera) {
    SetRowText(camera, kAmountRow);
    SetField(kAmount, camera, RowText(camera, kAmountRow));
}

void CDlgDownloadManage::OnPBDownTime(uint32_t camera) {
    SetRowText(camera, kTimeRow);
    SetField(kTime, camera, RowText(camera, kTimeRow));
}

void CDlgDownloadManage::OnPBDownBPS(uint32_t camera) {
    SetRowText(camera, kSpeedRow);
    SetField(kSpeed, camera, RowText(camera, kSpeedRow));
}

// Picks the camera row's image: any nonzero state gives the active one, zero the idle one.
// AddCamera also calls this to set the first image.
void CDlgDownloadManage::OnPBDownState(uint32_t camera) {
    const auto it = m_items.find(camera);
    IPBDownMan* downloads = GetPBDownMan();
    if (it != m_items.end() && downloads) {
        const int image = downloads->GetState(camera) ? kImageActive : kImageIdle;
        m_tree.SetItemImage(it->second[kCameraRow], image, image);
    }
}

// The state text has no tree row, only a field, so nothing happens unless this camera is the one
// shown. ShowSelected relies on this to fill that field.
void CDlgDownloadManage::OnPBDownStateText(uint32_t camera) {
    if (IPBDownMan* downloads = GetPBDownMan()) {
        SetField(kState, camera, downloads->GetStateText(camera));
    }
}
