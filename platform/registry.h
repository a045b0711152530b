#pragma once
// The registry, as a file-backed hive: one TinyXML file per root key in the registry/ folder of the
// user's state folder (zplat::StateFolder). Windows' rules hold: RegCreateKeyExW creates missing
// keys on the way, key and value names are case-insensitive, subkeys enumerate in
// name order and values in creation order, and enumeration ends with ERROR_NO_MORE_ITEMS.
// Every change is written to the file at once (a temporary file renamed over the old one).
#include <string>

#include "platform/export.h"
#include "platform/wintypes.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using LSTATUS = LONG;
using REGSAM = DWORD;
using LPDWORD = DWORD*;
using LPBYTE = BYTE*;
struct SECURITY_ATTRIBUTES;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_MULTI_SZ 7u
#define REG_QWORD 11u

#define REG_OPTION_NON_VOLATILE 0x00000000u
#define REG_CREATED_NEW_KEY 0x00000001u
#define REG_OPENED_EXISTING_KEY 0x00000002u

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu

#define ERROR_BADKEY 1010L
#define ERROR_KEY_DELETED 1018L

ZPLAT_API LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
ZPLAT_API LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                                  REGSAM access, const SECURITY_ATTRIBUTES* security, PHKEY result,
                                  LPDWORD disposition);
ZPLAT_API LSTATUS RegCloseKey(HKEY key);
// data null: only type and size; a buffer smaller than the value gives ERROR_MORE_DATA and the size.
ZPLAT_API LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                   LPDWORD dataBytes);
ZPLAT_API LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                                 DWORD dataBytes);
ZPLAT_API LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName);
// Deletes a key without subkeys (ERROR_ACCESS_DENIED when it has some).
ZPLAT_API LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey);
// nameChars: in, the buffer size with the terminator; out, the name's length without it.
ZPLAT_API LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved,
                                LPWSTR keyClass, LPDWORD classChars, FILETIME* lastWriteTime);
ZPLAT_API LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved,
                                LPDWORD type, LPBYTE data, LPDWORD dataBytes);
// Counts and longest names; every output may be null.
ZPLAT_API LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classChars, LPDWORD reserved,
                                   LPDWORD subKeys, LPDWORD maxSubKeyChars, LPDWORD maxClassChars,
                                   LPDWORD values, LPDWORD maxValueNameChars, LPDWORD maxValueBytes,
                                   LPDWORD securityBytes, FILETIME* lastWriteTime);

namespace zplat {

// Moves the hive to another folder (tests); empty goes back to the default. Drops what is cached.
ZPLAT_API void SetRegistryFolder(const std::string& folder);
ZPLAT_API std::string RegistryFolder();

}  // namespace zplat
