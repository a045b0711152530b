/*
 * Fills the string from narrow text, measured by one conversion call and written by a second, or
 * from a number.
 */
#include "app/util/Zkwstring.h"

#include <vector>

#include "platform/codepage.h"

Zkwstring::Zkwstring(const char* text, UINT codePage) {
    if (text == nullptr || *text == '\0') {
        return;
    }
    const int count = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (count <= 0) {
        return;
    }
    std::vector<wchar_t> buffer(static_cast<size_t>(count), L'\0');
    if (MultiByteToWideChar(codePage, 0, text, -1, buffer.data(), count) > 0) {
        // The converted text includes its terminator; assigning by pointer stops there and keeps
        // it out of the string's length.
        assign(buffer.data());
    }
}

void Zkwstring::SetInt(int32_t value) {
    assign(std::to_wstring(value));
}
