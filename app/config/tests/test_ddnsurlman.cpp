#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/config/DDNSURLMan.h"
#include "base/TextConv.h"

namespace fs = std::filesystem;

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
        std::wstring url = L"untouched";
        EXPECT_EQ(man.GetDDNSURL(url), c.found) << (c.content ? c.content : "(none)");
        EXPECT_EQ(url, c.found ? std::wstring(c.url) : L"untouched");
    }
    fs::remove_all(program.parent_path());
}
