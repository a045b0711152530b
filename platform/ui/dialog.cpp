/*
 * Builds Windows-style dialogs from XML templates on Qt widgets and runs them, message boxes and
 * file pickers as modal windows. Create and DoModal both go through Build, which reads the
 * template, creates the window hidden, adds the controls and sends WM_INITDIALOG before showing
 * it. DoModal then disables the owner through ModalOwner, shows the dialog and stays in a loop
 * until EndDialog sets ended_. Enter, Esc and a close request become WM_COMMAND, which OnCommand
 * turns into OnOK or OnCancel. Process-wide hooks can drive a dialog or answer in place of a box
 * or picker.
 */
#include "platform/ui/dialog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <QXmlStreamReader>
#include <algorithm>
#include <map>

#include "platform/fileapi.h"
#include "platform/ui/bridge.h"
#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"
#include "platform/ui/monitor.h"
#include "platform/ui/pickerpath.h"
#include "platform/ui/uiloop.h"

// A child dialog that is a control of the dialog around it (a page of its tabs).
#define DS_CONTROL 0x0400L

namespace {

// Empty means the default: ResourcePath then uses the "resources" folder beside the executable.
std::wstring gResourceFolder;
// An empty hook leaves the normal user interface in charge. The modal hook runs alongside the
// dialog, while the other two replace the box or picker altogether.
std::function<void(CDialog*)> gModalHook;
std::function<int(const std::wstring&, const std::wstring&, UINT)> gMessageBoxHook;
std::function<bool(const std::string&, const std::wstring&, std::wstring*)> gPickerHook;

// Keys must be upper case, because ParseStyle looks names up with toUpper(). Ordinary and extended
// styles share the map, and names of different control classes can share a bit (BS_DEFPUSHBUTTON,
// SS_CENTER and ES_CENTER are all 1), so a name is not checked against the control or attribute it
// is used in.
const std::map<QString, DWORD>& StyleNames() {
    static const std::map<QString, DWORD> names = {{"WS_CHILD", WS_CHILD},
                                                   {"WS_POPUP", static_cast<DWORD>(WS_POPUP)},
                                                   {"WS_VISIBLE", WS_VISIBLE},
                                                   {"WS_DISABLED", WS_DISABLED},
                                                   {"WS_CAPTION", WS_CAPTION},
                                                   {"WS_BORDER", WS_BORDER},
                                                   {"WS_SYSMENU", WS_SYSMENU},
                                                   {"WS_THICKFRAME", WS_THICKFRAME},
                                                   {"WS_GROUP", WS_GROUP},
                                                   {"WS_TABSTOP", WS_TABSTOP},
                                                   {"WS_VSCROLL", WS_VSCROLL},
                                                   {"WS_HSCROLL", WS_HSCROLL},
                                                   {"WS_CLIPCHILDREN", WS_CLIPCHILDREN},
                                                   {"WS_CLIPSIBLINGS", WS_CLIPSIBLINGS},
                                                   {"DS_MODALFRAME", DS_MODALFRAME},
                                                   {"DS_SETFONT", DS_SETFONT},
                                                   {"DS_CENTER", DS_CENTER},
                                                   {"DS_CONTROL", DS_CONTROL},
                                                   {"BS_PUSHBUTTON", BS_PUSHBUTTON},
                                                   {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
                                                   {"BS_CHECKBOX", BS_CHECKBOX},
                                                   {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
                                                   {"BS_RADIOBUTTON", BS_RADIOBUTTON},
                                                   {"BS_3STATE", BS_3STATE},
                                                   {"BS_AUTO3STATE", BS_AUTO3STATE},
                                                   {"BS_GROUPBOX", BS_GROUPBOX},
                                                   {"BS_AUTORADIOBUTTON", BS_AUTORADIOBUTTON},
                                                   {"BS_OWNERDRAW", BS_OWNERDRAW},
                                                   {"BS_LEFTTEXT", BS_LEFTTEXT},
                                                   {"BS_FLAT", BS_FLAT},
                                                   {"SS_LEFT", SS_LEFT},
                                                   {"SS_CENTER", SS_CENTER},
                                                   {"SS_RIGHT", SS_RIGHT},
                                                   {"SS_BITMAP", SS_BITMAP},
                                                   {"SS_OWNERDRAW", SS_OWNERDRAW},
                                                   {"SS_NOPREFIX", SS_NOPREFIX},
                                                   {"SS_NOTIFY", SS_NOTIFY},
                                                   {"SS_CENTERIMAGE", SS_CENTERIMAGE},
                                                   {"ES_LEFT", ES_LEFT},
                                                   {"ES_CENTER", ES_CENTER},
                                                   {"ES_RIGHT", ES_RIGHT},
                                                   {"ES_MULTILINE", ES_MULTILINE},
                                                   {"ES_PASSWORD", ES_PASSWORD},
                                                   {"ES_AUTOHSCROLL", ES_AUTOHSCROLL},
                                                   {"ES_READONLY", ES_READONLY},
                                                   {"ES_NUMBER", ES_NUMBER},
                                                   {"CBS_SIMPLE", CBS_SIMPLE},
                                                   {"CBS_DROPDOWN", CBS_DROPDOWN},
                                                   {"CBS_DROPDOWNLIST", CBS_DROPDOWNLIST},
                                                   {"CBS_OWNERDRAWFIXED", CBS_OWNERDRAWFIXED},
                                                   {"CBS_OWNERDRAWVARIABLE", CBS_OWNERDRAWVARIABLE},
                                                   {"CBS_AUTOHSCROLL", CBS_AUTOHSCROLL},
                                                   {"CBS_SORT", CBS_SORT},
                                                   {"CBS_HASSTRINGS", CBS_HASSTRINGS},
                                                   {"LVS_REPORT", LVS_REPORT},
                                                   {"LVS_SINGLESEL", LVS_SINGLESEL},
                                                   {"LVS_SHOWSELALWAYS", LVS_SHOWSELALWAYS},
                                                   {"LVS_OWNERDRAWFIXED", LVS_OWNERDRAWFIXED},
                                                   {"LVS_NOCOLUMNHEADER", LVS_NOCOLUMNHEADER},
                                                   {"LVS_NOSORTHEADER", LVS_NOSORTHEADER},
                                                   {"TVS_HASBUTTONS", TVS_HASBUTTONS},
                                                   {"TVS_HASLINES", TVS_HASLINES},
                                                   {"TVS_LINESATROOT", TVS_LINESATROOT},
                                                   {"TVS_SHOWSELALWAYS", TVS_SHOWSELALWAYS},
                                                   {"TVS_CHECKBOXES", TVS_CHECKBOXES},
                                                   {"TVS_TRACKSELECT", TVS_TRACKSELECT},
                                                   {"TVS_FULLROWSELECT", TVS_FULLROWSELECT},
                                                   {"TVS_NOTOOLTIPS", TVS_NOTOOLTIPS},
                                                   {"TVS_NOHSCROLL", TVS_NOHSCROLL},
                                                   {"SBS_HORZ", SBS_HORZ},
                                                   {"SBS_VERT", SBS_VERT},
                                                   {"TBS_HORZ", TBS_HORZ},
                                                   {"TBS_VERT", TBS_VERT},
                                                   {"TBS_NOTICKS", TBS_NOTICKS},
                                                   {"WS_EX_CLIENTEDGE", WS_EX_CLIENTEDGE},
                                                   {"WS_EX_STATICEDGE", WS_EX_STATICEDGE},
                                                   {"WS_EX_TOOLWINDOW", WS_EX_TOOLWINDOW},
                                                   {"WS_EX_TOPMOST", WS_EX_TOPMOST},
                                                   {"WS_EX_APPWINDOW", WS_EX_APPWINDOW}};
    return names;
}

// Style names joined by '|', or numbers (decimal or 0x hexadecimal); unknown names are errors.
bool ParseStyle(const QString& text, DWORD* style) {
    *style = 0;
    // An empty attribute has no parts and gives style 0 with success. "WS_CHILD | 0x10" gives two
    // parts, which are trimmed, looked up or converted, and combined with OR.
    for (QString part : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        part = part.trimmed();
        bool ok = false;
        const uint value = part.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                               ? part.mid(2).toUInt(&ok, 16)
                               : part.toUInt(&ok, 10);
        // Numbers are tried before names. One that does not fit 32 bits fails the conversion, is
        // then looked up as a name and so fails the whole parse.
        if (ok) {
            *style |= value;
            continue;
        }
        auto it = StyleNames().find(part.toUpper());
        if (it == StyleNames().end()) {
            return false;
        }
        *style |= it->second;
    }
    return true;
}

// Horizontal template units to pixels, at a fixed 3/2 that does not follow the font. Integer
// division drops the fraction: 7 becomes 21 / 2 = 10. Position and width are converted separately,
// so x 1 with width 1 ends at pixel 2, while DluX(2) is 3.
int DluX(int x) {
    return x * 3 / 2;
}
// Vertical units to pixels at 13/8, cut off in the same way: 14 becomes 182 / 8 = 22.
int DluY(int y) {
    return y * 13 / 8;
}

// One control of a template. LoadTemplate has already converted its position and size to pixels,
// measured from the dialog's client area.
struct ControlTemplate {
    UINT id = 0;
    std::wstring className, text;
    DWORD style = 0, exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;
};
// A parsed dialog resource, with sizes in pixels. The controls stay in file order, which is the
// order in which Build creates them.
struct DialogTemplate {
    std::wstring caption;
    DWORD style = 0, exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<ControlTemplate> controls;
};

// Fills out from "dialog_<id>.xml". On failure out may be partly filled, so a caller must drop it
// when the result is false, as Build does.
bool LoadTemplate(UINT id, const std::wstring& module, DialogTemplate* out) {
    const std::wstring name = L"dialog_" + std::to_wstring(id) + L".xml";
    // Without a module the file comes from ResourcePath, where a file on disk wins over the
    // built-in one. With a module it is read straight from Qt's compiled resources (":/"), and no
    // file on disk can replace it.
    QFile file(
        QString::fromStdWString(module.empty() ? zui::ResourcePath(name) : L":/" + module + L"/" + name));
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("dialog")) {
        return false;
    }
    // Both lambdas read the element the reader stands on, so they must run before
    // skipCurrentElement moves past it. A missing or malformed number reads as 0, and a missing
    // text as an empty string.
    auto integer = [&](const char* name) { return xml.attributes().value(QLatin1String(name)).toInt(); };
    auto text = [&](const char* name) { return xml.attributes().value(QLatin1String(name)).toString(); };
    out->caption = text("caption").toStdWString();
    // One unknown style name rejects the whole template, here and for the controls below, so a
    // misspelt name shows up as a dialog that does not open.
    if (!ParseStyle(text("style"), &out->style) || !ParseStyle(text("exstyle"), &out->exStyle)) {
        return false;
    }
    out->x = DluX(integer("x"));
    out->y = DluY(integer("y"));
    out->width = DluX(integer("width"));
    out->height = DluY(integer("height"));
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("control")) {
            ControlTemplate c;
            c.id = static_cast<UINT>(integer("id"));
            c.className = text("class").toStdWString();
            c.text = text("text").toStdWString();
            if (!ParseStyle(text("style"), &c.style) || !ParseStyle(text("exstyle"), &c.exStyle)) {
                return false;
            }
            c.x = DluX(integer("x"));
            c.y = DluY(integer("y"));
            c.width = DluX(integer("width"));
            c.height = DluY(integer("height"));
            out->controls.push_back(c);
        }
        // Moves to the end of this element, whatever its name, so that the next
        // readNextStartElement finds its sibling and not something nested inside it.
        xml.skipCurrentElement();
    }
    // Malformed XML also ends the loop above. Without this check a truncated file would pass as a
    // dialog with fewer controls.
    return !xml.hasError();
}

}  // namespace

namespace zui {

// Takes effect at the next ResourcePath call, since nothing is cached. An empty folder brings back
// the default.
void SetResourceFolder(const std::wstring& folder) {
    gResourceFolder = folder;
}

// Maps a plain file name to a path on disk if that file exists, else to the compiled resource of
// the same name. The fallback is not checked for existence, so opening it can still fail. A name
// holding a separator or ".." anywhere, even "a..b.xml", gives an empty path.
std::wstring ResourcePath(const std::wstring& fileName) {
    if (fileName.find(L'/') != std::wstring::npos || fileName.find(L'\\') != std::wstring::npos ||
        fileName.find(L"..") != std::wstring::npos) {
        return std::wstring();  // resource names are plain file names
    }
    std::wstring folder = gResourceFolder;
    if (folder.empty()) {
        folder = (QCoreApplication::applicationDirPath() + QLatin1String("/resources")).toStdWString();
    }
    const std::wstring onDisk = folder + L"/" + fileName;
    if (QFileInfo::exists(QString::fromStdWString(onDisk))) {
        return onDisk;
    }
    return L":/resources/" + fileName;
}

// The hook is called by each DoModal that reaches its loop. Setting an empty function removes it,
// and the same goes for the two setters below.
void SetModalHook(std::function<void(CDialog*)> hook) {
    gModalHook = std::move(hook);
}
void SetMessageBoxHook(std::function<int(const std::wstring&, const std::wstring&, UINT)> hook) {
    gMessageBoxHook = std::move(hook);
}
void SetPickerHook(std::function<bool(const std::string&, const std::wstring&, std::wstring*)> hook) {
    gPickerHook = std::move(hook);
}

// Lets a caller tell "no hook" from "hook refused", since AskPickerHook returns false for both.
bool HasPickerHook() {
    return static_cast<bool>(gPickerHook);
}

bool AskPickerHook(const std::string& kind, const std::wstring& initial, std::wstring* chosen) {
    return gPickerHook && gPickerHook(kind, initial, chosen);
}

}  // namespace zui

// Binds a member to the dialog's control once. UpdateData runs the exchange again and again, and
// the m_hWnd test makes the later passes leave a bound control alone.
void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    if (dx && dx->m_pDlgWnd && !control.m_hWnd) {
        control.SubclassDlgItem(static_cast<UINT>(id), dx->m_pDlgWnd);
    }
}

namespace zui::detail {

namespace {

// The top-level window the operator is using: the active one, or else the one brought forward last
// (no window manager activates a window that is clicked, and Qt hears of an activation only later).
// A system window of Qt's own (a message box) counts as well.
QWidget* OperatorsWindow() {
    QWidget* top = QApplication::activeWindow();
    if (top == nullptr) {
        // The window last brought forward counts while it is visible. A hidden one would be a
        // useless owner, so the result is null instead.
        top = Reg().forward.data();
        if (top != nullptr && !top->isVisible()) {
            top = nullptr;
        }
    }
    return top;
}

// A system window disabled under a modal window of its own takes no close request and no
// activation: the window in front of it comes forward instead, as for the layer's windows.
class RefuseUnderModal : public QObject {
protected:
    // The static_cast relies on the filter being installed on widgets alone, as
    // ModalOwner::Disable does. It acts while the window is disabled, and on two events: an
    // activation, and a close request that came from the window system. A close() called by the
    // program is not spontaneous and passes.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* top = static_cast<QWidget*>(watched);
        const bool request = event->type() == QEvent::Close && event->spontaneous();
        if (top->isEnabled() || !(request || event->type() == QEvent::WindowActivate)) {
            return false;
        }
        if (EnabledFront(top) != nullptr) {
            ActivateWindow(top);
        }
        // The event must be ignored as well as filtered, because a close event that stays accepted
        // still closes the widget. An activation is passed on to Qt after the window in front has
        // been brought forward.
        if (request) {
            event->ignore();
        }
        return request;
    }
};

}  // namespace

// A window whose top-level window is disabled under a modal window of its own hands the ownership
// on to the window in front of it, at any depth: a box that the program asks of the main window
// while a dialog runs belongs to that dialog, which it disables, not to the window behind it.
ModalOwner::ModalOwner(CWnd* given) : active_(::GetActiveWindow()), focus_(::GetFocus()) {
    // The active window and focus were read in the initialiser list, before anything is disabled
    // or opened, since both would change them. With no window given, the one the operator is using
    // becomes the owner.
    if (given == nullptr) {
        top_ = OperatorsWindow();
    } else if (given->GetWidget() != nullptr) {
        top_ = given->GetWidget()->window();
    }
    // A system window of Qt's own has no CWnd. Then owner stays null while top_ is set, a pairing
    // that DoModal and the destructor both test for.
    CWnd* owner = given != nullptr ? given : WindowOfWidget(top_);
    if (top_ != nullptr && !top_->isEnabled()) {
        if (QWidget* front = EnabledFront(top_)) {
            top_ = front;
            owner = WindowOfWidget(front);
        }
    }
    // A handle is kept and looked up again by Window(), so the users of the owner must cope with
    // null if it has gone in the meantime.
    owner_ = owner != nullptr ? owner->m_hWnd : nullptr;
}

// Undoes whatever Disable did and clears the record, so a second call does nothing. DoModal
// depends on that: it calls Enable before destroying the dialog, and the destructor calls it
// again. A window that was already disabled before Disable ran is not recorded, and stays disabled
// for the modal window that holds it.
void ModalOwner::Enable() {
    if (CWnd* disabled = CWnd::FromHandle(disabled_)) {
        disabled->EnableWindow(TRUE);
    }
    disabled_ = nullptr;
    if (disabledSystem_ != nullptr) {
        // The filter comes off before refusal_ is reset below, which destroys it.
        disabledSystem_->removeEventFilter(refusal_.get());
        SetWidgetEnabled(disabledSystem_, true);
    }
    disabledSystem_ = nullptr;
    refusal_.reset();
}

ModalOwner::~ModalOwner() {
    // Enabling comes first, because a disabled window cannot take the activation that follows.
    Enable();
    // A system window owner takes the activation back as a window of the layer does; Qt gives the
    // keyboard back to the control of its own that had it.
    if (top_ != nullptr && WindowOfWidget(top_) == nullptr && top_->isVisible() && !top_->isMinimized()) {
        ActivateWindow(top_);
        return;
    }
    // The owner's top-level window is preferred. If it is gone or hidden, the window that was
    // active at construction is tried instead.
    CWnd* back = Window() != nullptr ? Window()->GetTopLevelParent() : nullptr;
    if (back == nullptr || !back->IsWindowVisible()) {
        back = CWnd::FromHandle(active_);
    }
    // A minimised window is left as it is: activating it would restore it.
    if (back == nullptr || !back->IsWindowVisible() || back->IsIconic()) {
        return;
    }
    ::SetActiveWindow(back->m_hWnd);
    // The old focus returns if its control still exists, lies in the window just activated, and is
    // visible and enabled. Otherwise the focus stays where the activation put it, so it is not
    // pulled into another window.
    CWnd* focus = CWnd::FromHandle(focus_);
    if (focus != nullptr && focus->GetTopLevelParent() == back && focus->IsWindowVisible() &&
        focus->IsWindowEnabled()) {
        focus->SetFocus();
    }
}

CWnd* ModalOwner::Window() const {
    return CWnd::FromHandle(owner_);
}

QWidget* ModalOwner::TopWidget() const {
    return top_;
}

// Takes input away from the owner's top-level window and records how, so that Enable can reverse
// it. At most one of disabled_ and disabledSystem_ is set. It is called once the modal window is
// about to run, not from the constructor, so a dialog that fails to build leaves its owner
// enabled.
void ModalOwner::Disable() {
    if (top_ == nullptr) {
        return;
    }
    CWnd* top = WindowOfWidget(top_);
    if (!top_->isEnabled()) {
        // Disabled already (under a modal window of its own): the new window is not.
        KeepOwnedWindowsEnabled(top_);
    } else if (top != nullptr) {
        top->EnableWindow(FALSE);
        disabled_ = top->m_hWnd;
    } else {
        // A system window has no CWnd to refuse events for it, so the filter does that while the
        // widget is disabled.
        disabledSystem_ = top_;
        refusal_ = std::make_unique<RefuseUnderModal>();
        top_->installEventFilter(refusal_.get());
        SetWidgetEnabled(top_, false);
    }
}

}  // namespace zui::detail

namespace {

// A modal dialog that did not place itself while it was initialised opens centred on its owner,
// or on the screen's work area without one.
void CenterModal(CWnd* dialog, CWnd* owner, const CRect& placed) {
    CRect now;
    dialog->GetWindowRect(&now);
    // Compares corners, not sizes. A dialog that resized itself but kept its corner is still
    // centred, using its new size; one that moved is left where it put itself.
    if (now.TopLeft() != placed.TopLeft()) {
        return;
    }
    CRect area;
    // A hidden or minimised owner has no useful rectangle, so the work area of the dialog's
    // monitor is used.
    if (owner && owner->IsWindowVisible() && !owner->GetTopLevelParent()->IsIconic()) {
        owner->GetTopLevelParent()->GetWindowRect(&area);
    } else {
        MONITORINFO info{};
        info.cbSize = sizeof(info);
        GetMonitorInfoW(MonitorFromWindow(dialog->m_hWnd, MONITOR_DEFAULTTOPRIMARY), &info);
        area = info.rcWork;
    }
    // Half the spare room goes on either side: an area from 100 with width 800 and a dialog 300
    // wide gives 100 + 500 / 2 = 350. A dialog larger than the area gets a negative offset and
    // sticks out evenly.
    dialog->MoveWindow(area.left + (area.Width() - now.Width()) / 2,
                       area.top + (area.Height() - now.Height()) / 2, now.Width(), now.Height(), FALSE);
}

}  // namespace

CDialog::~CDialog() {
    // By now the derived part of the object is gone, so virtual calls made from here reach
    // CDialog's versions. A derived class that must handle the messages of its own destruction has
    // to destroy the window earlier.
    if (m_hWnd) {
        DestroyWindow();
    }
}

QWidget* CDialog::CreateWidget(QWidget* parent) {
    auto* w = new QWidget(parent);
    // Tab never rests on a dialog, which shows no focus of its own, only on its controls.
    w->setFocusPolicy(Qt::ClickFocus);
    return w;
}

// Shared by Create and DoModal, which set modal_ and parentWnd_ beforehand where they differ.
// FALSE means a bad template, a window or control that could not be created, or a dialog that
// destroyed itself during WM_INITDIALOG.
BOOL CDialog::Build(CWnd* owner) {
    DialogTemplate t;
    if (!LoadTemplate(templateId_, templateModule_, &t)) {
        return FALSE;
    }
    DWORD style = t.style;
    if (!(style & WS_CHILD)) {
        style |= WS_POPUP;
    }
    // A popup's template position is relative to its owner's client area.
    int x = t.x, y = t.y;
    // With the owner's client area at screen (100, 80), a template position of (10, 20) converts
    // to (15, 32) and the popup opens at (115, 112). A child keeps coordinates relative to its
    // parent.
    if (owner && !(style & WS_CHILD)) {
        POINT origin{0, 0};
        owner->ClientToScreen(&origin);
        x += origin.x;
        y += origin.y;
    }
    // WS_VISIBLE is held back so that the dialog does not appear before its controls exist and
    // OnInitDialog has filled them. The template's own flag is consulted again further down.
    if (!CWnd::CreateEx(t.exStyle, L"#32770", t.caption.c_str(), style & ~WS_VISIBLE, x, y, t.width, t.height,
                        owner ? owner->m_hWnd : nullptr, 0)) {
        return FALSE;
    }
    HFONT font = GetStockObject(DEFAULT_GUI_FONT);
    SetFont(font, FALSE);
    for (const ControlTemplate& c : t.controls) {
        CWnd* control = zui::detail::MakeControl(c.className);
        control->autoDelete_ = true;
        // WS_VISIBLE is forced on, so a control that should start hidden has to be hidden in
        // OnInitDialog and cannot be declared so in the template.
        if (!control->CreateEx(c.exStyle, c.className.c_str(), c.text.c_str(),
                               c.style | WS_CHILD | WS_VISIBLE, c.x, c.y, c.width, c.height, m_hWnd, c.id)) {
            // The control that failed is deleted by hand, and DestroyWindow takes down the
            // half-built dialog around it.
            delete control;
            DestroyWindow();
            return FALSE;
        }
        control->SetFont(font, FALSE);
    }
    // DS_CENTER is applied before WM_INITDIALOG, so OnInitDialog can still move the dialog. An
    // embedded child is not a window of its own and is skipped.
    if ((style & DS_CENTER) && GetWidget()->isWindow()) {
        CRect area;
        if (parentWnd_) {
            parentWnd_->GetTopLevelParent()->GetWindowRect(&area);
        } else {
            area = CRect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
        }
        MoveWindow(area.left + (area.Width() - t.width) / 2, area.top + (area.Height() - t.height) / 2,
                   t.width, t.height, FALSE);
    }
    // The position just before WM_INITDIALOG. CenterModal compares against it to see whether the
    // handler moved the dialog.
    CRect placed;
    GetWindowRect(&placed);
    // The handler may destroy the dialog, so m_hWnd is tested after this call and again before
    // each later step. A FALSE result means the handler set the focus itself, and it is left
    // alone.
    if (SendMessage(WM_INITDIALOG) && m_hWnd) {
        // TRUE from OnInitDialog: the first tab stop gets the focus.
        for (CWnd* child : GetChildren()) {
            if ((child->GetStyle() & WS_TABSTOP) && child->IsWindowEnabled()) {
                child->SetFocus();
                break;
            }
        }
    }
    if (m_hWnd && (t.style & WS_VISIBLE)) {
        ShowWindow(SW_SHOW);
    }
    // Centres modal dialogs that nothing else has placed. DS_CENTER was handled above, a child
    // belongs to its parent's layout, and a WS_VISIBLE dialog is already on screen and would jump.
    if (m_hWnd && modal_ && !(style & (WS_CHILD | DS_CENTER | WS_VISIBLE))) {
        CenterModal(this, owner, placed);
    }
    return m_hWnd != nullptr;
}

// Opens the dialog without a loop and returns at once. With modal_ false, EndDialog hides the
// window but does not destroy it, so it can be shown again.
BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    templateId_ = templateId;
    parentWnd_ = parent;
    modal_ = false;
    return Build(parent);
}

INT_PTR CDialog::DoModal() {
    modal_ = true;
    // Reset before Build, because OnInitDialog may already call EndDialog. Resetting here also
    // lets the same object run more than once.
    ended_ = false;
    result_ = -1;
    // Made for its owner, which takes no input while the dialog runs and gets the keyboard back when
    // it ends: without a window manager nothing else would make it active again.
    zui::detail::ModalOwner owner(parentWnd_);
    // Build takes a CWnd, which a system window does not have. Its widget is therefore registered
    // under this dialog before Build runs, and both returns below remove the entry.
    if (owner.Window() == nullptr && owner.TopWidget() != nullptr) {
        zui::detail::Reg().systemOwners[this] = owner.TopWidget();
    }
    // Here -1 tells the caller that the dialog never ran. The owner has not been disabled yet, so
    // there is nothing to undo.
    if (!Build(owner.Window())) {
        zui::detail::Reg().systemOwners.erase(this);
        return -1;
    }
    // If OnInitDialog ended the dialog, the loop is skipped and the result it gave is returned.
    if (!ended_) {
        owner.Disable();
        ShowWindow(SW_SHOW);
        // The hook runs with the dialog shown and its owner disabled, but before the loop starts,
        // so it can work the controls and may end the dialog.
        if (gModalHook) {
            gModalHook(this);
        }
        // Ended from outside (the program exits around it), the dialog ends as by Cancel.
        const bool ran = zui::RunModalLoop(&ended_, [this] {
            // The ordinary Cancel goes first so that an OnCancel override can clean up. If it
            // declines to end the dialog, EndDialog forces it, or the loop around it could not
            // finish.
            SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            if (!ended_) {
                EndDialog(IDCANCEL);
            }
        });
        // The loop gave up without the dialog being ended, and result_ would still be -1, which
        // callers read as a failure to open.
        if (!ran && !ended_) {
            result_ = IDCANCEL;
        }
    }
    // The owner takes the activation as the dialog goes, as Windows enables it first.
    owner.Enable();
    // A handler may have destroyed the window already, so m_hWnd is tested first.
    if (m_hWnd) {
        DestroyWindow();
    }
    zui::detail::Reg().systemOwners.erase(this);
    modal_ = false;
    return result_;
}

// Hides the dialog and lets DoModal return, but does not destroy a window. The handler that called
// it can go on reading controls until it returns. If it is called twice before the loop ends, the
// later result wins.
void CDialog::EndDialog(int result) {
    result_ = result;
    if (modal_) {
        ended_ = true;
        ShowWindow(SW_HIDE);
        // The address of ended_ identifies this dialog's loop: it is the same pointer DoModal gave
        // to RunModalLoop. Loops opened inside this one are ended too, since DoModal cannot return
        // while they are on the stack above it.
        zui::EndNestedModalLoops(&ended_);
        zui::WakeModalLoops();
    } else {
        ShowWindow(SW_HIDE);
    }
}

// Runs DoDataExchange in the given direction, FALSE towards the controls and TRUE back from them.
// The result is TRUE whatever happens in the exchange.
BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

// The first exchange is what binds members through DDX_Control, so an override must call this
// version before it uses them.
BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

// The values are read before EndDialog, so the caller of DoModal finds them in the members after
// the window is gone.
void CDialog::OnOK() {
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::GotoDlgCtrl(CWnd* control) {
    if (control) {
        control->SetFocus();
    }
}

// Gives Enter and Esc their dialog meaning before the focused control sees them. TRUE means the
// key is used up; FALSE lets it travel on.
BOOL CDialog::PreTranslateMessage(MSG* msg) {
    const WPARAM key = msg->wParam;
    if (msg->message != WM_KEYDOWN || (key != VK_RETURN && key != VK_ESCAPE)) {
        return FALSE;
    }
    // A page that is a control of the dialog around it leaves Enter and Esc to that dialog.
    if ((GetStyle() & (WS_CHILD | DS_CONTROL)) == (WS_CHILD | DS_CONTROL)) {
        return FALSE;
    }
    // The window with the focus, whatever its class, may keep the key from the dialog.
    CWnd* focus = CWnd::FromHandle(msg->hwnd);
    if (focus && (focus->SendMessage(WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(msg)) & DLGC_WANTALLKEYS)) {
        return FALSE;
    }
    if (key == VK_ESCAPE) {
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    }
    // Enter presses the default push button, else IDOK.
    UINT id = IDOK;
    HWND button = nullptr;
    for (CWnd* child : GetChildren()) {
        // The button type is a number in the low bits, not a set of flags, so it is compared under
        // the mask. BS_AUTOCHECKBOX is 3 and contains the bit of BS_DEFPUSHBUTTON, 1, so a plain
        // bit test would take a check box for the default button.
        if (dynamic_cast<CButton*>(child) && (child->GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            id = static_cast<UINT>(child->GetDlgCtrlID());
            button = child->m_hWnd;
            break;
        }
    }
    // Without a default button the command is sent as IDOK. That happens even if the dialog has no
    // such control; lParam is then null, and OnCommand still calls OnOK.
    if (!button) {
        if (CWnd* ok = GetDlgItem(IDOK)) {
            button = ok->m_hWnd;
        }
    }
    SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    return TRUE;
}

// The result of OnInitDialog has to reach Build unchanged, as it decides who sets the focus, so
// this message does not go through the base class.
LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        return OnInitDialog();
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            if (CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam))) {
                CRect r;
                GetClientRect(&r);
                dc->FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
            }
            // TRUE says the background is done, so nothing else erases over it.
            return TRUE;
        case WM_CLOSE:
            // Closing a dialog is its Cancel.
            SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            // The window is not destroyed here. OnCancel decides, so an override that does not end
            // the dialog keeps it open.
            return 0;
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The base class goes first, so a handler that claims IDOK or IDCANCEL there replaces OnOK or
    // OnCancel.
    if (CWnd::OnCommand(wParam, lParam)) {
        return TRUE;
    }
    // BN_CLICKED is 0, so a command that carries just an id counts as a click: wParam 2 is
    // IDCANCEL and calls OnCancel, as the commands sent for Esc and WM_CLOSE do.
    if (HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDOK) {
            OnOK();
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            OnCancel();
            return TRUE;
        }
    }
    return FALSE;
}

// --- Message boxes and pickers -------------------------------------------------------------------

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    // A null text or caption becomes an empty string, since a std::wstring must not be built from
    // a null pointer.
    const std::wstring t = text ? text : L"", c = caption ? caption : L"";
    // The hook's answer is returned as it is, before an owner is looked for or disabled.
    if (gMessageBoxHook) {
        return gMessageBoxHook(t, c, type);
    }
    // Declared before the box, so it is destroyed after it: the box is gone by the time the owner
    // is enabled and activated again.
    zui::detail::ModalOwner ownerWnd(CWnd::FromHandle(owner));
    QMessageBox box(ownerWnd.TopWidget());
    box.setText(QString::fromStdWString(t));
    box.setWindowTitle(QString::fromStdWString(c));
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    auto add = [&](QMessageBox::StandardButton b, int id) { buttons.push_back({box.addButton(b), id}); };
    // The low four bits choose the button set, and icon bits lie above them. MB_YESNO |
    // MB_ICONQUESTION is 0x24, and 0x24 & 0xF is 4, MB_YESNO.
    switch (type & 0xF) {
        case MB_OKCANCEL:
            add(QMessageBox::Ok, IDOK);
            add(QMessageBox::Cancel, IDCANCEL);
            break;
        case MB_YESNOCANCEL:
            add(QMessageBox::Yes, IDYES);
            add(QMessageBox::No, IDNO);
            add(QMessageBox::Cancel, IDCANCEL);
            break;
        case MB_YESNO:
            add(QMessageBox::Yes, IDYES);
            add(QMessageBox::No, IDNO);
            break;
        default:
            add(QMessageBox::Ok, IDOK);
            break;
    }
    // Modal as Windows runs a message box: its owner is disabled, and the other windows go on. So
    // it is none of Qt's modal windows, which would keep every other window from input, a dialog or
    // box opened over it as well.
    box.setWindowModality(Qt::NonModal);
    ownerWnd.Disable();
    bool done = false;
    // Fires for a pressed button as well as for done() below. The loop watches the flag, and the
    // wake-up makes it look again.
    QObject::connect(&box, &QDialog::finished, &box, [&done] {
        done = true;
        zui::WakeModalLoops();
    });
    box.show();
    box.raise();
    zui::detail::ActivateWindow(&box);
    // If the loop is ended from outside, the box is closed with no button pressed, which leads to
    // the last return.
    zui::RunModalLoop(&done, [&box] { box.done(QDialog::Rejected); });
    for (auto& [button, id] : buttons) {
        if (box.clickedButton() == button) {
            return id;
        }
    }
    // No button was pressed. A box with OK alone reports IDOK, as it has no other answer. The
    // others report IDCANCEL, even MB_YESNO, which has no Cancel button, so callers should test
    // for IDYES and not for "anything but IDNO".
    return (type & 0xF) == MB_OK ? IDOK : IDCANCEL;
}

// With no owner given, ModalOwner picks the window the operator is using, so the box still blocks
// the right one.
int AfxMessageBox(LPCWSTR text, UINT type) {
    return MessageBoxW(nullptr, text, L"", type);
}

int CWnd::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type) {
    return ::MessageBoxW(m_hWnd, text, caption, type);
}

namespace zui::detail {

// Turns a path as the program writes it into one of the host system, for a picker to start from.
// An empty path stays empty.
QString PickerPath(const std::wstring& path) {
    if (path.empty())
        return {};
    const std::string native = zplat::NativePath(path);
    if (!native.empty())
        return QString::fromStdString(native);
    // The path has no host counterpart, so its folder is dropped and the name is kept on drive C:
    // "X:\Clips\a.avi" becomes the host path of "C:/a.avi". Without a separator the whole text is
    // the name.
    const size_t slash = path.find_last_of(L"\\/");
    return QString::fromStdString(
        zplat::NativePath(L"C:/" + path.substr(slash == std::wstring::npos ? 0 : slash + 1)));
}

// Climbs from path to the nearest folder that exists: if "/data/rec/old" is missing but
// "/data/rec" is there, the result is "/data/rec". An empty or relative outcome falls back to the
// host folder of drive C.
QString ExistingFolder(const QString& path) {
    QString folder = path;
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        // At the top, path() returns its own input. Clearing the folder there ends the loop, which
        // would otherwise run for ever on a root that does not exist.
        folder = parent == folder ? QString() : parent;
    }
    return folder.isEmpty() || QFileInfo(folder).isRelative()
               ? QString::fromStdString(zplat::NativePath(L"C:"))
               : folder;
}

std::wstring ChosenPath(const QString& chosen) {
    std::wstring path = zplat::DrivePath(chosen.toStdString());
    // A drive's path reads as the program writes its own folders ("D:\Optivra\Record").
    if (path.size() >= 2 && path[1] == L':') {
        std::replace(path.begin(), path.end(), L'/', L'\\');
    }
    return path;
}

}  // namespace zui::detail

// Null strings are taken as empty. An empty default extension switches off the appending at the
// end of DoModal.
CFileDialog::CFileDialog(BOOL openFile, LPCWSTR defaultExt, LPCWSTR fileName, DWORD, LPCWSTR filter,
                         CWnd* parent)
    : open_(openFile),
      defaultExt_(defaultExt ? defaultExt : L""),
      fileName_(fileName ? fileName : L""),
      filter_(filter ? filter : L""),
      parent_(parent) {}

// Returns IDOK with path_ set, or IDCANCEL with path_ as it was, so after a cancelled second run
// the getters still report the earlier choice.
INT_PTR CFileDialog::DoModal() {
    std::wstring chosen;
    if (gPickerHook) {
        // The hook gets the name as the program gave it, not converted to a host path. What it
        // chooses still has the default extension added below.
        if (!gPickerHook(open_ ? "open" : "save", fileName_, &chosen)) {
            return IDCANCEL;
        }
    } else {
        // "Text|*.txt|All|*.*|" becomes Qt's "Text (*.txt);;All (*.*)".
        QStringList filters;
        const QStringList parts =
            QString::fromStdWString(filter_).split(QLatin1Char('|'), Qt::SkipEmptyParts);
        // Takes text and pattern in pairs, and a text left without a pattern is dropped. Several
        // patterns are parted by spaces in Qt: "Images|*.bmp;*.jpg|" becomes "Images (*.bmp
        // *.jpg)".
        for (int i = 0; i + 1 < parts.size(); i += 2) {
            filters << parts[i] + QLatin1String(" (") +
                           QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                           QLatin1Char(')');
        }
        // Declared before the dialog, so that on every way out of this block the dialog is
        // destroyed first and the owner is enabled after it.
        zui::detail::ModalOwner owner(parent_);
        QFileDialog dialog(owner.TopWidget());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(open_ ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog.setFileMode(open_ ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dialog.setNameFilters(filters);
        dialog.setDefaultSuffix(QString::fromStdWString(defaultExt_));
        // Starts in the name's folder (or the nearest one that exists), so a name the operator
        // types lands there too.
        const QFileInfo start(zui::detail::PickerPath(fileName_));
        // A name without an absolute folder passes an empty string, which ExistingFolder turns
        // into drive C.
        dialog.setDirectory(zui::detail::ExistingFolder(start.isAbsolute() ? start.path() : QString()));
        dialog.selectFile(start.fileName());
        owner.Disable();
        zui::CModalScope modal(&dialog);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return IDCANCEL;
        }
        chosen = zui::detail::ChosenPath(dialog.selectedFiles().front());
    }
    // Also covers a path that came from the hook, which Qt's default suffix does not touch. With
    // "avi" as the default, "clip" becomes "clip.avi", while "clip.v2" already has a suffix and is
    // left alone.
    if (!defaultExt_.empty() && QFileInfo(QString::fromStdWString(chosen)).suffix().isEmpty()) {
        chosen += L"." + defaultExt_;
    }
    path_ = chosen;
    return IDOK;
}

std::wstring CFileDialog::GetFileName() const {
    return QFileInfo(QString::fromStdWString(path_)).fileName().toStdWString();
}
// Gives the part after the last dot, without the dot: "clip.tar.gz" gives "gz". It is empty until
// a DoModal has succeeded.
std::wstring CFileDialog::GetFileExt() const {
    return QFileInfo(QString::fromStdWString(path_)).suffix().toStdWString();
}
