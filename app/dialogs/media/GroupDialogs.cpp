/*
 * Two small dialogs, one asking for a name and one for a local group. Each binds its controls,
 * skins and fills them on opening, and writes its result member only when OK is accepted, so a
 * cancel leaves that member as it was. The skinned close button has an id of its own, which
 * OnCommand turns into a cancel.
 */
#include "app/core/InitializeMan.h"
#include "app/skin/ui/ControlSetting.h"
#include "app/dialogs/media/CameraTreeCore.h"
#include "app/dialogs/media/DlgName.h"
#include "app/dialogs/media/DlgSelGroup.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/servers/ICameraKernelListMan.h"
#include "app/text/LangText.h"
#include "platform/ui/imagelist.h"

namespace {

constexpr int kGroupDialogsCloseButton = 2510;
constexpr int kNameLabel = 2921;
constexpr int kNameEdit = 2589;
constexpr int kGroupTree = 2924;
constexpr int kGroupLabel = 2695;

}  // namespace

CDlgName::CDlgName(CWnd* parent) : CDialogPopup(kTemplate, parent) {}

void CDlgName::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kNameLabel, m_labelText);
    DDX_Control(dx, kNameEdit, m_edit);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kGroupDialogsCloseButton, m_close);
}

// Title, label and initial name are read here once, so they have to be set before the dialog
// opens.
BOOL CDlgName::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    SkinButton(&m_ok, 4, 1, zelk::role::Normal_Button);
    SkinButton(&m_cancel, 4, 1, zelk::role::Normal_Button);
    SkinButton(&m_close, 4, 1, zelk::role::Normal_Button);
    SkinStatic(&m_labelText, DT_NOPREFIX);
    SkinEdit(&m_edit, RGB(0, 0, 0));
    SetTitle(m_title);
    m_labelText.SetText(m_label, m_labelText.GetFormat());
    m_edit.SetWindowText(m_name.c_str());
    // The whole name is selected, so typing replaces it.
    m_edit.SetSel(0, -1);
    m_edit.SetFocus();
    return FALSE;  // the focus is set
}

void CDlgName::OnOK() {
    const std::wstring text = m_edit.GetWindowText();
    // An empty name keeps the dialog open and m_name unchanged; a name of spaces only is accepted.
    if (text.empty()) {
        return;
    }
    m_name = text;
    EndDialog(IDOK);
}

void CDlgName::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDlgName::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kGroupDialogsCloseButton) {
        OnCancel();
        return TRUE;
    }
    return CDialogPopup::OnCommand(wParam, lParam);
}

CDlgSelGroup::CDlgSelGroup(CWnd* parent) : CDialogPopup(kTemplate, parent) {}

void CDlgSelGroup::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kGroupTree, m_tree);
    DDX_Control(dx, kGroupLabel, m_label);
    DDX_Control(dx, IDOK, m_ok);
    DDX_Control(dx, IDCANCEL, m_cancel);
    DDX_Control(dx, kGroupDialogsCloseButton, m_close);
}

BOOL CDlgSelGroup::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    SkinButton(&m_ok, 4, 1, zelk::role::Normal_Button);
    SkinButton(&m_cancel, 4, 1, zelk::role::Normal_Button);
    SkinButton(&m_close, 4, 1, zelk::role::Normal_Button);
    SkinStatic(&m_label);
    LoadControlRect(&m_tree);
    LoadControlFont(&m_tree, zelk::role::Control);
    FillGroupTree();
    return TRUE;
}

// Builds a flat list: one root item with data 0 and below it one item for each local group with
// the group id as its data, which OnOK reads back.
void CDlgSelGroup::FillGroupTree() {
    if (ITelvaneMan* telvane = GetTelvaneMan()) {
        m_tree.SetImageList(CImageList::FromHandle(telvane->GetImageList()), TVSIL_NORMAL);
    }
    const HTREEITEM root = m_tree.InsertItem(GetLangText(L"IDS_LOCALSERVER_PARENT").c_str(), kImageLocalRoot,
                                             kImageLocalRoot, TVI_ROOT, TVI_LAST);
    m_tree.SetItemData(root, 0);
    // A tree item needs a child before it can be expanded, so an empty one is there while the root
    // is opened and goes before the groups come in.
    const HTREEITEM placeholder = m_tree.InsertItem(L"", kImageExpander, kImageExpander, root, TVI_LAST);
    m_tree.Expand(root, TVE_EXPAND);
    m_tree.DeleteItem(placeholder);
    ICameraKernelListMan* list = GetCameraKernelListMan();
    int steps = 0;
    // Id 0 ends the list. The step limit ends the loop even if the list runs in a circle.
    for (uint32_t group = list->GetFirstLocalGroup(); group && steps < 100000;
         group = list->GetNextLocalGroup(group), ++steps) {
        const std::wstring name = list->GetLocalGroupName(group);
        const HTREEITEM item =
            m_tree.InsertItem(name.c_str(), kImageLocalGroup, kImageLocalGroup, root, TVI_LAST);
        m_tree.SetItemData(item, group);
    }
}

void CDlgSelGroup::OnOK() {
    const HTREEITEM selected = m_tree.GetSelectedItem();
    // Without a selection the dialog stays open.
    if (!selected) {
        return;
    }
    // Selecting the root gives 0, so callers have to expect 0 together with IDOK as the choice of
    // no particular group.
    m_group = uint32_t(m_tree.GetItemData(selected));
    EndDialog(IDOK);
}

void CDlgSelGroup::OnCancel() {
    EndDialog(IDCANCEL);
}

BOOL CDlgSelGroup::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == kGroupDialogsCloseButton) {
        OnCancel();
        return TRUE;
    }
    return CDialogPopup::OnCommand(wParam, lParam);
}
