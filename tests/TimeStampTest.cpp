// The time stamp on a picture and the event log tell the same second: the server stamps its media with
// local seconds, the picture shows them broken down as UTC, and the log shows the local clock.
#include <gtest/gtest.h>

#include <ctime>

#include "app/core/TimeText.h"
#include "base/TextConv.h"
#include "media/viewer/component/VideoInput.h"
#include "platform/clock.h"
#include "platform/tests/ScopedEnv.h"
#include "tools/simserver/SimRecord.h"

namespace {

TEST(TimeStamp, ThePictureShowsTheEventLogsTimeInAnyZone) {
    const char* const zones[] = {"Asia/Shanghai", "America/New_York", "UTC"};
    // A winter morning (08:00 past midnight in Shanghai, the evening before in New York) and a summer
    // night (New York on daylight saving time, Shanghai already on the next day).
    const int64_t moments[] = {1797226207, 1782950399};
    for (const char* zone : zones) {
        ScopedEnv tz("TZ", zone);
        tzset();
        for (const int64_t utc : moments) {
            zplat::VirtualClock clock(0, utc * 1000 + 250);
            const std::string stamp = VideoStampText(SimServer::LocalSeconds(utc), 250000, false);
            EXPECT_EQ(stamp, WideToUtf8(GetNowDateTimeText())) << zone << " " << utc;
        }
    }
    tzset();
}

}  // namespace
