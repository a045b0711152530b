#pragma once
// The link between a window's Qt widget and its CWnd (internal to the layer): Qt's events become
// window messages, and Default() hands the event back to the widget's own handling.
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/ui/uitypes.h"

class CWnd;
class QPainter;

namespace zui::detail {

// The picture of a program icon handle; empty for any other.
QIcon IconOf(HICON icon);

// Makes the thread's framework tool tip (zui::GetFrameworkToolTip) unless it exists.
void MakeFrameworkToolTip();

// Asks for the top-level widget's window to become the active one. Hiding the active window can
// leave Qt's window side naming a window active that its widget side no longer counts as active;
// such a window is made active on the widget side at once. A disabled window does not take the
// keyboard: the window in front of it (EnabledFront) is raised and activated instead.
void ActivateWindow(QWidget* top);

// The windows a top-level window owns are the top-level widgets whose parent it is (a popup of the
// layer made with it as parent, a message box or picker made for it). Windows stacks an owned window
// above its owner and lets it keep its own enabled state; Qt does neither by itself.
//
// Where the input to a disabled top-level window goes instead: the newest shown window it owns that
// is enabled, looked for down the chain of owned windows (a dialog over a dialog); null when none.
QWidget* EnabledFront(QWidget* top);
// Raises the shown windows the top-level window owns above it, oldest first (each raise does the
// same for the windows it owns in turn).
void RaiseOwnedWindows(QWidget* top);
// A dialog of Qt's own (a picker) under a box of Qt's own (a folder that was not found) takes the
// activation back when the box ends: without a window manager nothing would, and the keyboard would
// go to no window.
void ActivateAfterOwnBoxes(QWidget* dialog);
// Enables or disables the widget as its window's own state; the windows it owns keep theirs.
void SetWidgetEnabled(QWidget* widget, bool enable);
// Qt disables the windows below a widget with it (and makes a window disabled when its parent is):
// those that were not disabled themselves are enabled again.
void KeepOwnedWindowsEnabled(QWidget* widget);
// The layer's window whose face is exactly this widget; null for an inner or foreign widget.
CWnd* WindowOfWidget(const QWidget* widget);

// The owner of a modal window for its run, as Windows treats it: the window given, else the window
// the operator is using (the active one, else the one brought forward last); when that window is
// disabled under a modal window of its own, the window in front of it, at any depth (the box a
// dialog asks for belongs to that dialog, whichever window the call names). The window in front may
// be a system window of Qt's own that the layer shows (a message box), which has no CWnd. Disable()
// disables the owner's top-level window while the modal window runs (a system window so disabled
// refuses a close request and the activation as the layer's windows do, and the window in front of
// it comes forward); the end enables it again when Disable() did, and gives the activation and the
// keyboard focus back to it (else to the window active before).
class ModalOwner {
public:
    explicit ModalOwner(CWnd* given);
    ~ModalOwner();
    ModalOwner(const ModalOwner&) = delete;
    ModalOwner& operator=(const ModalOwner&) = delete;

    // The layer's window that owns the modal window; null when none does or a system window does.
    CWnd* Window() const;
    // The owner's top-level widget: the parent of a modal window of Qt's own.
    QWidget* TopWidget() const;
    void Disable();
    // Enables the owner again when Disable() disabled it (the end does too): before the modal window
    // goes, so that the owner can take the activation.
    void Enable();

private:
    HWND owner_ = nullptr;
    QPointer<QWidget> top_;
    HWND disabled_ = nullptr;
    QPointer<QWidget> disabledSystem_;
    std::unique_ptr<QObject> refusal_;
    HWND active_ = nullptr;
    HWND focus_ = nullptr;
};

// The WM_SIZE type of a widget's window state.
inline WPARAM SizeType(const QWidget* widget) {
    if (widget->isMinimized())
        return SIZE_MINIMIZED;
    return widget->isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
}

class Bridge : public QObject {
public:
    Bridge(CWnd* wnd, QWidget* widget);
    ~Bridge() override;

    // Also watch an inner widget (an item view's viewport) whose input belongs to the window; the
    // inner widget keeps its own handling when the window's default processing runs.
    void WatchInner(QWidget* inner);
    // Runs the widget's own handling of the event being delivered, once.
    void RunNative();
    QPainter* Painter();
    bool Painting() const { return painting_; }
    void Detach() { wnd_ = nullptr; }
    void Retarget(CWnd* wnd) { wnd_ = wnd; }
    bool Dispatching() const { return depth_ > 0; }
    SIZE lastSize{-1, -1};
    WPARAM lastSizeType = SIZE_RESTORED;
    POINT lastPos{-100000, -100000};
    // The size the program last gave the window while it was not maximised (CWnd::ApplySizeHints).
    QSize heldSize;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OnMouse(QWidget* source, QEvent* event);
    bool OnKey(QEvent* event);
    bool OnPaint(QEvent* event);
    bool OnToolTip(QEvent* event);
    // A disabled top-level window takes no input; a press of a button or a key there brings forward
    // the window in front of it (its modal dialog), as Windows does.
    bool RefusedByWindow(QEvent* event);
    void OnActivation(bool active);
    LRESULT Deliver(UINT message, WPARAM wParam, LPARAM lParam);

    CWnd* wnd_;
    QPointer<QWidget> widget_;
    QPointer<QWidget> inner_;
    QEvent* event_ = nullptr;  // being delivered
    QObject* eventTarget_ = nullptr;
    bool nativeDone_ = false;
    bool nativeDeferred_ = false;  // inner widget: let Qt continue after the filter
    // A key that types text: Qt's own typing runs with WM_CHAR (as an edit types on Windows), so a
    // window procedure that swallows the character keeps it out of the control.
    bool typingPending_ = false;
    bool painting_ = false;
    QPainter* painter_ = nullptr;
    QRegion paintRegion_;
    int depth_ = 0;
    bool dragging_ = false;
    QPoint dragOffset_;
};

// The layer's windows and the mouse state, owned by the user-interface thread.
struct Registry {
    std::unordered_map<HWND, CWnd*> byHandle;
    std::map<uint64_t, CWnd*> ordered;
    std::unordered_map<const CWnd*, uint64_t> seqOf;
    uint64_t nextSeq = 1;
    HWND capture = nullptr;
    HWND mouseTracked = nullptr;
    // The top-level window activated last: WM_ACTIVATE names it to the next one.
    HWND active = nullptr;
    QPointer<QWidget> lastMouseWidget;
    // The top-level window the operator or the program brought forward last: pressed with the mouse
    // or asked to become active. Qt learns of an activation later, on the X server's word.
    QPointer<QWidget> forward;
    // A dialog run over a system window of Qt's own (a message box), which has no CWnd to be the
    // dialog's owner, has that window as its widget's parent all the same.
    std::unordered_map<const CWnd*, QPointer<QWidget>> systemOwners;
};
Registry& Reg();
bool KeyDown(int vk);
bool KeyToggled(int vk);

// Every message to a window of the layer, with the current-message bookkeeping Default() needs.
// Delivers a message to the window: to a procedure set over it with GWLP_WNDPROC when there is one,
// else to the object (CallWindowObject).
LRESULT CallWindow(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam, const POINT* point = nullptr);
// The object's own handling: WindowProc with the message as the current one.
LRESULT CallWindowObject(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam, const POINT* point = nullptr);
// The procedure the platform calls for the layer's windows while nothing is set over them.
WNDPROC ObjectWindowProc();
// Key table.
void NoteKey(int vk, bool down);
int VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);
UINT MouseKeyFlags();
// The layer's windows in creation order (for enumeration and hit tests).
std::vector<CWnd*> AllWindows();
uint64_t CreationSeq(const CWnd* wnd);

}  // namespace zui::detail
