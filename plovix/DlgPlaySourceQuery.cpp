/*
 * Shows one choice row per offered playback source and keeps the code of the chosen one. The
 * constructor makes the rows from the flags in PlaySources, OnInitDialog gives them rectangles,
 * labels and buttons, and OnCommand changes selected_ or ends the dialog. kSources ties this
 * together: its index is also the index into sources_, so the two must keep the same length and
 * order.
 */
#include "plovix/DlgPlaySourceQuery.h"

#include "plovix/ControlPicture.h"
#include "plovix/LanguageMan.h"
#include "plovix/WindowUtil.h"

namespace plovix {

namespace {

constexpr UINT kPlaySourceQueryPictureBackground = 218;
constexpr UINT kPlaySourceQueryPictureButton = 202;
constexpr UINT kPlaySourceQueryPictureClose = 203;
constexpr UINT kPictureSelected = 204;
constexpr UINT kPictureUnselected = 209;
constexpr int kFrames = 3;
constexpr int kOkCancelTop = 145;
constexpr int kButtonGap = 15;
constexpr int kChoiceLeft = 25;
constexpr int kLabelLeft = 55;

// Ties a source's code to its button and to its flag in PlaySources; the flag is a pointer to
// member, so one loop can test them all.
struct Source {
    uint32_t code;
    int id;
    bool PlaySources::*offered;
};
// Row order: server, backup server, SD card, NAS.
constexpr Source kSources[] = {
    {kPlaySourceServer, CDlgPlaySourceQuery::kIdServer, &PlaySources::server},
    {kPlaySourceBackup, CDlgPlaySourceQuery::kIdBackup, &PlaySources::backup},
    {kPlaySourceSDCard, CDlgPlaySourceQuery::kIdSDCard, &PlaySources::sdCard},
    {kPlaySourceNAS, CDlgPlaySourceQuery::kIdNAS, &PlaySources::nas},
};

// Top of each row in client pixels and the height they share; a plan with fewer rows leaves the
// rest of tops at zero. Three rows start at 45, 75 and 105 and are 25 high, so the last ends at
// 130, above the OK button at 145.
struct RowPlan {
    int tops[4];
    int height;
};
// Indexed by the number of rows less two.
constexpr RowPlan kRowPlans[] = {{{60, 90}, 25}, {{45, 75, 105}, 25}, {{40, 64, 88, 112}, 24}};

std::wstring QueryText(UINT id) {
    return GetLanguageMan()->GetText(id);
}

// Only the server row's label depends on `recorder`. A code not named here gets the NAS label.
UINT LabelOf(uint32_t code, bool recorder) {
    switch (code) {
        case kPlaySourceServer:
            return recorder ? IDS_PLAYSOURCE_NVR : IDS_PLAYSOURCE_NSERVER;
        case kPlaySourceBackup:
            return IDS_PLAYSOURCE_NSERVERBK;
        case kPlaySourceSDCard:
            return IDS_PLAYSOURCE_SDCARD;
        default:
            return IDS_PLAYSOURCE_NAS;
    }
}

}  // namespace

CDlgPlaySourceQuery::CDlgPlaySourceQuery(const PlaySources& offered, CWnd* owner)
    : CPictureDialog(kTemplateId, owner), offered_(offered), selected_(DefaultPlaySource(offered)) {
    SetTemplateModule(L"plovix");
    // The rows exist as soon as the object does, so IsValid can be asked before the dialog is
    // shown.
    for (const Source& source : kSources) {
        if (offered.*source.offered) {
            rows_.push_back(Row{source.code, CRect()});
        }
    }
}

// Null for a code that is not in kSources. The codes in rows_ come from that table, so
// OnInitDialog uses the result without a test.
CAtlBitmapButton* CDlgPlaySourceQuery::SourceButton(uint32_t code) {
    for (size_t i = 0; i < std::size(kSources); ++i) {
        if (kSources[i].code == code) {
            return &sources_[i];
        }
    }
    return nullptr;
}

BOOL CDlgPlaySourceQuery::OnInitDialog() {
    CDialog::OnInitDialog();
    CRect area;
    CWnd* owner = GetParent();
    // A minimised window's rectangle lies off the screen, so the monitor's rectangle is used for a
    // hidden or minimised owner.
    if (owner && owner->IsWindowVisible() && !owner->IsIconic()) {
        owner->GetWindowRect(&area);
    } else {
        area = CRect(WorkMonitorRect(m_hWnd));
    }
    SetUpPicture(kPlaySourceQueryPictureBackground, QueryText(IDS_PLAYSOURCE_SELECT), area);
    // With fewer than two rows the unsigned subtraction below would wrap and index far outside
    // kRowPlans. Three rows take entry 1.
    if (IsValid()) {
        const RowPlan& plan = kRowPlans[rows_.size() - 2];
        for (size_t i = 0; i < rows_.size(); ++i) {
            rows_[i].rect = CRect(0, plan.tops[i], size_.cx, plan.tops[i] + plan.height);
            labels_.push_back(QueryText(LabelOf(rows_[i].code, offered_.recorder)));
        }
    }
    const struct {
        CAtlBitmapButton& button;
        int id;
        UINT picture;
        std::wstring text;
    } fixed[] = {{ok_, IDOK, kPlaySourceQueryPictureButton, QueryText(IDS_OK)},
                 {cancel_, IDCANCEL, kPlaySourceQueryPictureButton, QueryText(IDS_CANCEL)},
                 {close_, kIdClose, kPlaySourceQueryPictureClose, std::wstring()}};
    for (const auto& f : fixed) {
        f.button.SubclassDlgItem(static_cast<UINT>(f.id), this);
        f.button.SetWindowText(f.text);
        f.button.SetBitmap(LoadPictureResource(f.picture), kFrames);
    }
    // OK and Cancel stand 15 pixels either side of the middle: with a width of 300 and buttons 80
    // wide, OK starts at 55 and Cancel at 165.
    ok_.MoveTo(size_.cx / 2 - ok_.Width() - kButtonGap, kOkCancelTop);
    cancel_.MoveTo(size_.cx / 2 + kButtonGap, kOkCancelTop);
    close_.MoveTo(size_.cx - close_.Width() - 5, 5);
    // The four source buttons are first taken over and hidden; the loop after this shows those
    // that have a row, so a source that is not offered cannot be picked.
    for (size_t i = 0; i < std::size(kSources); ++i) {
        sources_[i].SubclassDlgItem(static_cast<UINT>(kSources[i].id), this);
        sources_[i].SetWindowText(std::wstring());
        sources_[i].ShowWindow(SW_HIDE);
    }
    for (const Row& row : rows_) {
        CAtlBitmapButton* button = SourceButton(row.code);
        button->MoveTo(kChoiceLeft, row.rect.top);
        button->ShowWindow(SW_SHOW);
    }
    ShowSelection();
    return TRUE;
}

void CDlgPlaySourceQuery::ShowSelection() {
    for (size_t i = 0; i < std::size(kSources); ++i) {
        // A button that has no window yet is passed over.
        if (sources_[i].m_hWnd) {
            sources_[i].SetBitmap(
                LoadPictureResource(kSources[i].code == selected_ ? kPictureSelected : kPictureUnselected),
                kFrames);
            sources_[i].Invalidate();
        }
    }
}

// The close button ends the dialog with its own id and not IDCANCEL, so a caller should test for
// IDOK.
void CDlgPlaySourceQuery::Finish(int id) {
    if (id != IDOK) {
        // A cancelled question leaves the choice to the default order.
        selected_ = kPlaySourceAny;
    }
    EndDialog(id);
}

BOOL CDlgPlaySourceQuery::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    // The notification code is not looked at, since Return and Escape also arrive as IDOK and
    // IDCANCEL without a button click.
    if (id == IDOK || id == IDCANCEL || id == kIdClose) {
        Finish(id);
        return TRUE;
    }
    for (const Source& source : kSources) {
        if (source.id == id && HIWORD(wParam) == BN_CLICKED) {
            if (selected_ != source.code) {
                selected_ = source.code;
                ShowSelection();
            }
            return TRUE;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CDlgPlaySourceQuery::PaintLabels(CDC& dc) {
    // Runs over labels_ and not rows_: the labels are filled only when there are at least two
    // rows, and each has the index of its row.
    for (size_t i = 0; i < labels_.size(); ++i) {
        CRect label(kLabelLeft, rows_[i].rect.top, rows_[i].rect.right, rows_[i].rect.bottom);
        dc.DrawText(labels_[i], &label, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
}

}  // namespace plovix
