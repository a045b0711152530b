/*
 * Holds a login's connections, logs in on each once it is up, and turns calls into numbered
 * requests to the server. A derived class hands connections over through AttachCommandConnection
 * or AddMediaConnection; OnConnectionReady then sends the login or accepts one already made.
 * Requests go out through OnCommandConnection or OnMediaConnection, which give false when the
 * connection is absent or building the request throws. m_media holds the state by camera and
 * m_connectionToCamera leads back from a connection to its camera, so both change together.
 * ReleaseMedia undoes one camera and CloseAll everything.
 */
#include "serverconn/MediaServerImp.h"

#include <vector>

#include "serverconn/Login.h"
#include "serverconn/MSBodies.h"
#include "serverconn/MSRecordBodies.h"
#include "serverconn/TextCodec.h"

namespace ServerConn {
CMediaServerImp::CMediaServerImp(const MSImpBlock& block)
    : m_handle(block.handle),
      m_connectSink(block.connectSink),
      m_commandSink(block.commandSink),
      m_mediaSink(block.mediaSink),
      m_onlineSink(block.onlineSink),
      m_intraSink(block.intraSink) {
    m_compose.SetSink(this);
    BuildReplyTable();
}

// The derived part is already gone here, so the virtual calls inside CloseAll reach this class's
// own KeepMediaConnection and CloseSharedConnection: no media connection is kept and no shared one
// is closed. A derived class that holds a shared connection has to let go of it in its own
// destructor.
CMediaServerImp::~CMediaServerImp() {
    *m_alive = false;
    CloseAll();
}

// ---- connections ---------------------------------------------------------------------------

void CMediaServerImp::AttachCommandConnection(INetConnection* connection) {
    // From here on CloseAll disconnects and destroys this connection. A command connection
    // attached earlier is replaced, not closed.
    m_command = connection;
    connection->SetSink(this);
}

bool CMediaServerImp::AddMediaConnection(uint32_t cameraId, uint8_t transport, INetConnection* connection,
                                         uint32_t session, uint8_t serverMode, uint8_t streamByte) {
    // Checked before anything is written, so a refused call leaves the camera's existing entry and
    // connection as they were.
    if (m_media.count(cameraId) != 0) {
        return false;
    }
    MSMediaEntry& entry = m_media[cameraId];
    entry.transport = transport;
    entry.connection = connection;
    entry.session = session;
    entry.serverMode = serverMode;
    entry.streamByte = streamByte;
    entry.compose = std::make_unique<CMediaServerCompose>();
    entry.compose->SetSink(this);
    connection->SetSink(this);
    // The reverse entry lets events that carry only a connection find their camera. A connection
    // leads to one camera at a time: adding it again for another camera points it at the newer
    // one.
    m_connectionToCamera[connection] = cameraId;
    return true;
}

void CMediaServerImp::ReleaseMedia(uint32_t cameraId) {
    const auto found = m_media.find(cameraId);
    if (found == m_media.end()) {
        return;
    }
    MSMediaEntry& entry = found->second;
    entry.fragments.Reset();
    INetConnection* connection = entry.connection;
    // A camera's media may run over the command connection, which has to outlive the camera, so
    // only the bookkeeping goes in that case. Otherwise the derived class may keep the connection
    // for itself by returning true from KeepMediaConnection; if it does not, the connection is
    // destroyed here.
    if (connection != m_command &&
        !KeepMediaConnection(cameraId, connection, entry.loggedIn, entry.session)) {
        connection->Disconnect(0);
        NetworkDestroyConnection(connection);
    }
    m_connectionToCamera.erase(connection);
    // This ends the life of the entry, its fragments and its composer, so pointers from FindEntry
    // must not be used after a release.
    m_media.erase(found);
}

void CMediaServerImp::CloseAll() {
    // The media go while m_command is still set: ReleaseMedia compares against it, and a
    // connection shared by both would otherwise be destroyed twice. Each pass erases the first
    // entry, so the map is read afresh instead of being iterated.
    while (!m_media.empty()) {
        ReleaseMedia(m_media.begin()->first);
    }
    // Comes after the loop because releasing a camera can leave its connection with the derived
    // class through KeepMediaConnection.
    CloseSharedConnection();
    if (m_command != nullptr) {
        INetConnection* command = m_command;
        // Cleared before the disconnect, so that whatever runs during it finds no command
        // connection, and a repeated CloseAll skips this block.
        m_command = nullptr;
        command->Disconnect(0);
        NetworkDestroyConnection(command);
    }
    m_compose.Clear();
    // Only the constructor sets this sink, so attaching a new command connection after CloseAll
    // does not bring it back.
    m_compose.SetSink(nullptr);
    m_commandAddress.reset();
    m_mediaAddress.reset();
}

INetConnection* CMediaServerImp::FindMediaConnection(uint32_t cameraId) const {
    const auto found = m_media.find(cameraId);
    return found == m_media.end() ? nullptr : found->second.connection;
}

// Gives 0 for an unknown connection, which looks the same as camera 0. Use EntryOfConnection where
// the difference matters, since it returns null.
uint32_t CMediaServerImp::FindCameraOfConnection(INetConnection* connection) const {
    const auto found = m_connectionToCamera.find(connection);
    return found == m_connectionToCamera.end() ? 0 : found->second;
}

bool CMediaServerImp::IsMediaLoggedIn(uint32_t cameraId) const {
    const auto found = m_media.find(cameraId);
    return found != m_media.end() && found->second.loggedIn != 0;
}

MSMediaEntry* CMediaServerImp::FindEntry(uint32_t cameraId) {
    const auto found = m_media.find(cameraId);
    return found == m_media.end() ? nullptr : &found->second;
}

// Goes from connection to camera to entry. The camera number is written only when the connection
// is known, and callers that do not need it pass null.
MSMediaEntry* CMediaServerImp::EntryOfConnection(INetConnection* connection, uint32_t* cameraId) {
    const auto camera = m_connectionToCamera.find(connection);
    if (camera == m_connectionToCamera.end()) {
        return nullptr;
    }
    if (cameraId != nullptr) {
        *cameraId = camera->second;
    }
    return FindEntry(camera->second);
}

// Fills a record that this object owns, made on first use and then reused. Peer and local queries
// share one record, for the command connection and for all media alike, so a caller has to copy
// what it needs before the next query overwrites it. Null means no connection or a failed read.
const ConnAddressInfo* CMediaServerImp::QueryAddress(INetConnection* connection, bool peer,
                                                     std::unique_ptr<ConnAddressInfo>& record) {
    if (connection == nullptr) {
        return nullptr;
    }
    if (!record) {
        record = std::make_unique<ConnAddressInfo>();
    }
    const bool read =
        peer ? GetConnPeerAddress(connection, *record) : GetConnLocalAddress(connection, *record);
    return read ? record.get() : nullptr;
}

const ConnAddressInfo* CMediaServerImp::GetPeerAddress() {
    return QueryAddress(m_command, true, m_commandAddress);
}

const ConnAddressInfo* CMediaServerImp::GetLocalAddress() {
    return QueryAddress(m_command, false, m_commandAddress);
}

const ConnAddressInfo* CMediaServerImp::GetMediaPeerAddress(uint32_t cameraId) {
    return QueryAddress(FindMediaConnection(cameraId), true, m_mediaAddress);
}

const ConnAddressInfo* CMediaServerImp::GetMediaLocalAddress(uint32_t cameraId) {
    return QueryAddress(FindMediaConnection(cameraId), false, m_mediaAddress);
}

// ---- login ---------------------------------------------------------------------------------

void CMediaServerImp::OnConnectionReady(INetConnection* connection, uint8_t loggedIn, uint16_t version,
                                        uint32_t userClass) {
    // For the command connection, a login already made elsewhere is only recorded and reported;
    // otherwise the login request goes out here and its outcome arrives later as a reply.
    if (connection == m_command) {
        if (loggedIn != 0) {
            m_connectSink->OnConnect(m_handle, 0);
            // 0xFFFF and, below, user type 0 mean not yet known. Values that are already set win
            // over the ones passed in.
            if (m_version == 0xFFFF) {
                m_version = version;
            }
            if (m_userType == 0) {
                m_userType = static_cast<int32_t>(userClass);
            }
            SendCommand(112);
            m_connectSink->OnLogin(m_handle, 0);
            return;
        }
        MSLoginRequest body;
        if (!BuildLoginRequest(body, WideToAnsi(GetUserName()), 1, 0, 0, GetLoginKind())) {
            // Has to be followed by a return without touching members, as the object may be
            // deleted inside this call.
            FailLogin(2);
            return;
        }
        MSCommandHeader header;
        BuildMSCommandHeader(header, 1);
        SendLoginRequest(connection, header, body);
        m_connectSink->OnConnect(m_handle, 0);
        return;
    }
    // Not the command connection, so it must belong to a camera. One that has no entry, for
    // example because the camera was released meanwhile, is ignored.
    uint32_t cameraId = 0;
    MSMediaEntry* entry = EntryOfConnection(connection, &cameraId);
    if (entry == nullptr) {
        return;
    }
    if (loggedIn != 0) {
        MediaLoggedIn(cameraId);
        return;
    }
    // A name too long for the field is cut: a media login does not fail over it.
    MSLoginRequest body;
    // The media login differs from the command login in passing 2 instead of 1, and in naming the
    // camera and the session given to AddMediaConnection, where the command login passes zeros.
    BuildLoginRequest(body, WideToAnsi(GetUserName()), 2, cameraId, entry->session, GetLoginKind());
    MSCommandHeader header;
    BuildMSCommandHeader(header, 1);
    SendLoginRequest(connection, header, body);
}

void CMediaServerImp::FailLogin(int32_t code) {
    CloseAll();
    m_connectSink->OnLogin(m_handle, code);
}

void CMediaServerImp::MediaLoggedIn(uint32_t cameraId) {
    MSMediaEntry* entry = FindEntry(cameraId);
    if (entry == nullptr) {
        return;
    }
    // Set before the sink is called, so IsMediaLoggedIn already answers true inside the callback.
    // The entry is not touched afterwards, because the sink may release the camera.
    entry->loggedIn = 1;
    if (m_mediaSink != nullptr) {
        m_mediaSink->OnMediaConnect(m_handle, cameraId, 0);
    }
}

void CMediaServerImp::FailMediaLogin(INetConnection* connection, int32_t code) {
    // Looked up first, since ReleaseMedia erases the link from connection to camera. The sink is
    // told last, when the camera is free to be added again.
    const uint32_t cameraId = FindCameraOfConnection(connection);
    ReleaseMedia(cameraId);
    if (m_mediaSink != nullptr) {
        m_mediaSink->OnMediaConnect(m_handle, cameraId, code);
    }
}

// ---- command requests ----------------------------------------------------------------------

template <class Send>
bool CMediaServerImp::OnCommandConnection(Send&& send) {
    if (m_command == nullptr) {
        return false;
    }
    try {
        send(m_command);
    } catch (const std::exception&) {
        return false;  // a request too large to build goes nowhere
    }
    return true;
}

bool CMediaServerImp::SendCommand(uint8_t code) {
    return OnCommandConnection([&](INetConnection* c) {
        MSCommandHeader header;
        BuildMSCommandHeader(header, code);
        SendMSRequest(c, header);
    });
}

namespace {

MSCommandHeader Header(uint8_t code) {
    MSCommandHeader header;
    BuildMSCommandHeader(header, code);
    return header;
}

}  // namespace

bool CMediaServerImp::GetCameraList() {
    return SendCommand(16);
}

bool CMediaServerImp::GetDeviceInfo() {
    return OnCommandConnection([](INetConnection* c) { SendMSRequestWord(c, Header(122), 1); });
}

bool CMediaServerImp::GetCameraQuality(uint32_t cameraId) {
    return OnCommandConnection([&](INetConnection* c) { SendMSRequestWord(c, Header(24), cameraId); });
}

bool CMediaServerImp::GetRecordQuality(uint32_t cameraId) {
    return OnCommandConnection([&](INetConnection* c) { SendMSRequestWord(c, Header(100), cameraId); });
}

bool CMediaServerImp::GetCameraDebugInfo(uint32_t cameraId) {
    return OnCommandConnection([&](INetConnection* c) { SendMSRequestWord(c, Header(128), cameraId); });
}

bool CMediaServerImp::GetRecordDate(uint32_t cameraId) {
    return OnCommandConnection([&](INetConnection* c) { SendMSRequestWord(c, Header(33), cameraId); });
}

bool CMediaServerImp::GetRecordTime(uint32_t count, const uint32_t* cameraIds) {
    // A null list is accepted only with a count of 0, which sends an empty list.
    if (count > 0 && cameraIds == nullptr) {
        return false;
    }
    return OnCommandConnection([&](INetConnection* c) { SendMSIdList(c, Header(18), count, cameraIds); });
}

bool CMediaServerImp::GetRecordHour(uint32_t cameraId, uint32_t day, uint32_t third) {
    return OnCommandConnection(
        [&](INetConnection* c) { SendMSRecordHourSearch(c, Header(20), cameraId, day, third); });
}

bool CMediaServerImp::GetRecordMinute(uint32_t first, uint32_t second, uint32_t third, uint32_t fourth) {
    return OnCommandConnection([&](INetConnection* c) {
        // The order on the call differs from the order of the parameters: arguments 1, 2, 3, 4 are
        // passed on as 1, 4, 2, 3, the last one as a signed value.
        SendMSRecordMinuteSearch(c, Header(22), first, fourth, second, static_cast<int32_t>(third));
    });
}

bool CMediaServerImp::Request102(uint32_t value) {
    return OnCommandConnection(
        [&](INetConnection* c) { SendMSRequestByte(c, Header(102), static_cast<uint8_t>(value)); });
}

bool CMediaServerImp::GetCameraMSExInfo(uint32_t count, const uint32_t* cameraIds) {
    if (count > 0 && cameraIds == nullptr) {
        return false;
    }
    return OnCommandConnection([&](INetConnection* c) { SendMSIdList(c, Header(104), count, cameraIds); });
}

bool CMediaServerImp::Request106(uint32_t value) {
    return OnCommandConnection([&](INetConnection* c) { SendMSRequestWord(c, Header(106), value); });
}

bool CMediaServerImp::Request43(uint32_t count, const MSWordPair* items) {
    if (count > 0 && items == nullptr) {
        return false;
    }
    return OnCommandConnection([&](INetConnection* c) { SendMSWordPairs(c, Header(43), count, items); });
}

bool CMediaServerImp::UpdateImage(uint32_t first, uint32_t second, const MSImageUpdateRequest* record) {
    // Stands in for a null record and has to live as long as the reference below. The two numbers
    // change places in the body: UpdateImage(5, 9, nullptr) passes 9, then 5, with port 0 and null
    // texts.
    const MSImageUpdateRequest empty;
    const MSImageUpdateRequest& r = record != nullptr ? *record : empty;
    MSImageUpdate body;
    BuildMSImageUpdate(body, second, first, r.text1, r.address, r.port, r.text2, r.text3, r.text4);
    return OnCommandConnection([&](INetConnection* c) { SendMSImageUpdate(c, Header(39), body); });
}

bool CMediaServerImp::SetPresetSchedule(uint32_t cameraId, const MSPresetSchedule* record) {
    if (record == nullptr || record->operation > 1 || m_command == nullptr) {
        return false;
    }
    // Works on a copy so that the cameraId argument can replace the one in the record without
    // changing the caller's data.
    MSPresetSchedule body = *record;
    body.cameraId = cameraId;
    // Carries the sender's own verdict out of the lambda. It stays false if the sender refuses the
    // body or throws, whereas the result of OnCommandConnection would be true after a refusal.
    bool sent = false;
    OnCommandConnection([&](INetConnection* c) { sent = SendMSPresetSchedule(c, Header(41), body); });
    return sent;
}

bool CMediaServerImp::SendOnlineCommand(uint32_t cameraId, uint32_t length, const uint8_t* data) {
    return OnCommandConnection([&](INetConnection* c) {
        SendMSOnlineCommand(c, Header(32), MSOnlineEnvelope{cameraId, length, data});
    });
}

bool CMediaServerImp::SendIntraCommand(uint32_t word, uint32_t length, const uint8_t* data) {
    // The envelope stores the length in 16 bits, so 65535 is the largest that fits; 65536 would
    // turn into 0.
    if (length > 0xFFFF) {
        return false;
    }
    return OnCommandConnection([&](INetConnection* c) {
        SendMSIntraCommand(c, Header(121), MSIntraEnvelope{word, static_cast<uint16_t>(length), data});
    });
}

// ---- media requests ------------------------------------------------------------------------

template <class Send>
bool CMediaServerImp::OnMediaConnection(uint32_t cameraId, Send&& send) {
    MSMediaEntry* entry = FindEntry(cameraId);
    if (entry == nullptr) {
        return false;
    }
    try {
        send(entry->connection, *entry);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool CMediaServerImp::SendMediaRequest(uint32_t cameraId, uint8_t code) {
    return OnMediaConnection(cameraId,
                             [&](INetConnection* c, MSMediaEntry&) { SendMSRequest(c, Header(code)); });
}

bool CMediaServerImp::Request50(uint32_t cameraId, const MSPlayRequest* play, uint8_t addressFlag) {
    const MSPlayRequest none;
    return OnMediaConnection(cameraId, [&](INetConnection* c, MSMediaEntry&) {
        SendMSPlayRequest(c, 50, play != nullptr ? *play : none, nullptr, addressFlag);
    });
}

bool CMediaServerImp::Request96(uint32_t cameraId, const MSPlayRequest* play, const MSTime* third,
                                uint8_t addressFlag) {
    const MSPlayRequest none;
    // Request 96 always hands a third time to the sender, a default one if the caller has none,
    // whereas request 50 passes null there.
    const MSTime zero;
    return OnMediaConnection(cameraId, [&](INetConnection* c, MSMediaEntry&) {
        SendMSPlayRequest(c, 96, play != nullptr ? *play : none, third != nullptr ? third : &zero,
                          addressFlag);
    });
}

bool CMediaServerImp::Request98(uint32_t cameraId, const uint32_t* values) {
    const uint32_t zero[2] = {0, 0};
    const uint32_t* v = values != nullptr ? values : zero;
    return OnMediaConnection(cameraId, [&](INetConnection* c, MSMediaEntry&) {
        // The 8 is the body size and has to match the two 32-bit values written.
        SendMSMessage(c, Header(98), 8, [&](CPutBuffer& out) { out.PutU32(v[0]).PutU32(v[1]); });
    });
}

bool CMediaServerImp::Request52(uint32_t cameraId) {
    return OnMediaConnection(cameraId, [&](INetConnection* c, MSMediaEntry& entry) {
        // Pieces collected so far are dropped before the request goes out, so they cannot be
        // joined with data that arrives after it.
        entry.fragments.Reset();
        SendMSRequest(c, Header(52));
    });
}

bool CMediaServerImp::Request54(uint32_t cameraId) {
    return SendMediaRequest(cameraId, 54);
}

bool CMediaServerImp::Request56(uint32_t cameraId) {
    return SendMediaRequest(cameraId, 56);
}

bool CMediaServerImp::Request66(uint32_t cameraId) {
    return SendMediaRequest(cameraId, 66);
}

bool CMediaServerImp::Request58(uint32_t cameraId, uint32_t flag) {
    return OnMediaConnection(cameraId, [&](INetConnection* c, MSMediaEntry&) {
        // Only the low byte of the flag counts, and it is reduced to 0 or 1: 2 is sent as 1, but
        // 256 as 0. Request110 does the same.
        SendMSRequestWord(c, Header(58), (flag & 0xFF) != 0 ? 1 : 0);
    });
}

bool CMediaServerImp::Request110(uint32_t cameraId, uint32_t flag) {
    return OnMediaConnection(cameraId, [&](INetConnection* c, MSMediaEntry&) {
        SendMSRequestWord(c, Header(110), (flag & 0xFF) != 0 ? 1 : 0);
    });
}

bool CMediaServerImp::Request60(uint32_t cameraId, uint32_t value) {
    return OnMediaConnection(cameraId, [&](INetConnection* c, MSMediaEntry&) {
        SendMSRequestByte(c, Header(60), static_cast<uint8_t>(value));
    });
}

bool CMediaServerImp::Request62(uint32_t cameraId, uint32_t value) {
    return OnMediaConnection(
        cameraId, [&](INetConnection* c, MSMediaEntry&) { SendMSRequestWord(c, Header(62), value); });
}

bool CMediaServerImp::Request108(uint32_t cameraId, uint32_t value) {
    return OnMediaConnection(
        cameraId, [&](INetConnection* c, MSMediaEntry&) { SendMSRequestWord(c, Header(108), value); });
}

bool CMediaServerImp::Request68(uint32_t cameraId, uint32_t value) {
    return OnMediaConnection(cameraId, [&](INetConnection* c, MSMediaEntry&) {
        SendMSRequestByte(c, Header(68), static_cast<uint8_t>(value));
    });
}

bool CMediaServerImp::Request48(uint32_t cameraId, uint32_t value) {
    return OnMediaConnection(
        cameraId, [&](INetConnection* c, MSMediaEntry&) { SendMSRequestWord(c, Header(48), value); });
}

bool CMediaServerImp::SendShortCommand(uint32_t cameraId, const uint8_t* data, int32_t length) {
    // The length is signed, so negative values are refused here; an empty command may come with
    // null data.
    if (length < 0 || (length > 0 && data == nullptr)) {
        return false;
    }
    return OnMediaConnection(cameraId,
                             [&](INetConnection* c, MSMediaEntry&) { SendMSShortCommand(c, data, length); });
}

bool CMediaServerImp::Request69(uint32_t cameraId, uint8_t flag) {
    return OnMediaConnection(cameraId, [&](INetConnection* c, MSMediaEntry& entry) {
        c->SetOption(NET_OPT_FC_RESET, nullptr);
        // The mode is 1 when serverMode is set and 2 when not, but a nonzero flag together with a
        // nonzero streamByte overrides both with 0. With serverMode 1 and streamByte 3, flag 0
        // gives mode 1 and sends 0, while flag 1 gives mode 0 and sends 1.
        uint8_t mode = entry.serverMode != 0 ? 1 : 2;
        if (flag != 0 && entry.streamByte != 0) {
            mode = 0;
        }
        uint32_t option = mode;  // low byte the mode, flag byte 0
        // The connection is reset and given its mode before the server is asked, so data that
        // answers the request meets the new setting.
        c->SetOption(NET_OPT_FC_PLAYMODE, &option);
        SendMSRequestByte(c, Header(69), mode == 0 ? 1 : 0);
    });
}

}  // namespace ServerConn
