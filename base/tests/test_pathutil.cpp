/*
 * Checks the path functions, first those that only work on text, then those that ask or change the
 * disk. The expected texts show the common rule that path results come back with forward slashes,
 * whichever kind went in. Disk tests use the PathFolders fixture, which gives each test an empty
 * folder and removes it afterwards. Names ending in W take wide text, those ending in A narrow
 * text.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/PathUtil.h"
#include "base/TextConv.h"

namespace fs = std::filesystem;

TEST(PathUtil, TextRules) {
    // Some neighbouring rows differ on purpose. For "C:\a\b\" GetParentDirW ignores the separator
    // at the end and gives "C:/a", while GetParentPathW cuts just there and gives "C:/a/b".
    // RemoveTrailingBackslashW takes off one separator, not all. An extension is looked for in the
    // last part only, so the dot in "a.dir" does not count, and after the last dot, so "x.tar.gz"
    // gives "gz".
    const struct {
        std::wstring (*op)(const std::wstring&);
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {RemoveInvalidFileNameCharsW, L"Cam:1/Front?", L"Cam1Front"},
        {RemoveInvalidFileNameCharsW, L"\\/:*?\"<>|", L""},
        {MakeValidFileNameW, L" a:b c ", L"ab c"},
        {RemoveTrailingBackslashW, L"C:\\a\\\\", L"C:/a/"},
        {GetParentDirW, L"C:\\a\\b", L"C:/a"},
        {GetParentDirW, L"C:\\a\\b\\", L"C:/a"},
        {GetParentDirW, L"C:\\a", L"C:"},
        {GetParentDirW, L"C:\\", L""},
        {GetParentDirW, L"file.txt", L""},
        {GetParentDirW, L"/home/u/x", L"/home/u"},
        {GetParentPathW, L"C:\\a\\b\\", L"C:/a/b"},
        {GetParentPathW, L"C:/a\\b", L"C:/a"},
        {GetFileNameW, L"C:\\a\\b.txt", L"b.txt"},
        {GetFileNameW, L"C:\\a\\", L""},
        {GetFileNameW, L"b.txt", L"b.txt"},
        {GetPathLastPartW, L"/x/y", L"y"},
        {GetFileExtW, L"C:\\a.dir\\file", L""},
        {GetFileExtW, L"x.tar.gz", L"gz"},
        {GetFileExtW, L"name.", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.op(c.in), c.out) << c.in;
    }
    EXPECT_EQ(GetParentDirA("C:\\a\\b"), "C:/a");
    // Tabs and line ends are trimmed from both ends like blanks, and the forbidden "|" is dropped.
    EXPECT_EQ(MakeValidFileNameA("\t x|y \n"), "xy");
}

// A folder is not under itself, and a shared beginning is not enough: "C:\ab\c" starts with "C:\a"
// but belongs to another folder.
TEST(PathUtil, CaseFreeComparisonAndAncestry) {
    EXPECT_TRUE(PathEqualsNoCaseW(L"C:\\ABC", L"c:\\abc"));
    EXPECT_TRUE(PathEqualsNoCaseW(L"", L""));
    EXPECT_FALSE(PathEqualsNoCaseW(L"abc", L"abcd"));
    EXPECT_TRUE(IsUnderFolderW(L"C:\\A\\b\\c", L"c:\\a"));
    EXPECT_TRUE(IsUnderFolderW(L"/data/x/y", L"/data"));
    EXPECT_FALSE(IsUnderFolderW(L"C:\\a", L"C:\\a"));
    EXPECT_FALSE(IsUnderFolderA("C:\\ab\\c", "C:\\a"));
}

class PathFolders : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("pathutil_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    // Wide text, so that tests can append parts with backslashes and check that these work as
    // separators on disk too.
    std::wstring Root() const { return Utf8ToWide(root_.string()); }
    fs::path root_;
};

// A file is not a folder and a folder is not a file, though both exist. The current folder is
// compared because changing into a folder to test it would disturb the whole process.
TEST_F(PathFolders, ExistenceTestsLeaveTheCurrentFolderAlone) {
    const fs::path before = fs::current_path();
    // The unnamed stream closes at the end of the statement, so the file is complete for the
    // checks below.
    std::ofstream(root_ / "f.txt") << "x";
    EXPECT_TRUE(DirExistsW(Root()));
    EXPECT_TRUE(DirExistsW(Root() + L"\\"));
    EXPECT_FALSE(DirExistsW(Root() + L"\\f.txt"));
    EXPECT_FALSE(DirExistsW(Root() + L"\\missing"));
    EXPECT_TRUE(FileExistsW(Root() + L"\\f.txt"));
    EXPECT_FALSE(FileExistsW(Root()));
    EXPECT_FALSE(FileExistsA(WideToUtf8(Root()) + "/none"));
    EXPECT_EQ(fs::current_path(), before);
}

TEST_F(PathFolders, CreateDirTree) {
    const std::wstring deep = Root() + L"\\a\\b\\c";
    EXPECT_TRUE(CreateDirTreeW(deep));
    EXPECT_TRUE(fs::is_directory(root_ / "a/b/c"));
    // A tree that is already there counts as success.
    EXPECT_TRUE(CreateDirTreeW(deep));
    EXPECT_FALSE(CreateDirTreeW(L""));
    std::wstring tooLong = Root() + L"/";
    // Pads the path to exactly kMaxPathChars characters: if the root and slash take 30,
    // kMaxPathChars - 30 are added. That length is already refused, and nothing may be created.
    tooLong.append(kMaxPathChars - tooLong.size(), L'x');
    EXPECT_FALSE(CreateDirTreeW(tooLong));
    EXPECT_FALSE(fs::exists(WideToUtf8(tooLong)));
}

TEST(PathUtil, ProgramAndTemporaryFolders) {
    const std::wstring exe = GetExePathW();
    // Stops here if the path is empty, as the checks below build on it.
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(GetModuleDirW(), GetParentDirW(exe));
    EXPECT_TRUE(FileExistsW(exe));
    EXPECT_EQ(GetTempFolderW().back(), L'/');
    // The two temporary folder functions differ only in the slash at the end.
    EXPECT_EQ(GetTempDirW() + L"/", GetTempFolderW());
    EXPECT_EQ(GetCurrentFolderA(), fs::current_path().string());
    // The system folder is the program folder; the Windows folder the file system's root.
    EXPECT_EQ(GetSystemFolderW(), GetModuleDirW());
    EXPECT_EQ(GetSystemFolderA(), GetModuleDirA());
    EXPECT_EQ(GetWindowsFolderW(), L"/");
    EXPECT_EQ(GetWindowsFolderA(), "/");
}
