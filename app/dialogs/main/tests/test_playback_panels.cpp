// The video-area logic of remote and local playback and the downloads' logic, over recording fakes.
#include <algorithm>

#include "app/core/SkinStartup.h"
#include "app/dialogs/main/PBDownHelper.h"
#include "app/dialogs/main/PBLocalHelper.h"
#include "app/dialogs/main/PlaybackHelper.h"
#include "app/dialogs/main/tests/PanelLocator.h"
#include "app/text/LangText.h"
#include "base/PathUtil.h"
#include "media/record/IBinRecordManage.h"

namespace paneltest {
namespace {

using Log = std::vector<std::string>;

// Compares whole lines, camera number included, so a call for another camera or with another
// argument is not counted.
int Count(const Log& log, const std::string& line) {
    return int(std::count(log.begin(), log.end(), line));
}

class PlaybackHelperTest : public PanelTest {
protected:
    PlaybackHelperTest() {
        // The mode is set before the helper is built, and the log is emptied after it, so each
        // test starts in remote playback with no calls recorded.
        SetMode(2);
        helper_ = std::make_unique<CPlaybackHelper>();
        TakeLog();
    }
    ~PlaybackHelperTest() override { helper_.reset(); }
    // The helper gets the address of a frame that may be a temporary, valid until the call
    // returns; a frame that is to stay in the buffer has to be copied there.
    void Feed(const MediaFrame& frame, uint32_t camera = 1) { helper_->OnPBMediaData(camera, &frame); }
    std::unique_ptr<CPlaybackHelper> helper_;
};

// Checks two conditions apart: first a shown camera in the wrong mode, then the right mode with
// camera 9, which no window shows. Buffering and play state 4 are set so that a handler that
// failed to check would have work to do and leave a log line.
TEST_F(PlaybackHelperTest, OutsideRemotePlaybackOrOutsideTheWindowsNothingHappens) {
    SetBuffering(true);
    locator_->states.play[1] = 4;
    for (int mode : {1, 4}) {
        SetMode(mode);
        const MediaFrame frame = Frame(2, true);
        Feed(frame);
        helper_->OnBufMediaData(1, &frame);
        helper_->OnPBFinish(1);
        helper_->OnPlayState(1);
        helper_->OnPBPlaySpeed();
        helper_->OnPlayAudio();
        helper_->OnCameraPreRemove(1);
        EXPECT_EQ(TakeLog(), Log{}) << "mode " << mode;
    }
    SetMode(2);
    const MediaFrame frame = Frame(2, true);
    Feed(frame, 9);  // in no window: no statistics, no recording, no drawing
    helper_->OnPBFinish(9);
    EXPECT_EQ(TakeLog(), Log{});
}

TEST_F(PlaybackHelperTest, WithoutBufferingFramesShowAtOnceAndTheFinishEndsPlay) {
    // The whole log is compared, so the order counts too: the frame is counted, then recorded,
    // then drawn, and the time line moves last.
    SetBuffering(false);
    Feed(Frame(2, false));
    EXPECT_EQ(TakeLog(),
              (Log{"BufferSize.OnMediaFrame", "MediaStat.CountFrame 1", "LostSeqStat.InputMediaData 1",
                   "RecordPB.WriteFrame 1", "VideoSession.SetCaptionText 1", "VideoSession.SetStatusText 1",
                   "VideoSession.DrawFrame 1", "PBTime.SetCurrentTime 1"}));
    // With no buffer to play out, the finish itself resets the statistics and sets play state 3.
    // With buffering on, that waits for the last frame.
    helper_->OnPBFinish(1);
    EXPECT_EQ(TakeLog(), (Log{"MediaStat.ResetCamera 1", "VideoState.SetPlayState 1 3"}));
}

TEST_F(PlaybackHelperTest, StepSpeedBypassesTheBufferAndSwitchingToItSeeksTheShownSecond) {
    SetBuffering(true);
    locator_->speeds.remote = 256;
    Feed(Frame(2, true));
    Log log = TakeLog();
    // Buffering is on, yet at speed 256 the frame skips the buffer and is drawn directly, once.
    EXPECT_EQ(Count(log, "VideoBuffer.PushFrame 1"), 0);
    EXPECT_EQ(Count(log, "VideoSession.DrawFrame 1"), 1);

    locator_->remoteLine.date = 20260311;
    locator_->remoteLine.hour = 9;
    locator_->remoteLine.minute = 5;
    locator_->remoteLine.second = 3;
    helper_->OnPBPlaySpeed();
    log = TakeLog();
    // Guards the range taken below, which would run past the end of a shorter log. Camera 1's
    // calls are the first six; those for other shown cameras may follow.
    ASSERT_GE(log.size(), 6u) << ::testing::PrintToString(log);
    const Log camera1(log.begin(), log.begin() + 6);
    // The buffer is emptied and stopped before the stream restarts at 9:05:03, the second on the
    // time line. Were PlayFrom called first, new frames could be thrown away with the old ones.
    EXPECT_EQ(camera1, (Log{"PBKernel.SetPlaySpeed 1 256", "BufferSize.UpdateBufferSize 1",
                            "VideoBuffer.ResetBuffer 1", "VideoBuffer.StopPlay 1",
                            "VideoState.SetBufferState 1 7", "PBKernel.PlayFrom 1 20260311 9 5 3"}));

    locator_->remoteLine.date = 0;  // nothing shown yet: no seek
    helper_->OnPBPlaySpeed();
    log = TakeLog();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) { return l.find("PlayFrom") != l.npos; }),
              0);
}

TEST_F(PlaybackHelperTest, AudioAndDeltaFramesLeaveTheBufferUntilAKeyFrameHeadsIt) {
    SetBuffering(true);
    // Set up by hand: an audio frame (17) and a delta frame wait at the head. Neither needs to
    // wait for a key frame, so both leave at once and the new key frame becomes the head.
    locator_->buffer.frames = {Frame(17, false), Frame(2, false)};
    locator_->buffer.fill = 40;
    Feed(Frame(2, true));  // pushed behind them
    const Log log = TakeLog();
    // Audio recorded, delta recorded and drawn, the key frame drawn as a preview: not recorded and
    // the time line not moved.
    EXPECT_EQ(Count(log, "RecordPB.WriteFrame 1"), 2);
    // One draw is the delta frame and the other the preview of the key frame, while the time line
    // moves for the delta frame alone.
    EXPECT_EQ(Count(log, "VideoSession.DrawFrame 1"), 2);
    EXPECT_EQ(Count(log, "PBTime.SetCurrentTime 1"), 1);
    EXPECT_EQ(log.back(), "VideoState.SetBufferState 1 6");
    ASSERT_EQ(locator_->buffer.frames.size(), 1u);
    // The preview mark must not stick to the buffered key frame, which has yet to be played,
    // recorded and shown on the time line.
    EXPECT_EQ(locator_->buffer.frames.front().previewFlag, 0);
}

TEST_F(PlaybackHelperTest, AFailedKeyFramePushIntoAnEmptyBufferDrawsNothing) {
    SetBuffering(true);
    // The push fails and nothing else is buffered, so no key frame heads the buffer and there is
    // nothing to preview.
    locator_->buffer.pushOk = false;
    Feed(Frame(2, true));
    EXPECT_EQ(Count(TakeLog(), "VideoSession.DrawFrame 1"), 0);
}

TEST_F(PlaybackHelperTest, TheStreamPausesWhenTheBufferIsReadyAndResumesAtEightyPercent) {
    SetBuffering(true);
    locator_->states.play[1] = 4;
    locator_->buffer.frames = {Frame(2, true)};
    // A full buffer that reports ready is what starts play. The frame fed next triggers the check.
    locator_->buffer.fill = 100;
    locator_->buffer.ready = true;
    Feed(Frame(2, false));
    Log log = TakeLog();
    ASSERT_GE(log.size(), 3u);
    const Log tail(log.end() - 3, log.end());
    // The buffer gets its speed before it starts, and the stream is paused last, once play from
    // the buffer is under way.
    EXPECT_EQ(tail, (Log{"VideoBuffer.SetSpeed 1 1", "VideoBuffer.StartPlay 1", "PBKernel.Pause 1"}));

    struct Case {
        int fill;
        int mediaState;
        int resumes;
    };
    // The limit is inclusive: at 81 percent the stream stays paused, at 80 it resumes. In media
    // state 3 the stream has finished, so even a fill of 10 asks for nothing more.
    const Case cases[] = {{81, 0, 0}, {80, 0, 1}, {10, 3, 0}};
    locator_->buffer.ready = false;
    for (const Case& c : cases) {
        locator_->buffer.fill = c.fill;
        locator_->states.media[1] = c.mediaState;
        const MediaFrame out = Frame(2, false);
        // Stands for a frame leaving the buffer, which is when the fill is checked for resuming.
        helper_->OnBufMediaData(1, &out);
        EXPECT_EQ(Count(TakeLog(), "PBKernel.Resume 1"), c.resumes) << c.fill << " " << c.mediaState;
    }
}

TEST_F(PlaybackHelperTest, TheLastBufferedFrameOfAFinishedStreamEndsPlay) {
    SetBuffering(true);
    locator_->states.media[1] = 3;
    // The finish tells that the stream has ended, not that the picture has; ending play here would
    // cut off what is still to be shown.
    helper_->OnPBFinish(1);  // frames still buffered: play goes on
    EXPECT_EQ(Count(TakeLog(), "VideoState.SetPlayState 1 3"), 0);
    const MediaFrame last = Frame(2, false);
    // The test puts no frame in the buffer behind this one, and the media state is 3, so nothing
    // more can come. The buffer is stopped, its state becomes 7 and play state 3 follows.
    helper_->OnBufMediaData(1, &last);
    const Log log = TakeLog();
    EXPECT_EQ(Count(log, "VideoBuffer.StopPlay 1"), 1);
    EXPECT_EQ(Count(log, "VideoState.SetBufferState 1 7"), 1);
    EXPECT_EQ(Count(log, "VideoState.SetPlayState 1 3"), 1);
}

TEST_F(PlaybackHelperTest, ARunningStreamKeepsThePictureAndAStoppedOneHidesIt) {
    struct Case {
        uint32_t camera, media;
        bool buffering;
        int bufferState;
        int hides;
    };
    // An offline camera (3) whose stream runs counts as online.
    const Case cases[] = {{1, 1, false, 0, 0}, {3, 5, false, 0, 0}, {3, 0, false, 0, 1},
                          {2, 1, false, 0, 1}, {1, 0, true, 7, 1},  {1, 0, true, 6, 0}};
    for (const Case& c : cases) {
        SetBuffering(c.buffering);
        locator_->cameraStates.state[1] = c.camera;
        locator_->cameraStates.media[1] = c.media;
        locator_->states.buffer[1] = c.bufferState;
        helper_->OnCameraStateChange(1);
        EXPECT_EQ(Count(TakeLog(), "VideoSession.ShowSession 1 0"), c.hides)
            << c.camera << " " << c.media << " " << c.buffering << " " << c.bufferState;
    }
}

TEST_F(PlaybackHelperTest, SoundGoesToTheActiveCameraOrWithRecordingToEveryShownCamera) {
    locator_->active.camera = 2;
    locator_->speeds.audio = true;
    helper_->OnPlayAudio();
    // Camera 1 is told to be silent as well as camera 2 to sound, so that a camera active earlier
    // does not go on being heard.
    EXPECT_EQ(TakeLog(), (Log{"PBKernel.SetAudio 1 0", "PBKernel.SetAudio 2 1"}));
    locator_->speeds.audio = false;
    locator_->speeds.record = true;
    helper_->OnPBPlayRecord();
    // Recording turns sound on for both shown cameras although audio is off and camera 2 alone is
    // active.
    EXPECT_EQ(TakeLog(), (Log{"PBKernel.SetAudio 1 1", "PBKernel.SetAudio 2 1"}));
}

class PBLocalHelperTest : public PanelTest {
protected:
    PBLocalHelperTest() {
        SetMode(4);
        helper_ = std::make_unique<CPBLocalHelper>();
        TakeLog();
    }
    ~PBLocalHelperTest() override { helper_.reset(); }
    std::unique_ptr<CPBLocalHelper> helper_;
};

TEST_F(PBLocalHelperTest, AKeyFrameIsDrawnTwiceOnlyWhenStepping) {
    struct Case {
        uint32_t speed;
        bool key;
        int draws;
    };
    // The second draw needs both conditions, speed 256 and a key frame; with either missing there
    // is one draw. However often the frame is drawn, the time line moves once.
    const Case cases[] = {{256, true, 2}, {256, false, 1}, {1, true, 1}};
    for (const Case& c : cases) {
        locator_->speeds.local = c.speed;
        const MediaFrame frame = Frame(2, c.key);
        helper_->OnPBLocalMediaData(1, &frame);
        const Log log = TakeLog();
        EXPECT_EQ(Count(log, "VideoSession.DrawFrame 1"), c.draws) << c.speed << " " << c.key;
        EXPECT_EQ(Count(log, "PBLocalTime.SetCurrentTime 1"), 1);
    }
    const MediaFrame frame = Frame(2, true);
    // Both calls must leave the log empty: camera 9 has no window, and the second call comes for a
    // shown camera but outside local playback.
    helper_->OnPBLocalMediaData(9, &frame);  // in no window
    SetMode(2);
    helper_->OnPBLocalMediaData(1, &frame);  // another mode
    EXPECT_EQ(TakeLog(), Log{});
}

TEST_F(PBLocalHelperTest, NoRecordingsOrAFinishedPlayHidesThePicture) {
    struct Case {
        int date;
        int play;
        bool hidden;
    };
    // Either reason is enough: date state 2 hides the picture even in play state 4, and play state
    // 3 hides it with date state 0. With neither, the picture stays.
    const Case cases[] = {{2, 4, true}, {0, 3, true}, {0, 4, false}};
    for (const Case& c : cases) {
        locator_->states.date[1] = c.date;
        locator_->states.play[1] = c.play;
        helper_->OnDateState(1);
        EXPECT_EQ(Count(TakeLog(), "VideoSession.ShowSession 1 0"), c.hidden ? 1 : 0) << c.date << c.play;
    }
    helper_->OnPBLocalFinish(1);
    // The finish does no more than change the play state; it does not hide the picture itself.
    EXPECT_EQ(TakeLog(), Log{"VideoState.SetPlayState 1 3"});
}

TEST_F(PBLocalHelperTest, EnteringLocalPlaybackSearchesTheRecordsAgain) {
    // The fixture has already set mode 4, so this call stands for the change to it. The same call
    // in mode 1 must not touch the records.
    helper_->OnPlayMode();
    const Log log = TakeLog();
    EXPECT_EQ(Count(log, "PlaybackLocal.RefreshRecords"), 1);
    SetMode(1);
    helper_->OnPlayMode();
    EXPECT_EQ(TakeLog(), Log{});
}

class PBDownHelperTest : public PanelTest {
protected:
    // Unlike the other two fixtures this one chooses no play mode; in these tests the list of
    // running downloads decides.
    PBDownHelperTest() {
        helper_ = std::make_unique<CPBDownHelper>();
        TakeLog();
    }
    ~PBDownHelperTest() override { helper_.reset(); }
    std::unique_ptr<CPBDownHelper> helper_;
};

TEST_F(PBDownHelperTest, OnlyFramesOfRunningDownloadsAreCountedAndWritten) {
    locator_->jobs.downloading = {5};
    struct Case {
        uint32_t camera;
        uint32_t handle;
        int passed;
    };
    // A frame needs a camera with a running download and a handle that is not 0. Camera 5 with
    // handle 7 passes; handle 0, the idle camera 6 and camera 0 are each dropped. A frame that
    // passes is counted before it is written.
    const Case cases[] = {{5, 7, 1}, {5, 0, 0}, {6, 7, 0}, {0, 7, 0}};
    for (const Case& c : cases) {
        const MediaFrame frame = Frame(2, true, c.handle);
        helper_->OnPBDownMediaData(c.camera, &frame);
        const Log expected = c.passed ? Log{"PBDown.CountData 5", "RecordPBDown.WriteFrame 5"} : Log{};
        EXPECT_EQ(TakeLog(), expected) << c.camera << " " << c.handle;
    }
    helper_->OnPBDownMediaData(5, nullptr);
    EXPECT_EQ(TakeLog(), Log{});
}

// A download's storage failure says what became of it: into a store that waits (for room, or for a
// disk that can be written) it waits; into one that does not cycle, it stopped for want of room.
TEST_F(PBDownHelperTest, AStorageFailureSaysWhetherTheDownloadWaitsOrStopped) {
    // Loads the language for this test alone. The destructor releases it on every way out,
    // including the early return of a failed ASSERT.
    struct English {
        English() {
            int current = 1033;
            int fallback = 1033;
            InitSkinAndLanguage(GetModuleDirW(), current, fallback);
        }
        ~English() { UninitSkinAndLanguage(); }
    } english;
    // If no texts were loaded, different keys could give the same text and the table below would
    // prove nothing.
    ASSERT_NE(GetLangText(L"IDS_RECORD_PAUSED"), GetLangText(L"IDS_RECORD_DISKFULL"));
    locator_->jobs.downloading = {5};
    const struct {
        int code;
        bool stopped;
        const wchar_t* key;
    } cases[] = {
        {RecordMan::kWriterStorageFull, false, L"IDS_RECORD_PAUSED"},
        {RecordMan::kWriterStorageFull, true, L"IDS_RECORD_DISKFULL"},
        {RecordMan::kWriterDiskTooSmall, false, L"IDS_RECORD_PAUSEDSMALL"},
        {RecordMan::kWriterDiskTooSmall, true, L"IDS_RECORD_DISKSMALL"},
        {RecordMan::kWriterReadOnly, false, L"IDS_RECORD_PAUSEDREADONLY"},
        {RecordMan::kWriterFailed, false, L"IDS_RECORD_WRITEFAILED"},
    };
    for (const auto& c : cases) {
        helper_->OnRecordStorageError(5, c.code, c.stopped);
        // The fake logs the text followed by the camera, so the message is compared word for word
        // in the loaded language.
        EXPECT_EQ(TakeLog(), Log{"PBDown.SetFailText " + WideToUtf8(GetLangText(c.key)) + " 5"})
            << c.code << " " << c.stopped;
    }
}

TEST_F(PBDownHelperTest, AFinishedStreamEndsAsFinishedAndARemovedCameraAsStopped) {
    // Without a running job the finish is ignored entirely, so a late or repeated one does no harm
    // to the list.
    helper_->OnPBDownFinish(5);  // no job: no road
    EXPECT_EQ(TakeLog(), Log{});
    locator_->jobs.downloading = {5};
    helper_->OnPBDownFinish(5);
    Log log = TakeLog();
    EXPECT_EQ(Count(log, "PBDown.FinishCamera 5"), 1);
    EXPECT_EQ(Count(log, "PBDown.RemoveCamera 5"), 0);
    // The two endings must stay apart: a finished stream reports FinishCamera and a removed camera
    // RemoveCamera, never both. Removal also has to stop the recording.
    helper_->OnCameraPreRemove(5);
    log = TakeLog();
    EXPECT_EQ(Count(log, "PBDown.FinishCamera 5"), 0);
    EXPECT_EQ(Count(log, "PBDown.RemoveCamera 5"), 1);
    EXPECT_EQ(Count(log, "RecordPBDown.StopRecord 5"), 1);
}

}  // namespace
}  // namespace paneltest
