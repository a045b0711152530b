/*
 * Checks who shows a message box and with which caption, when a state folder or a save that fails
 * is reported, and how preset layouts are named. Boxes are never really opened: BoxWindows records
 * those sent to the main window, and a hook set by MessageBoxes records those sent to the
 * platform. The storage tests then count recorded platform boxes to see how often the operator was
 * told. Hook, windows, locator and state folder are global, so each test or its fixture resets
 * what it set.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "NullInitializeMan.h"
#include "app/config/RegisterMan.h"
#include "app/core/AppFunctions.h"
#include "app/core/AppWindows.h"
#include "app/core/TelvaneApp.h"
#include "app/model/live/TelvaneMan.h"
#include "app/text/LangText.h"
#include "platform/fileapi.h"
#include "platform/ui/dialog.h"
#include "platform/ui/uitypes.h"
#include "tests/SmallDisk.h"

namespace {

// Used by both recorders, but type differs: BoxWindows stores showCancel as 0 or 1, while the
// platform hook stores the whole MB_ flag value.
struct Box {
    std::wstring text, caption;
    UINT type;
};

struct BoxWindows : IAppWindows {
    std::vector<Box> boxes;
    int ChooseDisplay(RECT&, int&) override { return 3; }
    INT_PTR RunMainWindow(const RECT&) override { return 0; }
    HWND GetMainWindow() override { return nullptr; }
    int RunMessageBox(const std::wstring& text, const std::wstring& caption, BOOL showCancel) override {
        boxes.push_back({text, caption, UINT(showCancel)});
        // Answers cancel whenever cancel was offered, so a test can tell from the result that the
        // answer was passed back.
        return showCancel ? IDCANCEL : IDOK;
    }
    std::unique_ptr<CDialog> MakeDialog(AppDialog, const AppDialogArgs&) override { return nullptr; }
};

struct TitleLocator : CNullInitializeMan {
    CTelvaneMan telvane;
    ITelvaneMan* GetTelvaneMan() override { return &telvane; }
};

class MessageBoxes : public ::testing::Test {
protected:
    MessageBoxes() {
        // The hook captures this, so it must be removed before the fixture is gone; the destructor
        // does that.
        zui::SetMessageBoxHook([this](const std::wstring& text, const std::wstring& caption, UINT type) {
            platformBoxes_.push_back({text, caption, type});
            // The low four bits hold the set of buttons. Masking them keeps an icon or other flag
            // from upsetting the comparison.
            return (type & 0xF) == MB_OKCANCEL ? IDCANCEL : IDOK;
        });
    }
    // Windows and locators set by a test are locals of its body and already destroyed here.
    // Clearing the global pointers keeps the next test from reaching them.
    ~MessageBoxes() override {
        zui::SetMessageBoxHook({});
        SetAppWindows(nullptr);
        InstallInitializeMan(nullptr);
    }
    std::vector<Box> platformBoxes_;
};

TEST_F(MessageBoxes, MainWindowRunsTheBoxDuringARun) {
    BoxWindows windows;
    SetAppWindows(&windows);
    EXPECT_EQ(ShowMessageBox(L"Delete?", L"Optivra", TRUE), IDCANCEL);
    EXPECT_EQ(ShowMessageBox(L"Done", L"Optivra", FALSE), IDOK);
    ASSERT_EQ(windows.boxes.size(), 2u);
    EXPECT_EQ(windows.boxes[0].text, L"Delete?");
    EXPECT_EQ(windows.boxes[0].caption, L"Optivra");
    EXPECT_EQ(windows.boxes[0].type, 1u);
    EXPECT_EQ(windows.boxes[1].type, 0u);
    EXPECT_TRUE(platformBoxes_.empty());
}

TEST_F(MessageBoxes, OutsideARunThePlatformBoxAnswers) {
    EXPECT_EQ(ShowMessageBox(L"Ask", L"Title", TRUE), IDCANCEL);
    EXPECT_EQ(ShowMessageBox(L"Tell", L"Title", FALSE), IDOK);
    ASSERT_EQ(platformBoxes_.size(), 2u);
    EXPECT_EQ(platformBoxes_[0].type & 0xF, UINT(MB_OKCANCEL));
    EXPECT_EQ(platformBoxes_[1].type & 0xF, UINT(MB_OK));
    EXPECT_EQ(platformBoxes_[1].caption, L"Title");
}

TEST_F(MessageBoxes, AppBoxTakesTheApplicationTitle) {
    TitleLocator locator;
    InstallInitializeMan(&locator);
    ShowAppMessageBox(L"Hello", FALSE);
    ASSERT_EQ(platformBoxes_.size(), 1u);
    // Without this check, an empty title would satisfy the comparison below even if no caption was
    // passed on.
    EXPECT_FALSE(platformBoxes_[0].caption.empty());
    EXPECT_EQ(platformBoxes_[0].caption, locator.telvane.GetTitle());
    // Without managers the box still opens, with no caption.
    InstallInitializeMan(nullptr);
    ShowAppMessageBox(L"Hello", FALSE);
    ASSERT_EQ(platformBoxes_.size(), 2u);
    EXPECT_EQ(platformBoxes_[1].caption, L"");
}

// A state folder that cannot be made (a file stands in its way) is told once; a usable one is not.
TEST_F(MessageBoxes, AnUnwritableStateFolderIsToldAtStartUp) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folders.
    const fs::path root = fs::temp_directory_path() / ("state_" + std::to_string(::getpid()));
    fs::create_directories(root);
    // The temporary stream closes at the end of the statement, so the file exists before the
    // folder is tried. No folder can be made beneath a regular file, whatever rights the user has.
    std::ofstream(root / "blocked") << "a file, not a folder";
    zplat::SetStateFolder((root / "blocked" / "Optivra").string());
    TellWhenStateCannotBeKept();
    zplat::SetStateFolder((root / "usable").string());
    TellWhenStateCannotBeKept();
    zplat::SetStateFolder("");
    // Counted after both calls: one box for the blocked folder and none for the usable one. A
    // failed EXPECT does not end the test, so the folder is still removed below.
    EXPECT_EQ(platformBoxes_.size(), 1u);
    EXPECT_TRUE(fs::is_directory(root / "usable" / "Optivra-11Cfg"));
    fs::remove_all(root);
}

// A change lost on a full disk stays in memory and is saved again each time; the operator is told
// once, and again only after a save went through and a later one failed.
TEST_F(MessageBoxes, AFailedSaveIsToldOnceUntilASaveWentThrough) {
    zelk_test::SmallDisk disk(256);
    // Where no small disk can be set up, the test ends here and counts as passed.
    if (!disk.Ready())
        return;
    // Set before the store is created, so the settings belong to the small disk from the start.
    zplat::SetStateFolder(disk.Folder() + "/state");
    struct StoreLocator : TitleLocator {
        CRegisterMan store;
        IRegisterMan* GetRegisterMan() override { return &store; }
    } locator;
    InstallInitializeMan(&locator);
    // Deleting this file is how a step makes room on the disk again. Removing it when it is
    // already gone is no error, as happens in the second of the two steps with room.
    const std::string foreign = disk.Folder() + "/foreign.bin";
    const struct {
        bool full;
        int change;  // a new value for a setting, 0 for none
        // The total number of boxes so far, not those of one step. Three failed saves give 1, two
        // saves with room leave it at 1, and the next failure makes it 2.
        size_t told;
    } steps[] = {
        {true, 1, 1}, {true, 0, 1}, {true, 2, 1}, {false, 0, 1}, {false, 3, 1}, {true, 4, 2},
    };
    for (const auto& step : steps) {
        // Disk state comes first, then the change, then the save. A step without a change still
        // calls SaveSettings, which covers the value kept from an earlier failure.
        if (step.full)
            disk.Fill();
        else
            std::filesystem::remove(foreign);
        if (step.change != 0)
            locator.store.SetLoginSavePass(step.change);
        SaveSettings();
        EXPECT_EQ(platformBoxes_.size(), step.told) << step.change;
    }
    std::filesystem::remove(foreign);
    zplat::SetStateFolder("");
}

TEST(PresetLayoutName, NumberedOneToThirtyTwo) {
    const std::wstring numbered = GetLangText(L"IDS_PRESETLAYOUT");
    const std::wstring unknown = GetLangText(L"IDS_PRESETLAYOUT_UNKNOW");
    const struct {
        int number;
        // Built from the language texts, so the test does not depend on their wording. The cases
        // sit on both edges: 1 and 32 are numbered, while 0, 33 and -1 get the unknown name.
        std::wstring name;
    } cases[] = {{1, numbered + L"1"}, {32, numbered + L"32"}, {0, unknown}, {33, unknown}, {-1, unknown}};
    for (const auto& c : cases)
        EXPECT_EQ(GetPresetLayoutName(c.number), c.name) << c.number;
}

}  // namespace
