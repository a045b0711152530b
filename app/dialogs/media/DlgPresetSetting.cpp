/*
 * Keeps three things in step: the tree, a map from preset number to tree item, and a map of the
 * stored names. Opening the dialog registers its sinks and sends a query; the camera's answer
 * rebuilds tree and maps and brings the buttons to life. After that a selection change derives the
 * buttons from the selected number and the stored names, while setting, deleting and clearing
 * change tree and map at the moment they send, without waiting for a reply. A state change of the
 * camera disables the buttons and may query again, and a change of active camera closes the
 * dialog.
 */
#include "app/dialogs/media/DlgPresetSetting.h"

#include "app/core/DeviceKind.h"
#include "app/core/InitializeMan.h"
#include "app/skin/ui/ControlSetting.h"
#include "app/text/LangText.h"

namespace {

constexpr int kPresetSettingTree = 2835;
constexpr int kPresetSettingLabel = 2588;
constexpr int kName = 2836;
constexpr int kSet = 2633;
constexpr int kPresetSettingDelete = 2700;
constexpr int kPresetSettingClear = 2635;
constexpr int kPresetSettingCloseButton = 2510;
// Set, delete and clear in the text font; OK and close as dialog buttons.
constexpr int kPresetSettingButtons[] = {kSet, kPresetSettingDelete, kPresetSettingClear, IDOK,
                                         kPresetSettingCloseButton};
// Counts the leading entries of the array above, so a further text button has to stand before IDOK
// and raise this number.
constexpr size_t kPresetSettingTextButtons = 3;

}  // namespace

// Number 3 named Door gives 3-->Door. An empty name still leaves the arrow, which tells a stored
// preset from an unstored one, shown as the bare number.
std::wstring PresetItemText(int number, const std::wstring& name) {
    return std::to_wstring(number) + L"-->" + name;
}

CDlgPresetSetting::CDlgPresetSetting(uint32_t camera, CWnd* parent)
    : CDialogPopup(kTemplate, parent), m_camera(camera) {}

void CDlgPresetSetting::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kPresetSettingTree, m_tree);
    DDX_Control(dx, kPresetSettingLabel, m_label);
    DDX_Control(dx, kName, m_name);
    DDX_ControlRow(dx, kPresetSettingButtons, m_buttons);
}

BOOL CDlgPresetSetting::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    SkinButtonRow(m_buttons, kPresetSettingTextButtons);
    SkinEdit(&m_name, RGB(0, 0, 0));
    LoadControlRect(&m_tree);
    LoadControlFont(&m_tree, zelk::role::Control);
    SkinStatic(&m_label, DT_NOPREFIX);
    // Nothing can be changed before the camera has listed its presets.
    EnableActions(false);
    m_name.EnableWindow(FALSE);
    // The sinks are in place before the query goes out, so its answer cannot be missed.
    zelk::RegisterSink<ICameraStateChangeSink>(GetCameraKernelMan(), this);
    zelk::RegisterSink<IActiveCameraSink>(GetActiveCameraMan(), this);
    zelk::RegisterSink<ICameraGetPresetInfoSink>(GetOnlineCmdKernelMan(), this);
    SendPreset(kPresetQuery, 0, {});
    return TRUE;
}

// Undoes the three registrations of OnInitDialog, so that no manager keeps a pointer to a dialog
// that is gone.
void CDlgPresetSetting::OnDestroy() {
    zelk::UnregisterSink<ICameraStateChangeSink>(GetCameraKernelMan(), this);
    zelk::UnregisterSink<IActiveCameraSink>(GetActiveCameraMan(), this);
    zelk::UnregisterSink<ICameraGetPresetInfoSink>(GetOnlineCmdKernelMan(), this);
    CDialogPopup::OnDestroy();
}

// The flag governs OK alone. Set, delete and clear are switched off either way, and UpdateControls
// turns on those that the selection allows.
void CDlgPresetSetting::EnableActions(bool ok) {
    for (int id : {kSet, kPresetSettingDelete, kPresetSettingClear}) {
        GetDlgItem(id)->EnableWindow(FALSE);
    }
    GetDlgItem(IDOK)->EnableWindow(ok);
}

void CDlgPresetSetting::SendPreset(int code, int number, const std::wstring& text) {
    if (IOnlineCmdKernelMan* online = GetOnlineCmdKernelMan()) {
        // The preset is a local, so the pointer handed over is good only during the call.
        PresetInfo preset;
        preset.number = number;
        preset.name = text;
        online->PresetCommand(m_camera, code, &preset);
    }
}

uint32_t CDlgPresetSetting::CameraType() const {
    ICameraKernelMan* cameras = GetCameraKernelMan();
    return cameras != nullptr ? cameras->GetCameraType(m_camera) : 0;
}

// The dialog stays bound to the camera it was constructed with, so it cancels itself once another
// camera, or none, is active.
void CDlgPresetSetting::OnActiveCamera() {
    IActiveCameraMan* active = GetActiveCameraMan();
    if (active == nullptr || active->GetActiveCamera() != m_camera) {
        OnCancel();
    }
}

void CDlgPresetSetting::OnCameraStateChange(uint32_t camera) {
    if (camera != m_camera) {
        return;
    }
    // The list on show may be out of date now. With bit 0 of the state set a new query follows,
    // and its answer enables the buttons again through BuildPresetTree.
    EnableActions(false);
    ICameraKernelMan* cameras = GetCameraKernelMan();
    if (cameras != nullptr && (cameras->GetCameraState(camera) & 1) != 0) {
        SendPreset(kPresetQuery, 0, {});
    }
}

void CDlgPresetSetting::OnCameraGetPresetInfo(uint32_t camera, const PresetInfoList* list) {
    if (camera == m_camera && list != nullptr) {
        BuildPresetTree(*list);
    }
}

void CDlgPresetSetting::BuildPresetTree(const PresetInfoList& list) {
    m_tree.DeleteAllItems();
    // The handles in this map die with the tree's items, so both are emptied together. Every
    // number put into m_stored below also gets an item, and OnClear relies on that when it looks
    // up the items of stored numbers.
    m_items.clear();
    m_stored.clear();
    const uint32_t type = CameraType();
    std::map<int, std::wstring> reported;
    for (const PresetInfo& preset : list.presets) {
        // If a number is reported twice, the later name wins.
        reported[preset.number] = preset.name;
    }
    // A new item shows the bare number. Its data leads from item to number for SelectedNumber, and
    // m_items leads back from number to item.
    const auto append = [this](int number) {
        const HTREEITEM item = m_tree.InsertItem(std::to_wstring(number).c_str(), TVI_ROOT, TVI_LAST);
        m_tree.SetItemData(item, DWORD_PTR(number));
        m_items[number] = item;
        return item;
    };
    // Function and scan presets first: they are listed even where ordinary numbers are reserved.
    for (int n = 1; n <= list.value; ++n) {
        std::wstring text;
        // An action preset counts as stored whether or not the camera reported it. A scan preset
        // needs the report, but takes its text from the camera type and not from the reported
        // name.
        if (GetPresetActionText(type, n, text)) {
            m_tree.SetItemText(append(n), PresetItemText(n, text).c_str());
            m_stored[n] = text;
        } else if (GetPresetScanText(type, n, text)) {
            const HTREEITEM item = append(n);
            if (reported.count(n) != 0) {
                m_tree.SetItemText(item, PresetItemText(n, text).c_str());
                m_stored[n] = text;
            }
        }
    }
    // Ordinary numbers follow in a second pass. With list.value 4, where 2 is an action preset and
    // 1, 3 and 4 are ordinary, the tree reads 2, 1, 3, 4.
    for (int n = 1; n <= list.value; ++n) {
        if (!IsPresetOrdinary(type, n)) {
            continue;
        }
        const HTREEITEM item = append(n);
        const auto it = reported.find(n);
        if (it != reported.end()) {
            m_tree.SetItemText(item, PresetItemText(n, it->second).c_str());
            m_stored[n] = it->second;
        }
    }
    UpdateControls();
}

int CDlgPresetSetting::SelectedNumber() const {
    const HTREEITEM item = m_tree.GetSelectedItem();
    // 0 can stand for no selection because listed numbers start at 1.
    return item != nullptr ? int(m_tree.GetItemData(item)) : 0;
}

HTREEITEM CDlgPresetSetting::FindItem(int number) const {
    const auto it = m_items.find(number);
    return it == m_items.end() ? nullptr : it->second;
}

void CDlgPresetSetting::UpdateControls() {
    // Starts from a base state with OK alone enabled and the name empty and locked; the branches
    // below open what the selected kind permits. An action preset opens nothing, a scan preset
    // either set or delete, an ordinary one set and the name, plus delete once stored.
    EnableActions(true);
    m_name.EnableWindow(FALSE);
    m_name.SetWindowText(L"");
    std::wstring setCaption = GetLangText(L"IDS_ADD");
    const uint32_t type = CameraType();
    const int n = SelectedNumber();
    const bool stored = m_stored.count(n) != 0;
    std::wstring text;
    if (n != 0 && GetPresetActionText(type, n, text)) {
        setCaption = GetLangText(L"IDS_MODIFY");
        m_name.SetWindowText(text);
    } else if (n != 0 && GetPresetScanText(type, n, text)) {
        GetDlgItem(kSet)->EnableWindow(!stored);
        GetDlgItem(kPresetSettingDelete)->EnableWindow(stored);
        if (stored) {
            setCaption = GetLangText(L"IDS_MODIFY");
        }
        m_name.SetWindowText(text);
    } else if (n != 0) {
        GetDlgItem(kSet)->EnableWindow(TRUE);
        m_name.EnableWindow(TRUE);
        if (stored) {
            GetDlgItem(kPresetSettingDelete)->EnableWindow(TRUE);
            setCaption = GetLangText(L"IDS_MODIFY");
            // Indexing would insert a missing number, so this must stay behind the stored check.
            m_name.SetWindowText(m_stored[n]);
        }
    }
    GetDlgItem(kSet)->SetWindowText(setCaption);
    // Clear acts on the whole map, so it ignores the selection; action presets alone do not enable
    // it, since OnClear skips them.
    bool clearable = false;
    for (const auto& [number, name] : m_stored) {
        clearable = clearable || !IsPresetAction(type, number);
    }
    GetDlgItem(kPresetSettingClear)->EnableWindow(clearable);
}

void CDlgPresetSetting::OnSet() {
    const int n = SelectedNumber();
    if (n == 0) {
        UpdateControls();
        return;
    }
    const uint32_t type = CameraType();
    if (IsPresetAction(type, n)) {
        return;
    }
    // The name goes to the tree and the map, the command to the camera. They differ for a scan
    // preset, where the lookup below replaces the name after the command was copied.
    std::wstring name = m_name.GetWindowText();
    std::wstring command = name;
    // A scan preset keeps its scan's name; the camera only needs to know it is set.
    if (GetPresetScanText(type, n, name)) {
        command = L"1";
    }
    m_tree.SetItemText(FindItem(n), PresetItemText(n, name).c_str());
    m_stored[n] = name;
    SendPreset(kPresetSet, n, command);
    UpdateControls();
}

void CDlgPresetSetting::OnDelete() {
    const int n = SelectedNumber();
    if (n != 0 && !IsPresetAction(CameraType(), n)) {
        // The position stays listed and merely falls back to its bare number, ready to be set
        // again.
        m_tree.SetItemText(FindItem(n), std::to_wstring(n).c_str());
        SendPreset(kPresetDelete, n, {});
        m_stored.erase(n);
    }
    UpdateControls();
}

void CDlgPresetSetting::OnClear() {
    const uint32_t type = CameraType();
    // Sends one delete command per preset. Erasing yields the next iterator, so the loop steps
    // forward by itself only when it skips an action preset.
    for (auto it = m_stored.begin(); it != m_stored.end();) {
        const int n = it->first;
        if (IsPresetAction(type, n)) {
            ++it;
            continue;
        }
        m_tree.SetItemText(FindItem(n), std::to_wstring(n).c_str());
        SendPreset(kPresetDelete, n, {});
        it = m_stored.erase(it);
    }
    UpdateControls();
}

BOOL CDlgPresetSetting::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case kSet:
                OnSet();
                return TRUE;
            case kPresetSettingDelete:
                OnDelete();
                return TRUE;
            case kPresetSettingClear:
                OnClear();
                return TRUE;
            case kPresetSettingCloseButton:
                OnCancel();
                return TRUE;
            default:
                break;
        }
    }
    return CDialogPopup::OnCommand(wParam, lParam);
}

BOOL CDlgPresetSetting::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && header->idFrom == UINT_PTR(kPresetSettingTree) &&
        header->code == TVN_SELCHANGED) {
        UpdateControls();
        return TRUE;
    }
    return CDialogPopup::OnNotify(wParam, lParam, result);
}

void CDlgPresetSetting::DrawContent(CDC* dc) {
    // The tree covers its own area, so what stays visible of this fill is a black border one pixel
    // wide.
    CRect frame = GetControlRect(&m_tree);
    frame.InflateRect(1, 1);
    dc->FillSolidRect(&frame, RGB(0, 0, 0));
}
