// live-app: the program Optivra run headless by optivra-shot against a simserver process, showing
// live CIF cameras (25 fps, every camera but the last MPEG-4, the last H.264) in a layout of as
// many windows: 16 cameras in layout 16, then 64 in layout 64. Figures over the run: the whole
// process's CPU (every thread) per picture its video windows paint, against `ffmpeg -threads 1`
// decoding the same clips, and decoding and scaling them bilinearly to the windows' size in BGRA
// (CPU per frame, measured in the same round, ffmpeg's start-up left out); the wake-ups of all
// its threads per painted picture, the resident memory sampled every half second, and the
// busiest thread. Every window's picture must move. Three rounds per layout (one with --short);
// medians with their spread. One ratio line per measure. For reference, not a measure: libavcodec
// alone decoding the same cameras as they arrive live, which no live client decodes for less, and
// the same decoding flat out.
// live-app [--short | --seconds S] [--ffmpeg PATH] [--dir FOLDER]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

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
    long wakeups = 0;  // voluntary context switches: the thread slept and was woken
};

std::map<std::string, ThreadTicks> Threads(pid_t pid) {
    std::map<std::string, ThreadTicks> threads;
    std::error_code error;
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        ThreadTicks t;
        if (ReadStat(entry.path().string() + "/stat", t.name, t.ticks)) {
            t.wakeups = bench::StatusValue(entry.path().string() + "/status", "voluntary_ctxt_switches");
            threads[entry.path().filename().string()] = t;
        }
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
    long tileWidth = 0;
    long tileHeight = 0;
    long wakeups = 0;  // of the threads alive at the end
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
    const size_t tile = result.find(" tile=");
    if (tile == std::string::npos ||
        std::sscanf(result.c_str() + tile + 6, "%ldx%ld", &out.tileWidth, &out.tileHeight) != 2) {
        std::fprintf(stderr, "live-app: the program did not give its windows' size: %s\n", result.c_str());
        return false;
    }
    out.rssMin = *std::min_element(rss.begin(), rss.end());
    out.rssMax = *std::max_element(rss.begin(), rss.end());
    out.threads = endThreads.size();
    for (const auto& [tid, t] : endThreads) {
        const auto before = startThreads.find(tid);
        const long used = t.ticks - (before != startThreads.end() ? before->second.ticks : 0);
        out.wakeups += t.wakeups - (before != startThreads.end() ? before->second.wakeups : 0);
        const double share = double(used) / tick / elapsed;
        if (share > out.busiestShare) {
            out.busiestShare = share;
            out.busiest = t.name;
        }
    }
    return true;
}

// The frames of a clip: whole runs carry ffmpeg's start-up, which a run over the first
// kStartupFrames alone measures and which is then taken off.
constexpr int kStartupFrames = 25;

// CPU seconds per frame of `ffmpeg -threads 1` decoding the file's frames into the null muxer,
// with `scale` ("WxH") also scaling each bilinearly to that size in BGRA; negative when it cannot run.
double FFmpegPerFrame(const std::string& ffmpeg, const std::string& path, const std::string& format,
                      int frames, const std::string& scale) {
    auto run = [&](int count, bench::Sample& sample) {
        std::vector<std::string> args = {ffmpeg,
                                         "-hide_banner",
                                         "-loglevel",
                                         "error",
                                         "-nostdin",
                                         "-threads",
                                         "1",
                                         "-f",
                                         format,
                                         "-i",
                                         path,
                                         "-map",
                                         "0:v",
                                         "-threads",
                                         "1",
                                         "-frames:v",
                                         std::to_string(count)};
        if (!scale.empty()) {
            const size_t x = scale.find('x');
            args.insert(args.end(),
                        {"-vf", "scale=" + scale.substr(0, x) + ":" + scale.substr(x + 1) + ":flags=bilinear",
                         "-pix_fmt", "bgra"});
        }
        args.insert(args.end(), {"-f", "null", "-"});
        return bench::RunProgram(std::move(args), sample);
    };
    // The start-up swings by tens of milliseconds from run to run: its median of three is taken off.
    std::vector<double> startups;
    for (int i = 0; i < 3; ++i) {
        bench::Sample startup;
        if (!run(kStartupFrames, startup))
            return -1;
        startups.push_back(startup.cpu);
    }
    const double startup = bench::Median(startups);
    bench::Sample whole;
    if (!run(frames, whole))
        return -1;
    // A run too short to stand out of the start-up's noise (CI's) keeps the start-up in.
    const double decoding = whole.cpu > startup ? whole.cpu - startup : whole.cpu;
    return decoding / double(frames - kStartupFrames);
}

// The clip the server sends for that codec in `clip`, and played in a loop to at least `frames`
// frames, as one file; the frames written in `written`. False when it cannot.
bool WriteClip(const std::string& codec, const std::string& path, int frames, int& written,
               SimServer::SimVideoClip& clip) {
    const SimServer::SimOptions server;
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

// The server's mix: every camera but the last sends MPEG-4; the last, when there are several, H.264.
bool SendsH264(int camera, int cameras) {
    return cameras > 1 && camera + 1 == cameras;
}

// CPU seconds per frame of libavcodec alone, on this thread, decoding the layout's cameras (the
// server's mix) a frame of every camera in turn: live, one turn each frame time and asleep in
// between, as the program's decode thread gathers them; or flat out, the same turns back to back.
// ffmpeg decodes back to back with its code and data warm; a decoder woken 25 times a second finds
// them colder on every frame, and the two figures side by side show what that costs here.
// Negative when it cannot decode.
double DecodePerFrame(const SimServer::SimVideoClip& mpeg4, const SimServer::SimVideoClip& h264, int cameras,
                      int seconds, bool live) {
    struct Camera {
        const SimServer::SimVideoClip* clip = nullptr;
        AVCodecContext* context = nullptr;
    };
    std::vector<Camera> decoders(cameras);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool ok = packet != nullptr && frame != nullptr;
    for (int i = 0; ok && i < cameras; ++i) {
        Camera& camera = decoders[i];
        camera.clip = SendsH264(i, cameras) ? &h264 : &mpeg4;
        const bool h264Kind = camera.clip->kind == SimServer::kKindH264;
        const AVCodec* codec = avcodec_find_decoder(h264Kind ? AV_CODEC_ID_H264 : AV_CODEC_ID_MPEG4);
        camera.context = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
        ok = camera.context != nullptr && !camera.clip->frames.empty();
        if (ok) {
            camera.context->thread_count = 1;
            ok = avcodec_open2(camera.context, codec, nullptr) >= 0;
        }
    }
    long decoded = 0;
    const double cpu = bench::ThreadCpu();
    const auto frameTime = std::chrono::microseconds(1000000 / kFps);
    auto next = std::chrono::steady_clock::now();
    for (long tick = 0; ok && tick < long(seconds) * kFps; ++tick) {
        for (Camera& camera : decoders) {
            // A packet of its own, padded as decoders need, as a demuxer hands them.
            const auto& frames = camera.clip->frames;
            const std::vector<uint8_t>& bytes = frames[size_t(tick) % frames.size()].data;
            ok = av_new_packet(packet, int(bytes.size())) == 0;
            if (ok) {
                std::memcpy(packet->data, bytes.data(), bytes.size());
                ok = avcodec_send_packet(camera.context, packet) >= 0;
                av_packet_unref(packet);
            }
            if (!ok)
                break;
            while (avcodec_receive_frame(camera.context, frame) >= 0) {
                av_frame_unref(frame);
                ++decoded;
            }
        }
        if (live) {
            next += frameTime;
            std::this_thread::sleep_until(next);
        }
    }
    const double spent = bench::ThreadCpu() - cpu;
    for (Camera& camera : decoders)
        avcodec_free_context(&camera.context);
    av_frame_free(&frame);
    av_packet_free(&packet);
    return ok && decoded > 0 ? spent / double(decoded) : -1;
}

// One round of a layout: the program's figures, then ffmpeg's on the same clips at the windows' size.
struct Round {
    Figures program;
    double decode = 0;  // ffmpeg's CPU seconds per frame, the server's mix of codecs
    double scale = 0;   // the same with the bilinear scale to the windows' size
    double live = 0;    // libavcodec's CPU seconds per frame decoding live
    double flat = 0;    // the same decoding flat out
    double PerPicture() const { return program.pictures > 0 ? program.cpu / double(program.pictures) : 0; }
};

// Median of the figure over the rounds, and its lowest and highest.
struct Spread {
    double median = 0, low = 0, high = 0;
};
template <class Figure>
Spread SpreadOf(const std::vector<Round>& rounds, Figure figure) {
    std::vector<double> values;
    for (const Round& r : rounds)
        values.push_back(figure(r));
    return {bench::Median(values), *std::min_element(values.begin(), values.end()),
            *std::max_element(values.begin(), values.end())};
}

}  // namespace

int main(int argc, char** argv) {
    bench::FFmpegOptions options;
    options.seconds = 20;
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
    // CI's short run: 4 cameras for 2 seconds, one round, to keep the program building and running.
    const std::vector<int> counts = quick ? std::vector<int>{4} : std::vector<int>{16, 64};
    const int rounds = quick ? 1 : 3;
    if (quick)
        seconds = 2;

    // Long enough that what is left of the start-up's swing is a few microseconds a frame.
    const int baselineFrames = quick ? 250 : 10000;
    int mpeg4Frames = 0;
    int h264Frames = 0;
    SimServer::SimVideoClip mpeg4Clip, h264Clip;
    if (!WriteClip("mpeg4", work + "/clip.m4v", baselineFrames, mpeg4Frames, mpeg4Clip) ||
        !WriteClip("h264", work + "/clip.h264", baselineFrames, h264Frames, h264Clip)) {
        std::filesystem::remove_all(work);
        return 1;
    }
    std::printf("live-app: %d s per run, %d rounds per layout\n", seconds, rounds);
    std::fflush(stdout);
    bool ran = true;
    for (const int cameras : counts) {
        std::vector<Round> results;
        for (int round = 0; ran && round < rounds; ++round) {
            Round r;
            ran = RunProgram(bin, work, cameras, seconds, r.program);
            const std::string tile =
                std::to_string(r.program.tileWidth) + "x" + std::to_string(r.program.tileHeight);
            auto mix = [&](const std::string& scale) {
                const double mpeg4 = FFmpegPerFrame(ffmpeg, work + "/clip.m4v", "m4v", mpeg4Frames, scale);
                const double h264 = FFmpegPerFrame(ffmpeg, work + "/clip.h264", "h264", h264Frames, scale);
                if (mpeg4 <= 0 || h264 <= 0)
                    return -1.0;
                double total = 0;
                for (int camera = 0; camera < cameras; ++camera)
                    total += SendsH264(camera, cameras) ? h264 : mpeg4;
                return total / cameras;
            };
            if (ran) {
                r.decode = mix("");
                r.scale = mix(tile);
                if (r.decode <= 0 || r.scale <= 0) {
                    std::fprintf(stderr, "live-app: %s did not decode the clips\n", ffmpeg.c_str());
                    ran = false;
                }
            }
            if (ran) {
                r.live = DecodePerFrame(mpeg4Clip, h264Clip, cameras, std::max(1, seconds / 2), true);
                r.flat = DecodePerFrame(mpeg4Clip, h264Clip, cameras, std::max(1, seconds / 2), false);
                if (r.live <= 0 || r.flat <= 0) {
                    std::fprintf(stderr, "live-app: libavcodec did not decode the clips\n");
                    ran = false;
                }
            }
            if (ran) {
                const Figures& f = r.program;
                std::printf(
                    "  %d cameras, round %d: %.1f pictures/s of %d (fewest in one window %.1f/s), %.1f %% of "
                    "a "
                    "core, %.0f us CPU per picture; ffmpeg %.0f us decoding, %.0f us decoding and scaling to "
                    "%s; libavcodec %.0f us decoding live, %.0f us flat out; "
                    "%.2f wake-ups per picture; RSS %.0f-%.0f MB; %zu threads, busiest %s %.0f %% of a core; "
                    "%ld of %ld windows moving\n",
                    cameras, round + 1, double(f.pictures) / f.seconds, cameras * kFps,
                    double(f.least) / f.seconds, f.cpu / f.seconds * 100, r.PerPicture() * 1e6,
                    r.decode * 1e6, r.scale * 1e6, tile.c_str(), r.live * 1e6, r.flat * 1e6,
                    f.pictures > 0 ? double(f.wakeups) / double(f.pictures) : 0, double(f.rssMin) / 1024,
                    double(f.rssMax) / 1024, f.threads, f.busiest.c_str(), f.busiestShare * 100, f.moving,
                    f.windows);
                std::fflush(stdout);
                results.push_back(r);
            }
        }
        if (!ran)
            break;
        const Spread decode = SpreadOf(results, [](const Round& r) { return r.PerPicture() / r.decode; });
        const Spread scale = SpreadOf(results, [](const Round& r) { return r.PerPicture() / r.scale; });
        const Spread wakeups = SpreadOf(results, [](const Round& r) {
            return r.program.pictures > 0 ? double(r.program.wakeups) / double(r.program.pictures) : 0;
        });
        const Spread live = SpreadOf(results, [](const Round& r) { return r.live / r.scale; });
        const Spread flat = SpreadOf(results, [](const Round& r) { return r.flat / r.scale; });
        std::printf(
            "%d cameras, layout %d: CPU per picture %.2fx ffmpeg's decode (%.2f-%.2f), %.2fx its decode and "
            "scale "
            "(%.2f-%.2f); %.2f wake-ups per picture (%.2f-%.2f); libavcodec alone decoding live %.2fx "
            "ffmpeg's decode and scale (%.2f-%.2f), flat out %.2fx (%.2f-%.2f)\n",
            cameras, cameras, decode.median, decode.low, decode.high, scale.median, scale.low, scale.high,
            wakeups.median, wakeups.low, wakeups.high, live.median, live.low, live.high, flat.median, flat.low,
            flat.high);
        const std::string tag = std::to_string(cameras);
        bench::PrintRatio("cpu-" + tag, scale.median, 1.5, true);
        bench::PrintRatio("wakeups-per-picture-" + tag, wakeups.median, 1, true);
        bench::PrintRatio("rss-swing-" + tag,
                          SpreadOf(results,
                                   [](const Round& r) {
                                       const Figures& f = r.program;
                                       return f.rssMin > 0 ? double(f.rssMax - f.rssMin) / double(f.rssMin)
                                                           : 0;
                                   })
                              .high,
                          0.2, true);
        bench::PrintRatio("busiest-thread-" + tag,
                          SpreadOf(results, [](const Round& r) { return r.program.busiestShare; }).high, 0.9,
                          true);
        bench::PrintRatio(
            "moving-" + tag,
            SpreadOf(results,
                     [&](const Round& r) {
                         return r.program.windows > 0 ? double(r.program.moving) / double(cameras) : 0;
                     })
                .low,
            1, false);
        std::fflush(stdout);
    }
    std::filesystem::remove_all(work);
    return ran ? 0 : 1;
}
