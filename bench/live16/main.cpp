// live16: one client receiving the live video of 16 cameras of a simserver process over TCP, against
// a raw receiver of the same frames (a length word and the media packet) from 16 loopback TCP
// sockets, sent at the same pace. Figures: frames a second and the CPU per frame of the receiving
// side (the whole client process; the raw receiver's thread). The ratio is ours over raw.
// live16 [--short]
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "bench/common/bench.h"
#include "network/NetworkInterface.h"
#include "platform/winmsg.h"
#include "serverman/ServerManInst.h"
#include "serverman/camera/CameraManage.h"
#include "serverman/media/MediaManage.h"
#include "serverman/server/ServerManage.h"
#include "serverman/server/ServerItem.h"
#include "tools/simserver/SimMedia.h"
#include "tools/simserver/SimServer.h"

extern char** environ;

namespace {

constexpr int kCameras = 16;
constexpr int kFps = 25;
constexpr int kWidth = 352;
constexpr int kHeight = 288;
// Media type of a live stream.
constexpr uint32_t kMediaLive = 17;
// Bounds the login and the start of every stream.
constexpr double kStartSeconds = 20;

// The simserver program beside this one, with 16 cameras offering TCP only; stopped on destruction.
class SimProcess {
public:
    bool Start() {
        char self[PATH_MAX] = {};
        if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
            return false;
        }
        std::string program = self;
        program = program.substr(0, program.rfind('/') + 1) + "simserver";
        int out[2];
        if (pipe(out) != 0) {
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args = {
            program, "--port",         "0", "--cameras", std::to_string(kCameras), "--transports",
            "tcp",   "--audio-camera", "0"};
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        const bool spawned = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (!spawned) {
            m_pid = -1;
            close(out[0]);
            return false;
        }
        // The first line names the port; the clips are encoded before it.
        std::string line;
        char c = 0;
        pollfd p{out[0], POLLIN, 0};
        const double deadline = bench::Now() + kStartSeconds;
        while (line.find('\n') == std::string::npos && bench::Now() < deadline && poll(&p, 1, 100) >= 0) {
            if ((p.revents & (POLLIN | POLLHUP)) != 0) {
                if (read(out[0], &c, 1) != 1) {
                    break;
                }
                line += c;
            }
        }
        // The pipe stays open while the server runs: it may write more.
        m_out = out[0];
        unsigned port = 0;
        if (sscanf(line.c_str(), "simserver listening on 127.0.0.1:%u", &port) != 1 || port == 0 ||
            port > 65535) {
            return false;
        }
        m_port = uint16_t(port);
        return true;
    }
    ~SimProcess() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0) {
            close(m_out);
        }
    }
    uint16_t Port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    uint16_t m_port = 0;
};

// Counts each camera's video frames as the server tree delivers them.
struct FrameCounter : ServerMan::IMediaManageSink {
    void OnMediaResetBuffer(uint32_t) override {}
    void OnMediaData(uint32_t key, const ServerMan::MediaFrameRecord* frame) override {
        if (frame->frameBlock == nullptr || frame->frameBlockLength == 0) {
            return;
        }
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == key) {
                ++frames[i];
                ++total;
            }
        }
    }
    std::vector<uint32_t> keys;
    std::vector<uint64_t> frames;
    uint64_t total = 0;
};

// The client logs in, opens every camera's live stream, waits for a frame of each, then counts
// frames for `seconds`. False when it does not get that far.
bool Ours(uint16_t port, double seconds, bench::Sample& out) {
    using namespace ServerMan;
    IServerManInst* inst = CreateServerManInst();
    FrameCounter counter;
    IServerManageEx* servers = inst->GetServerManage();
    IMediaManageEx* media = inst->GetMediaManage();
    media->Register(&counter);
    const ServerLoginParam login{L"127.0.0.1", port, L"admin", L"admin"};
    const uint32_t server = servers->Login(&login, 0);
    double deadline = bench::Now() + kStartSeconds;
    while (server != 0 && bench::Now() < deadline &&
           (servers->GetServerState(server) != kServerConnected ||
            !servers->IsServerCameraListReceived(server) || counter.keys.size() < size_t(kCameras))) {
        bench::PumpFor(10);
        counter.keys.clear();
        for (int n = 1; n <= kCameras; ++n) {
            const uint32_t key =
                inst->GetCameraManage()->GetCameraKeyFromIDEx(SimServer::CSimServer::CameraId(n), server);
            if (key != 0) {
                counter.keys.push_back(key);
            }
        }
    }
    counter.frames.assign(counter.keys.size(), 0);
    bool ok = counter.keys.size() == size_t(kCameras);
    for (uint32_t key : counter.keys) {
        ok = ok && media->AddMediaCamera(key, kMediaLive) && media->GetRealTime()->StartRealTimeEx(key, 1);
    }
    ok = ok && bench::PumpUntil(
                   [&] { return std::count(counter.frames.begin(), counter.frames.end(), uint64_t(0)) == 0; },
                   deadline);
    const uint64_t before = counter.total;
    const double cpu = bench::ProcessCpu();
    const double wall = bench::Now();
    while (ok && bench::Now() - wall < seconds) {
        bench::PumpFor(int((seconds - (bench::Now() - wall)) * 1000) + 1);
    }
    out = {bench::Now() - wall, bench::ProcessCpu() - cpu, double(counter.total - before)};
    media->Unregister(&counter);
    ReleaseServerManInst(inst);
    return ok;
}

// One message per frame as the raw sender sends it: a length word, then the media packet the
// server sends (a 20-byte header and the frame).
std::vector<std::vector<uint8_t>> RawMessages(const SimServer::SimVideoClip& clip) {
    std::vector<std::vector<uint8_t>> messages;
    for (const SimServer::SimVideoFrame& f : clip.frames) {
        const uint32_t length = uint32_t(20 + f.data.size());
        std::vector<uint8_t> m(4 + 20, 0);
        std::memcpy(m.data(), &length, 4);
        m.insert(m.end(), f.data.begin(), f.data.end());
        messages.push_back(std::move(m));
    }
    return messages;
}

// The raw sender: 16 connections, each sending its frames at the cameras' rate from a 10 ms tick,
// as the server does, until `stop`.
void RawSend(int listener, const std::vector<std::vector<uint8_t>>* clips[2], const std::atomic<bool>& stop) {
    std::vector<int> fds;
    for (int n = 0; n < kCameras; ++n) {
        const int fd = accept(listener, nullptr, nullptr);
        if (fd < 0) {
            break;
        }
        fds.push_back(fd);
    }
    const double start = bench::Now();
    std::vector<uint64_t> sent(fds.size(), 0);
    while (!stop) {
        const uint64_t due = uint64_t((bench::Now() - start) * kFps) + 1;
        for (size_t n = 0; n < fds.size(); ++n) {
            // The last camera plays the second clip, as the server's does.
            const auto& messages = *clips[n + 1 == size_t(kCameras) ? 1 : 0];
            for (; sent[n] < due; ++sent[n]) {
                const std::vector<uint8_t>& m = messages[sent[n] % messages.size()];
                if (send(fds[n], m.data(), m.size(), MSG_NOSIGNAL) != ssize_t(m.size())) {
                    sent[n] = due;
                }
            }
        }
        const timespec tick{0, 10 * 1000 * 1000};
        nanosleep(&tick, nullptr);
    }
    for (int fd : fds) {
        close(fd);
    }
}

// The raw receiver: reads every socket as it becomes readable and counts the frames by their
// length words, for `seconds` on its own thread.
bool Raw(const std::vector<std::vector<uint8_t>>* clips[2], double seconds, bench::Sample& out) {
    sockaddr_in addr{};
    const int listener = bench::ListenLoopback(kCameras, addr);
    if (listener < 0) {
        return false;
    }
    std::atomic<bool> stop{false};
    std::thread sender(RawSend, listener, clips, std::cref(stop));
    struct Stream {
        int fd = -1;
        uint32_t header = 0;  // bytes of the length word read
        uint8_t word[4] = {};
        uint64_t left = 0;  // bytes of the frame still to come
    };
    std::vector<Stream> streams(kCameras);
    const int poller = epoll_create1(EPOLL_CLOEXEC);
    bool ok = poller >= 0;
    for (size_t n = 0; n < streams.size() && ok; ++n) {
        streams[n].fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        connect(streams[n].fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        epoll_event e{};
        e.events = EPOLLIN;
        e.data.u64 = n;
        ok = epoll_ctl(poller, EPOLL_CTL_ADD, streams[n].fd, &e) == 0;
    }
    std::vector<uint8_t> buffer(65536);
    uint64_t frames = 0;
    const double cpu = bench::ThreadCpu();
    const double wall = bench::Now();
    while (ok && bench::Now() - wall < seconds) {
        epoll_event events[kCameras];
        const int ready =
            epoll_wait(poller, events, kCameras, int((seconds - (bench::Now() - wall)) * 1000) + 1);
        for (int i = 0; i < ready; ++i) {
            Stream& s = streams[events[i].data.u64];
            for (ssize_t n = recv(s.fd, buffer.data(), buffer.size(), 0); n > 0;
                 n = recv(s.fd, buffer.data(), buffer.size(), 0)) {
                for (ssize_t at = 0; at < n;) {
                    if (s.left > 0) {
                        const uint64_t take = std::min<uint64_t>(s.left, uint64_t(n - at));
                        s.left -= take;
                        at += ssize_t(take);
                        frames += s.left == 0 ? 1 : 0;
                        continue;
                    }
                    s.word[s.header++] = buffer[size_t(at++)];
                    if (s.header == 4) {
                        std::memcpy(&s.left, s.word, 4);
                        s.header = 0;
                    }
                }
            }
        }
    }
    out = {bench::Now() - wall, bench::ThreadCpu() - cpu, double(frames)};
    stop = true;
    for (Stream& s : streams) {
        if (s.fd >= 0) {
            shutdown(s.fd, SHUT_RDWR);
        }
    }
    shutdown(listener, SHUT_RDWR);
    sender.join();
    for (Stream& s : streams) {
        if (s.fd >= 0) {
            close(s.fd);
        }
    }
    if (poller >= 0) {
        close(poller);
    }
    close(listener);
    return ok && frames > 0;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = bench::ShortMode(argc, argv);
    const double seconds = quick ? 1 : 20;
    // The frames the server's cameras play: its MPEG-4 clip, and its H.264 clip on the last camera.
    const SimServer::SimOptions options;
    SimServer::SimVideoClip mpeg4, h264;
    std::string error;
    if (!SimServer::EncodeClip("mpeg4", kWidth, kHeight, kFps, kFps * options.clipSeconds, options.seed,
                               mpeg4, error)) {
        std::fprintf(stderr, "live16: %s\n", error.c_str());
        return 1;
    }
    if (!SimServer::EncodeClip("h264", kWidth, kHeight, kFps, kFps * options.clipSeconds, options.seed, h264,
                               error)) {
        h264 = mpeg4;
    }
    const std::vector<std::vector<uint8_t>> rawMpeg4 = RawMessages(mpeg4), rawH264 = RawMessages(h264);
    const std::vector<std::vector<uint8_t>>* clips[2] = {&rawMpeg4, &rawH264};
    SimProcess server;
    if (!server.Start()) {
        std::fprintf(stderr, "live16: simserver did not start\n");
        return 1;
    }
    std::printf("live16: %d cameras at %d fps, %.0f s per run, median of 3 interleaved runs\n", kCameras,
                kFps, seconds);
    std::vector<bench::Sample> ours, raw;
    NetworkInit();
    for (int run = 0; run < 3; ++run) {
        bench::Sample a, b;
        if (!Ours(server.Port(), seconds, a) || !Raw(clips, seconds, b)) {
            std::fprintf(stderr, "live16: a run did not receive every stream\n");
            NetworkFini();
            return 1;
        }
        ours.push_back(a);
        raw.push_back(b);
    }
    NetworkFini();
    const bench::Sample o = bench::MedianOf(ours), r = bench::MedianOf(raw);
    bench::PrintPair("receive", "frame", ours, raw);
    bench::PrintRatio(o.CpuPer() / std::max(r.CpuPer(), 1e-12), 2, true);
    return 0;
}
