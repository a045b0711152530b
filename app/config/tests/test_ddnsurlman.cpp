/*
 * Checks how the address in DDNSURL.ini is looked up, using small files under the temporary
 * folder. The first test settles which line of a file counts, the second which of two folders is
 * asked first. Both rewrite the files for each table row and then build a new reader, so no row
 * depends on an earlier one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/config/DDNSURLMan.h"
#include "base/TextConv.h"

namespace fs = std::filesystem;

// The prefix must stand in capitals at the first column: the fourth row, in lower case and then
// after a space, finds nothing. The rest of the line is taken as it is, even a carriage return.
TEST(DDNSURLMan, FirstPrefixedLineCounts) {
    const fs::path program = fs::temp_directory_path() / ("ddns_" + std::to_string(::getpid())) / "bin";
    const fs::path file = program / "Optivra-11Cfg" / "DDNSURL.ini";
    fs::create_directories(file.parent_path());
    const struct {
        const char* content;  // null: no file
        bool found;
        const wchar_t* url;
    } cases[] = {
        {nullptr, false, L""},
        {"; comment\nDDNSURL=http://a/q?\nDDNSURL=http://b/\n", true, L"http://a/q?"},
        {"DDNSURL=", true, L""},
        {"ddnsurl=http://x/\n DDNSURL=http://y/\n", false, L""},
        {"DDNSURL=http://c/\r\n", true, L"http://c/\r"},
    };
    for (const auto& c : cases) {
        fs::remove(file);
        if (c.content) {
            std::ofstream(file, std::ios::binary) << c.content;
        }
        CDDNSURLMan man(Utf8ToWide(program.string()));
        // A marker that shows a failed lookup leaves the output alone.
        std::wstring url = L"untouched";
        EXPECT_EQ(man.GetDDNSURL(url), c.found) << (c.content ? c.content : "(none)");
        EXPECT_EQ(url, c.found ? std::wstring(c.url) : L"untouched");
    }
    fs::remove_all(program.parent_path());
}

// The user's own copy wins over the installed file; either alone is read.
TEST(DDNSURLMan, TheUsersCopyWinsOverTheInstalledOne) {
    const fs::path root = fs::temp_directory_path() / ("ddns_user_" + std::to_string(::getpid()));
    const ConfigFolders folders{Utf8ToWide((root / "user").string()),
                                Utf8ToWide((root / "installed").string())};
    fs::create_directories(root / "user");
    fs::create_directories(root / "installed");
    const struct {
        const char* user;  // null: no file
        const char* installed;
        const wchar_t* url;
    } cases[] = {
        {"DDNSURL=http://own/\n", "DDNSURL=http://installed/\n", L"http://own/"},
        {nullptr, "DDNSURL=http://installed/\n", L"http://installed/"},
        {"DDNSURL=http://own/\n", nullptr, L"http://own/"},
    };
    for (const auto& c : cases) {
        for (const auto& [folder, content] :
             {std::pair{"user", c.user}, std::pair{"installed", c.installed}}) {
            // Both files go first, or the second row would still find the user's file from the
            // first.
            fs::remove(root / folder / "DDNSURL.ini");
            if (content)
                std::ofstream(root / folder / "DDNSURL.ini", std::ios::binary) << content;
        }
        CDDNSURLMan man(folders);
        std::wstring url;
        EXPECT_TRUE(man.GetDDNSURL(url));
        EXPECT_EQ(url, c.url);
    }
    fs::remove_all(root);
}
