// The network library under exit(): a thread that still runs once the static ends are over can stop
// its networking and change the send filter.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "network/ClientSocketUdp.h"
#include "network/NetworkInterface.h"
#include "platform/tests/StaticEnd.h"

namespace {

constexpr int kStatus = 3;

// A filter that holds memory of its own, as a test's may.
UdpSendFilter HeldFilter() {
    return [held = std::string(64, 'x')](const uint8_t*, int) {
        return held.empty() ? UdpSendFate::Drop : UdpSendFate::Pass;
    };
}

TEST(StaticEnd, NetworkThreadsOutliveTheStaticEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* what;
        std::function<void()> first;
        std::function<void()> then;
    } cases[] = {
        {"a thread's networking", [] { NetworkInit(); }, [] { NetworkFini(); }},
        {"send filter", [] { SetUdpSendFilter(HeldFilter()); }, [] { SetUdpSendFilter(HeldFilter()); }},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(zelktest::ExitThenUse(kStatus, c.first, c.then, zelktest::UseOn::OtherThread),
                    testing::ExitedWithCode(kStatus), "")
            << c.what;
}

}  // namespace
