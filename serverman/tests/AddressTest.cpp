// Address texts, the DDNS answer and query, and the resolver's worker threads.
#include <gtest/gtest.h>

#include "serverman/server/ServerParser.h"
#include "serverman/tests/HttpFixture.h"

namespace ServerMan {
namespace {

// A literal is four decimal parts of 0 to 255 without leading zeros or surrounding spaces. The
// all-zero and all-255 addresses are well formed but still refused.
TEST(AddressText, LiteralAddresses) {
    struct Case {
        const wchar_t* text;
        bool literal;
    } cases[] = {{L"192.168.1.10", true},
                 {L"0.0.0.0", false},
                 {L"255.255.255.255", false},
                 {L"192.168.001.10", false},
                 {L"1.2.3", false},
                 {L"1.2.3.256", false},
                 {L"", false},
                 {L"host.example", false},
                 {L" 1.2.3.4", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsIPAddressText(c.text), c.literal) << std::wstring(c.text).size();
    // The value conversion is laxer than the text check: leading zeros still give a non-zero
    // address here.
    EXPECT_NE(IsIPAddressValue(L"192.168.001.10"), 0u);
    EXPECT_TRUE(IsIPNumberText(L"7"));
    EXPECT_FALSE(IsIPNumberText(L"007"));
    EXPECT_FALSE(IsIPNumberText(L"+7"));
}

// An answer is 200, one separator (space or bar), a host and an optional port from 1 to 65535.
// 2001.2.3.4 fails because no separator follows the 200, and 65536 is refused rather than wrapping
// to 0. Since a written port of 0 is refused too, 0 in the output means that no port was given.
TEST(DDNS, ParsesAnswers) {
    struct Case {
        const wchar_t* reply;
        bool ok;
        const wchar_t* host;
        uint16_t port;
    } cases[] = {
        {L"200 10.0.0.5:8000", true, L"10.0.0.5", 8000},
        {L"200|10.0.0.5", true, L"10.0.0.5", 0},
        {L"200 1.2.3.4\r\n", true, L"1.2.3.4", 0},
        {L"200 cam.example.net:554\r\n", true, L"cam.example.net", 554},
        {L"2001.2.3.4", false, L"", 0},
        {L"200 10.0.0.5:65536", false, L"", 0},
        {L"200 10.0.0.5:12345678901", false, L"", 0},
        {L"200 10.0.0.5:0", false, L"", 0},
        {L"200 bad host", false, L"", 0},
        {L"200 ", false, L"", 0},
        {L"200", false, L"", 0},
        {L"404 10.0.0.5", false, L"", 0},
    };
    for (const Case& c : cases) {
        // The prefilled values prove that a success writes both outputs: an answer without a port
        // must turn the 7 into 0.
        std::wstring host = L"untouched";
        uint16_t port = 7;
        bool ok = ParseDDNSReply(c.reply, host, port);
        EXPECT_EQ(ok, c.ok) << std::wstring(c.reply).size();
        if (ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
    }
}

TEST(DDNS, QueriesOverHttpWithTheNameEncoded) {
    CHttpFixture fixture("200 127.0.0.1:4321\r\n");
    std::string narrowPrefix = fixture.Prefix();
    std::wstring prefix(narrowPrefix.begin(), narrowPrefix.end());
    std::wstring host;
    uint16_t port = 0;
    // The raw & would otherwise end the name parameter and start a second one called x.
    ASSERT_TRUE(QueryDDNS(prefix, L"my cam&x=1", host, port));
    EXPECT_EQ(host, L"127.0.0.1");
    EXPECT_EQ(port, 4321);
    ASSERT_EQ(fixture.Requests().size(), 1u);
    EXPECT_EQ(fixture.Requests()[0], "GET /dozeriz/query.php?name=my%20cam%26x%3D1 HTTP/1.1");
    EXPECT_FALSE(QueryDDNS(L"", L"name", host, port));
}

TEST(DDNS, ReadsAtMostTheFirst256Bytes) {
    std::string body = "200 " + std::string(300, 'a');
    CHttpFixture fixture(body);
    std::string narrowPrefix = fixture.Prefix();
    std::wstring prefix(narrowPrefix.begin(), narrowPrefix.end());
    std::wstring host;
    uint16_t port = 0;
    ASSERT_TRUE(QueryDDNS(prefix, L"n", host, port));
    // The body is 304 bytes. The first 256 hold the 4 of the status and separator, which leaves
    // 252 letters, and the cut answer still parses.
    EXPECT_EQ(host.size(), 252u);
}

}  // namespace
}  // namespace ServerMan
