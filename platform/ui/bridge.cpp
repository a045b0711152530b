#include "platform/ui/bridge.h"
#include "platform/ui/tooltip.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "platform/clock.h"
#include "platform/ui/gdi.h"
#include "platform/ui/uiloop.h"
#include "platform/ui/wnd.h"

namespace zui::detail {
namespace {

bool keyDown[256];
bool keyToggled[256];

// A mouse button as the virtual key Windows keeps its state under; 0 for a button it has none for.
int VirtualKeyOfButton(Qt::MouseButton button) {
    return button == Qt::LeftButton     ? VK_LBUTTON
           : button == Qt::RightButton  ? VK_RBUTTON
           : button == Qt::MiddleButton ? VK_MBUTTON
                                        : 0;
}

}  // namespace

Registry& Reg() {
    static Registry registry;
    return registry;
}

CWnd* WindowOfWidget(const QWidget* widget) {
    if (widget == nullptr) {
        return nullptr;
    }
    for (auto& [h, wnd] : Reg().byHandle) {
        if (wnd->GetWidget() == widget) {
            return wnd;
        }
    }
    return nullptr;
}

namespace {

// The shown windows the top-level window owns, oldest first.
std::vector<QWidget*> OwnedWindows(const QWidget* top) {
    std::vector<QWidget*> owned;
    for (QObject* child : top->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w != nullptr && w->isWindow() && w->isVisible()) {
            owned.push_back(w);
        }
    }
    return owned;
}

}  // namespace

void KeepOwnedWindowsEnabled(QWidget* widget) {
    const QWidget* top = widget->window();
    for (QWidget* w : widget->findChildren<QWidget*>()) {
        if (w->isWindow() && w->parentWidget() != nullptr && w->parentWidget()->window() == top &&
            !w->testAttribute(Qt::WA_ForceDisabled) && !w->isEnabled()) {
            w->setEnabled(true);
        }
    }
}

QWidget* EnabledFront(QWidget* top) {
    // As deep as modal windows are open over each other; bounded all the same.
    for (int depth = 0; top != nullptr && depth < 32; ++depth) {
        QWidget* next = nullptr;
        const std::vector<QWidget*> owned = OwnedWindows(top);
        for (auto it = owned.rbegin(); it != owned.rend() && next == nullptr; ++it) {
            // Menus, tool tips and tool windows never take the keyboard in a dialog's place.
            const Qt::WindowType type = (*it)->windowType();
            if (type == Qt::Window || type == Qt::Dialog) {
                next = *it;
            }
        }
        if (next == nullptr || next->isEnabled()) {
            return next;
        }
        top = next;
    }
    return nullptr;
}

void RaiseOwnedWindows(QWidget* top) {
    for (QWidget* w : OwnedWindows(top)) {
        w->raise();
    }
}

void SetWidgetEnabled(QWidget* widget, bool enable) {
    widget->setEnabled(enable);
    if (!enable) {
        KeepOwnedWindowsEnabled(widget);
    }
}

namespace {

// Qt tells a window that a modal window of its own no longer keeps it from input.
class ActivateWhenUnblocked : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* dialog = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::WindowUnblocked && dialog->isVisible() && dialog->isEnabled()) {
            ActivateWindow(dialog);
        }
        return false;
    }
};

}  // namespace

void ActivateAfterOwnBoxes(QWidget* dialog) {
    dialog->installEventFilter(new ActivateWhenUnblocked(dialog));
}

void ActivateWindow(QWidget* top) {
    if (!top->isEnabled()) {
        if (QWidget* front = EnabledFront(top)) {
            front->raise();
            top = front;
        }
    }
    Reg().forward = top;
    if (QGuiApplication::focusWindow() != nullptr && QGuiApplication::focusWindow() == top->windowHandle() &&
        QApplication::activeWindow() != top) {
        QApplication::setActiveWindow(top);
    } else {
        top->activateWindow();
    }
}

bool KeyDown(int vk) {
    return vk > 0 && vk < 256 && keyDown[vk];
}

bool KeyToggled(int vk) {
    return vk > 0 && vk < 256 && keyToggled[vk];
}

std::vector<CWnd*> AllWindows() {
    std::vector<CWnd*> all;
    for (auto& [seq, wnd] : Reg().ordered) {
        all.push_back(wnd);
    }
    return all;
}

uint64_t CreationSeq(const CWnd* wnd) {
    auto it = Reg().seqOf.find(wnd);
    return it == Reg().seqOf.end() ? 0 : it->second;
}

void NoteKey(int vk, bool down) {
    if (vk <= 0 || vk > 255) {
        return;
    }
    if (down && !keyDown[vk]) {
        keyToggled[vk] = !keyToggled[vk];
    }
    keyDown[vk] = down;
}

int VirtualKeyOf(int key, Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::KeypadModifier) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return VK_NUMPAD0 + (key - Qt::Key_0);
        switch (key) {
            case Qt::Key_Asterisk:
                return VK_MULTIPLY;
            case Qt::Key_Plus:
                return VK_ADD;
            case Qt::Key_Minus:
                return VK_SUBTRACT;
            case Qt::Key_Slash:
                return VK_DIVIDE;
            case Qt::Key_Period:
                return VK_DECIMAL;
            default:
                break;
        }
    }
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return VK_TAB;
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Delete:
            return VK_DELETE;
        case Qt::Key_Insert:
            return VK_INSERT;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_Alt:
            return VK_MENU;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_Pause:
            return VK_PAUSE;
        case Qt::Key_CapsLock:
            return VK_CAPITAL;
        case Qt::Key_Plus:
            return 0xBB;
        case Qt::Key_Minus:
            return 0xBD;
        case Qt::Key_Comma:
            return 0xBC;
        case Qt::Key_Period:
            return 0xBE;
        default:
            return 0;
    }
}

UINT MouseKeyFlags() {
    UINT flags = 0;
    if (keyDown[VK_LBUTTON])
        flags |= MK_LBUTTON;
    if (keyDown[VK_RBUTTON])
        flags |= MK_RBUTTON;
    if (keyDown[VK_MBUTTON])
        flags |= MK_MBUTTON;
    if (keyDown[VK_SHIFT])
        flags |= MK_SHIFT;
    if (keyDown[VK_CONTROL])
        flags |= MK_CONTROL;
    return flags;
}

LRESULT CallWindow(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam, const POINT* point) {
    if (wnd->m_hWnd) {
        const auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(wnd->m_hWnd, GWLP_WNDPROC));
        if (proc && proc != ObjectWindowProc()) {
            return proc(wnd->m_hWnd, message, wParam, lParam);
        }
    }
    return CallWindowObject(wnd, message, wParam, lParam, point);
}

LRESULT CallWindowObject(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam, const POINT* point) {
    const MSG msg{wnd->m_hWnd, message, wParam, lParam, GetTickCount(), point ? *point : POINT{0, 0}};
    wnd->current_.push_back({msg, point != nullptr});
    const LRESULT result = wnd->WindowProc(message, wParam, lParam);
    // The window may be gone with its object; only a live object pops.
    if (CWnd::FromHandle(msg.hwnd) == wnd || Reg().seqOf.count(wnd)) {
        if (!wnd->current_.empty()) {
            wnd->current_.pop_back();
        }
        // Destroyed through its handle (::DestroyWindow), not through the object: the face and the
        // children go too.
        if (message == WM_DESTROY && !wnd->destroying_ && !wnd->tearingDown_ && wnd->m_hWnd) {
            wnd->destroying_ = true;
            wnd->TearDown();
        }
    }
    return result;
}

QPainter* ActivePainter(const CWnd* wnd) {
    return wnd && wnd->bridge_ ? wnd->bridge_->Painter() : nullptr;
}

// --- Bridge ------------------------------------------------------------------------------------

Bridge::Bridge(CWnd* wnd, QWidget* widget) : wnd_(wnd), widget_(widget) {
    widget->installEventFilter(this);
}

Bridge::~Bridge() {
    delete painter_;
}

void Bridge::WatchInner(QWidget* inner) {
    inner_ = inner;
    inner->setMouseTracking(true);
    inner->installEventFilter(this);
}

void Bridge::RunNative() {
    if (!event_ || nativeDone_ || typingPending_) {
        return;
    }
    nativeDone_ = true;
    if (eventTarget_ != widget_) {
        nativeDeferred_ = true;  // Qt goes on with the inner widget's handling after the filter
        return;
    }
    if (painting_ && painter_) {
        painter_->end();
        delete painter_;
        painter_ = nullptr;
    }
    // The widget's own handling, without passing through the filters again.
    static_cast<QObject*>(widget_.data())->event(event_);
}

QPainter* Bridge::Painter() {
    if (!painting_ || !widget_) {
        return nullptr;
    }
    if (!painter_) {
        painter_ = new QPainter(widget_);
        // Clipped to what the paint covers anyway, so that drawing calls can tell what they may skip.
        painter_->setClipRegion(paintRegion_);
    }
    return painter_;
}

LRESULT Bridge::Deliver(UINT message, WPARAM wParam, LPARAM lParam) {
    return wnd_ ? CallWindow(wnd_, message, wParam, lParam) : 0;
}

namespace {

LPARAM PackPoint(QPoint p) {
    return MAKELPARAM(static_cast<WORD>(static_cast<int16_t>(p.x())),
                      static_cast<WORD>(static_cast<int16_t>(p.y())));
}

// The application's hook first, then PreTranslateMessage from the target up through its parents,
// as the message loop does.
bool PreTranslate(CWnd* target, MSG* msg) {
    if (CallPreTranslateHook(msg)) {
        return true;
    }
    for (CWnd* w = target; w; w = w->GetParent()) {
        if (w->PreTranslateMessage(msg)) {
            return true;
        }
        if (!(w->GetStyle() & WS_CHILD)) {
            break;
        }
    }
    return false;
}

}  // namespace

namespace {

bool IsInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return true;
        default:
            return false;
    }
}

// Disabled itself or inside a disabled window; an owner's state plays no part.
bool IsDisabled(const CWnd* wnd) {
    for (const CWnd* w = wnd; w; w = (w->GetStyle() & WS_CHILD) ? w->GetParent() : nullptr) {
        if (w->GetStyle() & WS_DISABLED) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool Bridge::eventFilter(QObject* watched, QEvent* event) {
    if (!wnd_ || !widget_) {
        return false;
    }
    if (IsInput(event->type())) {
        const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
        // Under a modal dialog the whole top-level window is refused: the dialog comes forward.
        if ((!key || watched == widget_) && RefusedByWindow(event)) {
            return true;
        }
        // A disabled window takes no input. Qt hands the mouse on to the parent, as Windows gives a
        // disabled control's mouse to its parent.
        if (IsDisabled(wnd_)) {
            return false;
        }
    }
    QEvent* savedEvent = event_;
    QObject* savedTarget = eventTarget_;
    const bool savedDone = nativeDone_, savedDeferred = nativeDeferred_;
    event_ = event;
    eventTarget_ = watched;
    nativeDone_ = false;
    nativeDeferred_ = false;
    ++depth_;
    bool consumed = false;
    QPointer<Bridge> self(this);
    switch (event->type()) {
        case QEvent::Paint:
            consumed = watched == widget_ ? OnPaint(event) : false;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
            consumed = OnMouse(static_cast<QWidget*>(watched), event);
            break;
        case QEvent::Leave:
            if (watched == widget_ && Reg().mouseTracked == wnd_->m_hWnd) {
                Reg().mouseTracked = nullptr;
                Deliver(WM_MOUSELEAVE, 0, 0);
            }
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            consumed = watched == widget_ ? OnKey(event) : false;
            break;
        case QEvent::FocusIn:
            if (watched == widget_) {
                Deliver(WM_SETFOCUS, 0, 0);
                consumed = !nativeDone_ ? false : true;
            }
            break;
        case QEvent::FocusOut:
            if (watched == widget_) {
                const auto reason = static_cast<QFocusEvent*>(event)->reason();
                if (reason == Qt::ActiveWindowFocusReason) {
                    zui::ClearKeyStates();
                }
                CWnd* next = CWnd::FromWidget(QApplication::focusWidget());
                Deliver(WM_KILLFOCUS, reinterpret_cast<WPARAM>(next ? next->m_hWnd : nullptr), 0);
                consumed = false;
            }
            break;
        case QEvent::WindowStateChange:
            // Minimising keeps the size; Windows reports it as a size change all the same.
            if (watched == widget_ && SizeType(widget_) != lastSizeType) {
                lastSizeType = SizeType(widget_);
                Deliver(WM_SIZE, lastSizeType, MAKELPARAM(widget_->width(), widget_->height()));
                if (self && wnd_ && widget_) {
                    wnd_->ApplySizeHints();
                }
            }
            break;
        case QEvent::Resize:
            if (watched == widget_) {
                const QSize s = widget_->size();
                if (s.width() != lastSize.cx || s.height() != lastSize.cy) {
                    lastSize = SIZE{s.width(), s.height()};
                    lastSizeType = SizeType(widget_);
                    Deliver(WM_SIZE, lastSizeType, MAKELPARAM(s.width(), s.height()));
                }
            }
            break;
        case QEvent::Move:
            if (watched == widget_) {
                const QPoint p = widget_->pos();
                if (p.x() != lastPos.x || p.y() != lastPos.y) {
                    lastPos = POINT{p.x(), p.y()};
                    Deliver(WM_MOVE, 0, PackPoint(p));
                }
            }
            break;
        case QEvent::ToolTip:
            consumed = OnToolTip(event);
            break;
        case QEvent::ZOrderChange:
            if (watched == widget_ && widget_->isWindow()) {
                RaiseOwnedWindows(widget_);
            }
            break;
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            // Qt passes these on to every child; only top-level windows hear of activation.
            if (watched == widget_ && widget_->isWindow()) {
                OnActivation(event->type() == QEvent::WindowActivate);
                // A window manager activated a window under a modal dialog (Alt+Tab, a taskbar):
                // the keyboard goes on to the dialog in front, as Windows activates the owner's
                // last active popup. With none shown (the dialog has just ended, its owner is not
                // enabled yet) it stays: activating it again would only come back here.
                if (event->type() == QEvent::WindowActivate && wnd_ && !widget_->isEnabled() &&
                    EnabledFront(widget_) != nullptr) {
                    ActivateWindow(widget_);
                }
            }
            break;
        case QEvent::Close:
            if (watched == widget_ && event->spontaneous()) {
                // The window manager's close button, a taskbar's Close: the window decides
                // (WM_CLOSE) once Qt's close has ended. A dialog it opened inside Qt's close (the
                // quit question) would leave Qt closing it: Qt would grant the next request and
                // destroy the window. A window with a modal window in front is not asked, as
                // Windows refuses it input; the one in front comes forward.
                event->ignore();
                if (widget_->isEnabled()) {
                    wnd_->PostMessage(WM_CLOSE);
                } else if (EnabledFront(widget_) != nullptr) {
                    ActivateWindow(widget_);
                }
                consumed = true;
            }
            break;
        default:
            break;
    }
    if (!self) {
        return true;
    }
    --depth_;
    const bool deferred = nativeDeferred_;
    event_ = savedEvent;
    eventTarget_ = savedTarget;
    nativeDone_ = savedDone;
    nativeDeferred_ = savedDeferred;
    if (consumed && !deferred && event->isInputEvent()) {
        // Windows hands input to one window only; Qt would pass an ignored event to the parent.
        event->accept();
    }
    return deferred ? false : consumed;
}

bool Bridge::RefusedByWindow(QEvent* event) {
    QWidget* top = widget_->window();
    if (top->isEnabled()) {
        return false;
    }
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::KeyPress) {
        if (QWidget* front = EnabledFront(top)) {
            front->raise();
            ActivateWindow(front);
        }
    } else if (type == QEvent::KeyRelease) {
        // Pressed before the window was disabled (the key that opened the dialog): it is up now.
        auto* key = static_cast<QKeyEvent*>(event);
        NoteKey(VirtualKeyOf(key->key(), key->modifiers()), false);
    } else if (type == QEvent::MouseButtonRelease) {
        NoteKey(VirtualKeyOfButton(static_cast<QMouseEvent*>(event)->button()), false);
    }
    return true;
}

bool Bridge::OnToolTip(QEvent* event) {
    auto* help = static_cast<QHelpEvent*>(event);
    const POINT screen{help->globalPos().x(), help->globalPos().y()};
    // The nearest window up the parent chain that shows the framework's tips answers.
    CWnd* owner = wnd_;
    while (owner && !owner->toolTips_) {
        owner = (owner->GetStyle() & WS_CHILD) ? owner->GetParent() : nullptr;
    }
    if (!owner) {
        return false;  // another tip control may watch this window
    }
    CPoint client(screen);
    owner->ScreenToClient(&client);
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    if (owner->OnToolHitTest(client, &info) < 0) {
        zui::GetFrameworkToolTip()->ShowText(std::wstring(), screen, widget_);
        return true;
    }
    std::wstring text;
    if (info.lpszText == LPSTR_TEXTCALLBACKW) {
        NMTTDISPINFOW need{};
        need.hdr = NMHDR{nullptr, info.uId, TTN_NEEDTEXTW};
        need.uFlags = info.uFlags;
        need.lParam = info.lParam;
        CallWindow(owner, WM_NOTIFY, info.uId, reinterpret_cast<LPARAM>(&need), &screen);
        text = need.lpszText && !IS_INTRESOURCE(need.lpszText) && need.lpszText != LPSTR_TEXTCALLBACKW
                   ? std::wstring(need.lpszText)
                   : std::wstring(need.szText);
    } else if (info.lpszText && !IS_INTRESOURCE(info.lpszText)) {
        text = info.lpszText;
        free(info.lpszText);  // OnToolHitTest hands over a text it allocated, as in MFC
    }
    // The framework's control, made when the owner enabled its tips, shows it in its colours and
    // width; an empty text hides the tip.
    zui::GetFrameworkToolTip()->ShowText(text, screen, widget_);
    return true;
}

void Bridge::OnActivation(bool active) {
    Registry& reg = Reg();
    HWND other = nullptr;
    WORD state = WA_INACTIVE;
    if (active) {
        // Qt deactivates the old window first; the one activated before this is the other.
        other = reg.active != wnd_->m_hWnd && CWnd::FromHandle(reg.active) ? reg.active : nullptr;
        reg.active = wnd_->m_hWnd;
        state = (QApplication::mouseButtons() != Qt::NoButton) ? WA_CLICKACTIVE : WA_ACTIVE;
    } else if (CWnd* next = CWnd::FromWidget(QApplication::activeWindow()); next && next != wnd_) {
        other = next->m_hWnd;
    }
    Deliver(WM_ACTIVATE, MAKEWPARAM(state, widget_->isMinimized() ? 1 : 0), reinterpret_cast<LPARAM>(other));
}

bool Bridge::OnPaint(QEvent* event) {
    paintRegion_ = static_cast<QPaintEvent*>(event)->region();
    painting_ = true;
    const bool native = wnd_->nativeWidget_;
    if (!native) {
        CDC dc;
        dc.AttachPainter(Painter(), wnd_);
        Deliver(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
        dc.ResetState();
    }
    if (wnd_) {
        Deliver(WM_PAINT, 0, 0);
    }
    if (painter_) {
        painter_->end();
        delete painter_;
        painter_ = nullptr;
    }
    painting_ = false;
    return true;
}

bool Bridge::OnMouse(QWidget* source, QEvent* event) {
    const bool wheel = event->type() == QEvent::Wheel;
    const QPointF global = wheel ? static_cast<QWheelEvent*>(event)->globalPosition()
                                 : static_cast<QMouseEvent*>(event)->globalPosition();
    const QPoint screen = global.toPoint();
    CWnd* target = wnd_;
    Registry& reg = Reg();
    if (!wheel) {
        reg.lastMouseWidget = widget_;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        reg.forward = widget_->window();
    }
    UINT message = 0;
    if (wheel) {
        auto* w = static_cast<QWheelEvent*>(event);
        const int delta = w->angleDelta().y() ? w->angleDelta().y() : w->angleDelta().x();
        MSG msg{wnd_->m_hWnd,
                WM_MOUSEWHEEL,
                MAKEWPARAM(MouseKeyFlags(), static_cast<WORD>(static_cast<int16_t>(delta))),
                PackPoint(screen),
                0,
                {screen.x(), screen.y()}};
        if (PreTranslate(wnd_, &msg)) {
            return true;
        }
        Deliver(WM_MOUSEWHEEL, msg.wParam, msg.lParam);
        return true;
    }
    const int vk = VirtualKeyOfButton(static_cast<QMouseEvent*>(event)->button());
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            NoteKey(vk, true);
            message = vk == VK_LBUTTON ? WM_LBUTTONDOWN : vk == VK_RBUTTON ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
            break;
        case QEvent::MouseButtonDblClick:
            NoteKey(vk, true);
            message = vk == VK_LBUTTON   ? WM_LBUTTONDBLCLK
                      : vk == VK_RBUTTON ? WM_RBUTTONDBLCLK
                                         : WM_MBUTTONDOWN;
            break;
        case QEvent::MouseButtonRelease:
            NoteKey(vk, false);
            message = vk == VK_LBUTTON ? WM_LBUTTONUP : vk == VK_RBUTTON ? WM_RBUTTONUP : WM_MBUTTONUP;
            break;
        default:
            message = WM_MOUSEMOVE;
            break;
    }
    // Dragging a caption-less window by the part that answers HTCAPTION.
    if (dragging_) {
        if (message == WM_MOUSEMOVE) {
            widget_->move(screen - dragOffset_);
        } else if (message == WM_LBUTTONUP) {
            dragging_ = false;
        }
        return true;
    }
    if (reg.capture) {
        if (CWnd* owner = CWnd::FromHandle(reg.capture)) {
            target = owner;
        } else if (::IsWindow(reg.capture)) {
            // A window without a face gets the mouse in screen coordinates.
            ::SendMessageW(reg.capture, message, MouseKeyFlags(), PackPoint(screen));
            return true;
        }
    } else if (message == WM_LBUTTONDOWN && !(wnd_->GetStyle() & WS_CHILD) &&
               !(wnd_->GetStyle() & WS_CAPTION)) {
        const LRESULT hit = Deliver(WM_NCHITTEST, 0, PackPoint(screen));
        if (hit == HTCAPTION) {
            dragging_ = true;
            dragOffset_ = screen - widget_->pos();
            return true;
        }
    }
    QWidget* face = target->GetWidget();
    const QPoint client = face ? face->mapFromGlobal(screen) : QPoint();
    MSG msg{target->m_hWnd, message, MouseKeyFlags(), PackPoint(client), 0, {screen.x(), screen.y()}};
    if (PreTranslate(target, &msg)) {
        return true;
    }
    if (target != wnd_) {
        CallWindow(target, message, msg.wParam, msg.lParam);
        return true;
    }
    Deliver(message, msg.wParam, msg.lParam);
    (void)source;
    return true;
}

bool Bridge::OnKey(QEvent* event) {
    auto* ke = static_cast<QKeyEvent*>(event);
    const bool down = event->type() == QEvent::KeyPress;
    const int vk = VirtualKeyOf(ke->key(), ke->modifiers());
    const bool wasDown = vk && keyDown[vk];
    NoteKey(vk, down);
    const bool alt = ke->modifiers() & Qt::AltModifier;
    LPARAM lParam = 1 | (static_cast<LPARAM>(ke->nativeScanCode() & 0xFF) << 16);
    if (alt)
        lParam |= 1L << 29;
    if (down && (wasDown || ke->isAutoRepeat()))
        lParam |= 1L << 30;
    if (!down)
        lParam |= (1L << 30) | (1L << 31);
    const UINT message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    MSG msg{wnd_->m_hWnd, message, static_cast<WPARAM>(vk), lParam, 0, {0, 0}};
    if (vk && PreTranslate(wnd_, &msg)) {
        return true;
    }
    QPointer<Bridge> self(this);
    const QString text = ke->text();
    const bool typing = down && !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
                            return c.unicode() >= 0x20 && c.unicode() != 0x7F;
                        });
    if (vk) {
        const bool savedTyping = typingPending_;
        typingPending_ = typing;
        Deliver(message, msg.wParam, msg.lParam);
        if (!self) {
            return true;
        }
        typingPending_ = savedTyping;
    }
    if (!self || !wnd_) {
        return true;
    }
    const bool native = nativeDone_ || !vk;
    // TranslateMessage: printable text becomes WM_CHAR.
    if (down && !ke->text().isEmpty() && !native) {
        for (QChar ch : ke->text()) {
            if (!wnd_)
                break;
            Deliver(WM_CHAR, ch.unicode(), lParam);
        }
    }
    if (!vk) {
        RunNative();
    }
    return true;
}

}  // namespace zui::detail

namespace zui {

void ClearKeyStates() {
    for (bool& k : zui::detail::keyDown) {
        k = false;
    }
}

}  // namespace zui
