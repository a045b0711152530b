/*
 * Checks a Windows-style registry that keeps each root key in an XML file of its own inside one
 * folder. The fixture gives every test an empty folder, and its helpers create keys, store values
 * and list subkeys through the same public calls that the tests examine. Changes made through a
 * handle reach the file, and setting the folder again makes the registry read the files anew,
 * which the last two tests rely on. Keys are opened and closed by hand, so each handle a helper
 * returns has to be closed by the test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace fs = std::filesystem;

namespace {

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("registry_test_" + std::to_string(::getpid()));
        // Clears what an earlier run with the same process id may have left, before the registry
        // is pointed at the folder.
        fs::remove_all(folder_);
        zplat::SetRegistryFolder(folder_.string());
    }
    void TearDown() override {
        // The registry is turned away from the folder before the folder is deleted.
        zplat::SetRegistryFolder("");
        fs::remove_all(folder_);
    }

    // Makes the key or opens an existing one; disposition tells which. The caller has to close the
    // handle, which stays null if the call fails, as EXPECT_EQ does not stop the test.
    static HKEY Create(HKEY root, const wchar_t* path, DWORD* disposition = nullptr) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                  &key, disposition),
                  ERROR_SUCCESS);
        return key;
    }
    // Sizes are in bytes and include the terminator. ASSERT_EQ works only in a function returning
    // void, and a failure leaves this helper but not the test that called it.
    static void SetString(HKEY key, const wchar_t* name, const std::wstring& text) {
        ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    static void SetDword(HKEY key, const wchar_t* name, DWORD value) {
        ASSERT_EQ(
            RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
            ERROR_SUCCESS);
    }
    static std::vector<std::wstring> SubKeys(HKEY key) {
        std::vector<std::wstring> names;
        for (DWORD i = 0; i < 100; ++i) {
            wchar_t name[255];
            // Goes in as the room in the buffer and comes out as the length of the name, so it has
            // to be set again for each key.
            DWORD chars = 255;
            const LSTATUS status = RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
            if (status == ERROR_NO_MORE_ITEMS) {
                break;
            }
            EXPECT_EQ(status, ERROR_SUCCESS);
            names.emplace_back(name, chars);
        }
        return names;
    }

    fs::path folder_;
};

TEST_F(Registry, OpenFailsUntilCreateMakesEveryLevel) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Zelk\\Optivra-10", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    DWORD disposition = 0;
    HKEY created = Create(HKEY_LOCAL_MACHINE, L"Software\\Zelk\\Optivra-10", &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    EXPECT_EQ(RegCloseKey(created), ERROR_SUCCESS);
    // Opens the middle level, which was never asked for by itself, and spells it in another case.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\zelk", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    // Neither the different case nor the backslash at the end makes this another key.
    HKEY again = Create(HKEY_LOCAL_MACHINE, L"software\\ZELK\\optivra-10\\", &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(again);
    // The two roots are separate trees: what was made under one does not appear under the other.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Zelk", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, ValuesAreCaseInsensitiveAndKeepTheirSizeRules) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, L"Software\\Test");
    SetString(key, L"LoginServer", L"cam.example");
    SetDword(key, L"LoginPort", 8000);

    DWORD type = 0;
    DWORD size = 0;
    // Without a buffer the call only reports type and size.
    ASSERT_EQ(RegQueryValueExW(key, L"loginserver", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    // The text has 11 characters and its terminator makes 12; with the 4-byte wchar_t of Linux
    // that is 48 bytes.
    EXPECT_EQ(size, 12 * sizeof(wchar_t));
    std::vector<wchar_t> small(3);
    DWORD smallSize = 3 * sizeof(wchar_t);
    EXPECT_EQ(RegQueryValueExW(key, L"LoginServer", nullptr, nullptr, reinterpret_cast<BYTE*>(small.data()),
                               &smallSize),
              ERROR_MORE_DATA);
    // The failed read still reports the full size needed, so the caller can allocate it and try
    // again.
    EXPECT_EQ(smallSize, size);

    DWORD port = 0;
    DWORD portSize = sizeof port;
    ASSERT_EQ(RegQueryValueExW(key, L"LOGINPORT", nullptr, &type, reinterpret_cast<BYTE*>(&port), &portSize),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(port, 8000u);

    EXPECT_EQ(RegDeleteValueW(key, L"loginPORT"), ERROR_SUCCESS);
    // With no output pointers at all, the call only tells whether the value exists.
    EXPECT_EQ(RegQueryValueExW(key, L"LoginPort", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueW(key, L"LoginPort"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(Registry, EnumerationIsOrderedAndEnds) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, L"Software\\Enum");
    for (const wchar_t* name : {L"b", L"C", L"a"}) {
        RegCloseKey(Create(key, name));
    }
    // Subkeys are sorted without regard to case; by character code C would come first.
    EXPECT_EQ(SubKeys(key), (std::vector<std::wstring>{L"a", L"b", L"C"}));
    for (const wchar_t* name : {L"z", L"y", L"x"}) {
        SetDword(key, name, 1);
    }
    std::vector<std::wstring> values;
    for (DWORD i = 0;; ++i) {
        wchar_t name[16];
        DWORD chars = 16;
        const LSTATUS status = RegEnumValueW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
        if (status != ERROR_SUCCESS) {
            EXPECT_EQ(status, ERROR_NO_MORE_ITEMS);
            break;
        }
        values.emplace_back(name, chars);
        // Ends the loop if the enumeration never reports its end.
        ASSERT_LT(i, 10u);
    }
    // Values, unlike subkeys, keep the order in which they were set.
    EXPECT_EQ(values, (std::vector<std::wstring>{L"z", L"y", L"x"}));
    DWORD subKeys = 0;
    DWORD valueCount = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &valueCount,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    EXPECT_EQ(valueCount, 3u);
    // Room for one character holds only the terminator, so even the name a does not fit.
    wchar_t tiny[1];
    DWORD tinyChars = 1;
    EXPECT_EQ(RegEnumKeyExW(key, 0, tiny, &tinyChars, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    RegCloseKey(key);
}

TEST_F(Registry, DeleteKeyRefusesKeysWithSubkeys) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, L"Software\\Del\\Child\\Grandchild");
    RegCloseKey(key);
    HKEY parent = Create(HKEY_LOCAL_MACHINE, L"Software\\Del");
    // Child still holds Grandchild, and a key with subkeys is refused rather than deleted along
    // with them.
    EXPECT_EQ(RegDeleteKeyW(parent, L"child"), ERROR_ACCESS_DENIED);
    // A path of two levels removes only the last one, which leaves Child empty and ready to be
    // deleted next.
    EXPECT_EQ(RegDeleteKeyW(parent, L"Child\\GRANDCHILD"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(parent, L"Child"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(parent, L"Child"), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(SubKeys(parent).empty());
    RegCloseKey(parent);
}

TEST_F(Registry, HandlesOfDeletedKeysAndBadHandlesFail) {
    HKEY child = Create(HKEY_LOCAL_MACHINE, L"Software\\Gone");
    HKEY software = Create(HKEY_LOCAL_MACHINE, L"Software");
    ASSERT_EQ(RegDeleteKeyW(software, L"Gone"), ERROR_SUCCESS);
    // The key was deleted through its parent while this handle was open. The handle no longer
    // works for writing, but it still exists and has to be closed.
    EXPECT_EQ(RegSetValueExW(child, L"x", 0, REG_DWORD, nullptr, 0), ERROR_KEY_DELETED);
    RegCloseKey(child);
    // No key was opened since the first close, so the value cannot belong to a new handle.
    EXPECT_EQ(RegCloseKey(child), ERROR_INVALID_HANDLE);
    RegCloseKey(software);
}

TEST_F(Registry, HiveSurvivesAReloadFromItsFile) {
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Persist");
    // Characters beyond ASCII show whether the text survives being encoded in the file and read
    // back.
    SetString(key, L"Name", L"caf\u00e9 \u4e2d");
    SetDword(key, L"Count", 7);
    RegCloseKey(key);
    // The file must be there as soon as the key is closed, with no rights for the group.
    EXPECT_TRUE(fs::exists(folder_ / "HKEY_CURRENT_USER.xml"));
    EXPECT_EQ(fs::status(folder_ / "HKEY_CURRENT_USER.xml").permissions() & fs::perms::group_all,
              fs::perms::none);

    zplat::SetRegistryFolder(folder_.string());  // drops the cache
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"software\\persist", 0, KEY_READ, &key), ERROR_SUCCESS);
    wchar_t text[32] = {};
    DWORD size = sizeof text;
    ASSERT_EQ(RegQueryValueExW(key, L"name", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::wstring(text), L"caf\u00e9 \u4e2d");
    DWORD count = 0;
    // The previous query left the size of the text in here, so it is set again to the room in
    // count.
    size = sizeof count;
    ASSERT_EQ(RegQueryValueExW(key, L"count", nullptr, nullptr, reinterpret_cast<BYTE*>(&count), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(count, 7u);
    RegCloseKey(key);
}

TEST_F(Registry, UnreadableHiveIsKeptAside) {
    // The second kind of damage is sheer depth: 60000 keys opened and never closed. A reader that
    // called itself for every level would need as many stack frames.
    std::string deep = "<registry>";
    for (int i = 0; i < 60000; ++i) {
        deep += "<key name=\"broken\">";
    }
    const std::string damaged[] = {"<registry><key name=\"broken\"", deep};
    for (const std::string& text : damaged) {
        zplat::SetRegistryFolder(folder_.string());  // forgets the hive read before
        // The previous round deleted the folder, so it has to exist again before the damaged file
        // can be written.
        fs::create_directories(folder_);
        { std::ofstream(folder_ / "HKEY_LOCAL_MACHINE.xml") << text; }
        HKEY key = nullptr;
        // Nothing of a damaged file is taken over, not even the key whose name can still be read.
        EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"broken", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
        // This change writes a new hive; the damaged text must by then be under the other name,
        // unaltered.
        RegCloseKey(Create(HKEY_LOCAL_MACHINE, L"Software\\New"));
        std::ifstream kept(folder_ / "HKEY_LOCAL_MACHINE.xml.bad");
        // Compared inside EXPECT_TRUE, so a mismatch does not print the deep text, which is over
        // 1,140,000 characters long.
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(kept), {}) == text);
        fs::remove_all(folder_);
    }
}

}  // namespace
