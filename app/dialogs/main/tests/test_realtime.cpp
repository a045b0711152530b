// The live video-area logic over the program's own models, with recording fakes for the render
// sessions, the live kernel, the two recordings, the window timers and the camera kernel.
#include <map>
#include <memory>
#include <vector>

#include "app/core/InitializeMan.h"
#include "app/dialogs/main/PlayStates.h"
#include "app/dialogs/main/RealTimeHelper.h"
#include "app/dialogs/main/tests/MainWindowFixture.h"
#include "app/model/live/ILayoutMan.h"
#include "app/model/live/IPresetLayoutMan.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/playback/IRecordRTMan.h"
#include "app/model/servers/tests/FakeServerTree.h"
#include "app/model/settings/IAutoRecordMan.h"
#include "app/skin/ui/tests/skinui_locator.h"

namespace mainwindowtest {
namespace {

// Handles and ids are kept apart on purpose: the tests pass 7 and 8 as handles, while SetUp gives
// the cameras quite different ids, so a talk packet built from the handle would not match the
// expected bytes.
constexpr uint32_t kCamera = 7;
constexpr uint32_t kOtherCamera = 8;
// Show registers the buffer under this handle and Raise puts the same handle into each frame, so
// the two have to agree.
constexpr uint32_t kMedia = 0x3107;
// With the 300-byte payload this is a little over thirteen frames of data (4000 / 300 = 13.3), so
// the buffering test can fill it within its loop limit.
constexpr uint32_t kBufferBytes = 4000;

// One entry per DrawFrame call, in call order. The index is the frame's previewFlag, which is what
// Raise receives as its index argument.
struct Drawn {
    uint32_t camera;
    uint32_t type;
    uint8_t index;
    std::wstring caption;  // the caption the session held when the frame reached it
};

// Render sessions: what was drawn, the texts set and the sessions hidden.
struct Sessions : skinuitest::FakeVideoSession {
    bool accept = true;
    std::vector<Drawn> drawn;
    std::map<uint32_t, std::wstring> captions, statuses;
    std::vector<uint32_t> hidden;
    // The caption is copied at the moment of drawing, so a caption set after the frame shows up as
    // a difference. A camera without a caption yet gets an empty string here, because operator[]
    // inserts one.
    bool DrawFrame(uint32_t camera, const MediaFrame& frame) override {
        drawn.push_back({camera, frame.type, frame.previewFlag, captions[camera]});
        return accept;
    }
    void SetCaptionText(uint32_t camera, const std::wstring& text) override { captions[camera] = text; }
    void SetStatusText(uint32_t camera, const std::wstring& text) override { statuses[camera] = text; }
    // Only hiding is noted. Showing a session leaves no trace, so a test that looks at the list
    // must allow for entries made earlier, or clear it first.
    void ShowSession(uint32_t camera, bool show) override {
        if (!show)
            hidden.push_back(camera);
    }
};

// The live kernel: raises the frames a test gives it and keeps what it was told.
struct Kernel : IRTMediaKernelMan {
    std::map<uint32_t, bool> audio, talk;
    std::map<uint32_t, uint32_t> bufferSizes;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> talkSent;
    void OnRTResetBuffer(uint32_t, uint32_t) override {}
    // Hands the frame straight to the registered sinks. In these tests the frame is a local of
    // Raise, so a sink that wants to keep it must copy it before returning.
    void OnRTMediaData(uint32_t camera, const MediaFrame* frame) override {
        zelk::IZelkObservable<IRTMediaDataSink>::Notify(
            zelk::COperator<IRTMediaDataSink, &IRTMediaDataSink::OnRTMediaData, uint32_t, const MediaFrame*>(
                camera, frame));
    }
    bool OpenMedia(uint32_t) override { return true; }
    bool CloseMedia(uint32_t) override { return true; }
    int SetStreamMode(uint32_t, int) override { return 0; }
    // The comma operator stores the switch first and then returns 0. A camera that was never told
    // anything reads as false in the map, just like one that was switched off.
    int SetAudio(uint32_t camera, bool on) override { return audio[camera] = on, 0; }
    int SetTalk(uint32_t camera, bool on) override { return talk[camera] = on, 0; }
    // Copies the bytes, since the pointer is the caller's and its buffer may be reused for the
    // next block. A length of 0 still adds an entry, with an empty vector, so empty sends are
    // counted.
    int SendTalkData(uint32_t camera, const uint8_t* data, uint32_t length) override {
        talkSent.push_back({camera, std::vector<uint8_t>(data, data + length)});
        return 0;
    }
    int SetMediaBufferSize(uint32_t camera, uint32_t size) override { return bufferSizes[camera] = size, 0; }
    bool StartRealtime(uint32_t) override { return true; }
    bool StopRealtime(uint32_t) override { return true; }
    bool AdaptStream(uint32_t, uint32_t) override { return true; }
};

// A deep copy of a frame as a recording received it. MediaFrame holds bare pointers, so keeping
// the frame itself would leave the checks reading memory that has since changed or gone.
struct Written {
    uint32_t camera;
    uint32_t type;
    uint32_t mediaHandle;
    std::vector<uint8_t> data, packet;
    TimeValue time;
};

// What a recording got; a camera is recorded while it has a clock.
struct Recorder {
    std::map<uint32_t, TimeValue> clocks;
    std::vector<Written> written;
    // The two buffers have separate lengths: data is size bytes long and packet is value2 bytes
    // long. A null pointer leaves its vector empty, as happens with the packet of a frame that
    // carries none.
    void Keep(uint32_t camera, const MediaFrame* frame) {
        Written w{camera, frame->type, frame->mediaHandle, {}, {}, frame->time};
        if (frame->data != nullptr)
            w.data.assign(frame->data, frame->data + frame->size);
        if (frame->packet != nullptr)
            w.packet.assign(frame->packet, frame->packet + frame->value2);
        written.push_back(w);
    }
    // Null means the camera is not being recorded. The pointer leads into the map, whose nodes
    // stay put when others are added, so it remains valid until that camera's entry is erased.
    const TimeValue* Clock(uint32_t camera) {
        auto it = clocks.find(camera);
        return it == clocks.end() ? nullptr : &it->second;
    }
};

// Live and automatic recording each have their own Recorder part, so clocks and written frames
// never mix and a test can record one camera in one and another camera in the other.
struct LiveRecords : IRecordRTMan, Recorder {
    void AddCamera(uint32_t, uint32_t) override {}
    bool RemoveCamera(uint32_t) override { return false; }
    void WriteFrame(uint32_t camera, const MediaFrame* frame) override { Keep(camera, frame); }
    const TimeValue* GetRecordInfo(uint32_t camera) override { return Clock(camera); }
    bool IsWaiting() override { return false; }
    bool IsMinuteKept() override { return false; }
};

struct AutoRecords : IAutoRecordMan, Recorder {
    void StartAutoRecord(uint32_t, uint32_t) override {}
    void StopAutoRecord(uint32_t) override {}
    // Uses the same map as GetAutoRecordInfo, so the two answers cannot disagree: a camera counts
    // as recording exactly while it has a clock.
    bool IsAutoRecording(uint32_t camera) override { return clocks.count(camera) != 0; }
    void InputMediaData(uint32_t camera, const MediaFrame* frame) override { Keep(camera, frame); }
    const TimeValue* GetAutoRecordInfo(uint32_t camera) override { return Clock(camera); }
};

// Cameras with the states a test sets and the ids their talk frames carry.
struct Cameras : coretest::FakeCameraKernel {
    std::map<uint32_t, uint32_t> states, mediaStates;
    // A camera no test has set reads as state 0, since operator[] inserts a zero; Show is what
    // turns both states to 1.
    uint32_t GetCameraState(uint32_t camera) override { return states[camera]; }
    uint32_t GetMediaState(uint32_t camera) override { return mediaStates[camera]; }
};

// Builds the factory for a manager slot. The cast to Service* is made here, where the full type is
// known, because a base's address may differ from the object's own. The fake is captured by
// reference and stays the fixture's property, so it must outlive the managers' use of it.
template <class Service, class Fake>
std::function<ManagedObject()> Borrowed(Fake& fake) {
    return [&fake] { return ManagedObject{static_cast<Service*>(&fake), {}}; };
}

class RealTimeTest : public MainWindowFixture {
protected:
    // The fakes go into their slots before the base class sets up, so that managers created there
    // already find them. The helper comes after that, once the managers it works with exist, and
    // the camera is shown last.
    void SetUp() override {
        standIns_.managers[kVideoSessionManSlot] = Borrowed<IVideoSessionMan>(sessions_);
        standIns_.managers[kRTMediaKernelManSlot] = Borrowed<IRTMediaKernelMan>(kernel_);
        standIns_.managers[kRecordRTManSlot] = Borrowed<IRecordRTMan>(records_);
        standIns_.managers[kAutoRecordManSlot] = Borrowed<IAutoRecordMan>(autoRecords_);
        standIns_.managers[kWindowTimerManSlot] = Borrowed<IWindowTimerMan>(timers_);
        standIns_.managers[kCameraKernelManSlot] = Borrowed<ICameraKernelMan>(cameras_);
        MainWindowFixture::SetUp();
        // Four different bytes in each id make the byte order visible: 0x01020304 must appear in a
        // packet as 04 03 02 01.
        cameras_.cameras[kCamera].id = 0x01020304;
        cameras_.cameras[kOtherCamera].id = 0xA0B0C0D0;
        // Mode 1 is live view. In mode 2 the same frames are ignored, as a later test checks.
        GetPlayModeMan()->SetPlayMode(1);
        helper_ = std::make_unique<CRealTimeHelper>();
        GetLayoutMan()->SetLayout(4, false);
        Show(kCamera, 0);
    }
    // The helper goes first because its destructor still needs the managers: it kills a running
    // paging timer through them.
    void TearDown() override {
        helper_.reset();
        MainWindowFixture::TearDown();
    }
    // In a window, with a buffer of kBufferBytes, and online and playing.
    void Show(uint32_t camera, int window) {
        GetVideoCameraMan()->AppendCamera(window, camera);
        GetVideoStateMan()->AddCamera(camera);
        GetVideoBufferMan()->AddCamera(camera, kMedia, kBufferBytes);
        cameras_.states[camera] = 1;
        cameras_.mediaStates[camera] = 1;
    }
    // Sends one frame through the kernel as if it had arrived from the camera. Types used here are
    // 2 for video, 1 for live audio and 17 for talk audio; a video frame with index 0 is a key
    // frame and other indexes are delta frames.
    void Raise(uint32_t type, uint8_t index, uint32_t camera = kCamera) {
        MediaFrame frame;
        frame.mediaHandle = kMedia;
        frame.type = type;
        frame.previewFlag = index;
        frame.data = payload_.data();
        frame.size = static_cast<uint32_t>(payload_.size());
        kernel_.OnRTMediaData(camera, &frame);
    }
    // Counts by owner rather than in total, because other objects may have timers in the same
    // fake.
    size_t TimersOf(const IWindowTimerSink* owner) const {
        size_t n = 0;
        for (const auto& [id, sink] : timers_.timers)
            n += sink == owner ? 1 : 0;
        return n;
    }
    size_t PagingTimers() const { return TimersOf(helper_.get()); }

    Sessions sessions_;
    Kernel kernel_;
    LiveRecords records_;
    AutoRecords autoRecords_;
    servers_test::FakeWindowTimers timers_;
    Cameras cameras_;
    std::vector<uint8_t> payload_ = std::vector<uint8_t>(300, 0x5A);
    // Declared last, so it is destroyed before the fakes above it even if TearDown has not reset
    // it.
    std::unique_ptr<CRealTimeHelper> helper_;
};

TEST_F(RealTimeTest, WithoutBufferingEveryFrameIsShownAtOnceWithAnEmptyStatus) {
    GetConfigSettingMan()->SetBufferType(0);
    // Giving the camera a clock is what makes live recording accept its frames; the value itself
    // does not matter here.
    records_.clocks[kCamera] = TimeValue{};
    Raise(2, 0);
    Raise(2, 1);
    Raise(1, 0);
    Raise(17, 0);
    // Four frames went in, but only the two video frames are drawn; the audio frames never reach a
    // render session.
    ASSERT_EQ(sessions_.drawn.size(), 2u);
    EXPECT_EQ(sessions_.statuses[kCamera], L"");
    EXPECT_NE(sessions_.captions[kCamera], L"");
    // A new session decodes its first picture at once: the caption must be there before it.
    EXPECT_EQ(sessions_.drawn[0].caption, sessions_.captions[kCamera]);
    // Video and live audio are recorded, talk-back audio is not.
    ASSERT_EQ(records_.written.size(), 3u);
    // Frames are kept in the order raised, so after two video frames the third entry is the live
    // audio. The talk frame raised last would have been a fourth.
    EXPECT_EQ(records_.written[2].type, 1u);
    EXPECT_TRUE(GetVideoBufferMan()->IsEmpty(kCamera));
    // A stream that stops leaves its view at once.
    sessions_.hidden.clear();
    // The state is changed before the helper is called, because the call carries only the camera
    // and the helper has to ask for the state itself.
    cameras_.mediaStates[kCamera] = 0;
    helper_->OnCameraMediaStateChange(kCamera);
    EXPECT_EQ(sessions_.hidden, std::vector<uint32_t>{kCamera});
}

TEST_F(RealTimeTest, ABufferStartsWithAKeyFrameAndPlaysOutWhenFull) {
    GetConfigSettingMan()->SetBufferType(1);
    GetVideoBufferMan()->SetBufferSize(kCamera, kBufferBytes);
    IVideoBufferMan* buffers = GetVideoBufferMan();
    // Delta frames and audio into the empty buffer are shown or played at once, never buffered.
    Raise(2, 3);
    Raise(1, 0);
    EXPECT_TRUE(buffers->IsEmpty(kCamera));
    ASSERT_EQ(sessions_.drawn.size(), 1u);
    // With buffering on the status has text, where the unbuffered case leaves it empty.
    EXPECT_NE(sessions_.statuses[kCamera], L"");
    // The key frame starts the buffer; the frames after it fill it while its picture stays.
    Raise(2, 0);
    EXPECT_FALSE(buffers->IsEmpty(kCamera));
    // The indexes run from 1 to 39, so none of these is a key frame. Together with the key frame
    // that allows 40 * 300 = 12000 bytes, three times the buffer; if playing has not begun by then
    // the loop ends and the checks below fail instead of hanging.
    for (int i = 1; i < 40 && !buffers->IsPlaying(kCamera); ++i) {
        Raise(2, static_cast<uint8_t>(i));
        // The frame that fills the buffer also switches it to playing, so the holding state is
        // expected only while playing has not started.
        if (!buffers->IsPlaying(kCamera)) {
            EXPECT_EQ(GetVideoStateMan()->GetBufferState(kCamera), kBufferHolding) << i;
        }
    }
    EXPECT_GE(buffers->GetFillPercent(kCamera), 100);
    EXPECT_TRUE(buffers->IsPlaying(kCamera));
}

TEST_F(RealTimeTest, FramesOutsideLiveViewOrAWindowHaveNoEffect) {
    GetConfigSettingMan()->SetBufferType(0);
    // Both cameras get a clock, so the empty recording list at the end shows that the frames were
    // turned away and not merely that nobody was recording.
    records_.clocks[kCamera] = TimeValue{};
    records_.clocks[kOtherCamera] = TimeValue{};
    // This camera was never put into a window, so its frame is dropped even in live view. The next
    // one has a window but arrives in mode 2.
    Raise(2, 0, kOtherCamera);
    GetPlayModeMan()->SetPlayMode(2);
    Raise(2, 0);
    helper_->OnCameraMediaStateChange(kCamera);
    EXPECT_TRUE(sessions_.drawn.empty());
    EXPECT_TRUE(records_.written.empty());
    EXPECT_TRUE(sessions_.hidden.empty());
}

TEST_F(RealTimeTest, OnePagingTimerServesBothSwitchesInAnyPlayMode) {
    GetPlayModeMan()->SetPlayMode(2);
    IPLaySettingMan* settings = GetPlaySettingMan();
    IPresetLayoutMan* presets = GetPresetLayoutMan();
    // Either switch alone keeps the timer running. The count goes 1, 1, 1, 0: the second switch
    // adds no second timer, and the timer ends only when the last switch goes off.
    settings->SetRTPlayAutoPage(true);
    EXPECT_EQ(PagingTimers(), 1u);
    presets->SetAutoEnable(true);
    EXPECT_EQ(PagingTimers(), 1u);
    settings->SetRTPlayAutoPage(false);
    EXPECT_EQ(PagingTimers(), 1u);
    presets->SetAutoEnable(false);
    EXPECT_EQ(PagingTimers(), 0u);
    // The helper kills a running paging timer when it goes.
    settings->SetRTPlayAutoPage(true);
    // Kept only to compare addresses with the timers' owners; it must not be dereferenced once the
    // helper has been reset.
    const IWindowTimerSink* helper = helper_.get();
    helper_.reset();
    EXPECT_EQ(TimersOf(helper), 0u);
}

TEST_F(RealTimeTest, SwitchingLiveRecordingOnGivesEveryShownCameraAudio) {
    // Window 2 with window 1 left empty: the walk over the windows must not stop at a gap.
    Show(kOtherCamera, 2);
    // Audio is turned off first, so the audio found on afterwards can only come from switching
    // recording on.
    GetPlaySettingMan()->SetPlayAudio(false);
    GetPlaySettingMan()->SetRTPlayRecord(true);
    EXPECT_TRUE(kernel_.audio[kCamera]);
    EXPECT_TRUE(kernel_.audio[kOtherCamera]);
}

TEST_F(RealTimeTest, TalkFramesAreSentToTalkingCamerasAndStampedForEachRecording) {
    Show(kOtherCamera, 1);
    // Mode 2 lets every shown camera talk, unlike mode 1, where only the active one does.
    GetPlaySettingMan()->SetPlayMic(2);
    // One camera is in the live recording and the other in the automatic one, with different
    // seconds, so a frame stamped from the wrong clock is caught.
    records_.clocks[kCamera] = TimeValue{20261213, 1, 2, 3, 1700000000, 5};
    autoRecords_.clocks[kOtherCamera] = TimeValue{20261213, 4, 5, 6, 1700000100, 7};
    const std::vector<uint8_t> voice = {9, 8, 7, 6, 5};
    for (int round = 1; round <= 2; ++round)
        helper_->OnMicData(voice.data(), static_cast<uint32_t>(voice.size()));
    // Two rounds to two cameras make four sends, while each recording gets only its own camera's
    // two frames.
    ASSERT_EQ(kernel_.talkSent.size(), 4u);
    ASSERT_EQ(records_.written.size(), 2u);
    ASSERT_EQ(autoRecords_.written.size(), 2u);
    struct Case {
        // Refers into the recorder's vector, so no frame may be added while the cases are in use;
        // the loop below finishes before the next OnMicData call.
        const Written& frame;
        uint8_t sequence;
        std::vector<uint8_t> id;
        uint32_t seconds;
    };
    // The sequence byte counts OnMicData calls and not packets: both recordings carry 1 in the
    // first round, and the live one carries 2 in the second.
    const Case cases[] = {{records_.written[0], 1, {0x04, 0x03, 0x02, 0x01}, 1700000000},
                          {autoRecords_.written[0], 1, {0xD0, 0xC0, 0xB0, 0xA0}, 1700000100},
                          {records_.written[1], 2, {0x04, 0x03, 0x02, 0x01}, 1700000000}};
    for (const Case& c : cases) {
        // The expected packet is 22 00 00 and the sequence, then the id with its lowest byte
        // first, then the voice: 4 + 4 + 5 = 13 bytes.
        std::vector<uint8_t> packet = {0x22, 0x00, 0x00, c.sequence};
        packet.insert(packet.end(), c.id.begin(), c.id.end());
        packet.insert(packet.end(), voice.begin(), voice.end());
        EXPECT_EQ(c.frame.packet, packet);
        EXPECT_EQ(c.frame.data, voice);
        EXPECT_EQ(c.frame.type, 17u);
        // The frame carries the camera's id as its media handle. The top byte is widened to
        // uint32_t before the shift, since 0xA0 << 24 does not fit a signed int.
        EXPECT_EQ(c.frame.mediaHandle, c.id[0] | c.id[1] << 8 | c.id[2] << 16 | uint32_t(c.id[3]) << 24);
        EXPECT_EQ(c.frame.time.seconds, c.seconds);
    }
    // Nothing to build from no data: sent all the same, but not recorded.
    helper_->OnMicData(voice.data(), 0);
    EXPECT_EQ(kernel_.talkSent.size(), 6u);
    EXPECT_EQ(records_.written.size(), 2u);
    EXPECT_EQ(autoRecords_.written.size(), 2u);
    // A block larger than the first buffer gets a larger one.
    const std::vector<uint8_t> longVoice(2000, 0x33);
    helper_->OnMicData(longVoice.data(), static_cast<uint32_t>(longVoice.size()));
    ASSERT_EQ(records_.written.size(), 3u);
    EXPECT_EQ(records_.written[2].data, longVoice);
    // The eight extra bytes are the packet's head, so 2000 bytes of voice give a packet of 2008.
    EXPECT_EQ(records_.written[2].packet.size(), longVoice.size() + 8);
}

TEST_F(RealTimeTest, InMicrophoneModeOneOnlyTheActiveCameraTalks) {
    Show(kOtherCamera, 1);
    // The active camera is set before the microphone mode, so switching to mode 1 already finds
    // the right camera to open talk for.
    GetActiveCameraMan()->SetActive(1, kOtherCamera, false);
    GetPlaySettingMan()->SetPlayMic(1);
    EXPECT_FALSE(kernel_.talk[kCamera]);
    EXPECT_TRUE(kernel_.talk[kOtherCamera]);
    const uint8_t voice[] = {1, 2};
    helper_->OnMicData(voice, sizeof voice);
    ASSERT_EQ(kernel_.talkSent.size(), 1u);
    EXPECT_EQ(kernel_.talkSent[0].first, kOtherCamera);
}

}  // namespace
}  // namespace mainwindowtest
