/*
 * Drives the media server client from its public interfaces down to the bytes on fake connections.
 * Tests either call a request and compare what was sent, or push raw messages in and compare the
 * resulting sink calls as lines of text. The Client fixture opens the implementation through the
 * facade and attaches a command connection and a media connection for camera 5. Replies enter
 * through OnReceiveReliable(), stream data through OnReceive(). Sinks and implementation share one
 * CallLog, which log.Take() empties, so a check sees just the calls since the previous one.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "serverconn/Login.h"
#include "serverconn/MediaServerFacade.h"
#include "serverconn/MediaServerImp.h"
#include "serverconn/tests/FakeConnection.h"
#include "serverconn/tests/RecordingSinks.h"
#include "serverconn/tests/TestBytes.h"

using namespace ServerConn;

namespace {

// The client with the simplest implementation choices: connections are handed to it by the test.
class LoggingImp : public CMediaServerImp {
public:
    // OnConnect() does nothing and OpenMedia() refuses, so connections exist only where a test
    // attaches them by hand. The other overrides answer constants, apart from OnResponse38() and
    // the user name.
    LoggingImp(const MSImpBlock& block, CallLog* log) : CMediaServerImp(block), m_log(log) {}
    void OnConnect(int, INetConnection*) override {}
    int32_t GetConnectMode() override { return 1; }
    bool OpenMedia(uint32_t, int32_t, uint8_t) override { return false; }
    bool CloseMedia(uint32_t) override { return false; }
    uint8_t GetLoginKind() override { return 2; }
    int32_t GetExtraValue() override { return 0; }
    // Reply 38 ends in the implementation and not in a sink. Logging it here puts it in the same
    // sequence as the sink calls.
    void OnResponse38(uint32_t value, int32_t status) override {
        m_log->Add("Response38(%u,%d)", value, status);
    }
    std::wstring GetUserName() override { return userName; }
    std::wstring GetPassword() override { return L"secret"; }
    bool SetPassword(const wchar_t*) override { return true; }

    // The login message is expected to carry this name in lower case, as "admin". A test may
    // replace it before the login starts.
    std::wstring userName = L"Admin";

private:
    CallLog* m_log;
};

// 16 bytes: 0xB0, the code, four 16-bit numbers for the part total, part number, status and
// version, then 6 zero bytes. The status sits at bytes 6 and 7. Requests are compared with the
// defaults too, so the client's own messages must carry version 5.
Bytes Header(uint8_t code, uint16_t status = 0, uint16_t version = 5) {
    BodyBuilder b;
    b.U8(0xB0).U8(code).U16(1).U16(1).U16(status).U16(version).U16(0).U32(0);
    return b.bytes;
}

Bytes Message(uint8_t code, const Bytes& body, uint16_t status = 0, uint16_t version = 5) {
    Bytes out = Header(code, status, version);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

constexpr uint32_t kClientCamera = 5;

// Tests create connections with new and do not delete them, because the client releases them.
// Whatever must be read after that, such as the released flag, is in a ConnLog that belongs to the
// fixture.
class Client : public ::testing::Test {
protected:
    // The order matters: the OpenImp() callback sets imp, and the connections can be attached only
    // after that. The command login test calls this again for a new server, whose first handle is
    // 1 once more.
    void SetUp() override {
        server = CreateMediaServer(&commandSink, &mediaSink, nullptr, nullptr);
        facade = dynamic_cast<CMediaServer*>(server);
        handle = facade->OpenImp([&](const MSImpBlock& block) { return imp = new LoggingImp(block, &log); });
        ASSERT_EQ(handle, 1);
        commandLog = NewLog();
        command = new FakeConnection(commandLog);
        media = new FakeConnection(NewLog());
        // The address test relies on this type when it expects the link to be reported as UDP.
        media->type = NET_CON_UDP_MEDIA;
        imp->AttachCommandConnection(command);
        // The last two arguments are the server mode and the stream byte that later decide the
        // pacing of request 69.
        imp->AddMediaConnection(kClientCamera, 2, media, 0, 0, 0);
    }
    void TearDown() override { EXPECT_TRUE(DestroyMediaServer(server)); }

    // A deque keeps references to its elements valid while more are added at the end, so the
    // returned pointer stays good for the whole test.
    ConnLog* NewLog() { return &m_logs.emplace_back(); }

    // The connection is part of the input: it tells which camera a media reply belongs to, and a
    // connection that imp does not know makes the message disappear.
    void Receive(FakeConnection* connection, const Bytes& message) {
        imp->OnReceiveReliable(message.data(), static_cast<int>(message.size()), connection);
    }

    CallLog log;
    RecordingCommandSink commandSink{&log};
    RecordingMediaSink mediaSink{&log};
    IMediaServer* server = nullptr;
    CMediaServer* facade = nullptr;
    // Set by the callback in SetUp(). Once a login has failed or the command connection is lost,
    // FindImp() no longer returns it, and the tests stop using it there.
    LoggingImp* imp = nullptr;
    int32_t handle = 0;
    FakeConnection* command = nullptr;
    ConnLog* commandLog = nullptr;
    FakeConnection* media = nullptr;

private:
    std::deque<ConnLog> m_logs;
};

// A row runs one public call and expects the result 1 and a single message on the right
// connection. Arguments are not always sent in the order of the call: GetRecordMinute(1, 2, 3, 4)
// sends 1, 4, 2, 3, and UpdateImage() with 10, 20 sends 20 first.
TEST_F(Client, EveryRequestGoesOutOnItsConnectionByteForByte) {
    IMSCommand* c = server->GetMSCommand();
    IMSMedia* m = server->GetMSMedia();
    const uint32_t ids[2] = {7, 8};
    const MSWordPair pairs[1] = {{1, 2}};
    const uint32_t values[2] = {0xA, 0xB};
    // The camera is not set here, as the 9 in the expected body comes from the argument of
    // SetPresetSchedule().
    MSPresetSchedule schedule;
    schedule.operation = 1;
    MSImageUpdateRequest image;
    image.text1 = "t1";
    image.address = "10.0.0.2";
    image.port = 8000;
    const uint8_t data[3] = {1, 2, 3};
    // Requests 50 and 96 send these values followed by 9 zero bytes. Request 96 puts its third
    // time, 8 bytes, in front of those zeros.
    const MSPlayRequest play{1, 2, 3, {4, 5}, {6, 7}};
    const MSTime third{8, 9};
    // The 192 closing zeros are the three texts that image leaves unset.
    BodyBuilder update;
    update.U32(20).U32(10).Text("t1", 20).U32(0x0A000002).U16(8000).Fill(32 + 32 + 128);
    // Some arguments shrink on the wire. Request102() with 0x1FF sends FF and Request60() with
    // 0x1234 sends 34. Request58() first cuts to a byte and then sends 1 for anything but 0, so 2
    // gives 1 while 256, whose low byte is 0, gives 0. An hour of uint32_t(-5) counts as negative
    // and is sent as 0.
    struct Case {
        const char* name;
        std::function<int32_t()> call;
        bool onMedia;
        uint8_t code;
        Bytes body;
    } cases[] = {
        {"camera list", [&] { return c->GetCameraList(handle); }, false, 16, {}},
        {"device info", [&] { return c->GetDeviceInfo(handle); }, false, 122, Hex("00000001")},
        {"camera quality", [&] { return c->GetCameraQuality(handle, 9); }, false, 24, Hex("00000009")},
        {"record quality", [&] { return c->GetRecordQuality(handle, 9); }, false, 100, Hex("00000009")},
        {"debug info", [&] { return c->GetCameraDebugInfo(handle, 9); }, false, 128, Hex("00000009")},
        {"record date", [&] { return c->GetRecordDate(handle, 9); }, false, 33, Hex("00000009")},
        {"record time", [&] { return c->GetRecordTime(handle, 2, ids); }, false, 18,
         Hex("00000002 00000007 00000008")},
        {"record hour", [&] { return c->GetRecordHour(handle, 9, 2026, 3); }, false, 20,
         Hex("00000009 000007EA 00000003")},
        {"record minute", [&] { return c->GetRecordMinute(handle, 1, 2, 3, 4); }, false, 22,
         Hex("00000001 00000004 00000002 00000003")},
        {"record minute, hour below 1", [&] { return c->GetRecordMinute(handle, 1, 2, uint32_t(-5), 4); },
         false, 22, Hex("00000001 00000004 00000002 00000000")},
        {"request 102", [&] { return c->Request102(handle, 0x1FF); }, false, 102, Hex("FF")},
        {"ex info", [&] { return c->GetCameraMSExInfo(handle, 0, nullptr); }, false, 104, Hex("00000000")},
        {"request 106", [&] { return c->Request106(handle, 0x12345678); }, false, 106, Hex("12345678")},
        {"request 43", [&] { return c->Request43(handle, 1, pairs); }, false, 43,
         Hex("00000001 00000001 00000002")},
        {"update image", [&] { return c->UpdateImage(handle, 10, 20, &image); }, false, 39, update.bytes},
        {"preset schedule", [&] { return c->SetPresetSchedule(handle, 9, &schedule); }, false, 41,
         Hex("00000009 01 00 00 00")},
        {"play 50", [&] { return m->Request50(handle, kClientCamera, &play, 0); }, true, 50,
         Hex("00000001 02 03 00000004 00000005 00000006 00000007 00 00000000 00000000")},
        {"play 50 again", [&] { return m->Request50Ex(handle, kClientCamera, &play, 0); }, true, 50,
         Hex("00000001 02 03 00000004 00000005 00000006 00000007 00 00000000 00000000")},
        {"play 96", [&] { return m->Request96(handle, kClientCamera, &play, &third, 0); }, true, 96,
         Hex("00000001 02 03 00000004 00000005 00000006 00000007 00000008 00000009 00 00000000 00000000")},
        {"request 98", [&] { return m->Request98(handle, kClientCamera, values); }, true, 98,
         Hex("0000000A 0000000B")},
        {"request 52", [&] { return m->Request52(handle, kClientCamera); }, true, 52, {}},
        {"request 54", [&] { return m->Request54(handle, kClientCamera); }, true, 54, {}},
        {"request 56", [&] { return m->Request56(handle, kClientCamera); }, true, 56, {}},
        {"request 66", [&] { return m->Request66(handle, kClientCamera); }, true, 66, {}},
        {"request 58 with 2", [&] { return m->Request58(handle, kClientCamera, 2); }, true, 58,
         Hex("00000001")},
        {"request 58 with 256", [&] { return m->Request58(handle, kClientCamera, 256); }, true, 58,
         Hex("00000000")},
        {"request 110", [&] { return m->Request110(handle, kClientCamera, 1); }, true, 110, Hex("00000001")},
        {"request 60", [&] { return m->Request60(handle, kClientCamera, 0x1234); }, true, 60, Hex("34")},
        {"request 62", [&] { return m->Request62(handle, kClientCamera, 7); }, true, 62, Hex("00000007")},
        {"request 108", [&] { return m->Request108(handle, kClientCamera, 7); }, true, 108, Hex("00000007")},
        {"request 68", [&] { return m->Request68(handle, kClientCamera, 0x101); }, true, 68, Hex("01")},
        {"request 48", [&] { return m->Request48(handle, kClientCamera, 64); }, true, 48, Hex("00000040")},
    };
    for (const Case& k : cases) {
        // Both records are emptied before the call, so that a message on the wrong connection
        // cannot be mistaken for one from an earlier row.
        command->sent.clear();
        media->sent.clear();
        EXPECT_EQ(k.call(), 1) << k.name;
        FakeConnection* on = k.onMedia ? media : command;
        FakeConnection* off = k.onMedia ? command : media;
        ASSERT_EQ(on->sent.size(), 1u) << k.name;
        EXPECT_TRUE(off->sent.empty()) << k.name;
        Bytes expected = Header(k.code);
        expected.insert(expected.end(), k.body.begin(), k.body.end());
        EXPECT_EQ(on->sent[0], expected) << k.name;
    }

    // Refused arguments and missing connections send nothing.
    command->sent.clear();
    media->sent.clear();
    // The lambdas in the table hold schedule by reference, so it may change only after the loop
    // has run them.
    schedule.operation = 2;
    EXPECT_EQ(c->SetPresetSchedule(handle, 9, &schedule), 0);
    EXPECT_EQ(m->Request52(handle, 99), 0);
    EXPECT_TRUE(command->sent.empty());
    EXPECT_TRUE(media->sent.empty());

    // The short command and request 69 travel unreliably or set the pacing first.
    EXPECT_EQ(m->SendShortCommand(handle, kClientCamera, data, 3), 1);
    ASSERT_EQ(media->unreliable.size(), 1u);
    EXPECT_EQ(media->unreliable[0], Hex("C0 00 0001 00000000 010203"));
    // The flow control mode depends on how the connection was added: 2 for server mode 0 with
    // stream byte 0, 1 for server mode 1, 0 for stream byte 1. The flag is not simply passed on.
    // With server mode 0 and stream byte 1 a flag of 1 is sent as 01, with server mode 1 and
    // stream byte 0 it is sent as 00.
    struct PaceCase {
        uint8_t serverMode;
        uint8_t streamByte;
        uint8_t flag;
        uint32_t mode;
        Bytes body;
    } paces[] = {
        {0, 0, 0, 2, Hex("00")}, {1, 0, 0, 1, Hex("00")}, {0, 1, 1, 0, Hex("01")}, {1, 0, 1, 1, Hex("00")}};
    for (const PaceCase& p : paces) {
        // Server mode and stream byte are fixed when a connection is added, so a row has to
        // replace the camera's connection. The old media pointer must not be used after this line.
        imp->ReleaseMedia(kClientCamera);
        media = new FakeConnection(NewLog());
        imp->AddMediaConnection(kClientCamera, 2, media, 0, p.serverMode, p.streamByte);
        EXPECT_EQ(m->Request69(handle, kClientCamera, p.flag), 1);
        ASSERT_EQ(media->options.size(), 2u);
        // The order counts here: the reset comes first, then the mode.
        EXPECT_EQ(media->options[0].code, NET_OPT_FC_RESET);
        EXPECT_EQ(media->options[1].code, NET_OPT_FC_PLAYMODE);
        EXPECT_EQ(media->options[1].value, p.mode);
        ASSERT_EQ(media->sent.size(), 1u);
        EXPECT_EQ(media->sent[0], Message(69, p.body));
    }
}

// Feeds one reply per row into the command connection and compares the log lines. Status 0 parses
// the body. Status 29 mostly becomes result 2, and other failures become a code that belongs to
// the reply, such as 17 for the camera list and 24 for the record quality. A body too short to
// parse gives that same code, as if the server had refused.
TEST_F(Client, RepliesAndNoticesReachTheirSinkCalls) {
    BodyBuilder list;
    list.U32(1).U8(2).Text("G1", 2).U32(11).U32(0).U32(0);
    list.U32(1)
        .U32(11)
        .U8(3)
        .Text("Cam", 3)
        .Text("SN0001", 20)
        .U32(kClientCamera)
        .U32(0)
        .U16(0)
        .U16(7)
        .U8(1)
        .U8(2)
        .U8(1);
    BodyBuilder device;
    device.U32(1).U16(2).U16(1).U32(0);
    // More than the 148 bytes that a device alarm needs, so its row also shows that extra bytes at
    // the end are accepted.
    const Bytes zeros(200, 0);
    // The first word has nine bits set and yields nine flags. The second has three bits set and
    // yields none, so a set bit alone does not guarantee a flag in the sink call.
    BodyBuilder exInfo;
    exInfo.U32(2).U32(7).U32(0x000C013F).U32(8).U32(0x00080050);  // bits 0-5, 8, 18, 19 / 4, 6, 19
    // A failed reply does not pass on its body: the camera list with status 29 reports 0 groups
    // although the body holds one. Reply 38 differs, as it still names camera 5 when it fails.
    // Status 44 counts as success for reply 107, and status 47 for reply 40, where it adds 114 as
    // the last value.
    struct Case {
        const char* name;
        uint8_t code;
        uint16_t status;
        Bytes body;
        // Empty when the message must be dropped without a call. That holds for unknown codes and
        // for notices 35, 42 and 179 with a nonzero status, since nobody waits for a failure
        // there.
        std::vector<std::string> expected;
    } cases[] = {
        {"flags", 113, 0, Hex("00000009"), {"ServerFlags(0,9)"}},
        {"flags busy", 113, 29, {}, {"ServerFlags(2,0)"}},
        {"flags short", 113, 0, Hex("00"), {"ServerFlags(18,0)"}},
        {"camera list", 17, 0, list.bytes, {"CameraList(0,1,1)", " group G1 11 0", " camera 5 Cam SN0001 1"}},
        {"camera list busy reports only the failure", 17, 29, list.bytes, {"CameraList(2,0,0)"}},
        {"camera list failed", 17, 3, list.bytes, {"CameraList(17,0,0)"}},
        {"camera list unreadable", 17, 0, Hex("0000"), {"CameraList(17,0,0)"}},
        {"device info", 123, 0, device.bytes, {"DeviceInfo(0,1)"}},
        {"device info failed", 123, 5, device.bytes, {"DeviceInfo(29,0)"}},
        {"device alarm failed", 124, 29, zeros, {"DeviceAlarm(2,0)"}},
        {"device alarm", 124, 0, zeros, {"DeviceAlarm(0,1)"}},
        {"camera quality", 25, 0, Hex("00000005 0007 01 02 01"), {"CameraQuality(0,5,1)"}},
        {"camera quality busy", 25, 29, {}, {"CameraQuality(2,0,0)"}},
        {"camera quality failed", 25, 5, {}, {"CameraQuality(18,0,0)"}},
        {"camera quality short", 25, 0, Hex("0000"), {"CameraQuality(18,0,0)"}},
        {"debug info", 129, 0, Hex("00000005 00000004 41420043"), {"CameraDebugInfo(0,5,AB)"}},
        {"debug info failed", 129, 1, {}, {"CameraDebugInfo(27,0,null)"}},
        {"record quality", 101, 0, Hex("00000005 0001 02 03"), {"RecordQuality(0,5,1)"}},
        {"record quality failed", 101, 1, {}, {"RecordQuality(24,0,0)"}},
        {"record time", 19, 0, Hex("00000001 00000005 00000001 00000002"), {"RecordTime(0,1)"}},
        {"record time failed", 19, 1, {}, {"RecordTime(19,0)"}},
        {"record date", 34, 0, Hex("00000005 00000001 00000009"), {"RecordDate(0,5,1)"}},
        {"record date failed", 34, 1, {}, {"RecordDate(20,0,0)"}},
        {"record hour", 21, 0, Bytes(32, 0), {"RecordHour(0,0,0)"}},
        {"record hour failed", 21, 1, {}, {"RecordHour(21,0,0)"}},
        {"record minute", 23, 0, Bytes(72, 0), {"RecordMinute(0,0,0,0)"}},
        {"record minute failed", 23, 29, {}, {"RecordMinute(2,0,0,0)"}},
        {"notice 35", 35, 0, Bytes(68, 0), {"Notice35(0)"}},
        {"alarm memo", 179, 0, Hex("00000003") + Bytes(276, 0), {"AlarmMemo(3)"}},
        {"alarm memo with status", 179, 1, Hex("00000003") + Bytes(276, 0), {}},
        {"alarm memo short", 179, 0, Hex("00000003") + Bytes(96, 0), {}},
        {"notice 35 with status", 35, 1, Bytes(68, 0), {}},
        {"reply 38", 38, 0, Hex("00000005"), {"Response38(5,0)"}},
        {"reply 38 busy", 38, 29, {}, {"Response38(0,2)"}},
        {"reply 38 failed names its camera", 38, 3, Hex("00000005"), {"Response38(5,23)"}},
        {"preset schedule", 42, 0, Hex("00000005 01"), {"PresetSchedule(5,0)"}},
        {"preset schedule with status", 42, 1, Hex("00000005 01"), {}},
        {"response 103", 103, 0, {}, {"Response103(0)"}},
        {"response 103 busy", 103, 29, {}, {"Response103(2)"}},
        {"response 103 failed", 103, 9, {}, {"Response103(25)"}},
        {"response 44", 44, 0, Hex("00000001 00000001 00000002"), {"Response44(0,1)"}},
        {"response 44 failed", 44, 1, {}, {"Response44(28,0)"}},
        {"log items", 45, 0, Hex("00000000"), {"LogItem(0)"}},
        {"ex info", 105, 0, exInfo.bytes, {"CameraMSExInfo(0,2) 7:111111100011 8:000000000000"}},
        {"ex info empty", 105, 0, Hex("00000000"), {"CameraMSExInfo(0,0)"}},
        {"ex info failed", 105, 1, {}, {"CameraMSExInfo(26,0)"}},
        {"response 107", 107, 0, {}, {"Response107(0)"}},
        {"response 107 status 44", 107, 44, {}, {"Response107(0)"}},
        {"response 107 failed", 107, 1, {}, {"Response107(48)"}},
        {"update image", 40, 0, Hex("00000001 00000002"), {"UpdateImage(0,1,2,0)"}},
        {"update image 47", 40, 47, Hex("00000001 00000002"), {"UpdateImage(0,1,2,114)"}},
        {"update image status 2", 40, 2, {}, {"UpdateImage(1,0,0,0)"}},
        {"update image busy", 40, 29, {}, {"UpdateImage(2,0,0,0)"}},
        {"update image short", 40, 45, Hex("01"), {"UpdateImage(27,0,0,0)"}},
        {"analyze", 118, 0, Hex("00000003 00000004"), {"AnalyzeResult(3,4)"}},
        {"unknown code", 0, 0, {}, {}},
        {"unknown code 200", 200, 0, {}, {}},
    };
    for (const Case& k : cases) {
        Receive(command, Message(k.code, k.body, k.status));
        EXPECT_EQ(log.Take(), k.expected) << k.name;
    }
    // A part numbered beyond its total, and a message on a connection that is not ours, are dropped.
    Bytes split = Message(103, {});
    // Bytes 4 and 5 hold the part number, and the total stays 1, which makes this part 2 of 1.
    split[5] = 2;
    Receive(command, split);
    // This connection is not attached to imp, so the same reply that was logged in the table above
    // leads to no call.
    FakeConnection stranger;
    Receive(&stranger, Message(103, {}));
    EXPECT_TRUE(log.Take().empty());
}

// The messages have no body, so the 5 in the results can only come from the connection they
// arrived on.
TEST_F(Client, MediaRepliesMapTheServerStatus) {
    // Results depend on the code as well as the status. Status 35 gives 102 for reply 51 but falls
    // back to the general 33 for reply 97. Status 29 is 2 for reply 109 but 42 for reply 111.
    // Message 64 has no result at all, so status 9 still reports the end of playback.
    struct Case {
        uint8_t code;
        uint16_t status;
        std::string expected;
    } cases[] = {
        {51, 0, "Response51(5,0)"},    {51, 4, "Response51(5,96)"},    {51, 14, "Response51(5,33)"},
        {51, 17, "Response51(5,101)"}, {51, 18, "Response51(5,100)"},  {51, 31, "Response51(5,98)"},
        {51, 32, "Response51(5,97)"},  {51, 33, "Response51(5,99)"},   {51, 35, "Response51(5,102)"},
        {51, 7, "Response51(5,33)"},   {97, 35, "Response97(5,33)"},   {97, 4, "Response97(5,96)"},
        {99, 3, "Response99(5,41)"},   {53, 0, "Response53(5,0)"},     {53, 1, "Response53(5,34)"},
        {55, 1, "Response55(5,35)"},   {57, 1, "Response57(5,36)"},    {67, 1, "Response67(5,37)"},
        {59, 1, "Response59(5,38)"},   {111, 29, "Response111(5,42)"}, {61, 32, "Response61(5,97)"},
        {61, 1, "Response61(5,40)"},   {63, 31, "Response63(5,98)"},   {63, 1, "Response63(5,39)"},
        {109, 44, "Response109(5,0)"}, {109, 29, "Response109(5,2)"},  {109, 1, "Response109(5,48)"},
        {64, 9, "PlaybackFinish(5)"},
    };
    for (const Case& k : cases) {
        Receive(media, Message(k.code, {}, k.status));
        EXPECT_EQ(log.Take(), std::vector<std::string>{k.expected}) << int(k.code) << "/" << k.status;
    }
    // Reply 49 before the version is known is a success without a word; from version 3 it reads.
    Receive(media, Message(49, Hex("00000100")));
    EXPECT_EQ(log.Take(), std::vector<std::string>{"ResetBuffer(5,0,0)"});
    Receive(command, Message(4, Hex("00000001"), 0, 3));  // the login reply sets the version
    log.Take();
    // From version 3 on, the word is needed: 0x100 is reported as 256, and a two-byte body is a
    // failure with 32, the same code as a refused request.
    struct BufferCase {
        uint16_t status;
        Bytes body;
        std::string expected;
    } buffers[] = {
        {0, Hex("00000100"), "ResetBuffer(5,256,0)"},
        {0, Hex("0001"), "ResetBuffer(5,0,32)"},
        {29, {}, "ResetBuffer(5,0,2)"},
        {1, {}, "ResetBuffer(5,0,32)"},
    };
    for (const BufferCase& b : buffers) {
        Receive(media, Message(49, b.body, b.status));
        EXPECT_EQ(log.Take(), std::vector<std::string>{b.expected});
    }
    // The replies 49 carried version 5 in their headers, but on the media connection. The version
    // from the login reply stays in force.
    EXPECT_EQ(server->GetMSCommand()->GetProtocolVersion(handle), 3);
}

// Plays the server's side of the login: the client sends message 1, answers challenge 2 with
// message 3 and takes reply 4 as the verdict. Connect is logged as soon as the login begins, and
// Login follows with the result. A name over 32 characters fails before that, so nothing is sent
// and Connect is missing.
TEST_F(Client, LogsInOnTheCommandConnection) {
    struct Case {
        const char* name;
        std::wstring user;
        std::vector<Bytes> replies;
        std::vector<std::string> expected;
        // 0 marks a row whose login must fail. For the others this is the type derived from the
        // second word of reply 4: 0x10 gives 2 and 0x13 gives 3.
        int32_t userType;
    } cases[] = {
        {"success",
         L"Admin",
         {Message(2, Bytes(16, 1)), Message(4, Hex("00000007 00000010"))},
         {"Connect(1,0)", "Login(1,0)"},
         2},
        {"user type 19",
         L"Admin",
         {Message(2, Bytes(16, 1)), Message(4, Hex("00000007 00000013"))},
         {"Connect(1,0)", "Login(1,0)"},
         3},
        {"wrong user", L"Admin", {Message(2, {}, 1)}, {"Connect(1,0)", "Login(1,2)"}, 0},
        {"challenge refused", L"Admin", {Message(2, {}, 9)}, {"Connect(1,0)", "Login(1,4)"}, 0},
        {"short challenge", L"Admin", {Message(2, Bytes(15, 1))}, {"Connect(1,0)", "Login(1,4)"}, 0},
        {"wrong password",
         L"Admin",
         {Message(2, Bytes(16, 1)), Message(4, {}, 2)},
         {"Connect(1,0)", "Login(1,3)"},
         0},
        {"login refused",
         L"Admin",
         {Message(2, Bytes(16, 1)), Message(4, {}, 5)},
         {"Connect(1,0)", "Login(1,4)"},
         0},
        {"name too long", std::wstring(33, L'a'), {}, {"Login(1,2)"}, 0},
    };
    for (const Case& k : cases) {
        // A failed login removes the implementation, so a row needs a new server. TearDown() comes
        // first because gtest has already run SetUp() once, and gtest's own TearDown() ends the
        // last round.
        TearDown();
        SetUp();
        imp->userName = k.user;
        imp->OnConnectionReady(command, 0, 0xFFFF, 0);
        int32_t seenType = -1;
        // Reads the type from inside the callback, which shows that it is already available when
        // the sink learns of the login. seenType stays -1 if no successful login is reported.
        commandSink.onLogin = [&](int32_t h, int32_t result) {
            if (result == 0) {
                seenType = server->GetMSCommand()->GetUserType(h);
            }
        };
        const bool tooLong = k.user.size() > 32;
        if (!tooLong) {
            ASSERT_EQ(command->sent.size(), 1u) << k.name;
            Bytes login = Message(1, {});
            BodyBuilder body;
            // The 1 marks a command connection and the word after it is 0. A media connection
            // sends 2 and its camera there.
            body.Text("admin", 32).U32(1).U32(0).U32(0).U8(2).U8(0);
            login.insert(login.end(), body.bytes.begin(), body.bytes.end());
            EXPECT_EQ(command->sent[0], login) << k.name;
        }
        for (const Bytes& reply : k.replies) {
            // After a failure the connection is released and must not receive anything more.
            // commandLog can still be asked, as it belongs to the fixture.
            if (commandLog->released) {
                break;
            }
            Receive(command, reply);
        }
        EXPECT_EQ(log.Take(), k.expected) << k.name;
        if (k.userType != 0) {
            EXPECT_EQ(seenType, k.userType) << k.name;
            // Command 3 answered the challenge, then request 112 followed the login.
            ASSERT_EQ(command->sent.size(), 3u) << k.name;
            EXPECT_EQ(command->sent[1][1], 3);
            // 16 header bytes and a 16-byte answer.
            EXPECT_EQ(command->sent[1].size(), 32u);
            EXPECT_EQ(command->sent[2], Header(112));
        } else {
            EXPECT_TRUE(commandLog->released) << k.name << ": a failed login closes the connection";
            EXPECT_EQ(facade->FindImp(handle), nullptr) << k.name;
        }
        // The callback refers to seenType, which ends with this round, so it must be gone before
        // the next server starts.
        commandSink.onLogin = nullptr;
    }
}

// The steps are those of the command login, but the outcome is reported as MediaConnect with the
// camera.
TEST_F(Client, LogsInOnAMediaConnection) {
    imp->OnConnectionReady(media, 0, 0xFFFF, 0);
    ASSERT_EQ(media->sent.size(), 1u);
    BodyBuilder body;
    body.Text("admin", 32).U32(2).U32(kClientCamera).U32(0).U8(2).U8(0);
    EXPECT_EQ(media->sent[0], Message(1, body.bytes));
    Receive(media, Message(2, Bytes(16, 1)));
    ASSERT_EQ(media->sent.size(), 2u);
    EXPECT_EQ(media->sent[1][1], 3);
    Receive(media, Message(4, Hex("0000ABCD")));
    EXPECT_EQ(log.Take(), std::vector<std::string>{"MediaConnect(5,0)"});

    // A logged-in camera that drops reports a disconnect; one that never logged in a failed connect.
    imp->OnDisconnect(3, media);
    EXPECT_EQ(log.Take(), std::vector<std::string>{"MediaDisconnect(5,0)"});
    EXPECT_EQ(imp->FindMediaConnection(kClientCamera), nullptr);
    media = new FakeConnection(NewLog());
    imp->AddMediaConnection(kClientCamera, 1, media, 0, 0, 0);
    imp->OnDisconnect(3, media);
    EXPECT_EQ(log.Take(), std::vector<std::string>{"MediaConnect(5,7)"});

    // The results match those of the command login: 2 for an unknown user, 3 for a wrong password,
    // 4 for other refusals at either step.
    struct Case {
        Bytes reply;
        std::string expected;
    } failures[] = {
        {Message(2, {}, 1), "MediaConnect(5,2)"},
        {Message(2, {}, 4), "MediaConnect(5,4)"},
        {Message(4, {}, 2), "MediaConnect(5,3)"},
        {Message(4, {}, 6), "MediaConnect(5,4)"},
    };
    for (const Case& k : failures) {
        // Kept apart from the connection because the failure releases it, and the flag is read
        // afterwards.
        ConnLog* mediaLog = NewLog();
        media = new FakeConnection(mediaLog);
        imp->AddMediaConnection(kClientCamera, 1, media, 0, 0, 0);
        Receive(media, k.reply);
        EXPECT_EQ(log.Take(), std::vector<std::string>{k.expected});
        EXPECT_TRUE(mediaLog->released);
        EXPECT_NE(facade->FindImp(handle), nullptr) << "a media failure keeps the login";
    }
}

// Camera 6 joins the camera 5 that SetUp() added. The loss is reported once, as Disconnect. Media
// connections are released without a call of their own, and the handle is no longer valid.
TEST_F(Client, CommandConnectionLossClosesEverything) {
    ConnLog* mediaLog = NewLog();
    media = new FakeConnection(mediaLog);
    imp->AddMediaConnection(6, 1, media, 0, 0, 0);
    imp->OnDisconnect(9, command);
    EXPECT_EQ(log.Take(), std::vector<std::string>{"Disconnect(1,0)"});
    EXPECT_TRUE(mediaLog->released);
    EXPECT_EQ(facade->FindImp(handle), nullptr);
}

TEST_F(Client, AddressQueriesShareOneRecordPerKind) {
    command->peer.sin_family = AF_INET;
    command->peer.sin_addr.s_addr = htonl(0x7F000001);
    command->peer.sin_port = htons(8000);
    command->local.sin_family = AF_INET;
    command->local.sin_addr.s_addr = htonl(0x7F000002);
    command->local.sin_port = htons(80);
    const ConnAddressInfo* peer = server->GetMSCommand()->GetPeerAddress(handle);
    ASSERT_NE(peer, nullptr);
    EXPECT_STREQ(peer->address, "127.0.0.1");
    EXPECT_EQ(peer->port, 8000);
    EXPECT_EQ(peer->linkKind, kLinkTcp);
    const ConnAddressInfo* local = server->GetMSCommand()->GetLocalAddress(handle);
    // Both queries return the same record, so the second overwrites the first. A caller that needs
    // both has to copy the peer's values before asking for the local ones.
    EXPECT_EQ(local, peer);
    EXPECT_STREQ(local->address, "127.0.0.2");
    // The connection is the same as before, but the address asked for now has port 80, and that
    // changes the link kind.
    EXPECT_EQ(local->linkKind, kLinkTcp80);
    media->peer = command->peer;
    const ConnAddressInfo* mediaPeer = server->GetMSMedia()->GetPeerAddress(handle, kClientCamera);
    ASSERT_NE(mediaPeer, nullptr);
    EXPECT_EQ(mediaPeer->linkKind, kLinkUdp);
    // The local address of this connection was not filled in, and a missing address is answered
    // with null, as is an unknown camera.
    EXPECT_EQ(server->GetMSMedia()->GetLocalAddress(handle, kClientCamera), nullptr);
    EXPECT_EQ(server->GetMSMedia()->GetPeerAddress(handle, 99), nullptr);
}

// A 20-byte header, with the kind at byte 12 and the camera at bytes 16 to 19, followed by the
// payload. Kind 0x11 is reported as codec 2 and 0x21 as codec 1.
Bytes LivePacket(uint8_t kind, uint32_t camera, size_t payload) {
    BodyBuilder b;
    b.U32(0).U32(1).U32(2).U8(kind).U8(1).U16(0).U32(camera).Fill(payload, 0x33);
    return b.bytes;
}

// A 16-byte header and a slice of a block. Parts count from 1 up to total, while the sequence
// number runs on across blocks and starts at 0.
Bytes ClientFragment(uint32_t sequence, uint16_t total, uint16_t part, const Bytes& slice) {
    BodyBuilder b;
    b.U32(sequence)
        .U32(77)
        .U8(uint8_t(total))
        .U8(uint8_t(part))
        .U16(uint16_t(slice.size()))
        .U8(0xF0)
        .U8(0)
        .U16(0);
    b.bytes.insert(b.bytes.end(), slice.begin(), slice.end());
    return b.bytes;
}

// The state that the sink returns decides how incoming bytes are read. In state 1 a packet is a
// frame by itself and nothing is acknowledged. In state 5 only fragments count: they are
// acknowledged, put in order and joined into blocks, and a block is then cut into frames.
TEST_F(Client, MediaDataBecomesFramesByState) {
    auto feed = [&](Bytes bytes) { imp->OnReceive(bytes.data(), static_cast<int>(bytes.size()), media); };
    mediaSink.state = 1;  // live
    feed(LivePacket(0x11, kClientCamera, 10));
    feed(LivePacket(0x21, kClientCamera, 4));
    feed(LivePacket(0x11, 6, 10));                // another camera
    feed(LivePacket(0x20, kClientCamera, 10));    // unknown kind
    feed(Bytes(12, 0));                           // too short
    feed(ClientFragment(0, 1, 1, Bytes(40, 0)));  // a fragment during live view
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"MediaData(5,codec 2,0x0,10 bytes)",
                                                    "MediaData(5,codec 1,0x0,4 bytes)"}));
    EXPECT_TRUE(media->unreliable.empty());

    mediaSink.state = 5;  // playback
    // A bare packet is no valid fragment. It produces no frame and no acknowledgement, which is
    // why exactly three are counted further down.
    feed(LivePacket(0x35, kClientCamera, 10));
    EXPECT_TRUE(log.Take().empty());
    // One block of two frames in two fragments, the second first.
    Bytes frameA = LivePacket(0x11, kClientCamera, 6);
    Bytes frameB = LivePacket(0x21, kClientCamera, 2);
    // In a block, 8 bytes stand before a frame, and the length in them includes those 8. Frame A
    // has 26 bytes and is stored with 34, frame B has 22 and is stored with 30, together 64.
    Bytes block = {0, uint8_t(frameA.size() + 8), 0, 0, 0, 0, 0, 0};
    block.insert(block.end(), frameA.begin(), frameA.end());
    block.insert(block.end(), {0, uint8_t(frameB.size() + 8), 0, 0, 0, 0, 0, 0});
    block.insert(block.end(), frameB.begin(), frameB.end());
    // The cut at byte 20 falls inside frame A, so neither fragment can deliver it alone.
    const Bytes first(block.begin(), block.begin() + 20);
    const Bytes second(block.begin() + 20, block.end());
    feed(ClientFragment(1, 2, 2, second));
    EXPECT_TRUE(log.Take().empty());
    feed(ClientFragment(0, 2, 1, first));
    EXPECT_EQ(log.Take(), (std::vector<std::string>{"MediaData(5,codec 2,0x0,6 bytes)",
                                                    "MediaData(5,codec 1,0x0,2 bytes)"}));
    feed(ClientFragment(0, 2, 1, first));  // a repeat is acknowledged again, not delivered
    EXPECT_TRUE(log.Take().empty());
    ASSERT_EQ(media->unreliable.size(), 3u);
    // Message 65 carries 1, the number just received and the last number up to which nothing is
    // missing. When 1 arrives before 0 there is no such number yet, shown as FFFFFFFF. Once 0
    // fills the gap it jumps to 1, and the repeat of 0 leaves it there.
    EXPECT_EQ(media->unreliable[0], Message(65, Hex("00000001 00000001 FFFFFFFF")));
    EXPECT_EQ(media->unreliable[1], Message(65, Hex("00000001 00000000 00000001")));
    EXPECT_EQ(media->unreliable[2], Message(65, Hex("00000001 00000000 00000001")));

    // Request 52 forgets the stream: numbering starts at 0 again.
    EXPECT_EQ(server->GetMSMedia()->Request52(handle, kClientCamera), 1);
    // Without the reset, number 0 would be taken for a repeat, as a few lines above, and no frame
    // would appear.
    feed(ClientFragment(0, 1, 1, Bytes(block.begin(), block.begin() + frameA.size() + 8)));
    EXPECT_EQ(log.Take(), std::vector<std::string>{"MediaData(5,codec 2,0x0,6 bytes)"});

    // A bad fragment is neither delivered nor acknowledged.
    const size_t acks = media->unreliable.size();
    // Part 3 of 2. The sequence number 1 is the one expected next, so the part number alone makes
    // it bad.
    Bytes bad = ClientFragment(1, 2, 3, Bytes(4, 0));
    feed(bad);
    EXPECT_EQ(media->unreliable.size(), acks);
}

// A server numbering its fragments from near the 32-bit end: the client delivers up to the last
// number, keeps the connection and treats what follows as repeats.
TEST_F(Client, PlaybackStreamReachesTheLastSequenceNumber) {
    mediaSink.state = 5;
    const Bytes frame = LivePacket(0x11, kClientCamera, 6);
    Bytes block = {0, uint8_t(frame.size() + 8), 0, 0, 0, 0, 0, 0};
    block.insert(block.end(), frame.begin(), frame.end());
    const Bytes first(block.begin(), block.begin() + 10);
    const Bytes second(block.begin() + 10, block.end());
    auto feed = [&](Bytes bytes) { imp->OnReceive(bytes.data(), static_cast<int>(bytes.size()), media); };
    // The counter has 64 bits because a 32-bit one could not exceed 0xFFFFFFFF, and the loop would
    // not end. The 5000 numbers alternate between the first and second part of a block.
    for (uint64_t s = 0xFFFFFFFFu - 4999; s <= 0xFFFFFFFFu; ++s) {
        const bool start = (s - (0xFFFFFFFFu - 4999)) % 2 == 0;
        feed(ClientFragment(uint32_t(s), 2, start ? 1 : 2, start ? first : second));
    }
    EXPECT_EQ(log.Take().size(), 2499u);
    EXPECT_EQ(media->unreliable.back(), Message(65, Hex("00000001 FFFFFFFF FFFFFFFF")));
    // Numbering does not wrap: 3 lies behind the last number and counts as old, so it is
    // acknowledged but not delivered. FFFFFFFF in the acknowledgement is a real number here,
    // unlike at the start of a stream, where it means that nothing has arrived in order.
    feed(ClientFragment(3, 1, 1, block));
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(media->unreliable.back(), Message(65, Hex("00000001 00000003 FFFFFFFF")));
    EXPECT_EQ(media->disconnects, 0);
}

// The camera is released from inside the delivery of its first frame, while the client is still
// working through the block. Delivery has to stop there: one logged call is expected, and the
// client must not touch the released camera's stream again.
TEST_F(Client, ASinkMayCloseTheCameraWhileHoldingAFrame) {
    mediaSink.state = 5;
    mediaSink.onMediaData = [&](uint32_t camera, const MediaFrameInfo&) { imp->ReleaseMedia(camera); };
    Bytes frame = LivePacket(0x11, kClientCamera, 6);
    Bytes block = {0, uint8_t(frame.size() + 8), 0, 0, 0, 0, 0, 0};
    block.insert(block.end(), frame.begin(), frame.end());
    block.insert(block.end(), block.begin(), block.end());
    Bytes fragment = ClientFragment(0, 1, 1, block);
    imp->OnReceive(fragment.data(), static_cast<int>(fragment.size()), media);
    EXPECT_EQ(log.Take().size(), 1u);
}

}  // namespace
