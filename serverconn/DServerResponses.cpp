/*
 * Turns directory-server reply bodies into calls on an IDServerSink. DispatchDServerResponse picks
 * a handler by command; the handler runs the matching reader, converts the wire record into sink
 * records and makes one sink call before it returns. The texts and arrays those records point to
 * belong to objects local to the handler, so they are valid only during that call. The device
 * password key is the one piece of shared state: SetDevicePasswordKey replaces it under a lock,
 * and reply 110 uses it through DecryptDevicePassword.
 */
#include "serverconn/DServerResponses.h"

#include <mbedtls/des.h>

#include <array>
#include <cstring>
#include <deque>
#include <mutex>

#include "serverconn/CameraSerial.h"
#include "serverconn/DServer.h"
#include "serverconn/DServerMessages.h"
#include "serverconn/Login.h"
#include "serverconn/ServerAddress.h"
#include "serverconn/TextCodec.h"
#include "platform/lasting.h"

namespace ServerConn {
namespace {

// Failure codes of the readers, as the tree knows them.
constexpr int32_t kFail113 = 80;
constexpr int32_t kFail67 = 81;
// Shared by the handlers of replies 35, 110, 122 and 123, so the code alone does not tell which of
// them failed.
constexpr int32_t kFailPaths = 82;
constexpr int32_t kFail88 = 83;
constexpr int32_t kFail100 = 84;
constexpr int32_t kFail102 = 85;
constexpr int32_t kFail118 = 86;

// Guards g_deviceKey, which is written by SetDevicePasswordKey and copied by
// DecipherWithDeviceKey.
std::mutex g_keyLock;
// Network threads read it, also while the process exits.
zplat::Lasting<std::string> g_deviceKey(kDefaultDevicePasswordKey);

// Owns every text of one sink call. Narrow texts may be user names and passwords: wiped at the end.
class TextStore {
public:
    TextStore() = default;
    // Sink records hold raw pointers into this object, so it stays the single owner and cannot be
    // copied.
    TextStore(const TextStore&) = delete;
    TextStore& operator=(const TextStore&) = delete;
    // Runs when the handler returns, after the sink call; a sink that wants to keep a text has to
    // copy it during the call.
    ~TextStore() {
        for (std::string& text : m_narrow) {
            WipeSecret(text);
        }
    }

    // Appending to a deque leaves the existing elements where they are, so earlier pointers
    // survive later calls. In a vector a reallocation would move the strings and break the
    // pointers to short ones, whose characters lie inside the string object.
    const char* Keep(std::string text) { return m_narrow.emplace_back(std::move(text)).c_str(); }
    const wchar_t* KeepWide(std::wstring text) { return m_wide.emplace_back(std::move(text)).c_str(); }
    const char* Address(uint32_t ip) { return Keep(ip == 0 ? std::string() : FormatIPv4(ip)); }
    const char* const* Addresses(const std::vector<uint32_t>& ips) {
        std::vector<const char*>& list = m_lists.emplace_back();
        for (uint32_t ip : ips) {
            list.push_back(Address(ip));
        }
        // The pointer is taken after the last push_back, because growing the list would move its
        // elements. An empty list gives null, matching a count of 0.
        return list.empty() ? nullptr : list.data();
    }

private:
    std::deque<std::string> m_narrow;
    std::deque<std::wstring> m_wide;
    std::deque<std::vector<const char*>> m_lists;
};

template <size_t N>
std::string FixedText(const std::array<uint8_t, N>& field) {
    // Stops at the first zero or at the field's end, so a 20-character serial without a terminator
    // is read in full and not beyond.
    size_t n = 0;
    while (n < N && field[n] != 0) {
        ++n;
    }
    return std::string(reinterpret_cast<const char*>(field.data()), n);
}

template <size_t N>
const wchar_t* Name(TextStore& store, const std::array<uint8_t, N>& field) {
    return store.KeepWide(Utf8ToWide(FixedText(field)));
}

// Builds this side's part of a path record. It is called once per entry, so the addresses are
// stored again for each record although the state is the same.
MSConnSideInfo MakeSide(TextStore& store, const DServerSideState& state) {
    MSConnSideInfo side;
    side.observedAddress = store.Address(state.observedAddress);
    side.localCount = static_cast<uint16_t>(state.localAddresses.size());
    side.localAddresses = store.Addresses(state.localAddresses);
    side.clientTcpPort = state.clientTcpPort;
    side.clientUdpPort = state.clientUdpPort;
    side.listenerTcpPort = state.listenerTcpPort;
    side.listenerUdpPort = state.listenerUdpPort;
    side.flags = state.flags;
    side.port80Bits = state.port80Bits;
    return side;
}

// ports: the block's first three ports, or six in the long form of reply 123.
template <size_t N>
MSConnEndpoint MakeEndpoint(TextStore& store, uint32_t publicAddress, const std::vector<uint32_t>& locals,
                            const std::array<uint16_t, N>& ports, uint16_t flags, std::string userName,
                            std::string password) {
    // Ports beyond the array read as 0, which lets one function serve both the three-port and the
    // six-port blocks.
    auto port = [&](size_t i) -> uint16_t { return i < N ? ports[i] : 0; };
    MSConnEndpoint endpoint;
    endpoint.publicAddress = store.Address(publicAddress);
    endpoint.localCount = static_cast<uint16_t>(locals.size());
    endpoint.localAddresses = store.Addresses(locals);
    // Ports 5000, 5001, 5002 give the pairs {5000, 5001} and {5002, 5002}, then {0, 0} twice. A
    // six-port block fills the last two pairs from its ports 3 to 5 by the same pattern.
    endpoint.ports[0] = {port(0), port(1)};
    endpoint.ports[1] = {port(2), port(2)};
    endpoint.ports[2] = {port(3), port(4)};
    endpoint.ports[3] = {port(5), port(5)};
    endpoint.flags = flags;
    // The length has to be read before the next line moves the string away; the password below
    // follows the same order.
    endpoint.userNameLength = static_cast<uint32_t>(userName.size());
    endpoint.userName = store.Keep(std::move(userName));
    endpoint.passwordLength = static_cast<uint32_t>(password.size());
    endpoint.password = store.Keep(std::move(password));
    return endpoint;
}

// Keeps all 16 bytes because a zero may occur inside the password field, where FixedText would cut
// it. The endpoint therefore reports a password length of 16, and readers must go by that length.
std::string WholeField(const DServerText16& field) {
    return std::string(reinterpret_cast<const char*>(field.data()), field.size());
}

MSConnEndpoint BlockEndpoint(TextStore& store, const DServerAddressBlock& block) {
    return MakeEndpoint(store, block.publicAddress, block.localAddresses, block.ports, block.flags,
                        FixedText(block.userName), WholeField(block.password));
}

// Shows the pattern of the other handlers: an unreadable body gives the failure code with zeros
// and null, an empty list gives success with zeros and null, and only a filled list passes on the
// prefix numbers and records.
void On113(IDServerSink* sink, uint32_t handle, const uint8_t* body, int32_t length) {
    DServerReply113 reply;
    if (!ReadDServerReply113(body, length, reply)) {
        sink->OnResponse113(handle, kFail113, 0, 0, 0, nullptr);
        return;
    }
    if (reply.entries.empty()) {
        sink->OnResponse113(handle, 0, 0, 0, 0, nullptr);
        return;
    }
    TextStore store;
    std::vector<DServerCameraEntry> records;
    for (const DServerReply113::Entry& entry : reply.entries) {
        DServerCameraEntry& record = records.emplace_back();
        std::string serial = FixedText(entry.serial);
        record.wireId = entry.id;
        record.name = Name(store, entry.name);
        record.flag = entry.flag != 0 ? 1 : 0;
        // Only a full 20-character serial names a camera; anything else clears both ids.
        record.cameraId = serial.size() == entry.serial.size() ? GetCameraIDFromSerial(serial.c_str()) : 0;
        // A 19-character serial, or a full one for which the lookup gives 0, ends up with both ids
        // 0. The entry is still delivered with its name and serial, so the record count stays
        // unchanged.
        if (record.cameraId == 0) {
            record.wireId = 0;
        }
        // Moved only here, since the id lookup above still needs the text.
        record.serial = store.Keep(std::move(serial));
    }
    sink->OnResponse113(handle, 0, reply.prefix.total, reply.prefix.start, reply.prefix.count,
                        records.data());
}

void On67(IDServerSink* sink, uint32_t handle, const uint8_t* body, int32_t length) {
    DServerReply67 reply;
    if (!ReadDServerReply67(body, length, reply)) {
        sink->OnResponse67(handle, kFail67, 0, 0, 0, nullptr);
        return;
    }
    if (reply.entries.empty()) {
        sink->OnResponse67(handle, 0, 0, 0, 0, nullptr);
        return;
    }
    TextStore store;
    std::vector<DServerCameraItem> records;
    for (const DServerReply67::Entry& entry : reply.entries) {
        records.push_back({entry.cameraId, Name(store, entry.name), store.Keep(FixedText(entry.serial))});
    }
    sink->OnResponse67(handle, 0, reply.prefix.total, reply.prefix.start, reply.prefix.count, records.data());
}

void On35(IDServerSink* sink, uint32_t handle, const DServerSideState& state, const uint8_t* body,
          int32_t length) {
    DServerReply35 reply;
    if (!ReadDServerReply35(body, length, reply)) {
        sink->OnResponse35(handle, kFailPaths, 0, 0, 0, 0, nullptr);
        return;
    }
    // Translated before the empty check, so the sink learns the kind even when no entries follow.
    const int32_t kind = DServerKindFromWire(reply.kind);
    if (reply.entries.empty()) {
        sink->OnResponse35(handle, 0, kind, 0, 0, 0, nullptr);
        return;
    }
    TextStore store;
    // Owns the camera arrays that the records point to, so it has to live until the sink call is
    // over.
    std::deque<std::vector<DServerCameraItem>> cameras;
    std::vector<MSConnRequest> records;
    for (DServerReply35::Entry& entry : reply.entries) {
        MSConnRequest& record = records.emplace_back();
        record.endpoint = MakeEndpoint(store, entry.publicAddress, entry.localAddresses, entry.ports,
                                       entry.flags, FixedText(entry.userName), WholeField(entry.password));
        // The endpoint already holds its own copy in the store, so the received bytes can be
        // erased here. Wiping before MakeEndpoint would deliver 16 zeros; this is also why the
        // loop takes entries by non-const reference.
        WipeSecret(entry.password.data(), entry.password.size());
        record.side = MakeSide(store, state);
        std::vector<DServerCameraItem>& items = cameras.emplace_back();
        for (const DServerCameraName& camera : entry.cameras) {
            std::string serial = FixedText(camera.serial);
            const uint32_t id = GetCameraIDFromSerial(serial.c_str());
            items.push_back({id, Name(store, camera.name), store.Keep(std::move(serial))});
        }
        record.cameraCount = static_cast<uint32_t>(items.size());
        // Taken after the inner loop has finished, because a growing vector may still move its
        // items.
        record.cameras = items.empty() ? nullptr : items.data();
    }
    sink->OnResponse35(handle, 0, kind, reply.prefix.total, reply.prefix.start, reply.prefix.count,
                       records.data());
}

void On122(IDServerSink* sink, uint32_t handle, const DServerSideState& state, uint8_t command,
           const uint8_t* body, int32_t length) {
    DServerCameraReply reply;
    // The two commands differ only in their reader; both fill the same record, so everything below
    // is common to them.
    const bool read =
        command == 122 ? ReadDServerReply122(body, length, reply) : ReadDServerReply123(body, length, reply);
    if (!read) {
        sink->OnResponse122(handle, kFailPaths, 0, 0, 0, 0, nullptr);
        return;
    }
    const int32_t kind = DServerKindFromWire(reply.kind);
    if (reply.entries.empty()) {
        sink->OnResponse122(handle, 0, kind, 0, 0, 0, nullptr);
        return;
    }
    TextStore store;
    std::vector<DServerCameraPath> records;
    for (DServerCameraReply::Entry& entry : reply.entries) {
        DServerCameraPath& record = records.emplace_back();
        // Both blocks go through the same conversion, and the passwords are wiped from the reply
        // only after both copies exist.
        record.request.direct = BlockEndpoint(store, entry.direct);
        record.request.relayed = BlockEndpoint(store, entry.relayed);
        WipeSecret(entry.direct.password.data(), entry.direct.password.size());
        WipeSecret(entry.relayed.password.data(), entry.relayed.password.size());
        record.request.side = MakeSide(store, state);
        std::string serial = FixedText(entry.serial);
        record.request.cameraId = GetCameraIDFromSerial(serial.c_str());
        record.name = Name(store, entry.name);
        record.serial = store.Keep(std::move(serial));
    }
    sink->OnResponse122(handle, 0, kind, reply.prefix.total, reply.prefix.start, reply.prefix.count,
                        records.data());
}

// The mapping is a table and not an offset: 28 gives 113, but 30 gives 114 and 29 gives 115. Any
// value not listed, such as 31, falls to 112.
uint32_t StateFromWire(uint32_t word) {
    switch (word) {
        case 28:
            return 113;
        case 30:
            return 114;
        case 29:
            return 115;
        case 32:
            return 116;
        default:
            return 112;
    }
}

void On118(IDServerSink* sink, uint32_t handle, const uint8_t* body, int32_t length) {
    DServerReply118 reply;
    if (!ReadDServerReply118(body, length, reply)) {
        sink->OnResponse118(handle, kFail118, 0, 0, nullptr);
        return;
    }
    const int32_t kind = DServerKindFromWire(reply.kind);
    if (reply.entries.empty()) {
        sink->OnResponse118(handle, 0, kind, 0, nullptr);
        return;
    }
    TextStore store;
    std::vector<DServerCameraState> records;
    for (const DServerReply118::Entry& entry : reply.entries) {
        std::string serial = FixedText(entry.serial);
        const uint32_t id = GetCameraIDFromSerial(serial.c_str());
        records.push_back({id, store.Keep(std::move(serial)), StateFromWire(entry.state)});
    }
    // This reply has no list prefix, so the count is the number of records built here.
    sink->OnResponse118(handle, 0, kind, static_cast<uint32_t>(records.size()), records.data());
}

void On110(IDServerSink* sink, uint32_t handle, const DServerSideState& state, const uint8_t* body,
           int32_t length) {
    DServerReply110 reply;
    if (!ReadDServerReply110(body, length, reply)) {
        sink->OnResponse110(handle, kFailPaths, 0, 0, 0, nullptr);
        return;
    }
    if (reply.entries.empty()) {
        sink->OnResponse110(handle, 0, 0, 0, 0, nullptr);
        return;
    }
    TextStore store;
    std::vector<MSConnRequest> records;
    for (DServerReply110::Entry& entry : reply.entries) {
        std::string password;
        // The stored Base64 text is wiped straight after this call, whether it succeeded or not.
        const bool fits = DecryptDevicePassword(entry.password, password);
        WipeSecret(entry.password);
        // One bad password fails the whole reply. If the second of three entries is rejected, the
        // sink gets a single failure call and the record already built for the first is dropped.
        if (!fits) {
            WipeSecret(password);
            sink->OnResponse110(handle, kFailPaths, 0, 0, 0, nullptr);
            return;
        }
        MSConnRequest& record = records.emplace_back();
        record.requestId = entry.requestId;
        record.endpoint = MakeEndpoint(store, entry.publicAddress, entry.localAddresses, entry.ports,
                                       entry.flags, FixedText(entry.userName), std::move(password));
        record.side = MakeSide(store, state);
    }
    sink->OnResponse110(handle, 0, reply.prefix.total, reply.prefix.start, reply.prefix.count,
                        records.data());
}

// Spreads the bits of one capability word over the flag array; the position in kBits is the flag
// and its value is the bit. Flag 2, for instance, comes from bit 16 and flag 4 from bit 3.
void CapsFromWord(uint32_t word, uint8_t flags[kDServerCapsFlags]) {
    static constexpr int kBits[kDServerCapsFlags] = {0, 1, 16, 17, 3,  15, 2,  4,  5,
                                                     6, 7, 18, 19, 20, 9,  21, 22, 23};
    for (int i = 0; i < kDServerCapsFlags; ++i) {
        flags[i] = (word >> kBits[i]) & 1u;
    }
    // A sub-capability counts only with the capability it belongs to: (flag, the flag it needs).
    static constexpr int kNeeds[][2] = {{3, 2}, {5, 4}, {7, 6}, {9, 8}, {12, 11}, {13, 11}};
    // With word 0x20000 only bit 17 is set, so flag 3 starts as 1 and is cleared because flag 2 is
    // 0; word 0x30000 keeps both. No needed flag is itself cleared by a rule, so the order of the
    // rules does not matter.
    for (const auto& rule : kNeeds) {
        if (flags[rule[1]] == 0) {
            flags[rule[0]] = 0;
        }
    }
}

void On88(IDServerSink* sink, uint32_t handle, const uint8_t* body, int32_t length) {
    DServerReply88 reply;
    if (!ReadDServerReply88(body, length, reply)) {
        sink->OnResponse88(handle, kFail88, 0, 0, 0, nullptr);
        return;
    }
    if (reply.entries.empty()) {
        sink->OnResponse88(handle, 0, 0, 0, 0, nullptr);
        return;
    }
    TextStore store;
    std::vector<DServerCameraCaps> records;
    for (const DServerReply88::Entry& entry : reply.entries) {
        DServerCameraCaps& record = records.emplace_back();
        std::string serial = FixedText(entry.serial);
        record.cameraId = GetCameraIDFromSerial(serial.c_str());
        record.serial = store.Keep(std::move(serial));
        CapsFromWord(entry.capability, record.flags);
    }
    sink->OnResponse88(handle, 0, reply.prefix.total, reply.prefix.start, reply.prefix.count, records.data());
}

void On100(IDServerSink* sink, uint32_t handle, const uint8_t* body, int32_t length) {
    DServerReply100 reply;
    if (!ReadDServerReply100(body, length, reply)) {
        sink->OnResponse100(handle, kFail100, 0, 0, 0, nullptr, nullptr);
        return;
    }
    if (reply.entries.empty()) {
        sink->OnResponse100(handle, 0, 0, 0, 0, nullptr, nullptr);
        return;
    }
    TextStore store;
    std::vector<DServerTextItem> records;
    for (const DServerReply100::Entry& entry : reply.entries) {
        records.push_back({store.KeepWide(Utf8ToWide(entry.text)), entry.first, entry.second});
    }
    // Points into the reply, which outlives the sink call. The sink gets no length for it, only
    // null when there is nothing to read.
    const uint32_t* extra = reply.hasExtra && !reply.extra.empty() ? reply.extra.data() : nullptr;
    sink->OnResponse100(handle, 0, reply.prefix.total, reply.prefix.start, reply.prefix.count, records.data(),
                        extra);
}

void On102(IDServerSink* sink, uint32_t handle, const uint8_t* body, int32_t length) {
    DServerReply102 reply;
    if (!ReadDServerReply102(body, length, reply)) {
        sink->OnResponse102(handle, kFail102, 0, 0, 0, nullptr);
        return;
    }
    if (reply.entries.empty()) {
        sink->OnResponse102(handle, 0, 0, 0, 0, nullptr);
        return;
    }
    // Holds plain numbers, so no TextStore is needed here.
    std::vector<DServerValuePair> pairs;
    for (const DServerReply102::Entry& entry : reply.entries) {
        pairs.push_back({entry.first, entry.second});
    }
    sink->OnResponse102(handle, 0, reply.prefix.total, reply.prefix.start, reply.prefix.count, pairs.data());
}

}  // namespace

// Lists the same commands as the switch in DispatchDServerResponse; a new reply has to be added to
// both, or it is either not recognised or silently dropped.
bool IsDServerResponse(uint8_t command) {
    switch (command) {
        case 35:
        case 67:
        case 88:
        case 100:
        case 102:
        case 110:
        case 113:
        case 118:
        case 122:
        case 123:
            return true;
        default:
            return false;
    }
}

void DispatchDServerResponse(IDServerSink* sink, uint32_t handle, const DServerSideState& side,
                             uint8_t command, const uint8_t* body, int32_t length) {
    // Without a sink the body is not even parsed.
    if (sink == nullptr) {
        return;
    }
    switch (command) {
        case 113:
            On113(sink, handle, body, length);
            break;
        case 67:
            On67(sink, handle, body, length);
            break;
        case 35:
            On35(sink, handle, side, body, length);
            break;
        case 122:
        case 123:
            // The command is passed on because the shared handler still has to choose between two
            // body layouts.
            On122(sink, handle, side, command, body, length);
            break;
        case 118:
            On118(sink, handle, body, length);
            break;
        case 110:
            On110(sink, handle, side, body, length);
            break;
        case 88:
            On88(sink, handle, body, length);
            break;
        case 100:
            On100(sink, handle, body, length);
            break;
        case 102:
            On102(sink, handle, body, length);
            break;
        default:
            break;
    }
}

// Inverse of DServerKindFromWire for kinds 1 to 5. Only the low byte counts, so 258 is taken as 2
// and gives wire code 4; an unknown kind gives 0.
uint8_t DServerKindToWire(int32_t kind) {
    switch (kind & 0xFF) {
        case 1:
            return 1;
        case 3:
            return 3;
        case 2:
            return 4;
        case 4:
            return 16;
        case 5:
            return 17;
        default:
            return 0;
    }
}

// Codes 4, 16 and 17 become 2, 4 and 5, so wire 4 and kind 4 are different things and the two
// numberings must not be mixed.
int32_t DServerKindFromWire(uint8_t code) {
    switch (code) {
        case 1:
            return 1;
        case 3:
            return 3;
        case 4:
            return 2;
        case 16:
            return 4;
        case 17:
            return 5;
        default:
            return 0;
    }
}

void SetDevicePasswordKey(std::string_view key) {
    std::lock_guard<std::mutex> lock(g_keyLock);
    // Erases the old key before the new one is stored. Both steps happen under the lock, so a
    // concurrent decipher copies either the old key or the new one, not a mixture.
    WipeSecret(*g_deviceKey);
    g_deviceKey->assign(key);
}

// Decodes the Base64 text, deciphers it with DES in ECB mode and returns the bytes up to the first
// zero. Text that cannot be decoded gives an empty string, the same as an empty input, so callers
// that must tell them apart check beforehand.
std::string DecipherWithDeviceKey(std::string_view base64) {
    // The first pass only counts bytes, to size the buffer. A count of 10 gives an area of 17 / 8
    // * 8 + 8 = 24 bytes, of which the two blocks up to byte 16 are deciphered.
    const int count =
        base64.empty() ? 0 : Base64Decode(nullptr, 0, base64.data(), static_cast<int>(base64.size()));
    // Whole DES blocks: the last one is filled with zeros.
    std::vector<uint8_t> area((count < 0 ? 0 : static_cast<size_t>(count) + 7) / 8 * 8 + 8);
    const int decoded =
        count <= 0 ? 0
                   : Base64Decode(area.data(), area.size(), base64.data(), static_cast<int>(base64.size()));
    const size_t n = decoded < 0 ? 0 : static_cast<size_t>(decoded);
    const size_t m = (n + 7) / 8 * 8;
    // Starts as zeros, so a key shorter than 8 bytes is padded with them; of a longer key only the
    // first 8 bytes are used.
    std::array<uint8_t, 8> key{};
    {
        // The lock covers just the copy, so deciphering does not hold up a key change.
        std::lock_guard<std::mutex> lock(g_keyLock);
        std::memcpy(key.data(), g_deviceKey->data(), std::min(key.size(), g_deviceKey->size()));
    }
    mbedtls_des_context context;
    mbedtls_des_init(&context);
    mbedtls_des_setkey_dec(&context, key.data());
    std::vector<uint8_t> plain(m);
    // ECB treats the blocks independently, so no state passes from one to the next; m is a
    // multiple of 8 and the last step stays within both buffers.
    for (size_t offset = 0; offset < m; offset += 8) {
        mbedtls_des_crypt_ecb(&context, area.data() + offset, plain.data() + offset);
    }
    mbedtls_des_free(&context);
    size_t end = 0;
    // The bound matters when the plain text fills its last block exactly and no zero follows.
    while (end < m && plain[end] != 0) {
        ++end;
    }
    std::string text(reinterpret_cast<const char*>(plain.data()), end);
    // The working buffers are erased, but the returned text is the caller's to wipe.
    WipeSecret(plain.data(), plain.size());
    WipeSecret(area.data(), area.size());
    WipeSecret(key.data(), key.size());
    return text;
}

// Returns false only for text that is not Base64 or is too long. An empty text counts as success
// with an empty password, and a wrong key is not detected here.
bool DecryptDevicePassword(std::string_view base64, std::string& password) {
    password.clear();
    if (base64.empty()) {
        return true;
    }
    // Count first: a text that would overflow the password area fails instead of being cut, and one
    // that is no Base64 fails instead of giving an empty password.
    const int count = Base64Decode(nullptr, 0, base64.data(), static_cast<int>(base64.size()));
    // The limit is inclusive: a count equal to kDevicePasswordArea still passes.
    if (count < 0 || count > static_cast<int>(kDevicePasswordArea)) {
        return false;
    }
    password = DecipherWithDeviceKey(base64);
    return true;
}

}  // namespace ServerConn
