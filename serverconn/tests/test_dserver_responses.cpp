/*
 * Builds directory-server reply bodies in memory, sends them through DispatchDServerResponse and
 * compares the sink call that comes out with expected values. Most tests go through Deliver, which
 * hands back the newest call recorded by the sink, so the results they read live inside that sink.
 * For device passwords the tests do the server's half of the work, enciphering with mbedtls DES
 * and Base64Encode, and the code under test has to undo it. The password key is a setting that
 * outlives a test, so the test that changes it has to put the default back.
 */
#include <gtest/gtest.h>
#include <mbedtls/des.h>

#include <string>

#include "serverconn/CameraSerial.h"
#include "serverconn/DServerResponses.h"
#include "serverconn/Login.h"
#include "serverconn/tests/DServerSinkRecorder.h"
#include "serverconn/tests/TestBytes.h"

using namespace ServerConn;

namespace {

// Exactly 20 characters, the full width of the serial field. The tests depend on that width,
// because its 19-character prefix serves as a serial that must give no id.
const std::string kSerial20 = "SN0123456789ABCDEFGH";

// The reference points into sink.calls, so the sink has to outlive it, and results of an earlier
// call should be read before delivering to the same sink again, since a growing list may move its
// elements. The handle is fixed at 7, which the first test expects back in call.handle.
const SinkCall& Deliver(RecordingDServerSink& sink, uint8_t command, const Bytes& body,
                        const DServerSideState& side = {}) {
    DispatchDServerResponse(&sink, 7, side, command, body.data(), static_cast<int32_t>(body.size()));
    EXPECT_FALSE(sink.calls.empty());
    return sink.calls.back();
}

// The Base64 text of a password enciphered the way the directory server does it.
std::string EncipherDevicePassword(const Bytes& plain) {
    Bytes padded = plain;
    // DES works on 8-byte blocks, so the length is rounded up and the gap filled with zeros: 9
    // bytes give (9 + 7) / 8 * 8 = 16, while 8 stay 8 and 0 stay 0.
    padded.resize((plain.size() + 7) / 8 * 8, 0);
    Bytes cipher(padded.size());
    mbedtls_des_context context;
    mbedtls_des_init(&context);
    // mbedtls reads exactly 8 key bytes and so does not take in the terminator. The text must
    // agree with the default key on the decrypting side, or the reply 110 cases come out as other
    // passwords.
    mbedtls_des_setkey_enc(&context, reinterpret_cast<const uint8_t*>("7m3kudra"));
    // ECB mode: a block is enciphered on its own, with no chaining, so the order of the blocks
    // carries no state.
    for (size_t i = 0; i < padded.size(); i += 8) {
        mbedtls_des_crypt_ecb(&context, padded.data() + i, cipher.data() + i);
    }
    mbedtls_des_free(&context);
    // Base64 turns 3 bytes into 4 characters, so twice the size plus 8 leaves room for padding and
    // terminator. For 16 cipher bytes the buffer has 40 characters, of which 24 are kept by the
    // resize below.
    std::string text(cipher.size() * 2 + 8, '\0');
    const int n = Base64Encode(text.data(), cipher.data(), static_cast<int>(cipher.size()));
    text.resize(static_cast<size_t>(n));
    return text;
}

// One-device body for reply 110. The leading 4 is the id the test expects back. Unlike the name,
// which fills a fixed 20-byte field, the password has a 16-bit length in front of it, so its text
// can be longer than the receiver accepts.
Bytes Reply110(const std::string& password) {
    BodyBuilder b = Prefix(1, 0, 1);
    b.U32(4).U32(0x0A000001).U16(1).U16(2).U16(3).U16(1).U32(0xC0A80102).U16(3).Text("admin", 20);
    b.U16(static_cast<uint16_t>(password.size())).Text(password, password.size());
    return b.bytes;
}

// A failed reply still reaches the sink, with a status that depends on the command: 80 for 113, 81
// for 67, 86 for 118. Command 123 reports through the same sink method as 122. Command 118 gets 3
// bytes instead of 5 because its head is one byte and a 32-bit count, so five zeros would already
// hold a whole head with a count of 0.
TEST(DServerResponses, FailuresAndEmptyListsUseTheirOwnArguments) {
    struct Case {
        uint8_t command;
        Bytes body;
        int32_t status;
        const char* op;
    } cases[] = {
        {113, Bytes(5, 0), 80, "113"},
        {67, Bytes(5, 0), 81, "67"},
        {35, Bytes(5, 0), 82, "35"},
        {122, Bytes(5, 0), 82, "122"},
        {123, Bytes(5, 0), 82, "122"},
        {118, Bytes(3, 0), 86, "118"},
        {110, Bytes(5, 0), 82, "110"},
        {88, Bytes(5, 0), 83, "88"},
        {100, Bytes(5, 0), 84, "100"},
        {102, Bytes(5, 0), 85, "102"},
        // Empty lists report zeros, not the body's total and start.
        {113, Prefix(9, 3, 0).bytes, 0, "113"},
        {67, Prefix(9, 3, 0).bytes, 0, "67"},
        {88, Prefix(9, 3, 0).bytes, 0, "88"},
        {102, Prefix(9, 3, 0).bytes, 0, "102"},
        {110, Prefix(9, 3, 0).bytes, 0, "110"},
        {100, Prefix(9, 3, 0).bytes, 0, "100"},
    };
    for (const Case& c : cases) {
        RecordingDServerSink sink;
        const SinkCall& call = Deliver(sink, c.command, c.body);
        EXPECT_EQ(call.op, c.op) << int(c.command);
        EXPECT_EQ(call.handle, 7u);
        EXPECT_EQ(call.status, c.status) << int(c.command);
        EXPECT_EQ(call.total, 0u) << int(c.command);
        EXPECT_EQ(call.start, 0u);
        EXPECT_EQ(call.count, 0u);
        // Failures and empty lists alike hand over a null array, so a sink has to look at the
        // count before it reads elements.
        EXPECT_TRUE(call.nullArray);
    }
    RecordingDServerSink sink;
    // With no sink the dispatch just has to return. Command 2 must not produce a call, not even a
    // failure call.
    DispatchDServerResponse(nullptr, 1, {}, 113, nullptr, 0);
    DispatchDServerResponse(&sink, 1, {}, 2, nullptr, 0);
    EXPECT_TRUE(sink.calls.empty());
}

// The first record holds a 19-character serial, zero-filled to 20, and the second a full one. The
// ids come in pairs, the record's own number and the id made from the serial; for the short serial
// both are 0, so even its number 11 is dropped.
TEST(DServerResponses, Reply113TakesIdsOnlyFromFullSerials) {
    BodyBuilder b = Prefix(5, 1, 2);
    b.U32(11).Text("Door", 40).Text(kSerial20.substr(0, 19), 20).U8(0);
    b.U32(12).Text("Gate", 40).Text(kSerial20, 20).U8(9);
    RecordingDServerSink sink;
    const SinkCall& call = Deliver(sink, 113, b.bytes);
    EXPECT_EQ(call.status, 0);
    EXPECT_EQ(call.total, 5u);
    EXPECT_EQ(call.start, 1u);
    EXPECT_EQ(call.count, 2u);
    const uint32_t id = CameraSerialToID(kSerial20);
    // Were this id 0, the comparison below could not tell a full serial from a short one.
    ASSERT_NE(id, 0u);
    EXPECT_EQ(call.ids, std::vector<uint32_t>({0, 0, 12, id}));
    EXPECT_EQ(call.serials[1], kSerial20);
    EXPECT_EQ(call.names[1], L"Gate");
    // The record's last byte is reduced to 0 or 1: the 9 sent for the second camera arrives as 1.
    EXPECT_EQ(call.values, std::vector<uint32_t>({0, 1}));
}

TEST(DServerResponses, Reply35CarriesEndpointSideAndCameras) {
    // Wire byte and the kind the sink should see. The numbers differ from 4 upwards (4 gives 2, 16
    // gives 4, 17 gives 5), and the bytes 2 and 0, which stand for no kind, give 0.
    const struct {
        uint8_t wire;
        int32_t kind;
    } kinds[] = {{1, 1}, {3, 3}, {4, 2}, {16, 4}, {17, 5}, {2, 0}, {0, 0}};
    DServerSideState side;
    side.observedAddress = 0x01020304;
    side.localAddresses = {0x7F000001};
    side.clientTcpPort = 7000;
    side.clientUdpPort = 7001;
    side.flags = 3;
    side.port80Bits = 2;
    // The explicit length of 4 keeps the zero byte and the x behind it; without it the string
    // would end at "pw" and the test would not notice a password cut at its first zero.
    const std::string password("pw\0x", 4);
    // The password field goes on whole, zero bytes included: the password padded to its 16 bytes.
    std::string passwordField = password;
    passwordField.resize(16, '\0');
    for (const auto& k : kinds) {
        BodyBuilder b;
        b.U32(1).U32(0).U8(k.wire).U32(1);
        // The endpoint in wire order: public address, three ports, a counted list of local
        // addresses and the flags. Name and password follow in 16-byte fields.
        b.U32(0x0A000001).U16(5000).U16(5001).U16(5002).U16(1).U32(0xC0A80001).U16(0x0003);
        b.Text("user", 16).Text(password, 16).U32(1).Text(kSerial20, 20).Text("Hall", 40);
        RecordingDServerSink sink;
        const SinkCall& call = Deliver(sink, 35, b.bytes, side);
        ASSERT_EQ(call.status, 0);
        EXPECT_EQ(call.kind, k.kind) << int(k.wire);
        ASSERT_EQ(call.endpoints.size(), 1u);
        const EndpointCopy& e = call.endpoints[0];
        EXPECT_EQ(e.publicAddress, "10.0.0.1");
        EXPECT_EQ(e.locals, std::vector<std::string>({"192.168.0.1"}));
        EXPECT_EQ(e.ports[0].tcp, 5000);
        EXPECT_EQ(e.ports[0].udp, 5001);
        // The wire has three ports for four pairs. The third one, 5002, serves as both TCP and UDP
        // port of pair 1, and the later pairs stay 0.
        EXPECT_EQ(e.ports[1].tcp, 5002);
        EXPECT_EQ(e.ports[1].udp, 5002);
        EXPECT_EQ(e.ports[2].tcp + e.ports[2].udp + e.ports[3].tcp, 0);
        EXPECT_EQ(e.flags, 3);
        EXPECT_EQ(e.user, "user");
        EXPECT_EQ(e.password, passwordField);
        // The recorder keeps the observed address among the serials, as text: 0x01020304 becomes
        // 1.2.3.4. It comes from the side state given to Deliver, not from the reply body.
        EXPECT_EQ(call.serials[0], "1.2.3.4");
        EXPECT_EQ(call.sides[0].clientTcpPort, 7000);
        EXPECT_EQ(call.sides[0].port80Bits, 2);
        EXPECT_EQ(call.ids, std::vector<uint32_t>({CameraSerialToID(kSerial20)}));
        EXPECT_EQ(call.names[0], L"Hall");
    }
}

TEST(DServerResponses, Reply118StatesAndReply88Flags) {
    BodyBuilder b;
    b.U8(16).U32(6);
    for (uint32_t word : {28u, 29u, 30u, 31u, 32u, 0u}) {
        b.Text(kSerial20, 20).U32(word).U32(1).U32(2);
    }
    RecordingDServerSink sink;
    const SinkCall& states = Deliver(sink, 118, b.bytes);
    EXPECT_EQ(states.kind, 4);
    // The state words do not map in order: 29 gives 115 and 30 gives 114, while 31 and 0 share
    // 112. The kind byte 16 gives 4, as in reply 35.
    EXPECT_EQ(states.values, std::vector<uint32_t>({113, 115, 114, 112, 116, 112}));

    // Some capability bits count only in company. Bit 17 alone sets nothing but adds a flag beside
    // bit 16; bits 19 and 20 need bit 18; bit 15 alone sets nothing but yields a second flag
    // beside bit 3.
    struct Case {
        uint32_t word;
        std::vector<int> set;  // flags expected 1
    } cases[] = {
        {1u << 17, {}},
        {1u << 16 | 1u << 17, {2, 3}},
        {1u << 19 | 1u << 20, {}},
        {1u << 18 | 1u << 19 | 1u << 20, {11, 12, 13}},
        {1u << 15, {}},
        {1u << 3 | 1u << 15, {4, 5}},
        {1u << 4 | 1u << 6, {}},
        {0x00FFFFFFu, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
        {0xFF007D00u, {}},  // bits 8, 10 to 14 and 24 to 31 mean nothing
    };
    for (const Case& c : cases) {
        BodyBuilder body = Prefix(1, 0, 1);
        body.Text(kSerial20, 20).U32(c.word);
        // The sink still holds the earlier calls, which does no harm because Deliver returns the
        // newest. The reference named states is not read again from here on.
        const SinkCall& caps = Deliver(sink, 88, body.bytes);
        std::vector<uint32_t> expected(kDServerCapsFlags, 0);
        for (int i : c.set) {
            expected[static_cast<size_t>(i)] = 1;
        }
        EXPECT_EQ(caps.values, expected) << std::hex << c.word;
        EXPECT_EQ(caps.ids[0], CameraSerialToID(kSerial20));
    }
}

// Decrypted text ends at its first zero byte, which removes the block padding: nine characters
// travel as 16 bytes and come back as nine. It also shortens a password with a zero inside, so
// "ab", zero, "cd" arrives as "ab", whereas reply 35 passes zeros on. Eight characters fill a
// block with no zero to end them and must still come back whole.
TEST(DServerResponses, Reply110DecryptsDevicePasswords) {
    const Bytes eight = {'s', 'e', 'c', 'r', 'e', 't', '1', '2'};
    const Bytes nine = {'s', 'e', 'c', 'r', 'e', 't', '1', '2', '3'};
    const Bytes cut = {'a', 'b', 0, 'c', 'd'};
    struct Case {
        std::string text;
        int32_t status;
        std::string password;
    } cases[] = {
        {"", 0, ""},
        {EncipherDevicePassword(eight), 0, "secret12"},
        {EncipherDevicePassword(nine), 0, "secret123"},
        {EncipherDevicePassword(cut), 0, "ab"},
        {EncipherDevicePassword(Bytes(256, 'x')), 0, std::string(256, 'x')},
        // More than the 256 bytes the password has room for: the reply fails, nothing is cut.
        {EncipherDevicePassword(Bytes(257, 'x')), 82, ""},
        // No Base64: the reply fails rather than giving an empty password.
        {"!!!!", 82, ""},
        {"QUJD-EVG", 82, ""},
    };
    for (const Case& c : cases) {
        RecordingDServerSink sink;
        const SinkCall& call = Deliver(sink, 110, Reply110(c.text));
        EXPECT_EQ(call.status, c.status) << c.text.size();
        if (c.status != 0) {
            EXPECT_TRUE(call.nullArray);
            continue;
        }
        ASSERT_EQ(call.endpoints.size(), 1u);
        EXPECT_EQ(call.endpoints[0].password, c.password);
        EXPECT_EQ(call.endpoints[0].user, "admin");
        EXPECT_EQ(call.ids, std::vector<uint32_t>({4}));
    }
    // A text of 65,535 characters is counted, not decoded.
    std::string password;
    // 65,535 is the largest length the 16-bit field in front of the password can announce. That
    // much text would decode to 49,151 bytes against a limit of 256.
    EXPECT_FALSE(DecryptDevicePassword(std::string(65535, 'A'), password));
    EXPECT_TRUE(password.empty());
}

TEST(DServerResponses, DevicePasswordKeyIsASetting) {
    const std::string text = EncipherDevicePassword({'k', 'e', 'y'});
    std::string password;
    SetDevicePasswordKey("otherkey");
    // DES has no check of its own, so the wrong key still counts as a success and simply yields
    // different text. A true result does not prove that the key was right.
    ASSERT_TRUE(DecryptDevicePassword(text, password));
    EXPECT_NE(password, "key");
    // The key stays in force after the test ends; leaving the other one set would break reply 110
    // in a later test.
    SetDevicePasswordKey(kDefaultDevicePasswordKey);
    ASSERT_TRUE(DecryptDevicePassword(text, password));
    EXPECT_EQ(password, "key");
}

TEST(DServerResponses, Replies122And123FillTheirPortPairs) {
    // Format 0 stands for command 122, which has no format byte. Formats 1 and 2 are sent as
    // command 123, and format 2 carries six ports per endpoint instead of three.
    for (int format : {0, 1, 2}) {
        BodyBuilder b;
        b.U32(1).U32(0).U8(16).U32(1);
        if (format != 0) {
            b.U8(static_cast<uint8_t>(format));
        }
        for (int block = 0; block < 2; ++block) {
            b.U32(0x0A000001 + block);
            for (int i = 0; i < (format == 2 ? 6 : 3); ++i) {
                b.U16(static_cast<uint16_t>(5000 + 10 * block + i));
            }
            b.U16(0).U16(1).Text("u", 16).Text("p", 16);
        }
        b.Text(kSerial20, 20).Text("Gate", 40);
        RecordingDServerSink sink;
        const SinkCall& call = Deliver(sink, format == 0 ? 122 : 123, b.bytes);
        ASSERT_EQ(call.op, "122");
        ASSERT_EQ(call.status, 0) << format;
        EXPECT_EQ(call.kind, 4);
        ASSERT_EQ(call.endpoints.size(), 2u);
        // The second endpoint is the telling one: its fields come out right only if the first
        // block was stepped over by its exact length, which depends on the format.
        const EndpointCopy& relayed = call.endpoints[1];
        EXPECT_EQ(relayed.publicAddress, "10.0.0.2");
        EXPECT_EQ(relayed.ports[0].tcp, 5010);
        EXPECT_EQ(relayed.ports[0].udp, 5011);
        EXPECT_EQ(relayed.ports[1].udp, 5012);
        EXPECT_EQ(relayed.ports[2].tcp, format == 2 ? 5013 : 0);
        EXPECT_EQ(relayed.ports[2].udp, format == 2 ? 5014 : 0);
        // The sixth port, 5015, fills both halves of the last pair, just as the third, 5012,
        // serves pair 1. With three ports the last two pairs are 0.
        EXPECT_EQ(relayed.ports[3].tcp, format == 2 ? 5015 : 0);
        EXPECT_EQ(relayed.ports[3].udp, format == 2 ? 5015 : 0);
        EXPECT_EQ(call.ids, std::vector<uint32_t>({CameraSerialToID(kSerial20)}));
        EXPECT_EQ(call.names[0], L"Gate");
    }
}

TEST(DServerResponses, Reply100ExtraValuesOnlyWhenPresent) {
    BodyBuilder b = Prefix(2, 0, 2);
    // A name is preceded by its length in bytes, not characters: the five UTF-8 bytes become four
    // wide characters, and a length of 0 gives an empty name.
    b.U32(1).U32(2).U32(5).Text("caf\xC3\xA9", 5).U32(4).U32(5).U32(0);
    RecordingDServerSink sink;
    const SinkCall& plain = Deliver(sink, 100, b.bytes);
    EXPECT_TRUE(plain.nullExtra);
    EXPECT_EQ(plain.names, std::vector<std::wstring>({L"caf\u00e9", L""}));
    // One more word per record is appended to the same body. The reader can tell that the extra
    // values are there only by the bytes left over after the two records.
    b.U32(10).U32(11);
    const SinkCall& extra = Deliver(sink, 100, b.bytes);
    EXPECT_FALSE(extra.nullExtra);
    EXPECT_EQ(extra.values, std::vector<uint32_t>({10, 11}));
}

TEST(DServerResponses, KindCodesBothWays) {
    // Kinds 0 to 5 survive the trip to the wire and back. Kind 6 has no wire code of its own and
    // comes back as 0.
    for (int32_t kind = 0; kind <= 6; ++kind) {
        const uint8_t wire = DServerKindToWire(kind);
        EXPECT_EQ(DServerKindFromWire(wire), kind <= 5 ? kind : 0);
    }
    // 0x102 has the low byte 2, and kind 2 is sent as 4.
    EXPECT_EQ(DServerKindToWire(0x102), 4);  // only the low byte counts
}

}  // namespace
