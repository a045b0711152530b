#pragma once
// Code-page conversions with Win32 names and length rules. Wide text is one wchar_t per Unicode
// code point (wchar_t is 32 bits here). The "ANSI code page" is the locale's codeset unless the
// environment variable OPTIVRA_ACP names another (for example GBK); a locale without a real
// codeset (C/POSIX, plain ASCII) counts as UTF-8 so that no text is lost.
#include <string>
#include <string_view>

#include "platform/export.h"
#include "platform/wintypes.h"

#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_MACCP 2u
#define CP_THREAD_ACP 3u
#define CP_UTF8 65001u

#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_ERR_INVALID_CHARS 0x00000080u

using LANGID = WORD;
using LPBOOL = BOOL*;

// sourceBytes -1 converts up to and including the terminator. destChars 0 asks for the needed
// size; a smaller non-zero size gives 0 and ERROR_INSUFFICIENT_BUFFER. Invalid input becomes
// U+FFFD unless MB_ERR_INVALID_CHARS asks for failure (ERROR_NO_UNICODE_TRANSLATION).
ZPLAT_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceBytes, LPWSTR dest,
                                  int destChars);
// Characters the code page cannot hold become defaultChar (or '?') and set *usedDefaultChar.
// For UTF-8, code points that are not characters (surrogates, beyond U+10FFFF) become U+FFFD.
ZPLAT_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceChars, LPSTR dest,
                                  int destBytes, LPCSTR defaultChar, LPBOOL usedDefaultChar);

// The ANSI code page's number (65001 for UTF-8); 0 for a codeset without a Windows number, which
// still names the ANSI code page when handed back to the conversions.
ZPLAT_API UINT GetACP();
// Language id from the locale variables (LC_ALL, LC_MESSAGES, LANG): en 1033, zh_CN 2052,
// zh_TW and zh_HK 1028, ...; 1033 when unknown.
ZPLAT_API LANGID GetUserDefaultLangID();
ZPLAT_API LANGID GetSystemDefaultLangID();

namespace zplat {

// The program's own boundaries: file names, trace output, UTF-16LE files.
ZPLAT_API std::wstring Utf8ToWide(std::string_view text);
ZPLAT_API std::string WideToUtf8(std::wstring_view text);
// UTF-16LE bytes (no byte-order mark handling; an odd last byte and lone surrogates give U+FFFD).
ZPLAT_API std::wstring Utf16LeToWide(std::string_view bytes);
ZPLAT_API std::string WideToUtf16Le(std::wstring_view text);

}  // namespace zplat
