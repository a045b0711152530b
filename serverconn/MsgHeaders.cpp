/*
 * Converts message headers between structs and their wire bytes. A build call resets the struct to
 * its defaults and sets the given fields, a write call appends the bytes at the cursor, and a read
 * call checks pointer, size and group byte before it decodes. Writers put the group constant, not
 * the struct's group field. Readers run inside RunReader, so a failure comes back as false without
 * its reason.
 */
#include "serverconn/MsgHeaders.h"

namespace ServerConn {
namespace {

// The size test must precede the look at data[0], which an empty message does not have. A message
// longer than the header passes, because a body may follow.
void CheckHeader(const uint8_t* data, int32_t length, int32_t size, uint8_t group) {
    if (data == nullptr) {
        throw datanull_exception();
    }
    if (length < size) {
        throw length_exception();
    }
    if (data[0] != group) {
        throw groupcode_exception();
    }
}

}  // namespace

void BuildMSCommandHeader(MSCommandHeader& header, uint8_t command, uint16_t status, uint16_t total,
                          uint16_t part) {
    // The full reset also restores version 5 and clears the reserved fields when a header is
    // reused.
    header = MSCommandHeader{};
    header.command = command;
    header.status = status;
    header.total = total;
    header.part = part;
}

CPutBuffer& WriteMSCommandHeader(CPutBuffer& buffer, const MSCommandHeader& header) {
    return buffer.PutU8(kMSCommandGroup)
        .PutU8(header.command)
        .PutU16(header.total)
        .PutU16(header.part)
        .PutU16(header.status)
        .PutU16(header.version)
        .PutU16(header.reserved16)
        .PutU32(header.reserved32);
}

bool ReadMSCommandHeader(const uint8_t* data, int32_t length, MSCommandHeader& header) {
    return RunReader([&] {
        // All 16 bytes are known to be present before the first assignment, so a false result
        // leaves the header untouched.
        CheckHeader(data, length, kMSCommandHeaderSize, kMSCommandGroup);
        CGetBuffer in(data, length);
        header.group = in.GetU8();
        header.command = in.GetU8();
        header.total = in.GetU16();
        header.part = in.GetU16();
        header.status = in.GetU16();
        header.version = in.GetU16();
        header.reserved16 = in.GetU16();
        header.reserved32 = in.GetU32();
    });
}

void BuildMSShortHeader(MSShortHeader& header, uint16_t value) {
    header = MSShortHeader{};
    header.value = value;
}

CPutBuffer& WriteMSShortHeader(CPutBuffer& buffer, const MSShortHeader& header) {
    return buffer.PutU8(kMSShortGroup).PutU8(header.command).PutU16(header.value).PutU32(header.reserved);
}

void BuildDServerHeader(DServerHeader& header, uint8_t command, uint16_t bodyLength, uint8_t twoBits,
                        int flag, uint16_t trailing) {
    header = DServerHeader{};
    header.command = command;
    header.bodyLength = bodyLength;
    header.twoBits = twoBits;
    // The writer keeps only bit 0, so a flag of 2 would go out as 0 without this.
    header.flag = flag != 0 ? 1 : 0;
    header.trailing = trailing;
}

CPutBuffer& WriteDServerHeader(CPutBuffer& buffer, const DServerHeader& header) {
    // For example nibble2 = 2, flag = 1 and twoBits = 3 give 0x20 | 0x04 | 0x03 = 0x27; bit 3
    // stays 0.
    const uint8_t byte2 =
        static_cast<uint8_t>(header.nibble2 << 4 | (header.flag & 1) << 2 | (header.twoBits & 3));
    const uint8_t byte3 = static_cast<uint8_t>(header.nibble3 << 4);
    return buffer.PutU8(kDServerGroup)
        .PutU8(header.command)
        .PutU8(byte2)
        .PutU8(byte3)
        .PutU16(header.bodyLength)
        .PutU16(header.trailing);
}

bool ReadDServerHeader(const uint8_t* data, int32_t length, DServerHeader& header) {
    return RunReader([&] {
        CheckHeader(data, length, kDServerHeaderSize, kDServerGroup);
        CGetBuffer in(data, length);
        header.group = in.GetU8();
        header.command = in.GetU8();
        const uint8_t byte2 = in.GetU8();
        const uint8_t byte3 = in.GetU8();
        header.nibble2 = byte2 >> 4;
        header.zero2 = 0;
        header.flag = (byte2 >> 2) & 1;
        header.twoBits = byte2 & 3;
        header.nibble3 = byte3 >> 4;
        header.zero3 = 0;
        header.bodyLength = in.GetU16();
        header.trailing = in.GetU16();
        // bodyLength excludes the header, so a value of 20 needs a length of at least 28. The
        // fields are already set by now, so here a false result leaves decoded values in the
        // header.
        RequireLength(static_cast<uint64_t>(length), uint64_t{header.bodyLength} + kDServerHeaderSize);
    });
}

void BuildMSIntraHeader(MSIntraHeader& header, uint8_t command, uint32_t cameraId) {
    header = MSIntraHeader{};
    header.command = command;
    // Id 0x01020304 is stored as 0x04030201, which the big-endian write then sends as 04 03 02 01.
    header.camera = __builtin_bswap32(cameraId);
}

CPutBuffer& WriteMSIntraHeader(CPutBuffer& buffer, const MSIntraHeader& header) {
    // The length goes out as two halves, high first, which gives the same bytes as the single
    // PutU32 in PatchMSIntraLength.
    return buffer.PutU8(kMSIntraGroup)
        .PutU8(header.command)
        .PutU8(header.byte2)
        .PutU8(header.byte3)
        .PutU16(static_cast<uint16_t>(header.length >> 16))
        .PutU16(static_cast<uint16_t>(header.length))
        .PutU32(header.replyCamera)
        .PutU32(header.camera);
}

// Call this after the body is written, in a buffer where the message starts at offset 0: the
// length field lies behind four single bytes, and the position is taken as the total.
void PatchMSIntraLength(CPutBuffer& buffer) {
    const int32_t end = buffer.GetPosition();
    buffer.Seek(4);
    buffer.PutU32(static_cast<uint32_t>(end));
    // SendMessage takes the position as the number of bytes to send; left at 8, the message would
    // be cut off there.
    buffer.Seek(end);
}

bool ReadMSIntraHeader(const uint8_t* data, int32_t length, MSIntraHeader& header) {
    return RunReader([&] {
        CheckHeader(data, length, kMSIntraHeaderSize, kMSIntraGroup);
        CGetBuffer in(data, length);
        header.group = in.GetU8();
        header.command = in.GetU8();
        header.byte2 = in.GetU8();
        header.byte3 = in.GetU8();
        const uint16_t high = in.GetU16();
        const uint16_t low = in.GetU16();
        header.length = uint32_t{high} << 16 | low;
        header.replyCamera = in.GetU32();
        // Holds the same reversed form that BuildMSIntraHeader stores; swapping the bytes again
        // gives the id.
        header.camera = in.GetU32();
    });
}

}  // namespace ServerConn
