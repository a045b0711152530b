/*
 * Turns directory-server requests into bytes and reply bodies into records. For a request with a
 * list, the Build function checks that the body fits and copies the data, the Size function gives
 * the whole message size, and the Write function emits exactly that many bytes for Send. A reply
 * reader compares the claimed counts with the bytes present before it allocates, and fills a local
 * record. That record is moved to the caller as the last step, so a read that throws leaves the
 * caller's reply as it was.
 */
#include "serverconn/DServerMessages.h"

#include <cstring>

#include "serverconn/CameraSerial.h"
#include "serverconn/NetSend.h"

namespace ServerConn {
namespace {

// The header stores the body length in 16 bits, so 65535 is the largest body it can describe; a
// longer one would be cut by the cast in WriteSizedHeader.
constexpr int32_t kMaxBody = UINT16_MAX;

// Shorter texts are padded with zeros and longer ones are cut. A text that fills the field has no
// terminator, so readers must limit themselves to the field size.
DServerText20 MakeText20(const std::string& text) {
    DServerText20 field{};
    std::memcpy(field.data(), text.data(), text.size() < field.size() ? text.size() : field.size());
    return field;
}

std::vector<DServerText20> MakeTexts(const std::vector<std::string>& texts) {
    std::vector<DServerText20> fields;
    fields.reserve(texts.size());
    for (const std::string& text : texts) {
        fields.push_back(MakeText20(text));
    }
    return fields;
}

// Writes the header with its body length taken from the whole message size.
CPutBuffer& WriteSizedHeader(CPutBuffer& buffer, const DServerHeader& header, int32_t messageSize) {
    // Works on a copy: the caller's header stays as it is, and whatever body length it held is
    // ignored. The narrowing is exact as long as the Build functions have enforced kMaxBody.
    DServerHeader sized = header;
    sized.bodyLength = static_cast<uint16_t>(messageSize - kDServerHeaderSize);
    return WriteDServerHeader(buffer, sized);
}

void PutTexts(CPutBuffer& buffer, const std::vector<DServerText20>& texts) {
    for (const DServerText20& text : texts) {
        buffer.PutBytes(text.data(), text.size());
    }
}

// The checks every list reader makes first: the prefix fits, total >= start + count, and the
// body after the prefix holds `count` entries of their fixed size. Returns the bytes after the
// prefix.
uint64_t CheckList(int32_t length, int32_t prefixSize, const DServerListPrefix* prefix, uint32_t count,
                   uint64_t entrySize) {
    // The sum is made in 64 bits, since start 0xFFFFFFFF plus count 1 would wrap to 0 in 32 bits
    // and pass. With total 10, start 8 and count 3 the sum is 11, so the reply is refused. Readers
    // without a total, or which have tested it already, pass null.
    if (prefix != nullptr && uint64_t{prefix->total} < uint64_t{prefix->start} + prefix->count) {
        throw count_exception();
    }
    // Needs length to be at least prefixSize, otherwise the subtraction wraps to a huge number.
    // Callers give the same prefix size to OpenReader first.
    const uint64_t rest = static_cast<uint64_t>(length) - static_cast<uint64_t>(prefixSize);
    // Has to run before a caller resizes its entries, so that a false count cannot cause a huge
    // allocation. For a body of 142 bytes with prefix 12 and entry size 65, rest is 130, which is
    // room for two entries.
    RequireLength(rest, entrySize * count);
    return rest;
}

DServerListPrefix GetPrefix(CGetBuffer& in) {
    DServerListPrefix prefix;
    prefix.total = in.GetU32();
    prefix.start = in.GetU32();
    prefix.count = in.GetU32();
    return prefix;
}

// The prefix of the replies that carry a kind byte between start and count.
void GetKindPrefix(CGetBuffer& in, DServerListPrefix& prefix, uint8_t& kind) {
    // The kind byte makes this prefix 13 bytes instead of 12, and the count follows it; reading in
    // another order would shift the fields after it.
    prefix.total = in.GetU32();
    prefix.start = in.GetU32();
    kind = in.GetU8();
    prefix.count = in.GetU32();
}

// A reply made of the common prefix and `count` entries of one fixed size.
template <typename Reply, typename ReadEntry>
bool ReadFixedList(const uint8_t* body, int32_t length, Reply& reply, uint64_t entrySize,
                   ReadEntry readEntry) {
    // The entry size must equal what readEntry takes from the buffer, because the single check in
    // CheckList covers the whole loop. Bytes left after the last entry are accepted.
    return RunReader([&] {
        CGetBuffer in = OpenReader(body, length, 12);
        Reply read;
        read.prefix = GetPrefix(in);
        CheckList(length, 12, &read.prefix, read.prefix.count, entrySize);
        read.entries.resize(read.prefix.count);
        for (typename Reply::Entry& entry : read.entries) {
            readEntry(in, entry);
        }
        reply = std::move(read);
    });
}

// Reads a text of `size` bytes after adding them to the running need.
std::string GetCountedText(CGetBuffer& in, uint32_t size, uint64_t& need, uint64_t rest) {
    // The need begins as the fixed size of all entries and grows with each variable part, so a
    // long text cannot use up bytes that later entries require. Two entries of 40 bytes start at
    // 80; a text of 10 raises the need to 90. The test precedes the allocation.
    need += size;
    RequireLength(rest, need);
    std::string text(size, '\0');
    in.GetBytes(text.data(), size);
    return text;
}

// Reads `count` local addresses after adding them to the running need.
std::vector<uint32_t> GetAddresses(CGetBuffer& in, uint16_t count, uint64_t& need, uint64_t rest) {
    // The count has 16 bits, so one list adds at most 262140 bytes.
    need += 4 * uint64_t{count};
    RequireLength(rest, need);
    std::vector<uint32_t> addresses(count);
    for (uint32_t& address : addresses) {
        address = in.GetU32();
    }
    return addresses;
}

// The public address, ports, local addresses and flags that open every server entry.
template <typename Entry>
void GetServerAddress(CGetBuffer& in, Entry& entry, size_t portCount, uint64_t& need, uint64_t rest) {
    // Takes 8 bytes plus 2 per port: 14 with three ports, 20 with six. The caller must not ask for
    // more ports than entry.ports holds.
    entry.publicAddress = in.GetU32();
    for (size_t i = 0; i < portCount; ++i) {
        entry.ports[i] = in.GetU16();
    }
    // The count is an argument, so it is read before GetAddresses starts on the addresses that
    // follow it.
    entry.localAddresses = GetAddresses(in, in.GetU16(), need, rest);
    entry.flags = in.GetU16();
}

void GetAddressBlock(CGetBuffer& in, DServerAddressBlock& block, bool sixPorts, uint64_t& need,
                     uint64_t rest) {
    // With three ports the remaining elements of the block's port array are not written and keep
    // their initial values.
    GetServerAddress(in, block, sixPorts ? 6 : 3, need, rest);
    GetField(in, block.userName);
    GetField(in, block.password);
}

void ReadCameraEntries(CGetBuffer& in, DServerCameraReply& reply, bool sixPorts, uint64_t rest) {
    // The two sizes differ by 12 because each entry has two address blocks, and each block gains
    // three ports of 2 bytes. Local addresses are not included; they are added to the need as they
    // are met.
    const uint64_t entrySize = sixPorts ? 164 : 152;
    uint64_t need = entrySize * reply.prefix.count;
    reply.entries.resize(reply.prefix.count);
    for (DServerCameraReply::Entry& entry : reply.entries) {
        GetAddressBlock(in, entry.direct, sixPorts, need, rest);
        GetAddressBlock(in, entry.relayed, sixPorts, need, rest);
        GetField(in, entry.serial);
        GetField(in, entry.name);
    }
    RequireLength(rest, need);
}

}  // namespace

// Sends the header alone, with body length 0. The command is not set here, so the caller's header
// must already carry it.
int SendDServerRequest112(INetConnection* connection, const DServerHeader& header) {
    return SendMessage(connection, kDServerHeaderSize,
                       [&](CPutBuffer& out) { WriteSizedHeader(out, header, kDServerHeaderSize); });
}

int SendDServerRequest99(INetConnection* connection, const DServerHeader& header) {
    // Same layout as request 112; the header passed in is what tells the two apart on the wire.
    return SendDServerRequest112(connection, header);
}

int SendDServerRequest101(INetConnection* connection, const DServerHeader& header) {
    return SendDServerRequest112(connection, header);
}

int SendDServerRequest66(INetConnection* connection, const DServerHeader& header, uint32_t clientId) {
    // The size given to SendMessage and the one given to the header must agree; the extra 4 bytes
    // are the client id.
    return SendMessage(connection, kDServerHeaderSize + 4, [&](CPutBuffer& out) {
        WriteSizedHeader(out, header, kDServerHeaderSize + 4).PutU32(clientId);
    });
}

bool BuildDServerRequest32(DServerRequest32& body, uint32_t clientId, uint8_t kind,
                           const std::vector<std::string>& texts, uint8_t closing) {
    // The 10 bytes are client id 4, kind 1, text count 4 and closing 1. At most 3276 texts fit:
    // they make 65530 bytes, and one more makes 65550. The product is formed in 64 bits so that it
    // cannot wrap, and a refused call leaves the body unchanged.
    if (10 + 20 * uint64_t{texts.size()} > kMaxBody) {
        return false;
    }
    body.clientId = clientId;
    body.kind = kind;
    body.texts = MakeTexts(texts);
    body.closing = closing;
    return true;
}

int32_t DServerRequest32Size(const DServerRequest32& body) {
    // Must match what WriteDServerRequest32 puts out, byte for byte. Two texts give a body of 50
    // bytes. The int32_t arithmetic relies on the limit checked in the Build function.
    return kDServerHeaderSize + 10 + 20 * static_cast<int32_t>(body.texts.size());
}

void WriteDServerRequest32(CPutBuffer& buffer, const DServerHeader& header, const DServerRequest32& body) {
    WriteSizedHeader(buffer, header, DServerRequest32Size(body)).PutU32(body.clientId).PutU8(body.kind);
    buffer.PutU32(static_cast<uint32_t>(body.texts.size()));
    PutTexts(buffer, body.texts);
    // The closing byte comes after the texts, so its position depends on their number.
    buffer.PutU8(body.closing);
}

int SendDServerRequest32(INetConnection* connection, const DServerHeader& header,
                         const DServerRequest32& body) {
    return SendMessage(connection, DServerRequest32Size(body),
                       [&](CPutBuffer& out) { WriteDServerRequest32(out, header, body); });
}

bool BuildDServerRequest109(DServerRequest109& body, const std::vector<uint32_t>& values) {
    // Allows up to 16382 values, a body of 65532 bytes; with 16383 it would be 65536, one more
    // than the length field can hold.
    if (4 + 4 * uint64_t{values.size()} > kMaxBody) {
        return false;
    }
    body.values = values;
    return true;
}

int32_t DServerRequest109Size(const DServerRequest109& body) {
    return kDServerHeaderSize + 4 + 4 * static_cast<int32_t>(body.values.size());
}

void WriteDServerRequest109(CPutBuffer& buffer, const DServerHeader& header, const DServerRequest109& body) {
    WriteSizedHeader(buffer, header, DServerRequest109Size(body))
        .PutU32(static_cast<uint32_t>(body.values.size()));
    for (uint32_t value : body.values) {
        buffer.PutU32(value);
    }
}

int SendDServerRequest109(INetConnection* connection, const DServerHeader& header,
                          const DServerRequest109& body) {
    return SendMessage(connection, DServerRequest109Size(body),
                       [&](CPutBuffer& out) { WriteDServerRequest109(out, header, body); });
}

bool BuildDServerRequest87(DServerRequest87& body, const std::vector<std::string>& texts) {
    // The limit is again 3276 texts: with the 4-byte count they make 65524 bytes.
    if (4 + 20 * uint64_t{texts.size()} > kMaxBody) {
        return false;
    }
    body.texts = MakeTexts(texts);
    return true;
}

int32_t DServerRequest87Size(const DServerRequest87& body) {
    return kDServerHeaderSize + 4 + 20 * static_cast<int32_t>(body.texts.size());
}

void WriteDServerRequest87(CPutBuffer& buffer, const DServerHeader& header, const DServerRequest87& body) {
    // The count is written from the same vector that PutTexts walks, so the two cannot disagree.
    WriteSizedHeader(buffer, header, DServerRequest87Size(body))
        .PutU32(static_cast<uint32_t>(body.texts.size()));
    PutTexts(buffer, body.texts);
}

int SendDServerRequest87(INetConnection* connection, const DServerHeader& header,
                         const DServerRequest87& body) {
    return SendMessage(connection, DServerRequest87Size(body),
                       [&](CPutBuffer& out) { WriteDServerRequest87(out, header, body); });
}

bool ReadDServerReply113(const uint8_t* body, int32_t length, DServerReply113& reply) {
    // Of the 65 bytes, 4 are the id, 1 is the flag and 60 are the two text fields.
    return ReadFixedList(body, length, reply, 65, [](CGetBuffer& in, DServerReply113::Entry& entry) {
        entry.id = in.GetU32();
        GetField(in, entry.name);
        GetField(in, entry.serial);
        entry.flag = in.GetU8();
    });
}

bool ReadDServerReply67(const uint8_t* body, int32_t length, DServerReply67& reply) {
    return ReadFixedList(body, length, reply, 80, [](CGetBuffer& in, DServerReply67::Entry& entry) {
        in.GetU32();  // the server's id; ours comes from the serial
        GetField(in, entry.name);
        GetField(in, entry.serial);
        GetField(in, entry.extra);
        // The serial field has no terminator when full: never read past its 20 bytes.
        const char* serial = reinterpret_cast<const char*>(entry.serial.data());
        entry.cameraId = CameraSerialToID(std::string_view(serial, strnlen(serial, entry.serial.size())));
    });
}

// Entries hold two variable lists, local addresses and cameras, on top of 50 fixed bytes. One
// entry with one address and two cameras needs 50 + 4 + 120 = 174 bytes after the 13-byte prefix.
bool ReadDServerReply35(const uint8_t* body, int32_t length, DServerReply35& reply) {
    return RunReader([&] {
        CGetBuffer in = OpenReader(body, length, 13);
        DServerReply35 read;
        GetKindPrefix(in, read.prefix, read.kind);
        const uint64_t rest = CheckList(length, 13, &read.prefix, read.prefix.count, 50);
        uint64_t need = 50 * uint64_t{read.prefix.count};
        read.entries.resize(read.prefix.count);
        for (DServerReply35::Entry& entry : read.entries) {
            GetServerAddress(in, entry, entry.ports.size(), need, rest);
            GetField(in, entry.userName);
            GetField(in, entry.password);
            const uint32_t cameras = in.GetU32();
            // The camera count is a full 32-bit number from the message, so its bytes are added in
            // 64 bits and checked before the resize.
            need += 60 * uint64_t{cameras};
            RequireLength(rest, need);
            entry.cameras.resize(cameras);
            for (DServerCameraName& camera : entry.cameras) {
                GetField(in, camera.serial);
                GetField(in, camera.name);
            }
        }
        RequireLength(rest, need);
        reply = std::move(read);
    });
}

bool ReadDServerReply122(const uint8_t* body, int32_t length, DServerCameraReply& reply) {
    return RunReader([&] {
        CGetBuffer in = OpenReader(body, length, 13);
        DServerCameraReply read;
        GetKindPrefix(in, read.prefix, read.kind);
        // This reply has no format byte. Format 1 is filled in because its entries have the
        // three-port layout, so users of the record can treat it like a reply 123 of that format.
        read.format = 1;
        const uint64_t rest = CheckList(length, 13, &read.prefix, read.prefix.count, 152);
        ReadCameraEntries(in, read, false, rest);
        reply = std::move(read);
    });
}

bool ReadDServerReply123(const uint8_t* body, int32_t length, DServerCameraReply& reply, std::string* error) {
    return RunReader(
        [&] {
            // One byte more than in reply 122: the format follows the common 13-byte prefix.
            CGetBuffer in = OpenReader(body, length, 14);
            DServerCameraReply read;
            GetKindPrefix(in, read.prefix, read.kind);
            read.format = in.GetU8();
            // Tested here rather than in CheckList, which gets null below. The entry size depends
            // on the format, so CheckList has to wait until the format is known, and a bad total
            // is reported ahead of a bad format.
            if (uint64_t{read.prefix.total} < uint64_t{read.prefix.start} + read.prefix.count) {
                throw count_exception();
            }
            // Other formats are refused since the size of their entries is unknown and nothing
            // after the prefix could be checked.
            if (read.format != 1 && read.format != 2) {
                throw serverconn_exception("invalid cmd type");
            }
            const bool sixPorts = read.format == 2;
            const uint64_t rest = CheckList(length, 14, nullptr, read.prefix.count, sixPorts ? 164 : 152);
            ReadCameraEntries(in, read, sixPorts, rest);
            reply = std::move(read);
        },
        error);
}

bool ReadDServerReply118(const uint8_t* body, int32_t length, DServerReply118& reply) {
    return RunReader([&] {
        CGetBuffer in = OpenReader(body, length, 5);
        DServerReply118 read;
        read.kind = in.GetU8();
        read.count = in.GetU32();
        // There is no total or start in this reply, so the size check alone applies: 32 bytes per
        // entry, made of the serial and three 32-bit words.
        CheckList(length, 5, nullptr, read.count, 32);
        read.entries.resize(read.count);
        for (DServerReply118::Entry& entry : read.entries) {
            GetField(in, entry.serial);
            entry.state = in.GetU32();
            entry.word2 = in.GetU32();
            entry.word3 = in.GetU32();
        }
        reply = std::move(read);
    });
}

// Differs from the other address replies in the password, which has a 16-bit length in front
// instead of a fixed field. The 40 bytes per entry include that length but not the text, nor the
// local addresses.
bool ReadDServerReply110(const uint8_t* body, int32_t length, DServerReply110& reply) {
    return RunReader([&] {
        CGetBuffer in = OpenReader(body, length, 12);
        DServerReply110 read;
        read.prefix = GetPrefix(in);
        const uint64_t rest = CheckList(length, 12, &read.prefix, read.prefix.count, 40);
        uint64_t need = 40 * uint64_t{read.prefix.count};
        read.entries.resize(read.prefix.count);
        for (DServerReply110::Entry& entry : read.entries) {
            entry.requestId = in.GetU32();
            GetServerAddress(in, entry, entry.ports.size(), need, rest);
            GetField(in, entry.userName);
            // The length is taken from the buffer before GetCountedText begins; a length of 0
            // gives an empty password.
            entry.password = GetCountedText(in, in.GetU16(), need, rest);
        }
        RequireLength(rest, need);
        reply = std::move(read);
    });
}

bool ReadDServerReply88(const uint8_t* body, int32_t length, DServerReply88& reply) {
    // An entry is the serial followed by a 4-byte capability.
    return ReadFixedList(body, length, reply, 24, [](CGetBuffer& in, DServerReply88::Entry& entry) {
        GetField(in, entry.serial);
        entry.capability = in.GetU32();
    });
}

bool ReadDServerReply100(const uint8_t* body, int32_t length, DServerReply100& reply) {
    return RunReader([&] {
        CGetBuffer in = OpenReader(body, length, 12);
        DServerReply100 read;
        read.prefix = GetPrefix(in);
        // The 12 fixed bytes are the two words and the text length; the text itself is counted as
        // it is read.
        const uint64_t rest = CheckList(length, 12, &read.prefix, read.prefix.count, 12);
        uint64_t need = 12 * uint64_t{read.prefix.count};
        read.entries.resize(read.prefix.count);
        for (DServerReply100::Entry& entry : read.entries) {
            entry.first = in.GetU32();
            entry.second = in.GetU32();
            entry.text = GetCountedText(in, in.GetU32(), need, rest);
        }
        RequireLength(rest, need);
        // One extra word per entry may follow the whole list, and it is taken completely or not at
        // all. With three entries, 12 remaining bytes are read as extras, while 11 are ignored
        // without an error. With no entries the test holds too, so hasExtra is set and extra is
        // empty.
        if (static_cast<uint64_t>(in.Remaining()) >= 4 * uint64_t{read.prefix.count}) {
            read.hasExtra = true;
            read.extra.resize(read.prefix.count);
            for (uint32_t& value : read.extra) {
                value = in.GetU32();
            }
        }
        reply = std::move(read);
    });
}

bool ReadDServerReply102(const uint8_t* body, int32_t length, DServerReply102& reply) {
    // Two 32-bit words make the 8 bytes, so this list has no variable part and needs no running
    // total.
    return ReadFixedList(body, length, reply, 8, [](CGetBuffer& in, DServerReply102::Entry& entry) {
        entry.first = in.GetU32();
        entry.second = in.GetU32();
    });
}

}  // namespace ServerConn
