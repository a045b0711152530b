// Remote playback media: streams started, moved and stepped on the media manager, buffer-type
// restarts, the events passed on, and the shared open count.
#include <gtest/gtest.h>

#include "app/model/playback/PlayBackInitMan.h"
#include "app/model/playback/tests/PlaybackFixture.h"
#include "platform/byteorder.h"

namespace playback_test {
namespace {

// The expected strings below spell this id out as 7, so the two have to change together.
constexpr uint32_t kKernelCamera = 7;

// The log prints seconds and microseconds with a dot between them and no padding: At(300, 5) reads
// 300.5 and means five microseconds, not half a second.
TimeValue At(uint32_t seconds, int32_t micros = 0) {
    TimeValue t;
    t.seconds = seconds;
    t.extra = micros;
    return t;
}

// Calls of all six interfaces land in one vector, so their order can be checked too. The frame's
// time is copied out separately because the frame is only lent for the call.
struct EventLog : IPBResetBufferSink,
                  IPBMediaDataSink,
                  IPBSearchDateSink,
                  IPBSearchHourSink,
                  IPBSearchMinuSink,
                  IPBFinishSink {
    std::vector<std::string> lines;
    TimeValue lastFrameTime;
    void OnPBResetBuffer(uint32_t c, uint32_t size) override {
        lines.push_back("Reset:" + std::to_string(c) + ":" + std::to_string(size));
    }
    void OnPBMediaData(uint32_t c, const MediaFrame* f) override {
        lines.push_back("Data:" + std::to_string(c) + ":" + std::to_string(f->type));
        lastFrameTime = f->time;
    }
    void OnPBSearchDate(uint32_t c, const uint32_t*, uint32_t n) override {
        lines.push_back("Date:" + std::to_string(c) + ":" + std::to_string(n));
    }
    void OnPBSearchHour(uint32_t c, uint32_t d, const uint8_t*) override {
        lines.push_back("Hour:" + std::to_string(c) + ":" + std::to_string(d));
    }
    void OnPBSearchMinu(uint32_t c, uint32_t d, uint32_t h, const uint8_t*) override {
        lines.push_back("Minu:" + std::to_string(c) + ":" + std::to_string(d) + ":" + std::to_string(h));
    }
    void OnPBFinish(uint32_t c) override { lines.push_back("Finish:" + std::to_string(c)); }
};

class PBMediaKernelTest : public PlaybackTest {
protected:
    // The camera is known to the video state but not opened here. Tests that expect events must
    // call OpenMedia first, since the kernel drops those of cameras that are not open.
    void SetUp() override {
        PlaybackTest::SetUp();
        videoState->AddCamera(kKernelCamera);
        kernel->Register(static_cast<IPBResetBufferSink*>(&events));
        kernel->Register(static_cast<IPBMediaDataSink*>(&events));
        kernel->Register(static_cast<IPBSearchDateSink*>(&events));
        kernel->Register(static_cast<IPBSearchHourSink*>(&events));
        kernel->Register(static_cast<IPBSearchMinuSink*>(&events));
        kernel->Register(static_cast<IPBFinishSink*>(&events));
    }
    void Frame(uint32_t camera, uint32_t type, const std::vector<uint8_t>& data, uint8_t extraHeader = 0) {
        ServerMan::MediaFrameRecord record;
        record.cameraId = camera;
        record.codec = type;
        record.payload = data.data();
        record.payloadLength = static_cast<uint32_t>(data.size());
        record.extraHeader = extraHeader;
        // The 7 microseconds mark the record's own time, which lets the header test tell it from a
        // time read out of the payload.
        record.time = At(500, 7);
        for (auto* sink : std::set(media.mediaSinks))
            sink->OnMediaData(camera, &record);
    }
    EventLog events;
};

// Opening logs the first two lines and playing the other three, with sound and buffer size set
// only after the start. Sound is on because this camera is the active one. The play state ends at
// 4, the value a resume also gives; a pause gives 5.
TEST_F(PBMediaKernelTest, OpenAndPlayDefaultStartFromTheEarliestOverAnOpenRange) {
    activeCamera.camera = kKernelCamera;
    playSetting.playAudio = true;
    kernel->OpenMedia(kKernelCamera, 2);
    kernel->PlayDefault(kKernelCamera);
    const std::vector<std::string> expected = {"Add:7:2", "ConnType:7:2", "Play:7:1:4:1.0-2145916800.0@1.0",
                                               "Audio:7:1", "BufferSize:7:2097152"};
    EXPECT_EQ(media.log, expected);
    EXPECT_EQ(videoState->GetMediaPlayState(kKernelCamera), 4);
}

// The rows fit one rule: sound needs the right, and then either AVI recording or playAudio with
// this camera active. The third row has sound with no active camera because it records; the fourth
// loses it through the right alone.
TEST_F(PBMediaKernelTest, AudioFollowsTheActiveWindowOrRecordingAndNeedsTheRight) {
    struct Case {
        bool playAudio;
        uint32_t active;
        bool record;
        bool right;
        const char* audio;
    } cases[] = {
        {true, kKernelCamera, false, true, "Audio:7:1"},
        {true, 3, false, true, "Audio:7:0"},
        {false, 0, true, true, "Audio:7:1"},
        {true, kKernelCamera, false, false, "Audio:7:0"},
        {false, kKernelCamera, false, true, "Audio:7:0"},
    };
    for (const Case& c : cases) {
        media.log.clear();
        // Dropping the streams as well as the log makes each round a fresh start, so the count of
        // 1 belongs to that round alone.
        media.streams.clear();
        playSetting.playAudio = c.playAudio;
        activeCamera.camera = c.active;
        playSetting.recordAVI = c.record;
        right.audio = c.right;
        kernel->PlayDefault(kKernelCamera);
        EXPECT_EQ(media.Count(c.audio), 1u) << c.audio << " active " << c.active;
    }
}

// Buffer type 1 sends the same default range as PlayEx instead of Play. The flag at the end is 0
// here, where the download kernel sends 1.
TEST_F(PBMediaKernelTest, BufferedPlaybackUsesTheBufferedStart) {
    settings->SetBufferType(1);
    kernel->PlayDefault(kKernelCamera);
    EXPECT_EQ(media.Count("PlayEx:7:1:4:1.0-2145916800.0@1.0:0"), 1u);
}

// The stream already runs, so PlayFrom resumes it and moves its range instead of starting it
// again. The end counts as inside: 200.0 keeps the end of 200, while one microsecond later opens
// it to 2145916800.0. The begin drops from 100 to 1.0 in both cases, so earlier times stay
// reachable.
TEST_F(PBMediaKernelTest, PlayFromInsideTheRangeKeepsItsEndAndPastItOpensTheEnd) {
    kernel->PlayRange(kKernelCamera, At(100), At(200));
    EXPECT_EQ(media.Last(), "BufferSize:7:2097152");
    kernel->PlayFrom(kKernelCamera, At(200));
    EXPECT_EQ(media.Last(), "Range:7:1.0-200.0@200.0");
    kernel->PlayFrom(kKernelCamera, At(200, 1));
    EXPECT_EQ(media.Last(), "Range:7:1.0-2145916800.0@200.1");
    EXPECT_EQ(media.Count("Resume:7"), 2u);
}

// With no stream to continue, Resume acts as a default start. Once one exists, the same call after
// a pause only logs a resume and takes the state from 5 back to 4.
TEST_F(PBMediaKernelTest, ResumeOfAStreamNeverStartedPlaysFromTheEarliest) {
    kernel->Resume(kKernelCamera);
    EXPECT_EQ(media.Count("Play:7:1:4:1.0-2145916800.0@1.0"), 1u);
    kernel->Pause(kKernelCamera);
    EXPECT_EQ(videoState->GetMediaPlayState(kKernelCamera), 5);
    kernel->Resume(kKernelCamera);
    EXPECT_EQ(media.Last(), "Resume:7");
    EXPECT_EQ(videoState->GetMediaPlayState(kKernelCamera), 4);
}

TEST_F(PBMediaKernelTest, StepFrameOnlyAtTheSingleFrameSpeed) {
    kernel->PlayDefault(kKernelCamera);
    // 255 and 257 sit on either side of 256, which shows that the speed is compared for equality
    // and not against a limit.
    for (uint32_t speed : {1u, 4u, 255u, 257u}) {
        kernel->SetPlaySpeed(kKernelCamera, speed);
        EXPECT_FALSE(kernel->StepFrame(kKernelCamera)) << speed;
    }
    EXPECT_EQ(media.Count("Step:"), 0u);
    kernel->SetPlaySpeed(kKernelCamera, 256);
    EXPECT_TRUE(kernel->StepFrame(kKernelCamera));
    EXPECT_EQ(media.Last(), "Step:7");
}

// Type 0 is the direct form, types 1 and 2 are buffered. Going from 0 to 1 restarts, 1 to 2 does
// not, and 2 to 0 restarts again.
TEST_F(PBMediaKernelTest, BufferTypeChangesRestartOnlyAcrossTheDirectForm) {
    kernel->OpenMedia(kKernelCamera, 2);
    kernel->PlayRange(kKernelCamera, At(100), At(900));
    // This sets how far the stream has come. The restart has to pick up from here, which is why
    // 300.5 returns as the position in the PlayEx line, with the end of 900 kept.
    media.streams[kKernelCamera].position = At(300, 5);
    // A start is logged as Play or PlayEx depending on the buffer type, so both are added up. The
    // checks compare with the count before, as PlayRange has already logged one start.
    auto restarts = [this] { return media.Count("Play:") + media.Count("PlayEx:"); };
    const size_t before = restarts();

    settings->SetBufferType(1);
    EXPECT_EQ(restarts(), before + 1);
    EXPECT_EQ(media.Count("PlayEx:7:1:4:1.0-900.0@300.5:0"), 1u);

    settings->SetBufferType(2);
    EXPECT_EQ(restarts(), before + 1);

    // The state is set directly, without a call to Pause, so the Pause line has to come from the
    // restart: a paused stream is started again and then paused again.
    videoState->SetPlayState(kKernelCamera, 5);
    settings->SetBufferType(0);
    EXPECT_EQ(restarts(), before + 2);
    EXPECT_EQ(media.Last(), "Pause:7");
    EXPECT_EQ(videoState->GetMediaPlayState(kKernelCamera), 5);

    // Outside remote playback nothing restarts.
    playMode.mode = 1;
    // This crosses from direct to buffered just like the first change, so only the play mode can
    // hold the restart back.
    settings->SetBufferType(1);
    EXPECT_EQ(restarts(), before + 2);
}

// A frame needs an open camera, mode 2 and a known type, and type 17 needs the audio right as
// well. An hour answer for date 0 and a minute answer for hour 24 are dropped, while hour 23, the
// last valid one, passes.
TEST_F(PBMediaKernelTest, EventsPassOnlyForOpenCamerasInRemotePlayback) {
    const std::vector<uint8_t> data(16, 0);
    Frame(kKernelCamera, 2, data);  // not open yet
    kernel->OpenMedia(kKernelCamera, 2);
    Frame(kKernelCamera, 2, data);
    playMode.mode = 1;
    Frame(kKernelCamera, 2, data);
    playMode.mode = 2;
    Frame(kKernelCamera, 9, data);   // not a media type
    Frame(kKernelCamera, 17, data);  // played-back audio with the right
    right.audio = false;
    Frame(kKernelCamera, 17, data);
    Frame(kKernelCamera, 3, data);
    uint8_t hours[24] = {}, minutes[60] = {};
    uint32_t dates[] = {20240101};
    for (auto* sink : std::set(media.playbackSinks)) {
        sink->OnPlaybackGetRecDate(kKernelCamera, dates, 1);
        sink->OnPlaybackGetRecHour(kKernelCamera, 0, hours);
        sink->OnPlaybackGetRecHour(kKernelCamera, 20240101, hours);
        sink->OnPlaybackGetRecMinu(kKernelCamera, 20240101, 24, minutes);
        sink->OnPlaybackGetRecMinu(kKernelCamera, 20240101, 23, minutes);
        sink->OnPlaybackFinish(kKernelCamera);
    }
    // The sink call carries no size; the kernel adds it. 3145728 is 1048576 more than the 2097152
    // set when a stream starts.
    for (auto* sink : std::set(media.mediaSinks))
        sink->OnMediaResetBuffer(kKernelCamera);
    // Closing stops the events and leaves the play state at 3, even though nothing was played
    // here.
    kernel->CloseMedia(kKernelCamera);
    Frame(kKernelCamera, 2, data);
    const std::vector<std::string> expected = {"Data:7:2", "Data:7:17",       "Data:7:3",
                                               "Date:7:1", "Hour:7:20240101", "Minu:7:20240101:23",
                                               "Finish:7", "Reset:7:3145728"};
    EXPECT_EQ(events.lines, expected);
    EXPECT_EQ(videoState->GetMediaPlayState(kKernelCamera), 3);
}

TEST_F(PBMediaKernelTest, VideoTimeHeaderGivesTheFrameItsTimeWhenValid) {
    kernel->OpenMedia(kKernelCamera, 2);
    playSetting.videoTime = true;
    // The header takes ten bytes: its length, flags, then seconds and microseconds as
    // little-endian 32-bit values at offsets 2 and 6. The size passed must be at least 10, or
    // these writes run past the vector.
    auto header = [](uint8_t length, uint8_t flags, uint32_t seconds, uint32_t micros, size_t size) {
        std::vector<uint8_t> data(size, 0);
        data[0] = length;
        data[1] = flags;
        zplat::StoreLE32(&data[2], seconds);
        zplat::StoreLE32(&data[6], micros);
        return data;
    };
    // Only the first row is valid. The others each break one condition: no extra header announced,
    // a length below 10, a length that fills all 20 bytes, flag 0x80, seconds from 0x80000000 up,
    // and microseconds beyond 999999.
    struct Case {
        std::vector<uint8_t> data;
        uint8_t extraHeader;
        int32_t micros;  // 7: the record's own time stayed
    } cases[] = {
        {header(10, 0x30, 1000, 250, 20), 1, 250}, {header(10, 0x30, 1000, 250, 20), 0, 7},
        {header(9, 0, 1000, 250, 20), 1, 7},       {header(20, 0, 1000, 250, 20), 1, 7},
        {header(10, 0x80, 1000, 250, 20), 1, 7},   {header(10, 0, 0x80000000u, 250, 20), 1, 7},
        {header(10, 0, 1000, 1000000, 20), 1, 7},
    };
    for (const Case& c : cases) {
        Frame(kKernelCamera, 2, c.data, c.extraHeader);
        // Each delivered frame adds one line, so the number printed on a failure is the position
        // of the row, counted from 1.
        EXPECT_EQ(events.lastFrameTime.extra, c.micros) << events.lines.size();
    }
    playSetting.videoTime = false;
    // The row that was accepted above is sent again, so only the switched-off setting can explain
    // the record's own time.
    Frame(kKernelCamera, 2, cases[0].data, 1);
    EXPECT_EQ(events.lastFrameTime.extra, 7);
}

// All three opens count, but the second, with false, adds nothing to the media because the camera
// is already open. Three closes are therefore needed before Remove appears. A fourth close, or one
// for the unknown camera 99, changes nothing.
TEST_F(PBMediaKernelTest, SharedOpenCountClosesOnTheLastClose) {
    CPlayBackInitMan init(kernel.get());
    init.OpenMedia(kKernelCamera, 2, true);
    init.OpenMedia(kKernelCamera, 4, false);
    init.OpenMedia(kKernelCamera, 5, true);
    EXPECT_EQ(media.Count("Add:7:2"), 1u);
    EXPECT_EQ(media.Count("Add:7:4"), 0u);
    EXPECT_EQ(media.Count("Add:7:5"), 1u);
    init.CloseMedia(kKernelCamera);
    init.CloseMedia(kKernelCamera);
    EXPECT_EQ(media.Count("Remove:"), 0u);
    init.CloseMedia(kKernelCamera);
    EXPECT_EQ(media.Count("Remove:7"), 1u);
    init.CloseMedia(kKernelCamera);
    init.CloseMedia(99);
    EXPECT_EQ(media.Count("Remove:"), 1u);
}

}  // namespace
}  // namespace playback_test
