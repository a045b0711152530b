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

#include "tests/ChildProcess.h"

namespace {

using zelk_test::Child;

// The local address of the listening TCP socket on `port`, as /proc/net/tcp writes it.
std::string ListeningAddress(unsigned port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    char wanted[8];
    // The table writes ports as four upper-case hex digits: 8080 becomes ":1F90".
    snprintf(wanted, sizeof(wanted), ":%04X", port);
    while (std::getline(table, line)) {
        char local[64] = {}, remote[64] = {};
        unsigned state = 0;
        // State 0A is a listening socket. The IPv4 address takes eight hex digits, so the colon of
        // a matching port stands at index 8. The heading line does not scan to three fields and is
        // passed over.
        if (sscanf(line.c_str(), "%*d: %63s %63s %x", local, remote, &state) == 3 && state == 0x0A &&
            std::string(local).find(wanted) == 8) {
            return std::string(local).substr(0, 8);
        }
    }
    return "";
}

TEST(Processes, DemoRoadOnLoopback) {
    // Port 0 lets the system choose a free port, which is read back from the server's first line.
    Child server(
        {ZELK_SIMSERVER_PATH, "--port", "0", "--cameras", "2", "--user", "admin", "--password", "admin"});
    ASSERT_TRUE(server.Started());
    // Waits for the whole line, so that the port number is not read half written.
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
    // All six fields must be read, or the checks below would compare leftover zeros.
    ASSERT_EQ(sscanf(live.Out().c_str() + at,
                     "summary frames=%llu bytes=%llu codec=%u width=%u height=%u audio=%llu", &frames, &bytes,
                     &codec, &width, &height, &audio),
              6);
    // Five seconds at 20 frames each make 100.
    EXPECT_GE(frames, 100u);  // 20 a second or more
    EXPECT_EQ(codec, 2u);
    EXPECT_EQ(width, 352u);
    EXPECT_EQ(height, 288u);
    EXPECT_GT(audio, 0u);

    Child wrong(
        {ZELK_MSCLIENT_PATH, "--host", "127.0.0.1", "--port", p, "--user", "admin", "--password", "nope"});
    // A refused login ends the client with status 1, and the reason goes to its error output.
    EXPECT_EQ(wrong.Wait(30000), 1);
    EXPECT_NE(wrong.Err().find("login failed: wrong password"), std::string::npos) << wrong.Err();

    // The server has to take this as a request to close and exit with 0; death by the signal would
    // not count.
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(10000), 0);
}

}  // namespace
