// The program Optivra as a user starts it: one instance per user, hand-over to the running one,
// close on SIGTERM.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/util/Base64.h"
#include "platform/tests/ScopedEnv.h"
#include "tests/ChildProcess.h"

namespace {

namespace fs = std::filesystem;
using zelk_test::Child;

class Program : public ::testing::Test {
protected:
    // A fresh program folder: the program file and its resources, nothing stored yet.
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("optivra_" + std::to_string(getpid()));
        // The runtime folder's path is longer than a socket's address holds, as a user's may be.
        run_ = root_ / ("run" + std::string(100, 'x'));
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin");
        fs::create_directories(run_ / "optivra");
        fs::permissions(run_, fs::perms::owner_all, fs::perm_options::replace);
        fs::permissions(run_ / "optivra", fs::perms::owner_all, fs::perm_options::replace);
        fs::copy_file(ZELK_OPTIVRA_PATH, root_ / "bin" / "Optivra");
        fs::create_directory_symlink(fs::path(ZELK_OPTIVRA_PATH).parent_path() / "resources",
                                     root_ / "bin" / "resources");
        setenv("XDG_RUNTIME_DIR", run_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        setenv("OPTIVRA_TRACE", "1", 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        watch_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        inotify_add_watch(watch_, (run_ / "optivra").c_str(), IN_CREATE | IN_MOVED_TO);
    }
    void TearDown() override {
        close(watch_);
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("OPTIVRA_TRACE");
        fs::remove_all(root_);
    }
    std::unique_ptr<Child> Start(const char* option) {
        return std::make_unique<Child>(
            std::vector<std::string>{(root_ / "bin" / "Optivra").string(), option});
    }
    // The activation socket of the running instance, once it appeared (within the time limit);
    // with `stale`, once another socket took that one's place.
    bool SocketAppears(int timeoutMs, int64_t stale = 0) {
        return WaitWatched([&] { return SocketStamp() != 0 && SocketStamp() != stale; }, timeoutMs);
    }
    // Until `done` holds, woken by the watched folders' changes (within the time limit).
    template <class Done>
    bool WaitWatched(Done done, int timeoutMs) {
        const auto deadline = zelk_test::Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - zelk_test::Clock::now())
                    .count();
            if (left <= 0)
                return false;
            pollfd p{watch_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left)) > 0) {
                char events[4096];
                while (read(watch_, events, sizeof events) > 0) {
                }
            }
        }
        return true;
    }
    // When the socket was made, in nanoseconds (its inode number may be reused); 0 for none.
    int64_t SocketStamp() const {
        struct stat info {};
        const auto path = SocketPath();
        if (!path || stat(path->c_str(), &info) != 0)
            return 0;
        return int64_t{info.st_ctim.tv_sec} * 1000000000 + info.st_ctim.tv_nsec;
    }
    std::optional<fs::path> SocketPath() const {
        for (const auto& entry : fs::directory_iterator(run_ / "optivra")) {
            // The socket is made under a name of its own ("n-<pid>") and renamed into place as the
            // window's ("w-..."): one still being made, or left by an instance killed meanwhile, is
            // not the activation socket.
            if (entry.is_socket() && entry.path().filename().string().rfind("w-", 0) == 0)
                return entry.path();
        }
        return std::nullopt;
    }
    fs::path StoreFolder() const { return root_ / "config" / "Optivra" / "Optivra-11Cfg"; }
    std::string StoreText() const {
        // The store lives in the user's state folder, $XDG_CONFIG_HOME/Optivra.
        std::ifstream in(StoreFolder() / "Optivra-11Cfg.cfg", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path root_;
    fs::path run_;
    int watch_ = -1;
};

TEST_F(Program, OneInstancePerUser) {
    auto first = Start("-s1");
    ASSERT_TRUE(first->Started());
    ASSERT_TRUE(SocketAppears(20000));
    EXPECT_FALSE(StoreText().empty());
    bool lockSeen = false;
    for (const auto& entry : fs::directory_iterator(run_ / "optivra"))
        lockSeen = lockSeen || entry.path().extension() == ".lock";
    EXPECT_TRUE(lockSeen);
    struct stat info {};
    ASSERT_EQ(stat(SocketPath()->c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    auto second = Start("-s1");
    EXPECT_EQ(second->Wait(10000), 0) << second->Err();
    EXPECT_TRUE(
        first->ReadUntil([&] { return first->Err().find("WM_APP+1001") != std::string::npos; }, 10000))
        << first->Err();

    // No single-instance check: it comes up beside the first (and cannot take its window's name).
    auto alongside = Start("-s2");
    EXPECT_TRUE(alongside->ReadUntil(
        [&] { return alongside->Err().find("not offered") != std::string::npos; }, 20000))
        << alongside->Err();

    first->Signal(SIGTERM);
    EXPECT_EQ(first->Wait(20000), 0) << first->Err();
    EXPECT_FALSE(SocketPath().has_value());
    const std::string xml = Base64DecodeText(StoreText());
    EXPECT_EQ(xml.rfind("<", 0), 0u) << xml;

    auto next = Start("-s1");
    EXPECT_TRUE(SocketAppears(20000));
    // A killed instance leaves its socket behind; the next one replaces it and takes hand-overs.
    next->Signal(SIGKILL);
    next->Wait(20000);
    const int64_t stale = SocketStamp();
    auto after = Start("-s1");
    ASSERT_TRUE(SocketAppears(20000, stale));
    auto handOver = Start("-s1");
    EXPECT_EQ(handOver->Wait(20000), 0);
    EXPECT_TRUE(
        after->ReadUntil([&] { return after->Err().find("WM_APP+1001") != std::string::npos; }, 10000))
        << after->Err();
    after->Signal(SIGTERM);
    EXPECT_EQ(after->Wait(20000), 0) << after->Err();
    alongside->Signal(SIGTERM);
    EXPECT_EQ(alongside->Wait(20000), 0) << alongside->Err();
}

// The box that tells of an unreadable store opens before the main window; a close request ends it,
// the program with it, and the next start is the first instance again; its main window ends by the
// same request. SIGHUP (a terminal closed, an ssh link that hung up) is one as SIGTERM is.
TEST_F(Program, CloseSignalEndsTheStartUpBox) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        fs::create_directories(StoreFolder());
        fs::remove(StoreFolder() / "Optivra-11Cfg.cfg.bad");
        std::ofstream(StoreFolder() / "Optivra-11Cfg.cfg") << "not a settings store";
        inotify_add_watch(watch_, StoreFolder().c_str(), IN_CREATE | IN_MOVED_TO);
        auto first = Start("-s1");
        ASSERT_TRUE(first->Started());
        // The unreadable store is kept aside just before the box opens.
        ASSERT_TRUE(WaitWatched([&] { return fs::exists(StoreFolder() / "Optivra-11Cfg.cfg.bad"); }, 20000));
        first->Signal(signal);
        EXPECT_EQ(first->Wait(3000), 0) << first->Err();

        fs::remove(StoreFolder() / "Optivra-11Cfg.cfg");
        auto next = Start("-s1");
        EXPECT_TRUE(SocketAppears(20000)) << next->Err();
        next->Signal(signal);
        EXPECT_EQ(next->Wait(20000), 0) << next->Err();
        EXPECT_FALSE(SocketPath().has_value());
    }
}

// Whether the process ignores the signal now.
bool Ignores(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigIgn:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
    }
    return false;
}

// Started under nohup (SIGHUP ignored), the program keeps ignoring a hang-up; started as ever, it
// takes it as a close request.
TEST_F(Program, AHangUpIsIgnoredUnderNohup) {
    for (const bool nohup : {true, false}) {
        SCOPED_TRACE(nohup ? "nohup" : "as ever");
        struct sigaction ignore {
        }, before{};
        ignore.sa_handler = nohup ? SIG_IGN : SIG_DFL;
        sigaction(SIGHUP, &ignore, &before);
        auto program = Start("-s1");
        sigaction(SIGHUP, &before, nullptr);
        ASSERT_TRUE(program->Started());
        // The signals are routed once the window is offered.
        ASSERT_TRUE(SocketAppears(20000)) << program->Err();
        EXPECT_EQ(Ignores(program->Pid(), SIGHUP), nohup);
        program->Signal(SIGTERM);
        EXPECT_EQ(program->Wait(20000), 0) << program->Err();
    }
}

// A loopback address where X display `number` would be (TCP port 6000 + number), bound and, when
// `listening`, taking connections; nobody answers there otherwise. -1 when no port was free.
int LoopbackDisplay(bool listening, int& number) {
    for (number = 100; number < 400; ++number) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(6000 + number));
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            (!listening || listen(fd, 1) == 0))
            return fd;
        close(fd);
    }
    return -1;
}

// Without a display the program says so and ends with its failure status, not by Qt's abort: no
// DISPLAY, nobody at the display's address, and an X server that goes away as the program connects
// to it, by which time SIGPIPE is ignored already.
TEST_F(Program, WithoutADisplayItSaysSoAndEnds) {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    const ScopedEnv authority("XAUTHORITY", "/dev/null");
    int refusing = 0, vanishing = 0;
    const int refuse = LoopbackDisplay(false, refusing);
    const int vanish = LoopbackDisplay(true, vanishing);
    ASSERT_GE(refuse, 0);
    ASSERT_GE(vanish, 0);
    const struct {
        const char* name;
        std::string display;  // empty: none set
        int server;           // takes the connection and closes it
    } cases[] = {{"no DISPLAY", "", -1},
                 {"nobody answers", "127.0.0.1:" + std::to_string(refusing), -1},
                 {"the server goes away", "127.0.0.1:" + std::to_string(vanishing), vanish}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedEnv display("DISPLAY", c.display.empty() ? nullptr : c.display.c_str());
        auto program = Start("-s2");
        ASSERT_TRUE(program->Started());
        if (c.server >= 0) {
            pollfd p{c.server, POLLIN, 0};
            ASSERT_EQ(poll(&p, 1, 20000), 1);
            const int connection = accept4(c.server, nullptr, nullptr, SOCK_CLOEXEC);
            ASSERT_GE(connection, 0);
            EXPECT_TRUE(Ignores(program->Pid(), SIGPIPE));
            close(connection);
        }
        EXPECT_EQ(program->Wait(20000), 1) << program->Err();
        EXPECT_NE(program->Err().find("Optivra: no display could be opened"), std::string::npos)
            << program->Err();
    }
    close(refuse);
    close(vanish);
}

}  // namespace
