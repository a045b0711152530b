// storvex-search: every minute of 1, 10 and 100 days asked of the searcher (day, then hour, then
// minute requests), each answer awaited (sequential) or all requests of a level posted at once
// (pipelined), against a std::filesystem walk of the same tree. The ratio is pipelined over walk.
// Then one day asked of storvexctl against `find` over that day, each a process of its own.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/TextConv.h"
#include "bench/common/bench.h"
#include "platform/byteorder.h"
#include "platform/winmsg.h"
#include "storage/storvex.h"

namespace {

// Builds a tree of empty minute files in shared memory, then times two ways of counting its
// minutes: requests to the searcher, whose answers arrive through a sink, and a directory walk.
// Hour requests are made from the days the sink gathered and minute requests from its hours, so
// one level must be answered in full before the next starts. Both counts must come to 1440 a day
// or the run fails. The tree is built and removed anew for each span, and on the last span the
// command-line tool is timed too.
constexpr uint32_t kCamera = 1;
constexpr double kTimeoutSeconds = 600;

// The day keys from 2024-01-01 on.
std::vector<uint32_t> Days(int count) {
    std::vector<uint32_t> days;
    std::tm t{};
    t.tm_year = 124;
    t.tm_mday = 1;
    for (int i = 0; i < count; ++i) {
        std::tm d = t;
        d.tm_mday += i;
        // timegm accepts a day beyond the end of the month: i = 31 asks for 32 January, which
        // comes back as 1 February, key 20240201.
        time_t s = timegm(&d);
        gmtime_r(&s, &d);
        days.push_back(uint32_t((d.tm_year + 1900) * 10000 + (d.tm_mon + 1) * 100 + d.tm_mday));
    }
    return days;
}

// A minute file for every minute of the days (the search reads names only).
void BuildTree(const std::string& root, const std::vector<uint32_t>& days) {
    for (uint32_t day : days) {
        for (int hour = 0; hour < 24; ++hour) {
            char folder[96];
            // The root is joined without a separator, so it must end in a slash.
            std::snprintf(folder, sizeof folder, "%sXBRQ%08x/%u/%u%02d/", root.c_str(), kCamera, day, day,
                          hour);
            std::filesystem::create_directories(folder);
            for (int minute = 0; minute < 60; ++minute) {
                char name[160];
                // Fourteen digits and the extension, 18 characters in all, which is what RunWalk
                // tests for: 09:30 on the first day is 20240101093000.bin.
                std::snprintf(name, sizeof name, "%s%u%02d%02d00.bin", folder, day, hour, minute);
                // The temporary stream creates the file and closes it at once, leaving it empty.
                std::ofstream{name};
            }
        }
    }
}

// Each callback adds one to the same total, so a waiter needs only the number of requests posted
// so far, whatever their kind. The days and hours gathered here are the work list for the next
// level of requests.
struct Answers : ISearchSink {
    void OnSearchCamera(ISearch*, const uint8_t*) override { ++answers; }
    void OnSearchDay(ISearch*, const uint8_t* r) override {
        ++answers;
        const uint32_t n = zplat::LoadLE32(r + 4);
        for (uint32_t i = 0; i < n; ++i) {
            // The count is at offset 4 and the four-byte keys start at 8, so the third key is read
            // at 16.
            days.push_back(zplat::LoadLE32(r + 8 + 4 * i));
        }
    }
    void OnSearchHour(ISearch*, uint32_t day, const uint8_t* r) override {
        ++answers;
        for (int h = 0; h < 24; ++h) {
            // One byte per hour from offset 4, of which only bit 0 matters: 3 keeps the hour, 2
            // does not.
            if (r[4 + h] & 1) {
                hours.push_back({day, h});
            }
        }
    }
    void OnSearchMinu(ISearch*, uint32_t, int32_t, const uint8_t* r) override {
        ++answers;
        for (int m = 0; m < 60; ++m) {
            minutes += r[4 + m] & 1;
        }
    }
    void OnSearchSize(ISearch*, uint32_t, const uint8_t*) override { ++answers; }
    void OnSearchTime(ISearch*, const uint8_t*) override { ++answers; }
    void OnSearchError(ISearch*, const QSTErrorInfo*) override {
        // An error counts as an answer too, but the flag ends the wait and turns its result false.
        ++answers;
        failed = true;
    }
    std::vector<uint32_t> days;
    std::vector<std::pair<uint32_t, int>> hours;
    long minutes = 0;
    long answers = 0;
    bool failed = false;
};

// The count is the running total since the sink was made, not the number of answers still due.
bool WaitFor(Answers& a, long count, double deadline) {
    bench::PumpUntil([&] { return a.answers >= count || a.failed; }, deadline);
    return a.answers >= count && !a.failed;
}

// Every minute of the first `dayCount` days; false when the answers miss any.
bool RunOurs(const std::wstring& root, size_t dayCount, bool pipelined, bench::Sample& sample) {
    Answers a;
    const double wall = bench::Now();
    const double cpu = bench::ProcessCpu();
    const double deadline = wall + kTimeoutSeconds;
    ISearch* searcher = QST_CreateISearch(&a);
    const wchar_t* roots[] = {root.c_str()};
    bool ok = searcher && searcher->SetSearchPath(roots, 1) && searcher->SearchDay(kCamera) &&
              WaitFor(a, 1, deadline);
    // Cuts the list to the first days and, thanks to the minimum, never pads it with zero keys
    // when fewer came back.
    a.days.resize(std::min(a.days.size(), dayCount));
    long expected = a.answers;
    for (uint32_t day : a.days) {
        ok = ok && searcher->SearchHour(kCamera, day, 0);
        // One day takes 1 day, 1 hour and 24 minute requests, so 26 answers; 100 days take 1 + 100
        // + 2400 = 2501.
        ++expected;
        ok = ok && (pipelined || WaitFor(a, expected, deadline));
    }
    // In pipelined mode this is the only wait for the hour answers. The loop below walks the hours
    // list, which those answers append to, so they must all be in first.
    ok = ok && WaitFor(a, expected, deadline);
    for (const auto& [day, hour] : a.hours) {
        ok = ok && searcher->SearchMinu(kCamera, day, hour, 0);
        ++expected;
        ok = ok && (pipelined || WaitFor(a, expected, deadline));
    }
    ok = ok && WaitFor(a, expected, deadline);
    // Deleted while the sink it was given still exists, and before the clocks are read, so
    // creation and teardown are both part of the measured time.
    QST_DelISearch(searcher);
    sample = {bench::Now() - wall, bench::ProcessCpu() - cpu, double(a.minutes)};
    return ok && a.minutes == long(dayCount) * 1440;
}

// Directory order is unspecified, hence the sort, whose cost falls within the walk's time. A
// folder that cannot be opened throws.
std::vector<std::string> Sorted(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool RunWalk(const std::string& root, size_t dayCount, bench::Sample& sample) {
    const double wall = bench::Now();
    const double cpu = bench::ProcessCpu();
    char camera[16];
    std::snprintf(camera, sizeof camera, "XBRQ%08x", kCamera);
    const std::filesystem::path base = std::filesystem::path(root) / camera;
    std::vector<std::string> days = Sorted(base);
    // Day names are eight digits each, so text order is date order and the earliest days are kept.
    days.resize(std::min(days.size(), dayCount));
    long minutes = 0;
    for (const std::string& day : days) {
        for (const std::string& hour : Sorted(base / day)) {
            for (const std::string& name : Sorted(base / day / hour)) {
                // The length test comes first because compare throws when the name is shorter than
                // 14 characters.
                minutes += name.size() == 18 && name.compare(14, 4, ".bin") == 0;
            }
        }
    }
    sample = {bench::Now() - wall, bench::ProcessCpu() - cpu, double(minutes)};
    return minutes == long(dayCount) * 1440;
}

// One day's minutes asked of the command-line tool (a process of its own, as scripts run it)
// against `find` listing the same day's folder: both start a process and read one day.
bool RunDayCommands(const std::string& root, uint32_t day, std::vector<bench::Sample>& toolRuns,
                    std::vector<bench::Sample>& findRuns) {
    // The tool is looked for beside the running benchmark's own executable, whatever the current
    // folder is.
    const std::string tool =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "storvexctl").string();
    char folder[32];
    std::snprintf(folder, sizeof folder, "XBRQ%08x/%u", kCamera, day);
    constexpr int kRuns = 9;
    toolRuns.assign(kRuns, {});
    findRuns.assign(kRuns, {});
    for (int run = 0; run < kRuns; ++run) {
        if (!bench::RunProgram({tool, "search", "--root", root, "--camera", std::to_string(kCamera), "--day",
                                std::to_string(day)},
                               toolRuns[size_t(run)]) ||
            !bench::RunProgram({"find", root + folder}, findRuns[size_t(run)])) {
            return false;
        }
    }
    for (std::vector<bench::Sample>* runs : {&toolRuns, &findRuns}) {
        for (bench::Sample& run : *runs) {
            // Each run is one search, so the per-unit figures are per search.
            run.amount = 1;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = bench::ShortMode(argc, argv);
    const std::vector<size_t> spans = quick ? std::vector<size_t>{1} : std::vector<size_t>{1, 10, 100};
    QST_InitQSTModule();
    std::printf("storvex-search: every minute of the days, median of 3 interleaved runs\n");
    double ratio = 0;
    double dayRatio = 0;
    bool ok = true;
    for (size_t days : spans) {
        // A store of exactly these days, so that ours and the walk see the same tree.
        // A folder of this process alone: two runs at once (two builds' tests) must not share one.
        const std::string root = "/dev/shm/storvex-search-bench-" + std::to_string(getpid()) + "/";
        std::filesystem::remove_all(root);
        BuildTree(root, Days(int(days)));
        const std::wstring wroot = Utf8ToWide(root);
        std::vector<bench::Sample> sequential(3), pipelined(3), walk(3);
        for (int run = 0; ok && run < 3; ++run) {
            ok = RunOurs(wroot, days, false, sequential[size_t(run)]) &&
                 RunOurs(wroot, days, true, pipelined[size_t(run)]) && RunWalk(root, days, walk[size_t(run)]);
        }
        // Asked only on the last, largest span: in a full run, one day out of 100.
        if (ok && days == spans.back()) {
            std::vector<bench::Sample> tool, find;
            ok = RunDayCommands(root, Days(1)[0], tool, find);
            if (ok) {
                bench::PrintPair("one day of " + std::to_string(days) + ", storvexctl against find", "search",
                                 tool, find);
                dayRatio = bench::MedianOf(tool).seconds / std::max(bench::MedianOf(find).seconds, 1e-9);
            }
        }
        // Removed before the check below, so a failed run leaves no tree in memory either.
        std::filesystem::remove_all(root);
        if (!ok) {
            std::fprintf(stderr, "storvex-search: the answers missed minutes of %zu days\n", days);
            break;
        }
        const bench::Sample w = bench::MedianOf(walk);
        const std::string label = std::to_string(days) + (days == 1 ? " day" : " days");
        bench::PrintPair(label + ", sequential", "minute", sequential, walk);
        bench::PrintPair(label + ", pipelined", "minute", pipelined, walk);
        const bench::Sample p = bench::MedianOf(pipelined);
        // Keeps the worst span's ratio, taken from elapsed time rather than CPU; the floor avoids
        // dividing by zero.
        ratio = std::max(ratio, p.seconds / std::max(w.seconds, 1e-9));
    }
    QST_UninitQSTModule();
    if (!ok) {
        return 1;
    }
    bench::PrintRatio("minutes", ratio, 3.0, true);
    bench::PrintRatio("day-command", dayRatio, 3.0, true);
    return 0;
}
