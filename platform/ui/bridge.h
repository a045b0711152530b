#pragma once
// The link between a window's Qt widget and its CWnd (internal to the layer): Qt's events become
// window messages, and Default() hands the event back to the widget's own handling.
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <map>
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
// such a window is made active on the widget side at once.
void ActivateWindow(QWidget* top);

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
