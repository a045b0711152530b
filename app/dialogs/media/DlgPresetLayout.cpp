/*
 * Shows 32 numbered layouts as list rows, each with a stored-or-free text and a check box, beside
 * a drawn preview of the selected one. The selected row is the state that the buttons and the
 * preview share: when it changes, OnNotify updates the buttons and invalidates the preview, which
 * DrawContent then paints through DrawPreview. Saving, clearing, switching and checking go through
 * the preset layout manager, which the handlers fetch anew and test for null. After saving or
 * clearing, a handler refreshes the row, the buttons and the preview itself. Fonts and scaled
 * pictures are made in OnInitDialog and released with the window.
 */
#include "app/dialogs/media/DlgPresetLayout.h"

#include <algorithm>

#include "app/core/AppFunctions.h"
#include "app/core/DialogFunctions.h"
#include "app/core/InitializeMan.h"
#include "app/core/WindowCommands.h"
#include "app/model/live/IPresetLayoutMan.h"
#include "app/skin/ui/ControlSetting.h"
#include "app/text/LangText.h"
#include "app/text/SkinLookup.h"

namespace {

constexpr int kPresetLayoutCloseButton = 2510;
constexpr int kList = 2850;
constexpr int kPreview = 2756;
constexpr int kSave = 2687;
constexpr int kClear = 2635;
constexpr int kImport = 2852;
// Save, clear and import first, in the normal text font; then OK, cancel and close.
constexpr int kPresetLayoutButtons[] = {kSave, kClear, kImport, IDOK, IDCANCEL, kPresetLayoutCloseButton};
// Must equal the number of save, clear and import entries at the front of kPresetLayoutButtons,
// because SkinButtonRow is told only this count.
constexpr size_t kPresetLayoutTextButtons = 3;
constexpr int kCommonModule = 1000;
constexpr int kEmptyWindowPicture = 1004;
// Indexed by NameFont, so the order must follow that enum; 105 stands for 10.5 points.
constexpr int kFontTenths[] = {120, 105, 95, 75};
constexpr int kStateColumnWidth = 55;
// Covers the 55 of the state column plus 20 to spare: a list 300 wide gets a name column of 225
// and a state column of 55.
constexpr int kNameColumnMargin = 75;
constexpr COLORREF kPreviewBack = RGB(17, 20, 27);
constexpr COLORREF kPreviewFill = RGB(120, 125, 134);
constexpr COLORREF kPresetLayoutWhite = RGB(255, 255, 255);

}  // namespace

CDlgPresetLayout::CDlgPresetLayout(CWnd* parent) : CDialogPopup(kTemplate, parent) {}

// Covers a dialog whose window was never destroyed through OnDestroy; after OnDestroy this call
// finds only null handles.
CDlgPresetLayout::~CDlgPresetLayout() {
    DeletePictures();
}

// Starts at kQuarterPicture because the full-size picture belongs to the skin and must not be
// deleted here. Handles are set to null after deletion, so a second call does nothing.
void CDlgPresetLayout::DeletePictures() {
    for (int i = kQuarterPicture; i < kPictures; ++i) {
        if (m_pictures[i]) {
            ::DeleteObject(m_pictures[i]);
            m_pictures[i] = nullptr;
        }
    }
    for (HFONT& font : m_fonts) {
        if (font) {
            ::DeleteObject(font);
            font = nullptr;
        }
    }
}

void CDlgPresetLayout::DoDataExchange(CDataExchange* dx) {
    DDX_Control(dx, kList, m_list);
    DDX_Control(dx, kPreview, m_preview);
    DDX_ControlRow(dx, kPresetLayoutButtons, m_buttons);
}

// The base call has to come first, since the lines after it already use the bound controls. Rows
// must exist before their state and check are set, and the full picture must be loaded before the
// smaller ones are scaled from it.
BOOL CDlgPresetLayout::OnInitDialog() {
    CDialogPopup::OnInitDialog();
    SkinButtonRow(m_buttons, kPresetLayoutTextButtons);
    LoadControlRect(&m_list);
    LoadControlFont(&m_list, zelk::role::Control);
    SkinControl(&m_preview);
    // The static only marks where the preview goes; cancel answers Esc alone.
    m_preview.ShowWindow(SW_HIDE);
    GetDlgItem(IDCANCEL)->ShowWindow(SW_HIDE);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    CRect list;
    m_list.GetClientRect(&list);
    m_list.InsertColumn(0, GetLangText(L"IDS_NAME").c_str(), LVCFMT_LEFT, list.Width() - kNameColumnMargin);
    m_list.InsertColumn(1, GetLangText(L"IDS_STATE").c_str(), LVCFMT_LEFT, kStateColumnWidth);
    for (int number = 1; number <= kLayouts; ++number) {
        AddLayoutItem(number);
    }
    // With row 0 selected from the start, SelectedNumber returns 1 and the preview has a layout to
    // show.
    m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    for (int i = 0; i < kLayouts; ++i) {
        UpdateItemState(i);
        UpdateItemCheck(i);
    }
    for (int i = 0; i < kFonts; ++i) {
        m_fonts[i] = CreateLangPointFont(kFontTenths[i]);
    }
    // A missing skin picture is tolerated: CreateScaledBitmap passes the null on, and DrawPreview
    // fills the windows with black instead.
    m_pictures[kFullPicture] = GetControlBitmap(kCommonModule, kEmptyWindowPicture);
    m_pictures[kQuarterPicture] = CreateScaledBitmap(m_pictures[kFullPicture], 4);
    m_pictures[kEighthPicture] = CreateScaledBitmap(m_pictures[kFullPicture], 8);
    UpdateButtons();
    return TRUE;
}

// Releasing here as well as in the destructor matters if the same object is shown again:
// OnInitDialog overwrites the handles, and those still held would leak.
void CDlgPresetLayout::OnDestroy() {
    CDialogPopup::OnDestroy();
    DeletePictures();
}

// Returns a new bitmap that the caller owns, or null for a null source. A 320 x 240 source with
// divisor 4 gives 80 x 60. A side smaller than the divisor would come out as 0, so it is raised to
// 1.
HBITMAP CDlgPresetLayout::CreateScaledBitmap(HBITMAP source, int divisor) {
    if (!source) {
        return nullptr;
    }
    const CSize size = CBitmap::FromHandle(source)->GetSize();
    const int width = std::max(1, int(size.cx) / divisor);
    const int height = std::max(1, int(size.cy) / divisor);
    CDC from;
    CDC to;
    from.CreateCompatibleDC(nullptr);
    to.CreateCompatibleDC(nullptr);
    CBitmap scaled;
    scaled.CreateBitmap(width, height);
    CBitmap* oldFrom = from.SelectObject(CBitmap::FromHandle(source));
    CBitmap* oldTo = to.SelectObject(&scaled);
    // HALFTONE averages the source pixels; the default mode would drop whole rows and columns when
    // shrinking.
    to.SetStretchBltMode(HALFTONE);
    to.StretchBlt(0, 0, width, height, &from, 0, 0, int(size.cx), int(size.cy), SRCCOPY);
    // The bitmaps must leave their DCs before these go away, and the scaled one before its handle
    // is handed out, because a bitmap can be selected into only one DC at a time.
    from.SelectObject(oldFrom);
    to.SelectObject(oldTo);
    // Detach stops the CBitmap destructor from deleting the handle being returned.
    return HBITMAP(scaled.Detach());
}

// The layout number is kept as item data, and the other methods read it from there, so none of
// them has to derive it from the row index.
void CDlgPresetLayout::AddLayoutItem(int number) {
    const int index = m_list.InsertItem(m_list.GetItemCount(), GetPresetLayoutName(number).c_str());
    m_list.SetItemData(index, DWORD_PTR(number));
}

void CDlgPresetLayout::UpdateItemState(int index) {
    IPresetLayoutMan* presets = GetPresetLayoutMan();
    const bool stored = presets && presets->HasPresetLayout(int(m_list.GetItemData(index)));
    m_list.SetItemText(index, 1, GetLangText(stored ? L"IDS_PASSWORD_YES" : L"IDS_PASSWORD_NO").c_str());
}

// The record is read only when the number is stored; a free number or a missing manager clears the
// box.
void CDlgPresetLayout::UpdateItemCheck(int index) {
    IPresetLayoutMan* presets = GetPresetLayoutMan();
    const int number = int(m_list.GetItemData(index));
    PresetLayoutInfo info;
    const bool checked =
        presets && presets->HasPresetLayout(number) && presets->GetPresetLayout(info, number).check;
    m_list.SetCheck(index, checked);
}

// 0 can mean "nothing selected" because layout numbers start at 1.
int CDlgPresetLayout::SelectedNumber() const {
    const int index = m_list.GetNextItem(-1, LVNI_SELECTED);
    return index < 0 ? 0 : int(m_list.GetItemData(index));
}

// Saving needs only a selected row, since a free number can be filled; import and clear also need
// a stored layout.
void CDlgPresetLayout::UpdateButtons() {
    IPresetLayoutMan* presets = GetPresetLayoutMan();
    const int number = SelectedNumber();
    const bool stored = number && presets && presets->HasPresetLayout(number);
    GetDlgItem(kSave)->EnableWindow(number != 0);
    GetDlgItem(kImport)->EnableWindow(stored);
    GetDlgItem(kClear)->EnableWindow(stored);
}

// The hidden static still has a position, which is what this reads. Before the control is bound
// the result is an empty rectangle, which DrawContent takes as no preview.
CRect CDlgPresetLayout::GetPreviewRect() const {
    return m_preview.GetSafeHwnd() ? GetControlRect(const_cast<CStatic*>(&m_preview)) : CRect();
}

// FALSE skips erasing the background; DrawContent copies the finished preview over the area in one
// step, so erasing would only add flicker.
void CDlgPresetLayout::RepaintPreview() {
    const CRect area = GetPreviewRect();
    InvalidateRect(&area, FALSE);
}

BOOL CDlgPresetLayout::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case kSave:
                OnSave();
                return TRUE;
            case kClear:
                OnClear();
                return TRUE;
            case kImport:
                OnImport();
                return TRUE;
            case kPresetLayoutCloseButton:
                OnCancel();
                return TRUE;
            default:
                break;
        }
    }
    // OK and cancel are not handled above and reach the base class here.
    return CDialogPopup::OnCommand(wParam, lParam);
}

BOOL CDlgPresetLayout::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header || header->idFrom != UINT_PTR(kList)) {
        return CDialogPopup::OnNotify(wParam, lParam, result);
    }
    // This view of lParam holds only for the mouse codes, so it is dereferenced only in the click
    // cases below.
    const auto* activate = reinterpret_cast<const NMITEMACTIVATE*>(lParam);
    switch (header->code) {
        case LVN_ITEMCHANGED:
            UpdateButtons();
            RepaintPreview();
            break;
        case NM_CLICK:
        case NM_DBLCLK: {
            // The list is asked again where the click fell, because the check box counts as the
            // item's state icon and only the hit flags tell it from the rest of the row. A miss
            // leaves iItem at -1, which both branches below ignore.
            LVHITTESTINFO hit{activate->ptAction, 0, -1, -1, 0};
            m_list.SubItemHitTest(&hit);
            const bool onCheckBox = hit.iItem >= 0 && (hit.flags & LVHT_ONITEMSTATEICON) != 0;
            if (header->code == NM_CLICK) {
                // A double click is preceded by NM_CLICK, so the row is already selected when
                // OnImport looks up the selection.
                OnListClick(hit.iItem, onCheckBox);
            } else if (!onCheckBox && hit.iItem >= 0) {
                OnImport();
            }
            *result = 1;
            return TRUE;
        }
        case NM_RCLICK:
            *result = 1;
            return TRUE;
        default:
            break;
    }
    return CDialogPopup::OnNotify(wParam, lParam, result);
}

void CDlgPresetLayout::OnSave() {
    IPresetLayoutMan* presets = GetPresetLayoutMan();
    const int index = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (index < 0 || !presets) {
        return;
    }
    const int number = int(m_list.GetItemData(index));
    // Only overwriting a stored layout asks first; any answer but OK leaves the record untouched.
    if (presets->HasPresetLayout(number) &&
        MessageBox(GetLangText(L"IDS_PRESETLAYOUT_SURESAVE"), GetLangText(L"IDS_SAVE"), TRUE) != IDOK) {
        return;
    }
    // The capture supplies the window arrangement, while the number and the check come from the
    // row. A checked layout therefore stays checked when it is overwritten.
    PresetLayoutInfo info = CaptureCurrentLayout();
    info.layoutId = number;
    info.check = m_list.GetCheck(index) != FALSE;
    presets->InsertPresetLayout(info);
    UpdateItemState(index);
    UpdateButtons();
    RepaintPreview();
}

void CDlgPresetLayout::OnClear() {
    IPresetLayoutMan* presets = GetPresetLayoutMan();
    const int index = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (index < 0 || !presets || !presets->HasPresetLayout(int(m_list.GetItemData(index)))) {
        return;
    }
    presets->RemovePresetLayout(int(m_list.GetItemData(index)));
    UpdateItemState(index);
    // The number is no longer stored, so this unchecks the box.
    UpdateItemCheck(index);
    UpdateButtons();
    RepaintPreview();
}

void CDlgPresetLayout::OnImport() {
    IPresetLayoutMan* presets = GetPresetLayoutMan();
    const int number = SelectedNumber();
    // The test is repeated here because a double click arrives without regard to whether the
    // import button is enabled. The dialog stays open after the switch.
    if (number && presets && presets->HasPresetLayout(number)) {
        presets->SelectPresetLayout(number);
    }
}

// Off the box, the click selects the row. On the box, it toggles that layout and unchecks the
// others: with 3 checked, clicking the box of 5 leaves only 5 checked, and clicking it again
// leaves none.
void CDlgPresetLayout::OnListClick(int item, bool onCheckBox) {
    IPresetLayoutMan* presets = GetPresetLayoutMan();
    if (item < 0 || item >= m_list.GetItemCount() || !presets) {
        return;
    }
    if (!onCheckBox) {
        // Index -1 addresses all items, so the old selection is cleared before the new one is set.
        m_list.SetItemState(-1, 0, LVIS_SELECTED);
        m_list.SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        m_list.Invalidate();
        return;
    }
    const int clicked = int(m_list.GetItemData(item));
    if (!presets->HasPresetLayout(clicked)) {
        // The box of a free number stays as it was: unchecked.
        UpdateItemCheck(item);
        return;
    }
    // Whether the box was checked before the click is what the stored record says.
    PresetLayoutInfo info;
    const bool wasChecked = presets->GetPresetLayout(info, clicked).check;
    for (int i = 0; i < m_list.GetItemCount(); ++i) {
        const int number = int(m_list.GetItemData(i));
        const bool stored = presets->HasPresetLayout(number);
        m_list.SetCheck(i, i == item && !wasChecked && stored);
        // Free numbers are skipped so that writing a check does not turn them into stored layouts.
        // The whole record is read first, so the write changes nothing but its check flag.
        if (stored) {
            PresetLayoutInfo layout;
            presets->GetPresetLayout(layout, number);
            layout.check = m_list.GetCheck(i) != FALSE;
            presets->InsertPresetLayout(layout);
        }
    }
}

// Picks a source near the drawn size, so that StretchBlt has less to scale: 200 takes the full
// picture, 199 the quarter and 99 the eighth.
CDlgPresetLayout::EmptyPicture CDlgPresetLayout::PictureForWidth(int width) {
    return width >= 200 ? kFullPicture : width >= 100 ? kQuarterPicture : kEighthPicture;
}

// Shares the 200 and 100 limits with PictureForWidth and adds one at 400; a window 250 wide gets
// 10.5 points.
CDlgPresetLayout::NameFont CDlgPresetLayout::FontForWidth(int width) {
    return width >= 400 ? kFont120 : width >= 200 ? kFont105 : width >= 100 ? kFont95 : kFont75;
}

void CDlgPresetLayout::DrawBackground(CDC* dc) {
    const HBITMAP picture = GetBackgroundBitmap();
    const CRect client = GetClientArea();
    if (!picture) {
        dc->FillSolidRect(&client, kPresetLayoutWhite);
        return;
    }
    // Nine parts around the preview: corners as they are, edges stretched along the preview.
    const CRect p = GetPreviewRect();
    const CSize size = CBitmap::FromHandle(picture)->GetSize();
    const int right = client.right - p.right;
    const int bottom = client.bottom - p.bottom;
    // Example: a 600 x 400 client with the preview at (200, 40, 590, 350) has a right margin of 10
    // and a bottom margin of 50. A 500 x 300 picture then has an inner part of 290 x 210, and its
    // top edge is stretched from 290 to 390 pixels.
    const int innerW = int(size.cx) - p.left - right;
    const int innerH = int(size.cy) - p.top - bottom;
    // A picture no larger than the margins has no middle to stretch, and the nine-part copy would
    // get zero or negative source sizes.
    if (innerW <= 0 || innerH <= 0) {
        StretchBackground(dc);
        return;
    }
    CDC source;
    source.CreateCompatibleDC(dc);
    CBitmap* old = source.SelectObject(CBitmap::FromHandle(picture));
    const int srcRight = int(size.cx) - right;
    const int srcBottom = int(size.cy) - bottom;
    // Only eight parts are copied; the middle one is the preview itself, which DrawContent paints.
    dc->BitBlt(0, 0, p.left, p.top, &source, 0, 0, SRCCOPY);
    dc->BitBlt(p.right, 0, right, p.top, &source, srcRight, 0, SRCCOPY);
    dc->BitBlt(0, p.bottom, p.left, bottom, &source, 0, srcBottom, SRCCOPY);
    dc->BitBlt(p.right, p.bottom, right, bottom, &source, srcRight, srcBottom, SRCCOPY);
    dc->StretchBlt(p.left, 0, p.Width(), p.top, &source, p.left, 0, innerW, p.top, SRCCOPY);
    dc->StretchBlt(p.left, p.bottom, p.Width(), bottom, &source, p.left, srcBottom, innerW, bottom, SRCCOPY);
    dc->StretchBlt(0, p.top, p.left, p.Height(), &source, 0, p.top, p.left, innerH, SRCCOPY);
    dc->StretchBlt(p.right, p.top, right, p.Height(), &source, srcRight, p.top, right, innerH, SRCCOPY);
    source.SelectObject(old);
}

void CDlgPresetLayout::DrawContent(CDC* dc) {
    CRect frame = GetControlRect(&m_list);
    // The black rectangle is one pixel larger than the list on each side; the list covers the
    // rest, so a thin border remains.
    frame.InflateRect(1, 1);
    dc->FillSolidRect(&frame, RGB(0, 0, 0));
    const CRect area = GetPreviewRect();
    if (area.IsRectEmpty()) {
        return;
    }
    CDC memory;
    memory.CreateCompatibleDC(dc);
    CBitmap canvas;
    // The canvas is made compatible with dc, not with memory: a new memory DC holds a monochrome
    // bitmap, and the canvas would lose its colours.
    canvas.CreateCompatibleBitmap(dc, area.Width(), area.Height());
    CBitmap* old = memory.SelectObject(&canvas);
    DrawPreview(&memory, CRect(0, 0, area.Width(), area.Height()));
    dc->BitBlt(area.left, area.top, area.Width(), area.Height(), &memory, 0, 0, SRCCOPY);
    memory.SelectObject(old);
}

// Paints in layers: the fill, an empty picture for each window, then the cameras on top. Without a
// selection or a manager it draws nothing, and a free number gets only a text.
void CDlgPresetLayout::DrawPreview(CDC* dc, const CRect& area) {
    const int number = SelectedNumber();
    IPresetLayoutMan* presets = GetPresetLayoutMan();
    if (!number || !presets) {
        return;
    }
    dc->SetStretchBltMode(HALFTONE);
    dc->SetBkMode(TRANSPARENT);
    dc->SetBkColor(kPreviewBack);
    dc->SetTextColor(kPresetLayoutWhite);
    if (!presets->HasPresetLayout(number)) {
        // An off-screen DC has no font of its own.
        DrawRectText(dc, area, GetLangText(L"IDS_PRESETLAYOUT_UNKNOW"), kPresetLayoutWhite,
                     CFont::FromHandle(m_fonts[kFont105]), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        return;
    }
    PresetLayoutInfo info;
    presets->GetPresetLayout(info, number);
    // Must precede the first use of windowRect, which reads the rectangles worked out for this
    // area and window count.
    m_rects.SetArea(area, info.layout);
    dc->FillSolidRect(&area, kPreviewFill);
    // Moves a rectangle from area coordinates to DC coordinates and grows it by one pixel on each
    // side. The width limits see the grown size, so a window 98 wide counts as 100 and gets the
    // quarter picture.
    const auto windowRect = [&](int index) {
        CRect r = m_rects.GetRect(index);
        r.OffsetRect(area.left, area.top);
        r.InflateRect(1, 1);
        return r;
    };
    CDC source;
    source.CreateCompatibleDC(dc);
    for (int i = 0; i < info.layout; ++i) {
        const CRect r = windowRect(i);
        const HBITMAP picture = m_pictures[PictureForWidth(r.Width())];
        if (!picture) {
            dc->FillSolidRect(&r, RGB(0, 0, 0));
            continue;
        }
        const CSize size = CBitmap::FromHandle(picture)->GetSize();
        CBitmap* old = source.SelectObject(CBitmap::FromHandle(picture));
        dc->StretchBlt(r.left, r.top, r.Width(), r.Height(), &source, 0, 0, int(size.cx), int(size.cy),
                       SRCCOPY);
        source.SelectObject(old);
    }
    // A window without a camera keeps the empty picture drawn in the loop above.
    for (const PresetCameraInfo& camera : info.cameras) {
        CRect r = windowRect(camera.windowIndex);
        dc->FillSolidRect(&r, kPreviewBack);
        DrawRectText(dc, r, camera.cameraName, kPresetLayoutWhite,
                     CFont::FromHandle(m_fonts[FontForWidth(r.Width())]),
                     DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}
