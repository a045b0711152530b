#include "platform/ui/wnd.h"

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QToolTip>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWheelEvent>
#include <map>
#include <unordered_map>

#include "platform/clock.h"
#include "platform/ui/bridge.h"
#include "platform/ui/gdi.h"
#include "platform/ui/paintstate.h"
#include "platform/ui/uiloop.h"

using namespace zui::detail;

namespace zui::detail {
namespace {

struct Registry {
    std::unordered_map<HWND, CWnd*> byHandle;
    std::map<uint64_t, CWnd*> ordered;
    std::unordered_map<const CWnd*, uint64_t> seqOf;
    uint64_t nextSeq = 1;
    HWND capture = nullptr;
    HWND mouseTracked = nullptr;
    QPointer<QWidget> lastMouseWidget;
};
Registry& Reg() {
    static Registry registry;
    return registry;
}

thread_local CWnd* tCreating = nullptr;

const wchar_t kWindowClass[] = L"ZelkUiWindow";

LRESULT UiWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* wnd = CWnd::FromHandle(hwnd);
    if (!wnd && tCreating && message == WM_CREATE) {
        wnd = tCreating;
        wnd->m_hWnd = hwnd;
        Reg().byHandle[hwnd] = wnd;
    }
    if (!wnd) {
        return message == WM_CLOSE ? 0 : DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return CallWindow(wnd, message, wParam, lParam);
}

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

bool keyDown[256];
bool keyToggled[256];

}  // namespace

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
    MSG msg{wnd->m_hWnd, message, wParam, lParam, GetTickCount(), point ? *point : POINT{0, 0}};
    if (!point) {
        const QPoint cursor = QCursor::pos();
        msg.pt = POINT{cursor.x(), cursor.y()};
    }
    wnd->current_.push_back(msg);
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
    if (!event_ || nativeDone_) {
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

// Walks PreTranslateMessage from the target up through its parents, as the message loop does.
bool PreTranslate(CWnd* target, MSG* msg) {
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

bool Bridge::eventFilter(QObject* watched, QEvent* event) {
    if (!wnd_ || !widget_) {
        return false;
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
        case QEvent::Resize:
            if (watched == widget_) {
                const QSize s = widget_->size();
                if (s.width() != lastSize.cx || s.height() != lastSize.cy) {
                    lastSize = SIZE{s.width(), s.height()};
                    Deliver(WM_SIZE, 0, MAKELPARAM(s.width(), s.height()));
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
        case QEvent::Close:
            if (watched == widget_ && event->spontaneous()) {
                // The window manager's close button: the window decides (WM_CLOSE).
                event->ignore();
                Deliver(WM_CLOSE, 0, 0);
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
        QToolTip::hideText();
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
    if (text.empty()) {
        QToolTip::hideText();
    } else {
        QToolTip::showText(help->globalPos() + QPoint(0, 20), QString::fromStdWString(text), widget_);
    }
    return true;
}

bool Bridge::OnPaint(QEvent*) {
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
    auto* me = static_cast<QMouseEvent*>(event);
    const Qt::MouseButton button = me->button();
    const int vk = button == Qt::LeftButton     ? VK_LBUTTON
                   : button == Qt::RightButton  ? VK_RBUTTON
                   : button == Qt::MiddleButton ? VK_MBUTTON
                                                : 0;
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
    if (vk) {
        Deliver(message, msg.wParam, msg.lParam);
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

// --- CWnd --------------------------------------------------------------------------------------

CWnd::CWnd() = default;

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

QWidget* CWnd::CreateWidget(QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setFocusPolicy(Qt::ClickFocus);
    return w;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id, LPVOID param) {
    return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, id, param);
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id) {
    return CreateEx(0, className, windowName, style, rect, parent, id);
}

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
    className_ = className && !IS_INTRESOURCE(className) ? className : L"";
    text_ = windowName ? windowName : L"";
    style_ = style;
    exStyle_ = exStyle;
    id_ = id;
    parent_ = parent;
    Reg().seqOf[this] = Reg().nextSeq++;
    Reg().ordered[Reg().seqOf[this]] = this;

    QWidget* parentWidget = nullptr;
    if (parentWnd) {
        parentWidget = (style & WS_CHILD) ? parentWnd->widget_ : parentWnd->widget_->window();
    }
    widget_ = CreateWidget(parentWidget);
    // Windows report every mouse move over them, buttons down or not.
    widget_->setMouseTracking(true);
    bridge_ = new Bridge(this, widget_);
    ApplyWindowFlags();
    widget_->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
    if (!text_.empty() && widget_->isWindow()) {
        widget_->setWindowTitle(QString::fromStdWString(text_));
    }
    if (style & WS_DISABLED) {
        widget_->setEnabled(false);
    }

    CREATESTRUCTW cs{param,      nullptr,   nullptr, parent, height, width, y, x, static_cast<LONG>(style),
                     windowName, className, exStyle};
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
    bridge_->lastSize = SIZE{widget_->width(), widget_->height()};
    bridge_->lastPos = POINT{widget_->x(), widget_->y()};
    CallWindow(this, WM_SIZE, 0, MAKELPARAM(widget_->width(), widget_->height()));
    if (m_hWnd && (style & WS_VISIBLE)) {
        widget_->show();
    }
    return m_hWnd != nullptr;
}

void CWnd::ApplyWindowFlags() {
    CWnd* parentWnd = FromHandle(parent_);
    const bool visible = widget_->isVisible();
    const QRect geometry = widget_->geometry();
    QWidget* wantParent = nullptr;
    Qt::WindowFlags flags = Qt::Widget;
    if ((style_ & WS_CHILD) && parentWnd) {
        wantParent = parentWnd->widget_;
    } else {
        wantParent = parentWnd ? parentWnd->widget_->window() : nullptr;
        flags = (exStyle_ & WS_EX_TOOLWINDOW) ? Qt::Tool : Qt::Window;
        if ((style_ & WS_CAPTION) != WS_CAPTION) {
            flags |= Qt::FramelessWindowHint;
        }
        if (exStyle_ & WS_EX_TOPMOST) {
            flags |= Qt::WindowStaysOnTopHint;
        }
    }
    if (widget_->parentWidget() != wantParent || widget_->windowFlags() != flags) {
        widget_->setParent(wantParent, flags);
        widget_->setGeometry(geometry);
        if (visible) {
            widget_->show();
        }
    }
}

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

void CWnd::TearDown() {
    if (tearingDown_) {
        return;
    }
    tearingDown_ = true;
    // Owned and child windows go with their owner.
    for (CWnd* child : zui::detail::AllWindows()) {
        if (child != this && child->parent_ == m_hWnd && m_hWnd) {
            child->DestroyWindow();
        }
    }
    Registry& reg = Reg();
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
    bridge_ = nullptr;
    widget_ = nullptr;
    m_hWnd = nullptr;
    destroying_ = false;
    tearingDown_ = false;
    if (!inDestructor_) {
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
    TakeOver(previous);
    bridge_->Retarget(this);
    Registry& reg = Reg();
    reg.byHandle[m_hWnd] = this;
    const uint64_t seq = reg.seqOf[previous];
    reg.seqOf.erase(previous);
    reg.seqOf[this] = seq;
    reg.ordered[seq] = this;
    previous->m_hWnd = nullptr;
    previous->widget_ = nullptr;
    previous->bridge_ = nullptr;
    if (previous->autoDelete_) {
        delete previous;
    }
    PreSubclassWindow();
    return TRUE;
}

void CWnd::TakeOver(CWnd*) {}

CProcWnd::CProcWnd(WNDPROC proc) : proc_(proc) {}

LRESULT CProcWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return proc_ ? proc_(m_hWnd, message, wParam, lParam) : CWnd::WindowProc(message, wParam, lParam);
}

void CProcWnd::PostNcDestroy() {
    delete this;
}

namespace zui {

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

BOOL CWnd::EnableToolTips(BOOL enable) {
    const BOOL old = toolTips_;
    toolTips_ = enable != FALSE;
    return old;
}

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

const MSG* CWnd::GetCurrentMessage() const {
    return current_.empty() ? nullptr : &current_.back();
}

LRESULT CWnd::Default() {
    if (current_.empty()) {
        return 0;
    }
    const MSG msg = current_.back();
    return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

void CWnd::AllowNativeHandling() {
    if (bridge_) {
        bridge_->RunNative();
    }
}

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
            OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_MOVE:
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

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            DestroyWindow();
            return 0;
        case WM_NCHITTEST:
            return HTCLIENT;
        case WM_SETTEXT:
            text_ = lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
            if (widget_) {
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
            const size_t n = std::min<size_t>(text_.size(), wParam - 1);
            text_.copy(buffer, n);
            buffer[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_SETFONT:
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

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    CWnd* child = FromHandle(reinterpret_cast<HWND>(lParam));
    LRESULT r = 0;
    return child && child != this && child->OnChildNotify(WM_COMMAND, wParam, lParam, &r);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    CWnd* child = header ? FromHandle(header->hwndFrom) : nullptr;
    return child && child != this && child->OnChildNotify(WM_NOTIFY, wParam, lParam, result);
}

BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) {
    return FALSE;
}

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
void CWnd::OnDrawItem(int, DRAWITEMSTRUCT* item) {
    CWnd* child = item ? FromHandle(item->hwndItem) : nullptr;
    LRESULT r = 0;
    if (child && child != this) {
        child->OnChildNotify(WM_DRAWITEM, static_cast<WPARAM>(item->CtlID), reinterpret_cast<LPARAM>(item),
                             &r);
    }
}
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

LRESULT CWnd::NotifyParentCommand(UINT code) {
    CWnd* parent = GetParent();
    return parent ? parent->SendMessage(WM_COMMAND, MAKEWPARAM(id_, code), reinterpret_cast<LPARAM>(m_hWnd))
                  : 0;
}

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
    style_ = (style_ & ~remove) | add;
    if (widget_ && ((old ^ style_) & (WS_CHILD | WS_POPUP | WS_CAPTION))) {
        ApplyWindowFlags();
    }
    if (widget_ && ((old ^ style_) & WS_DISABLED)) {
        widget_->setEnabled(!(style_ & WS_DISABLED));
    }
    if (widget_ && ((old ^ style_) & WS_VISIBLE)) {
        widget_->setVisible(style_ & WS_VISIBLE);
    }
    return old != style_;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT) {
    const DWORD old = exStyle_;
    exStyle_ = (exStyle_ & ~remove) | add;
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
            style_ &= ~WS_CHILD;
            style_ |= WS_POPUP;
            ApplyWindowFlags();
            widget_->move(screen);
        } else {
            ApplyWindowFlags();
        }
    }
    return old;
}

CWnd* CWnd::GetTopLevelParent() const {
    const CWnd* w = this;
    while (w && (w->style_ & WS_CHILD) && w->GetParent()) {
        w = w->GetParent();
    }
    return const_cast<CWnd*>(w);
}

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
        return (style_ & WS_CHILD) ? nullptr : GetParent();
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
            return it + 1 < siblings.end() ? *(it + 1) : nullptr;
        case GW_HWNDPREV:
            return it > siblings.begin() ? *(it - 1) : nullptr;
        default:
            return nullptr;
    }
}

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
    style_ = show ? (style_ | WS_VISIBLE) : (style_ & ~WS_VISIBLE);
    switch (cmd) {
        case SW_HIDE:
            widget_->hide();
            break;
        case SW_SHOWMAXIMIZED:
            widget_->showMaximized();
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
            widget_->showMinimized();
            break;
        case SW_RESTORE:
            widget_->isWindow() ? widget_->showNormal() : widget_->show();
            break;
        default:
            widget_->show();
            break;
    }
    if (widget_->isWindow() && show && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE) {
        widget_->raise();
        widget_->activateWindow();
    }
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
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

BOOL CWnd::IsWindowEnabled() const {
    return widget_ && !(style_ & WS_DISABLED);
}

BOOL CWnd::EnableWindow(BOOL enable) {
    if (!widget_) {
        return FALSE;
    }
    const BOOL wasDisabled = (style_ & WS_DISABLED) ? TRUE : FALSE;
    if (static_cast<bool>(enable) == static_cast<bool>(wasDisabled)) {
        style_ = enable ? (style_ & ~WS_DISABLED) : (style_ | WS_DISABLED);
        widget_->setEnabled(enable);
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
    SetWindowPos(HWND_TOP, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}
void CWnd::MoveWindow(const RECT& rect, BOOL repaint) {
    MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, repaint);
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    return SetWindowPos(insertAfter ? insertAfter->m_hWnd : HWND_TOP, x, y, cx, cy, flags);
}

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
        widget_->setGeometry(g);
    }
    // Windows reports moves and sizes at once, also for hidden windows.
    if (bridge_ && m_hWnd) {
        if (g.x() != bridge_->lastPos.x || g.y() != bridge_->lastPos.y) {
            bridge_->lastPos = POINT{g.x(), g.y()};
            SendMessage(WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(g.x()), static_cast<WORD>(g.y())));
        }
        if (bridge_ && (g.width() != bridge_->lastSize.cx || g.height() != bridge_->lastSize.cy)) {
            bridge_->lastSize = SIZE{g.width(), g.height()};
            SendMessage(WM_SIZE, 0, MAKELPARAM(g.width(), g.height()));
        }
    }
    if (!widget_) {
        return TRUE;
    }
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
            const bool top = insertAfter == HWND_TOPMOST;
            exStyle_ = top ? (exStyle_ | WS_EX_TOPMOST) : (exStyle_ & ~WS_EX_TOPMOST);
            ApplyWindowFlags();
        }
        if (insertAfter == HWND_BOTTOM) {
            widget_->lower();
        } else {
            widget_->raise();
        }
    }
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
    const QPoint p = widget_->isWindow() ? widget_->pos() : widget_->mapToGlobal(QPoint(0, 0));
    *rect = RECT{p.x(), p.y(), p.x() + widget_->width(), p.y() + widget_->height()};
}

void CWnd::GetClientRect(RECT* rect) const {
    if (rect) {
        *rect = widget_ ? RECT{0, 0, widget_->width(), widget_->height()} : RECT{0, 0, 0, 0};
    }
}

namespace {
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
void CWnd::MapWindowPoints(CWnd* to, RECT* rect) const {
    MapWindowPoints(to, reinterpret_cast<POINT*>(rect), 2);
}
void CWnd::MapWindowPoints(CWnd* to, POINT* points, UINT count) const {
    ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, points, count);
}

void CWnd::SetWindowText(const std::wstring& text) {
    SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::wstring CWnd::GetWindowText() const {
    auto* self = const_cast<CWnd*>(this);
    const LRESULT length = self->SendMessage(WM_GETTEXTLENGTH);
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

void CWnd::Invalidate(BOOL) {
    if (widget_) {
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
void CWnd::UpdateWindow() {
    if (widget_ && widget_->isVisible()) {
        widget_->repaint();
    }
}
BOOL CWnd::RedrawWindow(const RECT* rect, HRGN, UINT flags) {
    if (flags & RDW_INVALIDATE) {
        InvalidateRect(rect, flags & RDW_ERASE);
    }
    if (flags & RDW_UPDATENOW) {
        UpdateWindow();
    }
    return widget_ != nullptr;
}

CWnd* CWnd::SetFocus() {
    CWnd* old = GetFocus();
    if (widget_) {
        if (QWidget* top = widget_->window(); top && top->isVisible()) {
            top->activateWindow();
        }
        widget_->setFocus(Qt::OtherFocusReason);
    }
    return old;
}

CWnd* CWnd::GetFocus() {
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
    widget_->window()->activateWindow();
    return TRUE;
}

int CWnd::SetWindowRgn(HRGN region, BOOL redraw) {
    if (!widget_) {
        return 0;
    }
    const QRegion* r = zui::RegionOf(region);
    if (r) {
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
    return item ? (item->SendMessage(BM_SETCHECK, check), TRUE) : FALSE;
}
UINT CWnd::IsDlgButtonChecked(int id) const {
    CWnd* item = GetDlgItem(id);
    return item ? static_cast<UINT>(item->SendMessage(BM_GETCHECK)) : 0;
}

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
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}
HWND GetParent(HWND hwnd) {
    CWnd* w = W(hwnd);
    CWnd* p = w ? w->GetParent() : nullptr;
    return p ? p->m_hWnd : nullptr;
}
HWND SetParent(HWND child, HWND newParent) {
    CWnd* w = W(child);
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
HWND GetForegroundWindow() {
    return GetActiveWindow();
}
BOOL SetForegroundWindow(HWND hwnd) {
    CWnd* w = W(hwnd);
    return w ? w->SetForegroundWindow() : FALSE;
}

HWND SetCapture(HWND hwnd) {
    Registry& reg = Reg();
    HWND old = reg.capture;
    if (!W(hwnd) || old == hwnd) {
        return old;
    }
    reg.capture = hwnd;
    if (CWnd* previous = W(old)) {
        previous->SendMessage(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    }
    return old;
}
BOOL ReleaseCapture() {
    Registry& reg = Reg();
    HWND old = reg.capture;
    reg.capture = nullptr;
    if (CWnd* previous = W(old)) {
        previous->SendMessage(WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}
HWND GetCapture() {
    return Reg().capture;
}

namespace {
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
            if (!mask.isEmpty() && !mask.contains(QPoint(point.x - r.left, point.y - r.top))) {
                continue;
            }
            return DeepestAt(top, point)->m_hWnd;
        }
    }
    return nullptr;
}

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
    const LONG old = GetWindowLongW(hwnd, index);
    switch (index) {
        case GWL_STYLE:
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
            return Qt::ArrowCursor;
    }
}
HCURSOR currentCursor = nullptr;
}  // namespace

HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name) {
    if (!IS_INTRESOURCE(name)) {
        return nullptr;
    }
    // A system cursor's handle carries its shape.
    return reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(ShapeOf(reinterpret_cast<uintptr_t>(name))) + 1);
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = currentCursor;
    currentCursor = cursor;
    Registry& reg = Reg();
    QWidget* target = reg.lastMouseWidget.data();
    if (CWnd* owner = W(reg.capture)) {
        target = owner->GetWidget();
    }
    if (target) {
        if (cursor) {
            target->setCursor(QCursor(static_cast<Qt::CursorShape>(reinterpret_cast<uintptr_t>(cursor) - 1)));
        } else {
            target->setCursor(Qt::BlankCursor);
        }
    }
    return old;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* track) {
    if (!track || !W(track->hwndTrack)) {
        return FALSE;
    }
    Reg().mouseTracked = (track->dwFlags & TME_LEAVE) ? track->hwndTrack : nullptr;
    return TRUE;
}

SHORT GetKeyState(int vk) {
    if (vk <= 0 || vk > 255) {
        return 0;
    }
    return static_cast<SHORT>((keyDown[vk] ? 0x8000 : 0) | (keyToggled[vk] ? 1 : 0));
}
SHORT GetAsyncKeyState(int vk) {
    return static_cast<SHORT>(GetKeyState(vk) & 0x8000);
}
BOOL MessageBeep(UINT) {
    QApplication::beep();
    return TRUE;
}

namespace zui {

bool SaveWindowPng(HWND hwnd, const std::wstring& path) {
    CWnd* w = CWnd::FromHandle(hwnd);
    if (!w || !w->GetWidget()) {
        return false;
    }
    const QPixmap pixmap = w->GetWidget()->grab();
    return pixmap.save(QString::fromStdWString(path), "PNG");
}

void ClearKeyStates() {
    for (bool& k : keyDown) {
        k = false;
    }
}

}  // namespace zui
