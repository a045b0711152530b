// The storage library under exit(): a recording thread that still runs once the static ends are over
// can still mark its open minutes and replace the free-space source.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/tests/StaticEnd.h"
#include "storage/searchfunc.h"

namespace {

constexpr int kStatus = 3;

// A source that holds memory of its own, as a real one may.
Storvex::DiskSpaceSource HeldSource() {
    return [held = std::string(64, 'x')](const std::wstring&, uint64_t& freeBytes, uint64_t& totalBytes) {
        freeBytes = held.size();
        totalBytes = held.size();
        return true;
    };
}

TEST(StaticEnd, RecordingThreadsOutliveTheStaticEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::wstring minute = L"/tmp/static-end/20260101000000_.bin";
    const struct {
        const char* what;
        std::function<void()> first;
        std::function<void()> then;
    } cases[] = {
        {"open minutes", [&] { Storvex::MarkFileOpen(minute, true); },
         [&] {
             if (!Storvex::IsFileMarkedOpen(minute))
                 std::_Exit(kStatus + 1);
             Storvex::MarkFileOpen(minute, false);
         }},
        {"free-space source", [] { Storvex::SetDiskSpaceSource(HeldSource()); },
         [] { Storvex::SetDiskSpaceSource(HeldSource()); }},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(zelktest::ExitThenUse(kStatus, c.first, c.then, zelktest::UseOn::OtherThread),
                    testing::ExitedWithCode(kStatus), "")
            << c.what;
}

}  // namespace
