// Every reader of a media server's or a directory server's replies and notices: the first byte
// picks the reader, the rest is the body as it came off the wire.
#include <string>

#include "fuzz/FuzzSupport.h"
#include "serverconn/DServerListener.h"
#include "serverconn/DServerMessages.h"
#include "serverconn/IntraCmd.h"
#include "serverconn/Login.h"
#include "serverconn/MSBodies.h"
#include "serverconn/MSMediaBodies.h"
#include "serverconn/MSRecordBodies.h"
#include "serverconn/MediaData.h"
#include "serverconn/MsgHeaders.h"
#include "serverconn/OnlineCmd.h"

using namespace ServerConn;

namespace {

using Reader = void (*)(uint8_t* data, int32_t length);

// The reader is a template argument, so each instantiation is an ordinary function that fits the
// Reader pointer type. The result is dropped, since refusing a malformed body is as good an
// outcome as reading it.
template <class T, bool (*Read)(const uint8_t*, int32_t, T&)>
void Plain(uint8_t* data, int32_t length) {
    T out{};
    Read(data, length, out);
}

// As Plain, for readers that also take a string for the error; passing a real one lets the code
// that fills it run.
template <class T, bool (*Read)(const uint8_t*, int32_t, T&, std::string*)>
void WithError(uint8_t* data, int32_t length) {
    T out{};
    std::string error;
    Read(data, length, out, &error);
}

// Both readers get the same body whatever the first returns, and the second shares the 16-byte
// buffer with the first.
void Challenge(uint8_t* data, int32_t length) {
    uint8_t challenge[16];
    ReadLoginChallenge(data, length, challenge);
    ReadDServerChallenge(data, length, challenge);
}

// The analysis runs just on a packet that the reader accepted.
void MediaPacketAndFrame(uint8_t* data, int32_t length) {
    MediaPacket packet;
    if (ReadMediaPacket(data, length, packet)) {
        MediaFrameInfo info;
        AnalyseMediaFrame(packet, info);
    }
}

void MediaBlock(uint8_t* data, int32_t length) {
    // The body carries no version, so it is read once under each of these: the lowest, 4 and the
    // highest a uint16_t holds. Frames and error text start fresh on each pass.
    for (uint16_t version : {uint16_t(0), uint16_t(4), uint16_t(0xFFFF)}) {
        std::vector<MediaPacket> frames;
        std::string error;
        if (ReadMediaBlock(data, length, frames, version, &error)) {
            for (MediaPacket& frame : frames) {
                MediaFrameInfo info;
                AnalyseMediaFrame(frame, info);
            }
        }
    }
}

// An entry's position is its selector: 0 is ReadDServerReply113, 14 is Challenge. Inserting or
// reordering entries changes which reader a saved input reaches, so stored inputs stay meaningful
// only if new entries go at the end.
const Reader kReaders[] = {
    Plain<DServerReply113, ReadDServerReply113>,
    Plain<DServerReply67, ReadDServerReply67>,
    Plain<DServerReply35, ReadDServerReply35>,
    Plain<DServerCameraReply, ReadDServerReply122>,
    WithError<DServerCameraReply, ReadDServerReply123>,
    Plain<DServerReply118, ReadDServerReply118>,
    Plain<DServerReply110, ReadDServerReply110>,
    Plain<DServerReply88, ReadDServerReply88>,
    Plain<DServerReply100, ReadDServerReply100>,
    Plain<DServerReply102, ReadDServerReply102>,
    Plain<IntraMailInfo, ReadIntraMailInfo>,
    Plain<IntraNTPInfo, ReadIntraNTPInfo>,
    Plain<IntraTMALInfo, ReadIntraTMALInfo>,
    Plain<IntraTestCommand, ReadIntraTestCommand>,
    Challenge,
    Plain<MSLoginResult, ReadLoginResult>,
    Plain<DServerLoginResult, ReadDServerLoginResult>,
    Plain<MSCameraList, ReadMSCameraList>,
    Plain<MSCameraStatus, ReadMSCameraStatus>,
    Plain<MSRecordQuality, ReadMSRecordQuality>,
    Plain<MSDebugInfo, ReadMSDebugInfo>,
    WithError<MSDeviceInfo, ReadMSDeviceInfo>,
    Plain<MSDeviceAlarm, ReadMSDeviceAlarm>,
    Plain<uint32_t, ReadMSWord>,
    Plain<MSWordPair, ReadMSWordPair>,
    Plain<MSTextNotice, ReadMSTextNotice>,
    WithError<MSAlarmMemo, ReadMSAlarmMemo>,
    Plain<MSOnlineEnvelope, ReadMSOnlineEnvelope>,
    Plain<MSIntraEnvelope, ReadMSIntraEnvelope>,
    Plain<std::vector<MSRecordSpan>, ReadMSRecordSpans>,
    Plain<MSRecordDays, ReadMSRecordDays>,
    Plain<MSRecordHours, ReadMSRecordHours>,
    Plain<MSRecordMinutes, ReadMSRecordMinutes>,
    Plain<std::vector<MSWordPair>, ReadMSWordPairs>,
    Plain<std::vector<MSLogItem>, ReadMSLogItems>,
    WithError<MSPresetSchedule, ReadMSPresetSchedule>,
    Plain<uint32_t, ReadMSResetBuffer>,
    Plain<OnlineCommandParam, DecodeOnlineCommand>,
    Plain<MSOnlineHeader, ReadMSOnlineHeader>,
    WithError<OnlinePresetList, DecodePresetList>,
    Plain<MSCommandHeader, ReadMSCommandHeader>,
    Plain<DServerHeader, ReadDServerHeader>,
    Plain<MSIntraHeader, ReadMSIntraHeader>,
    Plain<MSInboundAnnounce, ReadInboundAnnounce>,
    WithError<MediaFragment, ReadMediaFragment>,
    MediaPacketAndFrame,
    MediaBlock,
};
// MakeSeeds writes the index as one byte, so the table can hold at most 256 entries before
// selectors wrap.
constexpr size_t kReaderCount = sizeof kReaders / sizeof kReaders[0];

}  // namespace

std::vector<FuzzBytes> MakeSeeds() {
    // Per reader: an empty body, a short one and one of counts and lengths that say "one entry".
    std::vector<FuzzBytes> seeds;
    for (size_t r = 0; r < kReaderCount; ++r) {
        seeds.push_back({uint8_t(r)});
        // One selector byte and 64 body bytes.
        FuzzBytes ones(1 + 64, 0);
        ones[0] = uint8_t(r);
        // Input index 4 is body offset 3, the last byte of the first 32-bit word. Each of the 16
        // words thus becomes 00 00 00 01, a big-endian one.
        for (size_t i = 4; i < ones.size(); i += 4) {
            ones[i] = 1;
        }
        seeds.push_back(ones);
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input has no selector byte. The 1 MiB limit also keeps the body's size well within
    // the int32_t it is cast to below.
    if (size == 0 || size > (1u << 20)) {
        return 0;
    }
    // The body in a buffer of its own size, so that a read past it is caught.
    FuzzBytes body(data + 1, data + size);
    // The remainder maps every byte value to an entry: with 47 readers, 50 picks entry 3. A
    // one-byte input passes length 0, where the pointer may be null. The copy is also what lets
    // readers take a non-const pointer, as the fuzzer's own data must not be changed.
    kReaders[data[0] % kReaderCount](body.data(), static_cast<int32_t>(body.size()));
    return 0;
}
