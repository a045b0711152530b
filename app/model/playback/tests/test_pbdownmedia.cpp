// Download media: the flagged start with audio and the default buffer, the whole recorded time by
// default, and events for open cameras in every play mode.
#include <gtest/gtest.h>

#include "app/model/playback/PBDownMediaKernelMan.h"
#include "app/model/playback/tests/PlaybackFixture.h"

namespace playback_test {
namespace {

// The expected strings spell this id out as 4. Frame puts another number, 11, in the record's
// cameraId, so the two cannot be mixed up unnoticed.
constexpr uint32_t kDownMediaCamera = 4;

// All five interfaces write to one vector, so comparing it also checks the order of calls across
// kinds. A line keeps at most one argument: frame type, number of dates, date of an hour answer or
// hour of a minute answer.
struct DownMediaLog : IPBDownMediaDataSink,
                      IPBDownSearchDateSink,
                      IPBDownSearchHourSink,
                      IPBDownSearchMinuSink,
                      IPBDownFinishSink {
    std::vector<std::string> lines;
    void OnPBDownMediaData(uint32_t, const MediaFrame* f) override {
        lines.push_back("Data:" + std::to_string(f->type));
    }
    void OnPBDownSearchDate(uint32_t, const uint32_t*, uint32_t n) override {
        lines.push_back("Date:" + std::to_string(n));
    }
    void OnPBDownSearchHour(uint32_t, uint32_t d, const uint8_t*) override {
        lines.push_back("Hour:" + std::to_string(d));
    }
    void OnPBDownSearchMinu(uint32_t, uint32_t, uint32_t h, const uint8_t*) override {
        lines.push_back("Minu:" + std::to_string(h));
    }
    void OnPBDownFinish(uint32_t) override { lines.push_back("Finish"); }
};

class PBDownMediaTest : public PlaybackTest {
protected:
    void SetUp() override {
        PlaybackTest::SetUp();
        downMedia = std::make_unique<CPBDownMediaKernelMan>(settings, &playSetting, &right, &media);
        downMedia->Register(static_cast<IPBDownMediaDataSink*>(&log));
        downMedia->Register(static_cast<IPBDownSearchDateSink*>(&log));
        downMedia->Register(static_cast<IPBDownSearchHourSink*>(&log));
        downMedia->Register(static_cast<IPBDownSearchMinuSink*>(&log));
        downMedia->Register(static_cast<IPBDownFinishSink*>(&log));
    }
    // The kernel must go first: it was given pointers to fixture objects, and log, declared after
    // downMedia, would otherwise be destroyed while still registered with it.
    void TearDown() override {
        downMedia.reset();
        PlaybackTest::TearDown();
    }
    void Frame(uint32_t type, uint32_t handle = 11) {
        const uint8_t data[4] = {};
        ServerMan::MediaFrameRecord record;
        record.cameraId = handle;
        record.codec = type;
        record.payload = data;
        record.payloadLength = sizeof data;
        // The loop runs over a copy of the set, so a sink that registers or unregisters during the
        // call cannot break the iteration.
        for (auto* sink : std::set(media.mediaSinks))
            sink->OnMediaData(kDownMediaCamera, &record);
    }
    std::unique_ptr<CPBDownMediaKernelMan> downMedia;
    DownMediaLog log;
};

TEST_F(PBDownMediaTest, PlayDefaultDownloadsTheWholeRecordedTimeWithTheDefaultBuffer) {
    settings->SetBufferType(2);
    downMedia->OpenMedia(kDownMediaCamera, 4);
    media.log.clear();
    downMedia->PlayDefault(kDownMediaCamera);
    // The range is opened from 1.0 to 2145916800.0 with the position at its start, and the flag at
    // the end is 1. Sound and buffer size follow the start, which puts the audio line at index 1
    // for the check below.
    const std::vector<std::string> expected = {"PlayEx:4:2:8:1.0-2145916800.0@1.0:1", "Audio:4:1",
                                               "BufferSize:4:2097152"};
    EXPECT_EQ(media.log, expected);
    right.audio = false;
    media.log.clear();
    PBDownInfo request;
    request.begin.seconds = 100;
    request.end.seconds = 200;
    request.position.seconds = 100;
    downMedia->StartDownload(kDownMediaCamera, &request);
    EXPECT_EQ(media.log[1], "Audio:4:0");
}

// Three of the lines come from the mode loop, one per mode, so opening twice does not deliver
// twice. Handle 0, type 9 and type 17 without the audio right add nothing, while type 3 passes
// without that right.
TEST_F(PBDownMediaTest, EventsPassForOpenCamerasInEveryPlayMode) {
    Frame(2);  // not open
    downMedia->OpenMedia(kDownMediaCamera, 2);
    downMedia->OpenMedia(kDownMediaCamera, 2);
    for (int mode : {1, 2, 4}) {
        playMode.mode = mode;
        Frame(2);
    }
    Frame(2, 0);  // no media handle
    Frame(9);
    Frame(17);
    right.audio = false;
    Frame(17);
    Frame(3);
    uint32_t dates[] = {20240101};
    uint8_t bytes[60] = {};
    for (auto* sink : std::set(media.playbackSinks)) {
        sink->OnPlaybackGetRecDate(kDownMediaCamera, dates, 1);
        sink->OnPlaybackGetRecHour(kDownMediaCamera, 0, bytes);
        // Hours run from 0 to 23, so 24 is dropped and only hour 2 is logged; the hour answer
        // above is dropped for its date of 0.
        sink->OnPlaybackGetRecMinu(kDownMediaCamera, 20240101, 24, bytes);
        sink->OnPlaybackGetRecMinu(kDownMediaCamera, 20240101, 2, bytes);
        sink->OnPlaybackFinish(kDownMediaCamera);
    }
    // One close is enough although the camera was opened twice: the frame after it leaves no line.
    downMedia->CloseMedia(kDownMediaCamera);
    Frame(2);
    const std::vector<std::string> expected = {"Data:2", "Data:2", "Data:2", "Data:17",
                                               "Data:3", "Date:1", "Minu:2", "Finish"};
    EXPECT_EQ(log.lines, expected);
}

}  // namespace
}  // namespace playback_test
