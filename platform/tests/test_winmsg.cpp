#include <gtest/gtest.h>
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/internal/fdwatch.h"
#include "platform/lasterror.h"
#include "platform/thread.h"
#include "platform/winmsg.h"

namespace {

// Upper bound for waits that must succeed; reaching it means the test failed.
constexpr auto kMessageBound = std::chrono::seconds(5);
const HWND kThreadOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
};

// What the test window procedure saw, on the thread that runs it.
thread_local std::vector<Seen> seen;
// Optional per-test hook, run before the message is recorded; answers whether it handled it.
thread_local std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> hook;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (hook && hook(hwnd, message, wParam, lParam, &result)) {
        return result;
    }
    seen.push_back(Seen{hwnd, message, wParam});
    return message == WM_APP + 99 ? static_cast<LRESULT>(wParam * 2)
                                  : DefWindowProcW(hwnd, message, wParam, lParam);
}

// GetMessageW on this thread. A watchdog posts WM_APP + 77 when nothing came within the bound,
// so a fault fails the test instead of hanging it.
MSG GetBounded() {
    std::promise<void> finished;
    auto finishedFuture = finished.get_future();
    DWORD self = GetCurrentThreadId();
    std::thread watchdog([&] {
        if (finishedFuture.wait_for(kMessageBound) != std::future_status::ready) {
            PostThreadMessageW(self, WM_APP + 77, 0, 0);
        }
    });
    MSG msg{};
    GetMessageW(&msg, nullptr, 0, 0);
    finished.set_value();
    watchdog.join();
    return msg;
}

constexpr const wchar_t* kMessageClass = L"ZelkTestMessageWindow";

class WinMsg : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.lpszClassName = kMessageClass;
        ASSERT_NE(RegisterClassW(&wc), 0);
    }
    static void TearDownTestSuite() { UnregisterClassW(kMessageClass, nullptr); }

    void SetUp() override {
        Drain();
        seen.clear();
        hook = nullptr;
    }
    void TearDown() override {
        hook = nullptr;
        for (HWND hwnd : windows_) {
            if (IsWindow(hwnd)) {
                DestroyWindow(hwnd);
            }
        }
        Drain();
    }

    HWND Create(HWND parent = nullptr, const wchar_t* caption = L"") {
        HWND hwnd = CreateWindowExW(0, kMessageClass, caption, WS_POPUP, 0, 0, 10, 10, parent, nullptr,
                                    nullptr, nullptr);
        EXPECT_NE(hwnd, nullptr);
        windows_.push_back(hwnd);
        return hwnd;
    }

    // Removes whatever a previous test left on this thread's queue (bounded).
    static void Drain() {
        MSG msg;
        for (int i = 0; i < 100000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        }
    }

    // Retrieves with PM_REMOVE until nothing passes the filter.
    static std::vector<UINT> TakeAll(HWND filter, UINT lo, UINT hi) {
        std::vector<UINT> got;
        MSG msg;
        for (int i = 0; i < 1000 && PeekMessageW(&msg, filter, lo, hi, PM_REMOVE); ++i) {
            got.push_back(msg.message);
        }
        return got;
    }

    std::vector<HWND> windows_;
};

TEST_F(WinMsg, PeekFiltersTakeOnlyWhatPassesInPostedOrder) {
    enum Target { kW1, kW2, kThread, kAny };
    struct Case {
        const char* name;
        Target window;
        UINT lo, hi;
        std::vector<UINT> taken;
        std::vector<UINT> left;  // what is still there afterwards, in order
    };
    const UINT a = WM_APP + 1, b = WM_APP + 2, c = WM_APP + 3, d = WM_USER + 5;
    const Case cases[] = {
        {"everything", kAny, 0, 0, {a, b, c, d, a}, {}},
        {"one window", kW1, 0, 0, {a, c, a}, {b, d}},
        {"thread messages only", kThread, 0, 0, {d}, {a, b, c, a}},
        {"range", kAny, WM_APP + 2, WM_APP + 3, {b, c}, {a, d, a}},
        {"window and single message", kW1, a, a, {a, a}, {b, c, d}},
        {"nothing passes", kW2, a, a, {}, {a, b, c, d, a}},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        HWND w1 = Create(), w2 = Create();
        ASSERT_TRUE(PostMessageW(w1, a, 1, 0));
        ASSERT_TRUE(PostMessageW(w2, b, 2, 0));
        ASSERT_TRUE(PostMessageW(w1, c, 3, 0));
        ASSERT_TRUE(PostMessageW(nullptr, d, 4, 0));
        ASSERT_TRUE(PostMessageW(w1, a, 5, 0));
        HWND filter = tc.window == kW1       ? w1
                      : tc.window == kW2     ? w2
                      : tc.window == kThread ? kThreadOnly
                                             : nullptr;
        EXPECT_EQ(TakeAll(filter, tc.lo, tc.hi), tc.taken);
        EXPECT_EQ(TakeAll(nullptr, 0, 0), tc.left);
        DestroyWindow(w1);
        DestroyWindow(w2);
    }
}

TEST_F(WinMsg, NoRemoveLeavesTheMessageAndCarriesItsFields) {
    HWND w = Create();
    ASSERT_TRUE(PostMessageW(w, WM_APP + 7, 42, -3));
    MSG msg{};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(msg.hwnd, w);
        EXPECT_EQ(msg.message, WM_APP + 7u);
        EXPECT_EQ(msg.wParam, 42u);
        EXPECT_EQ(msg.lParam, -3);
    }
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WinMsg, DispatchReachesTheProcedureAndSendAnswersItsResult) {
    HWND w = Create();
    EXPECT_EQ(SendMessageW(w, WM_APP + 99, 21, 0), 42);
    ASSERT_TRUE(PostMessageW(w, WM_APP + 5, 9, 0));
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageW(&msg);
    ASSERT_EQ(seen.size(), 3u);  // WM_CREATE, the sent one, the posted one
    EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_CREATE));
    EXPECT_EQ(seen[2].message, WM_APP + 5u);
    EXPECT_EQ(seen[2].wParam, 9u);
}

TEST_F(WinMsg, DestroyWindowDiscardsQueuedMessagesAndHandlesStayStale) {
    HWND keep = Create(), gone = Create();
    // What the window posts to itself while being destroyed is discarded too.
    hook = [&](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT*) {
        if (hwnd == gone && message == WM_DESTROY) {
            PostMessageW(gone, WM_APP + 3, 0, 0);
        }
        return false;
    };
    PostMessageW(gone, WM_APP + 1, 0, 0);
    PostMessageW(keep, WM_APP + 2, 0, 0);
    PostMessageW(gone, WM_APP + 1, 0, 0);
    ASSERT_TRUE(DestroyWindow(gone));
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_TRUE(IsWindow(keep));
    EXPECT_EQ(TakeAll(nullptr, 0, 0), std::vector<UINT>{WM_APP + 2});
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().message, static_cast<UINT>(WM_DESTROY));

    SetLastError(0);
    EXPECT_FALSE(PostMessageW(gone, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(DestroyWindow(gone));
    EXPECT_EQ(SetTimer(gone, 1, 100, nullptr), 0u);
    HWND next = Create();
    EXPECT_NE(next, gone);  // handles are never given twice
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_FALSE(IsWindow(nullptr));
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234))));
}

TEST_F(WinMsg, WmCloseDestroysThroughDefWindowProc) {
    HWND w = Create();
    SendMessageW(w, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(WinMsg, CreateFailsWhenWmCreateAnswersMinusOne) {
    hook = [](HWND, UINT message, WPARAM, LPARAM, LRESULT* result) {
        *result = -1;
        return message == WM_CREATE;
    };
    HWND w =
        CreateWindowExW(0, kMessageClass, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(w, nullptr);
    hook = nullptr;
    EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
}

TEST_F(WinMsg, ClassesAreCaseInsensitiveAndKeptWhileWindowsExist) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = L"zelktestmessagewindow";
    EXPECT_EQ(RegisterClassW(&wc), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

    wc.lpszClassName = L"ZelkTestOther";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND w =
        CreateWindowExW(0, L"ZELKTESTOTHER", L"caption", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(FindWindowW(L"zelktestother", nullptr), w);
    EXPECT_EQ(FindWindowW(nullptr, L"caption"), w);
    EXPECT_EQ(FindWindowW(nullptr, L"other caption"), nullptr);
    EXPECT_FALSE(UnregisterClassW(L"ZelkTestOther", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClassW(L"ZelkTestOther", nullptr));

    // An atom in place of a name is refused, never read as text.
    const auto atom = reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(0xC001));
    EXPECT_EQ(CreateWindowExW(0, atom, L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_FALSE(UnregisterClassW(atom, nullptr));
    EXPECT_EQ(FindWindowW(atom, nullptr), nullptr);
}

TEST_F(WinMsg, MessageOnlyWindowsAreNotFound) {
    HWND w = Create(HWND_MESSAGE, L"hidden one");
    EXPECT_TRUE(IsWindow(w));
    EXPECT_EQ(FindWindowW(nullptr, L"hidden one"), nullptr);
}

TEST_F(WinMsg, UserDataKeepsLastErrorOnSuccess) {
    HWND w = Create();
    SetLastError(0);
    EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, 0x1234), 0);
    EXPECT_EQ(GetLastError(), 0u);  // a previous value of 0 is told from a failure this way
    EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), 0x1234);
    EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, 7), 0x1234);
    DWORD pid = 0;
    EXPECT_EQ(GetWindowThreadProcessId(w, &pid), GetCurrentThreadId());
    EXPECT_EQ(pid, static_cast<DWORD>(getpid()));
    DestroyWindow(w);
    EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, 1), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WinMsg, QuitComesAfterPostedMessagesAndPassesEveryFilter) {
    HWND w = Create();
    PostQuitMessage(7);
    PostMessageW(w, WM_APP, 0, 0);
    MSG msg;
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP));
    ASSERT_TRUE(PeekMessageW(&msg, w, WM_APP + 5, WM_APP + 6, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WinMsg, GetMessageRefusesAStaleFilterWindow) {
    HWND w = Create();
    DestroyWindow(w);
    MSG msg;
    EXPECT_EQ(GetMessageW(&msg, w, 0, 0), -1);
}

TEST_F(WinMsg, PostFromAnotherThreadWakesABlockedGetMessage) {
    std::promise<HWND> created;
    std::promise<std::vector<Seen>> done;
    std::thread owner([&] {
        HWND w = CreateWindowExW(0, kMessageClass, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
        created.set_value(w);
        zplat::RunEventLoop();
        DestroyWindow(w);
        done.set_value(seen);
    });
    auto futureWindow = created.get_future();
    ASSERT_EQ(futureWindow.wait_for(kMessageBound), std::future_status::ready);
    HWND w = futureWindow.get();
    DWORD ownerId = GetWindowThreadProcessId(w, nullptr);
    EXPECT_NE(ownerId, GetCurrentThreadId());
    EXPECT_EQ(SendMessageW(w, WM_APP + 99, 1, 0), 0);  // only the owner may send
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    for (WPARAM i = 0; i < 3; ++i) {
        ASSERT_TRUE(PostMessageW(w, WM_APP + 4, i, 0));
    }
    ASSERT_TRUE(PostThreadMessageW(ownerId, WM_QUIT, 0, 0));
    auto result = done.get_future();
    ASSERT_EQ(result.wait_for(kMessageBound), std::future_status::ready);
    owner.join();
    std::vector<Seen> got = result.get();
    ASSERT_EQ(got.size(), 5u);  // WM_CREATE, three posts, WM_DESTROY
    for (WPARAM i = 0; i < 3; ++i) {
        EXPECT_EQ(got[i + 1].message, WM_APP + 4u);
        EXPECT_EQ(got[i + 1].wParam, i);
    }
    // The owner has ended: its window went with it and posting there fails.
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(PostThreadMessageW(ownerId, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

// A thread_local object that still uses its thread's queue from its destructor, as the network
// library's per-thread block does when a thread ends.
struct LateUser {
    HWND hwnd = nullptr;
    std::promise<BOOL>* destroyed = nullptr;
    ~LateUser() {
        if (destroyed) {
            PostMessageW(hwnd, WM_APP, 0, 0);
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
            destroyed->set_value(DestroyWindow(hwnd));
        }
    }
};
thread_local LateUser lateUser;

TEST_F(WinMsg, ThreadLocalDestructorsMayStillUseTheQueueWhenAThreadEnds) {
    std::promise<BOOL> destroyed;
    HWND hwnd = nullptr;
    std::thread user([&] {
        lateUser.destroyed = &destroyed;  // made before the queue, so destroyed after it would be
        hwnd = CreateWindowExW(0, kMessageClass, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                               nullptr);
        lateUser.hwnd = hwnd;
    });
    user.join();
    auto result = destroyed.get_future();
    ASSERT_EQ(result.wait_for(kMessageBound), std::future_status::ready);
    EXPECT_TRUE(result.get());
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(WinMsg, NestedLoopInsideAProcedureDispatchesAndReturns) {
    HWND w = Create();
    std::vector<UINT> order;
    hook = [&](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT*) {
        order.push_back(message);
        if (message == WM_APP + 1) {
            // A modal loop: runs until its own end message, dispatching everything else.
            PostMessageW(hwnd, WM_APP + 2, 0, 0);
            PostMessageW(hwnd, WM_APP + 3, 0, 0);
            MSG inner;
            for (int i = 0; i < 100 && GetMessageW(&inner, nullptr, 0, 0) > 0; ++i) {
                if (inner.message == WM_APP + 3) {
                    break;
                }
                DispatchMessageW(&inner);
            }
            order.push_back(WM_APP + 9);
        }
        return true;
    };
    PostMessageW(w, WM_APP + 1, 0, 0);
    PostMessageW(w, WM_APP + 4, 0, 0);
    PostQuitMessage(0);
    EXPECT_EQ(zplat::RunEventLoop(), 0);
    EXPECT_EQ(order, (std::vector<UINT>{WM_APP + 1, WM_APP + 4, WM_APP + 2, WM_APP + 9}));
}

TEST_F(WinMsg, QueueFdIsReadableWhileWorkIsPendingAndPumpDispatchesIt) {
    HWND w = Create();
    int fd = zplat::QueueFd();
    auto readable = [fd] {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, 0) == 1;
    };
    EXPECT_FALSE(readable());
    PostMessageW(w, WM_APP + 1, 0, 0);
    EXPECT_TRUE(readable());
    // A filtered look that leaves the message keeps the descriptor readable for the foreign loop.
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_APP + 5, WM_APP + 5, PM_REMOVE));
    EXPECT_TRUE(readable());
    EXPECT_TRUE(zplat::PumpPending());
    EXPECT_FALSE(readable());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().message, WM_APP + 1u);
    PostQuitMessage(3);
    int code = 0;
    EXPECT_FALSE(zplat::PumpPending(&code));
    EXPECT_EQ(code, 3);
}

// A thread posting a burst under HeldWakes wakes the receiver once, when the burst is over: not at
// its first post, and not again for each post after the receiver took the ones before.
TEST_F(WinMsg, HeldWakesWakeTheReceiverOnceAfterTheBurst) {
    HWND w = Create();
    const int fd = zplat::QueueFd();
    auto readable = [fd](int ms) {
        pollfd p{fd, POLLIN, 0};
        return poll(&p, 1, ms) == 1;
    };
    std::promise<void> posted, release;
    std::thread poster([&] {
        zplat::HeldWakes outer;
        {
            zplat::HeldWakes inner;
            PostMessageW(w, WM_APP + 1, 0, 0);
        }
        PostMessageW(w, WM_APP + 2, 0, 0);
        posted.set_value();
        release.get_future().wait();
    });
    posted.get_future().wait();
    EXPECT_FALSE(readable(0));
    // What was posted is there for a look that comes anyway, and the wake still follows.
    seen.clear();
    EXPECT_TRUE(zplat::PumpPending());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].message, WM_APP + 2u);
    release.set_value();
    poster.join();
    EXPECT_TRUE(readable(int(std::chrono::milliseconds(kMessageBound).count())));
    EXPECT_TRUE(zplat::PumpPending());
    EXPECT_FALSE(readable(0));
    // Without a hold, the first post wakes at once.
    std::thread([&] { PostMessageW(w, WM_APP + 3, 0, 0); }).join();
    EXPECT_TRUE(readable(0));
}

TEST_F(WinMsg, PostingBeyondTheQueueLimitFails) {
    HWND w = Create();
    int accepted = 0;
    while (accepted < ZPLAT_POSTED_MESSAGE_LIMIT + 5 && PostMessageW(w, WM_APP, 0, 0)) {
        ++accepted;
    }
    EXPECT_EQ(accepted, ZPLAT_POSTED_MESSAGE_LIMIT);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_QUOTA));
}

TEST_F(WinMsg, RealTimerWakesABlockedGetMessage) {
    HWND w = Create();
    ASSERT_EQ(SetTimer(w, 3, 10, nullptr), 3u);
    MSG msg = GetBounded();
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_TRUE(KillTimer(w, 3));
}

// ---- descriptors watched from the pump ----

struct Pipe {
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    ~Pipe() {
        for (int fd : fds) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    int fds[2] = {-1, -1};
};

TEST_F(WinMsg, WatchedDescriptorIsServedFromPeekMessage) {
    Pipe p;
    int calls = 0;
    uint32_t lastEvents = 0;
    ASSERT_TRUE(zplat::WatchFd(p.fds[0], EPOLLIN, [&](uint32_t events) {
        ++calls;
        lastEvents = events;
        char c;
        EXPECT_EQ(read(p.fds[0], &c, 1), 1);
    }));
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(write(p.fds[1], "x", 1), 1);
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(lastEvents & EPOLLIN);

    // Silenced, even a hang-up (which epoll reports unasked) stays quiet.
    ASSERT_TRUE(zplat::ModifyFdWatch(p.fds[0], 0));
    close(p.fds[1]);
    p.fds[1] = -1;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    EXPECT_EQ(calls, 1);
    zplat::UnwatchFd(p.fds[0]);
    EXPECT_FALSE(zplat::ModifyFdWatch(p.fds[0], EPOLLIN));
}

TEST_F(WinMsg, WatchedDescriptorWakesGetMessageAndMayUnwatchItself) {
    Pipe p;
    HWND w = Create();
    ASSERT_TRUE(zplat::WatchFd(p.fds[0], EPOLLIN, [&](uint32_t) {
        zplat::UnwatchFd(p.fds[0]);  // level triggered: without this it would fire again
        PostMessageW(w, WM_APP + 8, 0, 0);
    }));
    std::thread writer([&] { EXPECT_EQ(write(p.fds[1], "x", 1), 1); });
    MSG msg = GetBounded();
    writer.join();
    EXPECT_EQ(msg.message, WM_APP + 8u);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

// The foreign loop's pump serves the descriptors once, before its messages: a descriptor that turns
// ready while one is dispatched (edge-triggered, as sockets are watched) keeps the queue's
// descriptor readable, and the next pump serves it.
TEST_F(WinMsg, DescriptorReadyDuringAPumpIsServedByTheNext) {
    Pipe p;
    HWND w = Create();
    int calls = 0;
    ASSERT_TRUE(zplat::WatchFd(p.fds[0], EPOLLIN | EPOLLET, [&](uint32_t) { ++calls; }));
    hook = [&](HWND, UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == WM_APP + 1) {
            EXPECT_EQ(write(p.fds[1], "x", 1), 1);
        }
        return false;
    };
    seen.clear();
    PostMessageW(w, WM_APP + 1, 0, 0);
    PostMessageW(w, WM_APP + 2, 0, 0);
    const int fd = zplat::QueueFd();
    auto readable = [fd] {
        pollfd poll{fd, POLLIN, 0};
        return ::poll(&poll, 1, 0) == 1;
    };
    EXPECT_TRUE(zplat::PumpPending());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(readable());
    EXPECT_TRUE(zplat::PumpPending());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(readable());
    zplat::UnwatchFd(p.fds[0]);
}

// ---- window timers on the virtual clock ----

class WindowTimers : public WinMsg {
protected:
    void SetUp() override {
        WinMsg::SetUp();
        zplat::InstallVirtualClock(1000);
    }
    void TearDown() override {
        zplat::UninstallVirtualClock();
        WinMsg::TearDown();
    }
    // WM_TIMER ids retrieved now, in order.
    static std::vector<UINT_PTR> Timers() {
        std::vector<UINT_PTR> ids;
        MSG msg;
        for (int i = 0; i < 100 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
            ids.push_back(msg.wParam);
        }
        return ids;
    }
};

TEST_F(WindowTimers, FireCoalesceRestartAndKill) {
    using Ids = std::vector<UINT_PTR>;
    HWND w = Create();
    ASSERT_EQ(SetTimer(w, 5, 100, nullptr), 5u);
    EXPECT_EQ(zplat::NextTimerDelayMs(), 100);
    zplat::AdvanceVirtualClock(99);
    EXPECT_EQ(Timers(), Ids{});
    zplat::AdvanceVirtualClock(1);
    EXPECT_EQ(zplat::NextTimerDelayMs(), 0);
    EXPECT_EQ(Timers(), Ids{5});
    // Five periods unseen give one WM_TIMER, and the rhythm is kept.
    zplat::AdvanceVirtualClock(550);
    EXPECT_EQ(Timers(), Ids{5});
    EXPECT_EQ(zplat::NextTimerDelayMs(), 50);
    // Re-setting restarts from now with the new period.
    zplat::AdvanceVirtualClock(40);
    ASSERT_EQ(SetTimer(w, 5, 200, nullptr), 5u);
    zplat::AdvanceVirtualClock(199);
    EXPECT_EQ(Timers(), Ids{});
    zplat::AdvanceVirtualClock(1);
    EXPECT_EQ(Timers(), Ids{5});
    EXPECT_TRUE(KillTimer(w, 5));
    EXPECT_FALSE(KillTimer(w, 5));
    zplat::AdvanceVirtualClock(1000);
    EXPECT_EQ(Timers(), Ids{});
    EXPECT_EQ(zplat::NextTimerDelayMs(), -1);
}

// The wait for the next timer stretches to the timers due within a twentieth of a period after it,
// so they come in one wake-up; a lone timer or one due later is waited for on time.
TEST_F(WindowTimers, TimersDueCloseTogetherShareOneWakeUp) {
    struct Case {
        UINT firstMs;
        UINT laterMs;  // set 12 ms after the first
        int delayMs;   // the wait right after the second is set
    };
    const Case cases[] = {
        {1000, 1000, 1000},  // the first may wait 50 ms for the second, due 12 ms after it
        {1000, 1100, 988},   // the second is due 112 ms after the first
        {1000, 100, 100},    // the second is due first, and the first not within its 5 ms
        {100, 1000, 88},     // 5 ms of slack are too few for the second
    };
    for (const Case& c : cases) {
        HWND w = Create();
        SetTimer(w, 1, c.firstMs, nullptr);
        zplat::AdvanceVirtualClock(12);
        SetTimer(w, 2, c.laterMs, nullptr);
        EXPECT_EQ(zplat::NextTimerDelayMs(), c.delayMs) << c.firstMs << " " << c.laterMs;
        DestroyWindow(w);
    }
}

TEST_F(WindowTimers, DueTimersComeInDeadlineOrderAfterPostedMessages) {
    HWND w1 = Create(), w2 = Create();
    SetTimer(w1, 1, 30, nullptr);
    SetTimer(w2, 2, 20, nullptr);
    SetTimer(w1, 3, 20, nullptr);  // same deadline as id 2, set later
    SetTimer(w2, 4, 5, nullptr);   // raised to the 10 ms minimum
    zplat::AdvanceVirtualClock(30);
    PostMessageW(w2, WM_APP, 0, 0);
    std::vector<UINT_PTR> order;
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP));
    for (int i = 0; i < 10 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
        order.push_back(msg.wParam);
    }
    EXPECT_EQ(order, (std::vector<UINT_PTR>{4, 2, 3, 1}));
    // A window filter takes only that window's timers.
    zplat::AdvanceVirtualClock(30);
    ASSERT_TRUE(PeekMessageW(&msg, w1, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, w1);
    EXPECT_FALSE(PeekMessageW(&msg, w1, WM_APP, WM_APP + 10, PM_REMOVE));
}

TEST_F(WindowTimers, DestroyWindowKillsItsTimers) {
    HWND w = Create();
    SetTimer(w, 1, 10, nullptr);
    DestroyWindow(w);
    zplat::AdvanceVirtualClock(100);
    EXPECT_EQ(Timers(), std::vector<UINT_PTR>{});
    EXPECT_EQ(zplat::NextTimerDelayMs(), -1);
}

TEST_F(WindowTimers, TimersRunAcrossTheWrapOfTheTick) {
    zplat::InstallVirtualClock(0xFFFFFFF0ull);
    HWND w = Create();
    SetTimer(w, 1, 50, nullptr);
    DWORD before = GetTickCount();
    zplat::AdvanceVirtualClock(49);
    EXPECT_EQ(Timers(), std::vector<UINT_PTR>{});
    zplat::AdvanceVirtualClock(1);
    EXPECT_EQ(Timers(), std::vector<UINT_PTR>{1});
    EXPECT_LT(GetTickCount(), before);  // wrapped
    EXPECT_EQ(GetTickCount() - before, 50u);
}

TEST_F(WindowTimers, AdvanceWakesAGetMessageBlockedOnAnotherThread) {
    std::promise<HWND> created;
    std::promise<UINT> got;
    std::thread owner([&] {
        HWND w = CreateWindowExW(0, kMessageClass, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
        SetTimer(w, 9, 60000, nullptr);
        created.set_value(w);
        MSG msg;
        GetMessageW(&msg, nullptr, 0, 0);
        got.set_value(msg.message);
        DestroyWindow(w);
    });
    auto createdFuture = created.get_future();
    ASSERT_EQ(createdFuture.wait_for(kMessageBound), std::future_status::ready);
    createdFuture.get();
    zplat::AdvanceVirtualClock(60000);
    auto gotFuture = got.get_future();
    ASSERT_EQ(gotFuture.wait_for(kMessageBound), std::future_status::ready);
    EXPECT_EQ(gotFuture.get(), static_cast<UINT>(WM_TIMER));
    owner.join();
}

TEST_F(WindowTimers, SettingTheWallClockPostsTimeChangeToTopLevelWindows) {
    HWND top = Create();
    HWND messageOnly = Create(HWND_MESSAGE);
    HWND child = Create(top);
    zplat::SetVirtualWallClock(1700000000000LL);
    std::vector<HWND> told;
    MSG msg;
    for (int i = 0; i < 10 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMECHANGE));
        told.push_back(msg.hwnd);
    }
    EXPECT_EQ(told, std::vector<HWND>{top});
    EXPECT_NE(messageOnly, child);
}

}  // namespace
