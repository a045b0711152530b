#pragma once
// What every benchmark program shares: clocks, CPU time, the median of interleaved runs, the
// short mode CI uses, and the last line that compares ours with the baseline.
#include <netinet/in.h>

#include <functional>
#include <string>
#include <vector>

namespace bench {

// Seconds on the monotonic clock.
double Now();
// CPU seconds (user and system) of the whole process, and of the calling thread.
double ProcessCpu();
double ThreadCpu();

double Median(std::vector<double> values);

// A number from a /proc status file, e.g. "voluntary_ctxt_switches" of "/proc/thread-self/status"
// (a thread's sleeps that were woken) or "RssAnon" of "/proc/self/status" (kB); 0 when unreadable.
long StatusValue(const std::string& statusPath, const std::string& field);

// "--short" on the command line: a run of a second or two, so the program keeps building and
// running in CI. Other arguments are left to the program.
bool ShortMode(int argc, char** argv);

// The options of a program that compares with ffmpeg: [--short | --seconds S] [--ffmpeg PATH]
// [--dir FOLDER]. The folder defaults to $TMPDIR or /tmp; seconds keeps its default unless given.
struct FFmpegOptions {
    bool quick = false;
    int seconds = 0;
    std::string ffmpeg = "ffmpeg";
    std::string dir;
};
// False, with the usage on standard error, for arguments it does not know or seconds outside 1..most.
bool ParseFFmpegOptions(int argc, char** argv, const char* program, int most, FFmpegOptions& options);

// One measured run: wall seconds and CPU seconds over the megabytes (or items) it moved.
struct Sample {
    double seconds = 0;
    double cpu = 0;
    double amount = 0;  // megabytes or items
    double Rate() const { return seconds > 0 ? amount / seconds : 0; }
    double CpuPer() const { return amount > 0 ? cpu / amount : 0; }
};

// Median of each figure over the runs.
Sample MedianOf(const std::vector<Sample>& runs);

// "<label>: ours <rate> <unit>/s [<least>-<most>], <cpu> ms CPU per <unit> [<least>-<most>]; baseline
// ..." on one line: the median of each side's runs (as MedianOf gives it) and the spread of the runs.
void PrintPair(const std::string& label, const std::string& unit, const std::vector<Sample>& ours,
               const std::vector<Sample>& baseline);

// Runs a program (looked up on PATH unless the first argument is a path) to its end with its
// standard output discarded: the child's wall and CPU seconds into `sample`. False when it could
// not start or did not exit with 0.
bool RunProgram(std::vector<std::string> args, Sample& sample);

// Runs the calling thread's posted messages, waits up to `ms` for more and runs those too.
void PumpFor(int ms);

// Runs the calling thread's posted messages until `done` answers true, waiting for more only while
// it answers false (PumpFor would wait on after the message that made it true), or until `deadline`
// on Now()'s clock: false then. What another thread makes true is seen at its next message to this
// thread (see Wake), at the latest within 10 ms.
bool PumpUntil(const std::function<bool()>& done, double deadline);
// Posts the thread an empty message, so that its PumpUntil looks at `done` again now.
void Wake(unsigned long threadId);

// A loopback TCP listener on a free port: the socket (or -1) and its address in `addr`.
int ListenLoopback(int backlog, sockaddr_in& addr);

// The last line: ratio=<ours/baseline> goal=<goal> ok|short. With atMost the ratio must not exceed
// the goal (a cost), otherwise it must reach it (a speed).
void PrintRatio(double ratio, double goal, bool atMost);
// The same line led by the measure's name, for a program that prints several measures.
void PrintRatio(const std::string& measure, double ratio, double goal, bool atMost);

}  // namespace bench
