// List refresh: a burst of requests repaints each visible control of the key once, after the last.
#include <gtest/gtest.h>

#include <map>

#include "app/model/servers/ListRefreshMan.h"
#include "platform/ui/wnd.h"

namespace {

// Timers on a clock the test moves: ResetTimer moves the next tick to one period from now.
class SteppedTimers : public IWindowTimerMan {
public:
    uint32_t SetTimer(IWindowTimerSink* sink, uint32_t period) override {
        timers[next] = {sink, period, now + period};
        return next++;
    }
    void ResetTimer(uint32_t id, uint32_t period) override {
        auto it = timers.find(id);
        if (it != timers.end())
            it->second = {it->second.sink, period, now + period};
    }
    void KillTimer(uint32_t id) override { timers.erase(id); }
    void OnSystemTimeChange() override {}
    void Advance(uint32_t ms) {
        for (uint32_t i = 0; i < ms; ++i) {
            ++now;
            for (auto [id, t] : std::map<uint32_t, Timer>(timers)) {
                if (t.due == now && timers.count(id) != 0) {
                    timers[id].due = now + t.period;
                    t.sink->OnWindowTimer(id);
                }
            }
        }
    }
    struct Timer {
        IWindowTimerSink* sink;
        uint32_t period;
        uint32_t due;
    };
    std::map<uint32_t, Timer> timers;
    uint32_t now = 0;
    uint32_t next = 100;
};

// Counts how often it was hidden: each refresh hides and shows it once.
class CountingList : public CWnd {
public:
    explicit CountingList(CWnd* parent) {
        CreateEx(0, L"ZkTestList", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent->GetSafeHwnd(), 1);
    }
    ~CountingList() override { DestroyWindow(); }
    void OnShowWindow(BOOL show, UINT status) override {
        hides += show ? 0 : 1;
        CWnd::OnShowWindow(show, status);
    }
    int hides = 0;
};

class ListRefresh : public ::testing::Test {
protected:
    void SetUp() override {
        parent.CreateEx(0, L"ZkTestParent", L"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, 0);
    }
    void TearDown() override { parent.DestroyWindow(); }
    CWnd parent;
    SteppedTimers timers;
};

TEST_F(ListRefresh, TenRequestsOneRepaint) {
    CListRefreshMan man(&timers);
    CountingList list(&parent), hidden(&parent);
    hidden.ShowWindow(SW_HIDE);
    hidden.hides = 0;
    const auto key = reinterpret_cast<uintptr_t>(this);
    man.RegisterList(key, &list);
    man.RegisterList(key, &list);
    man.RegisterList(key, &hidden);
    list.SetFocus();
    // Where the platform gives it focus, the control keeps it across the refresh.
    const bool focused = CWnd::GetFocus() == &list;
    for (int i = 0; i < 10; ++i) {
        man.RequestRefresh(key);
        timers.Advance(100);
    }
    EXPECT_EQ(list.hides, 0);
    timers.Advance(200);
    EXPECT_EQ(list.hides, 1);
    EXPECT_TRUE(list.IsWindowVisible());
    EXPECT_EQ(CWnd::GetFocus() == &list, focused);
    EXPECT_EQ(hidden.hides, 0);
    EXPECT_FALSE(hidden.IsWindowVisible());
    timers.Advance(1000);
    EXPECT_EQ(list.hides, 1);
    EXPECT_TRUE(timers.timers.empty());

    // A key without controls starts nothing; dropping one of two controls keeps the refresh,
    // dropping the last cancels it.
    man.RequestRefresh(key + 1);
    EXPECT_TRUE(timers.timers.empty());
    man.RequestRefresh(key);
    man.UnregisterList(key, &hidden);
    EXPECT_EQ(timers.timers.size(), 1u);
    man.UnregisterList(key, &list);
    EXPECT_TRUE(timers.timers.empty());
}

// A list whose hiding unregisters itself and a later list, as a window closing from the refresh.
class ClosingList : public CountingList {
public:
    ClosingList(CWnd* parent, CListRefreshMan& man, uintptr_t key, CWnd* later)
        : CountingList(parent), man(man), key(key), later(later) {}
    void OnShowWindow(BOOL show, UINT status) override {
        CountingList::OnShowWindow(show, status);
        if (!show) {
            man.UnregisterList(key, this);
            man.UnregisterList(key, later);
        }
    }
    CListRefreshMan& man;
    uintptr_t key;
    CWnd* later;
};

TEST_F(ListRefresh, ControlsUnregisteredDuringTheRefreshAreLeftAlone) {
    CListRefreshMan man(&timers);
    const auto key = reinterpret_cast<uintptr_t>(this);
    // One object, so that the closing list comes first in the walk.
    struct Lists {
        Lists(CWnd* parent, CListRefreshMan& man, uintptr_t key)
            : closing(parent, man, key, &later), later(parent) {}
        ClosingList closing;
        CountingList later;
    } lists(&parent, man, key);
    man.RegisterList(key, &lists.closing);
    man.RegisterList(key, &lists.later);
    man.RequestRefresh(key);
    timers.Advance(300);
    EXPECT_EQ(lists.closing.hides, 1);
    EXPECT_EQ(lists.later.hides, 0);
    EXPECT_TRUE(timers.timers.empty());
    man.RequestRefresh(key);
    EXPECT_TRUE(timers.timers.empty());
}

}  // namespace
