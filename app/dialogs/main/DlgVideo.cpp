#include "app/dialogs/main/DlgVideo.h"

#include <unistd.h>

#include "app/core/InitializeMan.h"
#include "app/core/PrivateMessages.h"
#include "app/dialogs/main/DlgFullScreen.h"
#include "app/dialogs/main/PaneCommands.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/live/IVideoRectMan.h"
#include "app/model/live/IVideoSessionMan.h"
#include "app/model/playback/IPBDownMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/skin/SkinPicture.h"
#include "app/skin/ui/ControlSetting.h"
#include "app/text/SkinLookup.h"

namespace {
constexpr UINT kTemplateId = 136;
constexpr UINT kEscape = 27;
constexpr COLORREF kNameColour = RGB(90, 98, 112);
}  // namespace

CDlgVideo::CDlgVideo(CWnd* parent) : CDialogChild(kTemplateId, parent) {}

BOOL CDlgVideo::OnInitDialog() {
    CDialogChild::OnInitDialog();
    if (ITelvaneMan* telvane = GetTelvaneMan()) {
        telvane->SetVideoWnd(m_hWnd);
        SetWindowText(telvane->GetTitle());
    }
    return TRUE;
}

BOOL CDlgVideo::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    IVideoSessionMan* sessions = GetVideoSessionMan();
    if (sessions != nullptr && sessions->HandleNotify(wParam, reinterpret_cast<NMHDR*>(lParam), result))
        return TRUE;
    return CDialogChild::OnNotify(wParam, lParam, result);
}

void CDlgVideo::OnCancel() {
    SendCloseToMainWindow();
}

void CDlgVideo::DrawBackground(CDC* dc) {
    PaintArea(dc, false);
}

void CDlgVideo::DrawContent(CDC*) {}

void CDlgVideo::PaintArea(CDC* dc, bool) {
    CRect client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, kVideoAreaColour);
    ITelvaneMan* telvane = GetTelvaneMan();
    if (telvane == nullptr)
        return;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(kNameColour);
    CFont* old = dc->SelectObject(GetSkinFont(zelk::role::Normal_Text));
    dc->DrawText(telvane->GetProductName(), &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc->SelectObject(old);
}

LRESULT CDlgVideo::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_APP_LIVE_DRAG_QUERY:
            return OnDragQuery(1, wParam, lParam);
        case WM_APP_LOCAL_DRAG_QUERY:
            return OnDragQuery(4, wParam, lParam);
        case WM_APP_SAVE_AREA_PICTURE:
            return OnSaveAreaPicture(reinterpret_cast<const wchar_t*>(lParam));
        case WM_KEYDOWN:
            if (wParam == kEscape)
                OnCancel();
            break;
        case WM_DESTROY:
            if (ITelvaneMan* telvane = GetTelvaneMan();
                telvane != nullptr && telvane->GetVideoWnd() == m_hWnd)
                telvane->SetVideoWnd(nullptr);
            break;
        default:
            break;
    }
    return CDialogChild::WindowProc(message, wParam, lParam);
}

int CDlgVideo::AcceptsDroppedCamera(int mode, WPARAM pid, uint32_t camera) {
    IPlayModeMan* playMode = GetPlayModeMan();
    ITelvaneMan* telvane = GetTelvaneMan();
    IVideoRectMan* rects = GetVideoRectMan();
    if (playMode == nullptr || telvane == nullptr || rects == nullptr || playMode->GetPlayMode() != mode)
        return -1;
    if (telvane->IsSessionFull() != 0 || camera == 0 || pid != static_cast<WPARAM>(getpid()))
        return -1;
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    const int index = rects->HitTest(cursor.x, cursor.y);
    if (index < 0)
        return -1;
    IPBDownMan* downloads = GetPBDownMan();
    if ((mode == 1 || mode == 2) && downloads != nullptr && downloads->IsDownloading(camera))
        return -1;
    return index;
}

LRESULT CDlgVideo::OnDragQuery(int mode, WPARAM pid, LPARAM camera) {
    const uint32_t key = static_cast<uint32_t>(camera);
    const int index = AcceptsDroppedCamera(mode, pid, key);
    IVideoCameraMan* cameras = GetVideoCameraMan();
    if (index < 0 || cameras == nullptr)
        return 0;
    return cameras->GetCamera(index) != key ? 1 : 0;
}

LRESULT CDlgVideo::OnSaveAreaPicture(const wchar_t* path) {
    if (path == nullptr || *path == 0)
        return 0;
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty())
        return 0;
    CClientDC windowDC(this);
    CDC memory;
    CBitmap bitmap;
    if (!memory.CreateCompatibleDC(&windowDC) ||
        !bitmap.CreateCompatibleBitmap(&windowDC, client.Width(), client.Height()))
        return 0;
    CBitmap* old = memory.SelectObject(&bitmap);
    PaintArea(&memory, true);
    memory.SelectObject(old);
    CSkinPicture picture;
    picture.AttachBitmap(static_cast<HBITMAP>(bitmap.Detach()));
    return picture.SaveFile(path, 0) == 1 ? 1 : 0;
}
