/*
 * Drives the online and intra command objects over a server whose command connection is a fake.
 * Outgoing calls are judged by the bytes the fake has collected; replies are built by hand, passed
 * to OnReceiveReliable and judged by the lines the logging sinks write. Both kinds travel nested
 * in an outer request: online messages in request 32 behind the camera and a 32-bit length, intra
 * messages in request 121 behind the camera and a 16-bit length. The Commands fixture holds
 * server, connection and log, and the tables empty them between cases so that results do not mix.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "serverconn/IntraCmd.h"
#include "serverconn/MediaServerFacade.h"
#include "serverconn/MediaServerImp.h"
#include "serverconn/OnlineCmd.h"
#include "serverconn/tests/FakeConnection.h"
#include "serverconn/tests/RecordingSinks.h"
#include "serverconn/tests/TestBytes.h"

using namespace ServerConn;

namespace {

// Turns sink calls into text lines, so a test can compare the calls, their order and their
// arguments at once. Where an error can come with a null record, the line shows -1 or 99 instead
// of the values.
class OnlineLog : public IMSOnlineCmdSink {
public:
    explicit OnlineLog(CallLog* log) : m_log(log) {}
    void OnCommand40000(int32_t, uint32_t c, int32_t e) override { m_log->Add("40000(%u,%d)", c, e); }
    void OnCameraType(int32_t, uint32_t, int32_t e, const OnlineCameraTypeInfo* i) override {
        m_log->Add("CameraType(%d,%u,%u,%u,%u)", e, i->kindA, i->kindB, i->high, i->p2High);
    }
    void OnVideoMode(int32_t, uint32_t, int32_t e, const OnlineVideoModeInfo* i) override {
        m_log->Add("VideoMode(%d,%u,%u)", e, i->wordBytes[0], i->p1Bits9to24);
    }
    void OnCommand257(int32_t, uint32_t, int32_t e, uint32_t v) override { m_log->Add("257(%d,%u)", e, v); }
    void OnQueryAutoScan(int32_t, uint32_t, int32_t e, uint32_t v) override {
        m_log->Add("AutoScan(%d,%u)", e, v);
    }
    // Packs two fields into one number: enabled 1 with interval 500 is logged as 1500.
    void OnGetControlDO(int32_t, uint32_t, int32_t e, const OnlineControlDO* d) override {
        m_log->Add("ControlDO(%d,%d)", e, d != nullptr ? d->enabled * 1000 + int(d->interval) : -1);
    }
    void OnImageVersion(int32_t, uint32_t, int32_t e, const OnlineImageVersion* v) override {
        m_log->Add("ImageVersion(%d,%x)", e, v->p2);
    }
    void OnSDRecordStatus(int32_t, uint32_t, int32_t e, const OnlineSDRecordStatus* s) override {
        m_log->Add("SDRecord(%d,%u)", e, s->p1);
    }
    void OnGetPreset(int32_t, uint32_t, int32_t e, uint8_t max, uint16_t n,
                     const OnlinePresetEntry* p) override {
        std::string names;
        for (uint16_t i = 0; i < n; ++i) {
            // The iterator pair narrows the zero-terminated wide name character by character,
            // which is enough for plain ASCII.
            names +=
                ' ' + std::to_string(p[i].id) + '=' + std::string(p[i].name, p[i].name + wcslen(p[i].name));
        }
        m_log->Add("Preset(%d,%u,%u)%s", e, max, n, names.c_str());
    }
    void OnPTZOPos(int32_t, uint32_t, int32_t e, const OnlinePTZPos* p) override {
        m_log->Add("PTZPos(%d,%u)", e, p != nullptr ? p->mask : 99);
    }
    void OnBadCommandReply(int32_t, uint32_t, int32_t e) override { m_log->Add("BadCommandReply(%d)", e); }
    void OnBadReply(int32_t, uint32_t, int32_t e) override { m_log->Add("BadReply(%d)", e); }
    void OnOnlineCommand(int32_t, uint32_t c, const OnlineCommandParam* p) override {
        m_log->Add("Command(%u,%x)", c, p->classCode);
    }

private:
    CallLog* m_log;
};

// Works like OnlineLog for intra replies. A failed status comes without a record, so
// "Mail(258,128,-1,-1)" is status 128 with no data.
class IntraLog : public IMSIntraCmdSink {
public:
    explicit IntraLog(CallLog* log) : m_log(log) {}
    void OnMailInfo(int32_t, uint32_t c, int32_t s, const IntraMailInfo* i) override {
        m_log->Add("Mail(%u,%d,%d,%d)", c, s, i != nullptr ? i->count : -1, i != nullptr ? i->hasText11 : -1);
    }
    void OnNTPInfo(int32_t, uint32_t c, int32_t s, const IntraNTPInfo* i) override {
        m_log->Add("NTP(%u,%d,%d,%d)", c, s, i != nullptr ? i->a : -1, i != nullptr ? i->c : -1);
    }
    void OnTMALInfo(int32_t, uint32_t c, int32_t s, const IntraTMALInfo* i) override {
        m_log->Add("TMAL(%u,%d,%d)", c, s, i != nullptr ? i->f : -1);
    }
    void OnLinuxTestCmd(int32_t, uint32_t c, int32_t s, const IntraTestCommand* i) override {
        m_log->Add("Test(%u,%d,%d)", c, s, i != nullptr ? int(i->length) : -1);
    }

private:
    CallLog* m_log;
};

// Gives fixed answers to what CMediaServerImp asks its derived class, so commands can run without
// dialling or real login data.
class CommandsImp : public CMediaServerImp {
public:
    using CMediaServerImp::CMediaServerImp;
    void OnConnect(int, INetConnection*) override {}
    int32_t GetConnectMode() override { return 1; }
    bool OpenMedia(uint32_t, int32_t, uint8_t) override { return false; }
    bool CloseMedia(uint32_t) override { return false; }
    uint8_t GetLoginKind() override { return 2; }
    int32_t GetExtraValue() override { return 0; }
    void OnResponse38(uint32_t, int32_t) override {}
    std::wstring GetUserName() override { return L"u"; }
    std::wstring GetPassword() override { return L"p"; }
    bool SetPassword(const wchar_t*) override { return true; }
};

// Puts a 16-byte outer header before the body: B0, code, total 1, part 1, status, 5 and six zero
// bytes. The status sits here and not in the nested message, so a test can fail a reply whose
// content is good.
Bytes Reply(uint8_t code, const Bytes& body, uint16_t status = 0) {
    BodyBuilder b;
    b.U8(0xB0).U8(code).U16(1).U16(1).U16(status).U16(5).U16(0).U32(0);
    b.bytes.insert(b.bytes.end(), body.begin(), body.end());
    return b.bytes;
}

class Commands : public ::testing::Test {
protected:
    void SetUp() override {
        server = CreateMediaServer(nullptr, nullptr, &online, &intra);
        facade = dynamic_cast<CMediaServer*>(server);
        // The lambda keeps a plain pointer to the object it hands to the facade. The fixture
        // itself deletes neither this object nor the connection.
        handle = facade->OpenImp([&](const MSImpBlock& block) { return imp = new CommandsImp(block); });
        command = new FakeConnection(&m_log);
        imp->AttachCommandConnection(command);
    }
    // TearDown runs before the fixture's members are destroyed, so the sinks and logs still exist
    // while the server shuts down.
    void TearDown() override { EXPECT_TRUE(DestroyMediaServer(server)); }

    // The body of the last request 32 or 121 after its envelope.
    Bytes LastInner(size_t envelope) {
        // ASSERT cannot be used in a function that returns a value, so the if below keeps back()
        // off an empty list.
        EXPECT_FALSE(command->sent.empty());
        if (command->sent.empty()) {
            return {};
        }
        const Bytes& last = command->sent.back();
        return Bytes(last.begin() + 16 + static_cast<long>(envelope), last.end());
    }

    // Delivers the nested message as if it had come in on the command connection; the status goes
    // into the outer header.
    void OnlineReply(uint32_t camera, const Bytes& inner, uint16_t status = 0) {
        BodyBuilder b;
        b.U32(camera).U32(static_cast<uint32_t>(inner.size()));
        b.bytes.insert(b.bytes.end(), inner.begin(), inner.end());
        const Bytes message = Reply(32, b.bytes, status);
        imp->OnReceiveReliable(message.data(), static_cast<int>(message.size()), command);
    }

    // Same path as OnlineReply, but with a 16-bit length; a 32-bit one would shift the nested
    // message by two bytes.
    void IntraReply(uint32_t camera, const Bytes& inner) {
        BodyBuilder b;
        b.U32(camera).U16(static_cast<uint16_t>(inner.size()));
        b.bytes.insert(b.bytes.end(), inner.begin(), inner.end());
        const Bytes message = Reply(121, b.bytes);
        imp->OnReceiveReliable(message.data(), static_cast<int>(message.size()), command);
    }

    CallLog log;
    OnlineLog online{&log};
    IntraLog intra{&log};
    IMediaServer* server = nullptr;
    CMediaServer* facade = nullptr;
    CommandsImp* imp = nullptr;
    int32_t handle = 0;
    FakeConnection* command = nullptr;

private:
    ConnLog m_log;
};

// An accepted call must give exactly one request with six big-endian words, 24 bytes; a refused
// one must return false and send nothing.
TEST_F(Commands, OnlineCommandsEncodeTheirSixWords) {
    IMSOnlineCmd* o = server->GetMSOnlineCmd();
    // 300 = 0x12C is cut to the one byte the code word has for it, 2C. The name goes out four
    // characters to a word, the first in the lowest byte: "ABCD" becomes 44434241 and "E"
    // 00000045. Command 16 leaves the name words at 0, command 20 fills them.
    const OnlinePresetParam preset{300, L"ABCDE"};
    // The 5 is the mask and lands in the low bits of the code word, 30080005; the three values
    // follow as words. Mode 2 changes just the code, to 2008.
    const OnlinePTZPos position{1, 2, 3, 5};
    // Mask 8 shares no bit with the 5 above and is refused.
    const OnlinePTZPos noMask{1, 2, 3, 8};
    // The third word packs all three numbers: 0x07E3 in the top half, then 31 << 9 = 0x3E00 and 12
    // << 2 = 0x30, together 07E33E30.
    const OnlineCommand10000Param p10000{0x07E3, 12, 31};
    // The 3 goes out as 1, while 500 goes out unchanged as 0x1F4.
    const OnlineControlDO control{3, 500};
    const OnlineCommandParam raw{9, 8, 7, 6, 5, 4};
    // Limits apply before packing. PTZControl caps 150 at 100 = 0x64 and puts 30 = 0x1E in the
    // byte above, giving 40081E64. PTZ commands run from 1 to 15 and preset commands from 16 to
    // 21, so PTZ 0 and 16 and preset 22 are refused. Preset command 18 works without a record, 21
    // does not.
    struct Case {
        const char* name;
        std::function<bool()> call;
        bool sent;
        Bytes inner;
    } cases[] = {
        {"brightness", [&] { return o->SetBCHS(handle, 4, 2, 0x1FF); }, true,
         Hex("00000001 00000002 000000FF 00000000 00000000 00000000")},
        {"bchs type 4", [&] { return o->SetBCHS(handle, 4, 4, 1); }, false, {}},
        {"ptz", [&] { return o->PTZControl(handle, 4, 2, 150, 30); }, true,
         Hex("00000010 40081E64 00000000 00000000 00000000 00000000")},
        {"ptz 0", [&] { return o->PTZControl(handle, 4, 0, 1, 1); }, false, {}},
        {"ptz 16", [&] { return o->PTZControl(handle, 4, 16, 1, 1); }, false, {}},
        {"ptz 15", [&] { return o->PTZControl(handle, 4, 15, 1, 2); }, true,
         Hex("00000010 00040201 00000000 00000000 00000000 00000000")},
        {"preset 18 without record", [&] { return o->PresetControl(handle, 4, 18, nullptr); }, true,
         Hex("00000010 20010000 00000000 00000000 00000000 00000000")},
        {"preset 21 without record", [&] { return o->PresetControl(handle, 4, 21, nullptr); }, false, {}},
        {"preset 16", [&] { return o->PresetControl(handle, 4, 16, &preset); }, true,
         Hex("00000010 C007002C 00000000 00000000 00000000 00000000")},
        {"preset 20 with name", [&] { return o->PresetControl(handle, 4, 20, &preset); }, true,
         Hex("00000010 C003002C 44434241 00000045 00000000 00000000")},
        {"preset 22", [&] { return o->PresetControl(handle, 4, 22, &preset); }, false, {}},
        {"position", [&] { return o->PTZPosControl(handle, 4, 1, &position); }, true,
         Hex("00000010 30080005 00000001 00000002 00000003 00000000")},
        {"position mode 2", [&] { return o->PTZPosControl(handle, 4, 2, &position); }, true,
         Hex("00000010 20080005 00000001 00000002 00000003 00000000")},
        {"position without mask", [&] { return o->PTZPosControl(handle, 4, 1, &noMask); }, false, {}},
        {"position mode 3", [&] { return o->PTZPosControl(handle, 4, 3, &position); }, false, {}},
        {"10000", [&] { return o->Command10000(handle, 4, &p10000); }, true,
         Hex("00010000 00000167 07E33E30 00000000 00000000 00000000")},
        {"32", [&] { return o->Command32(handle, 4); }, true,
         Hex("00000020 00000000 00000001 00000000 00000000 00000000")},
        {"400000", [&] { return o->Command400000(handle, 4); }, true,
         Hex("00400000 00000000 00000000 00000000 00000000 00000000")},
        {"257", [&] { return o->Command257(handle, 4); }, true,
         Hex("00000101 00000001 00000000 00000000 00000000 00000000")},
        {"257 ex", [&] { return o->Command257Ex(handle, 4, 1); }, true,
         Hex("00000101 00000003 00000001 00000000 00000000 00000000")},
        {"257 ex 2", [&] { return o->Command257Ex(handle, 4, 2); }, false, {}},
        {"auto scan", [&] { return o->Command80000020(handle, 4); }, true,
         Hex("80000020 00000000 00000000 00000000 00000000 00000000")},
        {"get output", [&] { return o->GetControlDO(handle, 4); }, true,
         Hex("80000040 00000000 00000000 00000000 00000000 00000000")},
        {"set output", [&] { return o->SetControlDO(handle, 4, &control); }, true,
         Hex("80000040 00000001 00000001 000001F4 00000000 00000000")},
        {"image version", [&] { return o->Command80000002(handle, 4); }, true,
         Hex("80000002 00000000 00000000 00000000 00000000 00000000")},
        {"sd record", [&] { return o->Command80000004(handle, 4); }, true,
         Hex("80000004 00000000 00000000 00000000 00000000 00000000")},
        {"sd record ex", [&] { return o->Command80000004Ex(handle, 4); }, true,
         Hex("80000004 00000001 00000000 00000000 00000000 00000000")},
        {"raw", [&] { return o->SendOnlineCommand(handle, 4, &raw); }, true,
         Hex("00000009 00000008 00000007 00000006 00000005 00000004")},
        {"raw without record", [&] { return o->SendOnlineCommand(handle, 4, nullptr); }, false, {}},
        {"unknown handle", [&] { return o->Command32(9, 4); }, false, {}},
    };
    for (const Case& k : cases) {
        command->sent.clear();
        EXPECT_EQ(k.call(), k.sent) << k.name;
        if (!k.sent) {
            EXPECT_TRUE(command->sent.empty()) << k.name;
            continue;
        }
        ASSERT_EQ(command->sent.size(), 1u) << k.name;
        const Bytes& message = command->sent[0];
        // Byte 1 of the outer header is the request code; the envelope starts at byte 16 with
        // camera 4 and length 0x18 = 24.
        EXPECT_EQ(message[1], 32) << k.name;
        EXPECT_EQ(Bytes(message.begin() + 16, message.begin() + 24), Hex("00000004 00000018")) << k.name;
        EXPECT_EQ(LastInner(8), k.inner) << k.name;
    }
}

// Going from command to code and back must give the same number, which also proves that no two
// commands of one family share a code.
TEST(OnlineCodes, EveryPTZAndPresetCommandReadsBackFromItsCode) {
    for (int32_t command = 1; command <= 21; ++command) {
        uint16_t code = 0;
        const bool preset = command >= 16;
        ASSERT_TRUE(preset ? MapPresetCommand(command, code) : MapPTZCommand(command, code)) << command;
        int32_t back = 0;
        EXPECT_TRUE(preset ? PresetCommandOfCode(code, back) : PTZCommandOfCode(code, back)) << command;
        EXPECT_EQ(back, command);
    }
    int32_t none = 0;
    // The families must not answer for each other: 0x3008 belongs to the position command, 0xC003
    // to preset command 20.
    EXPECT_FALSE(PresetCommandOfCode(0x3008, none));
    EXPECT_FALSE(PTZCommandOfCode(0xC003, none));
}

// Builds a nested online message: 'P', command, length, flags, then the body. By default the
// length byte is the real body size, 24 for a Param.
Bytes OnlineBody(uint8_t command, const Bytes& body, uint8_t flags = 0, int lengthByte = -1) {
    Bytes out = {'P', command, uint8_t(lengthByte >= 0 ? lengthByte : body.size()), flags};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Body of a reply with header command 2: class, word and four values, 24 bytes. Words a test does
// not name stay 0.
Bytes Param(uint32_t cls, uint32_t word, uint32_t p1 = 0, uint32_t p2 = 0, uint32_t p3 = 0, uint32_t p4 = 0) {
    BodyBuilder b;
    b.U32(cls).U32(word).U32(p1).U32(p2).U32(p3).U32(p4);
    return b.bytes;
}

// A complete reply with header command 2 makes the call for its class, if its content leads to
// one, and then the general OnOnlineCommand, so the order in the lists matters. A body that is too
// short gives a single error call and no general one.
TEST_F(Commands, OnlineRepliesReachTheirSinkCalls) {
    BodyBuilder presets;
    // The first word is 0x04030002: maximum 4, name width 3, count 2. Each entry is a 32-bit id
    // and 3 name bytes. The error cases vary this word: 04 00 00 05 claims 5 presets where 4 is
    // the maximum, and 04 03 00 01 is followed by one name byte instead of three.
    presets.U32(4u << 24 | 3u << 16 | 2).U32(1).Text("one", 3).U32(2).Text("two", 3);
    // Some values are cut out of words: video mode reads 0x200 from bit 9 up as 1, camera type
    // takes 7 from the top half of 0x00070000, and image version drops the top byte of 0xFF123456.
    // For output, word 1 answers a set command and makes no call of its own.
    struct Case {
        const char* name;
        Bytes inner;
        std::vector<std::string> expected;
    } cases[] = {
        {"40000", OnlineBody(2, Param(0x40000, 16, 1)), {"40000(4,49)", "Command(4,40000)"}},
        {"40000 other word", OnlineBody(2, Param(0x40000, 15)), {"Command(4,40000)"}},
        {"camera type",
         OnlineBody(2, Param(64, 0, 0x05000005, 0x00070000)),
         {"CameraType(0,0,1,1078984704,7)", "Command(4,40)"}},
        {"position", OnlineBody(2, Param(16, 0x30080003, 1, 2, 3)), {"PTZPos(0,3)", "Command(4,10)"}},
        {"position without value", OnlineBody(2, Param(16, 0x30080000)), {"PTZPos(52,99)", "Command(4,10)"}},
        {"other class 16", OnlineBody(2, Param(16, 0x40080000)), {"Command(4,10)"}},
        {"video mode", OnlineBody(2, Param(0x2000, 0x11, 0x200)), {"VideoMode(0,17,1)", "Command(4,2000)"}},
        {"257", OnlineBody(2, Param(257, 2, 1)), {"257(0,1)", "Command(4,101)"}},
        {"257 other word", OnlineBody(2, Param(257, 1)), {"257(53,0)", "Command(4,101)"}},
        {"257 other value", OnlineBody(2, Param(257, 2, 5)), {"257(54,0)", "Command(4,101)"}},
        {"auto scan", OnlineBody(2, Param(0x80000020, 1)), {"AutoScan(0,1)", "Command(4,80000020)"}},
        {"auto scan bad", OnlineBody(2, Param(0x80000020, 2)), {"AutoScan(55,0)", "Command(4,80000020)"}},
        {"output", OnlineBody(2, Param(0x80000040, 0, 1, 500)), {"ControlDO(0,1500)", "Command(4,80000040)"}},
        {"output bad value",
         OnlineBody(2, Param(0x80000040, 0, 2)),
         {"ControlDO(57,-1)", "Command(4,80000040)"}},
        {"output set reply", OnlineBody(2, Param(0x80000040, 1)), {"Command(4,80000040)"}},
        {"output bad word", OnlineBody(2, Param(0x80000040, 2)), {"ControlDO(56,-1)", "Command(4,80000040)"}},
        {"image version",
         OnlineBody(2, Param(0x80000002, 0, 1, 0xFF123456)),
         {"ImageVersion(0,123456)", "Command(4,80000002)"}},
        {"sd record", OnlineBody(2, Param(0x80000004, 7, 9)), {"SDRecord(0,9)", "Command(4,80000004)"}},
        {"short command", OnlineBody(2, Bytes(20, 0)), {"BadCommandReply(49)"}},
        {"announced 1052 bytes", OnlineBody(2, Bytes(24, 0), 0x80), {"BadReply(49)"}},
        {"wrong group", Hex("51 02 00 00"), {"BadReply(49)"}},
        {"three bytes", Hex("50 02 00"), {"BadReply(49)"}},
        {"unknown header command", OnlineBody(7, Param(1, 0)), {}},
        {"presets", OnlineBody(15, presets.bytes), {"Preset(0,4,2) 1=one 2=two"}},
        {"presets over maximum", OnlineBody(15, Hex("04 00 00 05")), {"Preset(51,0,0)"}},
        {"no presets", OnlineBody(15, Hex("04 00 00 00")), {"Preset(0,4,0)"}},
        {"presets cut short", OnlineBody(15, Hex("04 03 00 01 00000001 41")), {"Preset(51,0,0)"}},
    };
    for (const Case& k : cases) {
        OnlineReply(4, k.inner);
        EXPECT_EQ(log.Take(), k.expected) << k.name;
    }
    // Replies with a failed status never reach the online-command object.
    OnlineReply(4, OnlineBody(2, Param(257, 2, 1)), 3);
    // With status 0 the same message gives two calls in the table above, so it is the status 3
    // that silences it.
    EXPECT_TRUE(log.Take().empty());
}

// The camera appears twice, in different byte order: 258 is 00 00 01 02 in the envelope but 02 01
// 00 00 in the nested header. The nested length counts that header too: 0x24 = 36 is 16 header
// bytes plus 20 of thermal body.
TEST_F(Commands, IntraCommandsTravelInRequest121) {
    IMSIntraCmd* i = server->GetMSIntraCmd();
    // Query and set share one layout and differ in the first body byte, 00 or 01. Member a goes
    // out big-endian as 00000001, but f = 0x0102 goes low byte first as 0201.
    IntraTMALInfo tmal;
    tmal.a = 1;
    tmal.f = 0x0102;
    IntraTestCommand test;
    // Counts the bytes to send: 'l', 's' and the zero after them, 6C7300.
    test.length = 3;
    test.text[0] = 'l';
    test.text[1] = 's';
    struct Case {
        const char* name;
        std::function<bool()> call;
        bool sent;
        Bytes inner;
    } cases[] = {
        {"mail", [&] { return i->QueryMailInfo(handle, 258); }, true,
         Hex("90 19 00 00 00000010 00000000 02010000")},
        {"ntp", [&] { return i->QueryNTPInfo(handle, 258); }, true,
         Hex("90 1C 00 00 00000010 00000000 02010000")},
        {"thermal query", [&] { return i->QueryTMALInfo(handle, 258); }, true,
         Hex("90 74 00 00 00000024 00000000 02010000 00 00000000 00000000 00000000 00 00000000 0000")},
        {"thermal set", [&] { return i->SetTMALInfo(handle, 258, &tmal); }, true,
         Hex("90 74 00 00 00000024 00000000 02010000 01 00000001 00000000 00000000 00 00000000 0201")},
        {"thermal set without record", [&] { return i->SetTMALInfo(handle, 258, nullptr); }, false, {}},
        {"test command needs an administrator",
         [&] { return i->SendLinuxTestCmd(handle, 258, &test); },
         false,
         {}},
        {"unknown handle", [&] { return i->QueryMailInfo(9, 258); }, false, {}},
    };
    for (const Case& k : cases) {
        command->sent.clear();
        EXPECT_EQ(k.call(), k.sent) << k.name;
        if (!k.sent) {
            EXPECT_TRUE(command->sent.empty()) << k.name;
            continue;
        }
        ASSERT_EQ(command->sent.size(), 1u) << k.name;
        EXPECT_EQ(command->sent[0][1], 121) << k.name;
        BodyBuilder envelope;
        envelope.U32(258).U16(static_cast<uint16_t>(k.inner.size()));
        EXPECT_EQ(Bytes(command->sent[0].begin() + 16, command->sent[0].begin() + 22), envelope.bytes)
            << k.name;
        EXPECT_EQ(LastInner(6), k.inner) << k.name;
    }

    // An administrator's login may run the test command; its count never exceeds the text.
    const Bytes loginReply = Reply(4, Hex("00000001 00000010"));
    imp->OnReceiveReliable(loginReply.data(), static_cast<int>(loginReply.size()), command);
    // Checked first, because the table above shows the same command being refused without an
    // administrator's login.
    ASSERT_EQ(server->GetMSCommand()->GetUserType(handle), 2);
    command->sent.clear();
    EXPECT_TRUE(i->SendLinuxTestCmd(handle, 258, &test));
    // 0x17 = 23: 16 header bytes, a 4-byte count and 3 bytes of text.
    EXPECT_EQ(LastInner(6), Hex("90 6B 00 00 00000017 00000000 02010000 00000003 6C7300"));
    test.length = 1025;
    EXPECT_FALSE(i->SendLinuxTestCmd(handle, 258, &test));
    uint8_t buffer[4096];
    // The writer checks the count itself: 16 + 4 + 1025 = 1045 bytes would fit the buffer easily,
    // so the throw is about the text's limit.
    EXPECT_THROW(WriteIntraTestCommand(1, test, buffer, sizeof buffer), buffer_exception);
}

// A reply's nested header has its camera at byte 8, where requests have zeros, and zeros at byte
// 12, where requests have the camera.
Bytes IntraMessage(uint8_t command, uint32_t replyCamera, const Bytes& body) {
    BodyBuilder b;
    b.U8(0x90).U8(command).U8(0).U8(0).U32(static_cast<uint32_t>(16 + body.size())).U32(replyCamera).U32(0);
    b.bytes.insert(b.bytes.end(), body.begin(), body.end());
    return b.bytes;
}

TEST_F(Commands, IntraRepliesReachTheirSinkCalls) {
    // 1027 bytes are enough for a mail body; 1026 give status 128. The count at byte 706 is
    // limited: 9 comes out as 5. Text 11 is reported for the body of 1060 bytes only.
    Bytes mail(1027, 0);
    mail[706] = 9;
    Bytes mailLong(1060, 0);
    BodyBuilder test;
    // The count says 2000 and 1500 bytes follow, but the reported length is cut to 1024.
    test.U32(2000).Fill(1500, 'x');
    // A reply camera of 0 is accepted, and so is 0x02010000, which is 258 with its bytes reversed;
    // 0x03010000 is 259 and is dropped without a call. A thermal body needs 4 + 4 + 4 + 1 + 4 + 2
    // = 19 bytes, so 18 give status 130.
    struct Case {
        const char* name;
        Bytes inner;
        std::vector<std::string> expected;
    } cases[] = {
        {"mail", IntraMessage(0x99, 0, mail), {"Mail(258,0,5,0)"}},
        {"mail with text 11", IntraMessage(0x99, 0, mailLong), {"Mail(258,0,0,1)"}},
        {"mail short", IntraMessage(0x99, 0, Bytes(1026, 0)), {"Mail(258,128,-1,-1)"}},
        {"ntp", IntraMessage(0x9C, 0, Hex("0007 0000") + Bytes(36, 0)), {"NTP(258,0,7,0)"}},
        {"ntp short", IntraMessage(0x9C, 0, Bytes(35, 0)), {"NTP(258,129,-1,-1)"}},
        {"thermal",
         IntraMessage(0xE4, 0, Hex("00000001 00000002 00000003 04 00000005 0201")),
         {"TMAL(258,0,258)"}},
        {"thermal short", IntraMessage(0xE4, 0, Bytes(18, 0)), {"TMAL(258,130,-1)"}},
        {"test output clamped", IntraMessage(0xDB, 0, test.bytes), {"Test(258,0,1024)"}},
        {"test output short", IntraMessage(0xDB, 0, Hex("00000005 41")), {"Test(258,131,-1)"}},
        {"our camera", IntraMessage(0xDB, 0x02010000, Hex("00000000")), {"Test(258,0,0)"}},
        {"another camera", IntraMessage(0xDB, 0x03010000, Hex("00000000")), {}},
        {"unknown code", IntraMessage(0x98, 0, Hex("00000000")), {}},
        {"bad header", Hex("91 DB 00 00"), {}},
    };
    for (const Case& k : cases) {
        IntraReply(258, k.inner);
        EXPECT_EQ(log.Take(), k.expected) << k.name;
    }
}

}  // namespace
