// The directory-server, image-server and user lists: which file each one opens, and what it gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/core/LangID.h"
#include "app/model/servers/ServerConfigMan.h"
#include "app/model/servers/UserConfigMan.h"
#include "base/TextConv.h"

namespace servers_test {
namespace {

namespace fs = std::filesystem;

// Exercises the server, image-server and user lists against real files in a temporary tree, where
// bin plays the program folder and the root stands one level above it. SetUp empties the tree and
// saves the two language ids, which outlive a single test, and TearDown restores them and deletes
// the tree. The tests put the files in place first and build the manager afterwards, then tell
// from its answers which file was read.
class ConfigListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's files.
        root_ = fs::temp_directory_path() / ("configlists_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(bin());
        // The lambda gets both ids by reference, so the same call reads them here and overwrites
        // them in TearDown and SetLanguages.
        CorrectLanguageIDs([this](int& current, int& fallback) {
            savedCurrent_ = current;
            savedFallback_ = fallback;
        });
    }
    void TearDown() override {
        CorrectLanguageIDs([this](int& current, int& fallback) {
            current = savedCurrent_;
            fallback = savedFallback_;
        });
        fs::remove_all(root_);
    }
    static void SetLanguages(int current, int fallback) {
        CorrectLanguageIDs([=](int& c, int& f) {
            c = current;
            f = fallback;
        });
    }
    fs::path bin() const { return root_ / "bin"; }
    std::wstring Program() const { return Utf8ToWide(bin().string()); }
    static void Write(const fs::path& path, const std::string& text) {
        // An ofstream does not create missing folders. The temporary one below is closed at the
        // end of its statement, so the text is in the file when Write returns.
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    // Every list has the same url and port and differs in the name, so the name alone shows which
    // file was read.
    static std::string ServerList(const char* name) {
        return std::string("[main]\nservernum=1\n[server_1]\nurl=ds.example\nname=") + name + "\nport=7000\n";
    }

    fs::path root_;
    int savedCurrent_ = 0;
    int savedFallback_ = 0;
};

// 2052 is 0x804, with the primary language 4 in its low ten bits, and 1033 is 0x409, with 9. So
// the rows end, in turn, at the primary id, the fallback id and the fallback's primary id, and the
// last one at the file above bin.
TEST_F(ConfigListsTest, LanguageFileThenPrimaryThenFallbackThenOneLevelUp) {
    struct Case {
        int current;
        std::vector<int> listed;   // ids the index names a file for
        std::vector<int> present;  // of those, the ones whose file exists
        const char* expected;      // name of the entry read; "up" for the fallback file
    } cases[] = {
        {2052, {4, 1033}, {4, 1033}, "lang4"},
        {2052, {2052, 4, 1033}, {4, 1033}, "lang4"},  // a named file that is missing is passed over
        {2052, {1033}, {1033}, "lang1033"},
        {2052, {9}, {9}, "lang9"},
        {2052, {2052}, {}, "up"},
    };
    for (const Case& c : cases) {
        fs::remove_all(root_);
        const fs::path dir = bin() / "DServer";
        std::string index = "<lan>";
        for (int id : c.listed)
            index +=
                "<language id=\"" + std::to_string(id) + "\" name=\"ds" + std::to_string(id) + ".ini\"/>";
        Write(dir / "DServer.xml", index + "</lan>");
        for (int id : c.present)
            Write(dir / ("ds" + std::to_string(id) + ".ini"),
                  ServerList(("lang" + std::to_string(id)).c_str()));
        // Present in every case, so a row that expects a language file also shows that it wins
        // over this one.
        Write(root_ / "DServer.ini", ServerList("up"));
        SetLanguages(c.current, 1033);
        CServerConfigMan man(Program());
        EXPECT_EQ(man.GetServerConfigName(0), Utf8ToWide(c.expected)) << c.expected;
        EXPECT_EQ(man.GetServerConfigPort(L"ds.example"), 7000);
        EXPECT_EQ(man.GetServerConfigCount(), 1);
    }
}

TEST_F(ConfigListsTest, WithoutAnyFileEveryAnswerIsEmpty) {
    CServerConfigMan servers(Program());
    EXPECT_EQ(servers.GetServerConfigCount(), 0);
    EXPECT_EQ(servers.GetServerConfigUrlByName(L"x"), L"");
    EXPECT_EQ(servers.GetServerConfigName(-1), L"");
    Write(root_ / "ImageServer.ini",
          "[main]\nservernum=1\n[server_1]\nurl=ftp.example\nname=Images\nport=21\nuser=fw\nimage=/a.bin\n");
    CImageServerConfigMan images(Program());
    EXPECT_EQ(images.GetImageServerConfigUrlByName(L"Images"), L"ftp.example");
    EXPECT_EQ(images.GetImageServerConfigUser(L"ftp.example"), L"fw");
    EXPECT_EQ(images.GetImageServerConfigImage(L"ftp.example"), L"/a.bin");
    EXPECT_EQ(images.GetImageServerConfigUser(L"other"), L"");
}

TEST_F(ConfigListsTest, UsersCopiedUpOnceAndPasswordsRoundTrip) {
    const fs::path lower = bin() / "Optivra-11Cfg" / "UserCfg";
    const fs::path upper = root_ / "Optivra-11Cfg" / "UserCfg";
    {
        CUserConfigMan users(Program());
        UserInfo admin{L"admin", L"s3cret", 2};
        const int id = users.AddUser(admin);
        EXPECT_NE(id, 0);
        EXPECT_TRUE(users.HasUser(L"admin"));
        EXPECT_EQ(users.AddUser({L"guest", L"", 1}), id + 1);
        EXPECT_TRUE(users.SaveUsers());
    }
    // The rename below throws when its source is missing, so the test stops here instead.
    ASSERT_TRUE(fs::exists(upper));
    fs::create_directories(lower.parent_path());
    fs::rename(upper, lower);  // an older layout, or the installation, keeps it in the program folder
    {
        CUserConfigMan users(Program());
        EXPECT_TRUE(fs::exists(upper));
        EXPECT_TRUE(fs::exists(lower));  // the program folder is only read
        // The upper file was moved away before this manager was built, so these users must come
        // from the lower one.
        const int id = users.GetFirstUser();
        const UserInfo admin = users.GetUserInfo(id);
        EXPECT_EQ(admin.name, L"admin");
        EXPECT_EQ(admin.pass, L"s3cret");
        EXPECT_EQ(admin.type, 2);
        EXPECT_EQ(users.GetUserInfo(users.GetNextUser(id)).pass, L"");
    }
    std::ifstream file(upper);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(text.find("s3cret"), std::string::npos);  // stored encoded
    // The upper file exists by now, so this text must not be taken over: admin is still known
    // below.
    Write(lower, "stale");
    CUserConfigMan users(Program());
    std::ifstream installed(lower);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(installed), {}), "stale");  // only read
    EXPECT_TRUE(users.HasUser(L"admin"));
}

}  // namespace
}  // namespace servers_test
