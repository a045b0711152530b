/*
 * Checks typed numbers and addresses before a dialog acts on them: a digit-prefix parser that
 * cannot overflow, and a server-and-port check built on it that reports the first fault in a
 * balloon.
 */
#include "app/dialogs/admin/AdminDialogs.h"

#include <limits>

#include "app/text/LangText.h"

uint32_t ParseUnsignedText(const std::wstring& text) {
    uint64_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            break;
        value = value * 10 + static_cast<uint64_t>(c - L'0');
        // Clamping inside the loop keeps the 64-bit value from wrapping, however many digits
        // follow: 4294967296 already returns 4294967295.
        if (value > std::numeric_limits<uint32_t>::max())
            return std::numeric_limits<uint32_t>::max();
    }
    return static_cast<uint32_t>(value);
}

bool CheckServerAndPort(CDialogBase* dialog, CWnd* server, CWnd* port, uint32_t min, uint32_t max) {
    if (server->GetWindowText().empty()) {
        dialog->ShowBalloonTip(server, GetLangText(L"IDS_SERVER_EMPTY"), TRUE);
        return false;
    }
    const uint32_t value = ParseUnsignedText(port->GetWindowText());
    if (value < min || value > max) {
        dialog->ShowBalloonTip(port, FormatLangTextNum2(L"IDS_PORT_INVALID", min, max), TRUE);
        return false;
    }
    return true;
}

bool HoldsNumber(const std::wstring& text) {
    return !text.empty() && text[0] >= L'0' && text[0] <= L'9';
}
