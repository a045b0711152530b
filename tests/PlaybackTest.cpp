// Record searches and playback of the synthetic recording through the media-server client.
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <memory>

#include "tests/PumpUntil.h"
#include "network/NetworkInterface.h"
#include "platform/winmsg.h"
#include "serverconn/MSMediaBodies.h"
#include "tests/SinkStubs.h"
#include "tools/simserver/SimRecord.h"
#include "tools/simserver/SimServer.h"

namespace {

using namespace e2e;

// Plays and searches a recording through a client logged in to an in-process simulated server with
// one camera. Two sinks keep what the client's callbacks deliver; each test sends a request, pumps
// messages until a sink field shows the answer, then checks the stored values. The fixture gives
// every client freshly reset sinks and waits for its login before a test goes on. Playback needs
// the media connection first, so the request for it is sent only once the connect result has
// arrived.
class SearchSink : public StubCommandSink {
public:
    std::vector<uint32_t> days;
    std::vector<uint8_t> hours, minutes;
    std::vector<MSRecordSpan> spans;
    void OnRecordDate(int32_t, int32_t status, uint32_t, uint32_t count, const uint32_t* d) override {
        // A failed status makes the range empty, so the vector stays empty and a wait for a
        // non-empty one does not end on a failed answer.
        days.assign(d, d + (status == 0 ? count : 0));
    }
    void OnRecordHour(int32_t, int32_t status, uint32_t, uint32_t, const uint8_t* h) override {
        // The answer has no count of its own: a good one is read as 24 flags, one for each hour of
        // the day.
        hours.assign(h, h + (status == 0 ? 24 : 0));
    }
    void OnRecordMinute(int32_t, int32_t status, uint32_t, uint32_t, uint32_t, const uint8_t* m) override {
        minutes.assign(m, m + (status == 0 ? 60 : 0));
    }
    void OnRecordTime(int32_t, int32_t status, uint32_t count, const MSRecordSpan* s) override {
        spans.assign(s, s + (status == 0 ? count : 0));
    }
};

class PlaybackSink : public StubMediaSink {
public:
    // -1 means that no answer has come yet. The tests wait for a value of 0 or more and then
    // expect 0, so a refusal ends the wait and fails the check.
    int connected = -1;
    int started = -1;
    bool finished = false;
    int video = 0;
    uint32_t firstSecond = 0;
    uint32_t lastSecond = 0;
    uint32_t width = 0;
    void OnMediaConnect(int32_t, uint32_t, int32_t result) override { connected = result; }
    void OnResponse51(int32_t, uint32_t, int32_t status) override { started = status; }
    void OnResponse97(int32_t, uint32_t, int32_t status) override { started = status; }
    void OnPlaybackFinish(int32_t, uint32_t) override { finished = true; }
    int32_t state = 4;  // playing a recording, extended form
    int32_t GetMediaState(int32_t, uint32_t) override { return state; }
    void OnMediaData(int32_t, uint32_t, const MediaFrameInfo* frame) override {
        // Frames of any other codec must not raise the count or set the seconds that the tests
        // compare.
        if (frame->codec != 2) {
            return;
        }
        // The count is read before it is raised, so only the first frame finds 0 and sets
        // firstSecond; later ones keep it.
        firstSecond = video++ == 0 ? frame->seconds : firstSecond;
        lastSecond = frame->seconds;
        // A frame without a size keeps the last known width, so the final check does not depend on
        // which frame came last.
        width = frame->width != 0 ? frame->width : width;
    }
};

class PlaybackTest : public ::testing::Test {
protected:
    void SetUp() override {
        NetworkInit();
        SimServer::SimOptions options;
        options.cameras = 1;
        m_sim = std::make_unique<SimServer::CSimServer>(options);
        std::string error;
        ASSERT_TRUE(m_sim->Start(error)) << error;
        // A fatal failure in here during SetUp keeps the test body from running.
        Open(0x80);
    }
    // A new client whose paths the policy allows (0x80 TCP, 0x100 UDP).
    void Open(uint32_t policy) {
        // The old client goes before the sinks are reset, since it was given their addresses. On
        // the call from SetUp there is none yet.
        if (m_server != nullptr) {
            DestroyMediaServer(m_server);
        }
        m_search = SearchSink{};
        // Values left from an earlier pass, such as connected = 0 or finished = true, would end
        // the next waits at once. This also puts state back to 4.
        m_media = PlaybackSink{};
        m_server = CreateMediaServer(&m_search, &m_media, nullptr, nullptr);
        MSServerRecord record;
        record.address = L"127.0.0.1";
        record.port = m_sim->Port();
        record.userName = L"admin";
        record.password = L"admin";
        m_handle = m_server->GetMSCommand()->Open(&record, 0, 0, policy);
        ASSERT_NE(m_handle, 0);
        ASSERT_TRUE(PumpUntil([&] { return m_search.login >= 0; }));
        ASSERT_EQ(m_search.login, 0);
    }
    void TearDown() override {
        // The client ends first, while its sinks and the server still exist; the network layer
        // closes last.
        DestroyMediaServer(m_server);
        m_sim.reset();
        NetworkFini();
    }

    SearchSink m_search;
    PlaybackSink m_media;
    std::unique_ptr<SimServer::CSimServer> m_sim;
    IMediaServer* m_server = nullptr;
    int32_t m_handle = 0;
    const uint32_t m_camera = SimServer::CSimServer::CameraId(1);
};

TEST_F(PlaybackTest, SearchesFindTheRecording) {
    IMSCommand* command = m_server->GetMSCommand();
    // The address of the single camera id serves as an array of one, matching the count of 1.
    ASSERT_NE(command->GetRecordTime(m_handle, 1, &m_camera), 0);
    ASSERT_TRUE(PumpUntil([&] { return !m_search.spans.empty(); }));
    const uint32_t begin = m_search.spans[0].first;
    EXPECT_EQ(m_search.spans[0].cameraId, m_camera);
    EXPECT_EQ(begin % 86400, 0u);
    // The span starts at a midnight and runs past the next one: with begin = 864000 the end must
    // lie above 950400. The checks below rest on this.
    EXPECT_GT(m_search.spans[0].second, begin + 86400);

    ASSERT_NE(command->GetRecordDate(m_handle, m_camera), 0);
    ASSERT_TRUE(PumpUntil([&] { return !m_search.days.empty(); }));
    // More than 24 hours from midnight touches two calendar days. This check is fatal because
    // days[0] is used in the next requests.
    ASSERT_EQ(m_search.days.size(), 2u);
    EXPECT_EQ(m_search.days[0], SimServer::DayNumber(begin));

    ASSERT_NE(command->GetRecordHour(m_handle, m_camera, m_search.days[0], 1), 0);
    ASSERT_TRUE(PumpUntil([&] { return !m_search.hours.empty(); }));
    // The first day is covered from midnight to midnight, so each of its hours is flagged, and
    // likewise each minute in the next search.
    EXPECT_EQ(m_search.hours, std::vector<uint8_t>(24, 1));

    ASSERT_NE(command->GetRecordMinute(m_handle, m_camera, m_search.days[0], 5, 1), 0);
    ASSERT_TRUE(PumpUntil([&] { return !m_search.minutes.empty(); }));
    EXPECT_EQ(m_search.minutes, std::vector<uint8_t>(60, 1));
}

TEST_F(PlaybackTest, RecordedMediaArrivesInFragmentsAndEnds) {
    for (const uint32_t policy : {0x80u, 0x100u}) {
        // Replaces the client from SetUp, in the first pass too, so both paths start from a new
        // login and empty sinks.
        Open(policy);
        IMSMedia* media = m_server->GetMSMedia();
        ASSERT_NE(media->CheckMedia(m_handle, m_camera, 2, 0), 0);
        ASSERT_TRUE(PumpUntil([&] { return m_media.connected >= 0; }));
        ASSERT_EQ(m_media.connected, 0);

        // One second from an hour into yesterday, the span's end its last second: about 25 frames,
        // then the end notice.
        const uint32_t from = SimServer::MakeRecording(SimServer::LocalSeconds(time(nullptr))).begin + 3600;
        MSPlayRequest play;
        play.word = 4;  // the extended form, whose media travels in fragments
        play.time1 = {from, 0};
        play.time2 = {from, 0};
        ASSERT_NE(media->Request50(m_handle, m_camera, &play, 0), 0);
        ASSERT_TRUE(PumpUntil([&] { return m_media.finished; })) << policy;
        // Still -1 if no response came, so this also proves that the request was answered.
        EXPECT_EQ(m_media.started, 0);
        // A little below the expected 25, to leave room for a few frames.
        EXPECT_GE(m_media.video, 22) << policy;
        EXPECT_EQ(m_media.firstSecond, from);
        // With the first second equal as well, playback neither began early nor ran past the
        // requested second.
        EXPECT_EQ(m_media.lastSecond, from);
        EXPECT_EQ(m_media.width, 352u);
    }
}

// The plain playback form (kind 2) comes as whole packets, as the client takes them in that state.
TEST_F(PlaybackTest, PlainPlaybackArrivesInWholePackets) {
    IMSMedia* media = m_server->GetMSMedia();
    // Set after SetUp, whose Open resets the sink to 4, and before the request, whose word below
    // has the same value.
    m_media.state = 2;
    ASSERT_NE(media->CheckMedia(m_handle, m_camera, 2, 0), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_media.connected >= 0; }));
    const uint32_t from = SimServer::MakeRecording(SimServer::LocalSeconds(time(nullptr))).begin + 7200;
    MSPlayRequest play;
    play.word = 2;
    play.time1 = {from, 0};
    play.time2 = {from, 0};
    ASSERT_NE(media->Request50(m_handle, m_camera, &play, 0), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_media.finished; }));
    EXPECT_GE(m_media.video, 22);
    EXPECT_EQ(m_media.firstSecond, from);
}

}  // namespace
