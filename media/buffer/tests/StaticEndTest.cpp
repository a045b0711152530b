// The frame buffers under exit(): a thread that still runs once the static ends are over can still
// release the buffer manager it made.
#include <gtest/gtest.h>

#include "media/buffer/IBufferManage.h"
#include "platform/tests/StaticEnd.h"

namespace {

constexpr int kStatus = 3;

BufferMan::IBufferManage* g_made = nullptr;

TEST(StaticEnd, AManagerIsReleasedAfterTheStaticEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(zelktest::ExitThenUse(
                    kStatus, [] { g_made = BufferMan::CreateBufferManage(); },
                    [] {
                        if (!BufferMan::ReleaseBufferManage(g_made))
                            std::_Exit(kStatus + 1);
                    },
                    zelktest::UseOn::OtherThread),
                testing::ExitedWithCode(kStatus), "");
}

}  // namespace
