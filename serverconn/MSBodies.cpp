/*
 * Encodes requests and decodes replies of the media-server command connection. A sender states its
 * body size and passes a lambda that puts the body, so the stated size and the bytes put must
 * agree. A reader runs its steps inside RunReader, where a failed length check or a refused value
 * is thrown and ends the read. Replies with counted parts are length-checked before storage is
 * sized from a received count. The camera-list, debug and device-information readers fill a local
 * object and move it out at the end; the others write into the caller's object as they go.
 */
#include "serverconn/MSBodies.h"

namespace ServerConn {
namespace {

// Allocates the full length before reading, so the caller must first have checked the length
// against the body.
std::string GetCountedText(CGetBuffer& in, size_t length) {
    std::string text(length, '\0');
    in.GetBytes(text.data(), length);
    return text;
}

}  // namespace

int SendMSRequest(INetConnection* connection, const MSCommandHeader& header) {
    return SendMSMessage(connection, header, 0, [](CPutBuffer&) {});
}

int SendMSRequestWord(INetConnection* connection, const MSCommandHeader& header, uint32_t word) {
    return SendMSMessage(connection, header, 4, [&](CPutBuffer& out) { out.PutU32(word); });
}

// Puts 8 + length bytes, the same sum that SendMSOnlineCommand announces; a new field has to be
// added in both places.
void PutMSOnlineEnvelope(CPutBuffer& buffer, const MSOnlineEnvelope& body) {
    buffer.PutU32(body.cameraId).PutU32(body.length).PutBytes(body.data, body.length);
}

int SendMSOnlineCommand(INetConnection* connection, const MSCommandHeader& header,
                        const MSOnlineEnvelope& body) {
    // Keeps header, the 8 fixed bytes and the payload together within int32_t. Without this check
    // the cast and the sums below could overflow into a wrong buffer size.
    if (body.length > static_cast<uint32_t>(INT32_MAX - kMSCommandHeaderSize - 8)) {
        throw buffer_exception();
    }
    SendMSMessage(connection, header, 8 + static_cast<int32_t>(body.length),
                  [&](CPutBuffer& out) { PutMSOnlineEnvelope(out, body); });
    return 0;
}

void PutMSIntraEnvelope(CPutBuffer& buffer, const MSIntraEnvelope& body) {
    buffer.PutU32(body.word).PutU16(body.length).PutBytes(body.data, body.length);
}

int SendMSIntraCommand(INetConnection* connection, const MSCommandHeader& header,
                       const MSIntraEnvelope& body) {
    // No range check is needed here: a 16-bit length makes the body at most 6 + 65535 = 65541
    // bytes.
    SendMSMessage(connection, header, 6 + int32_t{body.length},
                  [&](CPutBuffer& out) { PutMSIntraEnvelope(out, body); });
    return 0;
}

// Keeps a running minimum of the bytes the body must have and checks it again whenever a count or
// a name length becomes known. One group with a 3-byte name and two cameras with 5-byte names need
// 8 + 13 + 3 + 80 + 10 = 114 bytes.
bool ReadMSCameraList(const uint8_t* body, int32_t length, MSCameraList& list) {
    return RunReader([&] {
        CGetBuffer in = OpenReader(body, length, 8);
        const uint64_t size = static_cast<uint64_t>(length);
        const uint32_t groups = in.GetU32();
        // The 8 bytes are the two counts, and 13 is a group without its name: one length byte and
        // three words. The product is 64-bit, so a huge count cannot wrap; it fails the check
        // before resize would allocate for it.
        uint64_t minimum = 8 + 13 * uint64_t{groups};
        RequireLength(size, minimum);
        MSCameraList read;
        read.groups.resize(groups);
        for (MSGroupEntry& group : read.groups) {
            const uint8_t nameLength = in.GetU8();
            minimum += nameLength;
            RequireLength(size, minimum);
            group.name = GetCountedText(in, nameLength);
            group.groupId = in.GetU32();
            group.parentId = in.GetU32();
            group.word3 = in.GetU32();
        }
        const uint32_t cameras = in.GetU32();
        // 40 bytes is a camera without its name: 4 + 1 + 20 + 4 + 4 + 2 + 2 and three single
        // bytes. The 4 bytes of the camera count are already in the first 8.
        minimum += 40 * uint64_t{cameras};
        RequireLength(size, minimum);
        read.cameras.resize(cameras);
        for (MSCameraEntry& camera : read.cameras) {
            camera.groupId = in.GetU32();
            const uint8_t nameLength = in.GetU8();
            minimum += nameLength;
            RequireLength(size, minimum);
            camera.name = GetCountedText(in, nameLength);
            in.GetBytes(camera.serial.data(), camera.serial.size());
            camera.cameraId = in.GetU32();
            camera.unused32 = in.GetU32();
            camera.unused16 = in.GetU16();
            camera.qualityWord = in.GetU16();
            camera.quality1 = in.GetU8();
            camera.quality2 = in.GetU8();
            camera.state = in.GetU8();
        }
        RequireLength(size, minimum);
        // The caller's list is replaced only here, so a failed read leaves its earlier content in
        // place.
        list = std::move(read);
    });
}

bool ReadMSCameraStatus(const uint8_t* body, int32_t length, MSCameraStatus& status) {
    return RunReader([&] {
        // 9 is the sum of the fields read below, 4 + 2 + 1 + 1 + 1, and must grow with them.
        CGetBuffer in = OpenReader(body, length, 9);
        status.cameraId = in.GetU32();
        status.qualityWord = in.GetU16();
        status.quality1 = in.GetU8();
        status.quality2 = in.GetU8();
        status.state = in.GetU8();
    });
}

bool ReadMSRecordQuality(const uint8_t* body, int32_t length, MSRecordQuality& quality) {
    return RunReader([&] {
        CGetBuffer in = OpenReader(body, length, 8);
        quality.cameraId = in.GetU32();
        quality.qualityWord = in.GetU16();
        quality.quality1 = in.GetU8();
        quality.quality2 = in.GetU8();
    });
}

bool ReadMSDebugInfo(const uint8_t* body, int32_t length, MSDebugInfo& info) {
    return RunReader([&] {
        CGetBuffer in = OpenReader(body, length, 8);
        MSDebugInfo read;
        read.cameraId = in.GetU32();
        const uint32_t size = in.GetU32();
        // Compares with what is left after the two words, not with the whole body: a 20-byte body
        // leaves room for 12 bytes of text. A size of 0 passes and gives an empty text.
        RequireLength(static_cast<uint64_t>(in.Remaining()), size);
        read.text = GetCountedText(in, size);
        info = std::move(read);
    });
}

bool ReadMSDeviceInfo(const uint8_t* body, int32_t length, MSDeviceInfo& info, std::string* error) {
    return RunReader(
        [&] {
            // Asks just for version, main and sub, so that an unsupported version or type is
            // reported with its own text before the record count matters.
            CGetBuffer in = OpenReader(body, length, 8);
            MSDeviceInfo read;
            read.version = in.GetU32();
            read.main = in.GetU16();
            read.sub = in.GetU16();
            const std::string version = std::to_string(read.version);
            const std::string main = std::to_string(read.main);
            const std::string sub = std::to_string(read.sub);
            if (read.version != 1) {
                throw serverconn_exception("version exception: version=1, rep=" + version);
            }
            if (read.main != 2 || read.sub != 1) {
                throw serverconn_exception("type exception: version=" + version + ", main=" + main +
                                           ", sub=" + sub);
            }
            const uint32_t count = in.GetU32();
            // 12 bytes of fixed fields and 8 per record, so a count of 3 needs 36 bytes. The check
            // stands before resize, which keeps a false count from allocating.
            if (static_cast<uint64_t>(length) < uint64_t{12} + 8 * uint64_t{count}) {
                throw serverconn_exception("length exception: version=" + version + ", main=" + main +
                                           ", sub=" + sub + ", count=" + std::to_string(count) +
                                           ", length=" + std::to_string(length));
            }
            read.records.resize(count);
            for (MSWordPair& record : read.records) {
                record.first = in.GetU32();
                record.second = in.GetU32();
            }
            info = std::move(read);
        },
        error);
}

bool ReadMSDeviceAlarm(const uint8_t* body, int32_t length, MSDeviceAlarm& alarm) {
    return RunReader([&] {
        // 148 is five words, 20 bytes, and the 128 bytes of data.
        CGetBuffer in = OpenReader(body, length, 148);
        for (uint32_t& word : alarm.words) {
            word = in.GetU32();
        }
        in.GetBytes(alarm.data.data(), alarm.data.size());
    });
}

bool ReadMSWord(const uint8_t* body, int32_t length, uint32_t& word) {
    return RunReader([&] {
        CGetBuffer in = OpenReader(body, length, 4);
        word = in.GetU32();
    });
}

bool ReadMSWordPair(const uint8_t* body, int32_t length, MSWordPair& pair) {
    return RunReader([&] {
        CGetBuffer in = OpenReader(body, length, 8);
        pair.first = in.GetU32();
        pair.second = in.GetU32();
    });
}

bool ReadMSTextNotice(const uint8_t* body, int32_t length, MSTextNotice& notice) {
    return RunReader([&] {
        // One word and 64 text bytes. The text is copied as it came and no zero is added, so
        // whoever reads it must stop at 64 bytes.
        CGetBuffer in = OpenReader(body, length, 68);
        notice.word = in.GetU32();
        in.GetBytes(notice.text.data(), notice.text.size());
    });
}

bool ReadMSAlarmMemo(const uint8_t* body, int32_t length, MSAlarmMemo& memo, std::string* error) {
    return RunReader(
        [&] {
            // Cleared before the length check, so that after a failed read no part of an earlier
            // memo remains.
            memo = MSAlarmMemo{};
            CGetBuffer in = OpenReader(body, length, 24);
            for (uint32_t& word : memo.words) {
                word = in.GetU32();
            }
            memo.memoLength = in.GetU32();
            if (memo.memoLength > kMaxAlarmMemo) {
                throw serverconn_exception("ulmemosize>maxlogalarmmemo");
            }
            RequireLength(static_cast<uint64_t>(length), uint64_t{memo.memoLength} + 24);
            in.GetBytes(memo.memo.data(), memo.memo.size());
        },
        error);
}

// The payload is not copied, so the envelope can be used only while the received body is alive.
// After a false return cameraId and length may already be overwritten while data still has its old
// value.
bool ReadMSOnlineEnvelope(const uint8_t* body, int32_t length, MSOnlineEnvelope& envelope) {
    return RunReader([&] {
        CGetBuffer in = OpenReader(body, length, 8);
        envelope.cameraId = in.GetU32();
        envelope.length = in.GetU32();
        RequireLength(static_cast<uint64_t>(length), uint64_t{envelope.length} + 8);
        envelope.data = body + 8;
    });
}

bool ReadMSIntraEnvelope(const uint8_t* body, int32_t length, MSIntraEnvelope& envelope) {
    return RunReader([&] {
        CGetBuffer in = OpenReader(body, length, 6);
        envelope.word = in.GetU32();
        envelope.length = in.GetU16();
        // A 10-byte body admits a length of up to 4, since the word and the length field take the
        // first 6 bytes.
        RequireLength(static_cast<uint64_t>(length), uint64_t{envelope.length} + 6);
        envelope.data = body + 6;
    });
}

}  // namespace ServerConn
