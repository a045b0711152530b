// What a media server sends: replies and notices to the sinks, media data to frames.
#include <algorithm>
#include <vector>

#include "serverconn/Login.h"
#include "serverconn/MSBodies.h"
#include "serverconn/MSRecordBodies.h"
#include "serverconn/MediaServerImp.h"
#include "serverconn/TextCodec.h"

namespace ServerConn {
namespace {

constexpr uint16_t kStatusBusy = 29;  // the server's status that every handler reports as 2

// A failed reply (a non-zero status or an unreadable body): 29 becomes 2, anything else the
// handler's own code.
int32_t Failed(uint16_t status, int32_t code) {
    // A zero status gets here too when the body was unreadable, and then yields the handler's
    // code: Failed(0, 17) is 17, Failed(29, 17) is 2.
    return status == kStatusBusy ? 2 : code;
}

// Replies without a body: 0 stays 0.
int32_t FailureCode(uint16_t status, int32_t code) {
    // Zero has to be tested first, since Failed would turn it into an error. With code 25, status
    // 0 gives 0, 29 gives 2 and 7 gives 25.
    return status == 0 ? 0 : Failed(status, code);
}

// Shared by replies 51 and 97, which differ only for status 35: 102 for the first, 33 for the
// second. A status without a case of its own gives 33.
int32_t PlayStatus(uint16_t status, bool is51) {
    switch (status) {
        case 0:
            return 0;
        case 4:
            return 96;
        case 17:
            return 101;
        case 18:
            return 100;
        case 31:
            return 98;
        case 32:
            return 97;
        case 33:
            return 99;
        case 35:
            return is51 ? 102 : 33;
        default:
            return 33;
    }
}

// Gives 0 or 1; bit must be 0 to 31. For word 0x104, bit 8 gives 1 and bit 1 gives 0.
uint8_t Bit(uint32_t word, int bit) {
    return static_cast<uint8_t>((word >> bit) & 1);
}

// Spreads the pair's second word over twelve 0/1 flags, then clears flags whose neighbour is off.
// With 0x110, bits 4 and 8 first set flags[5] and flags[2]; bit 3 is off, so flags[4] is 0 and
// flags[5] is cleared again, leaving only flags[2].
MSCameraExInfo ExInfoOf(const MSWordPair& pair) {
    MSCameraExInfo info;
    info.cameraId = pair.first;
    // Entry i names the bit that goes to flags[i]. The flags are not in bit order: bit 8 comes
    // third, so later bits sit one place further on.
    static constexpr int kBits[12] = {0, 1, 8, 2, 3, 4, 5, 6, 7, 9, 18, 19};
    for (int i = 0; i < 12; ++i) {
        info.flags[i] = Bit(pair.second, kBits[i]);
    }
    // Bytes 4, 6 and 11 depend on their neighbours: bit 4 on bit 3, bit 6 on bit 5, bit 19 on 18.
    if (info.flags[4] == 0) {
        info.flags[5] = 0;
    }
    if (info.flags[6] == 0) {
        info.flags[7] = 0;
    }
    if (info.flags[10] == 0) {
        info.flags[11] = 0;
    }
    return info;
}

}  // namespace

// Maps a reply's command code to the handler that OnMessage will call. Codes that share
// OnMediaReply are told apart again by the switch there, so a new one needs both a row here and a
// case there.
void CMediaServerImp::BuildReplyTable() {
    const std::pair<uint8_t, Handler> table[] = {
        {2, &CMediaServerImp::OnChallenge},        {4, &CMediaServerImp::OnLoginResult},
        {113, &CMediaServerImp::OnServerFlags},    {17, &CMediaServerImp::OnCameraList},
        {123, &CMediaServerImp::OnDeviceInfo},     {124, &CMediaServerImp::OnDeviceAlarm},
        {25, &CMediaServerImp::OnCameraQuality},   {129, &CMediaServerImp::OnCameraDebugInfo},
        {101, &CMediaServerImp::OnRecordQuality},  {19, &CMediaServerImp::OnRecordTime},
        {34, &CMediaServerImp::OnRecordDate},      {21, &CMediaServerImp::OnRecordHour},
        {23, &CMediaServerImp::OnRecordMinute},    {35, &CMediaServerImp::OnNotice35},
        {179, &CMediaServerImp::OnAlarmMemo},      {38, &CMediaServerImp::OnReply38},
        {32, &CMediaServerImp::OnOnlineReply},     {121, &CMediaServerImp::OnIntraReply},
        {42, &CMediaServerImp::OnPresetSchedule},  {103, &CMediaServerImp::OnResponse103},
        {44, &CMediaServerImp::OnResponse44},      {45, &CMediaServerImp::OnLogItems},
        {105, &CMediaServerImp::OnCameraMSExInfo}, {107, &CMediaServerImp::OnResponse107},
        {40, &CMediaServerImp::OnUpdateImage},     {118, &CMediaServerImp::OnAnalyzeResult},
        {49, &CMediaServerImp::OnResetBuffer},     {51, &CMediaServerImp::OnMediaReply},
        {97, &CMediaServerImp::OnMediaReply},      {99, &CMediaServerImp::OnMediaReply},
        {53, &CMediaServerImp::OnMediaReply},      {55, &CMediaServerImp::OnMediaReply},
        {57, &CMediaServerImp::OnMediaReply},      {67, &CMediaServerImp::OnMediaReply},
        {59, &CMediaServerImp::OnMediaReply},      {111, &CMediaServerImp::OnMediaReply},
        {61, &CMediaServerImp::OnMediaReply},      {63, &CMediaServerImp::OnMediaReply},
        {109, &CMediaServerImp::OnMediaReply},     {64, &CMediaServerImp::OnMediaReply},
    };
    for (const auto& [code, handler] : table) {
        m_replies.emplace(code, handler);
    }
}

// ---- network events ------------------------------------------------------------------------

int CMediaServerImp::OnReceiveReliable(const uint8_t* data, int length, INetConnection* connection) {
    // Each connection has its own reassembly state, so parts of messages arriving on different
    // connections cannot mix.
    CMediaServerCompose* compose = nullptr;
    // The null test matters because m_command may be null as well, and two nulls would compare
    // equal.
    if (connection != nullptr && connection == m_command) {
        compose = &m_compose;
    } else if (MSMediaEntry* entry = EntryOfConnection(connection)) {
        compose = entry->compose.get();
    }
    MSCommandHeader header;
    // Data from an unknown connection, an unreadable header, or a part number above the total is
    // dropped. The part may equal the total, as with part 3 of 3. The return value is 0 whether
    // the data was used or not.
    if (compose == nullptr || !ReadMSCommandHeader(data, length, header) || header.part > header.total) {
        return 0;
    }
    compose->Input(header, data + kMSCommandHeaderSize, length - kMSCommandHeaderSize, connection);
    return 0;
}

void CMediaServerImp::OnMessage(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                                INetConnection* connection) {
    // A code without a row in the table is ignored silently. The handler call is the last step, as
    // a sink may close the login while it runs.
    const auto found = m_replies.find(header.command);
    if (found != m_replies.end()) {
        (this->*found->second)(header, body, length, connection);
    }
}

void CMediaServerImp::OnDisconnect(int, INetConnection* connection) {
    // Losing the command connection, or one that is shared, ends the whole login; losing a
    // camera's own connection ends only that camera's media.
    if (connection == m_command || IsSharedConnection(connection)) {
        CloseAll();
        m_connectSink->OnDisconnect(m_handle, 0);  // the facade deletes this object inside
        return;
    }
    uint32_t cameraId = 0;
    MSMediaEntry* entry = EntryOfConnection(connection, &cameraId);
    if (entry == nullptr) {
        return;
    }
    // Read before ReleaseMedia, after which the entry must not be used.
    const bool loggedIn = entry->loggedIn != 0;
    ReleaseMedia(cameraId);
    if (m_mediaSink == nullptr) {
        return;
    }
    // A camera that had logged in gets a disconnect. One still logging in gets a failed connect
    // with code 7, because its opening has not been answered yet.
    if (loggedIn) {
        m_mediaSink->OnMediaDisconnect(m_handle, cameraId, 0);
    } else {
        m_mediaSink->OnMediaConnect(m_handle, cameraId, 7);
    }
}

// A negative length is passed on as 0, so the readers see an empty packet.
void CMediaServerImp::OnReceive(const uint8_t* data, int length, INetConnection* connection) {
    // The receive buffer is the library's block, ours for the length of this call: the analysis
    // turns a few header words into host order in it, as the media pipeline expects them.
    DeliverMediaData(const_cast<uint8_t*>(data), std::max(length, 0), connection);
}

// Handles two forms of media. Outside playback a packet is read and delivered as one frame. In
// playback, fragments are stored, joined into blocks and split into frames, and each fragment is
// acknowledged.
void CMediaServerImp::DeliverMediaData(uint8_t* data, int32_t length, INetConnection* connection) {
    uint32_t cameraId = 0;
    MSMediaEntry* entry = EntryOfConnection(connection, &cameraId);
    uint8_t kind = 0;
    if (entry == nullptr || !ReadMediaPacketKind(data, length, kind)) {
        return;
    }
    bool playback = false;
    if (m_mediaSink != nullptr) {
        const int32_t state = m_mediaSink->GetMediaState(m_handle, cameraId);
        // The sink's state for the camera decides: 4, 5 and 6 mean playback. Without a sink it
        // counts as not playing back.
        playback = state >= 4 && state <= 6;
    }
    // The form of the packet must match the state. A fragment arriving in state 3, or a plain
    // packet in state 5, is dropped without an acknowledgement.
    if (playback != (kind == kMediaFragmentMarker)) {
        return;
    }
    if (!playback) {
        MediaPacket packet;
        if (ReadMediaPacket(data, length, packet)) {
            DeliverFrame(packet, cameraId);
        }
        return;
    }
    MediaFragment fragment;
    if (!ReadMediaFragment(data, length, fragment)) {
        return;
    }
    // Kept so that, after each sink call, the entry can be checked to be still on the same
    // connection.
    INetConnection* mediaConnection = entry->connection;
    // A fragment that was not stored is still acknowledged, but it cannot complete a block, so
    // delivery is skipped.
    if (!entry->fragments.Store(fragment)) {
        SendMediaFragmentAck(mediaConnection, 1, &fragment.sequence, entry->fragments.Mark());
        return;
    }
    // 0xFFFF means no version has been learned yet; the block reader is given 0 instead.
    const uint16_t version = m_version == 0xFFFF ? 0 : m_version;
    // The copy keeps the flag readable after the object itself has been deleted by a sink.
    const std::shared_ptr<bool> alive = m_alive;
    std::vector<uint8_t> block;
    // One fragment may complete several blocks, for instance when it fills a gap, so blocks are
    // taken until none is ready.
    while (entry->fragments.TakeBlock(block)) {
        std::vector<MediaPacket> frames;
        if (!ReadMediaBlock(block.data(), static_cast<int32_t>(block.size()), frames, version)) {
            // An unreadable block is skipped; the blocks after it are still delivered.
            continue;
        }
        for (MediaPacket& frame : frames) {
            DeliverFrame(frame, cameraId);
            // The sink may have closed the camera's media, or the whole login, while it held the frame.
            if (!*alive) {
                return;
            }
            // The old pointer may dangle after the sink call, so the entry is looked up again.
            // Comparing connections also catches a camera that was closed and reopened meanwhile:
            // same id, different connection.
            entry = FindEntry(cameraId);
            if (entry == nullptr || entry->connection != mediaConnection) {
                return;
            }
        }
    }
    // Reached only while the object and the entry still exist, since the loop returns otherwise.
    // The mark is read after the finished blocks were taken out.
    SendMediaFragmentAck(mediaConnection, 1, &fragment.sequence, entry->fragments.Mark());
}

void CMediaServerImp::DeliverFrame(MediaPacket& packet, uint32_t cameraId) {
    MediaFrameInfo info;
    // A frame has to carry the id of the camera whose connection it came on; otherwise it is
    // dropped without a notice.
    if (packet.cameraId != cameraId || !AnalyseMediaFrame(packet, info) || m_mediaSink == nullptr) {
        return;
    }
    // The info lives on this stack frame, so the sink must copy whatever it needs after the call.
    m_mediaSink->OnMediaData(m_handle, cameraId, &info);
}

// ---- login replies -------------------------------------------------------------------------

void CMediaServerImp::OnChallenge(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                                  INetConnection* connection) {
    // Command and media logins share this handler; the connection tells which one is being
    // answered.
    const bool command = connection == m_command;
    if (!command && EntryOfConnection(connection) == nullptr) {
        return;
    }
    // Sends a failure to the right place: the whole login for the command connection, one camera's
    // media for the others.
    auto fail = [&](int32_t code) {
        if (command) {
            FailLogin(code);
        } else {
            FailMediaLogin(connection, code);
        }
    };
    if (header.status != 0) {
        // Status 1 is reported as 2, and other failures as 4, the same code as for an unreadable
        // challenge.
        fail(header.status == 1 ? 2 : 4);
        return;
    }
    uint8_t challenge[16];
    if (!ReadLoginChallenge(body, length, challenge)) {
        fail(4);
        return;
    }
    // The digest is computed over the ANSI forms, so these copies are made here and the password's
    // is wiped right after use.
    std::string name = WideToAnsi(GetUserName());
    std::string password = WideToAnsi(GetPassword());
    uint8_t digest[16];
    const bool fits = ComputeLoginDigest(digest, name, password, challenge);
    WipeSecret(password);
    // Credentials that do not fit end the command login with 3, the code OnLoginResult gives for
    // status 2.
    if (!fits && command) {
        WipeSecret(digest, sizeof digest);
        fail(3);
        return;
    }
    MSCommandHeader reply;
    // The digest goes out as command 3; the server's verdict comes back as code 4, in
    // OnLoginResult.
    BuildMSCommandHeader(reply, 3);
    SendLoginDigest(connection, reply, digest);
    WipeSecret(digest, sizeof digest);
}

void CMediaServerImp::OnLoginResult(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                                    INetConnection* connection) {
    if (connection == m_command) {
        // The first reply on the command connection fixes the version, and later ones do not
        // change it. It is taken before the status is checked, so a refused login records it too.
        if (m_version == 0xFFFF) {
            m_version = header.version;
        }
        MSLoginResult result;
        // Status 2 is told apart as 3; other failures and an unreadable result become 4. With
        // status 5 the caller sees 4.
        if (header.status == 2) {
            FailLogin(3);
            return;
        }
        if (header.status != 0 || !ReadLoginResult(body, length, result)) {
            FailLogin(4);
            return;
        }
        // A class that is already set is kept; the reply only fills in a missing one.
        if (m_userType == 0) {
            m_userType = UserClassOf(result.userType);
        }
        // Sent before the sink hears of the login, so it goes ahead of any request the sink makes
        // from OnLogin.
        SendCommand(112);
        m_connectSink->OnLogin(m_handle, 0);
        return;
    }
    // Media logins come here. They take neither version nor user class from the reply, but their
    // session is kept in the camera's entry.
    uint32_t cameraId = 0;
    MSMediaEntry* entry = EntryOfConnection(connection, &cameraId);
    if (entry == nullptr) {
        return;
    }
    MSLoginResult result;
    if (header.status == 2) {
        FailMediaLogin(connection, 3);
        return;
    }
    if (header.status != 0 || !ReadLoginResult(body, length, result)) {
        FailMediaLogin(connection, 4);
        return;
    }
    entry->session = result.session;
    MediaLoggedIn(cameraId);
}

// ---- command replies -----------------------------------------------------------------------

void CMediaServerImp::OnServerFlags(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                                    INetConnection*) {
    if (m_commandSink == nullptr) {
        return;
    }
    uint32_t word = 0;
    // The body is read only when the status is 0. Most replies below work this way and report a
    // failure with their own code and empty data.
    if (header.status != 0 || !ReadMSWord(body, length, word)) {
        m_commandSink->OnServerFlags(m_handle, Failed(header.status, 18), nullptr);
        return;
    }
    // The sink receives two words, a constant 1 followed by the server's word. The array is local
    // and valid only during the call.
    const uint32_t flags[2] = {1, word};
    m_commandSink->OnServerFlags(m_handle, 0, flags);
}

void CMediaServerImp::OnCameraList(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                                   INetConnection*) {
    if (m_commandSink == nullptr) {
        return;
    }
    MSCameraList list;
    // Parsed even when the status is a failure, but the list is used only if the status is 0 and
    // the parsing succeeded.
    const bool read = ReadMSCameraList(body, length, list);
    if (header.status != 0 || !read) {
        // A failure is reported once, and never followed by the body as if it had succeeded.
        m_commandSink->OnCameraList(m_handle, Failed(header.status, 17), 0, nullptr, 0, nullptr, nullptr);
        return;
    }
    std::vector<std::wstring> groupNames;
    std::vector<MSGroupRecord> groups;
    // The reserve is needed for correctness: the records keep c_str() pointers, and a growing
    // vector would move its strings. Short texts are usually stored inside the string object, so
    // their pointers would dangle.
    groupNames.reserve(list.groups.size());
    for (const MSGroupEntry& g : list.groups) {
        groupNames.push_back(Utf8ToWide(g.name));
        groups.push_back({groupNames.back().c_str(), g.groupId, g.parentId, g.word3});
    }
    std::vector<std::wstring> cameraNames;
    std::vector<std::string> serials;
    std::vector<MSCameraRecord> cameras;
    std::vector<MSCameraDetail> details;
    // Names and serials need the same guarantee, as both are referred to by pointer from the
    // camera records.
    cameraNames.reserve(list.cameras.size());
    serials.reserve(list.cameras.size());
    for (const MSCameraEntry& c : list.cameras) {
        cameraNames.push_back(Utf8ToWide(c.name));
        // The serial stops at its first zero byte, or uses the whole field if there is none: the
        // bytes A, 1, 0, 0 give the text A1.
        const auto end = std::find(c.serial.begin(), c.serial.end(), uint8_t{0});
        serials.emplace_back(c.serial.begin(), end);
        cameras.push_back({c.cameraId, c.groupId, cameraNames.back().c_str(), serials.back().c_str()});
        // Runs parallel to cameras: index i describes the same camera in both, which is why the
        // sink gets a single count for the two arrays.
        details.push_back({c.cameraId, c.qualityWord, c.quality1, c.quality2, c.state});
    }
    // Every array and text passed here belongs to this function, so the pointers end with the
    // call. An empty list is a success with counts of 0.
    m_commandSink->OnCameraList(m_handle, 0, static_cast<uint32_t>(groups.size()), groups.data(),
                                static_cast<uint32_t>(cameras.size()), cameras.data(), details.data());
}

void CMediaServerImp::OnDeviceInfo(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                                   INetConnection*) {
    if (m_commandSink == nullptr) {
        return;
    }
    MSDeviceInfo info;
    // The 29 here is the handler's own failure code, not the status of the same number, which
    // Failed turns into 2.
    if (header.status != 0 || !ReadMSDeviceInfo(body, length, info)) {
        m_commandSink->OnDeviceInfo(m_handle, Failed(header.status, 29), nullptr);
        return;
    }
    m_commandSink->OnDeviceInfo(m_handle, 0, &info);
}

void CMediaServerImp::OnDeviceAlarm(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                                    INetConnection*) {
    if (m_commandSink == nullptr) {
        return;
    }
    MSDeviceAlarm alarm;
    // On failure the sink gets a null alarm with 30, or with 2 when the status was 29.
    if (header.status != 0 || !ReadMSDeviceAlarm(body, length, alarm)) {
        m_commandSink->OnDeviceAlarm(m_handle, Failed(header.status, 30), nullptr);
        return;
    }
    m_commandSink->OnDeviceAlarm(m_handle, 0, &alarm);
}

void CMediaServerImp::OnCameraQuality(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                                      INetConnection*) {
    if (m_commandSink == nullptr) {
        return;
    }
    MSCameraStatus status;
    // The camera id is passed as 0 on failure, since it is known only from a body that was read.
    if (header.status != 0 || !ReadMSCameraStatus(body, length, status)) {
        m_commandSink->OnCameraQuality(m_handle, Failed(header.status, 18), 0, nullptr);
        return;
    }
    m_commandSink->OnCameraQuality(m_handle, 0, status.cameraId, &status);
}

void CMediaServerImp::OnCameraDebugInfo(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                                        INetConnection*) {
    if (m_commandSink == nullptr) {
        return;
    }
    MSDebugInfo info;
    if (header.status != 0 || !ReadMSDebugInfo(body, length, info)) {
        m_commandSink->OnCameraDebugInfo(m_handle, Failed(header.status, 27), 0, nullptr);
        return;
    }
    // A text without a zero byte is passed whole; anything after the first zero is cut off.
    const std::string text(info.text.c_str());  // up to the first zero byte
    m_commandSink->OnCameraDebugInfo(m_handle, 0, info.cameraId, text.c_str());
}

void CMediaServerImp::OnRecordQuality(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                                      INetConnection*) {
    if (m_commandSink == nullptr) {
        return;
    }
    MSRecordQuality quality;
    // As with the camera quality, a failure carries no camera id; its own code is 24.
    if (header.status != 0 || !ReadMSRecordQuality(body, length, quality)) {
        m_commandSink->OnRecordQuality(m_handle, Failed(header.status, 24), 0, nullptr);
        return;
    }
    m_commandSink->OnRecordQuality(m_handle, 0, quality.cameraId, &quality);
}

void CMediaServerImp::OnRecordTime(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                                   INetConnection*) {
    if (m_commandSink == nullptr) {
        return;
    }
    std::vector<MSRecordSpan> spans;
    // A readable body without spans is a success with count 0, not failure 19, so the sink must
    // look at the count before the pointer.
    if (header.status != 0 || !ReadMSRecordSpans(body, length, spans)) {
        m_commandSink->OnRecordTime(m_handle, Failed(header.status, 19), 0, nullptr);
        return;
    }
    m_commandSink->OnRecordTime(m_handle, 0, static_cast<uint32_t>(spans.size()), spans.data());
}

void CMediaServerImp::OnRecordDate(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                                   INetConnection*) {
    if (m_commandSink == nullptr) {
        return;
    }
    MSRecordDays days;
    // Failure gives code 20 with id and count 0; success passes the number of days actually read.
    if (header.status != 0 || !ReadMSRecordDays(body, length, days)) {
        m_commandSink->OnRecordDate(m_handle, Failed(header.status, 20), 0, 0, nullptr);
        return;
    }
    m_commandSink->OnRecordDate(m_handle, 0, days.cameraId, static_cast<uint32_t>(days.days.size()),
                                days.days.data());
}

void CMediaServerImp::OnRecordHour(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                                   INetConnection*) {
    if (m_commandSink == nullptr) {
        return;
    }
    MSRecordHours hours;
    if (header.status != 0 || !ReadMSRecordHours(body, length, hours)) {
        m_commandSink->OnRecordHour(m_handle, Failed(header.status, 21), 0, 0, nullptr);
        return;
    }
    // No element count is passed with the hours, so the sink has to know the length of the array
    // itself.
    m_commandSink->OnRecordHour(m_handle, 0, hours.cameraId, hours.word, hours.hours.data());
}

void CMediaServerImp::OnRecordMinute(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                                     INetConnection*) {
    if (m_commandSink == nullptr) {
        return;
    }
    MSRecordMinutes minutes;
    if (header.status != 0 || !ReadMSRecordMinutes(body, length, minutes)) {
        m_commandSink->OnRecordMinute(m_handle, Failed(header.status, 22), 0, 0, 0, nullptr);
        return;
    }
    // The minutes go without an element count as well; the two words from the body are passed on
    // unchanged.
    m_commandSink->OnRecordMinute(m_handle, 0, minutes.cameraId, minutes.first, minutes.second,
                                  minutes.minutes.data());
}

void CMediaServerImp::OnNotice35(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                                 INetConnection*) {
    MSTextNotice notice;
    // A notice has no failure report: a non-zero status or an unreadable body drops it silently.
    if (m_commandSink != nullptr && header.status == 0 && ReadMSTextNotice(body, length, notice)) {
        m_commandSink->OnNotice35(m_handle, &notice);
    }
}

void CMediaServerImp::OnAlarmMemo(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                                  INetConnection*) {
    MSAlarmMemo memo;
    // Handled like the text notice: the sink hears only of a memo that was read in full.
    if (m_commandSink != nullptr && header.status == 0 && ReadMSAlarmMemo(body, length, memo)) {
        m_commandSink->OnAlarmMemo(m_handle, &memo);
    }
}

void CMediaServerImp::OnReply38(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                                INetConnection*) {
    // The word names what the request was about; it is passed with a failure too when the body
    // carries it, so that the implementation can fail that request at once.
    uint32_t word = 0;
    const bool read = ReadMSWord(body, length, word);
    // Status 29 with word 7 gives OnResponse38(7, 2). Status 5 with an unreadable body gives (0,
    // 23), and so does status 0 with an unreadable body.
    if (header.status != 0) {
        OnResponse38(read ? word : 0, Failed(header.status, 23));
    } else if (!read) {
        OnResponse38(0, 23);
    } else {
        OnResponse38(word, 0);
    }
}

void CMediaServerImp::OnOnlineReply(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                                    INetConnection*) {
    MSOnlineEnvelope envelope;
    // Goes to the online sink, so it works without a command sink being set. Failures are dropped.
    if (m_onlineSink != nullptr && header.status == 0 && ReadMSOnlineEnvelope(body, length, envelope)) {
        m_onlineSink->OnCameraCommand(m_handle, envelope.cameraId, envelope.data, envelope.length);
    }
}

void CMediaServerImp::OnIntraReply(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                                   INetConnection*) {
    MSIntraEnvelope envelope;
    // Same pattern with the intra sink, which gets the envelope's word where the online sink gets
    // a camera id.
    if (m_intraSink != nullptr && header.status == 0 && ReadMSIntraEnvelope(body, length, envelope)) {
        m_intraSink->OnIntraCommand(m_handle, envelope.word, envelope.data, envelope.length);
    }
}

void CMediaServerImp::OnPresetSchedule(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                                       INetConnection*) {
    MSPresetSchedule schedule;
    if (m_commandSink != nullptr && header.status == 0 && ReadMSPresetSchedule(body, length, schedule)) {
        // The code is a constant 0, because a failed or unreadable schedule never reaches the
        // sink.
        m_commandSink->OnPresetSchedule(m_handle, schedule.cameraId, 0, &schedule);
    }
}

void CMediaServerImp::OnResponse103(const MSCommandHeader& header, const uint8_t*, int32_t, INetConnection*) {
    if (m_commandSink != nullptr) {
        // Only the status counts: 0 gives 0, 29 gives 2 and any other value gives 25.
        m_commandSink->OnResponse103(m_handle, FailureCode(header.status, 25));
    }
}

void CMediaServerImp::OnResponse44(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                                   INetConnection*) {
    if (m_commandSink == nullptr) {
        return;
    }
    std::vector<MSWordPair> pairs;
    // An empty but readable list is a success with count 0; failure has the code 28, or 2 for
    // status 29.
    if (header.status != 0 || !ReadMSWordPairs(body, length, pairs)) {
        m_commandSink->OnResponse44(m_handle, Failed(header.status, 28), 0, nullptr);
        return;
    }
    m_commandSink->OnResponse44(m_handle, 0, static_cast<uint32_t>(pairs.size()), pairs.data());
}

void CMediaServerImp::OnLogItems(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                                 INetConnection*) {
    std::vector<MSLogItem> items;
    // Items are delivered only on success; a failed reply leaves the sink without any call.
    if (m_commandSink != nullptr && header.status == 0 && ReadMSLogItems(body, length, items)) {
        m_commandSink->OnLogItem(m_handle, static_cast<uint32_t>(items.size()), items.data());
    }
}

void CMediaServerImp::OnCameraMSExInfo(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                                       INetConnection*) {
    if (m_commandSink == nullptr) {
        return;
    }
    std::vector<MSWordPair> pairs;
    if (header.status != 0 || !ReadMSWordPairs(body, length, pairs)) {
        m_commandSink->OnCameraMSExInfo(m_handle, Failed(header.status, 26), 0, nullptr);
        return;
    }
    std::vector<MSCameraExInfo> records;
    records.reserve(pairs.size());
    for (const MSWordPair& pair : pairs) {
        // Each raw word becomes a record of separate flags, so records and pairs have the same
        // number and order.
        records.push_back(ExInfoOf(pair));
    }
    // An empty list is still a success, passed as count 0 with an explicit null pointer.
    m_commandSink->OnCameraMSExInfo(m_handle, 0, static_cast<uint32_t>(records.size()),
                                    records.empty() ? nullptr : records.data());
}

void CMediaServerImp::OnResponse107(const MSCommandHeader& header, const uint8_t*, int32_t, INetConnection*) {
    if (m_commandSink != nullptr) {
        // Status 44 counts as success here. So 0 and 44 give 0, 29 gives 2, and others, such as
        // 45, give 48.
        m_commandSink->OnResponse107(m_handle, header.status == 44 ? 0 : FailureCode(header.status, 48));
    }
}

void CMediaServerImp::OnUpdateImage(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                                    INetConnection*) {
    if (m_commandSink == nullptr) {
        return;
    }
    // Pairs a status with the result passed beside code 0. Status 48 is not listed, so it takes
    // the failure path and gives 27.
    static constexpr std::pair<uint16_t, uint8_t> kResults[] = {{0, 0},    {45, 112}, {46, 113}, {47, 114},
                                                                {49, 115}, {50, 116}, {51, 117}, {52, 118}};
    for (const auto& [status, result] : kResults) {
        if (header.status != status) {
            continue;
        }
        MSWordPair pair;
        // A listed status still needs a readable body. Without one the loop ends and code 27 is
        // reported, as no listed status is 2 or 29.
        if (!ReadMSWordPair(body, length, pair)) {
            break;
        }
        // The listed non-zero statuses also arrive with code 0: status 47 gives code 0 and result
        // 114, so the sink has to look at both.
        m_commandSink->OnUpdateImage(m_handle, 0, pair.first, pair.second, result);
        return;
    }
    // Reached for unlisted statuses and unreadable bodies: status 2 gives 1, 29 gives 2, the rest
    // 27.
    const int32_t code = header.status == 2 ? 1 : header.status == kStatusBusy ? 2 : 27;
    m_commandSink->OnUpdateImage(m_handle, code, 0, 0, 0);
}

void CMediaServerImp::OnAnalyzeResult(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                                      INetConnection*) {
    MSWordPair pair;
    // The sink gets the result only when it is complete; failures are not reported.
    if (m_commandSink != nullptr && header.status == 0 && ReadMSWordPair(body, length, pair)) {
        m_commandSink->OnAnalyzeResult(m_handle, &pair);
    }
}

// ---- media-connection replies --------------------------------------------------------------

void CMediaServerImp::OnResetBuffer(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                                    INetConnection* connection) {
    uint32_t cameraId = 0;
    // The camera is found from the connection and not from the body, so a reply on a connection
    // without an entry is ignored.
    if (EntryOfConnection(connection, &cameraId) == nullptr || m_mediaSink == nullptr) {
        return;
    }
    if (header.status != 0) {
        m_mediaSink->OnResetBuffer(m_handle, cameraId, 0, header.status == kStatusBusy ? 2 : 32);
        return;
    }
    // With an unknown version or one below 3, the body is not looked at and success is reported
    // with value 0. From version 3 on the value is required, and a body without it gives 32.
    if (m_version == 0xFFFF || m_version < 3) {
        m_mediaSink->OnResetBuffer(m_handle, cameraId, 0, 0);
        return;
    }
    uint32_t value = 0;
    if (!ReadMSResetBuffer(body, length, value)) {
        m_mediaSink->OnResetBuffer(m_handle, cameraId, 0, 32);
        return;
    }
    m_mediaSink->OnResetBuffer(m_handle, cameraId, value, 0);
}

void CMediaServerImp::OnMediaReply(const MSCommandHeader& header, const uint8_t*, int32_t,
                                   INetConnection* connection) {
    // One handler for the replies that need only a status. The camera follows from the connection
    // they came on, and the body is not read.
    uint32_t cameraId = 0;
    if (EntryOfConnection(connection, &cameraId) == nullptr || m_mediaSink == nullptr) {
        return;
    }
    IMSMediaSink& s = *m_mediaSink;
    const uint16_t st = header.status;
    // Unlike FailureCode it does not single out status 29: simple(34) gives 34 for it, not 2.
    auto simple = [st](int32_t code) { return st == 0 ? 0 : code; };
    switch (header.command) {
        case 51:
            s.OnResponse51(m_handle, cameraId, PlayStatus(st, true));
            break;
        case 97:
            s.OnResponse97(m_handle, cameraId, PlayStatus(st, false));
            break;
        case 99:
            s.OnResponse99(m_handle, cameraId, simple(41));
            break;
        case 53:
            s.OnResponse53(m_handle, cameraId, simple(34));
            break;
        case 55:
            s.OnResponse55(m_handle, cameraId, simple(35));
            break;
        case 57:
            s.OnResponse57(m_handle, cameraId, simple(36));
            break;
        case 67:
            s.OnResponse67(m_handle, cameraId, simple(37));
            break;
        case 59:
            s.OnResponse59(m_handle, cameraId, simple(38));
            break;
        case 111:
            s.OnResponse111(m_handle, cameraId, simple(42));
            break;
        case 61:
            // Status 32 keeps the separate code 97 it has in PlayStatus; other failures give 40.
            s.OnResponse61(m_handle, cameraId, st == 32 ? 97 : simple(40));
            break;
        case 63:
            // Likewise status 31 gives 98, as in PlayStatus, and other failures 39.
            s.OnResponse63(m_handle, cameraId, st == 31 ? 98 : simple(39));
            break;
        case 109:
            // Same mapping as OnResponse107: 44 counts as success, and this is the one case here
            // that turns 29 into 2.
            s.OnResponse109(m_handle, cameraId, st == 44 ? 0 : FailureCode(st, 48));
            break;
        case 64:
            // Playback's end is passed on whatever the status says.
            s.OnPlaybackFinish(m_handle, cameraId);
            break;
        // Not reached with the present table, whose OnMediaReply rows all have a case above.
        default:
            break;
    }
}

}  // namespace ServerConn
