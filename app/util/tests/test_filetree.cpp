/*
 * Exercises the file and folder functions on a real temporary tree. The fixture makes a fresh root
 * for each test, and its helpers build wide paths, create files and look at the result through
 * std::filesystem, independently of the functions tested. The last test also swaps PATH to put its
 * own opener in place.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/util/FileTree.h"
#include "base/TextConv.h"

namespace fs = std::filesystem;

namespace {

class FileTree : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart; the removal clears what an earlier process
        // with the same id may have left.
        root_ = fs::temp_directory_path() / ("filetree_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override {
        // Gives the owner full rights on the root again, so that the removal can list and delete
        // its contents.
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root_);
    }
    std::wstring W(const std::string& relative) const { return Utf8ToWide((root_ / relative).string()); }
    void Make(const std::string& relative, const std::string& content = "x") {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative) << content;
    }
    bool Has(const std::string& relative) const { return fs::exists(root_ / relative); }
    fs::path root_;
};

TEST_F(FileTree, MissingFoldersAndFiles) {
    EXPECT_TRUE(DeleteDirTreeW(W("none")));
    EXPECT_TRUE(RemoveFolderTreeW(W("none")));
    // Deleting something absent counts as done, but emptying a missing folder or asking whether it
    // is empty gives false.
    EXPECT_FALSE(EmptyFolderW(W("none")));
    EXPECT_FALSE(IsFolderEmptyW(W("none")));
    EXPECT_TRUE(RemoveFileW(W("none.txt")));
    EXPECT_TRUE(DeleteFileEntryW(W("none.txt")));
    EXPECT_TRUE(MakeFolderTreeW(L""));
    // A bare name is refused, since it has no folder part.
    EXPECT_FALSE(CreateEmptyFileW(L"bare.txt"));
}

TEST_F(FileTree, ExistenceTests) {
    Make("dir/file.txt");
    EXPECT_TRUE(FolderExistsW(W("dir")));
    EXPECT_TRUE(FolderExistsW(W("dir") + L"\\"));
    EXPECT_FALSE(FolderExistsW(W("dir/file.txt")));
    EXPECT_TRUE(FolderExistsW(L"/"));
    EXPECT_TRUE(FileEntryExistsW(W("dir/file.txt")));
    // A pattern counts as existing when a file matches it, while a folder's own name below does
    // not.
    EXPECT_TRUE(FileEntryExistsW(W("dir/*.txt")));
    EXPECT_FALSE(FileEntryExistsW(W("dir")));
    EXPECT_FALSE(IsFolderEmptyW(W("dir")));
    fs::create_directories(root_ / "empty");
    EXPECT_TRUE(IsFolderEmptyW(W("empty")));
    EXPECT_TRUE(FolderExistsA(WideToAcp(W("empty"))));
}

TEST_F(FileTree, CreateAndDelete) {
    EXPECT_TRUE(CreateEmptyFileW(W("a/b/c.txt")));
    EXPECT_TRUE(Has("a/b/c.txt"));
    // Backslashes must act as separators and both missing parent folders must be made.
    EXPECT_TRUE(CreateFileWithFoldersW(W("d\\e\\f.txt")));
    EXPECT_TRUE(Has("d/e/f.txt"));
    EXPECT_TRUE(MakeFolderTreeW(W("g/h/i")));
    EXPECT_TRUE(Has("g/h/i"));
    Make("a/b/more/deep.txt");
    EXPECT_TRUE(DeleteDirTreeW(W("a")));
    EXPECT_FALSE(Has("a"));
    EXPECT_TRUE(RemoveFolderTreeW(W("d")));
    EXPECT_FALSE(Has("d"));
}

TEST_F(FileTree, RemoveFolderTreeKeepsAReadOnlyFile) {
    Make("t/keep/ro.txt");
    Make("t/keep/other.txt");
    Make("t/gone/x.txt");
    fs::permissions(root_ / "t/keep/ro.txt", fs::perms::owner_read);
    // POSIX lets a read-only file be unlinked from a writable folder, so the refusal must come
    // from the function itself. It reports failure yet still deletes everything else it can.
    EXPECT_FALSE(RemoveFolderTreeW(W("t")));
    EXPECT_TRUE(Has("t/keep/ro.txt"));
    EXPECT_FALSE(Has("t/keep/other.txt"));
    EXPECT_FALSE(Has("t/gone"));
}

TEST_F(FileTree, CopyAndMoveNeverOverwrite) {
    Make("src/one.txt", "1");
    Make("src/sub/two.txt", "2");
    // A copy into its own source would keep finding its own output, so it must fail before the
    // target is made.
    EXPECT_FALSE(CopyFolderTreeW(W("src"), W("src/inner")));
    EXPECT_FALSE(Has("src/inner"));
    // A target differing only in case counts as the source itself, even where the file system
    // tells the two apart.
    EXPECT_FALSE(CopyFolderTreeW(W("src"), W("SRC")));
    EXPECT_TRUE(CopyFolderTreeW(W("src"), W("copy")));
    EXPECT_TRUE(Has("copy/sub/two.txt"));
    Make("partial/one.txt", "old");
    // One existing file makes the result false, but the remaining files are still copied and the
    // old content stays.
    EXPECT_FALSE(CopyFolderTreeW(W("src"), W("partial")));
    EXPECT_TRUE(Has("partial/sub/two.txt"));
    std::ifstream old(root_ / "partial/one.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "old");

    EXPECT_FALSE(MoveFileToW(W("src/one.txt"), W("partial/one.txt")));
    EXPECT_TRUE(MoveFileToW(W("src/one.txt"), W("moved/one.txt")));
    // Changing only the case of a name must succeed, not be taken for an existing target.
    EXPECT_TRUE(MoveFileToW(W("moved/one.txt"), W("moved/ONE.txt")));
    EXPECT_TRUE(Has("moved/ONE.txt"));
    EXPECT_TRUE(MoveFolderTreeW(W("src"), W("dest")));
    EXPECT_FALSE(Has("src"));
    EXPECT_TRUE(Has("dest/sub/two.txt"));
    EXPECT_TRUE(RenameFileW(W("dest/sub/two.txt"), W("dest/sub/2.txt")));
    // A rename stays within one folder; a target in another folder is refused.
    EXPECT_FALSE(RenameFileW(W("dest/sub/2.txt"), W("dest/2.txt")));
}

TEST_F(FileTree, SearchesSkipDotEntriesAndFiles) {
    Make("s/f1");
    Make("s/d1/x");
    Make("s/d2/y");
    WIN32_FIND_DATAW entry{};
    HANDLE search = FindFirstFolderW(W("s/*.*"), entry);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    std::wstring names = entry.cFileName;
    while (FindNextFolderW(search, entry)) {
        names += L"," + std::wstring(entry.cFileName);
    }
    EXPECT_TRUE(CloseFind(search));
    // The file f1 and the entries "." and ".." must be missing from the folder search.
    EXPECT_EQ(names, L"d1,d2");
    FindEntryA narrow;
    search = FindFirstFileEntryA(WideToAcp(W("s/*")), narrow);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    EXPECT_EQ(narrow.name, "f1");
    EXPECT_FALSE(FindNextFileEntryA(search, narrow));
    CloseFind(search);
    EXPECT_FALSE(CloseFind(INVALID_HANDLE_VALUE));
}

TEST_F(FileTree, ExploreFolderStartsTheOpenerWithoutAShell) {
    // A stand-in opener records the argument it was given.
    const fs::path bin = root_ / "bin";
    fs::create_directories(bin);
    const fs::path record = root_ / "opened.txt";
    {
        std::ofstream script(bin / "xdg-open");
        // The script resets PATH because it inherits one holding only the test's folder, where mv
        // would not be found. Writing to a temporary name and renaming it makes the record appear
        // only once complete.
        script << "#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s' \"$1\" > '" << record.string()
               << ".tmp' && mv '" << record.string() << ".tmp' '" << record.string() << "'\n";
    }
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", bin.c_str(), 1);
    // A shell would split this name at the blanks and the semicolon; arriving as one unchanged
    // argument shows that none was used.
    const std::wstring folder = W("new folder; echo hacked");
    EXPECT_TRUE(ExploreFolderW(folder));
    // With no opener to be found the call fails, but the folder must have been created already.
    setenv("PATH", (root_ / "nothing").c_str(), 1);
    EXPECT_FALSE(ExploreFolderW(W("other")));
    EXPECT_TRUE(Has("other"));
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_TRUE(Has("new folder; echo hacked"));
    // The opener runs as a separate process, so wait for its record, up to 500 * 10 ms = 5
    // seconds.
    for (int i = 0; i < 500 && !fs::exists(record); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(record);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), WideToUtf8(folder));
}

}  // namespace
