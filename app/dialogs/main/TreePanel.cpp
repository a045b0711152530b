/*
 * Handles the tree's notifications, layout, background and both camera drags for panels that
 * derive from it. Tree notifications go to the derived panel's handlers, while a drag begun with
 * StartDrag lives in the mouse capture: as long as the panel holds it, mouse moves ask the window
 * under the cursor whether it takes the camera, and a release outside the tree drops it there.
 * Drags coming the other way arrive as messages in WindowProc. Layout works by differences from
 * the last stored client area, so resizing does nothing until FinishInit has stored the first one.
 */
#include "app/dialogs/main/TreePanel.h"

#include <QImage>

#include "app/core/InitializeMan.h"
#include "app/core/PrivateMessages.h"
#include "app/dialogs/media/PaneCommands.h"
#include "app/dialogs/media/VideoWindowHelper.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/skin/SkinPicture.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"
#include "platform/thread.h"

// Only the tree's pointer is stored; its window may not exist yet, which is why OnSize and
// DrawBackground test its handle first.
CTreePanel::CTreePanel(UINT templateId, CWnd* parent, Rules rules, CTreeCtrl* tree)
    : CDialogChild(templateId, parent), m_rules(rules), m_panelTree(tree) {}

void CTreePanel::OnCancel() {
    SendCloseToMainWindow();
}

BOOL CTreePanel::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // Notifications from other controls go to the base class, as do the tree's own codes not
    // handled below.
    if (header == nullptr || header->idFrom != UINT_PTR(m_panelTree->GetDlgCtrlID()))
        return CDialogChild::OnNotify(wParam, lParam, result);
    switch (header->code) {
        case NM_CLICK:
            *result = OnTreeClick();
            return TRUE;
        case NM_RCLICK:
            *result = OnTreeRightClick();
            return TRUE;
        case NM_DBLCLK:
            *result = OnTreeDoubleClick();
            return TRUE;
        case TVN_SELCHANGED:
            OnTreeSelChanged();
            *result = 0;
            return TRUE;
        default:
            return CDialogChild::OnNotify(wParam, lParam, result);
    }
}

void CTreePanel::FinishInit() {
    // Stored before LayoutTree, so the first height difference is 0 and the tree keeps its place.
    GetClientRect(&m_savedClient);
    LayoutTree();
    RegisterPaneList(m_panelTree);
}

void CTreePanel::OnDestroy() {
    UnregisterPaneList(m_panelTree);
    CDialogChild::OnDestroy();
}

// Moves only the tree's bottom edge, by the change in client height since the last call: with 600
// stored and 650 now, the foot goes down by 50. The new area must be stored each time, or the same
// growth would be added again.
void CTreePanel::LayoutTree() {
    CRect client;
    GetClientRect(&client);
    CRect tree = GetControlRect(m_panelTree);
    tree.bottom += client.bottom - m_savedClient.bottom;
    m_savedClient = client;
    m_panelTree->MoveWindow(tree, TRUE);
    Invalidate(FALSE);
}

void CTreePanel::OnSize(UINT type, int cx, int cy) {
    CDialogChild::OnSize(type, cx, cy);
    CRect client;
    GetClientRect(&client);
    // An empty client area is skipped, so the last real size stays stored and the next difference
    // is measured from it. An empty stored area means FinishInit has not run.
    if (m_panelTree->m_hWnd != nullptr && !client.IsRectEmpty() && !m_savedClient.IsRectEmpty() &&
        !(client == static_cast<const RECT&>(m_savedClient)))
        LayoutTree();
}

// The picture's top and bottom rows stay as drawn beside the title, buttons and the tree's foot;
// only the band beside the tree stretches with the panel's height.
void CTreePanel::RefreshWhileShown(UINT_PTR timer, UINT period) {
    m_refreshTimer = timer;
    m_refreshPeriod = period;
    // A panel already visible may get no further show message, so its timer starts here; otherwise
    // OnShowWindow starts it.
    if ((GetStyle() & WS_VISIBLE) != 0)
        SetTimer(timer, period);
}

void CTreePanel::OnShowWindow(BOOL show, UINT status) {
    CDialogChild::OnShowWindow(show, status);
    // Id 0 means that no refresh was asked for.
    if (m_refreshTimer == 0)
        return;
    if (show) {
        SetTimer(m_refreshTimer, m_refreshPeriod);
        OnTimer(m_refreshTimer);
    } else {
        KillTimer(m_refreshTimer);
    }
}

// Paints three bands: above the tree and below it the picture is copied unscaled, and beside the
// tree its middle rows are stretched to the tree's height.
void CTreePanel::DrawBackground(CDC* dc) {
    const CRect client = GetClientArea();
    HBITMAP bitmap = GetBackgroundBitmap();
    if (bitmap == nullptr || m_panelTree->m_hWnd == nullptr) {
        dc->FillSolidRect(&client, m_rules.blank);
        return;
    }
    CSkinPicture picture;
    picture.ShareBitmap(bitmap);
    SIZE size{};
    picture.GetSize(&size);
    const CRect tree = GetControlRect(m_panelTree);
    picture.DrawRect(dc, CRect(client.left, client.top, client.right, tree.top), CPoint(0, 0));
    // The source rows are what the picture has left between the two fixed bands. With a client
    // height of 600, a tree from 100 to 500 and a picture 500 high, rows 100 to 400 fill the 400
    // rows beside the tree, and the bottom band starts at picture row 400. The rectangle is empty
    // if the fixed bands use up the picture.
    const CRect middleSource(0, tree.top - client.top, size.cx,
                             tree.top - client.top + tree.Height() + size.cy - client.Height());
    const CRect middle(client.left, tree.top, client.right, tree.bottom);
    if (!middleSource.IsRectEmpty() && KeepStretched(dc, picture, middleSource, middle.Size())) {
        CSkinPicture stretched;
        stretched.ShareBitmap(m_stretched);
        stretched.DrawRect(dc, middle, CPoint(0, 0));
    }
    picture.DrawRect(dc, CRect(client.left, tree.bottom, client.right, client.bottom),
                     CPoint(0, tree.bottom + size.cy - client.bottom));
}

bool CTreePanel::KeepStretched(CDC* dc, const CSkinPicture& picture, const CRect& source, CSize size) {
    // The picture's pixels, not its handle: a handle freed with its skin may come back for another.
    const QImage* image = zui::BitmapImage(picture.GetHandle());
    const uchar* from = image ? image->constBits() : nullptr;
    // A repaint with the same pixels, source rows and target size reuses the bitmap; a change in
    // one of them rebuilds it.
    if (m_stretched.GetSafeHandle() && m_stretchedFrom == from && m_stretchedSource == source &&
        m_stretched.GetSize() == size)
        return true;
    m_stretched.DeleteObject();
    CDC memory;
    if (size.cx <= 0 || size.cy <= 0 || !memory.CreateCompatibleDC(dc) ||
        !m_stretched.CreateCompatibleBitmap(dc, size.cx, size.cy))
        return false;
    CBitmap* previous = memory.SelectObject(&m_stretched);
    memory.SetStretchBltMode(HALFTONE);
    const int drawn = picture.StretchRect(&memory, CRect(CPoint(0, 0), size), source);
    // The bitmap must leave the memory context before the caller draws from it or it is deleted.
    memory.SelectObject(previous);
    m_stretchedFrom = from;
    m_stretchedSource = source;
    // Without a bitmap the test at the top fails, so a failed stretch is tried again at the next
    // paint.
    if (!drawn)
        m_stretched.DeleteObject();
    return drawn != 0;
}

LRESULT CTreePanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_APP_TREE_DRAG_QUERY:
            return AcceptsDroppedCamera(wParam, lParam) ? 1 : 0;
        case WM_APP_TREE_DROP:
            // Checked again at the drop, because the cursor or the play mode may have changed
            // since the query.
            if (!AcceptsDroppedCamera(wParam, lParam))
                return 0;
            CloseDroppedCamera(static_cast<uint32_t>(lParam));
            return 1;
        default:
            return CDialogChild::WindowProc(message, wParam, lParam);
    }
}

bool CTreePanel::InPlayMode() const {
    IPlayModeMan* playMode = GetPlayModeMan();
    // A missing play mode manager counts as not being in the mode.
    return playMode != nullptr && playMode->GetPlayMode() == m_rules.playMode;
}

bool CTreePanel::AcceptsDroppedCamera(WPARAM pid, LPARAM camera) {
    return InPlayMode() && camera != 0 && pid == static_cast<WPARAM>(GetCurrentProcessId()) && CursorOnTree();
}

// Reads the cursor itself in screen coordinates, so it also serves messages that carry no mouse
// position.
bool CTreePanel::CursorOnTree() const {
    POINT cursor{};
    GetCursorPos(&cursor);
    CRect tree;
    m_panelTree->GetWindowRect(&tree);
    return tree.PtInRect(cursor) != FALSE;
}

// The screen position is written even when no item is hit, and before ScreenToClient changes the
// point in place. HitTest can also name an item for a point beside its label, which the flags rule
// out.
HTREEITEM CTreePanel::ItemAtCursor(CPoint* screen) const {
    POINT cursor{};
    GetCursorPos(&cursor);
    *screen = cursor;
    m_panelTree->ScreenToClient(&cursor);
    UINT flags = 0;
    const HTREEITEM item = m_panelTree->HitTest(cursor, &flags);
    return item != nullptr && (flags & TVHT_ONITEM) != 0 ? item : nullptr;
}

void CTreePanel::PopUpUnder(CWnd* button, void (*show)(int x, int y, CWnd* owner)) {
    CRect r;
    button->GetWindowRect(&r);
    show(r.left, r.bottom, this);
}

// The capture is the only record of a running drag; no separate flag is kept. The cursor is set at
// once instead of at the first move.
void CTreePanel::StartDrag() {
    SetCapture();
    UpdateDragCursor();
}

// Offers the camera to the window under the cursor and, if that answers 0, to its parent. The
// panel never sends to itself: with the cursor on the panel's own surface, only a drop goes on to
// the panel's parent, while a query answers 0 and shows the refusing cursor.
LRESULT CTreePanel::SendDragMessage(UINT message, bool parentOfPanel) {
    POINT cursor{};
    GetCursorPos(&cursor);
    HWND target = ::WindowFromPoint(cursor);
    if (target == nullptr)
        return 0;
    const auto pid = static_cast<WPARAM>(GetCurrentProcessId());
    const auto camera = static_cast<LPARAM>(DraggedCamera());
    LRESULT answer = 0;
    const bool self = target == m_hWnd;
    if (!self)
        answer = ::SendMessageW(target, message, pid, camera);
    if (answer == 0 && (!self || parentOfPanel)) {
        HWND parent = ::GetParent(target);
        if (parent != nullptr && parent != m_hWnd)
            answer = ::SendMessageW(parent, message, pid, camera);
    }
    return answer;
}

void CTreePanel::UpdateDragCursor() {
    const bool accepted = SendDragMessage(m_rules.dragQuery, false) != 0;
    ::SetCursor(accepted ? CameraDragCursor() : ::LoadCursorW(nullptr, IDC_NO));
}

void CTreePanel::OnMouseMove(UINT flags, CPoint point) {
    if (::GetCapture() == m_hWnd)
        UpdateDragCursor();
    CDialogChild::OnMouseMove(flags, point);
}

// A camera released over the tree was clicked, not dragged: it stays picked up, so that the next
// click, on a video window, drops it there.
void CTreePanel::OnLButtonUp(UINT flags, CPoint point) {
    if (::GetCapture() == m_hWnd && !CursorOnTree()) {
        // Sent whatever the last query answered; the receiver decides for itself.
        SendDragMessage(m_rules.drop, true);
        ::ReleaseCapture();
    }
    CDialogChild::OnLButtonUp(flags, point);
}

void CTreePanel::OnLButtonDown(UINT flags, CPoint point) {
    if (!PassToTree(WM_LBUTTONDOWN, flags))
        CDialogChild::OnLButtonDown(flags, point);
}

void CTreePanel::OnLButtonDblClk(UINT flags, CPoint point) {
    if (!PassToTree(WM_LBUTTONDBLCLK, flags))
        CDialogChild::OnLButtonDblClk(flags, point);
}

// A press on the tree while a camera is picked up puts it down and is the tree's own: it picks an
// item again, and the second press of a double click opens it.
bool CTreePanel::PassToTree(UINT message, UINT flags) {
    // Without the capture no camera is picked up, and the press stays with the panel.
    if (::GetCapture() != m_hWnd || !CursorOnTree())
        return false;
    ::ReleaseCapture();
    // The capture is already released here, so a drag started while the tree handles the press
    // keeps its own. The position is converted because the tree expects its own client
    // coordinates.
    POINT cursor{};
    GetCursorPos(&cursor);
    m_panelTree->ScreenToClient(&cursor);
    m_panelTree->SendMessage(message, flags, MAKELPARAM(cursor.x, cursor.y));
    return true;
}

void CTreePanel::ShowHideControl(CZkButtonST& button) {
    IConfigSettingMan* config = GetConfigSettingMan();
    if (config == nullptr || button.m_hWnd == nullptr)
        return;
    const bool hidden = (config->*m_rules.getHidden)();
    button.SetToolTipText(GetLangText(hidden ? IDS_CAMLIST_RESTORE : IDS_CAMLIST_STRETCH), TRUE);
    button.SetState(hidden ? 0 : 1);
}

void CTreePanel::OnHideControlButton(CZkButtonST& button) {
    IConfigSettingMan* config = GetConfigSettingMan();
    const UINT row = button.GetImageRow();
    // Row 1 hides the other panes and row 0 brings them back, the reverse of the state
    // ShowHideControl displays; higher rows are ignored.
    if (config != nullptr && row <= 1)
        (config->*m_rules.setHidden)(row != 0);
}
