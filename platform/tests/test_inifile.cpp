/*
 * Tests reading and writing INI files through the private profile calls, on a real file in a
 * temporary folder. The fixture makes the folder afresh for each test and deletes it afterwards.
 * Tests put raw bytes into the file and read them through the calls, or write through the calls
 * and compare the raw bytes. The raw access is binary, so line ends and byte order marks are seen
 * exactly as stored.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/codepage.h"
#include "platform/inifile.h"

namespace fs = std::filesystem;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder_ = fs::temp_directory_path() / ("inifile_test_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        path_ = zplat::Utf8ToWide((folder_ / "list.ini").string());
    }
    void TearDown() override { fs::remove_all(folder_); }

    void WriteBytes(const std::string& bytes) {
        std::ofstream(folder_ / "list.ini", std::ios::binary) << bytes;
    }
    std::string ReadBytes() {
        std::ifstream in(folder_ / "list.ini", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The buffer is filled with '#' and cut to the returned length, so a count that is too large
    // shows up in the result. The text "dflt" tells that the default was used.
    std::wstring Get(const wchar_t* section, const wchar_t* key, DWORD size = 260) {
        std::wstring buffer(size, L'#');
        const DWORD n = GetPrivateProfileStringW(section, key, L"dflt", buffer.data(), size, path_.c_str());
        return buffer.substr(0, n);
    }

    fs::path folder_;
    std::wstring path_;
};

TEST_F(IniFileTest, NamesMatchWithoutCaseAndValuesAreTrimmed) {
    WriteBytes("[Main]\r\nServerNum = 3 \r\nname=\"quoted\"\r\n; comment=1\r\n[server_1]\nurl=a.b\n");
    // Spaces around a value and its enclosing quotes are dropped, a line starting with a semicolon
    // is no key, and a key is found only in its own section.
    const struct {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* expected;
    } cases[] = {
        {L"main", L"servernum", L"3"}, {L"MAIN", L"NAME", L"quoted"}, {L"Server_1", L"URL", L"a.b"},
        {L"main", L"url", L"dflt"},    {L"none", L"x", L"dflt"},      {L"main", L"; comment", L"dflt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Get(c.section, c.key), c.expected) << c.section << "/" << c.key;
    }
    EXPECT_EQ(GetPrivateProfileIntW(L"main", L"servernum", 0, path_.c_str()), 3u);
    EXPECT_EQ(GetPrivateProfileIntW(L"main", L"missing", 5, path_.c_str()), 5u);
    // The key exists but its value is not a number, which gives 0; the default 5 is for a missing
    // key.
    EXPECT_EQ(GetPrivateProfileIntW(L"main", L"name", 5, path_.c_str()), 0u);
}

TEST_F(IniFileTest, ValuesAreCutToTheBuffer) {
    const std::wstring longValue(300, L'v');
    ASSERT_TRUE(WritePrivateProfileStringW(L"s", L"k", longValue.c_str(), path_.c_str()));
    // The buffer of 260 holds 259 characters and the terminator, which the returned length leaves
    // out.
    EXPECT_EQ(Get(L"s", L"k"), std::wstring(259, L'v'));
}

TEST_F(IniFileTest, ReadsUtf16WithByteOrderMarkAndKeepsItOnWrite) {
    WriteBytes("\xFF\xFE" + zplat::WideToUtf16Le(L"[user_1]\r\nname=\u738b\u4e94\r\n"));
    EXPECT_EQ(Get(L"USER_1", L"Name"), L"\u738b\u4e94");
    ASSERT_TRUE(WritePrivateProfileStringW(L"user_1", L"type", L"2", path_.c_str()));
    const std::string bytes = ReadBytes();
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(GetPrivateProfileIntW(L"user_1", L"type", 0, path_.c_str()), 2u);
    // The older value must still read correctly, so the write has to keep the encoding of the
    // whole file and not just its mark.
    EXPECT_EQ(Get(L"user_1", L"name"), L"\u738b\u4e94");
}

TEST_F(IniFileTest, WritesReplaceAddAndRemove) {
    ASSERT_TRUE(WritePrivateProfileStringW(L"main", L"usernum", L"2", path_.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"user_1", L"name", L"ann", path_.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"MAIN", L"UserNum", L"1", path_.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"main", L"currentuser", L"1", path_.c_str()));
    // A replaced key keeps its place but takes the spelling of the latest write, while the section
    // keeps its first spelling. The added key goes to the end of its section, not of the file.
    EXPECT_EQ(ReadBytes(), "[main]\r\nUserNum=1\r\ncurrentuser=1\r\n[user_1]\r\nname=ann\r\n");
    // A null value removes the key; a null key, as in the next call, removes the whole section.
    ASSERT_TRUE(WritePrivateProfileStringW(L"main", L"currentuser", nullptr, path_.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"user_1", nullptr, nullptr, path_.c_str()));
    EXPECT_EQ(ReadBytes(), "[main]\r\nUserNum=1\r\n");
    // A missing folder is not created, so the write fails.
    EXPECT_FALSE(WritePrivateProfileStringW(
        L"s", L"k", L"v", (zplat::Utf8ToWide(folder_.string()) + L"/missing/x.ini").c_str()));
}

TEST_F(IniFileTest, LineBreaksCannotAddLines) {
    ASSERT_TRUE(WritePrivateProfileStringW(L"main", L"usernum", L"1", path_.c_str()));
    // If written as it stands, this value would add a second [main] section with another usernum.
    EXPECT_FALSE(WritePrivateProfileStringW(L"user_1", L"name", L"x\r\n[main]\r\nusernum=9", path_.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringW(L"user_1\n", L"name", L"x", path_.c_str()));
    EXPECT_FALSE(WritePrivateProfileStringW(L"user_1", L"na\nme", L"x", path_.c_str()));
    EXPECT_EQ(ReadBytes(), "[main]\r\nusernum=1\r\n");
}

TEST_F(IniFileTest, SectionAndKeyLists) {
    WriteBytes("[a]\nx=1\ny=2\n[B]\n");
    wchar_t buffer[16];
    DWORD n = GetPrivateProfileStringW(nullptr, nullptr, L"", buffer, 16, path_.c_str());
    // Each name ends with a null and one more null closes the list. The returned length leaves out
    // only that last one, so here n is 4 and n + 1 covers the whole list.
    EXPECT_EQ(std::wstring(buffer, n + 1), std::wstring(L"a\0B\0\0", 5));
    n = GetPrivateProfileStringW(L"A", nullptr, L"", buffer, 16, path_.c_str());
    EXPECT_EQ(std::wstring(buffer, n + 1), std::wstring(L"x\0y\0\0", 5));
}

TEST_F(IniFileTest, MissingFileReadsAsDefaults) {
    EXPECT_EQ(Get(L"main", L"servernum"), L"dflt");
    EXPECT_EQ(GetPrivateProfileIntW(L"main", L"servernum", 0, path_.c_str()), 0u);
}

}  // namespace
