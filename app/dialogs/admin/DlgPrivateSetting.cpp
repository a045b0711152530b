/*
 * Copies settings from their managers and the server tree into check boxes when the dialog opens,
 * and back when OK is pressed. The policy and hint words are tied to their boxes by position: a
 * box's index in its table is its bit number. A manager that is absent is skipped both ways.
 * Nothing is stored while boxes are clicked; OnCommand only keeps the hint pairs exclusive on
 * screen.
 */
#include "app/dialogs/admin/DlgPrivateSetting.h"

#include "app/core/InitializeMan.h"
#include "app/model/live/IVideoSessionMan.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "serverman/ServerManInst.h"

namespace {

constexpr int kHideVideo = 2936;
constexpr int kDirectShow = 2721;
constexpr int kRecordAVI = 2722;
constexpr int kRecordLOC = 2723;
constexpr int kRTVideoTime = 2925;
constexpr int kPBVideoTime = 2926;
constexpr int kPrivateSettingTCP = 2798;
constexpr int kPrivateSettingUDP = 2799;
// Time drawn normally, with milliseconds, hidden.
constexpr struct { int id, mode; } kTimeModes[] = {{2800, 0}, {2801, 2}, {2802, 1}};
constexpr int kNoFlip = 3009;
constexpr int kPrintDecode = 3010;
constexpr int kNoFlipOption = 0x100;
constexpr int kPrintDecodeOption = 0x4000000;

// Connection-policy boxes by bit; the bits above them are kept.
constexpr int kPolicyIds[] = {2810, 2813, 2806, 2807, 2808, 2820, 2821, 2816, 2818, 2819, 2811,
                              2814, 2809, 2812, 2815, 2937, 2938, 2962, 2963, 2940, 2941, 2942};
// 22 boxes give 0x3FFFFF. The order of the ids is the bit order, so a new box goes at the end, and
// the table must stay below 32 entries for the shift to be valid.
constexpr uint32_t kPolicyMask = (1u << std::size(kPolicyIds)) - 1;
// Network-hint boxes by bit, in exclusive pairs (bits 0/1, 2/3, 4/5, 6/7); the higher bits are kept.
constexpr int kHintIds[] = {1050, 1051, 1054, 1055, 1052, 1053, 1056, 1057};
// One bit for each entry of kHintIds; the two must change together.
constexpr uint32_t kHintMask = 0xFF;

}  // namespace

CDlgPrivateSetting::CDlgPrivateSetting(CWnd* parent) : CDialog(kTemplate, parent) {}

BOOL CDlgPrivateSetting::OnInitDialog() {
    CDialog::OnInitDialog();
    if (IConfigSettingMan* config = GetConfigSettingMan()) {
        Tick(kHideVideo, config->GetHideVideo());
        Tick(kDirectShow, config->GetDirectShow());
        // A connection type other than 1 or 2 leaves both boxes clear, and OnOK then keeps the
        // stored type.
        Tick(kPrivateSettingTCP, config->GetConnectType() == 1);
        Tick(kPrivateSettingUDP, config->GetConnectType() == 2);
    }
    if (IPLaySettingMan* play = GetPlaySettingMan()) {
        // One box stands for two settings. It shows ticked only if both are on, and OK writes its
        // state to both, so a mixed pair ends up equal.
        Tick(kRecordAVI, play->GetRTPlayRecordAVI() && play->GetPBPlayRecordAVI());
        Tick(kRecordLOC, play->GetPlayRecordLOC());
        Tick(kRTVideoTime, play->GetRTVideoTime());
        Tick(kPBVideoTime, play->GetPBVideoTime());
    }
    if (IVideoSessionMan* sessions = GetVideoSessionMan()) {
        const int mode = sessions->GetTimeShowMode();
        for (const auto& time : kTimeModes)
            Tick(time.id, time.mode == mode);
        const int options = sessions->GetSessionOptions();
        Tick(kNoFlip, (options & kNoFlipOption) != 0);
        Tick(kPrintDecode, (options & kPrintDecodeOption) != 0);
    }
    ShowPolicy(ServerMan::GetConnectPolicy());
    ShowHints(ServerMan::GetNetworkHint());
    return TRUE;
}

void CDlgPrivateSetting::ShowPolicy(uint32_t policy) {
    // A policy of 5 has bits 0 and 2 set and ticks boxes 2810 and 2806, the first and third
    // entries.
    for (size_t bit = 0; bit < std::size(kPolicyIds); ++bit)
        Tick(kPolicyIds[bit], (policy >> bit) & 1);
}

void CDlgPrivateSetting::ShowHints(uint32_t hints) {
    for (size_t bit = 0; bit < std::size(kHintIds); ++bit)
        Tick(kHintIds[bit], (hints >> bit) & 1);
}

uint32_t CDlgPrivateSetting::ReadPolicy(uint32_t stored) const {
    // Only the bits without a box survive from the stored word: 0xFFC00001 with no box ticked
    // becomes 0xFFC00000.
    uint32_t policy = stored & ~kPolicyMask;
    for (size_t bit = 0; bit < std::size(kPolicyIds); ++bit)
        policy |= Ticked(kPolicyIds[bit]) ? 1u << bit : 0;
    return policy;
}

uint32_t CDlgPrivateSetting::ReadHints(uint32_t stored) const {
    uint32_t hints = stored & ~kHintMask;
    // Walks the pairs by their even bit. With both boxes of bits 2 and 3 ticked only 1 << 2 is
    // set; with neither, both bits stay 0.
    for (size_t bit = 0; bit < std::size(kHintIds); bit += 2) {
        if (Ticked(kHintIds[bit]))
            hints |= 1u << bit;
        else if (Ticked(kHintIds[bit + 1]))
            hints |= 1u << (bit + 1);
    }
    return hints;
}

BOOL CDlgPrivateSetting::OnCommand(WPARAM wParam, LPARAM lParam) {
    const BOOL handled = CDialog::OnCommand(wParam, lParam);
    if (HIWORD(wParam) == BN_CLICKED) {
        // Ticking one box of a hint pair clears its partner.
        for (size_t bit = 0; bit < std::size(kHintIds); ++bit) {
            // Flipping the lowest bit of the index gives the partner: 4 and 5 lead to each other.
            // Unticking a box leaves its partner alone, so a pair may be empty. Setting a box from
            // code sends no click, so this does not call itself again.
            if (kHintIds[bit] == LOWORD(wParam) && Ticked(kHintIds[bit]))
                Tick(kHintIds[bit ^ 1], false);
        }
    }
    return handled;
}

void CDlgPrivateSetting::OnOK() {
    if (IConfigSettingMan* config = GetConfigSettingMan()) {
        config->SetDirectShow(Ticked(kDirectShow));
        config->SetHideVideo(Ticked(kHideVideo));
    }
    if (IPLaySettingMan* play = GetPlaySettingMan()) {
        play->SetRTPlayRecordAVI(Ticked(kRecordAVI));
        play->SetPBPlayRecordAVI(Ticked(kRecordAVI));
        play->SetPlayRecordLOC(Ticked(kRecordLOC));
        play->SetRTVideoTime(Ticked(kRTVideoTime));
        play->SetPBVideoTime(Ticked(kPBVideoTime));
    }
    if (IVideoSessionMan* sessions = GetVideoSessionMan()) {
        for (const auto& time : kTimeModes) {
            // The first ticked box decides; with none ticked the mode stays as it was.
            if (Ticked(time.id)) {
                sessions->SetTimeShowMode(time.mode);
                break;
            }
        }
        sessions->SetSessionOptions((Ticked(kNoFlip) ? kNoFlipOption : 0) |
                                    (Ticked(kPrintDecode) ? kPrintDecodeOption : 0));
    }
    if (IConfigSettingMan* config = GetConfigSettingMan()) {
        // Box 2798 wins if both are ticked.
        if (Ticked(kPrivateSettingTCP))
            config->SetConnectType(1);
        else if (Ticked(kPrivateSettingUDP))
            config->SetConnectType(2);
    }
    // The stored words are read again here, not kept from opening, so a change made meanwhile to a
    // bit without a box is preserved.
    ServerMan::SetConnectPolicy(ReadPolicy(ServerMan::GetConnectPolicy()));
    ServerMan::SetNetworkHint(ReadHints(ServerMan::GetNetworkHint()));
    CDialog::OnOK();
}
