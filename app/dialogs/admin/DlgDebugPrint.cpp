/*
 * Translates three trace masks of the connection layer into check boxes and back. An id's position
 * in its array is the bit it stands for, so TickBits and ReadBits share the same tables. Changes
 * reach ServerMan only on OK; the local playback flag stays in this module.
 */
#include "app/dialogs/admin/DlgDebugPrint.h"

#include "serverman/ServerManInst.h"

namespace {

// Boxes by bit of each mask.
constexpr int kOutputIds[] = {2776, 2777};
// Order matters here, not the id's value: 2786 is bit 0 and 2778 is bit 1.
constexpr int kTypeIds[] = {2786, 2778, 2779, 2780, 2781, 2782, 2783, 2784, 2785};
constexpr int kContentIds[] = {2656, 2659, 2663};
constexpr int kLocalPlayback = 2504;

// Whether local playback's media data is traced: only this dialog reads and writes it, so the box
// keeps its state from one opening to the next.
bool gLocalPlaybackTraced = false;

template <size_t N>
void TickBits(CDialog& dialog, const int (&ids)[N], uint32_t mask) {
    // A content mask of 5, binary 101, ticks 2656 and 2663 and clears 2659.
    for (size_t bit = 0; bit < N; ++bit)
        dialog.CheckDlgButton(ids[bit], (mask >> bit) & 1 ? BST_CHECKED : BST_UNCHECKED);
}

template <size_t N>
uint32_t ReadBits(const CDialog& dialog, const int (&ids)[N]) {
    uint32_t mask = 0;
    for (size_t bit = 0; bit < N; ++bit)
        mask |= dialog.IsDlgButtonChecked(ids[bit]) == BST_CHECKED ? 1u << bit : 0;
    return mask;
}

}  // namespace

CDlgDebugPrint::CDlgDebugPrint(CWnd* parent) : CDialog(kTemplate, parent) {}

BOOL CDlgDebugPrint::OnInitDialog() {
    CDialog::OnInitDialog();
    ShowMasks({ServerMan::GetPrintOutput(), ServerMan::GetPrintType(), ServerMan::GetPrintContent()});
    CheckDlgButton(kLocalPlayback, gLocalPlaybackTraced ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

void CDlgDebugPrint::ShowMasks(const TraceMasks& masks) {
    TickBits(*this, kOutputIds, masks.output);
    TickBits(*this, kTypeIds, masks.type);
    TickBits(*this, kContentIds, masks.content);
}

TraceMasks CDlgDebugPrint::ReadMasks() const {
    return {ReadBits(*this, kOutputIds), ReadBits(*this, kTypeIds), ReadBits(*this, kContentIds)};
}

void CDlgDebugPrint::OnOK() {
    // OK replaces whole masks, so an output mask of 6 shows only bit 1 and is written back as 2.
    const TraceMasks masks = ReadMasks();
    ServerMan::SetPrintOutput(masks.output);
    ServerMan::SetPrintType(masks.type);
    ServerMan::SetPrintContent(masks.content);
    gLocalPlaybackTraced = IsDlgButtonChecked(kLocalPlayback) == BST_CHECKED;
    CDialog::OnOK();
}
