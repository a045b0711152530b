/*
 * Builds BSTRs from narrow or wide text, treating null as empty text, and cuts a prefix off a
 * string.
 */
#include "app/util/TextForms.h"

#include "base/TextConv.h"
#include "platform/codepage.h"
#include "platform/com/com.h"

BSTR AnsiToBstr(const char* text) {
    text = text != nullptr ? text : "";
    // The count includes the terminator, which the allocator adds by itself.
    const int count = MultiByteToWideChar(kCodePageAnsi, 0, text, -1, nullptr, 0);
    // An empty text counts 1 and a failed conversion 0; both end as an empty BSTR.
    const UINT length = count > 1 ? static_cast<UINT>(count - 1) : 0;
    BSTR result = SysAllocStringLen(nullptr, length);
    // Writing `count` characters fits, because the allocation has room for the terminator beyond
    // `length`.
    if (result != nullptr && length > 0)
        MultiByteToWideChar(kCodePageAnsi, 0, text, -1, result, count);
    return result;
}

BSTR AnsiToBstr(const std::string& text) {
    return AnsiToBstr(text.c_str());
}

BSTR WideToBstr(const wchar_t* text) {
    return SysAllocString(text != nullptr ? text : L"");
}

BSTR WideToBstr(const std::wstring& text) {
    return WideToBstr(text.c_str());
}

std::wstring StripPrefixW(const std::wstring& text, const std::wstring& prefix) {
    if (prefix.size() >= text.size() || text.compare(0, prefix.size(), prefix) != 0)
        return {};
    return text.substr(prefix.size());
}
