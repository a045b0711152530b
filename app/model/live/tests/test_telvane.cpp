/*
 * Checks how CTelvaneMan turns speeds into steps, reports full-screen changes to its sinks and
 * builds its title and folders. Each test constructs its own managers from a screen index and a
 * predicate that answers whether a root such as C: is available. The folder results therefore
 * follow from the predicate, not from the machine's disks.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/model/live/TelvaneMan.h"
#include "app/text/LangText.h"

namespace {

struct FullSinks : IVideoFullSink, ISessionFullSink {
    void OnVideoFull() override { ++videoFull; }
    void OnSessionFull() override { ++sessionFull; }
    int videoFull = 0, sessionFull = 0;
};

TEST(ApplicationObject, StepsFollowTheSpeeds) {
    // The steps fit division by six, rounded down, with a floor of 5: 35 gives 5, 41 gives 6 and
    // 100 gives 16.
    const struct { uint32_t speed, step; } cases[] = {{0, 5}, {35, 5}, {36, 6}, {41, 6}, {100, 16}};
    CTelvaneMan man(0, [](const std::wstring&) { return false; });
    EXPECT_EQ(man.GetPanStep(), 6u);
    for (const auto& c : cases) {
        man.SetPanSpeed(c.speed);
        man.SetTiltSpeed(c.speed);
        EXPECT_EQ(man.GetPanStep(), c.step) << c.speed;
        EXPECT_EQ(man.GetTiltStep(), c.step) << c.speed;
    }
}

TEST(ApplicationObject, FullScreenRestoreAndSessionFullEvents) {
    CTelvaneMan man(0, [](const std::wstring&) { return false; });
    FullSinks sinks;
    man.zelk::IZelkObservable<IVideoFullSink>::Register(&sinks);
    man.zelk::IZelkObservable<ISessionFullSink>::Register(&sinks);
    man.SetFullScreen(true, true);
    man.SetFullScreen(false, false);
    EXPECT_FALSE(man.GetFullScreenRestore());
    man.SetFullScreen(true, false);
    // Repeating the current state raises no event, so the five calls here give four.
    man.SetFullScreen(true, false);
    man.SetFullScreen(false, true);
    EXPECT_TRUE(man.GetFullScreenRestore());
    EXPECT_FALSE(man.IsFullScreen());
    EXPECT_EQ(sinks.videoFull, 4);
    man.SetSessionFull(5, false);
    man.SetSessionFull(5, false);
    man.SetSessionFull(5, true);
    // The getter answers with the camera number, not a plain yes or no.
    EXPECT_EQ(man.IsSessionFull(), 5u);
    EXPECT_EQ(sinks.sessionFull, 2);
}

TEST(ApplicationObject, TitleAndDefaultFolders) {
    CTelvaneMan plain(0, [](const std::wstring&) { return false; });
    EXPECT_EQ(plain.GetTitle(), plain.GetProductName());
    EXPECT_FALSE(plain.GetProductName().empty());
    EXPECT_EQ(plain.GetPageIndex(), -1);
    EXPECT_EQ(plain.GetDefaultSnapshotDir(false), L"");
    CTelvaneMan second(2, [](const std::wstring& root) { return root == L"C:"; });
    EXPECT_EQ(second.GetTitle(), second.GetProductName() + L" " + FormatLangTextNum1(L"IDS_SCREEN_INDEX", 2));
    EXPECT_EQ(second.GetDefaultRecordDir(false), L"C:\\Optivra\\Record");
    // When both roots are available, D: wins over C:.
    CTelvaneMan both(0, [](const std::wstring&) { return true; });
    EXPECT_EQ(both.GetDefaultAutoRecordDir(false), L"D:\\Optivra\\AutoRecord");
}

}  // namespace
