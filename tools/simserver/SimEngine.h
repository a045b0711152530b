#pragma once
// The server's state on its own thread: the acceptor, the sessions of accepted connections, the
// cameras and the pacing timer that feeds live media.
#include <netinet/in.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "network/NetworkInterface.h"
#include "tools/simserver/SimDevice.h"
#include "tools/simserver/SimMedia.h"
#include "tools/simserver/SimRecord.h"
#include "tools/simserver/SimServer.h"

namespace SimServer {

struct SimCamera {
    uint32_t id = 0;
    uint32_t groupId = 0;
    std::string name;
    std::string serial;
    const SimVideoClip* clip = nullptr;
    uint8_t kind = 0;  // kind byte of its video packets
    bool audio = false;
};

class CSimEngine;

// An accepted connection as the engine keeps it: ticked by the pacing timer, released once closed.
class CSimPeer : public INetConnectionSink {
public:
    virtual void Tick(uint32_t now) = 0;
    bool Closed() const { return m_closed; }

protected:
    bool m_closed = false;
};

// One accepted media-server connection: a command connection once its login names role 1, a
// camera's media connection once it names role 2.
class CSimSession : public CSimPeer {
public:
    // announceCamera: for a connection this server opens to a client, the camera it announces.
    CSimSession(CSimEngine& engine, INetConnection* connection, uint32_t announceCamera = 0);
    ~CSimSession() override;

    void OnConnect(int result, INetConnection* con) override;
    void OnDisconnect(int reason, INetConnection* con) override;
    void OnReceive(const uint8_t* data, int len, INetConnection* con) override;
    void OnSend(INetConnection* con) override;
    int OnReceiveReliable(const uint8_t* data, int len, INetConnection* con) override;

    // The connection of a session made before its connection (one this server opens itself).
    void Attach(INetConnection* connection) { m_connection = connection; }
    // Called by the engine's pacing timer: due media and delayed messages go out.
    void Tick(uint32_t now) override;

private:
    void OnMessage(uint8_t command, const uint8_t* body, int32_t length);
    void OnLoginRequest(const uint8_t* body, int32_t length);
    void OnLoginDigest(const uint8_t* body, int32_t length);
    void OnCommandRequest(uint8_t command, const uint8_t* body, int32_t length);
    void OnMediaRequest(uint8_t command, const uint8_t* body, int32_t length);
    void OnCameraSetRequest(uint8_t command, const uint8_t* body, int32_t length);
    void OnRecordSearch(uint8_t command, const SimCamera* camera, const uint8_t* body, int32_t length);
    void OnOnlineCommand(const uint8_t* body, int32_t length);
    void OnIntraCommand(const uint8_t* body, int32_t length);
    // Tells the options' PTZ log of an online command's 24 bytes: a movement, a preset command or
    // any other command by its class and word.
    void LogOnlineCommand(uint32_t cameraId, const uint8_t* data, uint32_t length);
    // offline: the camera number listed offline, 0 for none.
    void SendCameraList(int offline = 0);
    void OnAlarmList(const uint8_t* body, int32_t length);
    // The alarm notices the options ask for, when they fall due.
    void SendDueNotices(uint32_t now);
    void SendLogItem(uint32_t cameraId);
    void SendDeviceAlarm(uint32_t bits, uint32_t cameraId);
    void Reply(uint8_t command, uint16_t status, const std::vector<uint8_t>& body = {});
    void Flush(uint32_t now);
    void SendVideoFrame();
    void StartMedia(uint8_t command, const uint8_t* body, int32_t length);
    // Playback pace by a speed code of the play request or of request 60.
    void SetSpeed(uint8_t code);
    // Frames due by `now` since the stream began, at the current speed.
    uint64_t FramesDue(uint32_t now) const;
    // Moves the stream's start so that the frames sent are due now: the pace changes from here on.
    void RebaseClock(uint32_t now);
    void SkipToKeyFrame();
    // `index` is the frame's place in its group (0 for the key frame), `group` the group number.
    void SendMediaPacket(uint8_t kind, const std::vector<uint8_t>& payload, uint16_t group, uint8_t index,
                         uint32_t seconds, uint32_t micros);
    void Emit(int mediaKind, int frameClass, std::vector<uint8_t> bytes);
    void Close();

    enum class Role { kNone, kCommand, kMedia };
    struct Pending {
        uint32_t due;
        int mediaKind;  // 0 for a reliable message
        int frameClass;
        std::vector<uint8_t> bytes;
    };

    CSimEngine& m_engine;
    INetConnection* m_connection;
    uint32_t m_announceCamera;
    Role m_role = Role::kNone;
    bool m_challenged = false;
    bool m_loggedIn = false;
    bool m_wrongPassword = false;
    uint32_t m_requestedRole = 0;
    int m_cameraListsSent = 0;
    uint8_t m_challenge[16] = {};
    const SimCamera* m_camera = nullptr;
    bool m_playing = false;
    bool m_paused = false;
    uint32_t m_playStart = 0;
    // Playback speed: the clip plays m_speedFaster / m_speedSlower times as fast.
    uint32_t m_speedFaster = 1;
    uint32_t m_speedSlower = 1;
    uint64_t m_framesSent = 0;
    // Wall-clock microseconds of live frame 0, for steady stamps; -1 until it is sent.
    int64_t m_stampBase = -1;
    uint64_t m_audioSamples = 0;
    uint64_t m_audioOwed = 0;  // sound due but not yet sent, in 1/fps samples
    uint16_t m_group = 0;
    uint8_t m_inGroup = 0;
    uint16_t m_frameNumber = 0;
    // Playback of the recording: the span asked for and the fragment numbering.
    bool m_playback = false;
    // The extended playback forms (request kinds 4 to 6) travel as fragments of frame blocks; the
    // plain ones as whole packets, as live media does.
    bool m_fragments = false;
    // The first and the last second played, both held whole.
    uint32_t m_playFrom = 0;
    uint32_t m_playLast = 0;
    uint32_t m_sequence = 0;
    uint32_t m_blockWord = 0;
    std::deque<Pending> m_pending;
    // Alarm notices: when the login and the alarm list came, what went out last.
    uint32_t m_loginTick = 0;
    bool m_alarmListSet = false;
    uint32_t m_lastLogItem = 0;
    bool m_deviceAlarmSent = false;
    int m_dropStage = 0;  // 0 listed online, 1 dropped, 2 back
};

class CSimEngine : public INetAcceptorSink, public INetTimerSink {
public:
    CSimEngine(SimOptions options, std::vector<SimVideoClip> clips);
    ~CSimEngine() override;

    // On the server thread, after NetworkInit: listens and arms the pacing timer. The port now
    // listening, or -1.
    int Open();
    // On the server thread, before NetworkFini: closes every connection and the acceptor.
    void Shutdown();

    int OnAccept(INetConnection* con, INetAcceptor* acceptor) override;
    void OnTimer(int arg, INetTimer* timer) override;

    const SimOptions& Options() const { return m_options; }
    const std::vector<SimCamera>& Cameras() const { return m_cameras; }
    const SimCamera* FindCamera(uint32_t id) const;
    // Opens a media connection to a client's listener for the camera, as a server that clients
    // cannot reach does when the directory tells it a client wants the camera.
    void CallBack(uint32_t ip, uint16_t port, uint32_t cameraId);
    // The device behind a camera of this server, or null.
    SimDeviceState* Device(uint32_t cameraId);
    std::mt19937& Random() { return m_random; }
    const SimRecording& Recording() const { return m_recording; }
    // Where the media server listens (the main port unless this is a directory server).
    uint16_t MediaPort() const { return m_mediaPort; }

private:
    struct Acceptors {
        INetAcceptor* tcp = nullptr;
        INetAcceptor* udp = nullptr;
    };
    // Listens with every offered transport on one port number (0: a free one); the port or -1.
    int ListenOnPort(Acceptors& acceptors, uint16_t port, in_addr address);
    bool Listen(Acceptors& acceptors, uint16_t port, uint32_t ip);
    void Close(Acceptors& acceptors);

    SimOptions m_options;
    std::vector<SimVideoClip> m_clips;
    std::vector<SimCamera> m_cameras;
    std::mt19937 m_random;
    SimRecording m_recording;
    Acceptors m_media;
    Acceptors m_directory;
    Acceptors m_tunnel;
    uint16_t m_mediaPort = 0;
    INetTimer* m_timer = nullptr;
    std::map<INetConnection*, std::unique_ptr<CSimPeer>> m_sessions;
    std::map<uint32_t, SimDeviceState> m_devices;
};

}  // namespace SimServer
