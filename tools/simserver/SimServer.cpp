/*
 * Runs the simulated server on a thread of its own. Start checks the options, encodes the clips
 * and hands them to a new engine, then waits until the thread reports its port or a failure. The
 * thread then stays in the network event loop until Stop posts it a quit message and joins it.
 * Opening and shutting down the engine both happen on that thread.
 */
#include "tools/simserver/SimServer.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "network/NetworkInterface.h"
#include "platform/thread.h"
#include "platform/winmsg.h"
#include "serverconn/CameraSerial.h"
#include "tools/simserver/SimEngine.h"

namespace SimServer {

CSimServer::CSimServer(SimOptions options) : m_options(std::move(options)) {}

CSimServer::~CSimServer() {
    Stop();
}

std::string CSimServer::CameraSerial(int n) {
    // The id comes from characters 6 to 12; the number's last digits vary there.
    char serial[32];
    // The prefix fills characters 0 to 5, so the seven digits are exactly 6 to 12: camera 12 is
    // ZSIM000000012.
    snprintf(serial, sizeof(serial), "ZSIM00%07d", n);
    return serial;
}

uint32_t CSimServer::CameraId(int n) {
    return ServerConn::CameraSerialToID(CameraSerial(n));
}

bool CSimServer::Start(std::string& error) {
    if (m_thread.joinable()) {
        error = "already running";
        return false;
    }
    const SimOptions& o = m_options;
    // TCP or UDP must be offered; the web tunnel alone is not enough.
    if (o.cameras < 1 || o.cameras > 999 || o.groups < 0 || o.groups > 255 || o.fps < 1 || o.fps > 60 ||
        o.width < 16 || o.height < 16 || o.width > 1920 || o.height > 1088 || o.clipSeconds < 1 ||
        o.clipSeconds > 10 || o.lossPercent < 0 || o.lossPercent > 100 || o.latencyMs < 0 ||
        o.latencyMs > 10000 || o.kbps < 0 || o.kbps > 20000 || (!o.offerTcp && !o.offerUdp)) {
        error = "option out of range";
        return false;
    }
    // Every camera but the last shows the chosen codec; with more than one camera the last shows
    // H.264 when the installed encoder has it, so both probes of the client get exercised.
    std::vector<SimVideoClip> clips(1);
    if (!EncodeClip(o.codec, o.width, o.height, o.fps, o.fps * o.clipSeconds, o.seed, clips[0], error,
                    o.kbps)) {
        return false;
    }
    if (o.cameras > 1 && o.codec != "h264") {
        SimVideoClip h264;
        // The second clip is optional: when it fails, its reason is dropped and Start goes on with
        // the first.
        std::string ignored;
        if (EncodeClip("h264", o.width, o.height, o.fps, o.fps * o.clipSeconds, o.seed, h264, ignored,
                       o.kbps)) {
            clips.push_back(std::move(h264));
        }
    }
    // The engine must exist before the thread starts, since the thread uses it at once.
    m_engine = std::make_unique<CSimEngine>(m_options, std::move(clips));

    std::mutex lock;
    std::condition_variable started;
    bool ready = false;
    std::string threadError;
    m_thread = std::thread([&, this] {
        // Set before ready, so Stop has a valid target once Start has returned.
        m_threadId = GetCurrentThreadId();
        NetworkInit();
        const int port = m_engine->Open();
        {
            std::lock_guard<std::mutex> guard(lock);
            if (port < 0) {
                threadError = "cannot listen on " + m_options.listenAddress + ":" +
                              std::to_string(m_options.port) +
                              (m_options.offerHttp ? " and port 80 for the web tunnel" : "");
            } else {
                m_port = static_cast<uint16_t>(port);
                m_mediaPort = m_engine->MediaPort();
            }
            ready = true;
        }
        started.notify_one();
        if (port >= 0) {
            NetworkRunEventLoop();
        }
        // Also runs when Open failed, so both paths undo NetworkInit on the thread that called it.
        m_engine->Shutdown();
        NetworkFini();
    });
    std::unique_lock<std::mutex> guard(lock);
    started.wait(guard, [&] { return ready; });
    if (!threadError.empty()) {
        guard.unlock();
        // The join leaves m_thread empty, so Start can be tried again and the destructor has
        // nothing to stop.
        m_thread.join();
        error = threadError;
        return false;
    }
    return true;
}

void CSimServer::Stop() {
    // Not joinable means never started or already stopped. Don't call this from the server thread,
    // for example out of ptzLog: a thread cannot join itself.
    if (m_thread.joinable()) {
        PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
        m_thread.join();
    }
}

}  // namespace SimServer
