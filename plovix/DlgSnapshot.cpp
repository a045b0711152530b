/*
 * Shows a picture file in a framed preview and stores it as a .bmp in the snapshot folder.
 * OnInitDialog loads the picture, sizes the window round SnapshotPreviewSize's answer, attaches
 * the three buttons and places them. In save type 1 it then calls SaveTo at once and a timer
 * closes the dialog; otherwise OnSave asks for the target first. SaveTo moves or copies the file
 * depending on deleteOnClose_, and moved_ tells both later saves and the destructor that path_ no
 * longer names the picture.
 */
#include "plovix/DlgSnapshot.h"

#include <algorithm>

#include "app/skin/NineFrame.h"
#include "app/util/FileTree.h"
#include "platform/fileapi.h"
#include "plovix/ControlPicture.h"
#include "plovix/LanguageMan.h"
#include "plovix/RegisterMan.h"
#include "plovix/WindowUtil.h"

namespace plovix {

namespace {

constexpr UINT kSnapshotTemplateId = 106;
constexpr UINT kSnapshotPictureButton = 202;
constexpr UINT kSnapshotPictureClose = 203;
constexpr UINT kPictureFrame = 206;
constexpr int kSnapshotFrames = 3;
constexpr UINT_PTR kCloseTimer = 1;
constexpr UINT kCloseDelayMs = 500;
// The frame round the preview: left, top, right and bottom bands.
constexpr RECT kMargins{9, 37, 10, 46};
constexpr int kExtraWidth = kMargins.left + kMargins.right;
constexpr int kExtraHeight = kMargins.top + kMargins.bottom;
constexpr int kBoxWidth = 200;
constexpr int kBoxHeight = 150;
// Save and exit keep at least this much room between them.
constexpr int kSnapshotButtonGap = 10;

}  // namespace

// Builds the largest 4:3 box that fits `space`, then fits the picture into it. A space of 1261 x
// 937 first gives 1261 x 945, which is too high, so the box becomes 1249 x 937; a 1920 x 1080
// picture then shows at 1249 x 702. Negative space keeps the 200 x 150 box.
SIZE SnapshotPreviewSize(SIZE picture, SIZE space) {
    SIZE box{kBoxWidth, kBoxHeight};
    if (space.cx >= 0 && space.cy >= 0) {
        if (space.cx > kBoxWidth) {
            box = SIZE{space.cx, space.cx * 3 / 4};
            if (space.cy < box.cy) {
                box = SIZE{space.cy * 4 / 3, space.cy};
            }
        } else if (space.cy > kBoxHeight) {
            box = SIZE{space.cy * 4 / 3, space.cy};
            if (space.cx < box.cx) {
                box = SIZE{space.cx, space.cx * 3 / 4};
            }
        }
        // The box never falls below 200 x 150, even when the space does: 220 x 100 gives 133 x
        // 100, which is raised to 200 x 150.
        box.cx = std::max<LONG>(box.cx, kBoxWidth);
        box.cy = std::max<LONG>(box.cy, kBoxHeight);
    }
    // Without a usable picture size the ratio below would divide by zero, so the box itself is the
    // answer.
    if (picture.cx <= 0 || picture.cy <= 0) {
        return box;
    }
    const double ratio = static_cast<double>(picture.cy) / picture.cx;
    // A picture below the minimum in either direction is enlarged until both sides reach it, with
    // the longer side cut at the box: 160 x 90 becomes 266 x 150, and 100 x 100 becomes 200 x 200
    // if the box is that high.
    if (picture.cx < kBoxWidth || picture.cy < kBoxHeight) {
        if (ratio > 0.75) {
            return SIZE{kBoxWidth, std::min<LONG>(static_cast<LONG>(ratio * kBoxWidth), box.cy)};
        }
        return SIZE{std::min<LONG>(static_cast<LONG>(kBoxHeight / ratio), box.cx), kBoxHeight};
    }
    if (picture.cx <= box.cx && picture.cy <= box.cy) {
        return picture;
    }
    if (ratio > 0.75) {
        return SIZE{std::max<LONG>(static_cast<LONG>(box.cy / ratio), kBoxWidth), box.cy};
    }
    return SIZE{box.cx, std::max<LONG>(static_cast<LONG>(ratio * box.cx), kBoxHeight)};
}

CDlgSnapshot::CDlgSnapshot(const std::wstring& path, bool deleteOnClose, IRegisterMan& settings, CWnd* parent)
    : CDialog(kSnapshotTemplateId, parent), path_(path), deleteOnClose_(deleteOnClose), settings_(settings) {
    SetTemplateModule(L"plovix");
}

CDlgSnapshot::~CDlgSnapshot() {
    // A moved picture now lives at its target, so only one that was not moved is deleted here.
    // This also covers the early end in OnInitDialog.
    if (deleteOnClose_ && !moved_) {
        DeleteFileW(path_.c_str());
    }
}

CAtlBitmapButton* CDlgSnapshot::Attach(int id, UINT picture, const std::wstring& text) {
    CAtlBitmapButton* button = id == kIdClose ? &close_ : id == kIdSave ? &save_ : &exit_;
    if (!button->SubclassDlgItem(static_cast<UINT>(id), this)) {
        return nullptr;
    }
    button->SetWindowText(text);
    button->SetBitmap(LoadPictureResource(picture), kSnapshotFrames);
    return button;
}

BOOL CDlgSnapshot::OnInitDialog() {
    CDialog::OnInitDialog();
    picture_.AttachBitmap(zui::LoadBitmapFile(path_));
    SIZE size{};
    // A file that gives no picture ends the dialog before the frame, the buttons or an automatic
    // save are set up.
    if (!picture_.GetSize(&size) || size.cx == 0 || size.cy == 0) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    const RECT work = WorkMonitorRect(m_hWnd);
    preview_ = SnapshotPreviewSize(
        size, SIZE{work.right - work.left - kExtraWidth, work.bottom - work.top - kExtraHeight});
    const int width = preview_.cx + kExtraWidth;
    const int height = preview_.cy + kExtraHeight;
    // Centres on the top-level window above the parent, or on the work area when there is no
    // parent.
    CRect owner(work);
    if (CWnd* parent = GetParent()) {
        parent->GetTopLevelParent()->GetWindowRect(&owner);
    }
    MoveWindow(owner.left + (owner.Width() - width) / 2, owner.top + (owner.Height() - height) / 2, width,
               height, FALSE);
    frame_.AttachBitmap(LoadPictureResource(kPictureFrame));
    CreateLanguageFont(captionFont_, FW_BOLD, 14);
    caption_ = GetLanguageMan()->GetText(IDS_SNAPSHOT);
    if (CWnd* frame = GetDlgItem(kIdFrame)) {
        frame->ShowWindow(SW_HIDE);
    }
    Attach(kIdClose, kSnapshotPictureClose, std::wstring());
    Attach(kIdSave, kSnapshotPictureButton, GetLanguageMan()->GetText(IDS_SAVE));
    Attach(kIdExit, kSnapshotPictureButton, GetLanguageMan()->GetText(IDS_EXIT));
    // Must follow the Attach calls and the setting of preview_, because it reads the button widths
    // and the preview's height.
    PlaceButtons();
    // Type 1 saves without asking. Save is disabled since the work is already done, and the timer
    // leaves the result on screen for half a second.
    if (settings_.GetSnapshotType() == 1) {
        save_.EnableButton(FALSE);
        const std::wstring folder = settings_.GetSnapshotPath();
        MakeFolderTreeW(folder);
        SaveTo(folder + L"\\" + TargetName());
        SetTimer(kCloseTimer, kCloseDelayMs, nullptr);
    }
    return TRUE;
}

void CDlgSnapshot::PlaceButtons() {
    CRect client;
    GetClientRect(&client);
    const int width = client.Width();
    const int top = preview_.cy + 47;
    int saveX = width / 4;
    int exitX = width - width / 4 - exit_.Width();
    // Narrow previews would push the buttons together. With a width of 219 and buttons 80 wide,
    // save starts at 54 and exit at 85, so 59 pixels are missing; they move to 25 and 115, exactly
    // 10 apart.
    const int missing = kSnapshotButtonGap - (exitX - (saveX + save_.Width()));
    if (missing > 0) {
        saveX -= missing / 2;
        exitX += missing - missing / 2;
    }
    close_.MoveTo(width - close_.Width() - 5, 5);
    save_.MoveTo(saveX, top);
    exit_.MoveTo(exitX, top);
}

// The file's own extension stays in the name: "shot.tmp" becomes "shot.tmp.bmp".
std::wstring CDlgSnapshot::TargetName() const {
    const size_t slash = path_.find_last_of(L"\\/");
    return (slash == std::wstring::npos ? path_ : path_.substr(slash + 1)) + L".bmp";
}

void CDlgSnapshot::SaveTo(const std::wstring& target) {
    // After a move there is no source left, and saving onto the source itself would delete it in
    // the next step.
    if (moved_ || target == path_) {
        return;
    }
    // MoveFileW fails when the target exists, so an older file of that name has to go first.
    DeleteFileW(target.c_str());
    if (deleteOnClose_) {
        moved_ = MoveFileW(path_.c_str(), target.c_str()) != FALSE;
    } else {
        CopyFileW(path_.c_str(), target.c_str(), FALSE);
    }
}

void CDlgSnapshot::OnSave() {
    const std::wstring folder = settings_.GetSnapshotPath();
    MakeFolderTreeW(folder);
    const std::wstring start = folder + L"\\" + TargetName();
    CFileDialog picker(FALSE, L"bmp", start.c_str(), 0, L"bitmap files(*.bmp)|*.bmp||", this);
    if (picker.DoModal() == IDOK && !picker.GetPathName().empty()) {
        SaveTo(picker.GetPathName());
        save_.EnableButton(FALSE);
    }
}

BOOL CDlgSnapshot::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && (id == kIdClose || id == kIdExit)) {
        // The result is the id of the button pressed, while the automatic close answers IDOK.
        EndDialog(id);
        return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && id == kIdSave) {
        OnSave();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CDlgSnapshot::OnTimer(UINT_PTR id) {
    if (id == kCloseTimer) {
        KillTimer(kCloseTimer);
        EndDialog(IDOK);
    }
}

LRESULT CDlgSnapshot::OnNcHitTest(CPoint screenPoint) {
    CPoint point = screenPoint;
    ScreenToClient(&point);
    CRect client;
    GetClientRect(&client);
    // Reporting the caption band as HTCAPTION lets Windows drag the window by it. The rectangle is
    // the one OnPaint writes the caption in, so keep the two alike.
    return CRect(10, 6, client.right - 10, 32).PtInRect(point) ? HTCAPTION
                                                               : CDialog::OnNcHitTest(screenPoint);
}

// Nothing is erased because OnPaint draws the frame and the picture itself, which avoids a flash
// between the two.
BOOL CDlgSnapshot::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CDlgSnapshot::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The frame goes first, since the picture and the caption are drawn over it.
    DrawNineFrame(&dc, frame_.GetHandle(), client, kMargins);
    SIZE size{};
    if (picture_.GetSize(&size)) {
        dc.SetStretchBltMode(HALFTONE);
        picture_.StretchRect(
            &dc,
            RECT{kMargins.left, kMargins.top, client.right - kMargins.right, client.bottom - kMargins.bottom},
            RECT{0, 0, size.cx, size.cy});
    }
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    CFont* oldFont = dc.SelectObject(&captionFont_);
    CRect caption(10, 6, client.right - 10, 32);
    dc.DrawText(caption_, &caption, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    // The old font goes back so that captionFont_ is not left selected in the device context.
    dc.SelectObject(oldFont);
}

}  // namespace plovix
