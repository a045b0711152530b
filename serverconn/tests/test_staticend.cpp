// The server connection layer under exit(): a network thread that still runs once the static ends
// are over can still give up its use of the network and take a new device key.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/tests/StaticEnd.h"
#include "serverconn/DServerResponses.h"
#include "serverconn/NetworkUse.h"

namespace {

constexpr int kStatus = 3;

TEST(StaticEnd, NetworkThreadsOutliveTheStaticEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Longer than a string keeps in place: the key lives in memory of its own.
    const std::string key(40, 'k');
    const struct {
        const char* what;
        std::function<void()> first;
        std::function<void()> then;
    } cases[] = {
        {"network use", [] { ServerConn::NetworkThreadAddRef(); },
         [] { ServerConn::NetworkThreadRelease(); }},
        {"device key", [&] { ServerConn::SetDevicePasswordKey(key); },
         [&] { ServerConn::SetDevicePasswordKey(key); }},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(zelktest::ExitThenUse(kStatus, c.first, c.then, zelktest::UseOn::OtherThread),
                    testing::ExitedWithCode(kStatus), "")
            << c.what;
}

}  // namespace
