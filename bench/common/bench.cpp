/*
 * Gives the benchmark programs their clocks, the running of a rival program, message waits and the
 * printed result lines. A program collects Samples for both sides, PrintPair boils them down
 * through MedianOf and Figures, and PrintRatio judges the final ratio. PumpFor and PumpUntil
 * alternate between running the calling thread's messages and sleeping in WaitForMessages, so
 * handlers run on the thread that waits.
 */
#include "bench/common/bench.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "platform/winmsg.h"

// POSIX leaves this declaration to the program; RunProgram hands the environment on to the child.
extern char** environ;

namespace bench {

namespace {

double Seconds(const timeval& t) {
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double ClockSeconds(clockid_t id) {
    timespec t{};
    clock_gettime(id, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Waits up to `ms` for the calling thread's next message; a window timer due sooner ends the wait,
// as in the application's own loop.
void WaitForMessages(int ms) {
    const int due = zplat::NextTimerDelayMs();
    pollfd fd{zplat::QueueFd(), POLLIN, 0};
    // With ms at 10, a timer due in 3 ms cuts the wait to 3, while a negative delay leaves it at
    // 10. The result of poll is not needed: whatever ended the wait, the caller pumps next.
    poll(&fd, 1, due >= 0 && due < ms ? due : ms);
}

}  // namespace

double Now() {
    return ClockSeconds(CLOCK_MONOTONIC);
}

double ProcessCpu() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

double ThreadCpu() {
    return ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
}

// Sorts its own copy. For an even count it takes the upper of the two middle values: 1, 2, 3, 4
// gives 3.
double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool ShortMode(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--short") == 0) {
            return true;
        }
    }
    return false;
}

bool ParseFFmpegOptions(int argc, char** argv, const char* program, int most, FFmpegOptions& options) {
    const char* tmp = std::getenv("TMPDIR");
    // Set before the arguments are read, so --dir wins over TMPDIR, and a folder the caller filled
    // in beforehand is replaced.
    options.dir = tmp != nullptr ? tmp : "/tmp";
    bool usage = false;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        // An option that needs a value but stands last counts as a usage error, just like an
        // unknown one.
        const bool valued = name == "--seconds" || name == "--ffmpeg" || name == "--dir";
        if (name == "--short") {
            options.quick = true;
        } else if (!valued || i + 1 >= argc) {
            usage = true;
        } else if (name == "--seconds") {
            // Text that is no number becomes 0 and is caught by the range check below.
            options.seconds = std::atoi(argv[++i]);
        } else if (name == "--ffmpeg") {
            options.ffmpeg = argv[++i];
        } else {
            options.dir = argv[++i];
        }
    }
    // The range also applies when --seconds is not given, so the caller must put a default of 1 to
    // `most` into the options first; the struct's own 0 would be refused. On false the options may
    // be partly filled.
    if (usage || options.seconds < 1 || options.seconds > most) {
        std::fprintf(stderr, "usage: %s [--short | --seconds 1..%d] [--ffmpeg PATH] [--dir FOLDER]\n",
                     program, most);
        return false;
    }
    return true;
}

// Each figure is sorted by itself, so the result may match no single run. Without runs all three
// are 0.
Sample MedianOf(const std::vector<Sample>& runs) {
    std::vector<double> seconds, cpu, amount;
    for (const Sample& s : runs) {
        seconds.push_back(s.seconds);
        cpu.push_back(s.cpu);
        amount.push_back(s.amount);
    }
    return Sample{Median(seconds), Median(cpu), Median(amount)};
}

namespace {

// "<rate> <unit>/s [<least>-<most>], <cpu> ms CPU per <unit> [<least>-<most>]" of one side's runs.
std::string Figures(const std::vector<Sample>& runs, const std::string& unit) {
    const Sample median = MedianOf(runs);
    // The runs must not be empty, as both searches are dereferenced; PrintPair sees to that.
    // Slowest and fastest are found by rate, cheapest and dearest by CPU per unit, so they can be
    // different runs.
    auto [fewest, most] = std::minmax_element(
        runs.begin(), runs.end(), [](const Sample& a, const Sample& b) { return a.Rate() < b.Rate(); });
    auto [cheapest, dearest] = std::minmax_element(
        runs.begin(), runs.end(), [](const Sample& a, const Sample& b) { return a.CpuPer() < b.CpuPer(); });
    char text[256];
    std::snprintf(text, sizeof text, "%.1f %s/s [%.1f-%.1f], %.4g ms CPU per %s [%.4g-%.4g]", median.Rate(),
                  unit.c_str(), fewest->Rate(), most->Rate(), median.CpuPer() * 1000, unit.c_str(),
                  cheapest->CpuPer() * 1000, dearest->CpuPer() * 1000);
    return text;
}

}  // namespace

void PrintPair(const std::string& label, const std::string& unit, const std::vector<Sample>& ours,
               const std::vector<Sample>& baseline) {
    if (ours.empty() || baseline.empty()) {
        return;
    }
    std::printf("%s: ours %s; baseline %s\n", label.c_str(), Figures(ours, unit).c_str(),
                Figures(baseline, unit).c_str());
    // Shows the line at once even when the output goes to a pipe, where it would otherwise wait in
    // the buffer.
    std::fflush(stdout);
}

void PrintRatio(double ratio, double goal, bool atMost) {
    PrintRatio(std::string(), ratio, goal, atMost);
}

void PrintRatio(const std::string& measure, double ratio, double goal, bool atMost) {
    // Meeting the goal exactly is enough either way. The unrounded ratio is compared, so 1.004
    // against at most 1 prints as 1.00 and still says "short".
    const bool ok = atMost ? ratio <= goal : ratio >= goal;
    std::printf("%s%sratio=%.2f goal=%s%.2f %s\n", measure.c_str(), measure.empty() ? "" : " ", ratio,
                atMost ? "<=" : ">=", goal, ok ? "ok" : "short");
}

long StatusValue(const std::string& statusPath, const std::string& field) {
    std::ifstream status(statusPath);
    std::string line;
    // The colon keeps a field from matching a longer name that begins the same way.
    const std::string key = field + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            // atol skips the blanks before the number and stops at the unit: "RssAnon:   1234 kB"
            // gives 1234.
            return std::atol(line.c_str() + key.size());
        }
    }
    return 0;
}

bool RunProgram(std::vector<std::string> args, Sample& sample) {
    std::vector<char*> argv;
    // By reference, so that the pointers lead into `args`, which lives until the child has ended.
    // The list must close with a null pointer.
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The system keeps one total for all children waited for, so this child's share is the
    // difference of two readings. It holds only if no other child is waited for in between.
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    const double start = Now();
    pid_t pid = -1;
    int status = 0;
    // The order matters: the wait needs the id of a successful start, and the status means
    // something only after the wait. A child ended by a signal counts as failed.
    const bool ran = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
                     waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    posix_spawn_file_actions_destroy(&actions);
    rusage after{};
    // Read after the wait, because a child's time joins the total only then. Time and CPU are
    // filled in on failure too; `amount` is left to the caller.
    getrusage(RUSAGE_CHILDREN, &after);
    sample.seconds = Now() - start;
    sample.cpu = Seconds(after.ru_utime) + Seconds(after.ru_stime) - Seconds(before.ru_utime) -
                 Seconds(before.ru_stime);
    return ran;
}

void PumpFor(int ms) {
    zplat::PumpPending();
    WaitForMessages(ms);
    zplat::PumpPending();
}

bool PumpUntil(const std::function<bool()>& done, double deadline) {
    for (;;) {
        zplat::PumpPending();
        // Asked before the deadline is looked at, so a condition met at the last moment still
        // succeeds, and even a deadline already past gets one round of messages.
        if (done()) {
            return true;
        }
        if (Now() >= deadline) {
            return false;
        }
        // The short limit lets a change that comes without a message be noticed.
        WaitForMessages(10);
    }
}

void Wake(unsigned long threadId) {
    // WM_NULL asks for no work; its arrival alone ends the wait in poll.
    PostThreadMessageW(DWORD(threadId), WM_NULL, 0, 0);
}

int ListenLoopback(int backlog, sockaddr_in& addr) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Clearing leaves the port at 0, which lets the system choose a free one. getsockname then
    // overwrites the address with the real port, for clients to connect to.
    addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (listener >= 0 && bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        listen(listener, backlog) == 0 &&
        getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length) == 0) {
        return listener;
    }
    // A socket that was opened but could not be bound or set listening is closed here, as the
    // caller gets only -1.
    if (listener >= 0)
        close(listener);
    return -1;
}

}  // namespace bench
