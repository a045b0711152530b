/*
 * Gives a window object two halves: a message window, which has the HWND and receives messages,
 * and a Qt widget, which is what the operator sees. CreateEx builds the widget and its bridge
 * first, then the message window, whose WM_CREATE binds the handle to the object in the registry.
 * WindowProc unpacks messages into handler calls; base handlers mostly end in Default, which
 * passes the message being handled on to DefWindowProc. The style words hold the window's state
 * and the widget is made to follow them. A handler may end the window, so code that sends a
 * message must look at widget_, bridge_ or m_hWnd again before using them.
 */
#include "platform/ui/wnd.h"

#include <QApplication>
#include <QCursor>
#include <algorithm>
#include <cstdint>

#include "platform/ui/bridge.h"
#include "platform/ui/gdi.h"
#include "platform/ui/uiloop.h"

using namespace zui::detail;

namespace zui::detail {
void DropSystemMenu(HWND hwnd);  // menu.cpp
}  // namespace zui::detail

namespace {

// The object whose message window is being created on this thread. CreateWindowExW calls the
// window procedure before it returns the handle, so UiWndProc needs this pointer to learn which
// object a WM_CREATE belongs to.
thread_local CWnd* tCreating = nullptr;

// Qt tells the window manager a top-level widget's limits as its size hints.
void LimitSize(QWidget* widget, QSize smallest, QSize largest) {
    if (widget->minimumSize() != smallest) {
        widget->setMinimumSize(smallest);
    }
    if (widget->maximumSize() != largest) {
        widget->setMaximumSize(largest);
    }
}

// Zero and QWIDGETSIZE_MAX are Qt's own defaults, so afterwards the widget counts as having no
// limits at all.
void LiftSizeLimits(QWidget* widget) {
    LimitSize(widget, QSize(0, 0), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

// All message windows are made from this one class. The class name a caller gives to CreateEx is
// passed on in the CREATESTRUCTW and kept in className_, but selects no window procedure.
const wchar_t kWindowClass[] = L"ZelkUiWindow";

// Finds the object by handle. A message that arrives before WM_CREATE finds none and gets the
// system's default; WM_CREATE itself takes the object from tCreating and registers it, so the
// handler already runs with a valid m_hWnd.
LRESULT UiWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = CWnd::FromHandle(hwnd);
    if (!wnd && tCreating && message == WM_CREATE) {
        wnd = tCreating;
        wnd->m_hWnd = hwnd;
        Reg().byHandle[hwnd] = wnd;
    }
    if (!wnd) {
        // DefWindowProcW answers WM_CLOSE by destroying the window, so a handle without an object
        // swallows that message instead.
        return message == WM_CLOSE ? 0 : DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return CallWindowObject(wnd, message, wParam, lParam);
}

}  // namespace

// UiWndProc has internal linkage; other sources get its address through this function.
WNDPROC zui::detail::ObjectWindowProc() {
    return UiWndProc;
}

namespace {

// CreateEx calls this before each CreateWindowExW, which needs the class to exist; the flag makes
// the registration happen on the first call.
void EnsureClass() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = UiWndProc;
        wc.lpszClassName = kWindowClass;
        RegisterClassW(&wc);
        registered = true;
    }
}

}  // namespace

// --- CWnd --------------------------------------------------------------------------------------

CWnd::CWnd() = default;

// inDestructor_ must be set before DestroyWindow, because TearDown would otherwise delete the
// object a second time or call PostNcDestroy on it. TearDown removes the entry in ordered but
// leaves the one in seqOf, which goes here.
CWnd::~CWnd() {
    if (m_hWnd) {
        inDestructor_ = true;
        DestroyWindow();
    }
    Reg().seqOf.erase(this);
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    auto it = Reg().byHandle.find(hwnd);
    return it == Reg().byHandle.end() ? nullptr : it->second;
}

// Climbs from the widget through its parents, so a widget nested inside a window's own widget
// resolves to the nearest enclosing window. Each step searches the whole registry, since that is
// keyed by handle and not by widget. A null widget gives null.
CWnd* CWnd::FromWidget(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        for (auto& [h, wnd] : Reg().byHandle) {
            if (wnd->widget_ == w) {
                return wnd;
            }
        }
    }
    return nullptr;
}

// A plain QWidget takes no focus by default; ClickFocus lets a mouse click give it focus while the
// Tab key still passes it by.
QWidget* CWnd::CreateWidget(QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setFocusPolicy(Qt::ClickFocus);
    return w;
}

// Turns corners into a size: a rect of {10, 20, 110, 70} becomes position (10, 20), width 100 and
// height 50.
BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param) {
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, id, param);
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id) {
    return CreateEx(0, className, windowName, style, rect, parent, id);
}

// Refuses when the object already has a window, when no QApplication exists, or when a child names
// a parent that is not registered. The style, owner and text fields are filled in before the
// widget is made, because ApplyWindowFlags reads them. The result is TRUE only if the window still
// exists after its first messages.
BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, UINT id, LPVOID param) {
    if (m_hWnd || !QApplication::instance()) {
        return FALSE;
    }
    zui::AttachMessageQueue();
    EnsureClass();
    CWnd* parentWnd = FromHandle(parent);
    if ((style & WS_CHILD) && !parentWnd) {
        return FALSE;
    }
    // A class name may be an atom, a small number carried in the pointer. It cannot be read as a
    // string, so the stored name is then empty.
    className_ = className && !IS_INTRESOURCE(className) ? className : L"";
    text_ = windowName ? windowName : L"";
    style_ = style;
    exStyle_ = exStyle;
    id_ = id;
    parent_ = parent;
    // The number records the order of creation, and ordered maps it back to the object.
    // SubclassWindow hands the same number on, so a window keeps its place when its object
    // changes.
    Reg().seqOf[this] = Reg().nextSeq++;
    Reg().ordered[Reg().seqOf[this]] = this;

    QWidget* parentWidget = nullptr;
    if (parentWnd) {
        // A child lies inside its parent's widget. Any other window is attached to the top-level
        // widget around the parent, even if the parent given is itself a child.
        parentWidget = (style & WS_CHILD) ? parentWnd->widget_ : parentWnd->widget_->window();
    }
    widget_ = CreateWidget(parentWidget);
    // Windows report every mouse move over them, buttons down or not.
    widget_->setMouseTracking(true);
    // The bridge has to exist before the next two calls: both can reach SetWidgetGeometry, which
    // stores the held size in it.
    bridge_ = new Bridge(this, widget_);
    ApplyWindowFlags();
    SetWidgetGeometry(QRect(x, y, std::max(width, 0), std::max(height, 0)));
    if (!text_.empty() && widget_->isWindow()) {
        widget_->setWindowTitle(QString::fromStdWString(text_));
    }
    if (style & WS_DISABLED) {
        SetWidgetEnabled(widget_, false);
    }

    // The fields follow the order of CREATESTRUCTW, which puts height before width and y before x.
    CREATESTRUCTW cs{param,      nullptr,   nullptr, parent, height, width, y, x, static_cast<LONG>(style),
                     windowName, className, exStyle};
    // A WM_CREATE handler may create windows of its own and so enter this method again. Each level
    // puts back the pointer it found.
    CWnd* savedCreating = tCreating;
    tCreating = this;
    // Children are message windows under their parent; popups are top-level message windows.
    HWND hwnd = ::CreateWindowExW(0, kWindowClass, windowName, 0, x, y, width, height,
                                  (style & WS_CHILD) ? parent : nullptr, nullptr, nullptr, &cs);
    tCreating = savedCreating;
    if (!hwnd) {
        TearDown();
        return FALSE;
    }
    // Records the starting size and position as already reported, so that a later SetWindowPos to
    // the same rectangle sends nothing. The first WM_SIZE is sent by hand with the size the widget
    // really has.
    bridge_->lastSize = SIZE{widget_->width(), widget_->height()};
    bridge_->lastPos = POINT{widget_->x(), widget_->y()};
    CallWindow(this, WM_SIZE, SIZE_RESTORED, MAKELPARAM(widget_->width(), widget_->height()));
    // Showing comes last, so the handlers of WM_CREATE and WM_SIZE can add and lay out children
    // before anything appears. m_hWnd is tested again because one of them may have ended the
    // window.
    if (m_hWnd && (style & WS_VISIBLE)) {
        widget_->show();
    }
    return m_hWnd != nullptr;
}

// Works out the Qt parent and flags afresh from style_, exStyle_ and parent_, so it can be called
// after a change to any of them. A child becomes a plain widget in its parent. Any other window is
// top-level, owned by the parent's top-level widget, else by an entry in systemOwners, else by
// nothing. A topmost tool window without a caption, for instance, gets Tool, FramelessWindowHint
// and WindowStaysOnTopHint together.
void CWnd::ApplyWindowFlags() {
    CWnd* parentWnd = FromHandle(parent_);
    // Saved now because setParent moves a widget to (0, 0) in its new parent; the geometry is put
    // back after it.
    const QRect geometry = widget_->geometry();
    QWidget* wantParent = nullptr;
    Qt::WindowFlags flags = Qt::Widget;
    if ((style_ & WS_CHILD) && parentWnd) {
        wantParent = parentWnd->widget_;
    } else {
        const auto system = Reg().systemOwners.find(this);
        wantParent = parentWnd != nullptr                 ? parentWnd->widget_->window()
                     : system != Reg().systemOwners.end() ? system->second.data()
                                                          : nullptr;
        // An owned window is transient for its owner (Qt says so to the window manager only for
        // dialogs and tool windows), so that the window manager keeps it above the owner whatever
        // the operator raises, as Windows does.
        flags = (exStyle_ & WS_EX_TOOLWINDOW) ? Qt::Tool : wantParent != nullptr ? Qt::Dialog : Qt::Window;
        // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME. Comparing with the full mask makes a
        // window with just WS_BORDER frameless as well.
        if ((style_ & WS_CAPTION) != WS_CAPTION) {
            flags |= Qt::FramelessWindowHint;
        }
        if (exStyle_ & WS_EX_TOPMOST) {
            flags |= Qt::WindowStaysOnTopHint;
        }
    }
    // Changing the parent or flags hides and moves the widget, so it is left alone when both
    // already match.
    if (widget_->parentWidget() != wantParent || widget_->windowFlags() != flags) {
        widget_->setParent(wantParent, flags);
        SetWidgetGeometry(geometry);
        // Qt hides a widget that changes parent; the window's own shown state stays, whatever its
        // old parent's was, so a window shown inside a hidden one appears once it is top-level.
        if (m_hWnd && (style_ & WS_VISIBLE)) {
            widget_->show();
        }
    }
    // Made for a disabled owner (a dialog over a modal dialog), a window keeps its own state.
    if (widget_->isWindow() && widget_->isEnabled() == static_cast<bool>(style_ & WS_DISABLED)) {
        widget_->setEnabled(!(style_ & WS_DISABLED));
    }
}

// Windows lets the operator resize only a window with a sizing border; a window manager that were
// left to resize another one would leave its content at the size the program laid out.
void CWnd::ApplySizeHints() {
    // A fixed-size window is held by making its smallest and largest size the same. Children,
    // maximised or full-screen windows, windows with a sizing border and those without a valid
    // held size get their limits lifted instead.
    const bool held = widget_->isWindow() && !(style_ & WS_THICKFRAME) && !widget_->isMaximized() &&
                      !widget_->isFullScreen() && bridge_->heldSize.isValid();
    if (held) {
        LimitSize(widget_, bridge_->heldSize, bridge_->heldSize);
    } else {
        LiftSizeLimits(widget_);
    }
}

// Qt clamps setGeometry to the widget's limits, so these are lifted first: a window held at 300 by
// 200 could not otherwise grow to 400 by 200. The new size then becomes the held one, and
// ApplySizeHints fixes the window at it again. A maximised window does not change the held size,
// which therefore still describes its normal state.
void CWnd::SetWidgetGeometry(const QRect& geometry) {
    if (geometry.size() != widget_->size()) {
        LiftSizeLimits(widget_);
    }
    if (widget_->isWindow() && !widget_->isMaximized()) {
        bridge_->heldSize = geometry.size();
    }
    widget_->setGeometry(geometry);
    // The program may have ended the window when it heard of the new size.
    if (widget_ && bridge_) {
        ApplySizeHints();
    }
}

// destroying_ turns away a second call that comes from a handler while the first is still at work.
// TearDown may delete the object, so nothing after it may touch a member.
BOOL CWnd::DestroyWindow() {
    if (!m_hWnd || destroying_) {
        return FALSE;
    }
    destroying_ = true;
    HWND h = m_hWnd;
    if (!::DestroyWindow(h)) {
        // Not a live message window any more (its thread ended): drop the face all the same.
        CallWindow(this, WM_DESTROY, 0, 0);
    }
    TearDown();
    return TRUE;
}

// Takes apart all that CreateEx built. Owned windows go first, while m_hWnd can still be compared
// with their parent_; then the registry entries, then bridge and widget, and last the object
// itself if it deletes itself. tearingDown_ makes a nested call return at once.
void CWnd::TearDown() {
    if (tearingDown_) {
        return;
    }
    tearingDown_ = true;
    // Owned and child windows go with their owner. A child's end may free others (its own
    // self-deleting children), so the window list is read again after each one.
    for (bool found = true; found && m_hWnd;) {
        found = false;
        for (CWnd* child : zui::detail::AllWindows()) {
            // A window already being destroyed must be skipped: its DestroyWindow would return
            // FALSE without removing it, and the rescan would find it again without end.
            if (child != this && child->parent_ == m_hWnd && child->m_hWnd && !child->destroying_) {
                child->DestroyWindow();
                found = true;
                break;
            }
        }
    }
    zui::detail::DropSystemMenu(m_hWnd);
    Registry& reg = Reg();
    // These two entries hold bare handles, so they are cleared before the handle stops meaning
    // anything.
    if (reg.capture == m_hWnd) {
        reg.capture = nullptr;
    }
    if (reg.mouseTracked == m_hWnd) {
        reg.mouseTracked = nullptr;
    }
    reg.byHandle.erase(m_hWnd);
    auto seq = reg.seqOf.find(this);
    if (seq != reg.seqOf.end()) {
        reg.ordered.erase(seq->second);
    }
    if (bridge_) {
        bridge_->Detach();
        const bool busy = bridge_->Dispatching();
        QWidget* w = widget_;
        if (w) {
            w->hide();
            // The filter comes off before either object is deleted, so that later events of the
            // widget no longer go through the bridge.
            w->removeEventFilter(bridge_);
        }
        if (busy) {
            // Qt is inside an event of this widget: it goes when that event is done.
            bridge_->deleteLater();
            if (w) {
                w->deleteLater();
            }
        } else {
            delete bridge_;
            delete w;
        }
    }
    // The members are reset before PostNcDestroy or the destructor runs. The destructor then sees
    // no handle and does not tear down again, and an object that outlives its window can pass the
    // check in CreateEx and be created anew.
    bridge_ = nullptr;
    widget_ = nullptr;
    m_hWnd = nullptr;
    destroying_ = false;
    tearingDown_ = false;
    if (!inDestructor_) {
        // The object is gone after the delete, hence the immediate return. Otherwise PostNcDestroy
        // has the last word, and an override may delete the object there, as CProcWnd does.
        // Callers up the stack must not rely on the object still existing.
        if (autoDelete_) {
            inDestructor_ = true;
            delete this;
            return;
        }
        PostNcDestroy();
    }
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    CWnd* item = parent ? parent->GetDlgItem(static_cast<int>(id)) : nullptr;
    return item ? SubclassWindow(item->m_hWnd) : FALSE;
}

// Moves a live window from the object that has it to this one: handle, widget, bridge, styles,
// text and sequence number. No message window is made or destroyed. It returns FALSE for an
// unregistered handle or when this object already has a different window, and TRUE when it already
// has this very one.
BOOL CWnd::SubclassWindow(HWND hwnd) {
    CWnd* previous = FromHandle(hwnd);
    if (!previous || m_hWnd) {
        return previous == this;
    }
    m_hWnd = previous->m_hWnd;
    widget_ = previous->widget_;
    bridge_ = previous->bridge_;
    style_ = previous->style_;
    exStyle_ = previous->exStyle_;
    id_ = previous->id_;
    parent_ = previous->parent_;
    font_ = previous->font_;
    className_ = previous->className_;
    text_ = previous->text_;
    nativeWidget_ = previous->nativeWidget_;
    // Runs while the previous object still has its handle, widget and bridge, and before the
    // bridge is pointed at this object.
    TakeOver(previous);
    bridge_->Retarget(this);
    Registry& reg = Reg();
    reg.byHandle[m_hWnd] = this;
    // Keeping the old number keeps the window's place in the creation order; a new one would move
    // it behind windows made later.
    const uint64_t seq = reg.seqOf[previous];
    reg.seqOf.erase(previous);
    reg.seqOf[this] = seq;
    reg.ordered[seq] = this;
    // Emptied before the delete below: with a handle left in it, the destructor of the previous
    // object would destroy the window that now belongs here.
    previous->m_hWnd = nullptr;
    previous->widget_ = nullptr;
    previous->bridge_ = nullptr;
    if (previous->autoDelete_) {
        delete previous;
    }
    // Called last, when handle, widget, bridge and registry all refer to this object, so an
    // override can use the window fully.
    PreSubclassWindow();
    return TRUE;
}

void CWnd::TakeOver(CWnd*) {}

CProcWnd::CProcWnd(WNDPROC proc) : proc_(proc) {}

// A plain window procedure takes the place of the handler calls and receives the raw message with
// the handle. Without one, the window behaves as an ordinary CWnd.
LRESULT CProcWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return proc_ ? proc_(m_hWnd, message, wParam, lParam) : CWnd::WindowProc(message, wParam, lParam);
}

// CreateProcWindow allocates the object and returns nothing but its handle, so no caller can free
// it. It frees itself here, at the very end of TearDown.
void CProcWnd::PostNcDestroy() {
    delete this;
}

namespace zui {

// The caller gets a handle and never sees the object behind it, which lives as long as the window
// does.
HWND CreateProcWindow(DWORD exStyle, WNDPROC proc, LPCWSTR windowName, DWORD style, int x, int y, int width,
                      int height, HWND parent, UINT id, LPVOID param) {
    auto* wnd = new CProcWnd(proc);
    if (!wnd->CreateEx(exStyle, L"ZelkProcWindow", windowName, style, x, y, width, height, parent, id,
                       param)) {
        delete wnd;
        return nullptr;
    }
    return wnd->m_hWnd;
}

}  // namespace zui

// Returns the earlier setting, so a caller can put it back afterwards.
BOOL CWnd::EnableToolTips(BOOL enable) {
    const BOOL old = toolTips_;
    toolTips_ = enable != FALSE;
    if (toolTips_)
        zui::detail::MakeFrameworkToolTip();
    return old;
}

// Returns the control ID of the visible child under the point, or -1 if there is none.
// ChildWindowFromPoint answers with the window itself when the point is inside it but on no child,
// which is why this object is ruled out too. TTF_IDISHWND marks uId as a handle, and
// LPSTR_TEXTCALLBACKW means that the text is asked for when the tip is needed.
INT_PTR CWnd::OnToolHitTest(CPoint point, TOOLINFOW* info) const {
    HWND hit = ::ChildWindowFromPoint(m_hWnd, point);
    CWnd* child = FromHandle(hit);
    if (!child || child == this || !child->IsWindowVisible()) {
        return -1;
    }
    if (info) {
        info->hwnd = m_hWnd;
        info->uId = reinterpret_cast<UINT_PTR>(hit);
        info->uFlags = TTF_IDISHWND;
        info->lpszText = LPSTR_TEXTCALLBACKW;
    }
    return child->GetDlgCtrlID();
}

void CWnd::WatchInnerWidget(QWidget* inner) {
    if (bridge_ && inner) {
        bridge_->WatchInner(inner);
    }
}

// The last entry of current_ is the innermost message being handled. The cursor position is read
// when first asked for and then kept, so repeated calls during one message give the same point.
// The result points into that entry, so it must not be kept beyond the message.
const MSG* CWnd::GetCurrentMessage() const {
    if (current_.empty()) {
        return nullptr;
    }
    Handled& handled = current_.back();
    if (!handled.pointed) {
        ::GetCursorPos(&handled.msg.pt);
        handled.pointed = true;
    }
    return &handled.msg;
}

// Uses the message as it arrived, not the arguments the handler was given. Outside any message
// there is nothing to pass on and the result is 0. The copy means that nothing here refers into
// current_ while DefWindowProc runs.
LRESULT CWnd::Default() {
    if (current_.empty()) {
        return 0;
    }
    const MSG msg = current_.back().msg;
    return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

void CWnd::AllowNativeHandling() {
    if (bridge_) {
        bridge_->RunNative();
    }
}

// Splits each message into the arguments of its handler. A case that returns is finished; one that
// breaks, such as a WM_COMMAND nobody took, goes on to DefWindowProc at the end.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return OnCreate(reinterpret_cast<CREATESTRUCTW*>(lParam));
        case WM_DESTROY:
            OnDestroy();
            return 0;
        case WM_CLOSE:
            OnClose();
            return 0;
        case WM_PAINT:
            OnPaint();
            return 0;
        case WM_ERASEBKGND:
            return OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam)));
        case WM_TIMER:
            OnTimer(wParam);
            return 0;
        case WM_SIZE:
            // Width and height come as unsigned 16-bit halves: MAKELPARAM(640, 480) gives 640 and
            // 480 here.
            OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_MOVE:
            // Positions can be negative, so the halves are read as signed: SetWindowPos packs an x
            // of -10 as 65526, and GET_X_LPARAM turns it back into -10.
            OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        case WM_SHOWWINDOW:
            OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam));
            return 0;
        case WM_MOUSEMOVE:
            OnMouseMove(static_cast<UINT>(wParam), CPoint(lParam));
            return 0;
        case WM_LBUTTONDOWN:
            OnLButtonDown(static_cast<UINT>(wParam), CPoint(lParam));
            return 0;
        case WM_LBUTTONUP:
            OnLButtonUp(static_cast<UINT>(wParam), CPoint(lParam));
            return 0;
        case WM_LBUTTONDBLCLK:
            OnLButtonDblClk(static_cast<UINT>(wParam), CPoint(lParam));
            return 0;
        case WM_RBUTTONDOWN:
            OnRButtonDown(static_cast<UINT>(wParam), CPoint(lParam));
            return 0;
        case WM_RBUTTONUP:
            OnRButtonUp(static_cast<UINT>(wParam), CPoint(lParam));
            return 0;
        case WM_RBUTTONDBLCLK:
            OnRButtonDblClk(static_cast<UINT>(wParam), CPoint(lParam));
            return 0;
        case WM_MOUSELEAVE:
            OnMouseLeave();
            return 0;
        case WM_MOUSEWHEEL:
            // The low half of wParam holds the key state, and the high half a signed distance of
            // 120 per notch; a notch towards the user arrives as 0xFF88, which is -120.
            return OnMouseWheel(LOWORD(wParam), GET_WHEEL_DELTA_WPARAM(wParam), CPoint(lParam));
        case WM_KEYDOWN:
            OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_KEYUP:
            OnKeyUp(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_CHAR:
            OnChar(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_SETFOCUS:
            OnSetFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
            return 0;
        case WM_KILLFOCUS:
            OnKillFocus(FromHandle(reinterpret_cast<HWND>(wParam)));
            return 0;
        case WM_NCHITTEST:
            return OnNcHitTest(CPoint(lParam));
        case WM_CAPTURECHANGED:
            OnCaptureChanged(FromHandle(reinterpret_cast<HWND>(lParam)));
            return 0;
        case WM_ENABLE:
            OnEnable(static_cast<BOOL>(wParam));
            return 0;
        case WM_HSCROLL:
        case WM_VSCROLL: {
            // lParam carries the scroll bar's handle, or 0 for none. The bar itself is asked first
            // through OnChildNotify, and this window's own handler runs if it declines.
            CWnd* bar = FromHandle(reinterpret_cast<HWND>(lParam));
            LRESULT r = 0;
            if (bar && bar->OnChildNotify(message, wParam, lParam, &r)) {
                return r;
            }
            auto* sb = reinterpret_cast<CScrollBar*>(bar);
            if (message == WM_HSCROLL) {
                OnHScroll(LOWORD(wParam), HIWORD(wParam), sb);
            } else {
                OnVScroll(LOWORD(wParam), HIWORD(wParam), sb);
            }
            return 0;
        }
        case WM_DRAWITEM:
            OnDrawItem(static_cast<int>(wParam), reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_MEASUREITEM:
            OnMeasureItem(static_cast<int>(wParam), reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
            return TRUE;
        case WM_COMPAREITEM: {
            auto* ci = reinterpret_cast<COMPAREITEMSTRUCT*>(lParam);
            // The item names its control by handle. The control's answer is returned as the result
            // of the comparison; without one the default applies.
            CWnd* child = ci ? FromHandle(ci->hwndItem) : nullptr;
            LRESULT r = 0;
            if (child && child->OnChildNotify(message, wParam, lParam, &r)) {
                return r;
            }
            break;
        }
        case WM_COMMAND:
            if (OnCommand(wParam, lParam)) {
                return 0;
            }
            break;
        case WM_NOTIFY: {
            LRESULT r = 0;
            if (OnNotify(wParam, lParam, &r)) {
                return r;
            }
            break;
        }
        default:
            break;
    }
    return DefWindowProc(message, wParam, lParam);
}

// Supplies the default behaviour. Text, font and icon live in members and widget properties, so
// their messages are answered here; passing them to the system would store them in the message
// window, where nothing shows them. Messages not listed go on to ::DefWindowProcW.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            // The object may have deleted itself when this returns, so no member may be used after
            // it.
            DestroyWindow();
            return 0;
        case WM_SETICON: {
            // One picture serves both sizes; each size remembers its own handle.
            if (!widget_ || (wParam != ICON_BIG && wParam != ICON_SMALL))
                return 0;
            const char* const kind = wParam == ICON_BIG ? "zuiIconBig" : "zuiIconSmall";
            // Read before the new handle is stored, since WM_SETICON answers with the one it
            // replaces. On the first call the property is missing and converts to 0, meaning no
            // earlier icon.
            const auto previous = static_cast<LRESULT>(widget_->property(kind).toULongLong());
            widget_->setProperty(kind, QVariant::fromValue(static_cast<qulonglong>(lParam)));
            widget_->setWindowIcon(zui::detail::IconOf(reinterpret_cast<HICON>(lParam)));
            return previous;
        }
        case WM_NCHITTEST:
            return HTCLIENT;
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of the command for itself: a double click on the
            // caption can send 0xF032, which has to be masked to 0xF030 to match SC_MAXIMIZE.
            switch (wParam & 0xFFF0) {
                case SC_MINIMIZE:
                    ShowWindow(SW_MINIMIZE);
                    break;
                case SC_MAXIMIZE:
                    ShowWindow(SW_SHOWMAXIMIZED);
                    break;
                case SC_RESTORE:
                    ShowWindow(SW_RESTORE);
                    break;
                case SC_CLOSE:
                    // Sent as a message and not destroyed directly, so that OnClose can ask the
                    // operator or refuse.
                    SendMessage(WM_CLOSE);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_SETTEXT:
            text_ = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
            if (widget_) {
                // Only a top-level window has a title to set. Others need just the repaint, in
                // case they draw their text themselves.
                if (widget_->isWindow()) {
                    widget_->setWindowTitle(QString::fromStdWString(text_));
                }
                widget_->update();
            }
            return TRUE;
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(text_.size());
        case WM_GETTEXT: {
            auto* buffer = reinterpret_cast<LPWSTR>(lParam);
            if (!buffer || wParam == 0) {
                return 0;
            }
            // wParam counts the whole buffer with its terminator: for the text "Hello" and a
            // wParam of 4, three characters are copied, the fourth is the zero, and the result is
            // 3. A wParam of 0 was turned away above, as subtracting 1 would wrap.
            const size_t n = std::min<size_t>(text_.size(), wParam - 1);
            text_.copy(buffer, n);
            buffer[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_SETFONT:
            // Stored even when it resolves to no Qt font, so WM_GETFONT returns what was set; the
            // widget's font then stays as it is.
            font_ = reinterpret_cast<HFONT>(wParam);
            if (widget_ && zui::FontOf(font_)) {
                widget_->setFont(*zui::FontOf(font_));
                if (lParam) {
                    widget_->update();
                }
            }
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(font_);
        case WM_PAINT:
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MOUSEWHEEL:
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_CHAR:
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // With nativeWidget_ set, the default for these messages is to run the native handling
            // through the bridge. A handler that does not call Default leaves that step out.
            if (nativeWidget_) {
                AllowNativeHandling();
            }
            if (message == WM_MOUSEWHEEL && (style_ & WS_CHILD)) {
                // An unhandled wheel goes up to the parent, as on Windows.
                if (CWnd* parent = GetParent()) {
                    return parent->SendMessage(message, wParam, lParam);
                }
            }
            return 0;
        default:
            return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
    }
}

// FALSE means that the message was not used up here and goes on to normal dispatch.
BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

// Offers a control's notice back to the control itself before the default applies. A menu command
// has 0 in lParam, finds no child and gives FALSE.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    CWnd* child = FromHandle(reinterpret_cast<HWND>(lParam));
    LRESULT r = 0;
    return child && child != this && child->OnChildNotify(WM_COMMAND, wParam, lParam, &r);
}

// Works like OnCommand, but finds the sender in the header and lets it set the result that
// WindowProc returns.
BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    CWnd* child = header ? FromHandle(header->hwndFrom) : nullptr;
    return child && child != this && child->OnChildNotify(WM_NOTIFY, wParam, lParam, result);
}

// FALSE tells the parent that the child has not dealt with the message, so the parent carries on
// with its own handling.
BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) {
    return FALSE;
}

// Runs the handler before it returns, and gives 0 if there is no window. The handler can end the
// window, so callers check their members again afterwards.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return m_hWnd ? CallWindow(this, message, wParam, lParam) : 0;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc) {
    return ::SetTimer(m_hWnd, id, elapse, proc);
}

BOOL CWnd::KillTimer(UINT_PTR id) {
    return ::KillTimer(m_hWnd, id);
}

// The handlers that simply call Default ignore their arguments. An override that calls its base
// with changed values still gets the default for the original message.
int CWnd::OnCreate(CREATESTRUCTW*) {
    return static_cast<int>(Default());
}
void CWnd::OnDestroy() {
    Default();
}
void CWnd::OnClose() {
    Default();
}
void CWnd::OnPaint() {
    Default();
}
BOOL CWnd::OnEraseBkgnd(CDC*) {
    return static_cast<BOOL>(Default());
}
void CWnd::OnTimer(UINT_PTR) {
    Default();
}
void CWnd::OnSize(UINT, int, int) {
    Default();
}
void CWnd::OnMove(int, int) {
    Default();
}
void CWnd::OnShowWindow(BOOL, UINT) {
    Default();
}
void CWnd::OnMouseMove(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnLButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonDown(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonUp(UINT, CPoint) {
    Default();
}
void CWnd::OnRButtonDblClk(UINT, CPoint) {
    Default();
}
void CWnd::OnMouseLeave() {
    Default();
}
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) {
    return static_cast<BOOL>(Default());
}
void CWnd::OnKeyDown(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnKeyUp(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnChar(UINT, UINT, UINT) {
    Default();
}
void CWnd::OnSetFocus(CWnd*) {
    Default();
}
void CWnd::OnKillFocus(CWnd*) {
    Default();
}
LRESULT CWnd::OnNcHitTest(CPoint) {
    return Default();
}
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) {
    Default();
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) {
    Default();
}
// Owner-drawn controls can paint themselves: the request goes back to the control named in the
// item. An override in the parent that draws by itself replaces this.
void CWnd::OnDrawItem(int, DRAWITEMSTRUCT* item) {
    CWnd* child = item ? FromHandle(item->hwndItem) : nullptr;
    LRESULT r = 0;
    if (child && child != this) {
        child->OnChildNotify(WM_DRAWITEM, static_cast<WPARAM>(item->CtlID), reinterpret_cast<LPARAM>(item),
                             &r);
    }
}
// MEASUREITEMSTRUCT has no window handle, so the control is looked up by its ID among the direct
// children.
void CWnd::OnMeasureItem(int id, MEASUREITEMSTRUCT* item) {
    CWnd* child = GetDlgItem(id);
    LRESULT r = 0;
    if (child && item) {
        child->OnChildNotify(WM_MEASUREITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(item), &r);
    }
}
void CWnd::OnCaptureChanged(CWnd*) {
    Default();
}
void CWnd::OnEnable(BOOL) {
    Default();
}

// The ID takes the low 16 bits and the code the high ones: ID 1001 with code 5 gives 5 * 65536 +
// 1001 = 328681. An ID above 65535 would lose its upper part. A window without a parent gets 0.
LRESULT CWnd::NotifyParentCommand(UINT code) {
    CWnd* parent = GetParent();
    return parent ? parent->SendMessage(WM_COMMAND, MAKEWPARAM(id_, code), reinterpret_cast<LPARAM>(m_hWnd))
                  : 0;
}

// Fills in the sender fields, so the caller need only prepare the rest. The header must not be
// null and, as the call is synchronous, may live on the caller's stack.
LRESULT CWnd::NotifyParent(NMHDR* header, UINT code) {
    header->hwndFrom = m_hWnd;
    header->idFrom = id_;
    header->code = code;
    CWnd* parent = GetParent();
    return parent ? parent->SendMessage(WM_NOTIFY, id_, reinterpret_cast<LPARAM>(header)) : 0;
}

// --- state and geometry ------------------------------------------------------------------------

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT) {
    const DWORD old = style_;
    // Bits are removed before others are added, so a bit named in both ends up set. The
    // exclusive-or with the old value below picks out what really changed, and the widget is
    // touched only for those bits.
    style_ = (style_ & ~remove) | add;
    if (widget_ && ((old ^ style_) & (WS_CHILD | WS_POPUP | WS_CAPTION))) {
        ApplyWindowFlags();
    }
    if (widget_ && ((old ^ style_) & WS_DISABLED)) {
        // Unlike EnableWindow, this path does not itself send WM_ENABLE.
        SetWidgetEnabled(widget_, !(style_ & WS_DISABLED));
    }
    if (widget_ && ((old ^ style_) & WS_THICKFRAME)) {
        ApplySizeHints();
    }
    if (widget_ && ((old ^ style_) & WS_VISIBLE)) {
        widget_->setVisible(style_ & WS_VISIBLE);
    }
    return old != style_;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
    const DWORD old = exStyle_;
    exStyle_ = (exStyle_ & ~remove) | add;
    // Of the extended bits, just these two influence the flags that ApplyWindowFlags works out.
    if (widget_ && ((old ^ exStyle_) & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST))) {
        ApplyWindowFlags();
    }
    return old != exStyle_;
}

int CWnd::SetDlgCtrlID(int id) {
    const int old = static_cast<int>(id_);
    id_ = static_cast<UINT>(id);
    return old;
}

// parent_ is a handle that is looked up each time, so a parent that has been torn down gives null
// and not a stale pointer. For a popup the result is its owner.
CWnd* CWnd::GetParent() const {
    return FromHandle(parent_);
}

CWnd* CWnd::SetParent(CWnd* newParent) {
    CWnd* old = GetParent();
    parent_ = newParent ? newParent->m_hWnd : nullptr;
    if (widget_) {
        if (!newParent && (style_ & WS_CHILD)) {
            // A child of the desktop: a top-level window at the same screen place.
            const QPoint screen = widget_->mapToGlobal(QPoint(0, 0));
            // The screen position had to be read first. ApplyWindowFlags puts the old
            // parent-relative geometry back, so a child at (10, 20) in a parent at (300, 200)
            // would land at (10, 20) on the screen; the move takes it to (310, 220).
            style_ &= ~WS_CHILD;
            style_ |= WS_POPUP;
            ApplyWindowFlags();
            widget_->move(screen);
        } else {
            // The style stays as it is: a child moves into the new parent's widget, while a popup
            // merely changes its owner.
            ApplyWindowFlags();
        }
    }
    return old;
}

// Climbs while the window is a child with a living parent. A window that is not a child is its own
// answer.
CWnd* CWnd::GetTopLevelParent() const {
    const CWnd* w = this;
    while (w && (w->style_ & WS_CHILD) && w->GetParent()) {
        w = w->GetParent();
    }
    return const_cast<CWnd*>(w);
}

// Owned popups carry the same parent_ but lack WS_CHILD, so they are left out. The list is a
// snapshot: a message sent while walking it may end some of the windows in it.
std::vector<CWnd*> CWnd::GetChildren() const {
    std::vector<CWnd*> children;
    if (!m_hWnd) {
        return children;
    }
    for (CWnd* w : zui::detail::AllWindows()) {
        if (w->parent_ == m_hWnd && (w->style_ & WS_CHILD)) {
            children.push_back(w);
        }
    }
    return children;
}

// Looks at direct children, not at theirs. If several share the ID, the first in the list wins.
CWnd* CWnd::GetDlgItem(int id) const {
    for (CWnd* child : GetChildren()) {
        if (static_cast<int>(child->id_) == id) {
            return child;
        }
    }
    return nullptr;
}

CWnd* CWnd::GetWindow(UINT relation) const {
    if (relation == GW_CHILD) {
        auto children = GetChildren();
        return children.empty() ? nullptr : children.front();
    }
    if (relation == GW_OWNER) {
        // A popup made for a child window belongs to that window's top-level window.
        CWnd* parent = GetParent();
        return (style_ & WS_CHILD) || !parent ? nullptr : parent->GetTopLevelParent();
    }
    if (relation == GW_ENABLEDPOPUP) {
        // Picks the first other window that this one owns and that is both visible and enabled,
        // for example an open dialog. If there is none, the window itself is the answer.
        for (CWnd* w : zui::detail::AllWindows()) {
            if (w != this && m_hWnd && !(w->style_ & WS_CHILD) && w->GetWindow(GW_OWNER) == this &&
                (w->style_ & WS_VISIBLE) && !(w->style_ & WS_DISABLED)) {
                return w;
            }
        }
        return const_cast<CWnd*>(this);
    }
    CWnd* parent = GetParent();
    if (!parent || !(style_ & WS_CHILD)) {
        return nullptr;
    }
    auto siblings = parent->GetChildren();
    auto it = std::find(siblings.begin(), siblings.end(), this);
    switch (relation) {
        case GW_HWNDFIRST:
            return siblings.front();
        case GW_HWNDLAST:
            return siblings.back();
        case GW_HWNDNEXT:
            // Of three siblings, the second has the third as next and the first as previous;
            // stepping past either end gives null.
            return it + 1 < siblings.end() ? *(it + 1) : nullptr;
        case GW_HWNDPREV:
            return it > siblings.begin() ? *(it - 1) : nullptr;
        default:
            return nullptr;
    }
}

// Returns whether the window was visible before. WM_SHOWWINDOW is sent only when that changes, and
// before the style bit or the widget does.
BOOL CWnd::ShowWindow(int cmd) {
    if (!widget_) {
        return FALSE;
    }
    const BOOL wasVisible = (style_ & WS_VISIBLE) ? TRUE : FALSE;
    const bool show = cmd != SW_HIDE;
    if (show != static_cast<bool>(wasVisible)) {
        SendMessage(WM_SHOWWINDOW, show, 0);
    }
    if (!widget_) {
        return wasVisible;
    }
    // Set before Qt is called, so that code run by the resulting events already gets the new state
    // from IsWindowVisible.
    style_ = show ? (style_ | WS_VISIBLE) : (style_ & ~WS_VISIBLE);
    switch (cmd) {
        case SW_HIDE:
            widget_->hide();
            break;
        case SW_SHOWMAXIMIZED:
            // The window manager maximises only a window whose size it may change.
            LiftSizeLimits(widget_);
            widget_->showMaximized();
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
            widget_->showMinimized();
            break;
        case SW_RESTORE:
            // Only a top-level window has a minimised or maximised state to leave; a child is just
            // shown.
            widget_->isWindow() ? widget_->showNormal() : widget_->show();
            break;
        default:
            widget_->show();
            break;
    }
    // A minimised window is not activated: a window manager would restore it at once.
    if (widget_->isWindow() && show && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE &&
        !widget_->isMinimized()) {
        widget_->raise();
        zui::detail::ActivateWindow(widget_);
    }
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
    // Goes by the style bits and not by Qt's own state, so a minimised window still counts as
    // visible. The climb below ends at the first window that is not a child: a hidden dialog hides
    // its buttons, but a hidden owner does not count against its popup.
    if (!widget_ || !(style_ & WS_VISIBLE)) {
        return FALSE;
    }
    // Visible when it and every parent up to its top-level window are.
    for (const CWnd* w = this; w; w = (w->style_ & WS_CHILD) ? w->GetParent() : nullptr) {
        if (!(w->style_ & WS_VISIBLE)) {
            return FALSE;
        }
    }
    return TRUE;
}

// Looks at the window's own bit alone; a disabled parent does not change the answer.
BOOL CWnd::IsWindowEnabled() const {
    return widget_ && !(style_ & WS_DISABLED);
}

BOOL CWnd::EnableWindow(BOOL enable) {
    if (!widget_) {
        return FALSE;
    }
    const BOOL wasDisabled = (style_ & WS_DISABLED) ? TRUE : FALSE;
    // Equal values mean there is something to do: enabling a disabled window, or disabling an
    // enabled one. The style changes before WM_ENABLE is sent, so a handler that calls
    // IsWindowEnabled gets the new answer.
    if (static_cast<bool>(enable) == static_cast<bool>(wasDisabled)) {
        style_ = enable ? (style_ & ~WS_DISABLED) : (style_ | WS_DISABLED);
        SetWidgetEnabled(widget_, enable);
        SendMessage(WM_ENABLE, enable, 0);
    }
    return wasDisabled;
}

BOOL CWnd::IsIconic() const {
    return widget_ && widget_->isMinimized();
}
BOOL CWnd::IsZoomed() const {
    return widget_ && widget_->isMaximized();
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    // SWP_NOZORDER makes HWND_TOP irrelevant here: a move never changes the stacking.
    SetWindowPos(HWND_TOP, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}
void CWnd::MoveWindow(const RECT& rect, BOOL repaint) {
    MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}

// A null window stands for HWND_TOP, so without SWP_NOZORDER the window is raised.
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    return SetWindowPos(insertAfter ? insertAfter->m_hWnd : HWND_TOP, x, y, cx, cy, flags);
}

// Starts from the current geometry and replaces the parts that the flags allow. Geometry comes
// first, then the messages about it, then stacking, then showing or hiding, so a window appears
// already in its place.
BOOL CWnd::SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    if (!widget_) {
        return FALSE;
    }
    QRect g = widget_->geometry();
    if (!(flags & SWP_NOMOVE)) {
        g.moveTo(x, y);
    }
    if (!(flags & SWP_NOSIZE)) {
        g.setSize(QSize(std::max(cx, 0), std::max(cy, 0)));
    }
    if (g != widget_->geometry()) {
        SetWidgetGeometry(g);
    }
    // Windows reports moves and sizes at once, also for hidden windows.
    if (bridge_ && m_hWnd) {
        // Compares with what was last reported, so one change is not announced twice: going from
        // 200 by 100 to 300 by 100 at the same place sends WM_SIZE alone. The record is updated
        // before sending, which keeps a nested call from the handler from repeating the message.
        if (g.x() != bridge_->lastPos.x || g.y() != bridge_->lastPos.y) {
            bridge_->lastPos = POINT{g.x(), g.y()};
            SendMessage(WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(g.x()), static_cast<WORD>(g.y())));
        }
        // bridge_ is tested again because the WM_MOVE handler may have ended the window.
        if (bridge_ && (g.width() != bridge_->lastSize.cx || g.height() != bridge_->lastSize.cy)) {
            bridge_->lastSize = SIZE{g.width(), g.height()};
            bridge_->lastSizeType = zui::detail::SizeType(widget_);
            SendMessage(WM_SIZE, bridge_->lastSizeType, MAKELPARAM(g.width(), g.height()));
        }
    }
    if (!widget_) {
        return TRUE;
    }
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
            const bool top = insertAfter == HWND_TOPMOST;
            // ApplyWindowFlags reads the bit from exStyle_, so it has to be changed first.
            exStyle_ = top ? (exStyle_ | WS_EX_TOPMOST) : (exStyle_ & ~WS_EX_TOPMOST);
            ApplyWindowFlags();
        }
        if (insertAfter == HWND_BOTTOM) {
            widget_->lower();
        } else {
            widget_->raise();
        }
    }
    // Showing wins if both flags are given. With SWP_NOACTIVATE the window is shown by SW_SHOWNA,
    // which neither raises nor activates it in ShowWindow.
    if (flags & SWP_SHOWWINDOW) {
        ShowWindow(flags & SWP_NOACTIVATE ? SW_SHOWNA : SW_SHOW);
    } else if (flags & SWP_HIDEWINDOW) {
        ShowWindow(SW_HIDE);
    }
    return TRUE;
}

void CWnd::GetWindowRect(RECT* rect) const {
    if (!rect) {
        return;
    }
    if (!widget_) {
        *rect = RECT{0, 0, 0, 0};
        return;
    }
    // A top-level widget's pos is already in screen coordinates, a child's is relative to its
    // parent and must be mapped. Right and bottom lie just outside: 100 by 50 at (10, 20) gives
    // {10, 20, 110, 70}.
    const QPoint p = widget_->isWindow() ? widget_->pos() : widget_->mapToGlobal(QPoint(0, 0));
    *rect = RECT{p.x(), p.y(), p.x() + widget_->width(), p.y() + widget_->height()};
}

void CWnd::GetClientRect(RECT* rect) const {
    if (rect) {
        *rect = widget_ ? RECT{0, 0, widget_->width(), widget_->height()} : RECT{0, 0, 0, 0};
    }
}

namespace {
// Makes the same choice of origin as GetWindowRect. All four conversions below use it, so going to
// the screen and back returns the starting point.
QPoint ScreenOrigin(const QWidget* w) {
    return w->isWindow() ? w->pos() : w->mapToGlobal(QPoint(0, 0));
}
}  // namespace

void CWnd::ClientToScreen(POINT* point) const {
    if (point && widget_) {
        const QPoint o = ScreenOrigin(widget_);
        point->x += o.x();
        point->y += o.y();
    }
}
void CWnd::ClientToScreen(RECT* rect) const {
    if (rect && widget_) {
        const QPoint o = ScreenOrigin(widget_);
        OffsetRect(rect, o.x(), o.y());
    }
}
void CWnd::ScreenToClient(POINT* point) const {
    if (point && widget_) {
        const QPoint o = ScreenOrigin(widget_);
        point->x -= o.x();
        point->y -= o.y();
    }
}
void CWnd::ScreenToClient(RECT* rect) const {
    if (rect && widget_) {
        const QPoint o = ScreenOrigin(widget_);
        OffsetRect(rect, -o.x(), -o.y());
    }
}
// A RECT is laid out as two points, top left and bottom right, and so is converted as an array of
// two. A null target window means screen coordinates.
void CWnd::MapWindowPoints(CWnd* to, RECT* rect) const {
    MapWindowPoints(to, reinterpret_cast<POINT*>(rect), 2);
}
void CWnd::MapWindowPoints(CWnd* to, POINT* points, UINT count) const {
    ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, points, count);
}

// Goes through the message, so a window that handles WM_SETTEXT itself gets to see the change.
void CWnd::SetWindowText(const std::wstring& text) {
    SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::wstring CWnd::GetWindowText() const {
    auto* self = const_cast<CWnd*>(this);
    const LRESULT length = self->SendMessage(WM_GETTEXTLENGTH);
    // One character more than the length, for the terminator: "OK" has length 2 and needs a buffer
    // of 3. The text is then cut to the number really copied, which drops the zero. Negative
    // answers count as 0.
    std::wstring text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
    const LRESULT copied = self->SendMessage(WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(std::max<LRESULT>(copied, 0)));
    return text;
}

void CWnd::SetDlgItemText(int id, const std::wstring& text) {
    if (CWnd* item = GetDlgItem(id)) {
        item->SetWindowText(text);
    }
}
std::wstring CWnd::GetDlgItemText(int id) const {
    CWnd* item = GetDlgItem(id);
    return item ? item->GetWindowText() : std::wstring();
}

// Reads leading blanks, a sign if isSigned, then digits up to the first other character, so
// "12abc" gives 12. A result of 0 is ambiguous; translated tells a real zero from a missing
// control, a text without digits or a number out of range.
UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
    if (translated) {
        *translated = FALSE;
    }
    CWnd* item = GetDlgItem(id);
    if (!item) {
        return 0;
    }
    const std::wstring text = item->GetWindowText();
    size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t')) {
        ++i;
    }
    bool negative = false;
    if (isSigned && i < text.size() && (text[i] == L'-' || text[i] == L'+')) {
        negative = text[i] == L'-';
        ++i;
    }
    const size_t firstDigit = i;
    uint64_t value = 0;
    constexpr uint64_t kLimit = uint64_t(UINT32_MAX) + 1;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        // Capping at 4294967296, one above the largest UINT, keeps a long row of digits from
        // wrapping round to a small number. A capped value stays capped and fails the range test
        // below.
        value = std::min(value * 10 + uint64_t(text[i] - L'0'), kLimit);
    }
    if (i == firstDigit) {
        return 0;
    }
    // The limits are 4294967295 unsigned, 2147483648 after a minus and 2147483647 otherwise. So
    // with isSigned "-2147483648" is accepted and "2147483648" is not.
    const uint64_t largest = !isSigned ? UINT32_MAX : negative ? uint64_t(INT32_MAX) + 1 : INT32_MAX;
    if (value > largest) {
        return 0;
    }
    if (translated) {
        *translated = TRUE;
    }
    // A negative result is returned in two's complement: "-5" gives 4294967291, which the caller
    // casts back to int.
    return negative ? static_cast<UINT>(0 - value) : static_cast<UINT>(value);
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
    // The same bits print differently: 4294967295 becomes "-1" when signed.
    SetDlgItemText(id, isSigned ? std::to_wstring(static_cast<int32_t>(value)) : std::to_wstring(value));
}

void CWnd::Invalidate(BOOL) {
    if (widget_) {
        // update only queues a paint, and Qt merges several requests into one; UpdateWindow is
        // what forces it at once.
        widget_->update();
    }
}
void CWnd::InvalidateRect(const RECT* rect, BOOL) {
    if (!widget_) {
        return;
    }
    if (rect) {
        widget_->update(QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top));
    } else {
        widget_->update();
    }
}
void CWnd::InvalidateRgn(HRGN region, BOOL erase) {
    if (!widget_) {
        return;
    }
    // A null region means the whole window, while a handle that resolves to no region repaints
    // nothing.
    const QRegion* area = region ? zui::RegionOf(region) : nullptr;
    if (area) {
        widget_->update(*area);
    } else if (!region) {
        Invalidate(erase);
    }
}
// repaint draws before it returns, and is skipped for a widget that is not on show.
void CWnd::UpdateWindow() {
    if (widget_ && widget_->isVisible()) {
        widget_->repaint();
    }
}
BOOL CWnd::RedrawWindow(const RECT* rect, HRGN region, UINT flags) {
    if (flags & RDW_INVALIDATE) {
        // A rectangle takes precedence over a region; with neither, the whole window is
        // invalidated. This comes before the RDW_UPDATENOW step, so that the immediate paint
        // covers the new area.
        if (region && !rect) {
            InvalidateRgn(region, flags & RDW_ERASE);
        } else {
            InvalidateRect(rect, flags & RDW_ERASE);
        }
    }
    if (flags & RDW_UPDATENOW) {
        UpdateWindow();
    }
    return widget_ != nullptr;
}

CWnd* CWnd::SetFocus() {
    CWnd* old = GetFocus();
    if (widget_) {
        // Qt gives keyboard focus only within the active window, so the top-level window is
        // activated first. The previous focus window was read above, before anything changes.
        if (QWidget* top = widget_->window(); top && top->isVisible()) {
            zui::detail::ActivateWindow(top);
        }
        widget_->setFocus(Qt::OtherFocusReason);
    }
    return old;
}

CWnd* CWnd::GetFocus() {
    // Focus may sit in a widget nested inside a window; FromWidget climbs to the window around it.
    // With no focus the result is null.
    return FromWidget(QApplication::focusWidget());
}

CWnd* CWnd::SetCapture() {
    return FromHandle(::SetCapture(m_hWnd));
}

void CWnd::SetFont(HFONT font, BOOL redraw) {
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
}

void CWnd::BringWindowToTop() {
    if (widget_) {
        widget_->raise();
    }
}
BOOL CWnd::SetForegroundWindow() {
    if (!widget_) {
        return FALSE;
    }
    widget_->window()->raise();
    zui::detail::ActivateWindow(widget_->window());
    return TRUE;
}

int CWnd::SetWindowRgn(HRGN region, BOOL redraw) {
    if (!widget_) {
        return 0;
    }
    const QRegion* r = zui::RegionOf(region);
    if (r) {
        // setMask keeps its own copy, so the handle can be deleted right away. After a successful
        // call the caller must neither use nor delete the region.
        widget_->setMask(*r);
        ::DeleteObject(region);  // the window owns it from now on
    } else {
        widget_->clearMask();
    }
    if (redraw) {
        widget_->update();
    }
    return 1;
}

BOOL CWnd::CheckDlgButton(int id, UINT check) {
    CWnd* item = GetDlgItem(id);
    // The answer says whether the control exists, not what it made of the message.
    return item ? (item->SendMessage(BM_SETCHECK, check), TRUE) : FALSE;
}
UINT CWnd::IsDlgButtonChecked(int id) const {
    CWnd* item = GetDlgItem(id);
    // A missing control reads as 0, the same as an unchecked one.
    return item ? static_cast<UINT>(item->SendMessage(BM_GETCHECK)) : 0;
}
