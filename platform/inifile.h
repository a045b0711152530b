#pragma once
// INI files with the private-profile calls' rules: section and key names match without regard to
// case, values are trimmed (one pair of surrounding quotes dropped), a value is cut to the caller's
// buffer. Files are read as UTF-16LE when they start with its byte-order mark, as UTF-8 after a
// UTF-8 mark, else in the ANSI code page; a write keeps the file's form (ANSI for a new file) and
// replaces the file in one step.
#include "platform/export.h"
#include "platform/wintypes.h"

// section null: the section names, each NUL-terminated, with a final NUL; key null: the section's
// key names likewise. Returns the characters copied without the (last) terminator.
ZPLAT_API DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer,
                                         DWORD bufferChars, LPCWSTR fileName);
// The value as a decimal number (sign allowed, reading stops at the first other character); the
// default when the key is missing or empty.
ZPLAT_API UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName);
// key null removes the section, value null removes the key. Creates the file when needed.
ZPLAT_API BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);
