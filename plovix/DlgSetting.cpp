/*
 * Runs the three settings dialogs from layout tables: each table names the template, the pictures'
 * places and the labels, and CDlgSettingBase does the rest. OnInitDialog copies the stored folders
 * and snapshot type into members and PlaceControls puts them on screen. Browse, typing and the
 * choice buttons change only the dialog. The settings are written when OK calls the derived
 * class's Apply, and a refusal there keeps the dialog open.
 */
#include "plovix/DlgSetting.h"

#include "app/skin/BrowseForFolder.h"
#include "app/util/FileTree.h"
#include "plovix/ControlPicture.h"
#include "plovix/LanguageMan.h"
#include "plovix/RegisterMan.h"
#include "plovix/WindowUtil.h"

namespace plovix {

namespace {

constexpr UINT kPictureBrowse = 201;
constexpr UINT kSettingPictureButton = 202;
constexpr UINT kSettingPictureClose = 203;
constexpr UINT kSettingPictureSelected = 204;
constexpr UINT kSettingPictureUnselected = 209;
constexpr UINT kPictureView = 211;
constexpr int kSettingFrames = 3;
constexpr int kEditHeight = 20;
// A folder text is read with at most this many characters.
constexpr int kMaxFolder = 259;

using Id = CDlgSettingBase;
using Role = CDlgSettingBase::Role;
using Folder = CDlgSettingBase::Folder;

// In order: template, background picture, caption text, top of OK and Cancel, then the controls as
// id, role, folder, x, y and, for an edit, width, then the labels as text, left, top and bottom.
const CDlgSettingBase::Layout kRecordLayout{104,
                                            205,
                                            IDS_RECORD_SETTING,
                                            179,
                                            {{Id::kIdRecordEdit, Role::kEdit, Folder::kRecord, 18, 105, 265},
                                             {Id::kIdBrowse, Role::kBrowse, Folder::kRecord, 284, 102}},
                                            {{IDS_RECORD_SAVEPATH, 15, 75, 100}}};

const CDlgSettingBase::Layout kSnapshotLayout{
    105,
    207,
    IDS_SNAPSHOT_SETTING,
    250,
    {{Id::kIdManual, Role::kChoice, Folder::kNone, 15, 80},
     {Id::kIdAutomatic, Role::kChoice, Folder::kNone, 15, 115},
     {Id::kIdSnapshotEdit, Role::kEdit, Folder::kSnapshot, 20, 195, 265},
     {Id::kIdBrowse, Role::kBrowse, Folder::kSnapshot, 286, 192}},
    {{IDS_SNAPSHOT_SAVETYPE, 15, 45, 70},
     {IDS_SNAPSHOT_MANUAL, 45, 80, 105},
     {IDS_SNAPSHOT_AUTO, 45, 115, 140},
     {IDS_SNAPSHOT_SAVEPATH, 15, 165, 190}}};

// Both folders appear here, so each browse button has an id of its own in place of kIdBrowse; Find
// returns the first place with an id, so ids must not repeat within a layout.
const CDlgSettingBase::Layout kActiveXLayout{
    107,
    210,
    IDS_ACTIVEX_SETTING,
    337,
    {{Id::kIdManual, Role::kChoice, Folder::kNone, 15, 80},
     {Id::kIdAutomatic, Role::kChoice, Folder::kNone, 15, 112},
     {Id::kIdSnapshotEdit, Role::kEdit, Folder::kSnapshot, 19, 207, 243},
     {Id::kIdBrowseSnapshot, Role::kBrowse, Folder::kSnapshot, 263, 204},
     {Id::kIdViewSnapshot, Role::kView, Folder::kSnapshot, 292, 204},
     {Id::kIdRecordEdit, Role::kEdit, Folder::kRecord, 19, 290, 243},
     {Id::kIdBrowseRecord, Role::kBrowse, Folder::kRecord, 263, 287},
     {Id::kIdViewRecord, Role::kView, Folder::kRecord, 292, 287}},
    {{IDS_SNAPSHOT_SAVETYPE, 15, 48, 73},
     {IDS_SNAPSHOT_MANUAL, 45, 80, 105},
     {IDS_SNAPSHOT_AUTO, 45, 112, 137},
     {IDS_SNAPSHOT_SAVEPATH, 15, 172, 197},
     {IDS_RECORD_SAVEPATH, 15, 257, 282}}};

std::wstring SettingText(UINT id) {
    return GetLanguageMan()->GetText(id);
}

}  // namespace

CDlgSettingBase::CDlgSettingBase(const Layout& layout, IRegisterMan& settings, CWnd* parent)
    : CPictureDialog(layout.templateId, parent), settings_(settings), layout_(layout) {
    SetTemplateModule(L"plovix");
}

CDlgSettingBase::~CDlgSettingBase() = default;

// Null when this dialog has no such button, which is how ShowSnapshotType can serve the record
// dialog too.
CAtlBitmapButton* CDlgSettingBase::Button(int id) {
    for (const std::unique_ptr<CAtlBitmapButton>& button : buttons_) {
        if (button->GetDlgCtrlID() == id) {
            return button.get();
        }
    }
    return nullptr;
}

// Knows only the controls listed in the layout; OK, Cancel and close are not among them and are
// handled before it is asked.
const CDlgSettingBase::Place* CDlgSettingBase::Find(int id) const {
    for (const Place& place : layout_.places) {
        if (place.id == id) {
            return &place;
        }
    }
    return nullptr;
}

BOOL CDlgSettingBase::OnInitDialog() {
    CDialog::OnInitDialog();
    // The whole primary screen stands in when the dialog has no parent.
    CRect owner(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    if (CWnd* parent = GetParent()) {
        parent->GetTopLevelParent()->GetWindowRect(&owner);
    }
    SetUpPicture(layout_.background, SettingText(layout_.caption), owner);
    // These must be read before PlaceControls, which writes the folders into the edit fields.
    recordFolder_ = settings_.GetRecordPath();
    snapshotFolder_ = settings_.GetSnapshotPath();
    // Any stored value other than 1 counts as 2, so one of the two choices is always the selected
    // one: 1 is automatic, 2 is manual.
    snapType_ = settings_.GetSnapshotType() == 1 ? 1 : 2;
    PlaceControls();
    ShowSnapshotType();
    return TRUE;
}

void CDlgSettingBase::PlaceControls() {
    // Gives null when the template has no control with this id, and the callers then skip placing
    // it.
    const auto attach = [this](int id, UINT picture, const std::wstring& text) {
        auto button = std::make_unique<CAtlBitmapButton>();
        if (!button->SubclassDlgItem(static_cast<UINT>(id), this)) {
            return static_cast<CAtlBitmapButton*>(nullptr);
        }
        button->SetWindowText(text);
        button->SetBitmap(LoadPictureResource(picture), kSettingFrames);
        buttons_.push_back(std::move(button));
        // The plain pointer stays good when buttons_ grows, since the vector moves the owning
        // pointers and not the buttons.
        return buttons_.back().get();
    };
    const int middle = size_.cx / 2;
    if (CAtlBitmapButton* ok = attach(kIdOk, kSettingPictureButton, SettingText(IDS_OK))) {
        ok->MoveTo(middle - ok->Width() - 15, layout_.okCancelY);
    }
    if (CAtlBitmapButton* cancel = attach(kIdCancel, kSettingPictureButton, SettingText(IDS_CANCEL))) {
        cancel->MoveTo(middle + 15, layout_.okCancelY);
    }
    if (CAtlBitmapButton* close = attach(kIdClose, kSettingPictureClose, std::wstring())) {
        close->MoveTo(size_.cx - close->Width() - 5, 5);
    }
    for (const Place& place : layout_.places) {
        // A folder that may not be changed has its edit and browse button disabled; its view
        // button still works. Choice buttons have no folder and do not depend on this.
        const bool changeable = place.folder == Folder::kRecord     ? settings_.CanSetRecordPath()
                                : place.folder == Folder::kSnapshot ? settings_.CanSetSnapshotPath()
                                                                    : true;
        if (place.role == Role::kEdit) {
            if (CWnd* edit = GetDlgItem(place.id)) {
                edit->MoveWindow(place.x, place.y, place.width, kEditHeight, FALSE);
                edit->SetWindowText(place.folder == Folder::kRecord ? recordFolder_ : snapshotFolder_);
                edit->EnableWindow(changeable);
            }
            continue;
        }
        // Choices start with the unselected picture; ShowSnapshotType, called after PlaceControls,
        // marks the right one.
        const UINT picture = place.role == Role::kBrowse ? kPictureBrowse
                             : place.role == Role::kView ? kPictureView
                                                         : kSettingPictureUnselected;
        if (CAtlBitmapButton* button = attach(place.id, picture, std::wstring())) {
            button->MoveTo(place.x, place.y);
            if (place.role == Role::kBrowse && !changeable) {
                button->EnableButton(FALSE);
            }
        }
    }
}

// Sets both pictures from snapType_, so the two choices can never both look selected.
void CDlgSettingBase::ShowSnapshotType() {
    if (CAtlBitmapButton* automatic = Button(kIdAutomatic)) {
        automatic->SetBitmap(
            LoadPictureResource(snapType_ == 1 ? kSettingPictureSelected : kSettingPictureUnselected),
            kSettingFrames);
    }
    if (CAtlBitmapButton* manual = Button(kIdManual)) {
        manual->SetBitmap(
            LoadPictureResource(snapType_ == 2 ? kSettingPictureSelected : kSettingPictureUnselected),
            kSettingFrames);
    }
}

// A missing edit gives an empty text. The buffer holds 259 characters and the terminator; a longer
// entry is cut there.
std::wstring CDlgSettingBase::EditText(int editId) {
    CWnd* edit = GetDlgItem(editId);
    if (!edit) {
        return std::wstring();
    }
    wchar_t text[kMaxFolder + 1] = {};
    ::GetWindowTextW(edit->m_hWnd, text, kMaxFolder + 1);
    return text;
}

// Starts from the folder last loaded or browsed to, not from text typed into the edit since. A
// browse that is called off changes nothing, and a chosen folder only reaches the edit: it is
// stored when OK applies it.
void CDlgSettingBase::Browse(Folder folder) {
    const bool record = folder == Folder::kRecord;
    std::wstring& current = record ? recordFolder_ : snapshotFolder_;
    const std::wstring title = SettingText(record ? IDS_RECORD_SAVEPATH : IDS_SNAPSHOT_SAVEPATH);
    CBrowseForFolderW browser(m_hWnd, nullptr, title.c_str());
    browser.SetInitialFolder(current.c_str());
    if (browser.Browse()) {
        current = browser.GetFolderPath();
        SetDlgItemText(record ? kIdRecordEdit : kIdSnapshotEdit, current);
    }
}

void CDlgSettingBase::View(Folder folder) {
    // Opens what the edit shows now, even when it has not been stored yet.
    ExploreFolderW(EditText(folder == Folder::kRecord ? kIdRecordEdit : kIdSnapshotEdit));
}

// Stores the edit's text through the given setter. A folder that may not be changed counts as
// success, or its dialog could never be closed with OK. When the setter refuses the text, the user
// gets the message and the false result keeps the dialog open for another try.
bool CDlgSettingBase::ApplyFolder(bool allowed, int editId, bool (IRegisterMan::*set)(LPCWSTR), UINT error) {
    if (!allowed) {
        return true;
    }
    const std::wstring folder = EditText(editId);
    if ((settings_.*set)(folder.c_str())) {
        return true;
    }
    const std::wstring text = SettingText(error);
    const std::wstring title = SettingText(IDS_ERROR);
    ::MessageBoxW(m_hWnd, text.c_str(), title.c_str(), MB_OK);
    return false;
}

bool CDlgSettingBase::ApplyRecordFolder() {
    return ApplyFolder(settings_.CanSetRecordPath(), kIdRecordEdit, &IRegisterMan::SetRecordPath,
                       IDS_RECORD_PATHERROR);
}

bool CDlgSettingBase::ApplySnapshotFolder() {
    return ApplyFolder(settings_.CanSetSnapshotPath(), kIdSnapshotEdit, &IRegisterMan::SetSnapshotPath,
                       IDS_SNAPSHOT_PATHERROR);
}

// Choice presses only change snapType_; this is where the choice reaches the settings.
void CDlgSettingBase::StoreSnapshotType() {
    settings_.SetSnapshotType(snapType_);
}

void CDlgSettingBase::OnOK() {
    if (Apply()) {
        EndDialog(kIdOk);
    }
}

void CDlgSettingBase::OnCancel() {
    // Nothing has to be undone, since folders and type are written to the settings only by Apply.
    EndDialog(kIdCancel);
}

BOOL CDlgSettingBase::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    // Notifications other than clicks, such as those of the edit fields, go to the base class, and
    // so do OK and Cancel.
    if (HIWORD(wParam) != BN_CLICKED || id == kIdOk || id == kIdCancel) {
        return CDialog::OnCommand(wParam, lParam);
    }
    if (id == kIdClose) {
        // Ends like Cancel, without Apply, but with its own id as the result.
        EndDialog(kIdClose);
        return TRUE;
    }
    const Place* place = Find(id);
    if (!place) {
        return CDialog::OnCommand(wParam, lParam);
    }
    switch (place->role) {
        case Role::kBrowse:
            Browse(place->folder);
            break;
        case Role::kView:
            View(place->folder);
            break;
        case Role::kChoice:
            // Pressing the selected choice changes nothing.
            if ((id == kIdAutomatic) != (snapType_ == 1)) {
                // With snapType_ 2, pressing automatic compares true with false and stores 1 here;
                // pressing manual compares false with false and does not get this far.
                snapType_ = id == kIdAutomatic ? 1 : 2;
                ShowSnapshotType();
            }
            break;
        case Role::kEdit:
            break;
    }
    return TRUE;
}

void CDlgSettingBase::PaintLabels(CDC& dc) {
    for (const Label& label : layout_.labels) {
        // The right edge is 15 pixels short of the dialog's width, whatever the label's text.
        CRect area(label.left, label.top, size_.cx - 15, label.bottom);
        dc.DrawText(SettingText(label.text), &area, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
}

CDlgRecordSetting::CDlgRecordSetting(IRegisterMan& settings, CWnd* parent)
    : CDlgSettingBase(kRecordLayout, settings, parent) {}

bool CDlgRecordSetting::Apply() {
    return ApplyRecordFolder();
}

CDlgSnapshotSetting::CDlgSnapshotSetting(IRegisterMan& settings, CWnd* parent)
    : CDlgSettingBase(kSnapshotLayout, settings, parent) {}

// The type is stored only after the folder was accepted, so a refused folder leaves both settings
// as they were stored.
bool CDlgSnapshotSetting::Apply() {
    if (!ApplySnapshotFolder()) {
        return false;
    }
    StoreSnapshotType();
    return true;
}

CDlgActiveXSetting::CDlgActiveXSetting(IRegisterMan& settings, CWnd* parent)
    : CDlgSettingBase(kActiveXLayout, settings, parent) {}

// The snapshot folder goes first, and its refusal ends the attempt before the type or the record
// folder is touched, so one OK shows at most one message. After a refused record folder the next
// OK stores the snapshot settings again.
bool CDlgActiveXSetting::Apply() {
    // The save type stays stored when the record folder is refused after it.
    if (!ApplySnapshotFolder()) {
        return false;
    }
    StoreSnapshotType();
    return ApplyRecordFolder();
}

}  // namespace plovix
