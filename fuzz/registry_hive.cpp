// The registry hive file as it is read at the first registry call: every key and value walked,
// then one change saved over it.
#include "fuzz/FuzzSupport.h"
#include "platform/registry.h"

namespace {

// Visits a key's values first and then its subkeys, depth first. At most 64 of each are taken per
// key, and keys at depth 8 open no subkeys, so a hive of any shape gives a bounded walk.
void Walk(HKEY key, int depth) {
    for (DWORD i = 0; i < 64; ++i) {
        wchar_t name[256];
        // Set again on each pass, because the call replaces the buffer's capacity with the length
        // of the name it found.
        DWORD chars = 256;
        BYTE value[512];
        DWORD bytes = sizeof value;
        DWORD type = 0;
        // Any failure ends the values, not just the end of the list: data over 512 bytes stops the
        // loop too.
        if (RegEnumValueW(key, i, name, &chars, nullptr, &type, value, &bytes) != ERROR_SUCCESS) {
            break;
        }
        // The enumeration left the data's size here; the lookup by name needs the full capacity
        // again.
        bytes = sizeof value;
        RegQueryValueExW(key, name, nullptr, &type, value, &bytes);
    }
    for (DWORD i = 0; i < 64 && depth < 8; ++i) {
        wchar_t name[256];
        DWORD chars = 256;
        if (RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            break;
        }
        HKEY sub = nullptr;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &sub) == ERROR_SUCCESS) {
            Walk(sub, depth + 1);
            RegCloseKey(sub);
        }
    }
}

const std::string& HiveFile() {
    static const std::string file = FuzzScratch() + "/registry/HKEY_LOCAL_MACHINE.xml";
    return file;
}

}  // namespace

std::vector<FuzzBytes> MakeSeeds() {
    zplat::SetRegistryFolder(FuzzScratch() + "/registry");
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Optivra\\Client", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &key, nullptr);
    const DWORD port = 5000;
    const wchar_t text[] = L"host.example";
    RegSetValueExW(key, L"Port", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&port), sizeof port);
    // The size is in bytes and includes the terminator: 13 characters times the size of wchar_t.
    RegSetValueExW(key, L"Server", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    RegCloseKey(key);
    return {FuzzReadFile(HiveFile())};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Written before the folder is set and the walk starts, so that the walk reads this input.
    FuzzWriteFile(HiveFile(), data, size);
    zplat::SetRegistryFolder(FuzzScratch() + "/registry");  // forgets the hive read before
    Walk(HKEY_LOCAL_MACHINE, 0);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Fuzz", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) == ERROR_SUCCESS) {
        const DWORD one = 1;
        RegSetValueExW(key, L"One", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
        RegCloseKey(key);
    }
    return 0;
}
