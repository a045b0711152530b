/*
 * Checks what keeps a program to one running copy: named mutexes that live in a private per-user
 * folder, and a window shared by class and title so that another process can send it an
 * activation. The fixture points XDG_RUNTIME_DIR at a folder named by process id, so the tests
 * never touch the user's real one. In the window tests one side registers and shares a window, and
 * the other looks it up by the same class and title and sends to the handle it gets. The owner has
 * to pump its message queue meanwhile, or the sender gets no answer.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/instance.h"
#include "platform/lasterror.h"
#include "platform/sync.h"
#include "platform/tests/ScopedEnv.h"
#include "platform/thread.h"
#include "platform/winmsg.h"

namespace {

namespace fs = std::filesystem;

// The receiving side has to let exactly this value through; WM_CLOSE, tried below, gets no further
// than the share.
constexpr UINT kActivate = WM_APP + 1001;
// Set to 0 for each round and compared with 1 afterwards, so a message delivered twice fails the
// test as well as one that is lost.
std::atomic<int> g_activations{0};

LRESULT CALLBACK ActivationProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kActivate) {
        ++g_activations;
        // Not zero, so an answer that came back differs from the 0 of a refused or unreachable
        // send.
        return 7;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

class Instance : public ::testing::Test {
protected:
    fs::path folder_ = fs::temp_directory_path() / ("instance_" + std::to_string(getpid()));
    // Has to stay below folder_: members are initialised in the order they are declared, and this
    // one reads folder_.
    ScopedEnv runtime_{"XDG_RUNTIME_DIR", folder_.c_str()};
    void SetUp() override { fs::create_directories(folder_); }
    void TearDown() override { fs::remove_all(folder_); }
};

TEST_F(Instance, NamedMutexIsHeldUntilClosed) {
    // The slash could not be part of a single Linux file name, so the name cannot be used as it
    // stands.
    HANDLE first = CreateMutexW(nullptr, FALSE, L"Name/with:odd*chars");
    ASSERT_NE(first, nullptr);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    struct stat info {};
    // The first mutex also made this subfolder, and its mode must be exactly 0700, with no bit for
    // group or others.
    ASSERT_EQ(stat((folder_ / "optivra").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A name in use still gives a valid handle; only the last error, read straight after the call,
    // tells the two cases apart.
    HANDLE second = CreateMutexW(nullptr, FALSE, L"Name/with:odd*chars");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(second);
    CloseHandle(first);

    // With both handles closed the name is free again, so this counts as a first creation.
    HANDLE again = CreateMutexW(nullptr, FALSE, L"Name/with:odd*chars");
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(again);
}

// A window whose owner has gone cannot be reached: the send says so.
TEST_F(Instance, ASendToAWindowWhoseOwnerWentSaysItWasNotReached) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ActivationProc;
    wc.lpszClassName = L"#32770";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, L"#32770", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // The share goes by the title passed here, not by the window's own, which is empty.
    ASSERT_TRUE(zplat::ShareWindow(window, L"#32770", L"Gone"));
    // Looked up while the owner still lives, so that the handle is stale once the window is
    // destroyed.
    HWND remote = zplat::detail::FindSharedWindow(L"#32770", L"Gone");
    ASSERT_NE(remote, nullptr);
    DestroyWindow(window);
    // A window may also answer 0, so only the last error shows that nobody was reached; it is
    // cleared to rule out an old value.
    SetLastError(0);
    EXPECT_EQ(SendMessageW(remote, kActivate, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    UnregisterClassW(L"#32770", nullptr);
}

TEST_F(Instance, FolderOpenToOthersIsRefused) {
    fs::create_directories(folder_ / "optivra");
    // The mode is set by a separate call because the umask could narrow the one given at creation.
    chmod((folder_ / "optivra").c_str(), 0755);
    EXPECT_EQ(zplat::InstanceFolder(), "");
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, L"x"), nullptr);
}

// The sender runs on another thread, as another process would; this thread owns the window and
// serves the request from its queue. So it goes whatever the length of the per-user folder's path:
// in a folder of 200 characters, whose socket's path is far longer than a socket's address holds
// (107 bytes), as in a short one.
TEST_F(Instance, SharedWindowTakesOnlyTheActivation) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ActivationProc;
    wc.lpszClassName = L"#32770";
    RegisterClassW(&wc);
    std::string longName = "instance_" + std::to_string(getpid()) + "_";
    longName.resize(200, 'x');
    for (const fs::path& runtime : {folder_, fs::temp_directory_path() / longName}) {
        SCOPED_TRACE(runtime.string().size());
        ScopedEnv env{"XDG_RUNTIME_DIR", runtime.c_str()};
        fs::create_directories(runtime);
        HWND window =
            CreateWindowExW(0, L"#32770", L"Shared Title", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(zplat::ShareWindow(window, L"#32770", L"Shared Title"));
        EXPECT_FALSE(zplat::ShareWindow(window, L"#32770", L"Shared Title"));  // a live owner holds it

        g_activations = 0;
        const DWORD owner = GetCurrentThreadId();
        constexpr UINT kDone = WM_APP + 5;
        // These start with values the checks below reject, so a sender that finds no window fails
        // the test.
        LRESULT answer = 0, refused = 1;
        DWORD error = 1;
        std::thread sender([&] {
            HWND remote = zplat::detail::FindSharedWindow(L"#32770", L"Shared Title");
            if (remote != nullptr && IsWindow(remote)) {
                // If this got through, DefWindowProcW would destroy the window and the IsWindow
                // check below would fail.
                refused = SendMessageW(remote, WM_CLOSE, 0, 0);
                SetLastError(0);
                answer = SendMessageW(remote, kActivate, 0, 0);
                error = GetLastError();
            }
            PostThreadMessageW(owner, kDone, 0, 0);
        });
        // The sender gives up after its own bounded wait, so the done message always comes.
        MSG msg;
        // Joining the sender before this loop would leave its request unserved, as the window's
        // messages are handled on this thread.
        while (GetMessageW(&msg, nullptr, 0, 0) > 0 && msg.message != kDone)
            DispatchMessageW(&msg);
        sender.join();
        EXPECT_EQ(answer, 7);
        EXPECT_EQ(error, 0u);
        EXPECT_EQ(refused, 0);
        EXPECT_EQ(g_activations, 1);
        EXPECT_TRUE(IsWindow(window));

        DestroyWindow(window);  // withdraws the share
        EXPECT_EQ(zplat::detail::FindSharedWindow(L"#32770", L"Shared Title"), nullptr);
    }
    fs::remove_all(fs::temp_directory_path() / longName);
    UnregisterClassW(L"#32770", nullptr);
}

}  // namespace
