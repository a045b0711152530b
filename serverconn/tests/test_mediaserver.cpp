/*
 * Exercises three pieces of the server connection code against fakes: the joining of split
 * messages, the facade that maps integer handles to implementations, and the per-thread count of
 * network users. The joining tests feed parts to a compose object and compare what reaches a
 * recording sink and how many parts stay stored. The facade tests open fake implementations
 * through a factory, call the public interfaces by handle, and read a log that outlives the fakes.
 * Connect events travel from the facade to a command sink that calls Close from inside the event,
 * so the order of dropping a handle and reporting it becomes visible.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "serverconn/MediaServerCompose.h"
#include "serverconn/MediaServerFacade.h"
#include "serverconn/NetworkUse.h"
#include "serverconn/tests/FakeConnection.h"
#include "serverconn/tests/TestBytes.h"

using namespace ServerConn;

namespace {

// ---- reassembly ----------------------------------------------------------------------------

struct Delivered {
    uint8_t command;
    uint16_t part;
    Bytes body;
    // Compared by address to see which connection a message was credited to; it is not
    // dereferenced.
    INetConnection* connection;
};

class ComposeSink : public IMediaServerComposeSink {
public:
    void OnMessage(const MSCommandHeader& header, const uint8_t* body, int32_t length,
                   INetConnection* connection) override {
        // The body is copied, so the checks made after Input has returned do not depend on how
        // long the caller's buffer lives.
        got.push_back({header.command, header.part, Bytes(body, body + length), connection});
    }
    std::vector<Delivered> got;
};

struct PartIn {
    uint8_t command;
    uint16_t total;
    uint16_t part;
    int connection;  // index into two fake connections
    Bytes body;
};

// Table of part sequences for one compose object. Delivery is triggered by the part whose number
// equals the total: 2, 1, 3 of 3 still gives the body in number order. With part two lost, parts 1
// and 3 of 3 deliver nothing and leave one part stored, not two, so an incomplete message gets no
// later chance through its final part.
TEST(MediaServerCompose, JoinsPartsAndDropsIncompleteMessages) {
    FakeConnection conns[2];
    struct Case {
        const char* name;
        std::vector<PartIn> parts;
        // An empty list means that the sequence must deliver nothing at all.
        std::vector<Bytes> delivered;  // bodies of the messages delivered, in order
        // Shows whether old parts were purged. In "single clears split" the single piece removes
        // part 1, part 2 is then stored anew, and part 3 finds the message incomplete, which
        // leaves 1.
        size_t stored;                 // parts left stored
    } cases[] = {
        {"single piece", {{17, 1, 1, 0, {1, 2}}}, {{1, 2}}, 0},
        {"zero total", {{17, 0, 0, 0, {9}}}, {{9}}, 0},
        {"three in order",
         {{17, 3, 1, 0, {1}}, {17, 3, 2, 0, {2}}, {17, 3, 3, 0, {3, 4}}},
         {{1, 2, 3, 4}},
         0},
        {"three out of order", {{17, 3, 2, 0, {2}}, {17, 3, 1, 0, {1}}, {17, 3, 3, 0, {3}}}, {{1, 2, 3}}, 0},
        {"part two lost", {{17, 3, 1, 0, {1}}, {17, 3, 3, 0, {3}}}, {}, 1},
        {"repeat replaces", {{17, 2, 1, 0, {1}}, {17, 2, 1, 0, {7}}, {17, 2, 2, 0, {2}}}, {{7, 2}}, 0},
        {"single clears split",
         {{17, 3, 1, 0, {1}}, {25, 1, 1, 0, {5}}, {17, 3, 2, 0, {2}}, {17, 3, 3, 0, {3}}},
         {{5}},
         1},
        {"other command purges", {{17, 3, 1, 0, {1}}, {19, 2, 1, 0, {8}}, {19, 2, 2, 0, {9}}}, {{8, 9}}, 0},
        {"other connection purges", {{17, 2, 1, 0, {1}}, {17, 2, 1, 1, {4}}, {17, 2, 2, 0, {2}}}, {}, 0},
    };
    for (const Case& c : cases) {
        ComposeSink sink;
        // A new object for each case, because some cases end with a part still stored and it would
        // count against the next one.
        CMediaServerCompose compose;
        compose.SetSink(&sink);
        for (const PartIn& p : c.parts) {
            MSCommandHeader header;
            BuildMSCommandHeader(header, p.command, 0, p.total, p.part);
            // Input answers 0 for the repeated, purging and incomplete parts too, so a lost
            // message shows up in the sink and the stored count, not in this return value.
            EXPECT_EQ(compose.Input(header, p.body.data(), static_cast<int32_t>(p.body.size()),
                                    &conns[p.connection]),
                      0);
        }
        // Must stop the test on a mismatch, since the loop below indexes the sink's list by the
        // expected count.
        ASSERT_EQ(sink.got.size(), c.delivered.size()) << c.name;
        for (size_t i = 0; i < c.delivered.size(); ++i) {
            EXPECT_EQ(sink.got[i].body, c.delivered[i]) << c.name;
        }
        EXPECT_EQ(compose.StoredParts(), c.stored) << c.name;
    }
}

// Covers three things with one compose object: which header and connection accompany a joined
// message, the limit on stored bytes, and input with no sink set. The sections share state, so
// their order matters: the last one starts with whatever the limit test left stored.
TEST(MediaServerCompose, DeliversTheLastHeaderAndCapsWhatAPeerCanMakeUsHold) {
    ComposeSink sink;
    CMediaServerCompose compose;
    compose.SetSink(&sink);
    FakeConnection conn;
    MSCommandHeader header;
    BuildMSCommandHeader(header, 17, 0, 2, 1);
    const Bytes chunk(1024 * 1024, 0xAB);
    compose.Input(header, chunk.data(), static_cast<int32_t>(chunk.size()), &conn);
    BuildMSCommandHeader(header, 17, 7, 2, 2);
    // Only the first 10 bytes of the chunk are passed, so the two parts differ in length and the
    // joined body must be 1,048,576 + 10 = 1,048,586 bytes.
    compose.Input(header, chunk.data(), 10, &conn);
    ASSERT_EQ(sink.got.size(), 1u);
    // The header handed over is that of the part that completed the message, hence part 2 and not
    // part 1.
    EXPECT_EQ(sink.got[0].part, 2);
    EXPECT_EQ(sink.got[0].body.size(), chunk.size() + 10);
    EXPECT_EQ(sink.got[0].connection, &conn);

    // A server announcing 65,535 parts of a megabyte each gets nowhere near that in memory.
    sink.got.clear();
    for (uint16_t part = 1; part <= 40; ++part) {
        // The total stays at 65,535 while the numbers stop at 40, so the completing part never
        // comes and nothing may be delivered.
        BuildMSCommandHeader(header, 17, 0, 0xFFFF, part);
        compose.Input(header, chunk.data(), static_cast<int32_t>(chunk.size()), &conn);
        // Checked after each part rather than once at the end, so a brief overshoot would be
        // caught as well. All parts here have the same size, which makes count times size the
        // exact number of bytes held.
        EXPECT_LE(compose.StoredParts() * chunk.size(), CMediaServerCompose::kMaxMessageBytes);
    }
    EXPECT_TRUE(sink.got.empty());

    // Without a sink whole messages are dropped, and stored parts still go.
    compose.SetSink(nullptr);
    BuildMSCommandHeader(header, 17, 0, 1, 1);
    compose.Input(header, chunk.data(), 1, &conn);
    EXPECT_EQ(compose.StoredParts(), 0u);
}

// Guards the cost of Input for the largest total a 16-bit field can hold. The time limit is taken
// from a plain map-and-join pass on the same machine, so it scales with the machine's speed
// instead of being a fixed figure.
TEST(MediaServerCompose, AMessageOfEveryPossiblePartCostsAboutOnePassOverItsParts) {
    constexpr uint16_t kTotal = 0xFFFF;
    FakeConnection conn;
    // One extra element lets the part number, which starts at 1, serve as the index; element 0
    // stays unused.
    std::vector<MSCommandHeader> headers(kTotal + 1u);
    // The counter is wider than the part number on purpose: a 16-bit one would wrap from 65,535 to
    // 0 and the loop would never end.
    for (uint32_t part = 1; part <= kTotal; ++part) {
        BuildMSCommandHeader(headers[part], 17, 0, kTotal, static_cast<uint16_t>(part));
    }
    const Bytes body{1, 2, 3, 4};
    using Clock = std::chrono::steady_clock;

    // The plain pass: the same parts kept by number and joined once.
    const Clock::time_point plainStart = Clock::now();
    std::map<uint16_t, Bytes> kept;
    // Stops one short of the total, because the final part completes the message and need not be
    // kept first.
    for (uint32_t part = 1; part < kTotal; ++part) {
        kept[headers[part].part] = body;
    }
    Bytes joined;
    for (const auto& [number, bytes] : kept) {
        joined.insert(joined.end(), bytes.begin(), bytes.end());
    }
    const Clock::duration plain = Clock::now() - plainStart;

    ComposeSink sink;
    CMediaServerCompose compose;
    compose.SetSink(&sink);
    const Clock::time_point start = Clock::now();
    for (uint32_t part = 1; part <= kTotal; ++part) {
        compose.Input(headers[part], body.data(), static_cast<int32_t>(body.size()), &conn);
    }
    const Clock::duration took = Clock::now() - start;
    ASSERT_EQ(sink.got.size(), 1u);
    // The plain pass left out the final part, so its size is added back: 65,534 * 4 + 4 = 262,140
    // bytes.
    EXPECT_EQ(sink.got[0].body.size(), joined.size() + body.size());
    // Generous against a loaded machine; a walk over the stored parts per part takes minutes.
    EXPECT_LT(took, 50 * plain + std::chrono::milliseconds(500));
}

// ---- facades -------------------------------------------------------------------------------

struct ImpLog {
    // Lives outside the fakes, so calls and deletions can still be read after the facade has
    // deleted the object that made them.
    std::vector<std::string> calls;
    int deleted = 0;
};

// Answers true to everything and records which operation it was asked for.
class FakeImp : public CMediaServerImp {
public:
    // The block goes to the base class and also into a public member, which lets tests inspect
    // what the facade filled in and lets the fake report back through the sink in it.
    FakeImp(const MSImpBlock& block, ImpLog* log) : CMediaServerImp(block), block(block), m_log(log) {}
    ~FakeImp() override { ++m_log->deleted; }

    void OnConnect(int, INetConnection*) override {}
    uint8_t GetLoginKind() override { return 2; }
    int32_t GetExtraValue() override { return 0; }
    void OnResponse38(uint32_t, int32_t) override {}
    std::wstring GetUserName() override { return L"user"; }
    std::wstring GetPassword() override { return L"pw"; }

    // This value and the two below differ from what an unknown handle gives (0, 0xFFFF and 0), so
    // a test can tell a forwarded answer from a default.
    int32_t GetConnectMode() override { return 1; }
    uint16_t GetProtocolVersion() override { return 5; }
    int32_t GetUserType() override { return 2; }
    const ConnAddressInfo* GetPeerAddress() override { return nullptr; }
    const ConnAddressInfo* GetLocalAddress() override { return nullptr; }
    bool SetPassword(const wchar_t*) override { return Note("SetPassword"); }
    bool GetCameraList() override {
        // Recorded before the report below, because m_log is a member and may not be read once the
        // object is gone.
        Note("GetCameraList");
        if (failLoginOnRequest) {
            // Reported as the last action: the facade deletes this object inside the call.
            block.connectSink->OnLogin(block.handle, 4);
        }
        // Touches no member, which is what makes returning from an already deleted object possible
        // here.
        return true;
    }
    bool GetCameraQuality(uint32_t) override { return Note("GetCameraQuality"); }
    bool GetRecordQuality(uint32_t) override { return Note("GetRecordQuality"); }
    bool GetRecordTime(uint32_t, const uint32_t*) override { return Note("GetRecordTime"); }
    bool GetRecordDate(uint32_t) override { return Note("GetRecordDate"); }
    bool GetRecordHour(uint32_t, uint32_t, uint32_t) override { return Note("GetRecordHour"); }
    bool GetRecordMinute(uint32_t, uint32_t, uint32_t, uint32_t) override { return Note("GetRecordMinute"); }
    bool Request102(uint32_t) override { return Note("Request102"); }
    bool GetCameraMSExInfo(uint32_t, const uint32_t*) override { return Note("GetCameraMSExInfo"); }
    bool Request106(uint32_t) override { return Note("Request106"); }
    bool Request43(uint32_t, const MSWordPair*) override { return Note("Request43"); }
    bool UpdateImage(uint32_t, uint32_t, const MSImageUpdateRequest*) override { return Note("UpdateImage"); }
    bool SetPresetSchedule(uint32_t, const MSPresetSchedule*) override { return Note("SetPresetSchedule"); }
    bool GetDeviceInfo() override { return Note("GetDeviceInfo"); }
    bool GetCameraDebugInfo(uint32_t) override { return Note("GetCameraDebugInfo"); }
    const ConnAddressInfo* GetMediaPeerAddress(uint32_t) override { return nullptr; }
    const ConnAddressInfo* GetMediaLocalAddress(uint32_t) override { return nullptr; }
    bool OpenMedia(uint32_t, int32_t, uint8_t) override { return Note("OpenMedia"); }
    bool CloseMedia(uint32_t) override { return Note("CloseMedia"); }
    bool Request50(uint32_t, const MSPlayRequest*, uint8_t) override { return Note("Request50"); }
    bool Request96(uint32_t, const MSPlayRequest*, const MSTime*, uint8_t) override {
        return Note("Request96");
    }
    bool Request98(uint32_t, const uint32_t*) override { return Note("Request98"); }
    bool Request52(uint32_t) override { return Note("Request52"); }
    bool Request54(uint32_t) override { return Note("Request54"); }
    bool Request56(uint32_t) override { return Note("Request56"); }
    bool Request66(uint32_t) override { return Note("Request66"); }
    bool Request58(uint32_t, uint32_t) override { return Note("Request58"); }
    bool Request110(uint32_t, uint32_t) override { return Note("Request110"); }
    bool Request60(uint32_t, uint32_t) override { return Note("Request60"); }
    bool Request62(uint32_t, uint32_t) override { return Note("Request62"); }
    bool Request108(uint32_t, uint32_t) override { return Note("Request108"); }
    bool Request68(uint32_t, uint32_t) override { return Note("Request68"); }
    bool SendShortCommand(uint32_t, const uint8_t*, int32_t) override { return Note("SendShortCommand"); }
    bool Request48(uint32_t, uint32_t) override { return Note("Request48"); }
    // The one operation that looks at the answer switch. When it is false the && stops before
    // Note, so the call is refused and also leaves no entry in the log.
    bool Request69(uint32_t, uint8_t) override { return answer && Note("Request69"); }

    MSImpBlock block;
    bool answer = true;
    bool failLoginOnRequest = false;

private:
    // Returns true so that an operation can record itself and succeed in one expression.
    bool Note(const char* name) {
        m_log->calls.push_back(name);
        return true;
    }
    ImpLog* m_log;
};

// A command sink that records the connect events and what Close answered inside them.
class CommandSink : public IMSCommandSink {
public:
    // The three connect events share one recorder; the other callbacks are empty because the tests
    // do not trigger or check them.
    void OnConnect(int32_t handle, int32_t result) override { Event("connect", handle, result); }
    void OnLogin(int32_t handle, int32_t result) override { Event("login", handle, result); }
    void OnDisconnect(int32_t handle, int32_t reason) override { Event("disconnect", handle, reason); }
    void OnServerFlags(int32_t, int32_t, const uint32_t*) override {}
    void OnCameraList(int32_t, int32_t, uint32_t, const MSGroupRecord*, uint32_t, const MSCameraRecord*,
                      const MSCameraDetail*) override {}
    void OnCameraQuality(int32_t, int32_t, uint32_t, const MSCameraStatus*) override {}
    void OnRecordQuality(int32_t, int32_t, uint32_t, const MSRecordQuality*) override {}
    void OnRecordTime(int32_t, int32_t, uint32_t, const MSRecordSpan*) override {}
    void OnRecordDate(int32_t, int32_t, uint32_t, uint32_t, const uint32_t*) override {}
    void OnRecordHour(int32_t, int32_t, uint32_t, uint32_t, const uint8_t*) override {}
    void OnRecordMinute(int32_t, int32_t, uint32_t, uint32_t, uint32_t, const uint8_t*) override {}
    void OnResponse103(int32_t, int32_t) override {}
    void OnAlarmMemo(int32_t, const MSAlarmMemo*) override {}
    void OnNotice35(int32_t, const MSTextNotice*) override {}
    void OnResponse107(int32_t, int32_t) override {}
    void OnResponse44(int32_t, int32_t, uint32_t, const MSWordPair*) override {}
    void OnLogItem(int32_t, uint32_t, const MSLogItem*) override {}
    void OnCameraMSExInfo(int32_t, int32_t, uint32_t, const MSCameraExInfo*) override {}
    void OnUpdateImage(int32_t, int32_t, uint32_t, uint32_t, uint8_t) override {}
    void OnPresetSchedule(int32_t, uint32_t, int32_t, const MSPresetSchedule*) override {}
    void OnAnalyzeResult(int32_t, const MSWordPair*) override {}
    void OnDeviceInfo(int32_t, int32_t, const MSDeviceInfo*) override {}
    void OnDeviceAlarm(int32_t, int32_t, const MSDeviceAlarm*) override {}
    void OnCameraDebugInfo(int32_t, int32_t, uint32_t, const char*) override {}

    struct Seen {
        std::string what;
        int32_t handle;
        int32_t value;
        // 1 means the handle was still open when the event arrived, 0 that the facade had already
        // dropped it.
        int32_t closeAnswer;  // what Close answered for the handle inside the event
    };
    std::vector<Seen> seen;
    // Must be set before the first connect event, as Event uses it without a check. The fixture's
    // SetUp does this.
    IMediaServer* server = nullptr;

private:
    void Event(const char* what, int32_t handle, int32_t value) {
        // Close runs before the entry is added, since its result is part of the entry. It also
        // calls back into the facade from within the facade's own notification, so the facade has
        // to tolerate the handle vanishing at that point.
        seen.push_back({what, handle, value, server->GetMSCommand()->Close(handle)});
    }
};

// Gives each test a live server with the recording command sink and no media sink. Tests work
// through the public interface where they can and use the concrete facade for opening fakes,
// finding them and raising connect events.
class MediaServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = CreateMediaServer(&commandSink, nullptr, nullptr, nullptr);
        ASSERT_NE(server, nullptr);
        commandSink.server = server;
        // OpenImp, FindImp and the connect events are called on the concrete class, hence the
        // cast.
        facade = dynamic_cast<CMediaServer*>(server);
        ASSERT_NE(facade, nullptr);
    }
    // Expects a live server, so a test that destroys its own must put a new one in its place.
    // Destroying it here also removes implementations still open while the log they write to
    // exists.
    void TearDown() override { EXPECT_TRUE(DestroyMediaServer(server)); }

    // Opens a fake and returns its handle. The facade owns the object; the pointer passed out
    // through made is borrowed and dangles once the handle is closed or dropped.
    int32_t Open(FakeImp** made = nullptr) {
        return facade->OpenImp([&](const MSImpBlock& block) {
            auto* imp = new FakeImp(block, &log);
            if (made != nullptr) {
                *made = imp;
            }
            return imp;
        });
    }

    CommandSink commandSink;
    IMediaServer* server = nullptr;
    CMediaServer* facade = nullptr;
    ImpLog log;
};

// A number is used up even when opening fails. Handle 1 opens, the throwing factory consumes 2,
// the one returning null consumes 3, and the next success gets 4.
TEST_F(MediaServerTest, HandlesAreNeverGivenTwice) {
    EXPECT_EQ(Open(), 1);
    // The return type is spelled out because a lambda that just throws would be deduced as
    // returning void. The exception must end inside OpenImp and come out as handle 0.
    EXPECT_EQ(facade->OpenImp([](const MSImpBlock&) -> CMediaServerImp* { throw ipzero_exception(); }), 0);
    EXPECT_EQ(facade->OpenImp([](const MSImpBlock&) -> CMediaServerImp* { return nullptr; }), 0);
    FakeImp* imp = nullptr;
    EXPECT_EQ(Open(&imp), 4);
    EXPECT_EQ(imp->block.handle, 4);
    EXPECT_EQ(imp->block.facade, facade);
    EXPECT_EQ(imp->block.connectSink, static_cast<IServerConnectSink*>(facade));
    EXPECT_EQ(imp->block.commandSink, &commandSink);
    EXPECT_EQ(imp->block.mediaSink, nullptr);
    EXPECT_EQ(server->GetMSCommand()->Close(4), 1);
    EXPECT_EQ(server->GetMSCommand()->Close(4), 0);
    // One deletion although Close was called twice; handle 1 is still open and is left to
    // TearDown.
    EXPECT_EQ(log.deleted, 1);
    // Closing 4 does not free its number, so a caller holding the old handle cannot reach a newer
    // connection by mistake.
    EXPECT_EQ(Open(), 5);
}

TEST_F(MediaServerTest, UnknownHandlesAnswerTheirDefaults) {
    IMSCommand* command = server->GetMSCommand();
    IMSMedia* media = server->GetMSMedia();
    // The protocol version is the exception among the defaults: it answers 0xFFFF, while the other
    // numeric queries here answer 0.
    EXPECT_EQ(command->GetProtocolVersion(9), 0xFFFF);
    EXPECT_EQ(command->GetUserType(9), 0);
    EXPECT_EQ(command->GetConnectMode(9), 0);
    EXPECT_EQ(command->GetPeerAddress(9), nullptr);
    EXPECT_EQ(command->GetCameraList(9), 0);
    EXPECT_EQ(command->Close(9), 0);
    EXPECT_EQ(media->GetPeerAddress(9, 1), nullptr);
    EXPECT_EQ(media->Request52(9, 1), 0);
    EXPECT_EQ(command->GetSink(), &commandSink);
    EXPECT_EQ(media->GetSink(), nullptr);
    EXPECT_NE(server->GetMSOnlineCmd(), nullptr);
    EXPECT_NE(server->GetMSIntraCmd(), nullptr);
    EXPECT_FALSE(server->GetMSOnlineCmd()->Command32(9, 1));
    EXPECT_FALSE(server->GetMSIntraCmd()->QueryMailInfo(9, 1));
}

// Checks that each listed interface call reaches exactly one operation of the implementation. Some
// public names differ from the operation behind them: SetExtraText ends in SetPassword, CheckMedia
// in OpenMedia, CheckMedia2 in CloseMedia, and Request50Ex shares Request50.
TEST_F(MediaServerTest, OperationsForwardByHandle) {
    FakeImp* imp = nullptr;
    const int32_t h = Open(&imp);
    IMSCommand* c = server->GetMSCommand();
    IMSMedia* m = server->GetMSMedia();
    const uint8_t data[2] = {1, 2};
    struct Case {
        const char* expected;
        std::function<int32_t()> call;
    } cases[] = {
        {"SetPassword", [&] { return c->SetExtraText(h, L"pw"); }},
        {"GetCameraList", [&] { return c->GetCameraList(h); }},
        {"GetCameraQuality", [&] { return c->GetCameraQuality(h, 1); }},
        {"GetRecordQuality", [&] { return c->GetRecordQuality(h, 1); }},
        {"GetRecordTime", [&] { return c->GetRecordTime(h, 0, nullptr); }},
        {"GetRecordDate", [&] { return c->GetRecordDate(h, 1); }},
        {"GetRecordHour", [&] { return c->GetRecordHour(h, 1, 2, 1); }},
        {"GetRecordMinute", [&] { return c->GetRecordMinute(h, 1, 2, 3, 4); }},
        {"Request102", [&] { return c->Request102(h, 1); }},
        {"GetCameraMSExInfo", [&] { return c->GetCameraMSExInfo(h, 0, nullptr); }},
        {"Request106", [&] { return c->Request106(h, 1); }},
        {"Request43", [&] { return c->Request43(h, 0, nullptr); }},
        {"UpdateImage", [&] { return c->UpdateImage(h, 1, 2, nullptr); }},
        {"SetPresetSchedule", [&] { return c->SetPresetSchedule(h, 1, nullptr); }},
        {"GetDeviceInfo", [&] { return c->GetDeviceInfo(h); }},
        {"GetCameraDebugInfo", [&] { return c->GetCameraDebugInfo(h, 1); }},
        {"OpenMedia", [&] { return m->CheckMedia(h, 1, 1, 0); }},
        {"CloseMedia", [&] { return m->CheckMedia2(h, 1); }},
        {"Request50", [&] { return m->Request50(h, 1, nullptr, 0); }},
        {"Request50", [&] { return m->Request50Ex(h, 1, nullptr, 0); }},
        {"Request96", [&] { return m->Request96(h, 1, nullptr, nullptr, 0); }},
        {"Request98", [&] { return m->Request98(h, 1, nullptr); }},
        {"Request52", [&] { return m->Request52(h, 1); }},
        {"Request54", [&] { return m->Request54(h, 1); }},
        {"Request56", [&] { return m->Request56(h, 1); }},
        {"Request66", [&] { return m->Request66(h, 1); }},
        {"Request58", [&] { return m->Request58(h, 1, 1); }},
        {"Request110", [&] { return m->Request110(h, 1, 1); }},
        {"Request60", [&] { return m->Request60(h, 1, 1); }},
        {"Request62", [&] { return m->Request62(h, 1, 1); }},
        {"Request108", [&] { return m->Request108(h, 1, 1); }},
        {"Request68", [&] { return m->Request68(h, 1, 1); }},
        {"SendShortCommand", [&] { return m->SendShortCommand(h, 1, data, 2); }},
        {"Request48", [&] { return m->Request48(h, 1, 1); }},
        {"Request69", [&] { return m->Request69(h, 1, 1); }},
    };
    for (const Case& k : cases) {
        // Without this the count of one below would fail from the second entry on.
        log.calls.clear();
        EXPECT_EQ(k.call(), 1) << k.expected;
        ASSERT_EQ(log.calls.size(), 1u) << k.expected;
        EXPECT_EQ(log.calls[0], k.expected);
    }
    // Shows that the result is the implementation's own answer turned into 1 or 0, not merely a
    // sign that the handle was found.
    imp->answer = false;
    EXPECT_EQ(m->Request69(h, 1, 1), 0);
    EXPECT_EQ(c->GetProtocolVersion(h), 5);
    EXPECT_EQ(c->GetUserType(h), 2);
    EXPECT_EQ(c->GetConnectMode(h), 1);
}

// Connect and login keep the handle for result 0 and drop it for any other value tried here; a
// disconnect drops it even with 0. The drop must come before the sink is told, otherwise its Close
// would answer 1.
TEST_F(MediaServerTest, ConnectEventsDropFailedHandlesBeforeTheSinkHears) {
    struct Case {
        const char* event;
        int32_t value;
        bool dropped;
    } cases[] = {
        {"connect", 0, false}, {"connect", 1, true},    {"login", 0, false},
        {"login", 3, true},    {"disconnect", 0, true},
    };
    for (const Case& c : cases) {
        commandSink.seen.clear();
        log.deleted = 0;
        const int32_t h = Open();
        // Made a std::string so that the comparisons below look at the text and not at pointers.
        const std::string event = c.event;
        if (event == "connect") {
            facade->OnConnect(h, c.value);
        } else if (event == "login") {
            facade->OnLogin(h, c.value);
        } else {
            facade->OnDisconnect(h, c.value);
        }
        ASSERT_EQ(commandSink.seen.size(), 1u) << c.event;
        EXPECT_EQ(commandSink.seen[0].what, event);
        EXPECT_EQ(commandSink.seen[0].handle, h);
        EXPECT_EQ(commandSink.seen[0].value, c.value);
        // The sink closes the handle: that gives 0 for one already dropped, 1 for one still open.
        EXPECT_EQ(commandSink.seen[0].closeAnswer, c.dropped ? 0 : 1) << c.event << c.value;
        // Holds on both paths: the facade deletes a dropped implementation itself, and for a kept
        // one the sink's Close does it. No handle is left over for the next round.
        EXPECT_EQ(log.deleted, 1);
    }
}

// The request reaches the fake, which reports login result 4; the facade drops the handle, deletes
// the fake and tells the sink, and then control returns through the deleted object. For this to
// work the facade may do no more than pass on the returned value after the call.
TEST_F(MediaServerTest, AnImplementationMayBeDeletedByItsOwnReport) {
    FakeImp* imp = nullptr;
    const int32_t h = Open(&imp);
    imp->failLoginOnRequest = true;
    commandSink.server = server;
    // From here on imp dangles, so the checks go through the log and the handle.
    EXPECT_EQ(server->GetMSCommand()->GetCameraList(h), 1);
    EXPECT_EQ(log.deleted, 1);
    EXPECT_EQ(facade->FindImp(h), nullptr);
}

TEST_F(MediaServerTest, DestroyDeletesOpenImplementationsAndRefusesForeignObjects) {
    Open();
    Open();
    // Implements the interface without being the facade's class. It sits on the stack, so a
    // destroy function that deleted it instead of refusing would be undefined behaviour.
    class Foreign : public IMediaServer {
    public:
        IMSCommand* GetMSCommand() override { return nullptr; }
        const IMSCommand* GetMSCommand() const override { return nullptr; }
        IMSMedia* GetMSMedia() override { return nullptr; }
        const IMSMedia* GetMSMedia() const override { return nullptr; }
        IMSOnlineCmd* GetMSOnlineCmd() override { return nullptr; }
        const IMSOnlineCmd* GetMSOnlineCmd() const override { return nullptr; }
        IMSIntraCmd* GetMSIntraCmd() override { return nullptr; }
        const IMSIntraCmd* GetMSIntraCmd() const override { return nullptr; }
    } foreign;
    EXPECT_FALSE(DestroyMediaServer(&foreign));
    EXPECT_TRUE(DestroyMediaServer(server));
    EXPECT_EQ(log.deleted, 2);
    // Replaces the destroyed server so that TearDown has one to destroy. commandSink still points
    // to the old server, which does no harm because the new one is created without that sink.
    server = CreateMediaServer(nullptr, nullptr, nullptr, nullptr);
    facade = dynamic_cast<CMediaServer*>(server);
    // Without a command sink the connect events are only bookkeeping.
    const int32_t h = Open();
    facade->OnConnect(h, 5);
    // Result 5 is a failure, so the handle is dropped even though nobody is there to be told.
    EXPECT_EQ(facade->FindImp(h), nullptr);
}

// ---- network use count ---------------------------------------------------------------------

// NetworkInit answers 1 on a thread where networking is already up, which shows who started it.
TEST(NetworkUse, FirstUserStartsAndLastUserStops) {
    // Probe that leaves the state as it found it: NetworkFini balances its own NetworkInit, so it
    // can be called between any two steps.
    auto started = [] {
        const bool up = NetworkInit() == 1;
        NetworkFini();
        return up;
    };
    // Relies on earlier tests on this thread having returned their network use; the fixture does
    // so by destroying its server.
    EXPECT_FALSE(started());
    NetworkThreadAddRef();
    NetworkThreadAddRef();
    EXPECT_TRUE(started());
    NetworkThreadRelease();
    // Two references minus one release leaves one, so networking must still be up; the next
    // release takes it to zero.
    EXPECT_TRUE(started());
    NetworkThreadRelease();
    EXPECT_FALSE(started());
    NetworkThreadRelease();  // no count left on this thread: nothing happens
    EXPECT_FALSE(started());

    // Each thread counts on its own.
    NetworkThreadAddRef();
    // Both flags start at the opposite of the expected value, so a thread that failed to set them
    // would fail the checks.
    bool otherStarted = true;
    bool otherUp = false;
    std::thread other([&] {
        otherStarted = started();
        NetworkThreadAddRef();
        otherUp = started();
        NetworkThreadRelease();
    });
    // The join has to come before the flags are read, as the other thread writes them without a
    // lock.
    other.join();
    EXPECT_FALSE(otherStarted);
    EXPECT_TRUE(otherUp);
    // The release on the other thread must not have used up the reference held by this one.
    EXPECT_TRUE(started());
    NetworkThreadRelease();

    const IMediaServer* server = CreateMediaServer(nullptr, nullptr, nullptr, nullptr);
    // A live server holds a network reference on the thread that created it. Since counts are per
    // thread, it is destroyed on that same thread here, which brings the count back to zero.
    EXPECT_TRUE(started());
    DestroyMediaServer(const_cast<IMediaServer*>(server));
    EXPECT_FALSE(started());
}

}  // namespace
