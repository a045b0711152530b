/*
 * Shows one snapshot and lets it be saved or printed. OnInitDialog has LoadPicture decode the file
 * at m_path and size the window round it; AutoSave may then store it at once and close the dialog
 * a second later. Both ways of saving meet in SaveAs, which writes through WriteBeside and then
 * clears m_path; until then m_path names a file that the destructor deletes. Drawing and printing
 * work from m_bitmap, which the dialog keeps to its end, so they do not depend on the file. The
 * two free functions only work out sizes and need no window or printer.
 */
#include "app/dialogs/main/DlgSnapshot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "app/core/DialogFunctions.h"
#include "app/core/InitializeMan.h"
#include "app/core/VideoRoads.h"
#include "app/dialogs/main/CloseButton.h"
#include "app/skin/NineFrame.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/skin/SkinPicture.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"
#include "base/PathUtil.h"
#include "base/TextConv.h"
#include "platform/fileapi.h"
#include "platform/trace.h"
#include "platform/ui/print.h"

namespace {

constexpr UINT kSnapshotTemplateId = 148;
constexpr int kPictureArea = 2689;
constexpr int kSaveButton = 2687;
constexpr int kPrintButton = 2692;
constexpr UINT_PTR kCloseTimer = 1;
constexpr UINT kCloseDelayMs = 1000;
constexpr int kLeastWidth = 200;

// x scaled by num / den, truncated toward zero (every size here is positive).
int Scale(int64_t x, int64_t num, int64_t den) {
    // The 64-bit parameters keep the product from overflowing an int. A zero denominator, as from
    // a picture without width, gives 0.
    return den == 0 ? 0 : static_cast<int>(x * num / den);
}

// For example 2531 becomes 2528. A side below 4 becomes 0, which PlanSnapshotPrint refuses.
int DownTo4(int x) {
    return x - x % 4;
}

bool IsFile(const std::wstring& path) {
    return !path.empty() && FileExistsW(path);
}

}  // namespace

// Gives the size at which the picture is shown: its own size if that fits, reduced in ratio if it
// does not, and enlarged if it is narrower than kLeastWidth. Both sides of the picture must be
// positive, which LoadPicture checks before calling.
SIZE SnapshotPictureArea(SIZE picture, SIZE available) {
    const int W = picture.cx, H = picture.cy;
    // Heights for a width go by the picture's ratio H / W, widths for a height by W / H.
    const int least = Scale(kLeastWidth, H, W);
    int width = kLeastWidth, height = least;
    // A negative side means that the margins alone take more than the room there is; the least
    // size is then kept.
    if (available.cx >= 0 && available.cy >= 0) {
        if (available.cx > kLeastWidth) {
            width = available.cx;
            height = Scale(width, H, W);
            // Filling the width can overshoot the height: 1080 by 1920 in a room of 800 by 600
            // would be 1422 high, so the height becomes 600 and the width 337.
            if (height > available.cy) {
                height = available.cy;
                width = Scale(height, W, H);
            }
        } else if (available.cy > least) {
            height = available.cy;
            width = Scale(height, W, H);
            if (width > available.cx) {
                width = available.cx;
                height = Scale(width, H, W);
            }
        }
        // The least size wins over the room: with 150 by 100 available, a picture of 1920 by 1080
        // still gets 200 by 112.
        width = std::max(width, kLeastWidth);
        height = std::max(height, least);
    }
    if (W >= kLeastWidth && H >= least) {
        if (W <= width && H <= height)
            return {W, H};
        // 1920 by 1080 in a room of 800 by 600 ends here as 800 by 450.
        return {width, std::max(Scale(width, H, W), least)};
    }
    // A picture of 100 by 50 has a least height of 100 and is enlarged to 200 by 100.
    return {std::min(Scale(least, W, H), width), least};
}

bool PlanSnapshotPrint(SIZE picture, int screenX, int screenY, int pageWidth, int pageHeight, int printerX,
                       int printerY, SnapshotPrintPlan& plan) {
    // Resolutions are in pixels per inch, so a page under half an inch either way is refused: the
    // margin taken off below would leave a negative size. The plan may be used only after a true
    // result.
    if (pageWidth <= 0 || pageHeight <= 0 || pageWidth < printerX / 2 || pageHeight < printerY / 2 ||
        screenX <= 0 || screenY <= 0)
        return false;
    // The same physical size as on the screen.
    const int fullWidth = Scale(picture.cx, printerX, screenX);
    const int fullHeight = Scale(picture.cy, printerY, screenY);
    if (fullWidth <= 0)
        return false;
    // Half an inch is kept free in each direction. A picture of 1920 by 1080 at 96 dpi would need
    // 12000 by 6750 at 600 dpi; a page of 4800 by 6600 allows 4500 by 6300. The height then gives
    // way to 2531, is rounded to 2528, and centring puts the corner at 150, 2036.
    int h = std::min(fullHeight, pageHeight - printerY / 2);
    int w = std::min(fullWidth, pageWidth - printerX / 2);
    // Back to the ratio: the side that is now too large gives way.
    if (int64_t{h} * fullWidth > int64_t{w} * fullHeight)
        h = Scale(w, fullHeight, fullWidth);
    else if (fullHeight > 0)
        w = Scale(h, fullWidth, fullHeight);
    w = DownTo4(w);
    h = DownTo4(h);
    const int left = (pageWidth - w) / 2;
    const int top = (pageHeight - h) / 2;
    plan.page = {left, top, left + w, top + h};
    plan.reduced = picture;
    // The printed size is taken back to screen resolution: 4500 by 2528 at 600 dpi comes to 720 by
    // 404 at 96 dpi. That is less than 1920 by 1080, so PrintPicture reduces the picture to it
    // first.
    const int reducedWidth = DownTo4(Scale(w, screenX, printerX));
    const int reducedHeight = DownTo4(Scale(h, screenY, printerY));
    if (reducedWidth < picture.cx || reducedHeight < picture.cy)
        plan.reduced = {reducedWidth, reducedHeight};
    return w > 0 && h > 0 && plan.reduced.cx > 0 && plan.reduced.cy > 0;
}

CDlgSnapshot::CDlgSnapshot(const std::wstring& path, const std::wstring& name, BOOL multi, CWnd* parent)
    : CDialogPopup(kSnapshotTemplateId, parent), m_path(path), m_name(name), m_multi(multi) {}

// SaveAs clears m_path once the picture is stored, so a path still set here belongs to a snapshot
// nobody saved.
CDlgSnapshot::~CDlgSnapshot() {
    // An unsaved snapshot is not kept.
    if (!m_path.empty())
        DeleteFileW(m_path.c_str());
    if (m_bitmap != nullptr)
        DeleteObject(m_bitmap);
}

void CDlgSnapshot::DoDataExchange(CDataExchange* dx) {
    CDialogPopup::DoDataExchange(dx);
    DDX_Control(dx, kSaveButton, m_save);
    DDX_Control(dx, kPrintButton, m_print);
    DDX_Control(dx, kCloseButtonId, m_close);
}

BOOL CDlgSnapshot::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    SkinButton(&m_close, 4, 1);
    SkinButton(&m_save, 4, 1);
    SkinButton(&m_print, 4, 1);
    SkinAndHideControl(kPictureArea);
    SetTitle(GetLangText(m_multi ? IDS_SNAPMULTI : IDS_SNAP));
    // AutoSave needs m_bitmap, so the picture is loaded first. If that fails, the dialog closes.
    if (!LoadPicture()) {
        OnCancel();
        return FALSE;
    }
    AutoSave();
    return TRUE;
}

// Enter must not close the dialog, since closing deletes an unsaved snapshot.
void CDlgSnapshot::OnOK() {}

void CDlgSnapshot::OnCancel() {
    KillTimer(kCloseTimer);
    EndDialog(IDCANCEL);
}

BOOL CDlgSnapshot::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case kSaveButton:
            OnSave();
            return TRUE;
        case kPrintButton:
            OnPrint();
            return TRUE;
        case kCloseButtonId:
            OnCloseButton(this);
            return TRUE;
        default:
            return CDialogPopup::OnCommand(wParam, lParam);
    }
}

// The id is not looked at: the one timer here is the closing one from AutoSave, and a second timer
// on this window would close it too.
void CDlgSnapshot::OnTimer(UINT_PTR) {
    OnCancel();
}

bool CDlgSnapshot::LoadPicture() {
    CSkinPicture picture;
    if (!picture.LoadFile(m_path))
        return false;
    // Once detached, the bitmap outlives the local picture and is the dialog's own to delete.
    m_bitmap = picture.DetachBitmap();
    BITMAP info{};
    if (m_bitmap == nullptr || GetObjectW(m_bitmap, sizeof(info), &info) == 0 || info.bmWidth <= 0 ||
        info.bmHeight <= 0)
        return false;

    CRect client;
    GetClientRect(&client);
    const CRect area = GetControlRect(GetDlgItem(kPictureArea));
    // The margins are the distances from the picture area to the client edges, and they stay fixed
    // while the window is resized. An area of 10, 40, 390, 250 in a client of 400 by 300 gives 10,
    // 40, 10 and 50, so a picture shown at 800 by 450 needs a window of 820 by 540.
    m_margins = CRect(area.left, area.top, client.right - area.right, client.bottom - area.bottom);
    const CRect mainWindow = GetMainWindowRect();
    const CRect work = GetMainMonitorWorkRect();
    // The window should exceed neither the main window nor the monitor's work area, so the smaller
    // of the two counts, less the margins that are added again below.
    const SIZE available{std::min(mainWindow.Width(), work.Width()) - m_margins.left - m_margins.right,
                         std::min(mainWindow.Height(), work.Height()) - m_margins.top - m_margins.bottom};
    const SIZE shown = SnapshotPictureArea({info.bmWidth, info.bmHeight}, available);

    // The window follows the picture; the buttons keep their places from the right and bottom.
    const int width = shown.cx + m_margins.left + m_margins.right;
    const int height = shown.cy + m_margins.top + m_margins.bottom;
    const CRect close = GetControlRect(&m_close);
    const CRect save = GetControlRect(&m_save);
    const CRect print = GetControlRect(&m_print);
    const CRect centreOn = mainWindow.IsRectEmpty() ? work : mainWindow;
    MoveWindow(centreOn.left + (centreOn.Width() - width) / 2,
               centreOn.top + (centreOn.Height() - height) / 2, width, height, FALSE);
    SetRoundRegion();
    GetDlgItem(kPictureArea)->MoveWindow(m_margins.left, m_margins.top, shown.cx, shown.cy, FALSE);
    // The client rectangle still holds the size before the move: a button 100 from the old right
    // edge lands 100 from the new one. The close button also keeps its distance from the top.
    m_close.MoveWindow(width - (client.right - close.left), close.top, close.Width(), close.Height(), FALSE);
    for (auto [button, rect] : {std::pair{&m_save, save}, std::pair{&m_print, print}})
        button->MoveWindow(width - (client.right - rect.left), height - (client.bottom - rect.top),
                           rect.Width(), rect.Height(), FALSE);
    CRect title = GetTitleRect();
    if (client.Width() > 0)
        title.right = Scale(title.right, width, client.Width());
    SetTitleRect(title);
    Invalidate(FALSE);
    return true;
}

void CDlgSnapshot::AutoSave() {
    IConfigSettingMan* settings = GetConfigSettingMan();
    // Type 0 stores the snapshot without asking; with another type, or without settings, the
    // operator decides.
    if (settings == nullptr || settings->GetSnapShotType() != 0)
        return;
    // The buttons stay off until the timer closes the dialog, so the picture cannot be saved a
    // second time in between.
    m_save.EnableWindow(FALSE);
    m_print.EnableWindow(FALSE);
    // The name comes from camera and server names: one file name, kept inside the folder.
    const std::wstring folder = settings->GetSnapShotPath(true);
    const std::wstring name = MakeValidFileNameW(m_name);
    const std::wstring target = RemoveTrailingBackslashW(folder) + L"/" + name + L".bmp";
    // An empty name would give a file called just ".bmp". A refused name and a failed SaveAs both
    // fall through to the trace below.
    if (!name.empty() && IsUnderFolderW(target, folder) && SaveAs(target)) {
        SetTimer(kCloseTimer, kCloseDelayMs);
        return;
    }
    // Left open with the picture, so the operator can still save it.
    OutputDebugStringW((L"snapshot: not saved into the snapshot folder: " + target + L"\n").c_str());
    m_save.EnableWindow(TRUE);
    m_print.EnableWindow(TRUE);
}

void CDlgSnapshot::OnSave() {
    IConfigSettingMan* settings = GetConfigSettingMan();
    const std::wstring folder = settings != nullptr ? settings->GetSnapShotPath(true) : std::wstring();
    using namespace std::string_view_literals;
    // The filter holds embedded zeros. The sv literal keeps its full length, where a plain pointer
    // would end the string at the first zero.
    static constexpr std::wstring_view kFilter = L"(*.bmp)\0*.bmp\0(*.jpg;*.jpeg)\0*.jpg;*.jpeg\0\0"sv;
    const std::wstring path =
        SelectSaveFilePath(m_hWnd, folder, std::wstring(kFilter), MakeValidFileNameW(m_name), L"", 0);
    if (path.empty())
        return;
    // After a successful save the button stays off; printing remains possible, as it works from
    // m_bitmap.
    m_save.EnableWindow(FALSE);
    if (!SaveAs(path))
        m_save.EnableWindow(TRUE);
}

// Writes to a temporary file in the target's folder and moves it over the target only when
// complete, so a failed write leaves an existing file as it was. Returns 0 or an errno value,
// which SaveAs turns into a message.
int CDlgSnapshot::WriteBeside(const std::wstring& target, bool jpeg) {
    std::string pattern = NativePathW(target) + ".XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return errno;
    // A picture the operator saves is readable as any file he writes.
    fchmod(fd, 0644);
    close(fd);
    const std::wstring part = Utf8ToWide(pattern);
    CSkinPicture picture;
    picture.ShareBitmap(m_bitmap);
    // Cleared so that a value left by an earlier call is not reported as the cause.
    errno = 0;
    // A bmp target gets a copy of the snapshot file, and is encoded from m_bitmap only if that
    // file is gone or the copy fails. The copy must be allowed to overwrite, because mkstemp has
    // already created the temporary file.
    bool written = jpeg ? picture.SaveFile(part, 1) != 0
                        : (IsFile(m_path) && CopyFileW(m_path.c_str(), part.c_str(), FALSE)) ||
                              picture.SaveFile(part, 0) != 0;
    written = written && MoveFileExW(part.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (written)
        return 0;
    // The error is read before DeleteFileW can change errno; EIO stands in when a step failed
    // without setting it.
    const int error = errno != 0 ? errno : EIO;
    DeleteFileW(part.c_str());
    return error;
}

bool CDlgSnapshot::SaveAs(std::wstring target) {
    std::wstring ext = ToLowerW(GetFileExtW(target));
    // An extension that is not supported is kept and ".bmp" is added, so "shot.png" becomes
    // "shot.png.bmp".
    if (ext != L"bmp" && ext != L"jpg" && ext != L"jpeg") {
        ext = L"bmp";
        target += L".bmp";
    }
    // Saving onto the snapshot's own file writes nothing: the file is kept simply by clearing
    // m_path below.
    const bool itself = !m_path.empty() && target == m_path && IsFile(m_path);
    if (!itself) {
        if (const int error = WriteBeside(target, ext != L"bmp"); error != 0) {
            // The operator chose where it goes: he is told why nothing is there.
            MessageBox(FormatLangText2(L"IDS_SNAP_SAVE_ERROR", target, Utf8ToWide(std::strerror(error))),
                       GetTitle(), FALSE);
            return false;
        }
    }
    // The picture now lives at the target, so the old file goes, unless the two are the same.
    if (!m_path.empty() && target != m_path)
        DeleteFileW(m_path.c_str());
    m_path.clear();
    // The callers leave the save button disabled after a success, so the focus moves to a button
    // that still works.
    GotoDlgCtrl(&m_close);
    return true;
}

void CDlgSnapshot::OnPrint() {
    CPrintDialog dialog(
        FALSE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE | PD_NOSELECTION, this);
    if (dialog.DoModal() != IDOK)
        return;
    const HDC printer = dialog.GetPrinterDC();
    bool printed = false;
    if (printer != nullptr) {
        const DOCINFOW info{sizeof(DOCINFOW), L"", nullptr, nullptr, 0};
        // The steps must run in this order, and the first failure skips the rest. The job is then
        // aborted and the operator is told, as he is when there is no printer DC.
        printed = StartDocW(printer, &info) > 0 && StartPage(printer) > 0 &&
                  PrintPicture(CDC::FromHandle(printer)) && EndPage(printer) > 0 && EndDoc(printer) > 0;
        if (!printed)
            AbortDoc(printer);
        DeleteDC(printer);
    }
    if (!printed)
        MessageBox(GetLangText(IDS_PRINT_ERROR), GetTitle(), FALSE);
}

bool CDlgSnapshot::PrintPicture(CDC* printer) {
    BITMAP info{};
    if (printer == nullptr || GetObjectW(m_bitmap, sizeof(info), &info) == 0)
        return false;
    // The dialog's own DC supplies the screen resolution from which the physical size is worked
    // out.
    CClientDC screen(this);
    SnapshotPrintPlan plan{};
    if (!PlanSnapshotPrint({info.bmWidth, info.bmHeight}, screen.GetDeviceCaps(LOGPIXELSX),
                           screen.GetDeviceCaps(LOGPIXELSY), printer->GetDeviceCaps(HORZRES),
                           printer->GetDeviceCaps(VERTRES), printer->GetDeviceCaps(LOGPIXELSX),
                           printer->GetDeviceCaps(LOGPIXELSY), plan))
        return false;
    CDC source;
    source.CreateCompatibleDC(printer);
    CBitmap reduced;
    if (plan.reduced.cx != info.bmWidth || plan.reduced.cy != info.bmHeight) {
        // A picture printed smaller is first reduced smoothly, so the printer gets no more pixels
        // than it shows.
        reduced.CreateBitmap(plan.reduced.cx, plan.reduced.cy);
        source.SelectObject(&reduced);
        source.SetStretchBltMode(HALFTONE);
        CSkinPicture picture;
        picture.ShareBitmap(m_bitmap);
        picture.StretchRect(&source, CRect(0, 0, plan.reduced.cx, plan.reduced.cy),
                            CRect(0, 0, info.bmWidth, info.bmHeight));
    } else {
        // At full size the dialog's bitmap is used directly; the wrapper from FromHandle does not
        // own it.
        source.SelectObject(CBitmap::FromHandle(m_bitmap));
    }
    printer->SetStretchBltMode(HALFTONE);
    const CRect page(plan.page);
    return printer->StretchBlt(page.left, page.top, page.Width(), page.Height(), &source, 0, 0,
                               plan.reduced.cx, plan.reduced.cy, SRCCOPY) != FALSE;
}

void CDlgSnapshot::DrawBackground(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    HBITMAP background = GetBackgroundBitmap();
    if (background == nullptr) {
        dc->FillSolidRect(&client, 0xFFFFFF);
        return;
    }
    // After LoadPicture has resized the window, the client less these margins is exactly the
    // picture area.
    DrawNineFrame(dc, background, client, m_margins);
}

void CDlgSnapshot::DrawContent(CDC* dc) {
    BITMAP info{};
    CWnd* area = GetDlgItem(kPictureArea);
    // Painting may come before a picture is loaded or after loading failed; nothing is drawn then.
    if (area == nullptr || m_bitmap == nullptr || GetObjectW(m_bitmap, sizeof(info), &info) == 0)
        return;
    CSkinPicture picture;
    picture.ShareBitmap(m_bitmap);
    dc->SetStretchBltMode(HALFTONE);
    picture.StretchRect(dc, GetControlRect(area), CRect(0, 0, info.bmWidth, info.bmHeight));
}
