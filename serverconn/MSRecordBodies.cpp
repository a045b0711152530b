/*
 * Turns records into media-server message bodies and reads them back. Outgoing, a Send function
 * works out the exact body size and gives SendMSMessage a lambda that runs the matching Put
 * function, so the size arithmetic and the fields written must change together. Incoming, a Read
 * function opens a reader inside RunReader and takes the fields in wire order; where the body
 * carries counts or sizes, these are checked against the length before memory is reserved for
 * them. Replies of variable length are built in a local object that replaces the caller's only at
 * the end. Nothing is kept between calls.
 */
#include "serverconn/MSRecordBodies.h"

#include <arpa/inet.h>

#include <cstring>

namespace ServerConn {
namespace {

// Clears the field first so that bytes of an earlier, longer text cannot travel behind a shorter
// one. A text of N bytes or more is cut at N and leaves no terminating zero: 25 characters put
// into a 20-byte field keep the first 20.
template <size_t N>
void CopyText(std::array<uint8_t, N>& field, const char* text) {
    field.fill(0);
    if (text != nullptr) {
        std::memcpy(field.data(), text, strnlen(text, N));
    }
}

uint32_t ParseAddress(const char* text) {
    in_addr address{};
    if (text == nullptr || inet_pton(AF_INET, text, &address) != 1) {
        return 0;
    }
    return ntohl(address.s_addr);
}

// Reads a 32-bit size and that many bytes. The budget is what the body has left for block
// contents; testing it before the vector is made keeps a huge announced size from reserving
// memory. With a budget of 10, blocks of 6 and 4 bytes pass, and after them only empty ones do.
// The size word itself is not charged, so the caller must have counted it already.
std::vector<uint8_t> GetBlock(CGetBuffer& in, uint64_t& budget) {
    const uint32_t size = in.GetU32();
    if (size > budget) {
        throw length_exception();
    }
    budget -= size;
    std::vector<uint8_t> block(size);
    in.GetBytes(block.data(), size);
    return block;
}

}  // namespace

// The ids are not touched when count is 0, so the pointer may be null then.
void PutMSIdList(CPutBuffer& buffer, uint32_t count, const uint32_t* ids) {
    buffer.PutU32(count);
    for (uint32_t i = 0; i < count; ++i) {
        buffer.PutU32(ids[i]);
    }
}

int SendMSIdList(INetConnection* connection, const MSCommandHeader& header, uint32_t count,
                 const uint32_t* ids) {
    // Keeps the header plus 4 + 4 * count within int32_t. It has to come before the size is
    // computed, or the cast and the multiplication could overflow.
    if (count > static_cast<uint32_t>((INT32_MAX - kMSCommandHeaderSize - 4) / 4)) {
        throw buffer_exception();
    }
    SendMSMessage(connection, header, 4 + 4 * static_cast<int32_t>(count),
                  [&](CPutBuffer& out) { PutMSIdList(out, count, ids); });
    return 0;
}

void PutMSRecordHourSearch(CPutBuffer& buffer, uint32_t cameraId, uint32_t day, uint32_t third) {
    buffer.PutU32(cameraId).PutU32(day).PutU32(third);
}

int SendMSRecordHourSearch(INetConnection* connection, const MSCommandHeader& header, uint32_t cameraId,
                           uint32_t day, uint32_t third) {
    // The 12 is the three 32-bit words PutMSRecordHourSearch writes.
    return SendMSMessage(connection, header, 12,
                         [&](CPutBuffer& out) { PutMSRecordHourSearch(out, cameraId, day, third); });
}

void PutMSRecordMinuteSearch(CPutBuffer& buffer, uint32_t cameraId, uint32_t word, uint32_t day,
                             int32_t hour) {
    // Cast directly, an hour of -1 would travel as 4294967295, hence the clamp. There is no upper
    // limit: 30 is sent as 30.
    buffer.PutU32(cameraId).PutU32(word).PutU32(day).PutU32(hour < 1 ? 0 : static_cast<uint32_t>(hour));
}

int SendMSRecordMinuteSearch(INetConnection* connection, const MSCommandHeader& header, uint32_t cameraId,
                             uint32_t word, uint32_t day, int32_t hour) {
    return SendMSMessage(connection, header, 16,
                         [&](CPutBuffer& out) { PutMSRecordMinuteSearch(out, cameraId, word, day, hour); });
}

int SendMSRequestByte(INetConnection* connection, const MSCommandHeader& header, uint8_t value) {
    return SendMSMessage(connection, header, 1, [&](CPutBuffer& out) { out.PutU8(value); });
}

void PutMSWordPairs(CPutBuffer& buffer, uint32_t count, const MSWordPair* pairs) {
    buffer.PutU32(count);
    for (uint32_t i = 0; i < count; ++i) {
        buffer.PutU32(pairs[i].first).PutU32(pairs[i].second);
    }
}

int SendMSWordPairs(INetConnection* connection, const MSCommandHeader& header, uint32_t count,
                    const MSWordPair* pairs) {
    // A pair takes 8 bytes, so the largest count is about half the one SendMSIdList accepts.
    if (count > static_cast<uint32_t>((INT32_MAX - kMSCommandHeaderSize - 4) / 8)) {
        throw buffer_exception();
    }
    SendMSMessage(connection, header, 4 + 8 * static_cast<int32_t>(count),
                  [&](CPutBuffer& out) { PutMSWordPairs(out, count, pairs); });
    return 0;
}

// Sets every field of body, so one object can be reused without leftovers from the previous call.
// The texts are copied and need not outlive the call; they are cut at 20, 32, 32 and 128 bytes.
void BuildMSImageUpdate(MSImageUpdate& body, uint32_t kind, uint32_t cameraId, const char* text1,
                        const char* address, uint16_t port, const char* text2, const char* text3,
                        const char* text4) {
    body.kind = kind;
    body.cameraId = cameraId;
    CopyText(body.text1, text1);
    body.serverAddress = ParseAddress(address);
    body.serverPort = port;
    CopyText(body.text2, text2);
    CopyText(body.text3, text3);
    CopyText(body.text4, text4);
}

// Writes field by field instead of copying the struct, whose tail padding would otherwise travel
// too. The sum 4 + 4 + 20 + 4 + 2 + 32 + 32 + 128 is the 226 of kMSImageUpdateSize.
void PutMSImageUpdate(CPutBuffer& buffer, const MSImageUpdate& body) {
    buffer.PutU32(body.kind)
        .PutU32(body.cameraId)
        .PutBytes(body.text1.data(), body.text1.size())
        .PutU32(body.serverAddress)
        .PutU16(body.serverPort)
        .PutBytes(body.text2.data(), body.text2.size())
        .PutBytes(body.text3.data(), body.text3.size())
        .PutBytes(body.text4.data(), body.text4.size());
}

int SendMSImageUpdate(INetConnection* connection, const MSCommandHeader& header, const MSImageUpdate& body) {
    return SendMSMessage(connection, header, kMSImageUpdateSize,
                         [&](CPutBuffer& out) { PutMSImageUpdate(out, body); });
}

int32_t MSPresetScheduleSize(const MSPresetSchedule& body) {
    // Both counts travel as single bytes, so 256 entries would be announced as 0.
    if (body.operation > 1 || body.presets.size() > 255 || body.schedules.size() > 255) {
        return -1;
    }
    // The 8 is the camera id, operation, second and the two count bytes; a schedule entry takes 1
    // + 4 + 4. Presets named "gate" and "yard" with one schedule entry give 8 + 9 + 6 + 6 = 29.
    int32_t size = 8 + 9 * static_cast<int32_t>(body.schedules.size());
    for (const MSPresetEntry& preset : body.presets) {
        if (preset.name.size() > 255) {
            return -1;
        }
        size += 2 + static_cast<int32_t>(preset.name.size());
    }
    return size;
}

// Narrows the counts and name lengths to bytes without checking them, so MSPresetScheduleSize must
// have accepted the record first. The schedule count follows the last preset instead of standing
// beside the preset count, and both lists are written whatever the operation is.
void PutMSPresetSchedule(CPutBuffer& buffer, const MSPresetSchedule& body) {
    buffer.PutU32(body.cameraId)
        .PutU8(body.operation)
        .PutU8(body.second)
        .PutU8(static_cast<uint8_t>(body.presets.size()));
    for (const MSPresetEntry& preset : body.presets) {
        buffer.PutU8(preset.number).PutU8(static_cast<uint8_t>(preset.name.size()));
        buffer.PutBytes(preset.name.data(), preset.name.size());
    }
    buffer.PutU8(static_cast<uint8_t>(body.schedules.size()));
    for (const MSScheduleEntry& entry : body.schedules) {
        buffer.PutU8(entry.preset).PutU32(entry.first).PutU32(entry.second);
    }
}

bool SendMSPresetSchedule(INetConnection* connection, const MSCommandHeader& header,
                          const MSPresetSchedule& body) {
    // This call both validates and measures, so it must come before anything is sent.
    const int32_t size = MSPresetScheduleSize(body);
    if (size < 0) {
        return false;
    }
    SendMSMessage(connection, header, size, [&](CPutBuffer& out) { PutMSPresetSchedule(out, body); });
    return true;
}

bool ReadMSRecordSpans(const uint8_t* body, int32_t length, std::vector<MSRecordSpan>& spans) {
    return RunReader([&] {
        CGetBuffer in = OpenReader(body, length, 4);
        const uint32_t count = in.GetU32();
        // The product is taken in 64 bits: in 32 bits, 12 * 0x40000000 would wrap to 0 and a tiny
        // body would seem long enough. The check also precedes the vector, so a false count cannot
        // reserve memory.
        RequireLength(static_cast<uint64_t>(length), 4 + 12 * uint64_t{count});
        std::vector<MSRecordSpan> read(count);
        for (MSRecordSpan& span : read) {
            span.cameraId = in.GetU32();
            span.first = in.GetU32();
            span.second = in.GetU32();
        }
        // An exception before this point leaves the caller's list as it was.
        spans = std::move(read);
    });
}

bool ReadMSRecordDays(const uint8_t* body, int32_t length, MSRecordDays& days) {
    return RunReader([&] {
        CGetBuffer in = OpenReader(body, length, 8);
        MSRecordDays read;
        read.cameraId = in.GetU32();
        const uint32_t count = in.GetU32();
        // The 8 is the camera id and the count, so three days need 20 bytes; a count of 0 gives an
        // empty list.
        RequireLength(static_cast<uint64_t>(length), 8 + 4 * uint64_t{count});
        read.days.resize(count);
        for (uint32_t& day : read.days) {
            day = in.GetU32();
        }
        days = std::move(read);
    });
}

bool ReadMSRecordHours(const uint8_t* body, int32_t length, MSRecordHours& hours) {
    return RunReader([&] {
        // The body has a fixed size, 4 + 4 + 24, so no count needs checking and the fields go
        // straight into the caller's object.
        CGetBuffer in = OpenReader(body, length, 32);
        hours.cameraId = in.GetU32();
        hours.word = in.GetU32();
        in.GetBytes(hours.hours.data(), hours.hours.size());
    });
}

bool ReadMSRecordMinutes(const uint8_t* body, int32_t length, MSRecordMinutes& minutes) {
    return RunReader([&] {
        // Three words and 60 minute bytes make 72.
        CGetBuffer in = OpenReader(body, length, 72);
        minutes.cameraId = in.GetU32();
        minutes.first = in.GetU32();
        minutes.second = in.GetU32();
        in.GetBytes(minutes.minutes.data(), minutes.minutes.size());
    });
}

bool ReadMSWordPairs(const uint8_t* body, int32_t length, std::vector<MSWordPair>& pairs) {
    return RunReader([&] {
        CGetBuffer in = OpenReader(body, length, 4);
        const uint32_t count = in.GetU32();
        RequireLength(static_cast<uint64_t>(length), 4 + 8 * uint64_t{count});
        std::vector<MSWordPair> read(count);
        for (MSWordPair& pair : read) {
            pair.first = in.GetU32();
            pair.second = in.GetU32();
        }
        pairs = std::move(read);
    });
}

bool ReadMSLogItems(const uint8_t* body, int32_t length, std::vector<MSLogItem>& items) {
    return RunReader([&] {
        CGetBuffer in = OpenReader(body, length, 4);
        const uint32_t count = in.GetU32();
        // An item has 12 fixed words: the six in words, word7, word8 and the sizes of its four
        // blocks, hence 48 bytes.
        const uint64_t fixed = 4 + 48 * uint64_t{count};
        RequireLength(static_cast<uint64_t>(length), fixed);
        // What remains is shared by the blocks of all items, so together they cannot claim more
        // than the body holds. One item in a 60-byte body leaves 60 - 52 = 8 bytes.
        uint64_t budget = static_cast<uint64_t>(length) - fixed;
        std::vector<MSLogItem> read(count);
        for (MSLogItem& item : read) {
            for (uint32_t& word : item.words) {
                word = in.GetU32();
            }
            item.block1 = GetBlock(in, budget);
            item.block2 = GetBlock(in, budget);
            item.word7 = in.GetU32();
            item.word8 = in.GetU32();
            item.block3 = GetBlock(in, budget);
            item.block4 = GetBlock(in, budget);
        }
        items = std::move(read);
    });
}

bool ReadMSPresetSchedule(const uint8_t* body, int32_t length, MSPresetSchedule& schedule,
                          std::string* error) {
    return RunReader(
        [&] {
            // Five bytes, the camera id and the operation, are all that a reply with operation 1
            // has to hold.
            CGetBuffer in = OpenReader(body, length, 5);
            MSPresetSchedule read;
            read.cameraId = in.GetU32();
            read.operation = in.GetU8();
            // Such a reply ends here: the caller's schedule is replaced by one with empty lists,
            // and further bytes are not read.
            if (read.operation == 1) {
                schedule = std::move(read);
                return;
            }
            if (read.operation != 0) {
                throw serverconn_exception("operation error");
            }
            // From here on the second byte and both count bytes are needed as well, even if the
            // lists are empty.
            RequireLength(static_cast<uint64_t>(length), 8);
            read.second = in.GetU8();
            const uint8_t presets = in.GetU8();
            uint64_t budget = static_cast<uint64_t>(length) - 8;
            if (budget < 2 * uint64_t{presets}) {
                throw length_exception();
            }
            // The number and name length of each preset are set aside first, so names cannot use
            // up bytes that later presets need. A 29-byte body with two presets starts at 21 and
            // goes down to 17; two 4-byte names then leave 9, room for exactly one schedule entry.
            budget -= 2 * uint64_t{presets};
            read.presets.resize(presets);
            for (MSPresetEntry& preset : read.presets) {
                preset.number = in.GetU8();
                const uint8_t nameLength = in.GetU8();
                if (nameLength > budget) {
                    throw length_exception();
                }
                budget -= nameLength;
                preset.name.resize(nameLength);
                in.GetBytes(preset.name.data(), nameLength);
            }
            // This count byte is part of the 8 already taken off, so the budget stays as it is.
            const uint8_t schedules = in.GetU8();
            if (budget < 9 * uint64_t{schedules}) {
                throw length_exception();
            }
            read.schedules.resize(schedules);
            for (MSScheduleEntry& entry : read.schedules) {
                entry.preset = in.GetU8();
                entry.first = in.GetU32();
                entry.second = in.GetU32();
            }
            schedule = std::move(read);
        },
        error);
}

}  // namespace ServerConn
