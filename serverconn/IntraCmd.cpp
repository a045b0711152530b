/*
 * Builds small requests for one camera, sends them over a media server login and turns the answers
 * into records. A CMSIntraCmd request goes through Send, where a Write function fills the member
 * buffer before the login is found by handle and given the bytes. An answer enters at
 * OnIntraCommand, which checks the header, picks a Read function by command byte and calls the
 * sink. The readers fill a local record and copy it out last, so an exception on the way leaves
 * the caller's record unchanged.
 */
#include "serverconn/IntraCmd.h"

#include <algorithm>

#include "serverconn/Login.h"
#include "serverconn/MediaServerFacade.h"
#include "serverconn/MediaServerImp.h"
#include "serverconn/MsgHeaders.h"

namespace ServerConn {
namespace {

constexpr int32_t kRequestBufferSize = 4096;

// Common frame of the requests: header, then what body puts, then the length patched into the
// header. The patch comes last because the length is known only once the body is written.
template <class Body>
int32_t WriteIntra(uint8_t command, uint32_t cameraId, uint8_t* buffer, int32_t capacity, Body&& body) {
    CPutBuffer out(buffer, capacity);
    MSIntraHeader header;
    BuildMSIntraHeader(header, command, cameraId);
    WriteMSIntraHeader(out, header);
    body(out);
    PatchMSIntraLength(out);
    return out.GetPosition();
}

// Operation 0 asks for the settings and 1 stores them; both are followed by the full 19-byte
// record. f goes out low byte first: 0x1234 travels as 0x34, 0x12.
void PutTMAL(CPutBuffer& out, uint8_t operation, const IntraTMALInfo& info) {
    out.PutU8(operation).PutU32(info.a).PutU32(info.b).PutU32(info.c).PutU8(info.d).PutU32(info.e);
    out.PutU8(static_cast<uint8_t>(info.f)).PutU8(static_cast<uint8_t>(info.f >> 8));
}

}  // namespace

int32_t WriteIntraMailQuery(uint32_t cameraId, uint8_t* buffer, int32_t capacity) {
    return WriteIntra(0x19, cameraId, buffer, capacity, [](CPutBuffer&) {});
}

int32_t WriteIntraNTPQuery(uint32_t cameraId, uint8_t* buffer, int32_t capacity) {
    return WriteIntra(0x1C, cameraId, buffer, capacity, [](CPutBuffer&) {});
}

int32_t WriteIntraTMALQuery(uint32_t cameraId, uint8_t* buffer, int32_t capacity) {
    return WriteIntra(0x74, cameraId, buffer, capacity, [](CPutBuffer& out) { PutTMAL(out, 0, {}); });
}

int32_t WriteIntraTMALSet(uint32_t cameraId, const IntraTMALInfo& info, uint8_t* buffer, int32_t capacity) {
    return WriteIntra(0x74, cameraId, buffer, capacity, [&](CPutBuffer& out) { PutTMAL(out, 1, info); });
}

int32_t WriteIntraTestCommand(uint32_t cameraId, const IntraTestCommand& command, uint8_t* buffer,
                              int32_t capacity) {
    // The record holds 1024 bytes of text: a larger count would send what lies beyond it.
    if (command.length > kIntraTestTextSize) {
        throw buffer_exception();
    }
    return WriteIntra(0x6B, cameraId, buffer, capacity, [&](CPutBuffer& out) {
        out.PutU32(command.length).PutBytes(command.text.data(), command.length);
    });
}

bool ReadIntraMailInfo(const uint8_t* body, int32_t length, IntraMailInfo& info) {
    return RunReader([&] {
        CGetBuffer in = OpenReader(body, length, 1027);
        IntraMailInfo r;
        GetField(in, r.text1);
        GetField(in, r.text2);
        r.byte1 = in.GetU8();
        GetField(in, r.text3);
        GetField(in, r.text4);
        // One byte holds four flags and a summary of its upper half: 0x25 gives flagsHigh 1, flag0
        // 1, flag1 0, flag2 1, flag3 0.
        const uint8_t flags = in.GetU8();
        r.flagsHigh = (flags & 0xF0) != 0 ? 1 : 0;
        r.flag0 = flags & 1;
        r.flag1 = (flags >> 1) & 1;
        r.flag2 = (flags >> 2) & 1;
        r.flag3 = (flags >> 3) & 1;
        GetField(in, r.text5);
        GetField(in, r.text6);
        GetField(in, r.text7);
        GetField(in, r.text8);
        GetField(in, r.text9);
        GetField(in, r.text10);
        // A count of 9 is stored as 5, so callers can index entries by it. The loop reads all five
        // slots whatever the count, since they are part of the 1027 fixed bytes.
        r.count = std::min<uint8_t>(in.GetU8(), 5);
        for (auto& entry : r.entries) {
            GetField(in, entry);
        }
        // The longer form adds one skipped byte and 32 bytes of text: 1027 + 1 + 32 = 1060. A body
        // of 1028 to 1059 bytes is read as the short form.
        if (length >= 1060) {
            in.Skip(1);
            r.hasText11 = 1;
            GetField(in, r.text11);
        }
        info = r;
    });
}

// Three forms are told apart by length: 36 bytes for a, b and text, 53 with c to g (1 + 4 * 4
// more), 54 with h. Fields that did not come stay 0.
bool ReadIntraNTPInfo(const uint8_t* body, int32_t length, IntraNTPInfo& info) {
    return RunReader([&] {
        CGetBuffer in = OpenReader(body, length, 36);
        IntraNTPInfo r;
        r.a = in.GetU16();
        r.b = in.GetU16();
        GetField(in, r.text);
        if (length >= 53) {
            r.c = in.GetU8();
            r.d = in.GetU32();
            r.e = in.GetU32();
            r.f = in.GetU32();
            r.g = in.GetU32();
            if (length >= 54) {
                r.h = in.GetU8();
            }
        }
        info = r;
    });
}

bool ReadIntraTMALInfo(const uint8_t* body, int32_t length, IntraTMALInfo& info) {
    return RunReader([&] {
        CGetBuffer in = OpenReader(body, length, 19);
        IntraTMALInfo r;
        r.a = in.GetU32();
        r.b = in.GetU32();
        r.c = in.GetU32();
        r.d = in.GetU8();
        r.e = in.GetU32();
        // Read in its own statement: two reads in one expression could run in either order and
        // swap the bytes.
        const uint8_t low = in.GetU8();
        r.f = static_cast<uint16_t>(low | in.GetU8() << 8);
        info = r;
    });
}

bool ReadIntraTestCommand(const uint8_t* body, int32_t length, IntraTestCommand& command) {
    return RunReader([&] {
        CGetBuffer in = OpenReader(body, length, 4);
        IntraTestCommand r;
        // The cap keeps the copy inside the text array. The body must then hold the capped amount:
        // a count of 5000 needs 4 + 1024 bytes, and later text is ignored.
        r.length = std::min(in.GetU32(), kIntraTestTextSize);
        RequireLength(static_cast<uint64_t>(length), 4u + r.length);
        in.GetBytes(r.text.data(), r.length);
        command = r;
    });
}

CMSIntraCmd::CMSIntraCmd(CMediaServer* facade, IMSIntraCmdSink* sink)
    : m_sink(sink), m_facade(facade), m_buffer(kRequestBufferSize) {}

// A length of 0 or an unknown handle gives false. Exceptions from the Write function pass through,
// so callers check their input first.
template <class Write>
bool CMSIntraCmd::Send(int32_t handle, uint32_t cameraId, Write&& write) {
    const int32_t length = write(m_buffer.data(), kRequestBufferSize);
    if (length == 0) {
        return false;
    }
    CMediaServerImp* imp = m_facade->FindImp(handle);
    return imp != nullptr && imp->SendIntraCommand(cameraId, static_cast<uint32_t>(length), m_buffer.data());
}

bool CMSIntraCmd::QueryMailInfo(int32_t handle, uint32_t cameraId) {
    return Send(handle, cameraId, [&](uint8_t* b, int32_t c) { return WriteIntraMailQuery(cameraId, b, c); });
}

bool CMSIntraCmd::QueryNTPInfo(int32_t handle, uint32_t cameraId) {
    return Send(handle, cameraId, [&](uint8_t* b, int32_t c) { return WriteIntraNTPQuery(cameraId, b, c); });
}

bool CMSIntraCmd::QueryTMALInfo(int32_t handle, uint32_t cameraId) {
    return Send(handle, cameraId, [&](uint8_t* b, int32_t c) { return WriteIntraTMALQuery(cameraId, b, c); });
}

bool CMSIntraCmd::SetTMALInfo(int32_t handle, uint32_t cameraId, const IntraTMALInfo* info) {
    if (info == nullptr) {
        return false;
    }
    return Send(handle, cameraId,
                [&](uint8_t* b, int32_t c) { return WriteIntraTMALSet(cameraId, *info, b, c); });
}

bool CMSIntraCmd::SendLinuxTestCmd(int32_t handle, uint32_t cameraId, const IntraTestCommand* command) {
    CMediaServerImp* imp = m_facade->FindImp(handle);
    // Checked before anything is built. Without the length test, WriteIntraTestCommand would throw
    // out of Send instead of this call returning false.
    if (command == nullptr || command->length > kIntraTestTextSize || imp == nullptr ||
        imp->GetUserType() != kUserClassAdministrator) {
        return false;
    }
    return Send(handle, cameraId,
                [&](uint8_t* b, int32_t c) { return WriteIntraTestCommand(cameraId, *command, b, c); });
}

void CMSIntraCmd::OnIntraCommand(int32_t handle, uint32_t cameraId, const uint8_t* data, uint16_t length) {
    MSIntraHeader header;
    if (!ReadMSIntraHeader(data, length, header)) {
        return;
    }
    // The field is byte-swapped before comparing: 0x01020304 in the header matches camera id
    // 0x04030201. Zero passes for any camera; a reply for another camera is dropped silently.
    if (header.replyCamera != 0 && __builtin_bswap32(header.replyCamera) != cameraId) {
        return;
    }
    const uint8_t* body = data + kMSIntraHeaderSize;
    const int32_t size = length - kMSIntraHeaderSize;
    if (m_sink == nullptr) {
        return;
    }
    // An unreadable body is still reported, with a null record and a status that differs per
    // command, 128 to 131. Commands not listed are ignored. The record is a local variable, so its
    // pointer is good only during the sink call.
    switch (header.command) {
        case 0x99: {
            IntraMailInfo info;
            const bool read = ReadIntraMailInfo(body, size, info);
            m_sink->OnMailInfo(handle, cameraId, read ? 0 : 128, read ? &info : nullptr);
            break;
        }
        case 0x9C: {
            IntraNTPInfo info;
            const bool read = ReadIntraNTPInfo(body, size, info);
            m_sink->OnNTPInfo(handle, cameraId, read ? 0 : 129, read ? &info : nullptr);
            break;
        }
        case 0xE4: {
            IntraTMALInfo info;
            const bool read = ReadIntraTMALInfo(body, size, info);
            m_sink->OnTMALInfo(handle, cameraId, read ? 0 : 130, read ? &info : nullptr);
            break;
        }
        case 0xDB: {
            IntraTestCommand info;
            const bool read = ReadIntraTestCommand(body, size, info);
            m_sink->OnLinuxTestCmd(handle, cameraId, read ? 0 : 131, read ? &info : nullptr);
            break;
        }
        default:
            break;
    }
}

}  // namespace ServerConn
