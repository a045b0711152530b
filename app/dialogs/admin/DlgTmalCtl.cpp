/*
 * Reads and changes the thermal settings of one camera, fixed when the dialog is constructed.
 * Query asks the camera kernel for the settings, and OnCameraCtlTMALInfo receives the record,
 * fills the controls and sets m_loaded. Until then just the get button is usable, so nothing can
 * be sent before the current values were shown. Send checks the fields one by one and passes a
 * complete record back. Temperatures and the distance travel as whole tenths, converted by
 * ParseTenths and FormatTenths.
 */
#include "app/dialogs/admin/DlgTmalCtl.h"

#include <charconv>
#include <cmath>

#include "app/core/ActiveWindow.h"
#include "app/core/InitializeMan.h"
#include "app/model/servers/IActiveCameraMan.h"
#include "platform/ui/controls.h"
#include "serverconn/IntraCmd.h"

namespace {

constexpr UINT kTmalCtlTemplateId = 200;
constexpr int kGet = 2989;
constexpr int kSet = 2633;
constexpr int kAuto = 3002;
constexpr int kUpper = 2990;
constexpr int kLower = 2991;
constexpr int kDistance = 2992;
constexpr int kThreshold = 2994;
constexpr int kFirstAlarm = 2995;  // no alarm, above, below
constexpr int kAlarmCount = 3;
constexpr int kFirstPalette = 2998;  // grey, rainbow, hot metal, combined
constexpr int kPaletteCount = 4;

}  // namespace

std::optional<int32_t> ParseTenths(const std::wstring& text) {
    std::string ascii;
    for (const wchar_t c : text) {
        // Cutting a wider character to a char could turn it into a digit: code 0x0131 would become
        // 0x31, which is \"1\". Such text is refused instead.
        if (c > 0x7F)
            return std::nullopt;
        ascii += static_cast<char>(c);
    }
    // std::from_chars skips no leading blanks, so they are passed over here. It takes no plus sign
    // either, so \"+5\" is refused.
    const size_t start = ascii.find_first_not_of(" \t\r\n\v\f");
    if (start == std::string::npos)
        return std::nullopt;
    double value = 0;
    const char* end = ascii.data() + ascii.size();
    const auto [rest, error] = std::from_chars(ascii.data() + start, end, value, std::chars_format::general);
    // Blanks may follow the number and nothing else: \"36.5 \" passes, \"36.5C\" does not.
    if (error != std::errc() ||
        ascii.find_first_not_of(" \t\r\n\v\f", size_t(rest - ascii.data())) != std::string::npos)
        return std::nullopt;
    // Cut, not rounded: \"36.57\" gives 365.7 and then 365, and \"-0.05\" gives 0.
    const double tenths = std::trunc(value * 10);
    // std::from_chars also reads \"inf\" and \"nan\". A NaN would pass both range comparisons, and
    // converting a double outside the range to int32_t is undefined, so both tests must come
    // before the cast.
    if (!std::isfinite(tenths) || tenths < INT32_MIN || tenths > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(tenths);
}

std::wstring FormatTenths(int32_t tenths) {
    // Ample room: the longest result is \"-214748364.8\", twelve characters. A value of 365 gives
    // \"36.5\".
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof(buffer), tenths * 0.1, std::chars_format::fixed, 1);
    return error == std::errc() ? std::wstring(buffer, end) : std::wstring();
}

CDlgTmalCtl::CDlgTmalCtl(CWnd* parent) : CDialog(kTmalCtlTemplateId, parent), m_camera(ActiveCamera()) {}

BOOL CDlgTmalCtl::OnInitDialog() {
    CDialog::OnInitDialog();
    // Registered before Query, so that an answer arriving during that call is not missed.
    zelk::RegisterSink<ICameraCtlTMALInfoSink>(GetCameraKernelMan(), this);
    if (m_camera == 0) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    UpdateEnabling();
    Query();
    return TRUE;
}

bool CDlgTmalCtl::IsTicked(int id) const {
    const auto* button = dynamic_cast<const CButton*>(GetDlgItem(id));
    return button != nullptr && button->GetCheck() != 0;
}

int CDlgTmalCtl::TickedRadio(int first, int count) const {
    for (int index = 0; index < count; ++index) {
        if (IsTicked(first + index))
            return index;
    }
    return -1;
}

// An index outside the group clears all its radios, so an unexpected value from the camera leaves
// none ticked.
void CDlgTmalCtl::TickRadio(int first, int count, int ticked) {
    for (int index = 0; index < count; ++index) {
        if (auto* button = dynamic_cast<CButton*>(GetDlgItem(first + index)))
            button->SetCheck(index == ticked ? 1 : 0);
    }
}

void CDlgTmalCtl::UpdateEnabling() {
    const auto enable = [this](int id, bool on) {
        if (CWnd* control = GetDlgItem(id))
            control->EnableWindow(on);
    };
    const auto readOnly = [this](int id, bool on) {
        if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(id)))
            edit->SetReadOnly(on);
    };
    enable(kGet, true);
    enable(kSet, m_loaded);
    enable(kAuto, m_loaded);
    for (int index = 0; index < kAlarmCount; ++index)
        enable(kFirstAlarm + index, m_loaded);
    for (int index = 0; index < kPaletteCount; ++index)
        enable(kFirstPalette + index, m_loaded);
    // With automatic adjustment on, the two limits stay readable but cannot be edited. Distance
    // and threshold do not depend on it.
    const bool automatic = IsTicked(kAuto);
    readOnly(kUpper, !m_loaded || automatic);
    readOnly(kLower, !m_loaded || automatic);
    readOnly(kDistance, !m_loaded);
    readOnly(kThreshold, !m_loaded);
}

void CDlgTmalCtl::Query() {
    if (ICameraKernelMan* cameras = GetCameraKernelMan())
        cameras->QueryTmalInfo(m_camera);
}

void CDlgTmalCtl::OnCameraCtlTMALInfo(uint32_t camera, const void* record) {
    const auto* info = static_cast<const ServerConn::IntraTMALInfo*>(record);
    // The notice carries a camera number, and records for cameras other than this dialog's are
    // ignored.
    if (camera != m_camera || info == nullptr)
        return;
    m_loaded = true;
    if (auto* automatic = dynamic_cast<CButton*>(GetDlgItem(kAuto)))
        automatic->SetCheck((info->f & 0xFF) == 1 ? 1 : 0);
    // The record holds unsigned fields; the cast brings negative temperatures back, so the bits of
    // -50 show as \"-5.0\".
    SetDlgItemText(kUpper, FormatTenths(static_cast<int32_t>(info->a)));
    SetDlgItemText(kLower, FormatTenths(static_cast<int32_t>(info->b)));
    SetDlgItemText(kDistance, FormatTenths(static_cast<int32_t>(info->c)));
    SetDlgItemText(kThreshold, FormatTenths(static_cast<int32_t>(info->e)));
    TickRadio(kFirstAlarm, kAlarmCount, info->d);
    TickRadio(kFirstPalette, kPaletteCount, info->f >> 8);
    UpdateEnabling();
}

void CDlgTmalCtl::Send() {
    // Shows the message for a bad field and returns none; Send then stops, so the user sees one
    // message at a time and nothing is sent.
    const auto number = [this](int id, const wchar_t* invalid) {
        const std::optional<int32_t> value = ParseTenths(GetDlgItemText(id));
        if (!value)
            MessageBox(invalid, nullptr, MB_OK);
        return value;
    };
    const std::optional<int32_t> upper = number(kUpper, L"关注温度上限值无效");
    if (!upper)
        return;
    const std::optional<int32_t> lower = number(kLower, L"关注温度下限值无效");
    if (!lower)
        return;
    // Compared after the cut to tenths: an upper limit of 30.05 and a lower one of 30.01 both
    // become 300 and are refused. The check also applies while automatic adjustment is on.
    if (*lower >= *upper) {
        MessageBox(L"关注温度下限值应该小于上限值", nullptr, MB_OK);
        return;
    }
    const std::optional<int32_t> distance = number(kDistance, L"距离参数无效");
    if (!distance)
        return;
    const int alarm = TickedRadio(kFirstAlarm, kAlarmCount);
    const std::optional<int32_t> threshold = number(kThreshold, L"报警温度阈值无效");
    if (!threshold)
        return;
    const int palette = TickedRadio(kFirstPalette, kPaletteCount);

    ServerConn::IntraTMALInfo record;
    record.reserved = 1;
    record.a = static_cast<uint32_t>(*upper);
    record.b = static_cast<uint32_t>(*lower);
    record.c = static_cast<uint32_t>(*distance);
    // With no radio ticked, the alarm falls back to 0, no alarm, and the palette below to 1,
    // rainbow.
    record.d = static_cast<uint8_t>(alarm < 0 ? 0 : alarm);
    record.e = static_cast<uint32_t>(*threshold);
    const uint16_t automatic = IsTicked(kAuto) ? 1 : 0;
    // The shift binds tighter than the bitwise or, so automatic with palette 2 gives 0x0201, the
    // layout the receiving side takes apart.
    record.f = static_cast<uint16_t>(automatic | (palette < 0 ? 1 : palette) << 8);
    if (ICameraKernelMan* cameras = GetCameraKernelMan())
        cameras->SetTmalInfo(m_camera, &record);
}

BOOL CDlgTmalCtl::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
            case kGet:
                Query();
                return TRUE;
            case kSet:
                Send();
                return TRUE;
            case kAuto:
                // Ticking the box only changes which limits can be edited; the camera hears of it
                // with the next set.
                UpdateEnabling();
                return TRUE;
            default:
                break;
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

void CDlgTmalCtl::OnDestroy() {
    // The kernel must not keep a pointer to this dialog, so it is unregistered here, also when
    // OnInitDialog closed it for lack of a camera.
    zelk::UnregisterSink<ICameraCtlTMALInfoSink>(GetCameraKernelMan(), this);
    CDialog::OnDestroy();
}
