/*
 * Checks the language, server, image server and user lists against small files made up for each
 * case. A test writes text into a temporary folder, passes the wide path to a Create function,
 * questions the returned object and hands it to the matching Destroy function. A language or
 * server file without a usable entry gives null, while the user list gives an object even for a
 * missing file. The user list is also saved and created again, so there the file carries state
 * from one object to the next.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/config/LangConfigMan.h"
#include "app/config/ServerConfigMan.h"
#include "app/config/UserConfigMan.h"
#include "app/config/tests/Bounded.h"
#include "base/TextConv.h"

namespace fs = std::filesystem;
using namespace ResConfigMan;

namespace {

class ListFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart. Tests within one
        // process share the name, so the folder is emptied before each of them.
        folder_ = fs::temp_directory_path() / ("resconfig_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::wstring Write(const char* name, const std::string& content) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the caller can open the returned path.
        std::ofstream(folder_ / name, std::ios::binary) << content;
        return Path(name);
    }
    std::wstring Path(const char* name) { return Utf8ToWide((folder_ / name).string()); }
    std::string Read(const char* name) {
        std::ifstream in(folder_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path folder_;
};

TEST_F(ListFiles, LanguageListOrderAndLookups) {
    const std::wstring path =
        Write("DServer.xml",
              "<LAN><Language ID=\"2052\" NAME=\"chs.ini\"/><language id=\"1033\" name=\"en.ini\"/>"
              "<language id=\"1028\" name=\"cht.ini\"/><language id=\"2052\" name=\"other.ini\"/>"
              "<language id=\"0\" name=\"zero.ini\"/><language id=\"7\" name=\"\"/>"
              "<language id=\"9\" name=\"../escape.ini\"/></LAN><lan><language id=\"3\" "
              "name=\"three.ini\"/></lan>");
    ILangConfigMan* man = CreateLangConfigMan(path.c_str());
    ASSERT_NE(man, nullptr);
    // Eight entries shrink to four: ids 3, 1028, 1033 and 2052. The second 2052 loses to the
    // first, and id 0, the empty name and the name that climbs out of the folder are dropped.
    // Upper-case tags and the second top-level element still count.
    EXPECT_EQ(man->GetLanguageCount(), 4u);
    EXPECT_EQ(std::wstring(man->GetLanguageFile(2052)), L"chs.ini");
    EXPECT_EQ(man->GetLanguageFile(9), nullptr);
    EXPECT_EQ(man->GetLanguageFile(1), nullptr);
    // The walk goes by rising id, not by place in the file: 3 is written last and comes first.
    EXPECT_EQ(man->GetFirstLanguageId(), 3);
    EXPECT_EQ(man->GetNextLanguageId(1028), 1033);
    // 0 ends the walk, after the last id as well as for an unknown one. It can't be mistaken for
    // an entry, since id 0 is refused on loading.
    EXPECT_EQ(man->GetNextLanguageId(2052), 0);
    EXPECT_EQ(man->GetNextLanguageId(9999), 0);
    EXPECT_EQ(man->GetLanguageIdAt(3), 2052);
    EXPECT_EQ(man->GetLanguageIdAt(4), 0);
    EXPECT_TRUE(DestroyLangConfigMan(man));
    EXPECT_FALSE(DestroyLangConfigMan(nullptr));

    // One good entry is followed by 60000 unclosed elements. The whole file must be refused, good
    // entry included, and the nesting must not exhaust the stack.
    std::string deep = "<lan><language id=\"1\" name=\"a.ini\"/>";
    for (int i = 0; i < 60000; ++i) {
        deep += "<lan>";
    }
    const std::string empties[] = {
        "<lan><language id=\"0\" name=\"a.ini\"/><language id=\"5\" name=\"\"/></lan>", "not xml", "", deep};
    for (const std::string& content : empties) {
        EXPECT_EQ(CreateLangConfigMan(Write("x.xml", content).c_str()), nullptr) << content;
    }
    EXPECT_EQ(CreateLangConfigMan(nullptr), nullptr);
}

TEST_F(ListFiles, ServerList) {
    const std::string longName(300, 'n');
    const std::wstring path =
        Write("DServer.ini",
              "[main]\nservernum=5\n[server_1]\nurl=a.example\nname=Alpha\nport=8000abc\n"
              "[server_3]\nurl=c.example\nname=" +
                  longName +
                  "\nport=abc\n[server_4]\nurl=a.example\nname=Other\n"
                  "[server_5]\nurl=e.example\nname=Alpha\n[server_6]\nurl=f\nname=F\n");
    IServerConfigMan* man = CreateServerConfigMan(path.c_str());
    ASSERT_NE(man, nullptr);
    // Of the five numbers in range, two make it: 1 and 3. Section 2 is absent, 4 repeats the url
    // of 1, 5 repeats the name of 1, and 6 lies beyond servernum.
    EXPECT_EQ(man->GetCount(), 2u);
    // Positions close up over the gap, so position 1 is server_3. Its name of 300 characters is
    // cut to 259.
    EXPECT_EQ(std::wstring(man->GetNameAt(1)), std::wstring(259, L'n'));
    EXPECT_EQ(man->GetNameAt(2), nullptr);
    // A port is read up to the first character that is no digit: "8000abc" gives 8000 and "abc"
    // gives 0.
    EXPECT_EQ(man->GetPortByUrl(L"a.example"), 8000);
    EXPECT_EQ(man->GetPortByUrl(L"c.example"), 0);
    EXPECT_EQ(man->GetNameByUrl(L"A.EXAMPLE"), nullptr);
    // A refused duplicate leaves nothing behind, so its name finds no url either.
    EXPECT_EQ(man->GetUrlByName(L"Other"), nullptr);
    EXPECT_EQ(std::wstring(man->GetUrlByName(L"Alpha")), L"a.example");
    EXPECT_EQ(man->GetUrlByName(nullptr), nullptr);
    EXPECT_TRUE(DestroyServerConfigMan(man));
    EXPECT_FALSE(DestroyServerConfigMan(nullptr));

    // Each file lacks a usable entry for another reason: a count of zero despite a full section, a
    // negative count, no count at all, and an entry without a name.
    const std::string empties[] = {"[main]\nservernum=0\n[server_1]\nurl=a\nname=b\n",
                                   "[main]\nservernum=-2\n", "[server_1]\nurl=a\nname=b\n",
                                   "[main]\nservernum=1\n[server_1]\nurl=a\n"};
    for (const std::string& content : empties) {
        EXPECT_EQ(CreateServerConfigMan(Write("x.ini", content).c_str()), nullptr) << content;
    }
    EXPECT_EQ(CreateServerConfigMan(L""), nullptr);
}

TEST_F(ListFiles, ImageServerList) {
    // Section and key names are in mixed case on purpose; they have to match regardless of it,
    // unlike the urls that are looked up.
    const std::wstring path = Write("ImageServer.ini",
                                    "[Main]\nServerNum=2\n[SERVER_1]\nURL=ftp.example\nname=Images\nport=21\n"
                                    "image=/fw/cam.bin\n[server_2]\nurl=ftp2\nname=Two\nuser=anon\n");
    IImageServerConfigMan* man = CreateImageServerConfigMan(path.c_str());
    ASSERT_NE(man, nullptr);
    EXPECT_EQ(man->GetCount(), 2u);
    // A known server without a user key gives empty text, an unknown url gives null, so callers
    // can tell the two apart.
    EXPECT_EQ(std::wstring(man->GetUserByUrl(L"ftp.example")), L"");
    EXPECT_EQ(std::wstring(man->GetImageByUrl(L"ftp.example")), L"/fw/cam.bin");
    EXPECT_EQ(std::wstring(man->GetUserByUrl(L"ftp2")), L"anon");
    EXPECT_EQ(man->GetUserByUrl(L"ftp3"), nullptr);
    EXPECT_EQ(man->GetPortByUrl(L"ftp.example"), 21);
    EXPECT_TRUE(DestroyImageServerConfigMan(man));
}

TEST_F(ListFiles, UserListLoadsByPositionAndSavesRenumbered) {
    const std::wstring path =
        Write("UserCfg",
              "[main]\nusernum=4\ncurrentuser=3\n[user_1]\nname=admin\npass=0a1b\ntype=2\n"
              "[user_3]\nname=Admin\ntype=1\n[user_4]\nname=admin\npass=x\n");
    IUserConfigMan* man = CreateUserConfigMan(path.c_str());
    ASSERT_NE(man, nullptr);
    EXPECT_EQ(man->GetFirstUserId(), 1);
    // Ids follow the order of loading, not the section numbers: with user_2 absent, user_3 gets id
    // 2. user_4 is dropped as a second "admin", while "Admin" differs in case and stays.
    EXPECT_EQ(man->GetNextUserId(1), 2);
    EXPECT_EQ(man->GetNextUserId(2), 0);
    EXPECT_EQ(std::wstring(man->GetUserName(2)), L"Admin");
    EXPECT_EQ(man->GetUserPass(2), nullptr);
    EXPECT_EQ(man->GetUserType(1), 2u);
    // The current id comes back as the file has it, without being matched to the ids given on
    // loading, which end at 2.
    EXPECT_EQ(man->GetCurrentUserId(), 3);
    EXPECT_TRUE(man->HasUserName(L"admin"));
    EXPECT_FALSE(man->HasUserName(L"ADMIN"));

    EXPECT_EQ(man->AddUser(L"op", L"2c3d", 1), 3);
    EXPECT_TRUE(man->RemoveUser(3));
    // An id is not handed out twice by one object: 3 was removed, yet the next user gets 4.
    EXPECT_EQ(man->AddUser(L"op", L"2c3d", 1), 4);
    man->SetCurrentUserId(4);
    ASSERT_TRUE(man->Save());
    // The file holds the users' pass values, so after a save the group and others have no rights
    // to it.
    EXPECT_EQ(fs::status(folder_ / "UserCfg").permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
    EXPECT_TRUE(DestroyUserConfigMan(man));

    man = CreateUserConfigMan(path.c_str());
    ASSERT_NE(man, nullptr);
    // Users 1, 2 and 4 were written as sections 1 to 3, and the current id moved with its user
    // from 4 to 3.
    EXPECT_EQ(man->GetCurrentUserId(), 3);
    EXPECT_EQ(std::wstring(man->GetUserName(3)), L"op");
    EXPECT_EQ(std::wstring(man->GetUserPass(3)), L"2c3d");
    man->RemoveUser(3);
    ASSERT_TRUE(man->Save());
    // The removed user was the current one, so the key is left out rather than naming an id that
    // is gone.
    EXPECT_EQ(Read("UserCfg").find("currentuser"), std::string::npos);
    EXPECT_TRUE(DestroyUserConfigMan(man));
    EXPECT_FALSE(DestroyUserConfigMan(nullptr));
}

TEST_F(ListFiles, UserListEdges) {
    IUserConfigMan* man = CreateUserConfigMan(Path("missing").c_str());
    ASSERT_NE(man, nullptr);
    EXPECT_EQ(man->GetFirstUserId(), 0);
    ASSERT_TRUE(man->Save());
    EXPECT_EQ(Read("missing"), "[main]\r\nusernum=0\r\n");
    DestroyUserConfigMan(man);

    // A save that cannot complete leaves the old file as it was.
    const std::wstring path = Write("UserCfg", "[main]\nusernum=1\n[user_1]\nname=keep\n");
    man = CreateUserConfigMan(path.c_str());
    // A directory that holds the temporary name makes the save fail before it reaches the real
    // file. Unlike a change of permissions, this also works when the tests run as root.
    fs::create_directories(folder_ / "UserCfg.tmp");
    EXPECT_FALSE(man->Save());
    EXPECT_EQ(Read("UserCfg"), "[main]\nusernum=1\n[user_1]\nname=keep\n");
    DestroyUserConfigMan(man);
}

// A corrupt count is no loop bound: the lists read the entries the file holds, at once.
TEST_F(ListFiles, AbsurdCountsReadTheEntriesPresent) {
    // Entries are taken by section number: 1, then 7 at position 1. "server_07" adds no third
    // entry.
    const std::wstring servers = Write("DServer.ini",
                                       "[main]\nservernum=2147483647\n[server_1]\nurl=a\nname=A\n"
                                       "[Server_7]\nurl=g\nname=G\n[server_07]\nurl=h\nname=H\n");
    // The sections stand in reverse, but user_1 still gets id 1 and user_2 id 2; "user_x" has no
    // number and is dropped.
    const std::wstring users = Write("UserCfg",
                                     "[main]\nusernum=2147483647\n[user_2]\nname=two\n"
                                     "[user_1]\nname=one\n[user_x]\nname=x\n");
    EXPECT_TRUE(config_test::DoneWithin(10, [&] {
        IServerConfigMan* list = CreateServerConfigMan(servers.c_str());
        IImageServerConfigMan* images = CreateImageServerConfigMan(servers.c_str());
        IUserConfigMan* man = CreateUserConfigMan(users.c_str());
        // The checks are gathered in one bool because the ASSERT macros need a function that
        // returns void. The null tests come first, so a failed load is reported instead of
        // crashing.
        const bool read = list != nullptr && list->GetCount() == 2 &&
                          std::wstring(list->GetNameAt(1)) == L"G" && images != nullptr &&
                          images->GetCount() == 2 && man != nullptr &&
                          std::wstring(man->GetUserName(1)) == L"one" &&
                          std::wstring(man->GetUserName(2)) == L"two" && man->GetNextUserId(2) == 0;
        DestroyServerConfigMan(list);
        DestroyImageServerConfigMan(images);
        DestroyUserConfigMan(man);
        return read;
    }));
}

}  // namespace
