#include "base/CaseFold.h"

#include <locale.h>

#include <cwctype>

#include "platform/lasting.h"

namespace {

// Made once and freed when a library that holds these helpers is unloaded, never under exit():
// other threads fold text meanwhile. Null when the C library lacks C.UTF-8.
struct FoldLocaleHolder {
    locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    ~FoldLocaleHolder() {
        if (locale) {
            freelocale(locale);
        }
    }
};

locale_t FoldLocale() {
    static zplat::Lasting<const FoldLocaleHolder> holder;
    return holder->locale;
}

}  // namespace

wchar_t FoldLowerW(wchar_t c) {
    if (locale_t locale = FoldLocale())
        return static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), locale));
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

wchar_t FoldUpperW(wchar_t c) {
    if (locale_t locale = FoldLocale())
        return static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), locale));
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}
