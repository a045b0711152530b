/*
 * Checks which hot key combinations CHotKeyMan accepts, and how it registers, stores and raises
 * them. Open puts a list into the settings store, builds the manager on it and attaches a sink
 * that records raised ids. A second hidden window competes for the same combinations through
 * RegisterHotKey, which shows from outside whether the manager really holds one. Press sends a Qt
 * key event and then pumps messages, so a raised id is in the sink when it returns.
 */
#include <QCoreApplication>
#include <QKeyEvent>
#include <vector>

#include "SettingsFixture.h"
#include "app/util/HiddenWindow.h"
#include "app/model/settings/HotKeyMan.h"
#include "platform/ui/hotkey.h"
#include "platform/winmsg.h"

namespace {

using settings_test::SettingsTest;

// imageUpdate starts false, and the stored-list test relies on that to see id 6 loaded but not
// registered.
struct FakeModuleConfig : IModuleConfigMan {
    bool imageUpdate = false;
    int GetVideoFull() override { return 0; }
    bool IsRTLayoutAllowed(int) override { return true; }
    bool GetImageUpdate() override { return imageUpdate; }
    bool GetCameraReboot() override { return true; }
    bool IsPBTeleLayoutAllowed(int) override { return true; }
    bool IsPBLocalLayoutAllowed(int) override { return true; }
};

struct HotKeySink : IHotKeySink {
    void OnHotKey(int id) override { ids.push_back(id); }
    std::vector<int> ids;
};

// A window of another part of the program that may hold combinations.
LRESULT CALLBACK OtherProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
LONG volatile g_otherRefs = 0;

class HotKeys : public SettingsTest {
protected:
    // The manager works on a raw pointer to the store and saves its list when destroyed, so it has
    // to go while the store still exists.
    void TearDown() override {
        hotKeys_.reset();
        SettingsTest::TearDown();
    }
    // The list must be in the store before the manager is built, as the tests expect its entries
    // right after construction. Call it once per test: a second call would build the new manager
    // while the old one still holds its combinations.
    CHotKeyMan& Open(const std::vector<HotKeyInfo>& stored = {}) {
        store_->SetHotKeyList(stored);
        hotKeys_ = std::make_unique<CHotKeyMan>(store_.get(), &modules_);
        hotKeys_->Register(&sink_);
        return *hotKeys_;
    }
    // Whether another window could take the combination (and gives it back at once).
    bool IsFree(int modifiers, int key) {
        // Registration fails while another window holds the combination. Id 99 keeps clear of id
        // 1, which a test registers on this same window.
        const bool taken = RegisterHotKey(other_.GetHandle(), 99, UINT(modifiers), UINT(key));
        if (taken)
            UnregisterHotKey(other_.GetHandle(), 99);
        return taken;
    }
    // Presses the combination and lets the posted hot key arrive.
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        // The receiver is a bare object that handles no keys, so a hot key can only come from code
        // that watches the application's events.
        QObject target;
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(&target, &event);
        zplat::PumpPending();
    }

    // The manager is given the addresses of modules_ and sink_, so both are declared before it and
    // outlive it.
    FakeModuleConfig modules_;
    HotKeySink sink_;
    CHiddenWindow other_{&OtherProc, L"optivra-test other", &g_otherRefs, nullptr};
    std::unique_ptr<CHotKeyMan> hotKeys_;
};

TEST_F(HotKeys, OnlyValidCombinationsAreAccepted) {
    CHotKeyMan& man = Open();
    // Ids 0 and 10 lie just outside the accepted range, 8 is MOD_WIN, and 112 and 97 are the
    // virtual keys of F1 and numeric pad 1, neither a letter nor a main-row digit. Ctrl+C is
    // refused here, yet Ctrl+Shift+C is accepted below.
    const HotKeyInfo refused[] = {
        {0, MOD_ALT, 'K'}, {10, MOD_ALT, 'K'}, {1, 0, 'K'},           {1, 8, 'K'},
        {1, MOD_ALT, 112}, {1, MOD_ALT, 97},   {1, MOD_CONTROL, 'C'}, {1, MOD_CONTROL, 'F'},
    };
    for (const HotKeyInfo& info : refused) {
        EXPECT_FALSE(man.SetHotKey(info)) << info.id << " " << info.modifiers << " " << info.virtualKey;
    }
    EXPECT_FALSE(man.HasHotKey(1));
    EXPECT_TRUE(man.SetHotKey({1, MOD_CONTROL | MOD_SHIFT, 'C'}));
    EXPECT_TRUE(man.SetHotKey({2, MOD_ALT, '7'}));
    EXPECT_TRUE(man.SetHotKey({2, MOD_ALT, '7'}));   // already registered
    EXPECT_FALSE(man.SetHotKey({3, MOD_ALT, '7'}));  // held by id 2
    EXPECT_FALSE(man.HasHotKey(3));
    EXPECT_FALSE(IsFree(MOD_CONTROL | MOD_SHIFT, 'C'));

    // An id without an entry reads as key 0, and removing it still counts as success.
    EXPECT_FALSE(man.IsHotKeyRegistered(5));
    EXPECT_EQ(man.GetHotKey(5).virtualKey, 0);
    EXPECT_TRUE(man.RemoveHotKey(5));
    EXPECT_TRUE(man.RemoveHotKey(1));
    EXPECT_TRUE(IsFree(MOD_CONTROL | MOD_SHIFT, 'C'));
}

TEST_F(HotKeys, TheStoredListIsLoadedAndSavedWithRefusedEntries) {
    // Alt+K is taken before the manager is built, so its own attempt for id 1 must fail.
    ASSERT_TRUE(RegisterHotKey(other_.GetHandle(), 1, MOD_ALT, 'K'));
    // Bit 16 is no accepted modifier and is dropped on loading, the first of the two entries for
    // id 3 wins, and Ctrl+V is discarded.
    CHotKeyMan& man = Open({{1, MOD_ALT, 'K'},
                            {6, MOD_ALT | 16, 'U'},
                            {3, MOD_ALT, 'Q'},
                            {3, MOD_ALT, 'W'},
                            {4, MOD_CONTROL, 'V'}});
    EXPECT_TRUE(man.HasHotKey(1));
    EXPECT_FALSE(man.IsHotKeyRegistered(1));  // another window holds it
    EXPECT_EQ(man.GetHotKey(6).modifiers, MOD_ALT);
    EXPECT_FALSE(man.IsHotKeyRegistered(6));  // firmware update switched off
    EXPECT_TRUE(IsFree(MOD_ALT, 'U'));
    EXPECT_EQ(man.GetHotKey(3).virtualKey, 'Q');
    EXPECT_TRUE(IsFree(MOD_ALT, 'W'));  // the repeated id was never offered
    EXPECT_FALSE(man.HasHotKey(4));

    // Setting the combination explicitly registers id 6 although the switch is still off.
    EXPECT_TRUE(man.SetHotKey({6, MOD_ALT, 'U'}));
    EXPECT_TRUE(man.IsHotKeyRegistered(6));
    UnregisterHotKey(other_.GetHandle(), 1);

    hotKeys_.reset();  // saves and gives every registration up
    EXPECT_TRUE(IsFree(MOD_ALT, 'U'));
    EXPECT_TRUE(IsFree(MOD_ALT, 'Q'));
    // The entries come back ordered by id, not in the 1, 6, 3 order they were given, and id 1 is
    // kept although it was never registered.
    const std::vector<HotKeyInfo> saved = store_->GetHotKeyList();
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0].id, 1);
    EXPECT_EQ(saved[0].virtualKey, 'K');
    EXPECT_EQ(saved[1].id, 3);
    EXPECT_EQ(saved[2].id, 6);
}

TEST_F(HotKeys, PressedKeysAreRaisedAndAChangedCombinationFreesTheOldOne) {
    CHotKeyMan& man = Open();
    ASSERT_TRUE(man.SetHotKey({2, MOD_ALT, 'A'}));
    Press(Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(sink_.ids, std::vector<int>{2});

    ASSERT_TRUE(man.SetHotKey({2, MOD_ALT, 'B'}));
    Press(Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(sink_.ids, std::vector<int>{2});
    EXPECT_TRUE(IsFree(MOD_ALT, 'A'));
    Press(Qt::Key_B, Qt::AltModifier);
    EXPECT_EQ(sink_.ids, (std::vector<int>{2, 2}));

    // Both messages are answered with 1, but only id 9 reaches the sink: 12 is out of range, while
    // 9 is raised even without a stored combination.
    EXPECT_EQ(SendMessageW(man.GetWindow(), WM_HOTKEY, 12, 0), 1);
    EXPECT_EQ(SendMessageW(man.GetWindow(), WM_HOTKEY, 9, 0), 1);
    EXPECT_EQ(sink_.ids, (std::vector<int>{2, 2, 9}));
    man.SetHotKeySuspended(true);
    EXPECT_TRUE(man.IsHotKeySuspended());
}

}  // namespace
