/*
 * Draws clickable bitmap buttons as child windows of a session's render window and keeps their
 * state across restarts of the session. The records in the map outlive the windows: DestroyWindows
 * drops the windows when the session stops, and CreateWindows builds them again from the records
 * in the next render window. Layout shifts the records as the video changes size, with or without
 * windows. Messages enter through ButtonProc, which finds the helper in the window's user data;
 * OnButtonMessage then finds the record by window handle, paints one picture of the strip or sends
 * the click to the window chosen in AddButton.
 */
#include "media/viewer/VideoButtonHelper.h"

#include "media/viewer/VideoSessionBase.h"
#include "media/viewer/component/PicturePaint.h"
#include "platform/ui/gdi.h"
#include "platform/ui/wnd.h"
#include "platform/winmsg.h"

CVideoButtonHelper::CVideoButtonHelper(CVideoSessionBase* session)
    : m_class(&CVideoButtonHelper::ButtonProc, L"zelkvideo video buttonhelper"), m_session(session) {}

CVideoButtonHelper::~CVideoButtonHelper() {
    // The windows hold this helper's address in their user data, so they go before the records and
    // the helper do.
    DestroyWindows();
}

CVideoButtonHelper::Button* CVideoButtonHelper::Find(int id) {
    auto found = m_buttons.find(id);
    return found == m_buttons.end() ? nullptr : &found->second;
}

int CVideoButtonHelper::AddButton(int x, int y, HBITMAP bitmap, int imageCount, int imageIndex,
                                  UINT notifyMessage, HWND notifyWindow, int placement) {
    BITMAP info{};
    // GetObjectW returning 0 means that the handle is not a readable bitmap, and no id is used up
    // for it.
    if (bitmap == nullptr || imageCount <= 0 || GetObjectW(bitmap, sizeof info, &info) == 0)
        return 0;
    // Ids are counters: the click's lParam carries one, never an address.
    const int id = m_nextId++;
    Button& button = m_buttons[id];
    button.bitmap = bitmap;
    button.imageCount = imageCount;
    button.imageIndex = imageIndex;
    // The pictures lie side by side, so one button takes an equal share of the strip's width: 120
    // by 30 pixels with 4 pictures gives a 30 by 30 button. The division drops a remainder.
    button.rect = RECT{x, y, x + info.bmWidth / imageCount, y + info.bmHeight};
    const RECT area = m_session->GetRect();
    // The position was given for the session's present rectangle, so that size is the base from
    // which Layout measures its first shift.
    button.lastWidth = area.right - area.left;
    button.lastHeight = area.bottom - area.top;
    button.notifyMessage = notifyMessage;
    button.notifyWindow = notifyWindow;
    button.placement = placement;
    HWND render = m_session->GetRenderWindow();
    // Without a render window only the record is made; CreateWindows gives it a window when the
    // session starts.
    if (render != nullptr) {
        CreateWindowFor(button, render);
        EnableWindow(button.window, TRUE);
        RECT client{};
        GetClientRect(render, &client);
        Layout(client.right, client.bottom);
    }
    return id;
}

bool CVideoButtonHelper::RemoveButton(int id) {
    Button* button = Find(id);
    if (button == nullptr)
        return false;
    // The record must still be in the map here: DestroyWindow sends WM_DESTROY before it returns,
    // and OnButtonMessage looks the record up to clear its window handle.
    if (button->window != nullptr)
        DestroyWindow(button->window);
    m_buttons.erase(id);
    return true;
}

void CVideoButtonHelper::SetButtonImage(int id, int index) {
    Button* button = Find(id);
    if (button == nullptr || button->imageIndex == index)
        return;
    button->imageIndex = index;
    // A hidden button needs no repaint now, since showing it paints it with the stored index.
    if (button->window != nullptr && IsWindowVisible(button->window))
        InvalidateRect(button->window, nullptr, FALSE);
}

int CVideoButtonHelper::GetButtonImage(int id) {
    Button* button = Find(id);
    return button == nullptr ? -1 : button->imageIndex;
}

int CVideoButtonHelper::GetButtonImageCount(int id) {
    Button* button = Find(id);
    return button == nullptr ? -1 : button->imageCount;
}

void CVideoButtonHelper::ShowButton(int id, bool show) {
    Button* button = Find(id);
    if (button == nullptr)
        return;
    // The flag is kept even when there is no window, and CreateWindowFor applies it to the next
    // one.
    button->shown = show;
    if (button->window != nullptr)
        ShowWindow(button->window, show ? SW_SHOW : SW_HIDE);
}

int CVideoButtonHelper::IsButtonShown(int id) {
    Button* button = Find(id);
    // Answers from the stored flag, not from the window, so the result is the same while the
    // session is stopped. An unknown id gives 0.
    return button != nullptr && button->shown ? 1 : 0;
}

void CVideoButtonHelper::EnableButton(int id, bool enable) {
    Button* button = Find(id);
    if (button == nullptr)
        return;
    button->enabled = enable;
    if (button->window != nullptr)
        EnableWindow(button->window, enable ? TRUE : FALSE);
}

int CVideoButtonHelper::IsButtonEnabled(int id) {
    Button* button = Find(id);
    return button != nullptr && button->enabled ? 1 : 0;
}

void CVideoButtonHelper::SetButtonText(int id, const wchar_t* text) {
    if (Button* button = Find(id))
        button->text = text != nullptr ? text : L"";
}

HWND CVideoButtonHelper::GetButtonWindow(int id) {
    Button* button = Find(id);
    return button == nullptr ? nullptr : button->window;
}

void CVideoButtonHelper::CreateWindowFor(Button& button, HWND render) {
    const RECT& r = button.rect;
    button.window = zui::CreateProcWindow(0, &CVideoButtonHelper::ButtonProc, m_class.Name().c_str(),
                                          WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                                          r.bottom - r.top, render, 0, nullptr);
    if (button.window == nullptr)
        return;
    // Set only after creation, so messages sent while the window is being created find no helper
    // and get the default handling.
    SetWindowLongPtrW(button.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // A button is exactly its picture's size and copies every pixel of it: marked so, the video
    // window's paint with every frame skips it, instead of working out button by button (with a
    // region of each) that nothing of it needs painting.
    PaintsWholeWindow(button.window);
    ShowWindow(button.window, button.shown ? SW_SHOW : SW_HIDE);
}

void CVideoButtonHelper::DestroyWindows() {
    // The handles are not cleared here: each DestroyWindow sends WM_DESTROY to ButtonProc, which
    // sets the record's window to null. The map itself keeps its entries, so the loop stays valid.
    for (auto& [id, button] : m_buttons)
        if (button.window != nullptr)
            DestroyWindow(button.window);
}

void CVideoButtonHelper::CreateWindows(HWND render) {
    for (auto& [id, button] : m_buttons) {
        CreateWindowFor(button, render);
        if (button.window != nullptr)
            EnableWindow(button.window, button.enabled ? TRUE : FALSE);
    }
    // The session may have moved since the buttons were placed, while it had no window to lay out:
    // they follow their edges to the new window's size, or a button on the right or bottom edge of
    // a larger rectangle would lie outside it.
    RECT client{};
    GetClientRect(render, &client);
    Layout(client.right, client.bottom);
}

void CVideoButtonHelper::Layout(int width, int height) {
    for (auto& [id, button] : m_buttons) {
        // The shift is the change since the last layout, not a distance from the edge. With
        // placement 3, going from 640x480 to 800x600 gives dx 160 and dy 120, so a button at
        // 600,440 moves to 760,560.
        const int dx = button.placement == 1 || button.placement == 3 ? width - button.lastWidth : 0;
        const int dy = button.placement == 2 || button.placement == 3 ? height - button.lastHeight : 0;
        button.rect = RECT{button.rect.left + dx, button.rect.top + dy, button.rect.right + dx,
                           button.rect.bottom + dy};
        // Updated for each button, even one that is fixed or has no window; otherwise the next
        // call would add the same shift again.
        button.lastWidth = width;
        button.lastHeight = height;
        if (button.window != nullptr) {
            const RECT& r = button.rect;
            // Moves without repainting; the invalidation after it queues one paint at the new
            // place.
            MoveWindow(button.window, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
            InvalidateRect(button.window, nullptr, FALSE);
        }
    }
}

LRESULT CALLBACK CVideoButtonHelper::ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* helper = reinterpret_cast<CVideoButtonHelper*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (helper == nullptr)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    return helper->OnButtonMessage(hwnd, message, wParam, lParam);
}

LRESULT CVideoButtonHelper::OnButtonMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    int id = 0;
    Button* button = nullptr;
    for (auto& [key, candidate] : m_buttons) {
        if (candidate.window == hwnd) {
            id = key;
            button = &candidate;
        }
    }
    if (button == nullptr)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_DESTROY:
            // Also reached when the parent window is destroyed and takes its children along, so
            // the record never keeps a dead handle. Clearing the user data sends the window's
            // remaining messages to the default procedure.
            button->window = nullptr;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(hwnd, &paint);
            const int width = button->rect.right - button->rect.left;
            const int height = button->rect.bottom - button->rect.top;
            if (width > 0 && height > 0) {
                // Picture n starts n button widths into the strip: index 2 at width 30 copies
                // columns 60 to 90.
                const int left = button->imageIndex * width;
                DrawBitmapPart(dc, RECT{0, 0, width, height}, button->bitmap,
                               RECT{left, 0, left + width, height});
            }
            EndPaint(hwnd, &paint);
            return 1;
        }
        case WM_ERASEBKGND:
            // Claims the erase as done, because WM_PAINT covers the whole button and a cleared
            // background would flicker.
            return 1;
        case WM_MOUSEMOVE:
            SetCursor(LoadCursorW(nullptr, IDC_ARROW));
            return 1;
        case WM_LBUTTONDOWN:
            // Reported on press, not release, and the call waits for the receiver. The cast
            // matters: wParam must hold the IVideoSession address, which the receiver compares
            // with its own pointer. The record is not touched afterwards, as the receiver may have
            // removed the button.
            SendMessageW(button->notifyWindow, button->notifyMessage,
                         reinterpret_cast<WPARAM>(static_cast<IVideoSession*>(m_session)),
                         static_cast<LPARAM>(id));
            return 1;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}
