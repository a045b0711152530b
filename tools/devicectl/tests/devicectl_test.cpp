// devicectl as separate processes on loopback: simulated cameras found by a search, and a PTZ
// keyboard on a pseudo-terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tools/devicectl/LanDevice.h"

// POSIX leaves this declaration to the program; posix_spawn gets it so that the child runs with
// the test's own environment.
extern char** environ;

namespace {

// A devicectl process whose standard output the test reads; ended with SIGTERM when dropped.
class Devicectl {
public:
    // Connects the child's standard output to a pipe and keeps the read end. After a failed spawn
    // the pipe has no writer left, so the first read meets the end and WaitFor answers false.
    explicit Devicectl(std::vector<std::string> args) {
        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child carries out the file actions in the order they were added, before the program
        // starts.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string program = DEVICECTL_PATH;
        // The pointers lead into `program` and the by-value `args`, so both must stay alive and
        // unchanged until posix_spawn returns.
        std::vector<char*> argv = {program.data()};
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        // posix_spawn finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        // The parent must give up its write end; while it stayed open, read would never report the
        // end of the output and Finish would run into its timeout.
        close(out[1]);
        m_out = out[0];
    }
    ~Devicectl() {
        // Positive only while there is a child left to reap. Finish sets it back to -1, so a
        // process id that the system may have reused is not signalled.
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        close(m_out);
    }

    // Reads until the output holds `text`; false when it ends or `timeoutMs` pass first.
    bool WaitFor(const std::string& text, int timeoutMs) {
        return Read([&] { return m_text.find(text) != std::string::npos; }, timeoutMs);
    }
    // Reads to the end of the output and answers the exit status; -1 after `timeoutMs`.
    int Finish(int timeoutMs) {
        // The condition never holds, so Read answers false here both at the end of the output and
        // at the timeout; m_ended tells the two apart. After a timeout m_pid is kept, and the
        // destructor still stops the child.
        if (!Read([] { return false; }, timeoutMs) && !m_ended) {
            return -1;
        }
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        // A child ended by a signal has no exit status and also counts as -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string& Text() const { return m_text; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_text;
    // Set once read reports the end or an error, and not cleared again: later waits only look at
    // the text already collected.
    bool m_ended = false;

    // Collects output until `done` holds. The text is kept between calls and not consumed, so a
    // wait can be met at once by something that arrived during an earlier one.
    template <class Done>
    bool Read(const Done& done, int timeoutMs) {
        // Fixed once for the whole call, so output that trickles in does not extend the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done() && !m_ended) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            pollfd p{m_out, POLLIN, 0};
            // The test for zero or less comes first because poll takes a negative timeout as no
            // limit at all.
            if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
                return false;
            }
            char chunk[1024];
            const ssize_t got = read(m_out, chunk, sizeof chunk);
            if (got <= 0) {
                m_ended = true;
            } else {
                // A chunk may stop in the middle of a line, which is why WaitFor searches the
                // whole text and not the newest piece.
                m_text.append(chunk, static_cast<size_t>(got));
            }
        }
        return done();
    }
};

}  // namespace

// The check values were made with OpenSSL's DES: "admin" with key shift 0 under challenge
// 0102030405060708, and "12345678" under a1b2c3d4e5f60718.
TEST(Devicectl, SearchFindsTwoDevicesAndChecksTheirPasswords) {
    // All three processes get the same two port numbers, picked at run time, so the search probes
    // exactly where the simulated devices listen.
    const std::string probe = std::to_string(devicectl::FreeLoopbackPort());
    const std::string group = std::to_string(devicectl::FreeLoopbackPort());
    Devicectl kind1({"lan-device",
                     "--address",
                     "127.0.0.2",
                     "--probe-port",
                     probe,
                     "--group-port",
                     group,
                     "--id",
                     "01020304",
                     "--serial",
                     "ZK0000ABC1DEF",
                     "--name",
                     "Gate",
                     "--kind",
                     "1",
                     "--port",
                     "8000",
                     "--caps",
                     "0x05B00005",
                     "--caps2",
                     "0x00010000",
                     "--key-shift",
                     "0",
                     "--challenge",
                     "0102030405060708",
                     "--check",
                     "52a00a2cf2f910bbcead373db80eabf8"});
    Devicectl kind2({"lan-device",
                     "--address",
                     "127.0.0.3",
                     "--probe-port",
                     probe,
                     "--group-port",
                     group,
                     "--id",
                     "0a0b0c0d",
                     "--serial",
                     "ZK0000GHI1JKL",
                     "--name",
                     "Yard",
                     "--kind",
                     "2",
                     "--port",
                     "8001",
                     "--caps",
                     "0x05B00004",
                     "--challenge",
                     "a1b2c3d4e5f60718",
                     "--check",
                     "a5e0e391322cd7a35fc5d85a0b89cbfd"});
    // Both devices must be up before the search starts, or its probes could go out with nobody
    // there to answer.
    ASSERT_TRUE(kind1.WaitFor("listening\n", 10000)) << kind1.Text();
    ASSERT_TRUE(kind2.WaitFor("listening\n", 10000)) << kind2.Text();

    Devicectl search({"search", "--interface", "127.0.0.1", "--probe-port", probe, "--group-port", group,
                      "--pace-ms", "0", "--methods", "2", "--password", "admin", "--seconds", "20"});
    // The search is given 20 seconds and Finish waits 25, which leaves it 5 seconds to print its
    // results and exit.
    ASSERT_EQ(search.Finish(25000), 0) << search.Text();
    const std::string& out = search.Text();
    EXPECT_NE(out.find("finished cameras=2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("serial=ZK0000ABC1DEF name=\"Gate\" address=127.0.0.2 port=8000 type=0x40500016 "
                       "channel=0 flags=F30,T\n"),
              std::string::npos)
        << out;
    // Kind 2 is never asked for details: no type although the device has one.
    EXPECT_NE(
        out.find(
            "serial=ZK0000GHI1JKL name=\"Yard\" address=127.0.0.3 port=8001 type=0x0 channel=0 flags=-\n"),
        std::string::npos)
        << out;
    // One password is tried on both devices. "admin" made the check value of the first, giving ok;
    // the second was made with "12345678", giving wrong.
    EXPECT_NE(out.find("password=ok\n"), std::string::npos) << out;
    EXPECT_NE(out.find("password=wrong\n"), std::string::npos) << out;
}

TEST(Devicectl, PelcoPrintsFramesFromAKeyboard) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    {
        // The tool opens the slave side by its name, while the test plays the keyboard by writing
        // to the master side.
        Devicectl pelco({"pelco", "--device", ttyname(slave), "--seconds", "20"});
        ASSERT_TRUE(pelco.WaitFor("open\n", 10000)) << pelco.Text();
        // The last byte is the sum of the five after FF: 05+00+02+20+00 = 27. The expected line
        // shows address 01 instead of 05, and its sum follows: 01+00+02+20+00 = 23.
        const uint8_t frame[] = {0xFF, 0x05, 0x00, 0x02, 0x20, 0x00, 0x27};
        ASSERT_EQ(write(master, frame, sizeof frame), static_cast<ssize_t>(sizeof frame));
        EXPECT_TRUE(pelco.WaitFor("frame FF 01 00 02 20 00 23\n", 10000)) << pelco.Text();
        // Checked without waiting, so the line with the byte count has to be printed before the
        // frame line.
        EXPECT_NE(pelco.Text().find("data 7\n"), std::string::npos);
    }
    // The inner scope has already stopped and reaped the tool, so it does not see its terminal
    // hang up while running.
    close(master);
    close(slave);
}
