// hubcastctl as server and as client in two processes over loopback, both on libHubcast.so.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platevent/tests/HubTestUtil.h"
#include "platform/registry.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace {

// A child process with its standard output on a pipe; killed and reaped when dropped.
class Child {
public:
    // configHome, when given, becomes the child's XDG_CONFIG_HOME: the folder its settings come from.
    explicit Child(const std::vector<std::string>& args, const std::string& configHome = "") {
        int out[2];
        if (pipe(out) != 0) {
            // m_Pid is still -1 here, so Started() returns false and the destructor has nothing to
            // do.
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // These actions run in the child in the order added: its standard output becomes the
        // pipe's write end, then it drops the read end.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> argv;
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            // An inherited XDG_CONFIG_HOME is left out only when a new one replaces it, so the
            // child never gets two entries. rfind with position 0 tests for a prefix without
            // searching the rest.
            if (configHome.empty() || std::string(*e).rfind("XDG_CONFIG_HOME=", 0) != 0) {
                env.push_back(*e);
            }
        }
        if (!configHome.empty()) {
            env.push_back("XDG_CONFIG_HOME=" + configHome);
        }
        // Pointers are collected only once env is complete: a later push_back could move the
        // strings and leave the pointers dangling.
        std::vector<char*> envp;
        for (std::string& e : env) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        if (posix_spawn(&m_Pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            m_Pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its copy of the write end, or read would never report the end of
        // the output after the child exits.
        close(out[1]);
        m_Out = out[0];
    }
    ~Child() {
        if (m_Pid > 0) {
            // The waitpid after the kill keeps a zombie from staying behind. Wait sets m_Pid to -1
            // once it has reaped the child, so no signal goes to a process id that may have been
            // reused.
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
        if (m_Out >= 0) {
            close(m_Out);
        }
    }

    bool Started() const { return m_Pid > 0; }

    // Reads output until a line contains the text; false when the time or the output ends first.
    bool WaitForLine(const std::string& text, int timeoutMs = 20000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // Searches everything read so far, so text that came earlier matches at once and text
        // split over two reads is still found.
        while (m_Output.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{m_Out, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) {
                return false;
            }
            char buffer[512];
            const ssize_t n = read(m_Out, buffer, sizeof(buffer));
            if (n <= 0) {
                return false;
            }
            m_Output.append(buffer, size_t(n));
        }
        return true;
    }

    // The exit code once the process ends within the time, else -1.
    int Wait(int timeoutMs = 20000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < deadline) {
            // A child that fills the pipe would block on writing and never exit. The searched byte
            // is not expected in the output, so the call reads for up to 50 ms or until the output
            // ends.
            WaitForLine("\x01", 50);  // drains the pipe while waiting
            int status = 0;
            if (waitpid(m_Pid, &status, WNOHANG) == m_Pid) {
                m_Pid = -1;
                // Death by a signal also gives -1, the same as running out of time.
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
        return -1;
    }

    // Asks the child to end by itself, unlike the SIGKILL in the destructor; a following Wait
    // collects its exit code.
    void Stop() { kill(m_Pid, SIGTERM); }
    const std::string& Output() const { return m_Output; }

private:
    pid_t m_Pid = -1;
    int m_Out = -1;
    std::string m_Output;
};

// A settings folder for child processes, removed afterwards.
struct ConfigHome : hubtest::TempFolder {
    ConfigHome() : TempFolder("hubcast-config") {}
    // Writes the shared mark setting where a child with this folder will read it.
    bool SetSharedMark(const std::wstring& text) {
        // The registry folder is one setting for the whole test process, so it is changed only for
        // this write and put back even when the write fails.
        const std::string previous = zplat::RegistryFolder();
        zplat::SetRegistryFolder(path + "/Optivra/registry");
        HKEY key = nullptr;
        bool ok = RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Zelk\\Hubcast", 0, nullptr, 0, KEY_WRITE,
                                  nullptr, &key, nullptr) == ERROR_SUCCESS;
        if (ok) {
            // The size is in bytes and includes the terminating zero: 16 characters give 17 *
            // sizeof(wchar_t), which is 68 on Linux.
            ok = RegSetValueExW(key, L"SharedMark", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                DWORD((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
            RegCloseKey(key);
        }
        zplat::SetRegistryFolder(previous);
        return ok;
    }
};

std::string Tool() {
    // Looks beside the running test binary, so the tests do not depend on the working directory.
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "hubcastctl").string();
}

}  // namespace

// Over TCP, and over UDP alone while a bare listener holds the TCP port and never answers.
class HubcastctlProcesses : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(Transports, HubcastctlProcesses, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Udp" : "Tcp"; });

TEST_P(HubcastctlProcesses, ClientEventReachesServerInAnotherProcess) {
    if (GetParam()) {
        // The probe needs a started network library. It runs in its own init and fini pair, before
        // any child is spawned.
        NetworkInit();
        const bool udp = hubtest::HasUdpMedia();
        NetworkFini();
        if (!udp) {
            GTEST_SKIP() << "no UDP media connections in the network library";
        }
    }
    const uint16_t number = nettest::FreePort();
    const std::string port = std::to_string(number);
    // In the TCP run this stays -1, which skips both the setup and the close at the end.
    const int holder = GetParam() ? ::socket(AF_INET, SOCK_STREAM, 0) : -1;
    if (holder >= 0) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(number);
        ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
        // The kernel completes connections to a listening socket without accept, so a TCP attempt
        // by the client connects and then hears nothing.
        ASSERT_EQ(::listen(holder, 4), 0);
    }
    Child server({Tool(), "server", "--port", port, "--serials", "cam-a,cam-b"});
    ASSERT_TRUE(server.Started());
    // The client may start only once the server has reported that it listens. The newline in the
    // text keeps a longer number such as 30 from matching.
    ASSERT_TRUE(server.WaitForLine("state 3\n")) << server.Output();

    Child client(
        {Tool(), "client", "--host", "127.0.0.1", "--port", port, "--event", "cam-b:7", "--name", "peer"});
    ASSERT_TRUE(client.Started());
    // The client has to finish by itself with code 0; Wait also gathers the output that the next
    // checks search.
    EXPECT_EQ(client.Wait(), 0) << client.Output();
    EXPECT_NE(client.Output().find("serial 1 cam-a camera cam-a\n"), std::string::npos) << client.Output();
    EXPECT_NE(client.Output().find("sent cam-b 7\n"), std::string::npos);

    ASSERT_TRUE(server.WaitForLine(" 7 cam-b \n")) << server.Output();
    EXPECT_NE(server.Output().find(" 127.0.0.1:"), std::string::npos);
    EXPECT_NE(server.Output().find(" peer\n"), std::string::npos);
    // Waits for the logout before stopping, so that the server is seen to notice the client's
    // departure on its own.
    ASSERT_TRUE(server.WaitForLine("logout ")) << server.Output();
    server.Stop();
    EXPECT_EQ(server.Wait(), 0);
    if (holder >= 0) {
        close(holder);
    }
}

TEST(HubcastctlSettings, OnlyPeersWithTheSameSharedMarkLogIn) {
    // The server and the member share the first folder; the stranger gets the second, where no
    // mark is written.
    ConfigHome configured, plain;
    ASSERT_TRUE(configured.SetSharedMark(L"AnotherMark12345"));
    const std::string port = std::to_string(nettest::FreePort());
    Child server({Tool(), "server", "--port", port, "--serials", "cam-x"}, configured.path);
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.WaitForLine("state 3\n")) << server.Output();

    // Both at once: the stranger's wait covers the member's login.
    Child stranger({Tool(), "client", "--host", "127.0.0.1", "--port", port, "--event", "cam-x:1",
                    "--timeout-ms", "2500"},
                   plain.path);
    Child member({Tool(), "client", "--host", "127.0.0.1", "--port", port, "--event", "cam-x:1"},
                 configured.path);
    EXPECT_EQ(member.Wait(), 0) << member.Output();
    // The stranger gives up after its 2500 ms and must report that as exit code 1, without having
    // shown state 7.
    EXPECT_EQ(stranger.Wait(), 1);
    EXPECT_EQ(stranger.Output().find("state 7"), std::string::npos) << stranger.Output();
    ASSERT_TRUE(server.WaitForLine(" 1 cam-x \n")) << server.Output();
    size_t logins = 0;
    // Counts matches in the server's whole output; starting again at at + 1 steps past the match
    // just found. "logout " does not contain "login ", so departures are not counted.
    for (size_t at = server.Output().find("login "); at != std::string::npos;
         at = server.Output().find("login ", at + 1)) {
        ++logins;
    }
    EXPECT_EQ(logins, 1u);  // the stranger never logged in
}
