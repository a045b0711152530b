/*
 * Checks the registry key class on a registry kept in a temporary folder. The fixture sets and
 * checks some state through the platform's own registry calls, so those steps don't depend on the
 * class being tested. The tests cover type and size checks on reading, walking by index, keys that
 * come into being on a read, and the difference between deleting a key and deleting a whole tree.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/config/ZelkRegister.h"

namespace fs = std::filesystem;

namespace {

class RegisterKey : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("zelkregister_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        zplat::SetRegistryFolder(folder_.string());
    }
    void TearDown() override {
        zplat::SetRegistryFolder("");
        fs::remove_all(folder_);
    }
    static bool Exists(const wchar_t* path) {
        HKEY key = nullptr;
        // Opening fails on a missing key instead of creating it, so the check doesn't change what
        // it looks at.
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) {
            return false;
        }
        RegCloseKey(key);
        return true;
    }
    // Stores types and sizes as given, such as text of zero bytes. A failed ASSERT leaves just
    // this helper, and the test body runs on.
    static void SetRaw(const wchar_t* path, const wchar_t* name, DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    fs::path folder_;
};

TEST_F(RegisterKey, ReadsCheckTypeAndSize) {
    // The values set below under HKEY_LOCAL_MACHINE are read through this key, so a null root must
    // stand for that one, and the trailing backslash must not matter.
    zelk::CZelkRegister key(nullptr, L"Software\\Test\\");
    ASSERT_TRUE(key.WriteString(L"text", L"hello"));
    ASSERT_TRUE(key.WriteDword(L"number", -3));
    const DWORD four = 4;
    // Four bytes, the size of a DWORD, so the type alone has to make ReadDword refuse it.
    SetRaw(L"Software\\Test", L"binary4", REG_BINARY, &four, sizeof four);
    // Text of zero bytes lacks even the terminator and is refused; "nul" holds just the terminator
    // and reads as empty text.
    SetRaw(L"Software\\Test", L"emptysz", REG_SZ, nullptr, 0);
    SetRaw(L"Software\\Test", L"nul", REG_SZ, L"", sizeof(wchar_t));

    int number = 0;
    EXPECT_TRUE(key.ReadDword(L"NUMBER", number));
    EXPECT_EQ(number, -3);
    number = 7;
    EXPECT_FALSE(key.ReadDword(L"text", number));
    EXPECT_FALSE(key.ReadDword(L"binary4", number));
    EXPECT_EQ(number, 7);
    std::wstring text = L"untouched";
    EXPECT_FALSE(key.ReadString(L"emptysz", text));
    EXPECT_FALSE(key.ReadString(L"number", text));
    EXPECT_EQ(text, L"untouched");
    EXPECT_TRUE(key.ReadString(L"nul", text));
    EXPECT_EQ(text, L"");
    EXPECT_TRUE(key.ReadString(L"Text", text));
    EXPECT_EQ(text, L"hello");

    int count = 0;
    EXPECT_TRUE(key.GetValueCount(count));
    EXPECT_EQ(count, 5);
    std::wstring name;
    // The index counts values of every type in the order they were written. Index 1 is "number",
    // so it fails as text and works as a DWORD; 5 is past the end.
    EXPECT_TRUE(key.EnumStringValue(0, text, name));
    EXPECT_EQ(name, L"text");
    EXPECT_FALSE(key.EnumStringValue(1, text, name));
    EXPECT_TRUE(key.EnumDwordValue(1, number, name));
    EXPECT_EQ(name, L"number");
    EXPECT_FALSE(key.EnumDwordValue(5, number, name));
}

TEST_F(RegisterKey, ReadingAMissingPathCreatesTheKey) {
    zelk::CZelkRegister key(HKEY_LOCAL_MACHINE, L"Software\\New\\Deep");
    std::wstring text = L"same";
    // The read fails and leaves the text alone, but it opens the key by creating it, missing
    // parents included.
    EXPECT_FALSE(key.ReadString(L"x", text));
    EXPECT_EQ(text, L"same");
    EXPECT_TRUE(Exists(L"Software\\New\\Deep"));
    EXPECT_TRUE(key.DeleteAllValues());
}

TEST_F(RegisterKey, TreeDeletion) {
    zelk::CZelkRegister(HKEY_LOCAL_MACHINE, L"Software\\T\\Sub\\A\\B").WriteDword(L"v", 1);
    zelk::CZelkRegister(HKEY_LOCAL_MACHINE, L"Software\\T\\Sub\\A").WriteString(L"s", L"x");
    zelk::CZelkRegister(HKEY_LOCAL_MACHINE, L"Software\\T\\Sub\\C").WriteDword(L"v", 2);
    zelk::CZelkRegister parent(HKEY_LOCAL_MACHINE, L"Software\\T");
    // The plain delete refuses a key that has subkeys and must leave them in place, so A and C are
    // still counted.
    EXPECT_FALSE(parent.DeleteSubKey(L"Sub"));
    int count = 0;
    EXPECT_TRUE(zelk::CZelkRegister(HKEY_LOCAL_MACHINE, L"Software\\T\\Sub").GetSubKeyCount(count));
    EXPECT_EQ(count, 2);
    std::wstring name;
    EXPECT_TRUE(zelk::CZelkRegister(HKEY_LOCAL_MACHINE, L"Software\\T\\Sub").EnumSubKey(1, name));
    EXPECT_EQ(name, L"C");
    EXPECT_TRUE(parent.DeleteSubKeyTree(L"Sub"));
    EXPECT_FALSE(Exists(L"Software\\T\\Sub"));
    // Deleting a missing tree succeeds and, unlike a read, must not create the key on the way.
    EXPECT_TRUE(parent.DeleteSubKeyTree(L"Missing"));
    EXPECT_FALSE(Exists(L"Software\\T\\Missing"));

    zelk::CZelkRegister(HKEY_LOCAL_MACHINE, L"Software\\T\\One").WriteDword(L"v", 1);
    zelk::CZelkRegister(HKEY_LOCAL_MACHINE, L"Software\\T\\Two\\Three").WriteDword(L"v", 1);
    EXPECT_FALSE(parent.DeleteAllSubKeys());  // "Two" still has a subkey
    EXPECT_TRUE(parent.DeleteAllSubKeyTrees());
    EXPECT_TRUE(parent.GetSubKeyCount(count));
    EXPECT_EQ(count, 0);
}

}  // namespace
