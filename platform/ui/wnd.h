#pragma once
// CWnd: a window of the layer. Every one is also a message window of the platform queue, so its
// HWND works with PostMessageW, SendMessageW, SetTimer and IsWindow; its face is a Qt widget.
//
// Messages reach WindowProc, whose default dispatch calls the On... handlers; a handler's base
// version (or Default()) runs the default processing: the control's own behaviour, then Qt's.
// Control notifications that come back to a parent (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM ...) are
// first offered to the child's OnChildNotify, as MFC reflects them.
#include <string>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/uiexport.h"
#include "platform/ui/uitypes.h"

class QWidget;
class QRect;
class CDC;
class CScrollBar;
class QPainter;
class CWnd;
namespace zui::detail {
class Bridge;
LRESULT CallWindowObject(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam, const POINT* point);
QPainter* ActivePainter(const CWnd* wnd);
}  // namespace zui::detail

class ZUI_API CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }
    // The layer's window behind a handle; null for other handles.
    static CWnd* FromHandle(HWND hwnd);
    static CWnd* FromWidget(const QWidget* widget);
    QWidget* GetWidget() const { return widget_; }

    // Creation. A className of the common controls ("Button", "Static", "Edit", "ComboBox",
    // "SysListView32", "SysTreeView32", "msctls_trackbar32", "msctls_progress32", "ScrollBar",
    // "SysTabControl32", "SysHeader32") is honoured by the matching C++ classes; any other name makes
    // a plain window. Rectangles are in the parent's client coordinates (screen for popups).
    virtual BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                          int width, int height, HWND parent, UINT id, LPVOID param = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id, LPVOID param = nullptr);
    virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                        UINT id);
    virtual BOOL DestroyWindow();
    // Called once the window is gone; self-deleting windows delete themselves here.
    virtual void PostNcDestroy() {}
    // Takes over an existing window of the layer (a template's control): this object answers its
    // messages from now on, with the control's items and state; the previous object is released.
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    BOOL SubclassWindow(HWND hwnd);
    virtual void PreSubclassWindow() {}

    // Messages.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The default processing of the message being handled.
    LRESULT Default();
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A notification sent to the parent, offered to the control first; TRUE keeps it from the parent.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr);
    BOOL KillTimer(UINT_PTR id);
    // The message being handled (MFC's GetCurrentMessage).
    const MSG* GetCurrentMessage() const;

    // Handlers, dispatched from WindowProc.
    virtual int OnCreate(CREATESTRUCTW* create);
    virtual void OnDestroy();
    virtual void OnClose();
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(CDC* dc);
    virtual void OnTimer(UINT_PTR id);
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnMove(int x, int y);
    virtual void OnShowWindow(BOOL show, UINT status);
    virtual void OnMouseMove(UINT flags, CPoint point);
    virtual void OnLButtonDown(UINT flags, CPoint point);
    virtual void OnLButtonUp(UINT flags, CPoint point);
    virtual void OnLButtonDblClk(UINT flags, CPoint point);
    virtual void OnRButtonDown(UINT flags, CPoint point);
    virtual void OnRButtonUp(UINT flags, CPoint point);
    virtual void OnRButtonDblClk(UINT flags, CPoint point);
    virtual void OnMouseLeave();
    virtual BOOL OnMouseWheel(UINT flags, short delta, CPoint screenPoint);
    virtual void OnKeyDown(UINT vk, UINT repeat, UINT flags);
    virtual void OnKeyUp(UINT vk, UINT repeat, UINT flags);
    virtual void OnChar(UINT ch, UINT repeat, UINT flags);
    virtual void OnSetFocus(CWnd* oldWnd);
    virtual void OnKillFocus(CWnd* newWnd);
    virtual LRESULT OnNcHitTest(CPoint screenPoint);
    virtual void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    virtual void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    virtual void OnDrawItem(int id, DRAWITEMSTRUCT* item);
    virtual void OnMeasureItem(int id, MEASUREITEMSTRUCT* item);
    virtual void OnCaptureChanged(CWnd* wnd);
    virtual void OnEnable(BOOL enable);

    // State and geometry.
    DWORD GetStyle() const { return style_; }
    DWORD GetExStyle() const { return exStyle_; }
    // Switching WS_CHILD and WS_POPUP moves the window between its parent and the desktop.
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
    BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags = 0);
    int GetDlgCtrlID() const { return static_cast<int>(id_); }
    int SetDlgCtrlID(int id);
    CWnd* GetParent() const;
    // A child's parent becomes the new window; null makes it a top-level window.
    CWnd* SetParent(CWnd* newParent);
    CWnd* GetOwner() const { return GetParent(); }
    CWnd* GetTopLevelParent() const;
    CWnd* GetDlgItem(int id) const;
    CWnd* GetWindow(UINT relation) const;
    std::vector<CWnd*> GetChildren() const;
    BOOL ShowWindow(int cmd);
    BOOL IsWindowVisible() const;
    BOOL IsWindowEnabled() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsIconic() const;
    BOOL IsZoomed() const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(const RECT& rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    BOOL SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
    // Window and client rectangles coincide: frames are drawn by the windows themselves.
    void GetWindowRect(RECT* rect) const;
    void GetClientRect(RECT* rect) const;
    void ClientToScreen(POINT* point) const;
    void ClientToScreen(RECT* rect) const;
    void ScreenToClient(POINT* point) const;
    void ScreenToClient(RECT* rect) const;
    void MapWindowPoints(CWnd* to, RECT* rect) const;
    void MapWindowPoints(CWnd* to, POINT* points, UINT count) const;
    void SetWindowText(const std::wstring& text);
    std::wstring GetWindowText() const;
    int GetWindowTextLength() const { return static_cast<int>(GetWindowText().size()); }
    void SetDlgItemText(int id, const std::wstring& text);
    std::wstring GetDlgItemText(int id) const;
    // The item's text as a decimal number: leading blanks skipped, a sign only when isSigned, digits
    // up to the first other character. 0 with translated FALSE when there is no item or no digit, or
    // the value does not fit (a UINT, or an int when signed).
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    // Only the region's area is repainted (null: the whole window).
    void InvalidateRgn(HRGN region, BOOL erase = TRUE);
    void UpdateWindow();
    BOOL RedrawWindow(const RECT* rect = nullptr, HRGN region = nullptr, UINT flags = RDW_INVALIDATE);
    CWnd* SetFocus();
    static CWnd* GetFocus();
    CWnd* SetCapture();
    void SetFont(HFONT font, BOOL redraw = TRUE);
    HFONT GetFont() const { return font_; }
    void BringWindowToTop();
    BOOL SetForegroundWindow();
    // The region (its own, from now on) clips the window's face and mouse input; null removes it.
    int SetWindowRgn(HRGN region, BOOL redraw);
    BOOL CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = MB_OK);
    // The framework's tool tips: while enabled, a resting mouse asks OnToolHitTest for a tool and, for
    // a text given as LPSTR_TEXTCALLBACKW, this window for it with TTN_NEEDTEXTW (the message's point
    // is the mouse's). A text given directly must come from malloc: the framework frees it, as MFC's
    // does. The default hit test names the child window under the point.
    BOOL EnableToolTips(BOOL enable = TRUE);
    virtual INT_PTR OnToolHitTest(CPoint point, TOOLINFOW* info) const;
    // The window's own scroll bars (SB_HORZ, SB_VERT) keep their range, page and position for the
    // window to draw by; SB_CTL goes to a scroll-bar control.
    int SetScrollInfo(int bar, SCROLLINFO* info, BOOL redraw = TRUE);
    BOOL GetScrollInfo(int bar, SCROLLINFO* info, UINT mask = SIF_ALL) const;
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);
    int GetScrollPos(int bar) const;
    void SetScrollRange(int bar, int min, int max, BOOL redraw = TRUE);
    void GetScrollRange(int bar, int* min, int* max) const;

protected:
    // Builds the face of the window; controls give their own widget.
    virtual QWidget* CreateWidget(QWidget* parent);
    // Moves the state of the object that owned the window before (SubclassWindow).
    virtual void TakeOver(CWnd* previous);
    // The window's own class name as created ("Button" ...).
    const std::wstring& ClassName() const { return className_; }
    void SetStyleBits(DWORD style) { style_ = style; }
    // Sends a notification to the parent: WM_COMMAND with the code, or WM_NOTIFY with the record.
    LRESULT NotifyParentCommand(UINT code);
    LRESULT NotifyParent(NMHDR* header, UINT code);
    // Marks that the default processing of the current input or paint event should let Qt's own
    // handling run; controls that draw or edit through Qt widgets rely on it.
    void AllowNativeHandling();
    // Input that lands on an inner widget (an item view's viewport) belongs to this window.
    void WatchInnerWidget(QWidget* inner);
    // Set by controls whose face is a Qt widget with its own behaviour, run as default processing.
    bool nativeWidget_ = false;
    // Made by a dialog template: deleted when a C++ object subclasses it or the window goes.
    bool autoDelete_ = false;
    friend class zui::detail::Bridge;
    friend class CDialog;
    friend LRESULT zui::detail::CallWindowObject(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam,
                                                 const POINT* point);
    friend QPainter* zui::detail::ActivePainter(const CWnd* wnd);

private:
    void ApplyWindowFlags();
    // A top-level window without a sizing border (WS_THICKFRAME) holds the size the program gave
    // it: the window manager is told that one size while the window is not maximised.
    void ApplySizeHints();
    // The program's placing of the widget, which such a window then holds.
    void SetWidgetGeometry(const QRect& geometry);
    void TearDown();

    QWidget* widget_ = nullptr;
    zui::detail::Bridge* bridge_ = nullptr;
    DWORD style_ = 0;
    DWORD exStyle_ = 0;
    UINT id_ = 0;
    HWND parent_ = nullptr;
    HFONT font_ = nullptr;
    std::wstring className_;
    std::wstring text_;
    // Messages being handled, innermost last. A message sent without a point gets the cursor's
    // when asked for it: reading it is a round trip to the display server, and few handlers ask.
    struct Handled {
        MSG msg;
        bool pointed;
    };
    mutable std::vector<Handled> current_;
    SCROLLINFO scroll_[2] = {{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0},
                             {sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0}};
    bool destroying_ = false;
    bool tearingDown_ = false;
    bool inDestructor_ = false;
    bool toolTips_ = false;
};

// A window driven by a Win32 window procedure instead of C++ handlers, for code written against
// registered window classes: the procedure gets every message, its DefWindowProcW ends in the
// platform's default, and the object deletes itself when the window goes (also by ::DestroyWindow).
class ZUI_API CProcWnd : public CWnd {
public:
    explicit CProcWnd(WNDPROC proc);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

private:
    WNDPROC proc_;
};

namespace zui {
// Creates a CProcWnd: a shown or hidden, child or popup window with a face, unlike the platform's
// CreateWindowExW whose windows have none. WM_CREATE reaches the procedure with its CREATESTRUCTW.
ZUI_API HWND CreateProcWindow(DWORD exStyle, WNDPROC proc, LPCWSTR windowName, DWORD style, int x, int y,
                              int width, int height, HWND parent, UINT id, LPVOID param);
}  // namespace zui

// Win32 calls over the layer's windows. On handles of plain message windows they answer as on a
// hidden window (FALSE, empty rectangles).
ZUI_API BOOL ShowWindow(HWND hwnd, int cmd);
ZUI_API BOOL IsWindowVisible(HWND hwnd);
ZUI_API BOOL EnableWindow(HWND hwnd, BOOL enable);
ZUI_API BOOL IsWindowEnabled(HWND hwnd);
ZUI_API BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
ZUI_API BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
ZUI_API BOOL GetWindowRect(HWND hwnd, RECT* rect);
ZUI_API BOOL GetClientRect(HWND hwnd, RECT* rect);
ZUI_API BOOL ClientToScreen(HWND hwnd, POINT* point);
ZUI_API BOOL ScreenToClient(HWND hwnd, POINT* point);
ZUI_API int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
ZUI_API HWND GetParent(HWND hwnd);
ZUI_API HWND SetParent(HWND child, HWND newParent);
ZUI_API HWND GetDlgItem(HWND dialog, int id);
ZUI_API int GetDlgCtrlID(HWND hwnd);
ZUI_API HWND GetFocus();
ZUI_API HWND SetFocus(HWND hwnd);
ZUI_API HWND GetActiveWindow();
// Activates the window's top-level window (a hidden one stays as it is: Qt activates only shown
// windows); answers the window active before. Qt reports the change later, with WM_ACTIVATE.
ZUI_API HWND SetActiveWindow(HWND hwnd);
ZUI_API HWND GetForegroundWindow();
ZUI_API BOOL SetForegroundWindow(HWND hwnd);
// The capture is logical: the owner gets the mouse messages wherever the mouse is, also while it is
// hidden (an overlay that captured keeps receiving them).
ZUI_API HWND SetCapture(HWND hwnd);
ZUI_API BOOL ReleaseCapture();
ZUI_API HWND GetCapture();
// The deepest visible, enabled window of the layer under a screen point.
ZUI_API HWND WindowFromPoint(POINT point);
ZUI_API HWND ChildWindowFromPoint(HWND parent, POINT clientPoint);
ZUI_API BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
ZUI_API BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
ZUI_API BOOL UpdateWindow(HWND hwnd);
ZUI_API BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
ZUI_API int GetWindowTextW(HWND hwnd, LPWSTR buffer, int count);
ZUI_API LONG GetWindowLongW(HWND hwnd, int index);
ZUI_API LONG SetWindowLongW(HWND hwnd, int index, LONG value);
ZUI_API BOOL IsChild(HWND parent, HWND hwnd);
ZUI_API int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
ZUI_API BOOL GetCursorPos(POINT* point);
ZUI_API BOOL SetCursorPos(int x, int y);
// A null instance names a system cursor; the program's instance a cursor of its resources
// (cursor_N.png), null when there is none.
ZUI_API HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
// The program's instance and an integer id name an icon of its resources (icon_N.png); null for
// any other. WM_SETICON (ICON_BIG or ICON_SMALL) gives a window its icon and answers the one before.
ZUI_API HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
// Sets the shape of the window under the mouse (or of the capture owner).
ZUI_API HCURSOR SetCursor(HCURSOR cursor);
// The cursor last set.
ZUI_API HCURSOR GetCursor();
ZUI_API BOOL TrackMouseEvent(TRACKMOUSEEVENT* track);
// Bit 0x8000 while the key is down, bit 1 toggled. The table is fed by the key and mouse events of
// the layer's windows and cleared when the application loses the focus.
ZUI_API SHORT GetKeyState(int vk);
ZUI_API SHORT GetAsyncKeyState(int vk);
ZUI_API BOOL MessageBeep(UINT type);
ZUI_API int SetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info, BOOL redraw);
ZUI_API BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);

namespace zui {
// A library's own cursor, ":/<module>/cursor_<id>.png" of its Qt resources (hot spot in the middle),
// kept apart from its host's as its dialog templates are; null when there is none.
ZUI_API HCURSOR LoadModuleCursor(const std::wstring& module, UINT id);
// Renders a window (and its children) into a PNG file; false when the window or file fails.
ZUI_API bool SaveWindowPng(HWND hwnd, const std::wstring& path);
// Forgets every key and button held down (the application lost the focus).
ZUI_API void ClearKeyStates();
}  // namespace zui
