// simserver and msclient as the demo runs them: separate processes on loopback.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A child process with its standard output and error on pipes.
class Child {
public:
    explicit Child(const std::vector<std::string>& args) {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        std::vector<char*> argv;
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        close(err[1]);
        m_fds[0] = out[0];
        m_fds[1] = err[0];
    }
    ~Child() {
        if (m_pid > 0 && m_status < 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        for (int fd : m_fds) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    bool Started() const { return m_pid > 0; }
    void Signal(int signal) { kill(m_pid, signal); }
    const std::string& Out() const { return m_text[0]; }
    const std::string& Err() const { return m_text[1]; }

    // Reads output until `done` holds or the process ends; false when the time passes first.
    template <class Done>
    bool ReadUntil(Done done, int timeoutMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                return false;
            }
            pollfd p[2] = {{m_fds[0], POLLIN, 0}, {m_fds[1], POLLIN, 0}};
            if (p[0].fd < 0 && p[1].fd < 0) {
                return done();
            }
            poll(p, 2, static_cast<int>(std::min<long long>(left, 100)));
            for (int i = 0; i < 2; ++i) {
                if (p[i].fd >= 0 && (p[i].revents & (POLLIN | POLLHUP)) != 0) {
                    char buffer[4096];
                    const ssize_t n = read(m_fds[i], buffer, sizeof(buffer));
                    if (n > 0) {
                        m_text[i].append(buffer, static_cast<size_t>(n));
                    } else {
                        close(m_fds[i]);
                        m_fds[i] = -1;
                    }
                }
            }
        }
        return true;
    }

    // The exit status once both pipes closed and the process ended, or -1 after the time limit.
    int Wait(int timeoutMs) {
        ReadUntil([&] { return m_fds[0] < 0 && m_fds[1] < 0; }, timeoutMs);
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (m_status < 0 && Clock::now() < deadline) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            poll(nullptr, 0, 10);
        }
        return m_status;
    }

private:
    pid_t m_pid = -1;
    int m_fds[2] = {-1, -1};
    std::string m_text[2];
    int m_status = -1;
};

// The local address of the listening TCP socket on `port`, as /proc/net/tcp writes it.
std::string ListeningAddress(unsigned port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    char wanted[8];
    snprintf(wanted, sizeof(wanted), ":%04X", port);
    while (std::getline(table, line)) {
        char local[64] = {}, remote[64] = {};
        unsigned state = 0;
        if (sscanf(line.c_str(), "%*d: %63s %63s %x", local, remote, &state) == 3 && state == 0x0A &&
            std::string(local).find(wanted) == 8) {
            return std::string(local).substr(0, 8);
        }
    }
    return "";
}

TEST(Processes, DemoRoadOnLoopback) {
    Child server(
        {ZELK_SIMSERVER_PATH, "--port", "0", "--cameras", "2", "--user", "admin", "--password", "admin"});
    ASSERT_TRUE(server.Started());
    ASSERT_TRUE(server.ReadUntil([&] { return server.Out().find('\n') != std::string::npos; }, 20000))
        << server.Err();
    unsigned port = 0;
    ASSERT_EQ(sscanf(server.Out().c_str(), "simserver listening on 127.0.0.1:%u", &port), 1) << server.Out();
    EXPECT_EQ(ListeningAddress(port), "0100007F");  // 127.0.0.1 only

    const std::string p = std::to_string(port);
    Child live({ZELK_MSCLIENT_PATH, "--host", "127.0.0.1", "--port", p, "--user", "admin", "--password",
                "admin", "--camera", "1", "--seconds", "5"});
    ASSERT_EQ(live.Wait(30000), 0) << live.Err();
    unsigned long long frames = 0, bytes = 0, audio = 0;
    unsigned codec = 0, width = 0, height = 0;
    const size_t at = live.Out().find("summary ");
    ASSERT_NE(at, std::string::npos) << live.Out();
    ASSERT_EQ(sscanf(live.Out().c_str() + at,
                     "summary frames=%llu bytes=%llu codec=%u width=%u height=%u audio=%llu", &frames, &bytes,
                     &codec, &width, &height, &audio),
              6);
    EXPECT_GE(frames, 100u);  // 20 a second or more
    EXPECT_EQ(codec, 2u);
    EXPECT_EQ(width, 352u);
    EXPECT_EQ(height, 288u);
    EXPECT_GT(audio, 0u);

    Child wrong(
        {ZELK_MSCLIENT_PATH, "--host", "127.0.0.1", "--port", p, "--user", "admin", "--password", "nope"});
    EXPECT_EQ(wrong.Wait(30000), 1);
    EXPECT_NE(wrong.Err().find("login failed: wrong password"), std::string::npos) << wrong.Err();

    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(10000), 0);
}

}  // namespace
