/*
 * Checks that users with the same window procedure and tag share one window class, that the class
 * can create windows while in use, and that it is unregistered when the last user's scope ends.
 */
#include <gtest/gtest.h>

#include "platform/windowclass.h"
#include "platform/winmsg.h"

namespace {

LRESULT CALLBACK ClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST(WindowClassUse, NamedByProcedureAndTagAndCountedAcrossUsers) {
    // Declared outside the block because the name is still needed after the users are gone.
    std::wstring name;
    {
        zplat::CWindowClassUse first(&ClassProc, L"test tag");
        name = first.Name();
        // The suffix is 9 characters: a blank and the 8 of "test tag".
        EXPECT_EQ(name.substr(name.size() - 9), L" test tag");
        EXPECT_EQ(name.find(L' '), name.size() - 9);  // the address has no blank
        {
            zplat::CWindowClassUse second(&ClassProc, L"test tag");
            EXPECT_EQ(second.Name(), name);
            EXPECT_EQ(zplat::CWindowClassUse::UseCount(name), 2);
        }
        EXPECT_EQ(zplat::CWindowClassUse::UseCount(name), 1);
        HWND window =
            CreateWindowExW(0, name.c_str(), L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        // Must come before the block ends, since a class that still has windows cannot be
        // unregistered.
        DestroyWindow(window);
    }
    EXPECT_EQ(zplat::CWindowClassUse::UseCount(name), 0);
    // Unregistered with its last user: a new registration of the name succeeds again.
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &ClassProc;
    windowClass.lpszClassName = name.c_str();
    EXPECT_NE(RegisterClassW(&windowClass), 0);
    UnregisterClassW(name.c_str(), nullptr);
}

}  // namespace
