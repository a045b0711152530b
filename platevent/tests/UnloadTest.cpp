// libHubcast.so loaded as the program loads it and ended by exit() while it runs: the process ends
// with the status exit() was given, whichever thread calls it and whatever the others still do.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/dynlib.h"
#include "platform/winmsg.h"

namespace {

constexpr int kStatus = 3;
constexpr uint32_t kLoopbackHost = 0x7F000001;

// The library's exports, looked up in the library itself.
struct Library {
    int (*initialize)() = nullptr;
    int (*connect)(uint32_t ip, uint16_t port, const char* name) = nullptr;
};

Library Load() {
    char exe[4096] = {};
    if (readlink("/proc/self/exe", exe, sizeof(exe) - 1) <= 0)
        std::_Exit(10);
    std::string path(exe);
    path.resize(path.rfind('/') + 1);
    void* handle = dlopen((path + "libHubcast.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    Library library;
    if (handle != nullptr) {
        library.initialize = reinterpret_cast<int (*)()>(dlsym(handle, "Hubcast_Initialize"));
        library.connect = reinterpret_cast<int (*)(uint32_t, uint16_t, const char*)>(
            dlsym(handle, "Hubcast_Client_Connect"));
    }
    if (library.initialize == nullptr || library.connect == nullptr)
        std::_Exit(11);
    return library;
}

// A loopback listener that takes connections into its backlog and never answers; its port.
uint16_t SilentPort(int* listener = nullptr) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(kLoopbackHost);
    socklen_t length = sizeof(address);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 8) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        std::_Exit(12);
    if (listener != nullptr)
        *listener = fd;
    return ntohs(address.sin_port);
}

// Whether the descriptor becomes readable within the time, the thread's messages dispatched
// meanwhile.
bool Readable(int fd, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        zplat::PumpPending();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        int wait = int(std::max<long>(0, left.count()));
        const int timer = zplat::NextTimerDelayMs();
        if (timer >= 0 && timer < wait)
            wait = timer;
        pollfd entries[2] = {{fd, POLLIN, 0}, {zplat::QueueFd(), POLLIN, 0}};
        if (poll(entries, 2, wait) > 0 && (entries[0].revents & POLLIN))
            return true;
        if (left.count() <= 0)
            return false;
    }
}

// Steps between the thread that started the library and the process's end.
struct Stage {
    std::mutex lock;
    std::condition_variable changed;
    int value = 0;

    void Set(int v) {
        {
            std::lock_guard<std::mutex> guard(lock);
            value = v;
        }
        changed.notify_all();
    }
    // Ends the process with another status when the step does not come in time.
    void Await(int v) {
        std::unique_lock<std::mutex> guard(lock);
        if (!changed.wait_for(guard, std::chrono::seconds(20), [&] { return value >= v; }))
            std::_Exit(13);
    }
};

// Never destroyed: the exiting thread's static end must not wait for the waiting one.
Stage& g_stage = *new Stage;

void ExitOnTheStartingThread() {
    Library library = Load();
    library.initialize();
    library.connect(kLoopbackHost, SilentPort(), "unload");
    std::exit(kStatus);
}

// Another thread calls exit() while the starting thread runs on: once the library's static end is
// over, that thread still opens a session.
void ExitOnAnotherThread() {
    // Registered before the library is loaded, so it runs after the library's static end.
    std::atexit([] {
        g_stage.Set(1);
        g_stage.Await(2);
    });
    Library library = Load();
    library.initialize();
    const uint16_t port = SilentPort();
    std::thread([] { std::exit(kStatus); }).detach();
    g_stage.Await(1);
    library.connect(kLoopbackHost, port, "unload");
    g_stage.Set(2);
    g_stage.Await(3);  // never comes: the process ends meanwhile
}

TEST(HubcastUnload, ExitWhileRunningEndsWithTheStatusGiven) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitOnTheStartingThread(), testing::ExitedWithCode(kStatus), "") << "the starting thread";
    EXPECT_EXIT(ExitOnAnotherThread(), testing::ExitedWithCode(kStatus), "") << "another thread";
}

// The ordinary unload: FreeLibrary on the thread that started the library takes its sessions down,
// also when the host did not stop it first.
TEST(HubcastUnload, FreeLibraryOnTheStartingThreadClosesItsSessions) {
    int listener = -1;
    const uint16_t port = SilentPort(&listener);
    HMODULE module = LoadLibraryW(L"libHubcast.so");
    ASSERT_NE(module, nullptr);
    auto initialize = zplat::ProcAddress<int (*)()>(module, "Hubcast_Initialize");
    auto connect =
        zplat::ProcAddress<int (*)(uint32_t, uint16_t, const char*)>(module, "Hubcast_Client_Connect");
    ASSERT_TRUE(initialize != nullptr && connect != nullptr);
    EXPECT_EQ(initialize(), 1);
    EXPECT_GT(connect(kLoopbackHost, port, "unload"), 0);
    ASSERT_TRUE(Readable(listener, 5000));
    const int session = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(session, 0);
    EXPECT_TRUE(FreeLibrary(module));
    // What the session sent before comes first; then the end.
    bool closed = false;
    char bytes[512];
    for (int reads = 0; reads < 100 && !closed && Readable(session, 5000); ++reads)
        closed = recv(session, bytes, sizeof(bytes), 0) <= 0;
    EXPECT_TRUE(closed) << "the session is still open";
    close(session);
    close(listener);
}

}  // namespace
