// live-app: the program Optivra run headless by optivra-shot against a simserver process, showing
// live CIF cameras (25 fps, every camera but the last MPEG-4, the last H.264) in a layout of as
// many windows: 16 cameras in layout 16, then 64 in layout 64. Figures over the run: the program's
// CPU per picture its video windows paint against one `ffmpeg -threads 1` decoding the same clips
// (CPU per frame), the resident memory sampled every half second, and the busiest thread. Every
// window's picture must move. One ratio line per measure.
// live-app [--short | --seconds S] [--ffmpeg PATH] [--dir FOLDER]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/common/bench.h"
#include "tools/simserver/SimMedia.h"
#include "tools/simserver/SimServer.h"

extern char** environ;

namespace {

constexpr int kFps = 25;
// Bounds the server's start, the login and the opening of every camera.
constexpr double kStartSeconds = 180;

// A program beside this one whose standard output is read line by line; its standard error goes
// to a file. Ended with SIGTERM on destruction.
class Child {
public:
    bool Start(std::vector<std::string> args, const std::string& errors) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const bool spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        m_out = out[0];
        if (!spawned)
            m_pid = -1;
        return spawned;
    }
    ~Child() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            close(m_out);
    }
    pid_t Pid() const { return m_pid; }
    // The next line within `ms` milliseconds: 1, none yet: 0, the output ended: -1.
    int ReadLine(std::string& line, int ms) {
        for (;;) {
            const size_t end = m_pending.find('\n');
            if (end != std::string::npos) {
                line = m_pending.substr(0, end);
                m_pending.erase(0, end + 1);
                return 1;
            }
            pollfd p{m_out, POLLIN, 0};
            if (poll(&p, 1, ms) <= 0)
                return 0;
            char buffer[4096];
            const ssize_t got = read(m_out, buffer, sizeof buffer);
            if (got <= 0)
                return -1;
            m_pending.append(buffer, static_cast<size_t>(got));
            ms = 0;
        }
    }
    // Waits for the end (at most `seconds`, then ends it) and gives its exit status.
    int Wait(double seconds) {
        const double deadline = bench::Now() + seconds;
        int status = 0;
        while (m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == 0) {
            if (bench::Now() > deadline)
                kill(m_pid, SIGTERM);
            std::string ignored;
            if (ReadLine(ignored, 100) < 0)
                poll(nullptr, 0, 10);
        }
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_pending;
};

// utime + stime of a /proc stat file in clock ticks, and the name in it; false when unreadable.
bool ReadStat(const std::string& path, std::string& name, long& ticks) {
    std::ifstream file(path);
    std::string text;
    if (!std::getline(file, text))
        return false;
    const size_t open = text.find('(');
    const size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos)
        return false;
    name = text.substr(open + 1, close - open - 1);
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    // Fields 3..13 come before utime (14) and stime (15).
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14)
            utime = std::atol(field.c_str());
        if (i == 15)
            stime = std::atol(field.c_str());
    }
    ticks = utime + stime;
    return true;
}

struct ThreadTicks {
    std::string name;
    long ticks = 0;
};

std::map<std::string, ThreadTicks> Threads(pid_t pid) {
    std::map<std::string, ThreadTicks> threads;
    std::error_code error;
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        ThreadTicks t;
        if (ReadStat(entry.path().string() + "/stat", t.name, t.ticks))
            threads[entry.path().filename().string()] = t;
    }
    return threads;
}

long RssKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

long ValueOf(const std::string& line, const std::string& name) {
    const size_t at = line.find(" " + name + "=");
    return at == std::string::npos ? -1 : std::atol(line.c_str() + at + name.size() + 2);
}

struct Figures {
    double seconds = 0;
    double cpu = 0;
    long pictures = 0;
    long windows = 0;
    long moving = 0;
    long least = 0;
    long rssMin = 0;
    long rssMax = 0;
    size_t threads = 0;
    std::string busiest;
    double busiestShare = 0;  // of one core
};

// One run of the program with `cameras` cameras in a layout of as many windows, measured over
// `seconds`. False with the program's output on standard error when it did not get there.
bool RunProgram(const std::string& bin, const std::string& work, int cameras, int seconds, Figures& out) {
    Child server;
    if (!server.Start(
            {bin + "/simserver", "--port", "0", "--cameras", std::to_string(cameras), "--transports", "tcp",
             "--audio-camera", "0", "--user", "admin", "--password", "admin"},
            work + "/simserver.err")) {
        std::fprintf(stderr, "live-app: cannot start %s/simserver\n", bin.c_str());
        return false;
    }
    std::string line;
    unsigned port = 0;
    while (port == 0 && server.ReadLine(line, int(kStartSeconds * 1000)) > 0)
        std::sscanf(line.c_str(), "simserver listening on 127.0.0.1:%u", &port);
    if (port == 0 || port > 65535) {
        std::fprintf(stderr, "live-app: simserver did not start\n");
        return false;
    }
    std::vector<std::string> args = {bin + "/optivra-shot",
                                     "--config",
                                     work + "/config-" + std::to_string(cameras),
                                     "--timeout",
                                     std::to_string(int(kStartSeconds)),
                                     "login",
                                     "127.0.0.1:" + std::to_string(port),
                                     "admin",
                                     "admin",
                                     "mode",
                                     "1",
                                     "layout",
                                     std::to_string(cameras)};
    for (int k = 0; k < cameras; ++k)
        args.insert(args.end(), {"open", "camera#" + std::to_string(k), std::to_string(k)});
    args.insert(args.end(), {"wait-video", std::to_string(cameras), std::to_string(int(kStartSeconds)),
                             "frames", std::to_string(seconds), "quit"});
    Child program;
    const std::string errors = work + "/optivra-shot.err";
    if (!program.Start(args, errors)) {
        std::fprintf(stderr, "live-app: cannot start %s/optivra-shot\n", bin.c_str());
        return false;
    }
    const pid_t pid = program.Pid();
    std::string transcript;
    std::string name;
    long startTicks = -1;
    std::map<std::string, ThreadTicks> startThreads;
    double started = 0;
    std::vector<long> rss;
    const double deadline = bench::Now() + kStartSeconds + seconds + 30;
    std::string result;
    while (result.empty() && bench::Now() < deadline) {
        const int got = program.ReadLine(line, 500);
        if (got < 0)
            break;
        if (startTicks >= 0 && got == 0)
            rss.push_back(RssKb(pid));
        if (got <= 0)
            continue;
        transcript += line + "\n";
        if (line == "frames begin") {
            startThreads = Threads(pid);
            ReadStat("/proc/" + std::to_string(pid) + "/stat", name, startTicks);
            started = bench::Now();
        } else if (line.rfind("step ", 0) == 0 && line.find(" frames ") != std::string::npos) {
            result = line;
        } else if (line.find(" fail") != std::string::npos && line.rfind("step ", 0) == 0) {
            break;
        }
    }
    long endTicks = 0;
    const std::map<std::string, ThreadTicks> endThreads = Threads(pid);
    const bool read = ReadStat("/proc/" + std::to_string(pid) + "/stat", name, endTicks);
    const double elapsed = bench::Now() - started;
    const int status = program.Wait(30);
    if (result.find(" frames ok ") == std::string::npos || startTicks < 0 || !read || rss.empty()) {
        std::ifstream log(errors);
        std::fprintf(stderr, "live-app: the program's run did not get through (exit %d):\n%s%s\n", status,
                     transcript.c_str(), std::string(std::istreambuf_iterator<char>(log), {}).c_str());
        return false;
    }
    const double tick = double(sysconf(_SC_CLK_TCK));
    out.seconds = elapsed;
    out.cpu = double(endTicks - startTicks) / tick;
    out.pictures = ValueOf(result, "frames");
    out.windows = ValueOf(result, "windows");
    out.moving = ValueOf(result, "moving");
    out.least = ValueOf(result, "least");
    out.rssMin = *std::min_element(rss.begin(), rss.end());
    out.rssMax = *std::max_element(rss.begin(), rss.end());
    out.threads = endThreads.size();
    for (const auto& [tid, t] : endThreads) {
        const auto before = startThreads.find(tid);
        const long used = t.ticks - (before != startThreads.end() ? before->second.ticks : 0);
        const double share = double(used) / tick / elapsed;
        if (share > out.busiestShare) {
            out.busiestShare = share;
            out.busiest = t.name;
        }
    }
    return true;
}

// CPU seconds per frame of one `ffmpeg -threads 1` decoding the frames in the file to the null
// muxer; negative when it cannot run. Its messages go to `errors`.
double FFmpegPerFrame(const std::string& ffmpeg, const std::string& path, const std::string& format,
                      int frames, const std::string& errors) {
    std::vector<std::string> args = {ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-threads",
                                     "1",    "-f",           format,      "-i",    path,       "-map",
                                     "0:v",  "-threads",     "1",         "-f",    "null",     "-"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    const bool spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (!spawned || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return cpu / double(frames);
}

// The clip the server sends for that codec, played in a loop to at least `frames` frames, as one
// file; the frames written in `written`. False when it cannot.
bool WriteClip(const std::string& codec, const std::string& path, int frames, int& written) {
    const SimServer::SimOptions server;
    SimServer::SimVideoClip clip;
    std::string error;
    if (!SimServer::EncodeClip(codec, server.width, server.height, server.fps,
                               server.fps * server.clipSeconds, server.seed, clip, error) ||
        clip.frames.empty()) {
        std::fprintf(stderr, "live-app: cannot encode a %s clip: %s\n", codec.c_str(), error.c_str());
        return false;
    }
    std::ofstream file(path, std::ios::binary);
    for (written = 0; written < frames;) {
        for (const SimServer::SimVideoFrame& f : clip.frames) {
            file.write(reinterpret_cast<const char*>(f.data.data()),
                       static_cast<std::streamsize>(f.data.size()));
            ++written;
        }
    }
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    bench::FFmpegOptions options;
    options.seconds = 60;
    if (!bench::ParseFFmpegOptions(argc, argv, "live-app", 3600, options))
        return 2;
    const bool quick = options.quick;
    int seconds = options.seconds;
    const std::string& ffmpeg = options.ffmpeg;
    const std::string& dir = options.dir;
    char self[PATH_MAX] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return 1;
    const std::string bin = std::filesystem::path(self).parent_path().string();
    const std::string work = dir + "/live-app-" + std::to_string(getpid());
    std::filesystem::create_directories(work);
    // CI's short run: 4 cameras for 2 seconds, to keep the program building and running.
    const std::vector<int> counts = quick ? std::vector<int>{4} : std::vector<int>{16, 64};
    if (quick)
        seconds = 2;

    const int baselineFrames = quick ? 250 : 2500;
    int mpeg4Frames = 0;
    int h264Frames = 0;
    const std::string errors = work + "/ffmpeg.err";
    const bool clips = WriteClip("mpeg4", work + "/clip.m4v", baselineFrames, mpeg4Frames) &&
                       WriteClip("h264", work + "/clip.h264", baselineFrames, h264Frames);
    const double mpeg4 = clips ? FFmpegPerFrame(ffmpeg, work + "/clip.m4v", "m4v", mpeg4Frames, errors) : -1;
    const double h264 = clips ? FFmpegPerFrame(ffmpeg, work + "/clip.h264", "h264", h264Frames, errors) : -1;
    if (mpeg4 <= 0 || h264 <= 0) {
        std::ifstream log(errors);
        std::fprintf(stderr, "live-app: %s did not decode the clips\n%s", ffmpeg.c_str(),
                     std::string(std::istreambuf_iterator<char>(log), {}).c_str());
        std::filesystem::remove_all(work);
        return 1;
    }
    std::printf(
        "live-app: %d s per run; ffmpeg -threads 1 decodes a CIF frame in %.0f us (MPEG-4), %.0f us "
        "(H.264)\n",
        seconds, mpeg4 * 1e6, h264 * 1e6);
    std::fflush(stdout);
    bool ran = true;
    for (const int cameras : counts) {
        Figures f;
        if (!RunProgram(bin, work, cameras, seconds, f)) {
            ran = false;
            break;
        }
        // The server's mix: every camera but the last sends MPEG-4.
        const double baseline = ((cameras - 1) * mpeg4 + h264) / cameras;
        const double perPicture = f.pictures > 0 ? f.cpu / double(f.pictures) : 0;
        const double swing = f.rssMin > 0 ? double(f.rssMax - f.rssMin) / double(f.rssMin) : 0;
        std::printf(
            "%d cameras, layout %d: %.1f pictures/s of %d (fewest in one window %.1f/s), %.1f %% of a core, "
            "%.0f us CPU per picture against %.0f us; RSS %.0f-%.0f MB; %zu threads, busiest %s %.0f %% of a "
            "core; %ld of %ld windows moving\n",
            cameras, cameras, double(f.pictures) / f.seconds, cameras * kFps, double(f.least) / f.seconds,
            f.cpu / f.seconds * 100, perPicture * 1e6, baseline * 1e6, double(f.rssMin) / 1024,
            double(f.rssMax) / 1024, f.threads, f.busiest.c_str(), f.busiestShare * 100, f.moving, f.windows);
        const std::string tag = std::to_string(cameras);
        bench::PrintRatio("cpu-" + tag, perPicture / baseline, 1.3, true);
        bench::PrintRatio("rss-swing-" + tag, swing, 0.2, true);
        bench::PrintRatio("busiest-thread-" + tag, f.busiestShare, 0.9, true);
        bench::PrintRatio("moving-" + tag, f.windows > 0 ? double(f.moving) / double(cameras) : 0, 1, false);
        std::fflush(stdout);
    }
    std::filesystem::remove_all(work);
    return ran ? 0 : 1;
}
