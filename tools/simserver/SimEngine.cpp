#include "tools/simserver/SimEngine.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/byteorder.h"
#include "platform/clock.h"
#include "serverconn/Login.h"
#include "serverconn/MSRecordBodies.h"
#include "serverconn/MsgBuffer.h"
#include "serverconn/MsgHeaders.h"
#include "serverconn/OnlineCmd.h"
#include "serverconn/TextCodec.h"
#include "tools/simserver/SimBody.h"
#include "tools/simserver/SimDirectory.h"
#include "tools/simserver/SimRecord.h"

namespace SimServer {
namespace {

using ServerConn::CGetBuffer;
using ServerConn::CPutBuffer;

constexpr uint32_t kTickMs = 10;
constexpr uint16_t kTunnelPort = 80;
// Frames a session may catch up in one tick after the thread was held up.
constexpr int kMaxFramesPerTick = 5;
// The server's status for a request it refuses (not logged in, no such camera).
constexpr uint16_t kStatusRefused = 29;
constexpr uint32_t kUserTypeAdmin = 16;
// Every camera's extra information: online (bit 0), PTZ (bit 1) and an SD card (bit 3) that records
// (bit 4), which is where its recordings play back from.
constexpr uint32_t kCameraExInfo = 0x1B;
// The camera-type answer's model bits of a dome the client positions by its spherical model
// (type 0x84000012).
constexpr uint32_t kPositioningModel = 0x40900000;
constexpr uint8_t kExtraHeaderSize = 10;
constexpr uint16_t kStatusNoRecording = 14;
// Fragment payloads stay small enough that key frames take several.
constexpr size_t kFragmentSlice = 4000;
// Media kinds of the jitter-buffered connection.
constexpr int kMediaAudio = 1;
constexpr int kMediaVideo = 2;
// The online-command class of pan, tilt, zoom and presets.
constexpr uint32_t kOnlineClassPTZ = 16;
constexpr int32_t kSetPreset = 20;
// The class that sets a camera's live quality: bit rate, frame rate and resolution in its first word.
constexpr uint32_t kOnlineClassQuality = 0x10000;

// Compares every byte whatever the first difference, so the time taken tells nothing.
bool SameDigest(const uint8_t* a, const uint8_t* b) {
    uint8_t diff = 0;
    for (int i = 0; i < 16; ++i) {
        diff |= static_cast<uint8_t>(a[i] ^ b[i]);
    }
    return diff == 0;
}

// A port the kernel would give now on that address; the acceptor needs a number of its own.
uint16_t PickFreePort(in_addr address) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) {
        return 0;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr = address;
    socklen_t length = sizeof(a);
    uint16_t port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0) {
        port = ntohs(a.sin_port);
    }
    close(s);
    return port;
}

int64_t WallClockUs() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
}

// Live media is stamped with the local wall clock, as a camera stamps it.
void StampOf(int64_t us, uint32_t& seconds, uint32_t& micros) {
    seconds = LocalSeconds(us / 1000000);
    micros = static_cast<uint32_t>(us % 1000000);
}

// A camera's quality as the lists and status replies carry it: the clip's bit rate in kbit/s, the
// resolution code of its picture size (1 QCIF, 3 CIF, 5 D1, 7 HD) and its frame rate.
void PutQuality(CPutBuffer& out, const SimVideoClip& clip) {
    const uint8_t resolution = clip.width <= 176 ? 1 : clip.width <= 352 ? 3 : clip.width <= 704 ? 5 : 7;
    out.PutU16(static_cast<uint16_t>(clip.kbps)).PutU8(resolution).PutU8(static_cast<uint8_t>(clip.fps));
}

}  // namespace

CSimSession::CSimSession(CSimEngine& engine, INetConnection* connection, uint32_t announceCamera)
    : m_engine(engine), m_connection(connection), m_announceCamera(announceCamera) {}

CSimSession::~CSimSession() = default;

void CSimSession::OnConnect(int result, INetConnection*) {
    if (result != 0) {
        Close();
        return;
    }
    // A connection this server opened to a client's listener says first which camera it is for.
    BodyBuilder b(20);
    b.Out().PutU8('P').PutU8(12).PutU16(0).PutU32(0).PutU32(0).PutU32(m_announceCamera).PutU32(0);
    Emit(0, 0, b.Take());
}

void CSimSession::OnDisconnect(int, INetConnection*) {
    Close();
}

void CSimSession::OnReceive(const uint8_t*, int, INetConnection*) {
    // Fragment acknowledgements and short commands: nothing to do for live media.
}

void CSimSession::OnSend(INetConnection*) {}

int CSimSession::OnReceiveReliable(const uint8_t* data, int len, INetConnection*) {
    ServerConn::MSCommandHeader header;
    // Anything that is not a whole media-server message (the directory login that a probe sends
    // alongside, a split request) is not ours to answer.
    if (m_closed || !ServerConn::ReadMSCommandHeader(data, len, header) || header.total != 1 ||
        header.part != 1) {
        return 0;
    }
    OnMessage(header.command, data + ServerConn::kMSCommandHeaderSize,
              len - ServerConn::kMSCommandHeaderSize);
    return 0;
}

void CSimSession::OnMessage(uint8_t command, const uint8_t* body, int32_t length) {
    if (command == 1) {
        OnLoginRequest(body, length);
    } else if (command == 3) {
        OnLoginDigest(body, length);
    } else if (!m_loggedIn) {
        Reply(static_cast<uint8_t>(command + 1), kStatusRefused);
    } else if (m_role == Role::kCommand) {
        OnCommandRequest(command, body, length);
    } else {
        OnMediaRequest(command, body, length);
    }
}

void CSimSession::OnLoginRequest(const uint8_t* body, int32_t length) {
    std::string name;
    uint32_t handle = 0;
    const bool read = ServerConn::RunReader([&] {
        CGetBuffer in = ServerConn::OpenReader(body, length, ServerConn::kLoginRequestSize - 16);
        name = in.GetText(ServerConn::kLoginNameWidth);
        m_requestedRole = in.GetU32();
        handle = in.GetU32();
    });
    const SimOptions& options = m_engine.Options();
    const std::string lowered = ServerConn::ToLower(name);
    const bool known = lowered == ServerConn::ToLower(options.user) ||
                       lowered == ServerConn::ToLower(options.wrongPasswordUser);
    if (!read || m_loggedIn || m_challenged || (m_requestedRole != 1 && m_requestedRole != 2)) {
        Reply(2, 4);
        return;
    }
    if (!known) {
        Reply(2, 1);
        return;
    }
    m_wrongPassword = lowered != ServerConn::ToLower(options.user);
    m_camera = m_requestedRole == 2 ? m_engine.FindCamera(handle) : nullptr;
    for (uint8_t& b : m_challenge) {
        b = static_cast<uint8_t>(m_engine.Random()() & 0xFF);
    }
    m_challenged = true;
    Reply(2, 0, std::vector<uint8_t>(m_challenge, m_challenge + 16));
}

void CSimSession::OnLoginDigest(const uint8_t* body, int32_t length) {
    if (!m_challenged || m_loggedIn) {
        Reply(4, 4);
        return;
    }
    m_challenged = false;
    const SimOptions& options = m_engine.Options();
    uint8_t expected[16];
    ServerConn::ComputeLoginDigest(expected, ServerConn::ToLower(options.user), options.password,
                                   m_challenge);
    const bool match = length >= 16 && SameDigest(expected, body);
    ServerConn::WipeSecret(expected, sizeof(expected));
    if (m_wrongPassword || !match) {
        Reply(4, 2);
        return;
    }
    if (m_requestedRole == 2 && m_camera == nullptr) {
        Reply(4, 4);
        return;
    }
    m_loggedIn = true;
    m_loginTick = timeGetTime();
    m_role = m_requestedRole == 1 ? Role::kCommand : Role::kMedia;
    BodyBuilder b(8);
    b.Out().PutU32(m_engine.Random()() | 1u).PutU32(kUserTypeAdmin);
    Reply(4, 0, b.Take());
}

void CSimSession::OnCommandRequest(uint8_t command, const uint8_t* body, int32_t length) {
    uint32_t cameraId = 0;
    const bool hasWord =
        ServerConn::RunReader([&] { cameraId = ServerConn::OpenReader(body, length, 4).GetU32(); });
    const SimCamera* camera = hasWord ? m_engine.FindCamera(cameraId) : nullptr;
    switch (command) {
        case 16:
            SendCameraList();
            break;
        case 43:
            OnAlarmList(body, length);
            break;
        case 112: {
            BodyBuilder b(4);
            b.Out().PutU32(0);
            Reply(113, 0, b.Take());
            break;
        }
        case 24:
        case 100: {
            if (camera == nullptr) {
                Reply(static_cast<uint8_t>(command + 1), kStatusRefused);
                break;
            }
            BodyBuilder b(9);
            b.Out().PutU32(camera->id);
            PutQuality(b.Out(), *camera->clip);
            if (command == 24) {
                b.Out().PutU8(1);
            }
            Reply(static_cast<uint8_t>(command + 1), 0, b.Take());
            break;
        }
        case 122: {
            // Body header version 1, type 2.1, then records of two words: camera count, clip rate.
            BodyBuilder b(28);
            b.Out().PutU32(1).PutU16(2).PutU16(1).PutU32(2);
            b.Out().PutU32(1).PutU32(static_cast<uint32_t>(m_engine.Cameras().size()));
            b.Out().PutU32(2).PutU32(static_cast<uint32_t>(m_engine.Options().fps));
            Reply(123, 0, b.Take());
            break;
        }
        case 128: {
            if (camera == nullptr) {
                Reply(129, kStatusRefused);
                break;
            }
            const std::string text = "simulated " + camera->name;
            BodyBuilder b(8 + text.size());
            b.Out()
                .PutU32(camera->id)
                .PutU32(static_cast<uint32_t>(text.size()))
                .PutBytes(text.data(), text.size());
            Reply(129, 0, b.Take());
            break;
        }
        case 18:
        case 104:
            OnCameraSetRequest(command, body, length);
            break;
        case 33:
        case 20:
        case 22:
            OnRecordSearch(command, camera, body, length);
            break;
        case 102:
        case 106:
            Reply(static_cast<uint8_t>(command + 1), 0);
            break;
        case 32:
            OnOnlineCommand(body, length);
            break;
        case 121:
            OnIntraCommand(body, length);
            break;
        case 37:
            // The camera's media rides on this command connection from now on.
            m_camera = camera;
            if (camera == nullptr) {
                Reply(38, kStatusRefused);
                break;
            }
            {
                BodyBuilder b(4);
                b.Out().PutU32(camera->id);
                Reply(38, 0, b.Take());
            }
            break;
        default:
            if (m_camera != nullptr) {
                OnMediaRequest(command, body, length);
            }
            break;  // otherwise a request this server does not know gets no reply, as from an older server
    }
}

void CSimSession::OnCameraSetRequest(uint8_t command, const uint8_t* body, int32_t length) {
    std::vector<uint32_t> ids;
    const bool read = ServerConn::RunReader([&] {
        CGetBuffer in = ServerConn::OpenReader(body, length, 4);
        const uint32_t count = in.GetU32();
        ServerConn::RequireLength(static_cast<uint64_t>(length), 4 + 4ull * count);
        for (uint32_t i = 0; i < count; ++i) {
            ids.push_back(in.GetU32());
        }
    });
    const uint8_t reply = static_cast<uint8_t>(command + 1);
    if (!read) {
        Reply(reply, kStatusRefused);
        return;
    }
    std::vector<const SimCamera*> cameras;
    for (uint32_t id : ids) {
        if (const SimCamera* c = m_engine.FindCamera(id)) {
            cameras.push_back(c);
        }
    }
    const SimRecording& recording = m_engine.Recording();
    BodyBuilder b(4 + 12 * cameras.size());
    b.Out().PutU32(static_cast<uint32_t>(cameras.size()));
    for (const SimCamera* c : cameras) {
        if (command == 18) {
            b.Out().PutU32(c->id).PutU32(recording.begin).PutU32(recording.end);
        } else {
            b.Out().PutU32(c->id).PutU32(kCameraExInfo);
        }
    }
    Reply(reply, 0, b.Take());
}

void CSimSession::OnRecordSearch(uint8_t command, const SimCamera* camera, const uint8_t* body,
                                 int32_t length) {
    uint32_t words[4] = {};
    const int32_t count = command == 33 ? 1 : command == 20 ? 3 : 4;
    const bool read = ServerConn::RunReader([&] {
        CGetBuffer in = ServerConn::OpenReader(body, length, 4ull * count);
        for (int32_t i = 0; i < count; ++i) {
            words[i] = in.GetU32();
        }
    });
    const uint8_t reply = static_cast<uint8_t>(command + 1);
    if (!read || camera == nullptr) {
        Reply(reply, kStatusRefused);
        return;
    }
    const SimRecording& recording = m_engine.Recording();
    BodyBuilder b(80);
    b.Out().PutU32(camera->id);
    if (command == 33) {
        const std::vector<uint32_t> days = RecordDays(recording);
        BodyBuilder d(8 + 4 * days.size());
        d.Out().PutU32(camera->id).PutU32(static_cast<uint32_t>(days.size()));
        for (uint32_t day : days) {
            d.Out().PutU32(day);
        }
        Reply(reply, 0, d.Take());
        return;
    }
    if (command == 20) {
        const auto hours = RecordHours(recording, words[1]);
        b.Out().PutU32(words[1]).PutBytes(hours.data(), hours.size());
    } else {
        // Request 22 carries camera, a word, day and hour.
        const auto minutes = RecordMinutes(recording, words[2], words[3]);
        b.Out().PutU32(words[2]).PutU32(words[3]).PutBytes(minutes.data(), minutes.size());
    }
    Reply(reply, 0, b.Take());
}

void CSimSession::OnOnlineCommand(const uint8_t* body, int32_t length) {
    uint32_t cameraId = 0, size = 0;
    const bool read = ServerConn::RunReader([&] {
        CGetBuffer in = ServerConn::OpenReader(body, length, 8);
        cameraId = in.GetU32();
        size = in.GetU32();
        ServerConn::RequireLength(static_cast<uint64_t>(length), 8ull + size);
    });
    SimDeviceState* device = read ? m_engine.Device(cameraId) : nullptr;
    if (device == nullptr) {
        Reply(32, kStatusRefused);
        return;
    }
    LogOnlineCommand(cameraId, body + 8, size);
    for (const std::vector<uint8_t>& answer : AnswerOnlineCommand(*device, body + 8, size)) {
        BodyBuilder b(8 + answer.size());
        b.Out()
            .PutU32(cameraId)
            .PutU32(static_cast<uint32_t>(answer.size()))
            .PutBytes(answer.data(), answer.size());
        Reply(32, 0, b.Take());
    }
}

void CSimSession::LogOnlineCommand(uint32_t cameraId, const uint8_t* data, uint32_t length) {
    const SimOptions& options = m_engine.Options();
    ServerConn::OnlineCommandParam c;
    if (!options.ptzLog || !ServerConn::DecodeOnlineCommand(data, static_cast<int32_t>(length), c)) {
        return;
    }
    const auto& cameras = m_engine.Cameras();
    const auto it = std::find_if(cameras.begin(), cameras.end(),
                                 [cameraId](const SimCamera& x) { return x.id == cameraId; });
    const std::string camera = "camera=" + std::to_string(it - cameras.begin() + 1);
    const uint16_t code = static_cast<uint16_t>(c.word >> 16);
    int32_t command = 0;
    if (c.classCode == kOnlineClassPTZ && ServerConn::PTZCommandOfCode(code, command)) {
        options.ptzLog("ptz " + camera + " code=" + std::to_string(command) + " pan=" +
                       std::to_string(c.word & 0xFF) + " tilt=" + std::to_string((c.word >> 8) & 0xFF));
    } else if (c.classCode == kOnlineClassPTZ && ServerConn::PresetCommandOfCode(code, command)) {
        // Only setting a preset carries a name.
        std::string name = command == kSetPreset ? PresetNameOfWords(c.p1, c.p2, c.p3, c.p4) : "";
        // A name is the client's text: it must not start lines of its own in the log.
        std::replace_if(
            name.begin(), name.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x20; }, '?');
        options.ptzLog("preset " + camera + " code=" + std::to_string(command) +
                       " number=" + std::to_string(c.word & 0xFF) + " name=" + name);
    } else if (c.classCode == kOnlineClassPTZ && code == kPtzSetPosition) {
        options.ptzLog("position " + camera + " mask=" + std::to_string(c.word & 7) +
                       " pan=" + std::to_string(c.p1) + " tilt=" + std::to_string(c.p2) +
                       " zoom=" + std::to_string(c.p3));
    } else if (c.classCode == kOnlineClassQuality) {
        options.ptzLog("quality " + camera + " bitrate=" + std::to_string(c.p1 >> 16) + " resolution=" +
                       std::to_string((c.p1 >> 2) & 0x7F) + " fps=" + std::to_string((c.p1 >> 9) & 0x7F));
    } else {
        char words[40];
        std::snprintf(words, sizeof words, " class=%x word=%x", c.classCode, c.word);
        options.ptzLog("online " + camera + words);
    }
}

void CSimSession::OnIntraCommand(const uint8_t* body, int32_t length) {
    uint32_t cameraId = 0;
    uint16_t size = 0;
    const bool read = ServerConn::RunReader([&] {
        CGetBuffer in = ServerConn::OpenReader(body, length, 6);
        cameraId = in.GetU32();
        size = in.GetU16();
        ServerConn::RequireLength(static_cast<uint64_t>(length), 6ull + size);
    });
    SimDeviceState* device = read ? m_engine.Device(cameraId) : nullptr;
    const std::vector<uint8_t> answer =
        device != nullptr ? AnswerIntraCommand(*device, cameraId, body + 6, size) : std::vector<uint8_t>{};
    if (answer.empty() || answer.size() > 0xFFFF) {
        Reply(121, kStatusRefused);
        return;
    }
    BodyBuilder b(6 + answer.size());
    b.Out()
        .PutU32(cameraId)
        .PutU16(static_cast<uint16_t>(answer.size()))
        .PutBytes(answer.data(), answer.size());
    Reply(121, 0, b.Take());
}

void CSimSession::OnMediaRequest(uint8_t command, const uint8_t* body, int32_t length) {
    switch (command) {
        case 50:
        case 96:
            StartMedia(command, body, length);
            break;
        case 52:
            m_playing = false;
            m_sequence = 0;
            Reply(53, 0);
            break;
        case 54:
        case 56:
            m_paused = command == 54;
            // Resuming goes on from the frame where the pause began.
            RebaseClock(timeGetTime());
            Reply(static_cast<uint8_t>(command + 1), 0);
            break;
        case 60: {
            uint8_t code = 0;
            const bool read =
                ServerConn::RunReader([&] { code = ServerConn::OpenReader(body, length, 1).GetU8(); });
            if (read && m_playback) {
                SetSpeed(code);
            }
            Reply(61, read ? 0 : kStatusRefused);
            break;
        }
        case 48: {
            uint32_t word = 0;
            ServerConn::RunReader([&] { word = ServerConn::OpenReader(body, length, 4).GetU32(); });
            BodyBuilder b(4);
            b.Out().PutU32(word);
            Reply(49, 0, b.Take());
            break;
        }
        case 58:
        case 62:
        case 66:
        case 98:
        case 108:
        case 110:
            Reply(static_cast<uint8_t>(command + 1), 0);
            break;
        case 69:
            // A client that has taken media resets its flow control just before this request,
            // and a reset sender drops everything up to the next key frame: go on from one at
            // once rather than leave the live picture a group behind.
            if (m_playing && !m_playback)
                SkipToKeyFrame();
            break;  // no reply
        default:
            break;  // 68 has no reply
    }
}

void CSimSession::SkipToKeyFrame() {
    if (m_framesSent == 0 || m_camera == nullptr)
        return;  // the first frame, a key frame, is still to come
    const SimVideoClip& clip = *m_camera->clip;
    const size_t count = clip.frames.size();
    uint64_t skip = 0;
    while (skip < count && !clip.frames[(m_framesSent + skip) % count].key)
        ++skip;
    if (skip == count)
        return;
    // The clock moves back with the frames skipped, so the key frame is due now.
    m_framesSent += skip;
    const uint64_t fps = static_cast<uint64_t>(clip.fps);
    m_playStart -= static_cast<uint32_t>((skip * 1000 + fps - 1) / fps);
}

// The playback speed codes: n (2, 4, 6, 8, 12, 16) plays n times as fast, 32 + n n times as slow.
// The others (single frames, backwards) play at normal speed here.
void CSimSession::SetSpeed(uint8_t code) {
    const auto isFactor = [](int n) { return n == 2 || n == 4 || n == 6 || n == 8 || n == 12 || n == 16; };
    m_speedFaster = isFactor(code) ? code : 1;
    m_speedSlower = isFactor(code - 32) ? code - 32u : 1;
    RebaseClock(timeGetTime());
}

uint64_t CSimSession::FramesDue(uint32_t now) const {
    const uint64_t fps = static_cast<uint64_t>(m_camera->clip->fps);
    return static_cast<uint64_t>(now - m_playStart) * fps * m_speedFaster / (1000ull * m_speedSlower) + 1;
}

void CSimSession::RebaseClock(uint32_t now) {
    if (m_camera == nullptr || m_camera->clip->fps <= 0)
        return;
    const uint64_t fps = static_cast<uint64_t>(m_camera->clip->fps);
    m_playStart = now - static_cast<uint32_t>(m_framesSent * 1000 * m_speedSlower / (fps * m_speedFaster));
}

void CSimSession::StartMedia(uint8_t command, const uint8_t* body, int32_t length) {
    uint32_t kind = 0, from = 0, to = 0;
    uint8_t speed = 1;
    const bool read = ServerConn::RunReader([&] {
        CGetBuffer in = ServerConn::OpenReader(body, length, command == 96 ? 39 : 31);
        kind = in.GetU32();
        in.Skip(1);
        speed = in.GetU8();
        from = in.GetU32();
        in.Skip(4);
        to = in.GetU32();
        in.Skip(4);
        if (command == 96) {
            from = in.GetU32();  // the place to continue from
        }
    });
    const uint8_t reply = static_cast<uint8_t>(command + 1);
    if (!read) {
        Reply(reply, kStatusRefused);
        return;
    }
    // Without a start time the request asks for the live picture.
    const SimRecording& recording = m_engine.Recording();
    m_playback = from != 0;
    m_fragments = m_playback && kind >= 4 && kind <= 6;
    if (m_playback) {
        // A span holds its end second whole, as a client's range from second 00 to second 59 means
        // the whole minute; the recording's own end is the moment after its last second.
        if (to == 0 || to >= recording.end) {
            to = recording.end - 1;
        }
        from = std::max(from, recording.begin);
        if (from > to) {
            Reply(reply, kStatusNoRecording);
            return;
        }
        m_playFrom = from;
        m_playLast = to;
    }
    m_playing = true;
    m_paused = false;
    m_playStart = timeGetTime();
    m_framesSent = 0;
    m_stampBase = -1;
    m_sequence = 0;
    m_speedFaster = 1;
    m_speedSlower = 1;
    if (m_playback)
        SetSpeed(speed);
    Reply(reply, 0);
}

void CSimSession::SendCameraList(int offline) {
    const SimOptions& options = m_engine.Options();
    const auto& cameras = m_engine.Cameras();
    size_t size = 8;
    std::vector<std::string> groupNames;
    for (int g = 1; g <= options.groups; ++g) {
        groupNames.push_back("Group " + std::to_string(g));
        size += 13 + groupNames.back().size();
    }
    for (const SimCamera& c : cameras) {
        size += 40 + c.name.size();
    }
    BodyBuilder b(size);
    CPutBuffer& out = b.Out();
    out.PutU32(static_cast<uint32_t>(groupNames.size()));
    for (size_t g = 0; g < groupNames.size(); ++g) {
        out.PutU8(static_cast<uint8_t>(groupNames[g].size()))
            .PutBytes(groupNames[g].data(), groupNames[g].size());
        out.PutU32(static_cast<uint32_t>(g + 1)).PutU32(0).PutU32(0);
    }
    out.PutU32(static_cast<uint32_t>(cameras.size()));
    for (size_t n = 0; n < cameras.size(); ++n) {
        const SimCamera& c = cameras[n];
        const uint8_t state = static_cast<int>(n) + 1 == offline ? 3 : 1;  // 1 online, 3 offline
        out.PutU32(c.groupId)
            .PutU8(static_cast<uint8_t>(c.name.size()))
            .PutBytes(c.name.data(), c.name.size());
        out.PutText(c.serial, 20);
        out.PutU32(c.id).PutU32(0).PutU16(0);
        PutQuality(out, *c.clip);
        out.PutU8(state);
    }
    std::vector<uint8_t> body = b.Take();
    if (m_cameraListsSent++ < options.badCameraLists)
        body.pop_back();
    Reply(17, 0, body);
}

// The list is answered with itself; from now on log items may go out.
void CSimSession::OnAlarmList(const uint8_t* body, int32_t length) {
    std::vector<ServerConn::MSWordPair> pairs;
    if (!ServerConn::ReadMSWordPairs(body, length, pairs)) {
        Reply(44, kStatusRefused);
        return;
    }
    BodyBuilder b(4 + 8 * pairs.size());
    ServerConn::PutMSWordPairs(b.Out(), static_cast<uint32_t>(pairs.size()), pairs.data());
    Reply(44, 0, b.Take());
    if (!m_alarmListSet)
        m_lastLogItem = timeGetTime();
    m_alarmListSet = true;
}

void CSimSession::SendDueNotices(uint32_t now) {
    const SimOptions& options = m_engine.Options();
    const auto& cameras = m_engine.Cameras();
    if (m_role != Role::kCommand || cameras.empty())
        return;
    const uint32_t sinceLogin = now - m_loginTick;
    if (options.alarmEvery > 0 && m_alarmListSet &&
        now - m_lastLogItem >= uint32_t(options.alarmEvery) * 1000) {
        m_lastLogItem = now;
        SendLogItem(cameras.front().id);
    }
    if (options.deviceAlarmAt > 0 && !m_deviceAlarmSent &&
        sinceLogin >= uint32_t(options.deviceAlarmAt) * 1000) {
        m_deviceAlarmSent = true;
        SendDeviceAlarm(0x20000, 0);
        SendDeviceAlarm(0x10000, cameras.front().id);
    }
    if (options.dropCamera > 0 && options.dropAt > 0) {
        const uint32_t dropMs = uint32_t(options.dropAt) * 1000;
        if (m_dropStage == 0 && sinceLogin >= dropMs) {
            m_dropStage = 1;
            SendCameraList(options.dropCamera);
        } else if (m_dropStage == 1 && sinceLogin >= 2 * dropMs) {
            m_dropStage = 2;
            SendCameraList();
        }
    }
}

// One log record: six words (type third, bits fourth), two empty blocks, class and camera ID, two
// empty blocks.
void CSimSession::SendLogItem(uint32_t cameraId) {
    BodyBuilder b(4 + 48);
    b.Out().PutU32(1);
    b.Out().PutU32(0).PutU32(0).PutU32(1).PutU32(0x01).PutU32(0).PutU32(0);
    b.Out().PutU32(0).PutU32(0).PutU32(1).PutU32(cameraId).PutU32(0).PutU32(0);
    Reply(45, 0, b.Take());
}

void CSimSession::SendDeviceAlarm(uint32_t bits, uint32_t cameraId) {
    BodyBuilder b(148);
    b.Out().PutU32(bits).PutU32(cameraId).PutU32(0).PutU32(0).PutU32(0);
    const std::vector<uint8_t> data(128, 0);
    b.Out().PutBytes(data.data(), data.size());
    Reply(124, 0, b.Take());
}

void CSimSession::Reply(uint8_t command, uint16_t status, const std::vector<uint8_t>& body) {
    ServerConn::MSCommandHeader header;
    ServerConn::BuildMSCommandHeader(header, command, status);
    BodyBuilder b(ServerConn::kMSCommandHeaderSize + body.size());
    ServerConn::WriteMSCommandHeader(b.Out(), header).PutBytes(body.data(), body.size());
    Emit(0, 0, b.Take());
}

void CSimSession::Tick(uint32_t now) {
    SendDueNotices(now);
    if (m_playing && !m_paused && m_camera != nullptr && !m_camera->clip->frames.empty()) {
        const uint64_t due = FramesDue(now);
        for (int i = 0; i < kMaxFramesPerTick && m_playing && m_framesSent < due; ++i) {
            SendVideoFrame();
        }
        // Live too far behind skips rather than bursts; a recording sends every frame, late.
        if (!m_playback && m_framesSent < due) {
            m_framesSent = due;
        }
    }
    Flush(now);
}

void CSimSession::Flush(uint32_t now) {
    while (!m_closed && !m_pending.empty() && static_cast<int32_t>(now - m_pending.front().due) >= 0) {
        Pending p = std::move(m_pending.front());
        m_pending.pop_front();
        if (p.mediaKind == 0) {
            m_connection->SendReliable(p.bytes.data(), static_cast<int>(p.bytes.size()));
        } else {
            // Each video message is a frame of its own to UDP media, numbered on.
            m_frameNumber = static_cast<uint16_t>(m_frameNumber + (p.mediaKind == kMediaVideo ? 1 : 0));
            // The packet header goes as the head; the body is never empty, which UDP media refuses.
            const size_t head = std::min<size_t>(20, p.bytes.size() - 1);
            m_connection->SendMediaData(p.bytes.data(), static_cast<int>(head), p.bytes.data() + head,
                                        static_cast<int>(p.bytes.size() - head), p.mediaKind, p.frameClass,
                                        m_frameNumber);
        }
    }
}

void CSimSession::SendVideoFrame() {
    const SimVideoClip& clip = *m_camera->clip;
    const uint64_t index = m_framesSent++;
    const SimVideoFrame& frame = clip.frames[index % clip.frames.size()];
    // Frames are numbered within their group as a server does: 0 for the key frame, then 1, 2, ...
    if (frame.key) {
        m_group = static_cast<uint16_t>(m_group + (index == 0 ? 0 : 1));
        m_inGroup = 0;
    } else if (m_inGroup < 255) {
        ++m_inGroup;
    }
    uint32_t seconds = 0, micros = 0;
    if (m_playback) {
        // Recorded media is stamped with its place in the recording, and ends with it.
        const uint64_t ms = m_playFrom * 1000ull + index * 1000 / static_cast<uint64_t>(clip.fps);
        seconds = static_cast<uint32_t>(ms / 1000);
        micros = static_cast<uint32_t>(ms % 1000 * 1000);
        if (seconds > m_playLast) {
            m_playing = false;
            Reply(64, 0);
            return;
        }
    } else if (m_engine.Options().steadyStamps) {
        if (m_stampBase < 0)
            m_stampBase =
                WallClockUs() - static_cast<int64_t>(index * 1000000 / static_cast<uint64_t>(clip.fps));
        StampOf(m_stampBase + static_cast<int64_t>(index * 1000000 / static_cast<uint64_t>(clip.fps)),
                seconds, micros);
    } else {
        StampOf(WallClockUs(), seconds, micros);
    }
    const int loss = m_engine.Options().lossPercent;
    if (!frame.key && loss > 0 && static_cast<int>(m_engine.Random()() % 100) < loss) {
        return;
    }
    if (m_camera->kind != kKindMpeg4) {
        // Every kind but bare MPEG-4 carries an extra header in front of the stream: its length, a
        // flag byte, then the capture time in seconds and microseconds as two big-endian words, as
        // a camera stamps it.
        std::vector<uint8_t> payload(kExtraHeaderSize, 0);
        payload[0] = kExtraHeaderSize;
        zplat::StoreBE32(payload.data() + 2, seconds);
        zplat::StoreBE32(payload.data() + 6, micros);
        payload.insert(payload.end(), frame.data.begin(), frame.data.end());
        SendMediaPacket(m_camera->kind, payload, m_group, m_inGroup, seconds, micros);
    } else {
        SendMediaPacket(m_camera->kind, frame.data, m_group, m_inGroup, seconds, micros);
    }
    if (m_camera->audio) {
        // Sound goes in whole GSM frames: those that have become due by this picture.
        m_audioOwed += 8000;
        const uint64_t perFrame = static_cast<uint64_t>(clip.fps) * kGsmFrameSamples;
        const int frames = static_cast<int>(m_audioOwed / perFrame);
        m_audioOwed %= perFrame;
        if (frames > 0) {
            SendMediaPacket(kKindGsm, MakeGsmTone(frames, m_audioSamples), 0, 0, seconds, micros);
        }
    }
}

void CSimSession::SendMediaPacket(uint8_t kind, const std::vector<uint8_t>& payload, uint16_t group,
                                  uint8_t index, uint32_t seconds, uint32_t micros) {
    // The part byte is 0 only where a picture starts, so the client measures key frames only.
    const bool key = index == 0;
    BodyBuilder b(20 + payload.size());
    b.Out()
        .PutU32(0)
        .PutU32(seconds)
        .PutU32(micros)
        .PutU8(kind)
        .PutU8(index)
        .PutU16(group)
        .PutU32(m_camera->id)
        .PutBytes(payload.data(), payload.size());
    const int mediaKind = kind == kKindGsm ? kMediaAudio : kMediaVideo;
    if (!m_fragments) {
        Emit(mediaKind, key ? 0 : 1, b.Take());
        return;
    }
    // Recorded media travels as fragments of blocks, each block one frame behind its frame header.
    // A lost fragment would stall the stream, so every fragment takes the video path, which UDP
    // media resends on request.
    for (std::vector<uint8_t>& f :
         FragmentBlock(FrameBlock(b.Take()), m_sequence, m_blockWord++, kFragmentSlice)) {
        Emit(kMediaVideo, key ? 0 : 1, std::move(f));
    }
}

void CSimSession::Emit(int mediaKind, int frameClass, std::vector<uint8_t> bytes) {
    const int latency = m_engine.Options().latencyMs;
    m_pending.push_back({timeGetTime() + static_cast<uint32_t>(std::max(latency, 0)), mediaKind, frameClass,
                         std::move(bytes)});
    if (latency <= 0) {
        Flush(timeGetTime());
    }
}

void CSimSession::Close() {
    m_closed = true;
    m_playing = false;
    m_pending.clear();
}

CSimEngine::CSimEngine(SimOptions options, std::vector<SimVideoClip> clips)
    : m_options(std::move(options)),
      m_clips(std::move(clips)),
      m_random(m_options.seed),
      m_recording(MakeRecording(LocalSeconds(time(nullptr)))) {
    for (int n = 1; n <= m_options.cameras; ++n) {
        SimCamera c;
        c.id = CSimServer::CameraId(n);
        c.serial = CSimServer::CameraSerial(n);
        c.name = "Camera " + std::to_string(n);
        c.groupId = m_options.groups > 0 ? static_cast<uint32_t>((n - 1) % m_options.groups + 1) : 0;
        c.clip = n == m_options.cameras && m_clips.size() > 1 ? &m_clips[1] : &m_clips[0];
        // MPEG-4 comes behind a media data header, as AVI recording needs; the bare camera sends
        // the stream alone, so clients meet both.
        c.kind = n != m_options.bareCamera && c.clip->kind == kKindMpeg4 ? kKindMpeg4Header : c.clip->kind;
        c.audio = n == m_options.audioCamera;
        m_cameras.push_back(std::move(c));
    }
}

CSimEngine::~CSimEngine() = default;

int CSimEngine::Open() {
    in_addr address{};
    if (inet_pton(AF_INET, m_options.listenAddress.c_str(), &address) != 1) {
        return -1;
    }
    m_timer = CreateNetTimer(this);
    if (m_timer == nullptr) {
        return -1;
    }
    // As a directory server the media server it names listens on a port of its own.
    const int mediaPort =
        ListenOnPort(m_media, m_options.directory ? m_options.mediaPort : m_options.port, address);
    const int port =
        m_options.directory && mediaPort > 0 ? ListenOnPort(m_directory, m_options.port, address) : mediaPort;
    // The web tunnel listens on its own port (80), where clients that can pass only web traffic call.
    bool tunnel = !m_options.offerHttp;
    if (m_options.offerHttp && mediaPort > 0) {
        m_tunnel.tcp = CreateTcpMediaAcceptor(this);
        tunnel = m_tunnel.tcp != nullptr && m_tunnel.tcp->Open(kTunnelPort, ntohl(address.s_addr)) >= 0;
    }
    if (mediaPort < 0 || port < 0 || !tunnel) {
        Close(m_media);
        Close(m_directory);
        Close(m_tunnel);
        return -1;
    }
    m_mediaPort = static_cast<uint16_t>(mediaPort);
    m_timer->Schedule(kTickMs, 0);
    return port;
}

int CSimEngine::ListenOnPort(Acceptors& acceptors, uint16_t port, in_addr address) {
    const uint32_t ip = ntohl(address.s_addr);
    if (port != 0) {
        return Listen(acceptors, port, ip) ? port : -1;
    }
    // Another process may take the picked port before we listen: try a few.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const uint16_t candidate = PickFreePort(address);
        if (candidate != 0 && Listen(acceptors, candidate, ip)) {
            return candidate;
        }
    }
    return -1;
}

bool CSimEngine::Listen(Acceptors& acceptors, uint16_t port, uint32_t ip) {
    Close(acceptors);
    // Directory clients use plain framed TCP; media connections are jitter-buffered.
    const bool directory = &acceptors == &m_directory;
    if (m_options.offerTcp) {
        acceptors.tcp = directory ? CreateTcpAcceptor(this) : CreateTcpMediaAcceptor(this);
        if (acceptors.tcp == nullptr || acceptors.tcp->Open(port, ip) < 0) {
            return false;
        }
    }
    if (m_options.offerUdp) {
        acceptors.udp = CreateUdpMediaAcceptor(this);
        if (acceptors.udp == nullptr || acceptors.udp->Open(port, ip) < 0) {
            return false;
        }
    }
    return acceptors.tcp != nullptr || acceptors.udp != nullptr;
}

void CSimEngine::Close(Acceptors& acceptors) {
    NetworkDestroyAcceptor(acceptors.tcp);
    acceptors.tcp = nullptr;
    NetworkDestroyAcceptor(acceptors.udp);
    acceptors.udp = nullptr;
}

void CSimEngine::Shutdown() {
    NetworkDestroyTimer(m_timer);
    m_timer = nullptr;
    Close(m_media);
    Close(m_directory);
    Close(m_tunnel);
    for (auto& [connection, session] : m_sessions) {
        NetworkDestroyConnection(connection);
    }
    m_sessions.clear();
}

int CSimEngine::OnAccept(INetConnection* con, INetAcceptor* acceptor) {
    std::unique_ptr<CSimPeer> session;
    if (acceptor != nullptr && (acceptor == m_directory.tcp || acceptor == m_directory.udp)) {
        session = std::make_unique<CSimDirectorySession>(*this, con);
    } else {
        session = std::make_unique<CSimSession>(*this, con);
    }
    con->SetSink(session.get());
    m_sessions[con] = std::move(session);
    return 0;
}

void CSimEngine::OnTimer(int, INetTimer*) {
    const uint32_t now = timeGetTime();
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if (it->second->Closed()) {
            NetworkDestroyConnection(it->first);
            it = m_sessions.erase(it);
        } else {
            it->second->Tick(now);
            ++it;
        }
    }
}

void CSimEngine::CallBack(uint32_t ip, uint16_t port, uint32_t cameraId) {
    auto session = std::make_unique<CSimSession>(*this, nullptr, cameraId);
    INetConnection* con = CreateTcpMediaCon(session.get());
    if (con == nullptr) {
        return;
    }
    session->Attach(con);
    if (con->Connect(ip, port, 2, 0) != 0) {
        NetworkDestroyConnection(con);
        return;
    }
    m_sessions[con] = std::move(session);
}

SimDeviceState* CSimEngine::Device(uint32_t cameraId) {
    if (FindCamera(cameraId) == nullptr) {
        return nullptr;
    }
    const auto [it, added] = m_devices.try_emplace(cameraId);
    if (added) {
        it->second.model = m_options.positioning ? kPositioningModel : 0;
        it->second.channels = m_options.channels;
    }
    return &it->second;
}

const SimCamera* CSimEngine::FindCamera(uint32_t id) const {
    for (const SimCamera& c : m_cameras) {
        if (c.id == id) {
            return &c;
        }
    }
    return nullptr;
}

}  // namespace SimServer
