// Windows: message-window handles, geometry and mapping, child and popup styles, destruction,
// capture, key state, translated input, caption dragging and regions.
#include <QCoreApplication>
#include <QFocusEvent>
#include <QImage>
#include <QPixmap>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/lasterror.h"
#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"
#include "platform/ui/hotkey.h"
#include "platform/ui/tests/uitest.h"
#include "platform/ui/uiloop.h"
#include "platform/ui/wnd.h"

namespace {

// Drives windows with synthetic Qt events and Win32 calls and checks what each side reports. A
// recording window keeps two logs: MSGs as they pass through PreTranslateMessage and selected
// messages as they reach WindowProc. SendMouse delivers an event synchronously, so its effect can
// be checked on the next statement, while posted messages, timers and activation need a message
// loop or PumpUntil. Procedures that are plain functions report through globals, which a test sets
// or clears before it relies on them. Several tests clear the logs after set-up, so that they
// compare just the messages of the step under test.
struct Recorder : CWnd {
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SIZE || message == WM_MOVE || message == WM_DESTROY || message == WM_LBUTTONDOWN ||
            message == WM_MOUSEMOVE || message == WM_TIMER || message == WM_APP) {
            seen.push_back({message, wParam, lParam});
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    BOOL PreTranslateMessage(MSG* msg) override {
        // Copies the MSG, since the pointer belongs to the caller. Returning FALSE lets the
        // message go on to its window, so one click can show up in both logs.
        translated.push_back(*msg);
        return FALSE;
    }
    LRESULT OnNcHitTest(CPoint screen) override {
        CPoint client = screen;
        ScreenToClient(&client);
        // A height of 0 turns the made-up caption off. With 20, client rows up to 19 count as
        // caption, and a press there starts a drag instead of a client click.
        return captionHeight && client.y < captionHeight ? HTCAPTION : CWnd::OnNcHitTest(screen);
    }
    struct Seen {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Seen> seen;
    std::vector<MSG> translated;
    int captionHeight = 0;
    bool Saw(UINT message) const {
        for (const Seen& s : seen) {
            if (s.message == message)
                return true;
        }
        return false;
    }
};

// Sends one mouse event at a widget-local point. A release reports no button as still held, while
// a press or a move reports `button` as down, as Qt does.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint local, Qt::MouseButton button = Qt::LeftButton) {
    const QPoint global = widget->mapToGlobal(local);
    QMouseEvent event(type, local, global, button, type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

TEST(WindowTest, HandlesAreMessageWindowsAndDieWithTheirWindow) {
    Recorder popup;
    ASSERT_TRUE(popup.CreateEx(0, L"Popup", L"Title", WS_POPUP, 100, 50, 200, 100, nullptr, 0));
    // On the heap, so that the object outlives its window: its log is read after the parent's
    // destruction, and then the test deletes it.
    Recorder* child = new Recorder;
    ASSERT_TRUE(child->CreateEx(0, L"Child", L"", WS_CHILD | WS_VISIBLE, 10, 20, 30, 40, popup.m_hWnd, 9));
    HWND childHandle = child->m_hWnd;
    EXPECT_TRUE(IsWindow(popup.m_hWnd));
    EXPECT_EQ(GetDlgItem(popup.m_hWnd, 9), childHandle);
    EXPECT_EQ(GetParent(childHandle), popup.m_hWnd);
    // Nothing pumps this message, so it is still queued when the window is destroyed. The last
    // check of the test relies on that.
    EXPECT_TRUE(PostMessageW(childHandle, WM_APP, 1, 2));
    EXPECT_EQ(popup.GetWindowText(), L"Title");

    // Geometry: the child's client origin on screen is its parent's plus its position.
    POINT p{0, 0};
    ClientToScreen(childHandle, &p);
    // The popup has no frame, so its client origin is (100, 50). The child's offset (10, 20) gives
    // (110, 70).
    EXPECT_EQ(p.x, 110);
    EXPECT_EQ(p.y, 70);
    CRect r;
    child->GetWindowRect(&r);
    popup.ScreenToClient(&r);
    // Left and top are the child's position; right is 10 + 30 and bottom is 20 + 40.
    EXPECT_EQ(r, CRect(10, 20, 40, 60));
    POINT points[] = {{0, 0}};
    MapWindowPoints(childHandle, popup.m_hWnd, points, 1);
    EXPECT_EQ(points[0].x, 10);

    // Hidden windows hear of their moves and sizes at once.
    popup.seen.clear();
    popup.MoveWindow(120, 60, 220, 110);
    ASSERT_EQ(popup.seen.size(), 2u);
    EXPECT_EQ(popup.seen[0].message, static_cast<UINT>(WM_MOVE));
    EXPECT_EQ(popup.seen[1].message, static_cast<UINT>(WM_SIZE));
    EXPECT_EQ(popup.seen[1].lParam, MAKELPARAM(220, 110));
    // The zeros for the position are ignored because of SWP_NOMOVE, and the size equals the
    // current one, so no message may follow.
    popup.SetWindowPos(HWND_TOP, 0, 0, 220, 110, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(popup.seen.size(), 2u);  // nothing changed, nothing said

    // Destroying the parent destroys the child first-hand (WM_DESTROY) and discards its posts.
    popup.DestroyWindow();
    EXPECT_TRUE(child->Saw(WM_DESTROY));
    delete child;
    EXPECT_FALSE(IsWindow(childHandle));
    EXPECT_EQ(CWnd::FromHandle(childHandle), nullptr);
    // The old handle serves as a filter here: a message posted to a dead window must not come out
    // of the queue.
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, childHandle, 0, 0, PM_NOREMOVE));
}

// A child that destroys a sibling while it goes (a video session taking its render window along)
// leaves the parent's destruction walking only live windows.
TEST(WindowTest, AChildTakingASiblingAlongLeavesTheParentsDestructionSound) {
    struct Taker : CWnd {
        HWND sibling = nullptr;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            // The member is cleared before the call, so another WM_DESTROY would find null and not
            // destroy the sibling twice.
            if (message == WM_DESTROY && sibling != nullptr)
                ::DestroyWindow(std::exchange(sibling, nullptr));
            return CWnd::WindowProc(message, wParam, lParam);
        }
    };
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, L"Parent", L"", WS_POPUP, 0, 0, 100, 100, nullptr, 0));
    Taker taker;
    ASSERT_TRUE(taker.CreateEx(0, L"Taker", L"", WS_CHILD, 0, 0, 10, 10, parent.m_hWnd, 1));
    // Made after the taker, so the parent's walk meets it after the taker has destroyed it.
    taker.sibling =
        zui::CreateProcWindow(0, &DefWindowProcW, L"", WS_CHILD, 10, 10, 10, 10, parent.m_hWnd, 2, nullptr);
    ASSERT_NE(taker.sibling, nullptr);
    // A copy of the handle, because the taker sets its own member to null while it is being
    // destroyed.
    const HWND sibling = taker.sibling;
    parent.DestroyWindow();
    EXPECT_EQ(taker.m_hWnd, nullptr);
    EXPECT_FALSE(IsWindow(sibling));
}

TEST(WindowTest, ChildAndPopupStylesSwitchAndParentsChange) {
    CWnd host, child;
    ASSERT_TRUE(host.CreateEx(0, L"Host", L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0));
    ASSERT_TRUE(child.CreateEx(0, L"Child", L"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, host.m_hWnd, 1));
    EXPECT_FALSE(child.GetWidget()->isWindow());
    // The first argument holds the bits to remove and the second those to add. The switch has to
    // make the widget a top-level one without hiding it.
    child.ModifyStyle(WS_CHILD, WS_POPUP);
    EXPECT_TRUE(child.GetWidget()->isWindow());
    EXPECT_TRUE(child.IsWindowVisible());
    EXPECT_EQ(host.GetDlgItem(1), nullptr);  // no longer a child
    child.ModifyStyle(WS_POPUP, WS_CHILD);
    EXPECT_FALSE(child.GetWidget()->isWindow());
    // Back as a child, it is found under its old id 1 and under the same parent.
    EXPECT_EQ(host.GetDlgItem(1), &child);

    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, L"Other", L"", WS_POPUP | WS_VISIBLE, 400, 0, 100, 100, nullptr, 0));
    // SetParent returns the former parent, which shows that `host` was still the parent after both
    // style changes.
    EXPECT_EQ(child.SetParent(&other), &host);
    EXPECT_EQ(other.GetDlgItem(1), &child);
    EXPECT_EQ(child.GetWidget()->parentWidget(), other.GetWidget());
    EXPECT_TRUE(child.IsWindowVisible());
    child.ShowWindow(SW_HIDE);
    EXPECT_FALSE(child.IsWindowVisible());
    // The result tells whether the window was disabled before the call. It was enabled, so FALSE
    // is right and not a failure.
    EXPECT_FALSE(child.EnableWindow(FALSE));
    EXPECT_FALSE(child.IsWindowEnabled());
}

TEST(WindowTest, WindowFromPointFindsTheDeepestVisibleWindowInsideItsRegion) {
    CWnd host, child, hidden;
    ASSERT_TRUE(host.CreateEx(0, L"Host", L"", WS_POPUP | WS_VISIBLE, 1000, 500, 200, 100, nullptr, 0));
    ASSERT_TRUE(child.CreateEx(0, L"Child", L"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, host.m_hWnd, 1));
    // Covers the same square as `child` and is created after it, so a search that ignored
    // visibility would find this one.
    ASSERT_TRUE(hidden.CreateEx(0, L"Hidden", L"", WS_CHILD, 10, 10, 50, 50, host.m_hWnd, 2));
    // The child covers x 1010 to 1059 and y 510 to 559 on screen, so this point is inside it. The
    // next one, (1150, 550), falls on the host alone.
    EXPECT_EQ(WindowFromPoint(POINT{1020, 520}), child.m_hWnd);
    EXPECT_EQ(WindowFromPoint(POINT{1150, 550}), host.m_hWnd);
    // Unlike WindowFromPoint, ChildWindowFromPoint does not pass over hidden children.
    EXPECT_EQ(ChildWindowFromPoint(host.m_hWnd, POINT{20, 20}), hidden.m_hWnd);
    // The point is in the parent's client coordinates. No child covers x = 150, so the answer is
    // the parent itself.
    EXPECT_EQ(ChildWindowFromPoint(host.m_hWnd, POINT{150, 20}), host.m_hWnd);
    EXPECT_EQ(WindowFromPoint(POINT{5, 5}), nullptr);
    // A region clips the window for the mouse as for painting.
    host.SetWindowRgn(CreateRectRgn(100, 0, 200, 100), FALSE);
    // The region keeps the host's columns 100 to 199. This point is at host column 20, so it is
    // cut off together with the child there, while (1150, 550) is at column 150 and stays inside.
    // The region belongs to the window once set, so the test does not delete it.
    EXPECT_EQ(WindowFromPoint(POINT{1020, 520}), nullptr);
    EXPECT_EQ(WindowFromPoint(POINT{1150, 550}), host.m_hWnd);
}

TEST(WindowTest, HiddenCaptureOwnerGetsTheMouseInItsOwnCoordinates) {
    Recorder host, overlay;
    ASSERT_TRUE(host.CreateEx(0, L"Host", L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0));
    ASSERT_TRUE(overlay.CreateEx(0, L"Overlay", L"", WS_POPUP, 100, 100, 50, 50, nullptr, 0));
    // The result is the window that held the capture before, and there was none.
    EXPECT_EQ(SetCapture(overlay.m_hWnd), nullptr);
    EXPECT_EQ(GetCapture(), overlay.m_hWnd);
    SendMouse(host.GetWidget(), QEvent::MouseButtonPress, QPoint(120, 130));
    EXPECT_FALSE(host.Saw(WM_LBUTTONDOWN));
    ASSERT_TRUE(overlay.Saw(WM_LBUTTONDOWN));
    // The press at (120, 130) in the host is the same screen point, since the host sits at the
    // origin. Less the overlay's position (100, 100) that is (20, 30).
    EXPECT_EQ(overlay.seen.back().lParam, MAKELPARAM(20, 30));
    EXPECT_TRUE(overlay.seen.back().wParam & MK_LBUTTON);
    EXPECT_TRUE(GetKeyState(VK_LBUTTON) & 0x8000);
    // Released between press and release, so the button comes up over another window than the one
    // that got the press. The key state has to be cleared all the same.
    ReleaseCapture();
    SendMouse(host.GetWidget(), QEvent::MouseButtonRelease, QPoint(120, 130));
    EXPECT_FALSE(GetKeyState(VK_LBUTTON) & 0x8000);
    SendMouse(host.GetWidget(), QEvent::MouseButtonPress, QPoint(5, 6));
    EXPECT_TRUE(host.Saw(WM_LBUTTONDOWN));
    // Lets the button up again, so that no held button is left behind in the key state for later
    // tests.
    SendMouse(host.GetWidget(), QEvent::MouseButtonRelease, QPoint(5, 6));
}

// A plain message window (an overlay manager's hidden window) may hold the capture as well.
std::vector<UINT> g_plainMessages;
// A window procedure is a plain function and gets no pointer to the test, so it reports through
// the global list.
LRESULT CALLBACK PlainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_CAPTURECHANGED)
        g_plainMessages.push_back(message);
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(WindowTest, PlainWindowCaptureOwnerGetsTheMouse) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &PlainProcedure;
    windowClass.lpszClassName = L"zui-test plain capture";
    RegisterClassW(&windowClass);
    HWND plain = CreateWindowExW(0, windowClass.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    Recorder host;
    ASSERT_TRUE(host.CreateEx(0, L"Host", L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0));
    // Emptied after both windows exist, so that the exact comparison below covers the capture
    // alone.
    g_plainMessages.clear();
    SetCapture(plain);
    EXPECT_EQ(GetCapture(), plain);
    SendMouse(host.GetWidget(), QEvent::MouseButtonPress, QPoint(20, 30));
    SendMouse(host.GetWidget(), QEvent::MouseButtonRelease, QPoint(20, 30));
    EXPECT_FALSE(host.Saw(WM_LBUTTONDOWN));
    ReleaseCapture();
    // Nothing is pumped after ReleaseCapture, so WM_CAPTURECHANGED has to arrive during that call,
    // after the two button messages.
    EXPECT_EQ(g_plainMessages, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_CAPTURECHANGED}));
    DestroyWindow(plain);
    UnregisterClassW(windowClass.lpszClassName, nullptr);
}

TEST(WindowTest, KeysAndWheelArriveWithWin32ParametersAndKeyStateClearsOnFocusLoss) {
    Recorder host;
    ASSERT_TRUE(host.CreateEx(0, L"Host", L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(host.GetWidget(), &press);
    EXPECT_TRUE(GetKeyState('A') & 0x8000);
    ASSERT_FALSE(host.translated.empty());
    EXPECT_EQ(host.translated.back().message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(host.translated.back().wParam, static_cast<WPARAM>('A'));
    EXPECT_EQ(host.translated.back().lParam & 0xFFFF, 1);  // repeat count

    const QPoint local(30, 40);
    // An angle delta of -120 is one notch towards the user. The pixel delta is left empty, as a
    // plain wheel gives none.
    QWheelEvent wheel(local, host.GetWidget()->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(host.GetWidget(), &wheel);
    // Refers into the vector, so it is valid just until another message is recorded. The checks
    // below come before the next event is sent.
    const MSG& w = host.translated.back();
    EXPECT_EQ(w.message, static_cast<UINT>(WM_MOUSEWHEEL));
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(w.wParam), -120);
    // Wheel messages carry screen coordinates, unlike button messages, whose point is relative to
    // the client area.
    EXPECT_EQ(GET_X_LPARAM(w.lParam), host.GetWidget()->mapToGlobal(local).x());

    // Losing the application's focus forgets the keys that were down.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    // No key release was sent, so the cleared state can come from the focus loss alone.
    QCoreApplication::sendEvent(host.GetWidget(), &out);
    EXPECT_FALSE(GetKeyState('A') & 0x8000);
}

TEST(WindowTest, MouseLeaveComesOnceAfterTrackMouseEvent) {
    struct Leaver : CWnd {
        void OnMouseLeave() override { ++leaves; }
        int leaves = 0;
    };
    Leaver w;
    ASSERT_TRUE(w.CreateEx(0, L"Leaver", L"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, 0));
    EXPECT_TRUE(w.GetWidget()->hasMouseTracking());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w.GetWidget(), &leave);
    EXPECT_EQ(w.leaves, 0);  // not asked for
    // One request structure is reused for each later call, because a request is spent by the leave
    // it reports.
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, w.m_hWnd, 0};
    ASSERT_TRUE(TrackMouseEvent(&track));
    QCoreApplication::sendEvent(w.GetWidget(), &leave);
    QCoreApplication::sendEvent(w.GetWidget(), &leave);
    // Two leave events but one request, so the second event finds no tracking and is not reported.
    EXPECT_EQ(w.leaves, 1);
    // A cancel for another window leaves the tracking on; the window's own ends it.
    Leaver other;
    ASSERT_TRUE(other.CreateEx(0, L"Leaver", L"", WS_POPUP | WS_VISIBLE, 60, 0, 50, 50, nullptr, 0));
    // Tracking is requested anew each round. The first cancel names `other`, so the leave still
    // counts and makes 2; the second names the window itself, so its leave goes unreported and the
    // count stays at 2.
    for (HWND cancelled : {other.m_hWnd, w.m_hWnd}) {
        ASSERT_TRUE(TrackMouseEvent(&track));
        TRACKMOUSEEVENT cancel{sizeof(cancel), TME_LEAVE | TME_CANCEL, cancelled, 0};
        ASSERT_TRUE(TrackMouseEvent(&cancel));
        QCoreApplication::sendEvent(w.GetWidget(), &leave);
    }
    EXPECT_EQ(w.leaves, 2);
}

TEST(WindowTest, CaptionlessPopupDragsByItsHitTestCaption) {
    Recorder popup;
    // With this height the press at y = 5 hits the caption, and the later one at y = 50 hits the
    // client area.
    popup.captionHeight = 20;
    ASSERT_TRUE(popup.CreateEx(0, L"Popup", L"", WS_POPUP | WS_VISIBLE, 200, 200, 100, 80, nullptr, 0));
    SendMouse(popup.GetWidget(), QEvent::MouseButtonPress, QPoint(10, 5));
    SendMouse(popup.GetWidget(), QEvent::MouseMove, QPoint(40, 45));
    SendMouse(popup.GetWidget(), QEvent::MouseButtonRelease, QPoint(40, 45));
    CRect r;
    popup.GetWindowRect(&r);
    // The pointer went from (10, 5) to (40, 45), which is 30 across and 40 down, so the corner
    // moves from (200, 200) to (230, 240).
    EXPECT_EQ(r.TopLeft(), CPoint(230, 240));
    EXPECT_FALSE(popup.Saw(WM_LBUTTONDOWN));  // the caption took the press
    SendMouse(popup.GetWidget(), QEvent::MouseButtonPress, QPoint(10, 50));
    SendMouse(popup.GetWidget(), QEvent::MouseButtonRelease, QPoint(10, 50));
    EXPECT_TRUE(popup.Saw(WM_LBUTTONDOWN));
    // The second press was in the client area and must not have moved the window.
    popup.GetWindowRect(&r);
    EXPECT_EQ(r.TopLeft(), CPoint(230, 240));
}

}  // namespace

namespace {

// Under the virtual clock a one-minute window timer fires as soon as the clock is moved, inside
// Qt's loop.
TEST(WindowTest, WindowTimersFollowTheVirtualClockInQtsLoop) {
    // Time stands at 1000 until it is advanced by hand, so the test does not wait a real minute.
    zplat::VirtualClock clock(1000);
    struct Timed : CWnd {
        void OnTimer(UINT_PTR id) override {
            // Takes the time before ending the timer and the loop. The exit code 3 then tells that
            // the loop ended from here.
            fired = GetTickCount();
            KillTimer(id);
            PostQuitMessage(3);
        }
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_APP) {
                // The clock moves while the loop is already running, so the loop itself has to
                // notice that the timer has become due.
                zplat::AdvanceVirtualClock(60000);
                return 0;
            }
            return CWnd::WindowProc(message, wParam, lParam);
        }
        DWORD fired = 0;
    } timed;
    ASSERT_TRUE(timed.CreateEx(0, L"Timed", L"", WS_POPUP, 0, 0, 10, 10, nullptr, 0));
    timed.SetTimer(1, 60000);
    // Posted after SetTimer, so the timer is set at 1000 and due at 61000, the moment reached when
    // the handler adds 60000.
    timed.PostMessage(WM_APP);
    EXPECT_EQ(zui::RunMessageLoop(), 3);
    EXPECT_EQ(timed.fired, 61000u);
}

}  // namespace

namespace {

TEST(HotKeyTest, RegisteredCombinationPostsToAHiddenMessageWindow) {
    struct Hidden : CWnd {
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_HOTKEY) {
                hotkeys.push_back({wParam, lParam});
                // Ends the loop at the first hot key. If the combination did not post one, the
                // loop below would not return.
                PostQuitMessage(0);
                return 0;
            }
            return CWnd::WindowProc(message, wParam, lParam);
        }
        std::vector<std::pair<WPARAM, LPARAM>> hotkeys;
    } hidden;
    ASSERT_TRUE(hidden.CreateEx(0, L"HotKeys", L"", WS_POPUP, 0, 0, 1, 1, nullptr, 0));
    CWnd focus;
    ASSERT_TRUE(focus.CreateEx(0, L"Focus", L"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, 0));
    ASSERT_TRUE(RegisterHotKey(hidden.m_hWnd, 3, MOD_CONTROL | MOD_SHIFT, 'K'));
    // The combination is taken as a whole: neither another window nor another id makes it free
    // again.
    EXPECT_FALSE(RegisterHotKey(focus.m_hWnd, 4, MOD_CONTROL | MOD_SHIFT, 'K'));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HOTKEY_ALREADY_REGISTERED));

    // Control without Shift. It comes before the real combination, so a wrong match would make the
    // list hold something other than the single expected entry.
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier);
    QCoreApplication::sendEvent(focus.GetWidget(), &plain);  // not the combination
    QKeyEvent hot(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::sendEvent(focus.GetWidget(), &hot);
    // The hot key is posted and not sent, so it reaches the hidden window when the loop runs.
    EXPECT_EQ(zui::RunMessageLoop(), 0);
    ASSERT_EQ(hidden.hotkeys.size(), 1u);
    EXPECT_EQ(hidden.hotkeys[0].first, 3u);
    // The low word holds the modifiers and the high word the key. The id 3 comes in wParam.
    EXPECT_EQ(hidden.hotkeys[0].second, MAKELPARAM(MOD_CONTROL | MOD_SHIFT, 'K'));
    EXPECT_TRUE(UnregisterHotKey(hidden.m_hWnd, 3));
    // The first call has removed the registration, so a second finds nothing.
    EXPECT_FALSE(UnregisterHotKey(hidden.m_hWnd, 3));
}

}  // namespace

namespace {

// A window of a procedure paints with BeginPaint and dies by its handle, taking its face along.
struct ProcLog {
    std::vector<UINT> messages;
    bool painted = false;
};
// Leads the procedure to the log of the running test. It has to be set before the window is
// created, because WM_CREATE already arrives during creation, and cleared before the log goes out
// of scope.
ProcLog* gProcLog = nullptr;

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (gProcLog && (message == WM_CREATE || message == WM_LBUTTONDOWN || message == WM_DESTROY)) {
        gProcLog->messages.push_back(message);
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        // Painting goes between BeginPaint and EndPaint, which supply the DC and the area to fill.
        // The brush is the procedure's own and is deleted once used.
        HDC dc = BeginPaint(hwnd, &ps);
        HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
        FillRect(dc, &ps.rcPaint, green);
        DeleteObject(green);
        EndPaint(hwnd, &ps);
        gProcLog->painted = true;
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST(WindowTest, ProcedureWindowsPaintAndDieByHandle) {
    ProcLog log;
    gProcLog = &log;
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, L"Host", L"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, 0));
    HWND button = zui::CreateProcWindow(0, ButtonProc, L"", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20,
                                        host.m_hWnd, 0, nullptr);
    ASSERT_NE(button, nullptr);
    // Grabbing the host also paints its children, so the button's procedure gets WM_PAINT during
    // this call and `painted` can be checked next.
    const QImage picture = host.GetWidget()->grab().toImage();
    EXPECT_TRUE(log.painted);
    // The button covers 10 to 29 both ways in the host, so (15, 15) is well inside it.
    EXPECT_EQ(picture.pixelColor(15, 15), QColor(0, 255, 0));
    EXPECT_EQ(host.GetDlgItem(0)->m_hWnd, button);
    // The window was made from a procedure, without a CWnd from the test, but FromHandle still
    // gives an object whose widget can take events.
    SendMouse(CWnd::FromHandle(button)->GetWidget(), QEvent::MouseButtonPress, QPoint(2, 2));
    SendMouse(CWnd::FromHandle(button)->GetWidget(), QEvent::MouseButtonRelease, QPoint(2, 2));
    EXPECT_TRUE(::DestroyWindow(button));
    EXPECT_EQ(CWnd::FromHandle(button), nullptr);
    EXPECT_EQ(host.GetDlgItem(0), nullptr);
    // The exact list shows the order and also that each message came once.
    EXPECT_EQ(log.messages, (std::vector<UINT>{WM_CREATE, WM_LBUTTONDOWN, WM_DESTROY}));
    gProcLog = nullptr;
}

}  // namespace

namespace {

// Shared between the test and the replacement procedure: the procedure to pass messages on to, and
// the log of what came in.
struct Replaced {
    WNDPROC previous = nullptr;
    std::vector<UINT> seen;
};
Replaced* gReplaced = nullptr;

// Swallows typed characters and paints the edit green; everything else, keys included, goes on to
// the edit.
LRESULT SwallowingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    gReplaced->seen.push_back(message);
    if (message == WM_CHAR) {
        // Returning without calling the previous procedure keeps the character from the edit. The
        // key-down that led to it has already been passed on, so the two messages are shown to be
        // separate.
        return 0;
    }
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        ::GetClientRect(hwnd, &r);
        HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
        FillRect(dc, &r, green);
        DeleteObject(green);
        EndPaint(hwnd, &ps);
        return 0;
    }
    // Passes the message on through CallWindowProcW, because the value returned by
    // SetWindowLongPtrW may be a handle of the system and not a function to call directly.
    return CallWindowProcW(gReplaced->previous, hwnd, message, wParam, lParam);
}

TEST(WindowTest, ReplacedProcedureTakesEveryMessageUntilPutBack) {
    Replaced replaced;
    // Set before the procedure is installed, since the procedure uses the pointer for every
    // message it gets.
    gReplaced = &replaced;
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, L"Host", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, 0));
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 40), &host, 7));
    replaced.previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(edit.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SwallowingProc)));
    ASSERT_NE(replaced.previous, nullptr);

    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // One Qt key press produces both WM_KEYDOWN and WM_CHAR. The text stays empty because the
    // second is swallowed.
    QCoreApplication::sendEvent(edit.GetWidget(), &press);
    EXPECT_EQ(edit.GetWindowText(), L"");
    edit.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"set"));  // passed on
    EXPECT_EQ(edit.GetWindowText(), L"set");
    // The edit is 100 x 30, so (50, 15) is its centre. Green there means that the edit's own
    // painting was replaced.
    EXPECT_EQ(edit.GetWidget()->grab().toImage().pixelColor(50, 15), QColor(0, 255, 0));
    for (UINT m : {static_cast<UINT>(WM_KEYDOWN), static_cast<UINT>(WM_CHAR), static_cast<UINT>(WM_PAINT)}) {
        EXPECT_NE(std::find(replaced.seen.begin(), replaced.seen.end(), m), replaced.seen.end()) << m;
    }

    // Putting the old value back restores the edit.
    EXPECT_EQ(SetWindowLongPtrW(edit.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(replaced.previous)),
              reinterpret_cast<LONG_PTR>(SwallowingProc));
    // From here an entry would mean that the replacement is still being called.
    replaced.seen.clear();
    // Empties the text again, so that the "a" typed next is the whole content.
    edit.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    QCoreApplication::sendEvent(edit.GetWidget(), &press);
    EXPECT_EQ(edit.GetWindowText(), L"a");
    EXPECT_TRUE(replaced.seen.empty());
    // `replaced` is about to go out of scope, so the global must not keep pointing at it.
    gReplaced = nullptr;
}

}  // namespace

namespace {

// Notes the WM_ACTIVATE messages it is sent: the state and the other window.
struct Activated : CWnd {
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_ACTIVATE) {
            // The low word of wParam is the state. The high word, which tells whether the window
            // is minimised, is left out of the comparison.
            seen.push_back({LOWORD(wParam), reinterpret_cast<HWND>(lParam)});
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<WORD, HWND>> seen;
};

}  // namespace

TEST(WindowTest, ActivationReachesTopLevelWindowsAsWmActivateNamingTheOtherWindow) {
    Activated first, second, child;
    ASSERT_TRUE(first.CreateEx(0, L"First", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, 0));
    ASSERT_TRUE(child.CreateEx(0, L"Child", L"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, first.m_hWnd, 1));
    ASSERT_TRUE(second.CreateEx(0, L"Second", L"", WS_POPUP | WS_VISIBLE, 300, 0, 200, 100, nullptr, 0));
    ::SetActiveWindow(first.m_hWnd);
    // Activation is confirmed by the window system, so the test pumps until it has arrived before
    // it counts on it.
    ASSERT_TRUE(uitest::PumpUntil([&] { return ::GetActiveWindow() == first.m_hWnd; }));
    // Creation and the first activation may have left entries, and the comparisons below are
    // exact.
    first.seen.clear();
    second.seen.clear();

    // The result is the window that was active before the call.
    EXPECT_EQ(::SetActiveWindow(second.m_hWnd), first.m_hWnd);
    ASSERT_TRUE(uitest::PumpUntil([&] { return ::GetActiveWindow() == second.m_hWnd; }));
    // The window losing activation is told which one takes over, and the window gaining it which
    // one it replaces, so the two handles cross over.
    const std::vector<std::pair<WORD, HWND>> deactivated{{WA_INACTIVE, second.m_hWnd}};
    const std::vector<std::pair<WORD, HWND>> activated{{WA_ACTIVE, first.m_hWnd}};
    EXPECT_EQ(first.seen, deactivated);
    EXPECT_EQ(second.seen, activated);

    // A child asks for its top-level window; children themselves never hear of activation.
    first.seen.clear();
    EXPECT_EQ(::SetActiveWindow(child.m_hWnd), second.m_hWnd);
    ASSERT_TRUE(uitest::PumpUntil([&] { return ::GetActiveWindow() == first.m_hWnd; }));
    const std::vector<std::pair<WORD, HWND>> back{{WA_ACTIVE, second.m_hWnd}};
    EXPECT_EQ(first.seen, back);
    // The child named in the call got nothing: its parent `first` was activated on its behalf and
    // heard WM_ACTIVATE.
    EXPECT_TRUE(child.seen.empty());
    EXPECT_EQ(::SetActiveWindow(nullptr), nullptr);

    // The active window hidden and made a child of another: that one can be activated again.
    ::SetActiveWindow(second.m_hWnd);
    ASSERT_TRUE(uitest::PumpUntil([&] { return ::GetActiveWindow() == second.m_hWnd; }));
    // Hidden first, then given the child style, then the new parent, so the window stops being a
    // top-level one while it is still the active one.
    second.ShowWindow(SW_HIDE);
    second.ModifyStyle(WS_POPUP, WS_CHILD);
    second.SetParent(&first);
    ::SetActiveWindow(first.m_hWnd);
    first.SetFocus();
    EXPECT_TRUE(uitest::PumpUntil([&] { return ::GetActiveWindow() == first.m_hWnd; }));
    // Activating and focusing are separate requests, so the focus is checked as well as the active
    // window.
    EXPECT_EQ(CWnd::GetFocus(), &first);
}

namespace {

// Asks both sides, so that the window's own record of being visible and the state of its widget
// cannot drift apart unnoticed.
bool Shown(const CWnd& wnd) {
    return wnd.IsWindowVisible() && wnd.GetWidget()->isVisible();
}

// Pumps until Qt reports the widget as mapped by the window system, which can come later than
// show. Gives false if that does not happen in time.
bool Mapped(const CWnd& wnd) {
    return uitest::PumpUntil([&] { return wnd.GetWidget()->testAttribute(Qt::WA_Mapped); });
}

}  // namespace

// A window keeps its own shown state across a new parent, a style change and a place in the
// z-order: shown while its parent was hidden, it appears as soon as it is a top-level window.
TEST(WindowTest, AWindowKeepsItsOwnShownStateWhenItsParentOrStyleChanges) {
    enum class Move { Detach, PopupStyle, DetachThenTopmost };
    const struct {
        const char* name;
        bool shown;
        Move move;
    } cases[] = {
        {"shown child detached", true, Move::Detach},
        {"shown child made a popup", true, Move::PopupStyle},
        {"shown child detached and made topmost", true, Move::DetachThenTopmost},
        {"hidden child detached", false, Move::Detach},
        {"hidden child made a popup", false, Move::PopupStyle},
        {"hidden child detached and made topmost", false, Move::DetachThenTopmost},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CWnd owner, child;
        ASSERT_TRUE(owner.CreateEx(0, L"Owner", L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0));
        ASSERT_TRUE(child.CreateEx(0, L"Child", L"", WS_CHILD, 0, 0, 50, 50, owner.m_hWnd, 1));
        // The owner is hidden before the child is shown, so that showing the child changes its own
        // state without making it visible yet.
        owner.ShowWindow(SW_HIDE);
        if (c.shown) {
            child.ShowWindow(SW_SHOW);
        }
        EXPECT_FALSE(child.IsWindowVisible());
        EXPECT_FALSE(child.GetWidget()->isVisible());
        switch (c.move) {
            case Move::Detach:
                child.SetParent(nullptr);
                break;
            case Move::PopupStyle:
                child.ModifyStyle(WS_CHILD, WS_POPUP);
                break;
            case Move::DetachThenTopmost:
                child.SetParent(nullptr);
                // SetParent leaves the style bits as they are, so the child style is exchanged for
                // the popup style by hand. WS_POPUP is named among the bits to remove too, but it
                // is added again.
                child.ModifyStyle(WS_CHILD | WS_POPUP, WS_POPUP);
                // No flags, so position, size and z-order all change, but nothing asks for the
                // window to be shown. The hidden case must therefore stay hidden.
                child.SetWindowPos(HWND_TOPMOST, 0, 0, 640, 480, 0);
                break;
        }
        EXPECT_TRUE(child.GetWidget()->isWindow());
        // The outcome depends on the child's own state alone and not on the way it became a
        // top-level window.
        EXPECT_EQ(Shown(child), c.shown);
        if (c.shown) {
            EXPECT_TRUE(Mapped(child));
        }
        EXPECT_FALSE(owner.IsWindowVisible());
    }
}

// A shown window waits for its hidden parent and appears with it; an owned popup shows and stays
// shown whatever its owner's state.
TEST(WindowTest, AShownWindowFollowsItsParentButNotItsOwner) {
    CWnd host, child, popup;
    ASSERT_TRUE(host.CreateEx(0, L"Host", L"", WS_POPUP, 0, 0, 300, 200, nullptr, 0));
    ASSERT_TRUE(child.CreateEx(0, L"Child", L"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, 0));
    // With WS_POPUP the handle passed as parent makes the host the owner and not the parent.
    ASSERT_TRUE(popup.CreateEx(0, L"Popup", L"", WS_POPUP, 400, 0, 50, 50, host.m_hWnd, 0));
    // Waits until the window is really on screen, so that the change to a child starts from a
    // mapped window.
    ASSERT_TRUE(Mapped(child));
    // The style changes before the parent, the order Win32 asks for when a top-level window
    // becomes a child.
    child.ModifyStyle(WS_POPUP, WS_CHILD);
    child.SetParent(&host);
    EXPECT_FALSE(child.IsWindowVisible());
    EXPECT_FALSE(child.GetWidget()->isVisible());
    // The style bit is the window's own wish to be shown and survives under a hidden parent, while
    // IsWindowVisible also takes the parents into account.
    EXPECT_EQ(child.GetStyle() & WS_VISIBLE, DWORD(WS_VISIBLE));

    // SW_SHOWNA shows the popup without activating it. The host is hidden at this point, which
    // must make no difference.
    popup.ShowWindow(SW_SHOWNA);
    EXPECT_TRUE(Shown(popup));
    EXPECT_TRUE(Mapped(popup));

    host.ShowWindow(SW_SHOW);
    // Nothing was called on the child itself: showing the host was enough, because its own state
    // was kept.
    EXPECT_TRUE(Shown(child));
    EXPECT_TRUE(Mapped(host));
    host.ShowWindow(SW_HIDE);
    EXPECT_FALSE(child.GetWidget()->isVisible());
    EXPECT_TRUE(Shown(popup));
}

// What the window manager is told of a window's size (Qt passes the widget's limits on as size
// hints): a top-level window without a sizing border takes the program's size only, so that a
// resize by the window manager cannot leave its content behind; maximised, or with a sizing border,
// it takes any size.
TEST(WindowTest, OnlyTheProgramSizesATopLevelWindowWithoutASizingBorder) {
    // A size is held when minimum, maximum and current size are all equal, which leaves a window
    // manager no other size to give.
    const auto held = [](const CWnd& wnd, QSize size) {
        const QWidget* w = wnd.GetWidget();
        return w->minimumSize() == size && w->maximumSize() == size && w->size() == size;
    };
    // Qt's default limits, from zero to its largest widget size, mean that no limit is set.
    const auto free = [](const CWnd& wnd) {
        const QWidget* w = wnd.GetWidget();
        return w->minimumSize() == QSize(0, 0) && w->maximumSize() == QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    };
    CWnd main, child, sizable;
    ASSERT_TRUE(main.CreateEx(0, L"Main", L"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, 0));
    ASSERT_TRUE(child.CreateEx(0, L"Child", L"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, main.m_hWnd, 1));
    ASSERT_TRUE(sizable.CreateEx(0, L"Sizable", L"", WS_POPUP | WS_THICKFRAME, 0, 0, 200, 100, nullptr, 0));
    EXPECT_TRUE(held(main, QSize(400, 300)));
    EXPECT_TRUE(free(child));
    EXPECT_TRUE(free(sizable));

    // The program sizes it as it likes, larger and smaller, and it holds each size.
    main.SetWindowPos(HWND_TOP, 0, 0, 500, 350, SWP_NOMOVE | SWP_NOZORDER);
    // The limits move along with each size the program sets. If the old limits of 400 x 300
    // stayed, they would clamp the new size.
    EXPECT_TRUE(held(main, QSize(500, 350)));
    main.MoveWindow(20, 20, 300, 200);
    EXPECT_TRUE(held(main, QSize(300, 200)));

    main.ShowWindow(SW_SHOWMAXIMIZED);
    // The state is reached through the window manager, so the test waits for it. The limits must
    // be gone by then, or the window could not fill the screen.
    ASSERT_TRUE(uitest::PumpUntil([&] { return main.IsZoomed() != FALSE; }));
    EXPECT_TRUE(free(main));
    main.ShowWindow(SW_RESTORE);
    // Waits for both parts together, since the end of the zoomed state and the return to 300 x 200
    // need not come in the same step.
    ASSERT_TRUE(uitest::PumpUntil([&] { return !main.IsZoomed() && held(main, QSize(300, 200)); }));

    // A child made a top-level window holds its size; a top-level window made a child does not.
    child.SetParent(nullptr);
    EXPECT_TRUE(held(child, QSize(50, 50)));
    child.ModifyStyle(WS_POPUP, WS_CHILD);
    child.SetParent(&main);
    EXPECT_TRUE(free(child));
    child.MoveWindow(0, 0, 80, 60);
    // The size is checked after the reparenting, so a leftover limit of 50 x 50 would show here.
    EXPECT_EQ(child.GetWidget()->size(), QSize(80, 60));

    // A sizing border given or taken away.
    main.ModifyStyle(0, WS_THICKFRAME);
    EXPECT_TRUE(free(main));
    main.ModifyStyle(WS_THICKFRAME, 0);
    // Taking the border away pins the window at the size it has at that moment, still 300 x 200.
    EXPECT_TRUE(held(main, QSize(300, 200)));
}

// A disabled window takes no input, nor does any window inside it: the mouse over a disabled child
// goes to its parent, as on Windows, and nothing reaches the windows of a disabled top-level window.
TEST(WindowTest, ADisabledWindowTakesNoInput) {
    enum class Off { None, Child, Host };
    const struct {
        const char* name;
        Off off;
        bool childHears;
        bool hostHearsMouse;
    } cases[] = {
        {"both enabled", Off::None, true, false},
        {"child disabled", Off::Child, false, true},
        {"host disabled", Off::Host, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder host;
        // Made anew for each case and kept on the heap, so it can be deleted after the host has
        // destroyed its window.
        auto* child = new Recorder;
        ASSERT_TRUE(host.CreateEx(0, L"Host", L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0));
        ASSERT_TRUE(
            child->CreateEx(0, L"Child", L"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 50, host.m_hWnd, 1));
        if (c.off == Off::Child) {
            child->EnableWindow(FALSE);
        } else if (c.off == Off::Host) {
            host.EnableWindow(FALSE);
        }
        QWidget* face = child->GetWidget();
        // The events go straight to the child's widget even when it is disabled, so the refusal
        // has to come from the window code and Qt's own handling of the event.
        SendMouse(face, QEvent::MouseButtonPress, QPoint(20, 20));
        SendMouse(face, QEvent::MouseMove, QPoint(30, 20));
        SendMouse(face, QEvent::MouseButtonRelease, QPoint(30, 20));
        const QPoint local(20, 20);
        QWheelEvent wheel(local, face->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(face, &wheel);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(face, &key);

        std::vector<UINT> childGot;
        for (const MSG& m : child->translated) {
            childGot.push_back(m.message);
        }
        const std::vector<UINT> all{WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP, WM_MOUSEWHEEL, WM_KEYDOWN};
        // Compares the whole list, so an extra, missing or misplaced message fails the case. A
        // disabled child or host leaves the list empty, wheel and key included.
        EXPECT_EQ(childGot, c.childHears ? all : std::vector<UINT>{});
        EXPECT_EQ(child->Saw(WM_LBUTTONDOWN), c.childHears);
        EXPECT_EQ(host.Saw(WM_LBUTTONDOWN), c.hostHearsMouse);

        // Enabled again, it hears as before.
        child->EnableWindow(TRUE);
        // Both are enabled whatever the case was, so the same closing check serves all three.
        host.EnableWindow(TRUE);
        // In the first case the log already holds a press, which would otherwise satisfy the check
        // below.
        child->seen.clear();
        SendMouse(face, QEvent::MouseButtonPress, QPoint(20, 20));
        SendMouse(face, QEvent::MouseButtonRelease, QPoint(20, 20));
        EXPECT_TRUE(child->Saw(WM_LBUTTONDOWN));
        // The host goes first and takes the child's window with it. After that the child is a
        // plain object without a window and can be deleted.
        host.DestroyWindow();
        delete child;
    }
}
