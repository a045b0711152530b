#pragma once
// A program under test as a child process, its standard output and error read through pipes.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace zelk_test {

using Clock = std::chrono::steady_clock;

// A child process with its standard output and error on pipes; a program without a slash is
// looked up in PATH.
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
        if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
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
    pid_t Pid() const { return m_pid; }
    void Signal(int signal) { kill(m_pid, signal); }
    // Stops the process and waits until it has stopped (a signal alone may still find it running);
    // false when it ended instead.
    bool Stop() {
        kill(m_pid, SIGSTOP);
        int status = 0;
        if (waitpid(m_pid, &status, WUNTRACED) != m_pid) {
            return false;
        }
        if (!WIFSTOPPED(status)) {
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return false;
        }
        return true;
    }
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

}  // namespace zelk_test
