#pragma once
// A simulated media server: it accepts command and media connections on loopback, logs users in
// with the challenge and MD5 digest, lists its cameras and serves each camera's live media from
// clips encoded at start-up. It runs on a thread of its own with its own network reactor, so a
// test can start one in-process on an ephemeral port and talk to it from its own thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace SimServer {

struct SimOptions {
    std::string listenAddress = "127.0.0.1";
    uint16_t port = 0;  // 0: an ephemeral port
    // Also a directory server: the directory protocol on `port`, the media server on `mediaPort`.
    bool directory = false;
    // The protocol version the directory states in its reply headers: from 2 clients ask for
    // groups, from 5 for the media servers below it.
    int directoryVersion = 2;
    // The directory lists its media server as a server below it.
    bool listMediaServer = true;
    uint16_t mediaPort = 0;  // 0: an ephemeral port
    // The media server also calls the client's registered listener for each camera it is asked for.
    bool callBack = false;
    // The key that sub-server passwords travel under; empty: the key clients use by default.
    std::string subServerKey;
    // Transports offered on each port number (the client races them).
    bool offerTcp = true;
    bool offerUdp = true;
    bool offerHttp = false;  // TCP through the web tunnel on port 80 (needs the right to bind it)
    int cameras = 4;
    int groups = 2;
    std::string user = "admin";
    std::string password = "admin";
    // A known user whose every login fails with a wrong password.
    std::string wrongPasswordUser = "locked";
    int width = 352;
    int height = 288;
    int fps = 25;
    // The video's bit rate in kbit/s, spent on grain in the pictures; 0: the plain pattern, which
    // takes less than kClipKbps.
    int kbps = 0;
    int clipSeconds = 2;
    std::string codec = "mpeg4";  // of every camera but the last, which uses h264 when it can
    int audioCamera = 1;          // 0: no camera sends audio
    // Every camera sends its MPEG-4 behind a media data header, as the servers do, but this one
    // (1-based; 0: none), which sends the bare stream.
    int bareCamera = 0;
    int latencyMs = 0;    // added before every message the server sends
    int lossPercent = 0;  // share of video frames left out (never key frames)
    // Live frames stamped by a steady capture clock, exactly 1/fps apart, as a camera stamps them,
    // instead of by the wall clock when they are sent.
    bool steadyStamps = false;
    uint32_t seed = 1;
    // Alarm notices on the command connection, in seconds after the event named; 0: never.
    int alarmEvery = 0;     // a log item for camera 1 (class 1, type 1, bits 0x01), once a list is set
    int deviceAlarmAt = 0;  // after login: a hardware alarm, then an analysis alarm of camera 1
    int dropCamera = 0;     // camera number (1-based) the list shows offline from dropAt until 2 dropAt
    int dropAt = 0;         // after login
    // The first this many camera lists of a session come cut short, so the client cannot read them.
    int badCameraLists = 0;
    // Every camera reports a model whose positions the client computes from a dragged rectangle.
    bool positioning = false;
    // Stream channels every camera reports; 0: the cameras have none.
    uint32_t channels = 0;
    // Told each online command a camera receives, as one line (n from 1): "ptz camera=<n> code=<c>
    // pan=<p> tilt=<t>" for a movement, "preset camera=<n> code=<16-21> number=<n> name=<text>" for a
    // preset command, "position camera=<n> mask=<m> pan=<p> tilt=<t> zoom=<z>" for a position set
    // (the mask says which values it sets), "quality camera=<n> bitrate=<b> resolution=<r> fps=<f>"
    // for a live quality, else "online camera=<n> class=<hex> word=<hex>"; called on the server
    // thread. Empty: nothing is told.
    std::function<void(const std::string&)> ptzLog;
};

class CSimEngine;

class CSimServer {
public:
    explicit CSimServer(SimOptions options);
    ~CSimServer();
    CSimServer(const CSimServer&) = delete;
    CSimServer& operator=(const CSimServer&) = delete;

    // Encodes the clips, starts the server thread and waits until it listens. False with a reason
    // when anything fails; nothing keeps running then.
    bool Start(std::string& error);
    // Ends the server thread: every connection is closed. Safe to call twice.
    void Stop();

    uint16_t Port() const { return m_port; }
    uint16_t MediaPort() const { return m_mediaPort; }
    const SimOptions& Options() const { return m_options; }
    // The id the client computes from the serial of camera n (1-based).
    static uint32_t CameraId(int n);
    static std::string CameraSerial(int n);

private:
    void Run(std::string* error, bool* ready);

    SimOptions m_options;
    std::unique_ptr<CSimEngine> m_engine;
    std::thread m_thread;
    uint32_t m_threadId = 0;
    uint16_t m_port = 0;
    uint16_t m_mediaPort = 0;
};

}  // namespace SimServer
