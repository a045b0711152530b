/*
 * Implements Win32-style calls for windows, mouse capture, hit testing, cursors, icons and key
 * state on top of Qt widgets. A window call usually resolves its handle to a CWnd, forwards to the
 * method of the same purpose, and reports FALSE, zero or null when the handle has no CWnd. Capture
 * and mouse tracking live in the shared Registry, so SetCapture decides which widget a later
 * SetCursor changes. Cursor and icon handles are numbers rather than pointers: they encode either
 * a Qt shape or an index into a table of loaded pictures.
 */
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <algorithm>
#include <map>
#include <vector>

#include "platform/ui/bridge.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"
#include "platform/ui/wnd.h"

using namespace zui::detail;

// --- Win32 calls ---------------------------------------------------------------------------------

namespace {
CWnd* W(HWND hwnd) {
    return CWnd::FromHandle(hwnd);
}
}  // namespace

BOOL ShowWindow(HWND hwnd, int cmd) {
    CWnd* w = W(hwnd);
    return w ? w->ShowWindow(cmd) : FALSE;
}
BOOL IsWindowVisible(HWND hwnd) {
    CWnd* w = W(hwnd);
    return w ? w->IsWindowVisible() : FALSE;
}
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    CWnd* w = W(hwnd);
    return w ? w->EnableWindow(enable) : FALSE;
}
BOOL IsWindowEnabled(HWND hwnd) {
    CWnd* w = W(hwnd);
    return w ? w->IsWindowEnabled() : FALSE;
}
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    CWnd* w = W(hwnd);
    return w ? (w->MoveWindow(x, y, width, height, repaint), TRUE) : FALSE;
}
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    CWnd* w = W(hwnd);
    return w ? w->SetWindowPos(insertAfter, x, y, cx, cy, flags) : FALSE;
}
BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    CWnd* w = W(hwnd);
    return w ? (w->GetWindowRect(rect), TRUE) : FALSE;
}
BOOL GetClientRect(HWND hwnd, RECT* rect) {
    CWnd* w = W(hwnd);
    return w ? (w->GetClientRect(rect), TRUE) : FALSE;
}
BOOL ClientToScreen(HWND hwnd, POINT* point) {
    CWnd* w = W(hwnd);
    return w ? (w->ClientToScreen(point), TRUE) : FALSE;
}
BOOL ScreenToClient(HWND hwnd, POINT* point) {
    CWnd* w = W(hwnd);
    return w ? (w->ScreenToClient(point), TRUE) : FALSE;
}
// A handle without a CWnd, null included, keeps the origin (0, 0), so its points count as screen
// coordinates. With client origins at (100, 50) for the source and (30, 20) for the target, the
// offset is (70, 30) and the point (5, 5) becomes (75, 35).
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    POINT origin{0, 0};
    if (CWnd* f = W(from)) {
        f->ClientToScreen(&origin);
    }
    POINT target{0, 0};
    if (CWnd* t = W(to)) {
        t->ClientToScreen(&target);
    }
    const int dx = origin.x - target.x, dy = origin.y - target.y;
    // Null points skip the loop, yet the caller still gets the offset.
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // The horizontal offset goes in the low word and the vertical one in the high word; the WORD
    // casts keep a negative dx from spilling into the high half.
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}
HWND GetParent(HWND hwnd) {
    CWnd* w = W(hwnd);
    CWnd* p = w ? w->GetParent() : nullptr;
    return p ? p->m_hWnd : nullptr;
}
HWND SetParent(HWND child, HWND newParent) {
    CWnd* w = W(child);
    // A new parent that is null or has no CWnd reaches the method as null.
    CWnd* old = w ? w->SetParent(W(newParent)) : nullptr;
    return old ? old->m_hWnd : nullptr;
}
HWND GetDlgItem(HWND dialog, int id) {
    CWnd* w = W(dialog);
    CWnd* item = w ? w->GetDlgItem(id) : nullptr;
    return item ? item->m_hWnd : nullptr;
}
int GetDlgCtrlID(HWND hwnd) {
    CWnd* w = W(hwnd);
    return w ? w->GetDlgCtrlID() : 0;
}
HWND GetFocus() {
    CWnd* w = CWnd::GetFocus();
    return w ? w->m_hWnd : nullptr;
}
HWND SetFocus(HWND hwnd) {
    CWnd* w = W(hwnd);
    CWnd* old = w ? w->SetFocus() : nullptr;
    return old ? old->m_hWnd : nullptr;
}
HWND GetActiveWindow() {
    CWnd* w = CWnd::FromWidget(QApplication::activeWindow());
    return w ? w->m_hWnd : nullptr;
}
HWND SetActiveWindow(HWND hwnd) {
    CWnd* w = W(hwnd);
    if (!w || !w->GetWidget()) {
        return nullptr;
    }
    // Read before activation, since afterwards the call would report the new window.
    const HWND previous = GetActiveWindow();
    // Activation applies to the top-level widget that holds the window, and a hidden one is left
    // alone; the previous window is returned either way.
    if (QWidget* top = w->GetWidget()->window(); top->isVisible()) {
        zui::detail::ActivateWindow(top);
    }
    return previous;
}
HWND GetForegroundWindow() {
    return GetActiveWindow();
}
BOOL SetForegroundWindow(HWND hwnd) {
    CWnd* w = W(hwnd);
    return w ? w->SetForegroundWindow() : FALSE;
}

// A plain message window may hold the capture too (an overlay manager's hidden window): it is told
// through its procedure.
namespace {
void NotifyCaptureChanged(HWND old, HWND next) {
    if (CWnd* previous = W(old)) {
        previous->SendMessage(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(next));
    } else if (old != nullptr && ::IsWindow(old)) {
        ::SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(next));
    }
}
}  // namespace

HWND SetCapture(HWND hwnd) {
    Registry& reg = Reg();
    HWND old = reg.capture;
    // A null or unknown handle leaves the capture as it is, so giving it up goes through
    // ReleaseCapture. Setting the same holder again returns early and sends no notification.
    if ((!W(hwnd) && (hwnd == nullptr || !::IsWindow(hwnd))) || old == hwnd) {
        return old;
    }
    // Stored before the old holder is notified, so a handler that calls GetCapture already sees
    // the new one.
    reg.capture = hwnd;
    NotifyCaptureChanged(old, hwnd);
    return old;
}
BOOL ReleaseCapture() {
    Registry& reg = Reg();
    HWND old = reg.capture;
    // Cleared first for the same reason: during WM_CAPTURECHANGED the old holder finds no capture
    // in place.
    reg.capture = nullptr;
    NotifyCaptureChanged(old, nullptr);
    return TRUE;
}
HWND GetCapture() {
    return Reg().capture;
}

namespace {
// Goes down one level per pass into the topmost visible child whose rectangle holds the screen
// point, and returns the window it has reached once no child matches. The start window itself is
// not tested, so the caller must have done that.
CWnd* DeepestAt(CWnd* wnd, POINT screen) {
    for (;;) {
        CWnd* hit = nullptr;
        auto children = wnd->GetChildren();
        // Later siblings lie above earlier ones.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            CWnd* c = *it;
            CRect r;
            c->GetWindowRect(&r);
            if (c->IsWindowVisible() && r.PtInRect(screen)) {
                hit = c;
                break;
            }
        }
        if (!hit) {
            return wnd;
        }
        wnd = hit;
    }
}
}  // namespace

HWND WindowFromPoint(POINT point) {
    // Top-level windows: the active one first, then the most recently created.
    std::vector<CWnd*> tops;
    for (CWnd* w : zui::detail::AllWindows()) {
        if (!(w->GetStyle() & WS_CHILD) && w->IsWindowVisible()) {
            tops.push_back(w);
        }
    }
    // The list runs from front to back, because the first match in the loop below wins. Creation
    // order stands in for stacking order among windows with equal active state.
    std::stable_sort(tops.begin(), tops.end(), [](CWnd* a, CWnd* b) {
        const bool aa = a->GetWidget()->isActiveWindow(), ba = b->GetWidget()->isActiveWindow();
        if (aa != ba)
            return aa;
        return CreationSeq(a) > CreationSeq(b);
    });
    for (CWnd* top : tops) {
        CRect r;
        top->GetWindowRect(&r);
        if (r.PtInRect(point)) {
            const QRegion mask = top->GetWidget()->mask();
            // An empty mask means the window is not shaped. The mask is relative to the window, so
            // a window at (200, 100) tests the screen point (210, 130) as (10, 30); a point in a
            // cut-out part falls through to the next window.
            if (!mask.isEmpty() && !mask.contains(QPoint(point.x - r.left, point.y - r.top))) {
                continue;
            }
            return DeepestAt(top, point)->m_hWnd;
        }
    }
    return nullptr;
}

// Looks at direct children only and, unlike WindowFromPoint, includes hidden ones. A point outside
// the client area gives null, while one inside it that hits no child gives the parent itself.
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint) {
    CWnd* p = W(parent);
    if (!p) {
        return nullptr;
    }
    CRect client;
    p->GetClientRect(&client);
    if (!client.PtInRect(clientPoint)) {
        return nullptr;
    }
    auto children = p->GetChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        CRect r;
        (*it)->GetWindowRect(&r);
        // Child rectangles arrive in screen coordinates and must be converted before they are
        // compared with the client point.
        p->ScreenToClient(&r);
        if (r.PtInRect(clientPoint)) {
            return (*it)->m_hWnd;
        }
    }
    return parent;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    CWnd* w = W(hwnd);
    return w ? (w->InvalidateRect(rect, erase), TRUE) : FALSE;
}
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
    CWnd* w = W(hwnd);
    return w ? (w->InvalidateRgn(region, erase), TRUE) : FALSE;
}
BOOL UpdateWindow(HWND hwnd) {
    CWnd* w = W(hwnd);
    return w ? (w->UpdateWindow(), TRUE) : FALSE;
}
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    CWnd* w = W(hwnd);
    return w ? (w->SetWindowText(text ? text : L""), TRUE) : FALSE;
}
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int count) {
    CWnd* w = W(hwnd);
    // Goes through a message, so a window that handles WM_GETTEXT itself supplies its own text and
    // length.
    return w ? static_cast<int>(w->SendMessage(WM_GETTEXT, count, reinterpret_cast<LPARAM>(buffer))) : 0;
}
LONG GetWindowLongW(HWND hwnd, int index) {
    CWnd* w = W(hwnd);
    if (!w) {
        return 0;
    }
    switch (index) {
        case GWL_STYLE:
            return static_cast<LONG>(w->GetStyle());
        case GWL_EXSTYLE:
            return static_cast<LONG>(w->GetExStyle());
        case GWL_ID:
            return w->GetDlgCtrlID();
        default:
            return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
    }
}
LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
    CWnd* w = W(hwnd);
    if (!w) {
        return 0;
    }
    // Read before the switch overwrites it, as the old value is the result.
    const LONG old = GetWindowLongW(hwnd, index);
    switch (index) {
        case GWL_STYLE:
            // Removing all bits and then adding the new ones turns the modify call into a full
            // replacement of the style.
            w->ModifyStyle(~0u, static_cast<DWORD>(value));
            break;
        case GWL_EXSTYLE:
            w->ModifyStyleEx(~0u, static_cast<DWORD>(value));
            break;
        case GWL_ID:
            w->SetDlgCtrlID(value);
            break;
        default:
            SetWindowLongPtrW(hwnd, index, value);
            break;
    }
    return old;
}
BOOL IsChild(HWND parent, HWND hwnd) {
    // The climb goes on only while the current window has WS_CHILD, so it stops at a top-level
    // window even if that has a parent. A window is not its own child.
    for (CWnd* w = W(hwnd); w && (w->GetStyle() & WS_CHILD); w = w->GetParent()) {
        if (w->GetParent() && w->GetParent()->m_hWnd == parent) {
            return TRUE;
        }
    }
    return FALSE;
}
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
    CWnd* w = W(hwnd);
    return w ? w->SetWindowRgn(region, redraw) : 0;
}
BOOL GetCursorPos(POINT* point) {
    if (!point) {
        return FALSE;
    }
    const QPoint p = QCursor::pos();
    *point = POINT{p.x(), p.y()};
    return TRUE;
}
BOOL SetCursorPos(int x, int y) {
    QCursor::setPos(x, y);
    return TRUE;
}

namespace {
Qt::CursorShape ShapeOf(uintptr_t id) {
    switch (id) {
        case 32513:
            return Qt::IBeamCursor;
        case 32514:
            return Qt::WaitCursor;
        case 32515:
            return Qt::CrossCursor;
        case 32642:
            return Qt::SizeFDiagCursor;
        case 32643:
            return Qt::SizeBDiagCursor;
        case 32644:
            return Qt::SizeHorCursor;
        case 32645:
            return Qt::SizeVerCursor;
        case 32646:
            return Qt::SizeAllCursor;
        case 32648:
            return Qt::ForbiddenCursor;
        case 32649:
            return Qt::PointingHandCursor;
        default:
            // Any id not listed gets the arrow, so a lookup never fails.
            return Qt::ArrowCursor;
    }
}
// The handle last given to SetCursor; null stands for a hidden pointer.
HCURSOR currentCursor = nullptr;

// Program cursors (cursor_N.png of the resource folder, hot spot in the middle) and icons (icon_N.png)
// get handles above every system shape's, each kind in a range of its own; they stay loaded for the
// run, as a module's cursors and icons do.
template <class Picture>
struct ProgramPictures {
    const wchar_t* prefix;
    // A handle is this base plus the picture's index. The cursor base 0x10000 and icon base
    // 0x20000 leave room for 65536 cursors before the ranges would meet.
    uintptr_t base;
    // Only ever appended to: removing or reordering entries would make handles already given out
    // refer to other pictures. Growth can move the elements, so a pointer from Find must not be
    // kept across a load.
    std::vector<Picture> pictures;
    // Maps each loaded path to its handle, so asking again yields the same handle and adds no
    // second picture.
    std::map<std::wstring, HCURSOR> paths;

    // The picture of a resource id in the program's resources.
    HCURSOR Load(uintptr_t id) { return LoadFile(zui::ResourcePath(prefix + std::to_wstring(id) + L".png")); }
    HCURSOR LoadFile(const std::wstring& path) {
        if (const auto it = paths.find(path); it != paths.end()) {
            return it->second;
        }
        QPixmap picture;
        // Failures are not remembered, so a later call with the same path tries the file again.
        if (path.empty() || !picture.load(QString::fromStdWString(path))) {
            return nullptr;
        }
        pictures.emplace_back(picture);
        // The picture was just added, hence the minus one: the third cursor gets 0x10000 + 3 - 1 =
        // 0x10002.
        const auto handle = reinterpret_cast<HCURSOR>(base + pictures.size() - 1);
        paths[path] = handle;
        return handle;
    }
    // Null for a handle outside the range.
    const Picture* Find(HCURSOR handle) const {
        const auto value = reinterpret_cast<uintptr_t>(handle);
        return value >= base && value - base < pictures.size() ? &pictures[value - base] : nullptr;
    }
};
ProgramPictures<QCursor>& ProgramCursors() {
    static ProgramPictures<QCursor> cursors{L"cursor_", 0x10000, {}, {}};
    return cursors;
}
ProgramPictures<QIcon>& ProgramIcons() {
    static ProgramPictures<QIcon> icons{L"icon_", 0x20000, {}, {}};
    return icons;
}
// Program handles are tried first; any other value is taken as a Qt shape plus one. Null must not
// get here, since it would become shape -1; SetCursor handles it separately.
QCursor CursorOf(HCURSOR cursor) {
    if (const QCursor* program = ProgramCursors().Find(cursor)) {
        return *program;
    }
    return QCursor(static_cast<Qt::CursorShape>(reinterpret_cast<uintptr_t>(cursor) - 1));
}
}  // namespace

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
    // Only numeric ids with a module instance are served; names given as strings and icons
    // requested without an instance yield null.
    if (!instance || !IS_INTRESOURCE(name)) {
        return nullptr;
    }
    return ProgramIcons().Load(reinterpret_cast<uintptr_t>(name));
}

QIcon zui::detail::IconOf(HICON icon) {
    // An unknown or null handle gives an empty QIcon.
    const QIcon* program = ProgramIcons().Find(icon);
    return program != nullptr ? *program : QIcon();
}

HCURSOR zui::LoadModuleCursor(const std::wstring& module, UINT id) {
    // Module cursors share the table and handle range of the program's own cursors; the full path
    // keeps equal ids from different modules apart.
    return ProgramCursors().LoadFile(L":/" + module + L"/cursor_" + std::to_wstring(id) + L".png");
}

// Without an instance the id selects a system shape, stored plus one because the arrow is shape 0
// and would otherwise look like a null handle. Id 32513 gives the I-beam, shape 4, and so handle
// 5.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    if (!IS_INTRESOURCE(name)) {
        return nullptr;
    }
    if (instance) {
        return ProgramCursors().Load(reinterpret_cast<uintptr_t>(name));
    }
    // A system cursor's handle carries its shape.
    return reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(ShapeOf(reinterpret_cast<uintptr_t>(name))) + 1);
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = currentCursor;
    currentCursor = cursor;
    Registry& reg = Reg();
    QWidget* target = reg.lastMouseWidget.data();
    // While a CWnd holds the capture, its widget takes the cursor instead of the one last under
    // the mouse. If the holder is a plain message window, the last mouse widget stays the target.
    if (CWnd* owner = W(reg.capture)) {
        target = owner->GetWidget();
    }
    if (target) {
        if (cursor) {
            target->setCursor(CursorOf(cursor));
        } else {
            target->setCursor(Qt::BlankCursor);
        }
    }
    return old;
}

HCURSOR GetCursor() {
    return currentCursor;
}

// One window at a time is tracked, so a new leave request replaces the earlier one, and a request
// without TME_LEAVE or TME_CANCEL clears it. A cancel takes effect only when it names the window
// being tracked.
BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
    if (!track || !W(track->hwndTrack)) {
        return FALSE;
    }
    const bool leave = (track->dwFlags & TME_LEAVE) != 0;
    if (!(track->dwFlags & TME_CANCEL)) {
        Reg().mouseTracked = leave ? track->hwndTrack : nullptr;
    } else if (leave && Reg().mouseTracked == track->hwndTrack) {
        Reg().mouseTracked = nullptr;
    }
    return TRUE;
}

SHORT GetKeyState(int vk) {
    if (vk <= 0 || vk > 255) {
        return 0;
    }
    // The top bit means down and the lowest bit means toggled. The cast to SHORT makes a pressed
    // key negative: down and toggled is 0x8001, or -32767.
    return static_cast<SHORT>((KeyDown(vk) ? 0x8000 : 0) | (KeyToggled(vk) ? 1 : 0));
}
SHORT GetAsyncKeyState(int vk) {
    // Reports the same down state as GetKeyState with the toggle bit masked off.
    return static_cast<SHORT>(GetKeyState(vk) & 0x8000);
}
BOOL MessageBeep(UINT) {
    QApplication::beep();
    return TRUE;
}

namespace zui {

// Renders the widget with its children and writes PNG whatever the extension of the path. False
// means there was no widget or the file could not be saved.
bool SaveWindowPng(HWND hwnd, const std::wstring& path) {
    CWnd* w = CWnd::FromHandle(hwnd);
    if (!w || !w->GetWidget()) {
        return false;
    }
    const QPixmap pixmap = w->GetWidget()->grab();
    return pixmap.save(QString::fromStdWString(path), "PNG");
}

}  // namespace zui
