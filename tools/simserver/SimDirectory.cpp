/*
 * Plays the directory server's side of one client connection: a login by challenge and answer,
 * then lists built from the engine's cameras and options. OnReceiveReliable routes each message by
 * its command number: 65 names the user and brings a challenge, 16 answers it, and other commands
 * are served only after the login has succeeded. OnRequest parses those and calls the method that
 * assembles the body, which Send wraps in a header and passes to the connection. The login and the
 * registration (command 3) also leave the client's address and listener port in the session, and
 * CallBack needs both.
 */
#include "tools/simserver/SimDirectory.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

#include <mbedtls/des.h>

#include "serverconn/DServerResponses.h"
#include "serverconn/Login.h"
#include "serverconn/MsgHeaders.h"
#include "tools/simserver/SimBody.h"

namespace SimServer {
namespace {

using ServerConn::CGetBuffer;

// Login results of the directory protocol.
constexpr uint32_t kLoginOk = 0;
constexpr uint32_t kLoginWrongPassword = 1;
constexpr uint32_t kLoginWrongUser = 2;
constexpr uint32_t kLoginFailed = 13;
// The loopback address as a number in host byte order. Media servers are handed out at this
// address, so a client can reach them only from the same machine.
constexpr uint32_t kLoopback = 0x7F000001;
// Upper limit for the number of serials in one request, checked before any of them is read.
constexpr uint32_t kMaxRequestTexts = 1024;
// Request kind that asks for media servers rather than camera paths, and the path-reply format
// with all six ports of each address block.
constexpr uint8_t kKindServerList = 1;
constexpr uint8_t kPathFormat = 2;
constexpr uint32_t kSubServerId = 1;
constexpr char kSubServerSerial[] = "ZSIMSRV0000000000001";

// Reads fields of 20 bytes each. The count comes from the client's message, so the caller has to
// limit it first.
std::vector<std::string> ReadTexts(CGetBuffer& in, uint32_t count) {
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < count; ++i) {
        texts.push_back(in.GetText(20));
    }
    return texts;
}

}  // namespace

CSimDirectorySession::CSimDirectorySession(CSimEngine& engine, INetConnection* connection)
    : m_engine(engine), m_connection(connection) {}

// Only marks the session closed; messages that still arrive afterwards are ignored by
// OnReceiveReliable.
void CSimDirectorySession::OnDisconnect(int, INetConnection*) {
    m_closed = true;
}

// Login messages are handled in any state, and their handlers answer an untimely one with a
// failure. Other commands get no answer at all before the login.
int CSimDirectorySession::OnReceiveReliable(const uint8_t* data, int len, INetConnection*) {
    ServerConn::DServerHeader header;
    // Media-server messages (a probe sends its login of that family too) are not ours to answer.
    if (m_closed || !ServerConn::ReadDServerHeader(data, len, header)) {
        return 0;
    }
    const uint8_t* body = data + ServerConn::kDServerHeaderSize;
    const int32_t length = len - ServerConn::kDServerHeaderSize;
    if (header.command == 65) {
        OnLoginName(body, length);
    } else if (header.command == 16) {
        OnAnswer(body, length);
    } else if (m_loggedIn) {
        OnRequest(header.command, body, length);
    }
    return 0;
}

// First login step: checks the name and sends 16 random bytes for the client to answer. A second
// name while a challenge is open, or after the login, is refused with result 13 and leaves the
// open challenge as it was.
void CSimDirectorySession::OnLoginName(const uint8_t* body, int32_t length) {
    std::string name;
    const bool read =
        ServerConn::RunReader([&] { name = ServerConn::OpenReader(body, length, 20).GetText(20); });
    const SimOptions& options = m_engine.Options();
    if (!read || m_loggedIn || m_challenged) {
        SendLoginResult(kLoginFailed);
        return;
    }
    // Directory user names are compared as typed.
    if (name != options.user && name != options.wrongPasswordUser) {
        SendLoginResult(kLoginWrongUser);
        return;
    }
    // The second accepted name gets a challenge just like the real user, but the flag makes
    // OnAnswer refuse it whatever the answer is. This lets a client be tested against a
    // wrong-password result.
    m_wrongPassword = name != options.user;
    for (uint8_t& b : m_challenge) {
        b = static_cast<uint8_t>(m_engine.Random()() & 0xFF);
    }
    m_challenged = true;
    Send(15, std::vector<uint8_t>(m_challenge, m_challenge + 16));
}

// Second login step: computes the answer expected for the configured password and the challenge
// sent, then compares it with the client's.
void CSimDirectorySession::OnAnswer(const uint8_t* body, int32_t length) {
    if (!m_challenged || m_loggedIn) {
        SendLoginResult(kLoginFailed);
        return;
    }
    // A challenge is used up by its first answer, right or wrong. After a failure the client has
    // to send its name again and gets new random bytes.
    m_challenged = false;
    uint8_t expected[16];
    {
        // The hex text of the password's MD5 digest, not the password itself, is the key for the
        // answer. The inner block ends the key's lifetime as soon as the answer is computed.
        const ServerConn::CMD5Digest key(m_engine.Options().password);
        ServerConn::ComputeDServerAnswer(expected, key.Hex(), m_challenge);
    }
    // Starts at 1 for an answer under 16 bytes, which then fails without its bytes being read.
    // Otherwise each differing byte leaves bits set: 0x5A against 0x5B gives 1, and only 16 equal
    // bytes leave 0.
    uint8_t diff = length >= 16 ? 0 : 1;
    for (int i = 0; i < 16 && length >= 16; ++i) {
        diff |= static_cast<uint8_t>(expected[i] ^ body[i]);
    }
    // Wiped before the result is examined, so the expected answer is cleared on the failing path
    // as well as on the successful one.
    ServerConn::WipeSecret(expected, sizeof(expected));
    if (m_wrongPassword || diff != 0) {
        SendLoginResult(kLoginWrongPassword);
        return;
    }
    m_loggedIn = true;
    // Setting the lowest bit keeps the client id from being zero: a random 0 becomes 1, and 6
    // becomes 7.
    m_clientId = m_engine.Random()() | 1u;
    SendLoginResult(kLoginOk);
}

// A failure is sent as the 4-byte result alone, a success as 20 bytes.
void CSimDirectorySession::SendLoginResult(uint32_t result) {
    if (result != kLoginOk) {
        BodyBuilder b(4);
        b.Out().PutU32(result);
        Send(2, b.Take());
        return;
    }
    // The long form: client id and the address this server sees the client at.
    uint32_t address = 0;
    uint16_t port = 0;
    sockaddr_in* peer = nullptr;
    // The socket address is in network byte order, hence the conversions. The address is also kept
    // for CallBack; if it cannot be had, the login still succeeds with zeros in these fields and
    // no calls are made to the client.
    if (m_connection->GetOption(NET_OPT_PEER_ADDR, &peer) == 0 && peer != nullptr) {
        address = ntohl(peer->sin_addr.s_addr);
        port = ntohs(peer->sin_port);
        m_clientAddress = address;
    }
    BodyBuilder b(20);
    b.Out().PutU32(kLoginOk).PutU32(m_clientId).PutU32(address).PutU16(port).PutU16(0).PutU32(0);
    Send(2, b.Take());
}

void CSimDirectorySession::OnRequest(uint8_t command, const uint8_t* body, int32_t length) {
    switch (command) {
        // The port is assigned only when the read succeeds, so a registration that is too short
        // leaves the earlier value in place. No reply is sent.
        case 3:
            // The registration: the client's listener, where the media server may call it.
            ServerConn::RunReader(
                [&] { m_listenerPort = ServerConn::OpenReader(body, length, 10).GetU16(); });
            break;
        case 66:
            SendCameraList();
            break;
        case 99:
            SendGroups();
            break;
        case 101:
            SendGroupMembers();
            break;
        case 112:
            SendSubServers();
            break;
        // Both requests end in a count and a list of serials. Command 32 puts a client id and a
        // kind before them, so its smallest body is 4 + 1 + 4 = 9 bytes against 4 for command 87.
        case 87:
        case 32: {
            uint8_t kind = 0;
            std::vector<std::string> serials;
            const bool read = ServerConn::RunReader([&] {
                CGetBuffer in = ServerConn::OpenReader(body, length, command == 32 ? 9 : 4);
                if (command == 32) {
                    in.Skip(4);  // client id
                    kind = in.GetU8();
                }
                const uint32_t count = in.GetU32();
                // Throwing inside the reader makes RunReader return false, so a request with 1025
                // serials is dropped whole and gets no reply.
                if (count > kMaxRequestTexts) {
                    throw ServerConn::count_exception();
                }
                serials = ReadTexts(in, count);
            });
            if (read && command == 87) {
                SendCapabilities(serials);
            } else if (read) {
                SendMediaServers(kind, serials);
            }
            break;
        }
        case 109: {
            std::vector<uint32_t> ids;
            const bool read = ServerConn::RunReader([&] {
                CGetBuffer in = ServerConn::OpenReader(body, length, 4);
                const uint32_t count = in.GetU32();
                // The 64-bit product matters: with a count of 0x40000000 a 32-bit one would wrap
                // to zero, and a body of 4 bytes would seem long enough.
                ServerConn::RequireLength(static_cast<uint64_t>(length), 4 + 4ull * count);
                for (uint32_t i = 0; i < count; ++i) {
                    ids.push_back(in.GetU32());
                }
            });
            if (read) {
                SendSubServerParams(ids);
            }
            break;
        }
        default:
            break;
    }
}

// Each record takes 4 + 40 + 20 + 16 = 80 bytes after a 12-byte head. Send drops bodies above
// 65535 bytes, so 819 cameras are the most this list can carry.
void CSimDirectorySession::SendCameraList() {
    const auto& cameras = m_engine.Cameras();
    BodyBuilder b(12 + 80 * cameras.size());
    b.Out()
        .PutU32(static_cast<uint32_t>(cameras.size()))
        .PutU32(0)
        .PutU32(static_cast<uint32_t>(cameras.size()));
    for (const SimCamera& c : cameras) {
        b.Out().PutU32(c.id).PutText(c.name, 40).PutText(c.serial, 20);
        for (int i = 0; i < 4; ++i) {
            b.Out().PutU32(0);
        }
    }
    Send(67, b.Take());
}

void CSimDirectorySession::SendGroups() {
    const int groups = m_engine.Options().groups;
    // Allows 32 bytes a group: 12 for the three numbers and at most 16 for the name. Names vary in
    // length, and Take cuts the buffer to what was written.
    BodyBuilder b(12 + static_cast<size_t>(groups) * 32);
    b.Out().PutU32(static_cast<uint32_t>(groups)).PutU32(0).PutU32(static_cast<uint32_t>(groups));
    // Numbering starts at 1 because a camera's groupId of 0 means that it is in no group.
    for (int g = 1; g <= groups; ++g) {
        const std::string name = "Group " + std::to_string(g);
        b.Out().PutU32(static_cast<uint32_t>(g)).PutU32(0).PutU32(static_cast<uint32_t>(name.size()));
        b.Out().PutBytes(name.data(), name.size());
    }
    Send(100, b.Take());
}

void CSimDirectorySession::SendGroupMembers() {
    const auto& cameras = m_engine.Cameras();
    // The head states the count before the pairs, so the members are collected first. The pointers
    // refer to the engine's own camera list and are used only within this call.
    std::vector<const SimCamera*> members;
    for (const SimCamera& c : cameras) {
        if (c.groupId != 0) {
            members.push_back(&c);
        }
    }
    BodyBuilder b(12 + 8 * members.size());
    b.Out()
        .PutU32(static_cast<uint32_t>(members.size()))
        .PutU32(0)
        .PutU32(static_cast<uint32_t>(members.size()));
    // Each member pair names the camera first, then its group.
    for (const SimCamera* c : members) {
        b.Out().PutU32(c->id).PutU32(c->groupId);
    }
    Send(102, b.Take());
}

void CSimDirectorySession::SendSubServers() {
    // The one server below this directory (unless told not to list it): the media server, listed
    // as a device with a 20-character serial, whose parameters request 109 gives.
    const uint32_t count = m_engine.Options().listMediaServer ? 1 : 0;
    BodyBuilder b(12 + 65 * count);
    b.Out().PutU32(count).PutU32(0).PutU32(count);
    if (count != 0) {
        b.Out()
            .PutU32(kSubServerId)
            .PutText("Simulated media server", 40)
            .PutText(kSubServerSerial, 20)
            .PutU8(1);
    }
    Send(113, b.Take());
}

// Answers for the ids that name the one listed server. Other ids are left out and a repeated id is
// answered again, so the count can differ from the number of servers; with no match an empty list
// is sent.
void CSimDirectorySession::SendSubServerParams(const std::vector<uint32_t>& ids) {
    const SimOptions& o = m_engine.Options();
    const uint16_t port = m_engine.MediaPort();
    // Without a key in the options, the default device password key is used. The encrypted text is
    // the same for each record, so it is made once.
    const std::string password = EncryptSubServerPassword(
        o.password,
        o.subServerKey.empty() ? std::string(ServerConn::kDefaultDevicePasswordKey) : o.subServerKey);
    std::vector<uint32_t> known;
    for (uint32_t id : ids) {
        if (id == kSubServerId) {
            known.push_back(id);
        }
    }
    BodyBuilder b(12 + known.size() * (48 + password.size()));
    b.Out().PutU32(static_cast<uint32_t>(known.size())).PutU32(0).PutU32(static_cast<uint32_t>(known.size()));
    for (uint32_t id : known) {
        // The second port repeats the media port when UDP is offered and is zero when it is not.
        b.Out().PutU32(id).PutU32(kLoopback).PutU16(port).PutU16(o.offerUdp ? port : 0).PutU16(0);
        b.Out().PutU16(1).PutU32(kLoopback).PutU16(0).PutText(o.user, 20);
        b.Out().PutU16(static_cast<uint16_t>(password.size())).PutBytes(password.data(), password.size());
    }
    Send(110, b.Take());
}

std::string EncryptSubServerPassword(const std::string& password, const std::string& key) {
    // DES in ECB mode over the password padded with zeros to whole blocks, then Base64.
    std::vector<uint8_t> plain(password.begin(), password.end());
    // Rounds up to whole 8-byte blocks: 5 characters become 8 bytes, 9 become 16, and 8 stay 8
    // with no padding.
    plain.resize((plain.size() + 7) / 8 * 8, 0);
    std::vector<uint8_t> cipher(plain.size());
    uint8_t keyBytes[8] = {};
    // Only the first eight bytes of the key count; a shorter key is filled up with zeros.
    std::memcpy(keyBytes, key.data(), std::min<size_t>(key.size(), sizeof(keyBytes)));
    mbedtls_des_context des;
    mbedtls_des_init(&des);
    mbedtls_des_setkey_enc(&des, keyBytes);
    for (size_t at = 0; at < plain.size(); at += 8) {
        mbedtls_des_crypt_ecb(&des, plain.data() + at, cipher.data() + at);
    }
    mbedtls_des_free(&des);
    ServerConn::WipeSecret(plain.data(), plain.size());
    ServerConn::WipeSecret(keyBytes, sizeof(keyBytes));
    // An empty password has no blocks to encrypt and gives an empty text.
    if (cipher.empty()) {
        return {};
    }
    // The first call has no output buffer and serves only to size the text. The second one writes,
    // and the length it returns decides where the text is cut, so a cipher of 8 bytes ends as 12
    // characters.
    std::string text(static_cast<size_t>(
                         ServerConn::Base64Encode(nullptr, cipher.data(), static_cast<int>(cipher.size()))) +
                         1,
                     '\0');
    const int length = ServerConn::Base64Encode(text.data(), cipher.data(), static_cast<int>(cipher.size()));
    text.resize(static_cast<size_t>(length));
    return text;
}

// Answers in the order of the request. Serials that match no camera are left out, and a serial
// asked for twice is answered twice.
void CSimDirectorySession::SendCapabilities(const std::vector<std::string>& serials) {
    std::vector<const SimCamera*> found;
    for (const std::string& s : serials) {
        for (const SimCamera& c : m_engine.Cameras()) {
            if (c.serial == s) {
                found.push_back(&c);
            }
        }
    }
    BodyBuilder b(12 + 24 * found.size());
    b.Out().PutU32(static_cast<uint32_t>(found.size())).PutU32(0).PutU32(static_cast<uint32_t>(found.size()));
    for (const SimCamera* c : found) {
        // PTZ (bit 0) on every camera, audio (bit 1) where there is sound.
        b.Out().PutText(c->serial, 20).PutU32(c->audio ? 3u : 1u);
    }
    Send(88, b.Take());
}

// Sorts the serials into known and unknown and can therefore send two messages: 35 or 123 for the
// known ones, then 118 for the rest. An empty request gets neither.
void CSimDirectorySession::SendMediaServers(uint8_t kind, const std::vector<std::string>& serials) {
    std::vector<const SimCamera*> known;
    std::vector<std::string> unknown;
    for (const std::string& s : serials) {
        const SimCamera* match = nullptr;
        for (const SimCamera& c : m_engine.Cameras()) {
            // The search does not stop at a match, so if two cameras share a serial the last one
            // is used.
            match = c.serial == s ? &c : match;
        }
        if (match != nullptr) {
            known.push_back(match);
        } else {
            unknown.push_back(s);
        }
    }
    // The media server is this process's own; the directory hands out its login in the records'
    // fixed user-name and password fields, which is how the protocol passes it on.
    const SimOptions& o = m_engine.Options();
    const uint16_t port = m_engine.MediaPort();
    // Writes one address block: 50 bytes, or 56 with the three additional ports. The buffer sizes
    // below depend on this, so a new field here has to be counted there too.
    auto putAddress = [&](ServerConn::CPutBuffer& out, bool sixPorts) {
        out.PutU32(kLoopback).PutU16(port).PutU16(o.offerUdp ? port : 0).PutU16(0);
        if (sixPorts) {
            out.PutU16(0).PutU16(0).PutU16(0);
        }
        out.PutU16(1).PutU32(kLoopback).PutU16(0).PutText(o.user, 16).PutText(o.password, 16);
    };
    if (!known.empty() && kind == kKindServerList) {
        // Kind 1 asks for the servers, each with the cameras it carries.
        BodyBuilder b(13 + 54 + 60 * known.size());
        b.Out().PutU32(1).PutU32(0).PutU8(kind).PutU32(1);
        putAddress(b.Out(), false);
        b.Out().PutU32(static_cast<uint32_t>(known.size()));
        for (const SimCamera* c : known) {
            b.Out().PutText(c->serial, 20).PutText(c->name, 40);
        }
        Send(35, b.Take());
        CallBack(known);
    } else if (!known.empty()) {
        // Other kinds ask for each camera's paths: direct, and through the directory. Nothing is
        // relayed here, so both name the media server itself.
        const uint32_t count = static_cast<uint32_t>(known.size());
        // Reserves 60 bytes for each of the two address blocks, which take 56, and 60 for serial
        // and name. Take removes the surplus.
        BodyBuilder b(14 + count * (2 * 60 + 60));
        b.Out().PutU32(count).PutU32(0).PutU8(kind).PutU32(count).PutU8(kPathFormat);
        for (const SimCamera* c : known) {
            putAddress(b.Out(), true);
            putAddress(b.Out(), true);
            b.Out().PutText(c->serial, 20).PutText(c->name, 40);
        }
        Send(123, b.Take());
        CallBack(known);
    }
    // Reports each serial that no camera has in 32 bytes: the text and three zero words. The
    // request's kind is repeated in front.
    if (!unknown.empty()) {
        BodyBuilder b(5 + 32 * unknown.size());
        b.Out().PutU8(kind).PutU32(static_cast<uint32_t>(unknown.size()));
        for (const std::string& s : unknown) {
            b.Out().PutText(s, 20).PutU32(0).PutU32(0).PutU32(0);
        }
        Send(118, b.Take());
    }
}

// Asks the engine to call the client's listener once for each camera. It needs the option, a
// registered port and the address seen at login; a client that registers only after its request
// gets no call for that request.
void CSimDirectorySession::CallBack(const std::vector<const SimCamera*>& cameras) {
    if (!m_engine.Options().callBack || m_listenerPort == 0 || m_clientAddress == 0) {
        return;
    }
    for (const SimCamera* c : cameras) {
        m_engine.CallBack(m_clientAddress, m_listenerPort, c->id);
    }
}

void CSimDirectorySession::Send(uint8_t command, const std::vector<uint8_t>& body) {
    if (body.size() > 0xFFFF) {
        return;  // the header's 16-bit length cannot state it
    }
    ServerConn::DServerHeader header;
    ServerConn::BuildDServerHeader(header, command, static_cast<uint16_t>(body.size()));
    // Set after BuildDServerHeader so that the configured version replaces whatever the builder
    // put there, and before the header is written out.
    header.nibble2 = static_cast<uint8_t>(m_engine.Options().directoryVersion);
    BodyBuilder b(ServerConn::kDServerHeaderSize + body.size());
    ServerConn::WriteDServerHeader(b.Out(), header).PutBytes(body.data(), body.size());
    const std::vector<uint8_t> bytes = b.Take();
    m_connection->SendReliable(bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace SimServer
