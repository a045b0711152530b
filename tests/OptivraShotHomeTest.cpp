// A new user's first runs of an installed program: a fresh home (HOME and XDG_* in the test's folder)
// and a program folder the program may only read. Everything the program keeps lands in the home.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QByteArray>
#include <algorithm>
#include <map>

#include "tests/OptivraShotFixture.h"

namespace {

using namespace zelk_test;

// Path below the folder → size and modification time: what a write would change.
using Listing = std::map<std::string, std::pair<uintmax_t, fs::file_time_type>>;

Listing ListTree(const fs::path& folder) {
    Listing listing;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        listing[name] = {entry.is_regular_file() ? entry.file_size() : 0, entry.last_write_time()};
    }
    return listing;
}

void SetTreeWritable(const fs::path& folder, bool writable) {
    const auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    const auto mode = writable ? fs::perm_options::add : fs::perm_options::remove;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_symlink())
            fs::permissions(entry.path(), write, mode);
    fs::permissions(folder, write, mode);
}

class FreshHome : public OptivraShot {
protected:
    void SetUp() override {
        OptivraShot::SetUp();
        MakeProgramFolder();
    }
    void TearDown() override {
        SetTreeWritable(root_ / "prog", true);
        OptivraShot::TearDown();
    }
    // A program folder as an installation has it: the program, its libraries, its resources, skin and
    // control layout, the language files beside it; then made read-only.
    void MakeProgramFolder() {
        const fs::path built = fs::path(ZELK_OPTIVRA_SHOT_PATH).parent_path();
        const fs::path bin = root_ / "prog" / "bin";
        fs::create_directories(bin);
        // A copy: the program folder is where the running file is, links followed.
        fs::copy_file(ZELK_OPTIVRA_SHOT_PATH, bin / "optivra-shot");
        for (const auto& entry : fs::directory_iterator(built))
            if (entry.path().extension() == ".so")
                fs::create_symlink(entry.path(), bin / entry.path().filename());
        for (const char* folder : {"resources", "Optivra-11Skin", "Optivra-11Cfg"})
            fs::copy(built / folder, bin / folder, fs::copy_options::recursive);
        fs::copy(built.parent_path() / "Lang", root_ / "prog" / "Lang", fs::copy_options::recursive);
        SetTreeWritable(root_ / "prog", false);
    }
    std::string Program() const { return (root_ / "prog" / "bin" / "optivra-shot").string(); }
};

TEST_F(FreshHome, TheProgramKeepsItsStateInTheHomeAndFindsItAtTheNextStart) {
    setenv("TZ", "UTC", 1);
    tzset();
    const time_t started = time(nullptr);
    Child server(kServerArgs);
    const unsigned port = ListeningPort(server);
    ASSERT_NE(port, 0u) << server.Out();
    const std::string address = "127.0.0.1:" + std::to_string(port);
    const bool rootExisted = fs::exists("/Optivra");
    const Listing before = ListTree(root_ / "prog");
    const std::string yesterday = LocalDay(started - 86400);

    Child first({Program(), "--timeout", "30", "login", address, "admin", "admin", "autologin", "layout", "9",
                 "mode", "2", "download-range", "camera#2", yesterday + "120000", yesterday + "120002", "bin",
                 "quit"});
    EXPECT_EQ(first.Wait(120000), 0) << first.Out() << first.Err();
    // The next start logs in by the stored entry and lists the server's cameras.
    Child second({Program(), "--timeout", "30", "wait-cameras", "4", "quit"});
    EXPECT_EQ(second.Wait(120000), 0) << second.Out() << second.Err();
    unsetenv("TZ");
    tzset();
    server.Signal(SIGTERM);
    server.Wait(10000);

    // Servers and layout are in the settings store of the home's configuration folder.
    const fs::path store = home_ / ".config" / "Optivra" / "Optivra-11Cfg" / "Optivra-11Cfg.cfg";
    std::ifstream file(store, std::ios::binary);
    const std::string settings = QByteArray::fromBase64(QByteArray::fromStdString(std::string(
                                                            std::istreambuf_iterator<char>(file), {})))
                                     .toStdString();
    EXPECT_NE(settings.find("<RTLayout value=\"9\""), std::string::npos) << settings;
    EXPECT_NE(settings.find("127.0.0.1"), std::string::npos) << settings;

    // The download went to the default record folder: without a data disk, below the home.
    const std::string files = Field(first.Out(), "files", "\n");
    ASSERT_FALSE(files.empty()) << first.Out();
    const std::string records = home_.string() + "/Optivra/Record/";
    EXPECT_EQ(files.rfind(records, 0), 0u) << files;

    // Nothing else changed: the program folder is as installed, the test's folder holds only the
    // home and what the test made, and no record folder appeared at the file system's root.
    EXPECT_TRUE(before == ListTree(root_ / "prog"));
    std::vector<std::string> top;
    for (const auto& entry : fs::directory_iterator(root_))
        top.push_back(entry.path().filename().string());
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"home", "prog", "run"}));
    EXPECT_EQ(fs::exists("/Optivra"), rootExisted);
}

}  // namespace
