// The platform under exit(): once the static ends have run, a thread that still runs can go on using
// window classes, drives and the program folder, and a static end on the exiting thread can still
// convert text through iconv.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/codepage.h"
#include "platform/fileapi.h"
#include "platform/tests/StaticEnd.h"
#include "platform/windowclass.h"
#include "platform/winmsg.h"

namespace {

constexpr int kStatus = 3;

LRESULT Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Kept by the first use, so that the class table holds an entry when the statics end.
zplat::CWindowClassUse* g_kept = nullptr;

TEST(StaticEnd, ThePlatformOutlivesItsStaticEnd) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using zelktest::UseOn;
    const struct {
        const char* what;
        UseOn on;
        std::function<void()> use;
    } cases[] = {
        {"window class", UseOn::OtherThread,
         [] {
             zplat::CWindowClassUse use(&Procedure, L"static end");
             if (g_kept == nullptr)
                 g_kept = new zplat::CWindowClassUse(&Procedure, L"static end kept");
         }},
        {"drives", UseOn::OtherThread,
         [] {
             GetLogicalDrives();
             GetDriveTypeW(L"C:\\");
         }},
        {"program folder", UseOn::OtherThread,
         [] {
             static const std::wstring* first = new std::wstring(zplat::ProgramFolder());
             if (zplat::ProgramFolder() != *first)
                 std::_Exit(kStatus + 1);
         }},
        {"code page 936", UseOn::ExitingThread,
         [] {
             wchar_t text[8] = {};
             MultiByteToWideChar(936, 0, "\xc4\xe3\xba\xc3", 4, text, 8);
         }},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(zelktest::ExitThenUse(kStatus, c.use, c.on), testing::ExitedWithCode(kStatus), "")
            << c.what;
}

}  // namespace
