// The media, camera and online-command sinks against scripted server managers: what reaches the
// panes, the server's playback and the page's events.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/model/servers/tests/FakeServerTree.h"
#include "media/record/tests/RecordTestUtil.h"
#include "media/viewer/IVideoManage.h"
#include "plovix/AVIRecordMan.h"
#include "plovix/AudioMan.h"
#include "plovix/BufferMan.h"
#include "plovix/EventSinkMan.h"
#include "plovix/LanguageMan.h"
#include "plovix/MediaSinkMan.h"
#include "plovix/Plovix.h"
#include "plovix/RecordTimeMan.h"
#include "plovix/TimeStatMan.h"
#include "plovix/VideoModel.h"
#include "plovix/VideoPTZPosMan.h"
#include "plovix/VideoRectText.h"
#include "plovix/VideoSessionMan.h"
#include "plovix/tests/EventLog.h"
#include "plovix/tests/FakeMedia.h"

namespace plovix {
namespace {

constexpr uint32_t kCamera = 4;
constexpr uint32_t kStream = 9;

// A render session that keeps the pieces it was given and its middle-left captions.
class CaptionSession final : public ViewerMan::IVideoSession {
public:
    bool Register(ViewerMan::IVideoSessionSink*) override { return true; }
    void Unregister(ViewerMan::IVideoSessionSink*) override {}
    HWND GetRenderWindow() override { return nullptr; }
    HWND GetVideoWindow() override { return nullptr; }
    HWND GetWindow() override { return nullptr; }
    bool SetRect(int, int, int, int) override { return true; }
    RECT GetRect() override { return {}; }
    bool SetZoomRect(int, int, int, int) override { return true; }
    RECT GetZoomRect() override { return {}; }
    void ShowVideo(bool) override {}
    bool IsVideoShown() override { return true; }
    void SetTitle(const std::wstring&) override {}
    void SetOverlayTextEx(const wchar_t* text, int position) override {
        if (position == 4) {
            captions.emplace_back(text);
        }
    }
    void SetOverlayText(const wchar_t*) override {}
    void SetMirror(bool) override {}
    bool GetMirror() override { return false; }
    void SetFlip(bool) override {}
    bool GetFlip() override { return false; }
    void SetDecodeFlags(int) override {}
    void SetBCHS(int, int, int, int) override {}
    int GetBrightness() override { return 0; }
    int GetContrast() override { return 0; }
    int GetHue() override { return 0; }
    int GetSaturation() override { return 0; }
    bool ToggleFullScreen() override { return false; }
    bool ShowFullScreen(RECT) override { return false; }
    bool IsFullScreen() override { return false; }
    bool SaveSnapshot(const wchar_t*, HWND) override { return false; }
    bool QuickSnapshot(const wchar_t*) override { return false; }
    bool SetRenderMode(int) override { return true; }
    int GetRenderMode() override { return 1; }
    bool InputVideoData(const uint8_t*, int, uint16_t, uint8_t piece, int, int, int) override {
        pieces.push_back(piece);
        shown.push_back(captions.empty() ? std::wstring() : captions.back());
        return true;
    }
    ViewerMan::IVideoButtonHelper* GetButtonHelper() override { return nullptr; }

    std::vector<uint8_t> pieces;
    std::vector<std::wstring> captions;
    // The caption the session held when each piece reached it: the one its picture is drawn with.
    std::vector<std::wstring> shown;
};

// A camera tree that answers one type and one quality for every camera.
class TypedCameras final : public servers_test::FakeCameraManage {
public:
    uint32_t GetCameraType(uint32_t) override { return type; }
    uint32_t GetCameraState(uint32_t) override { return state; }
    const ServerMan::CameraQuality* GetQuality(uint32_t) override { return quality ? &live : nullptr; }
    const ServerMan::CameraQuality* GetRecordQuality(uint32_t) override {
        return quality ? &record : nullptr;
    }

    uint32_t type = 0;
    uint32_t state = 0;
    bool quality = false;
    ServerMan::CameraQuality live;
    ServerMan::CameraQuality record;
};

// The managers the sinks work with, around a control without a window, with the camera in pane 0
// in the play mode and buffer type given.
struct SinkRig {
    SinkRig(CPlovix& control, int playMode, int bufferType)
        : sessions(control),
          speaker(control),
          buffers(control, kernel, mode, states, sizes, speaker),
          texts(control, cameras, kernel, mode, dates),
          calendar(control, kernel, dates, texts, buffers, mode, states, sizes),
          active(control, calendar, speaker, mode),
          ptzPos(control, kernel, sessions, mode),
          media(control, cameras, sessions, kernel, speaker, calendar, mode, avi, buffers, active, states,
                dates, sizes, stats) {
        mode.SetPlayMode(playMode);
        buffers.SetBufferType(bufferType);
        cameras.SetCamera(0, kCamera);
        buffers.AddCamera(kCamera, kStream);
        sessions.AddSession(kCamera, &session);
    }
    ~SinkRig() { sessions.RemoveSession(kCamera); }
    BufferMan::IBufferManage& Buffer() { return *buffers.GetBufferManage(); }

    TypedCameras tree;
    FakeKernel kernel{&tree};
    CaptionSession session;
    CVideoCameraMan cameras;
    CVideoSessionMan sessions;
    CVideoPlayModeMan mode;
    CMediaStatMan stats;
    CVideoCameraStateMan states;
    CBufferSizeMan sizes{mode};
    CAudioVolumeMan speaker;
    CPlayerBufferMan buffers;
    CRecordDateMan dates;
    CVideoTextMan texts;
    CRecordTimeMan calendar;
    CAVIRecordMan avi{kernel, mode, std::wstring()};
    CVideoActiveMan active;
    CViodeoPTZPosMan ptzPos;
    CVideoBCHSMan bchs;
    CMediaSinkMan media;
};

// A whole video frame of the camera's stream (piece 0) or a later piece of it.
ServerMan::MediaFrameRecord VideoFrame(const std::vector<uint8_t>& bytes, uint16_t sequence, uint8_t piece) {
    ServerMan::MediaFrameRecord frame;
    frame.cameraId = kStream;
    frame.codec = 2;
    frame.word16 = sequence;
    frame.partByte = piece;
    frame.width = 352;
    frame.height = 288;
    frame.payload = bytes.data();
    frame.payloadLength = static_cast<uint32_t>(bytes.size());
    frame.frameBlock = bytes.data();
    frame.frameBlockLength = static_cast<uint32_t>(bytes.size());
    frame.time.seconds = 1000000 + sequence;
    return frame;
}

// A short AVI recording (too short to measure its rate) takes the camera's frame rate: of its live
// quality in live view, of its recording quality in playback.
TEST(AVIFrameRate, AShortFileTakesTheRateOfThePlayModesQuality) {
    const struct {
        int playMode;
        uint32_t headerRate;  // frames per second times 100
    } cases[] = {{1, 2500}, {2, 1200}};
    for (const auto& c : cases) {
        record_test::TempDir folder;
        TypedCameras tree;
        tree.quality = true;
        tree.live.frameRate = 25;
        tree.record.frameRate = 12;
        FakeKernel kernel{&tree};
        CVideoPlayModeMan mode;
        mode.SetPlayMode(c.playMode);
        {
            CAVIRecordMan avi(kernel, mode, folder.WPath("avi"));
            avi.StartRecording();
            avi.AddCamera(kCamera, kStream, true);
            const record_test::TestFrame key =
                record_test::MakeFrame(kStream, 3, true, 0, 1704110400, 0, mediakit_test::H264Key(11, 9));
            ServerMan::MediaFrameRecord frame;
            frame.cameraId = kStream;
            frame.codec = key.frame.frameType;
            frame.extraHeader = key.frame.codecFlag;
            frame.payload = key.frame.payload;
            frame.payloadLength = key.frame.payloadLength;
            frame.frameBlock = key.frame.packet;
            frame.frameBlockLength = key.frame.packetLength;
            frame.time = key.frame.time;
            EXPECT_TRUE(avi.InputData(kCamera, frame, L"", L"", L"")) << c.playMode;
        }
        uint32_t rate = 0;
        for (const auto& file : std::filesystem::directory_iterator(folder.Path("avi"))) {
            std::ifstream in(file.path(), std::ios::binary);
            unsigned char header[136] = {};
            in.read(reinterpret_cast<char*>(header), sizeof(header));
            rate = uint32_t(header[132]) | uint32_t(header[133]) << 8 | uint32_t(header[134]) << 16 |
                   uint32_t(header[135]) << 24;
        }
        EXPECT_EQ(rate, c.headerRate) << c.playMode;
    }
}

class Sinks : public testing::Test {
protected:
    void SetUp() override {
        GetLanguageMan()->SetLanguage(1033);
        control_ = plovix_test::NewControl(log_);
    }
    void TearDown() override { static_cast<IDispatch*>(control_)->Release(); }
    size_t PageFrames() const {
        size_t count = 0;
        for (const std::wstring& line : log_.lines) {
            count += line.rfind(L"41 ", 0) == 0 ? 1 : 0;
        }
        return count;
    }

    plovix_test::EventLog log_;
    CPlovix* control_ = nullptr;
};

// Until the live buffer is full its first frame is shown with the fill level; at 100 % the pacing
// starts and the level leaves the caption.
TEST_F(Sinks, ALiveBufferShowsItsFillUntilThePacingStarts) {
    SinkRig rig(*control_, 1, 2);
    const int id = static_cast<int>(kCamera);
    const uint32_t size = rig.Buffer().GetCameraBufferSize(id);
    ASSERT_GT(size, 0u);
    const std::vector<uint8_t> bytes(size / 8);
    // A piece on an empty buffer is shown at once, not kept.
    const ServerMan::MediaFrameRecord piece = VideoFrame(bytes, 1, 1);
    rig.media.OnMediaData(kCamera, &piece);
    ASSERT_EQ(rig.session.captions.size(), 1u);
    EXPECT_NE(rig.session.captions.back().find(BufferingText(0)), std::wstring::npos);
    EXPECT_TRUE(rig.Buffer().IsCameraEmpty(id));

    uint32_t last = 0;
    for (uint16_t sequence = 2; sequence < 40 && !rig.Buffer().IsCameraStarted(id); ++sequence) {
        const size_t captions = rig.session.captions.size();
        const ServerMan::MediaFrameRecord frame = VideoFrame(bytes, sequence, 0);
        rig.media.OnMediaData(kCamera, &frame);
        const uint32_t percent = rig.Buffer().GetCameraFillPercent(id);
        EXPECT_GT(percent, last);
        last = percent;
        if (percent >= 100) {
            EXPECT_TRUE(rig.Buffer().IsCameraStarted(id)) << percent;
            EXPECT_EQ(rig.session.captions.size(), captions) << percent;
        } else {
            EXPECT_FALSE(rig.Buffer().IsCameraStarted(id)) << percent;
            ASSERT_EQ(rig.session.captions.size(), captions + 1) << percent;
            EXPECT_NE(rig.session.captions.back().find(BufferingText(percent)), std::wstring::npos)
                << percent;
            // The buffer's first frame is the one shown, with the level of now.
            EXPECT_EQ(rig.session.pieces.back(), 0);
            EXPECT_EQ(rig.session.shown.back(), rig.session.captions.back()) << percent;
        }
    }
    EXPECT_TRUE(rig.Buffer().IsCameraStarted(id));
    EXPECT_GE(last, 100u);
    EXPECT_EQ(rig.kernel.media.playback.held.size(), 0u);
}

// A full buffer in playback holds the server; it goes on once the buffer drained to 80 % or less.
TEST_F(Sinks, PlaybackHoldsTheServerWhileTheBufferIsFull) {
    SinkRig rig(*control_, 2, 2);
    const int id = static_cast<int>(kCamera);
    const uint32_t size = rig.Buffer().GetCameraBufferSize(id);
    ASSERT_GT(size, 0u);
    const std::vector<uint8_t> bytes(size / 10);
    using Held = std::vector<std::pair<uint32_t, bool>>;
    const Held& held = rig.kernel.media.playback.held;
    uint16_t sequence = 1;
    for (; sequence < 60 && held.empty(); ++sequence) {
        const ServerMan::MediaFrameRecord frame = VideoFrame(bytes, sequence, 0);
        rig.media.OnMediaData(kCamera, &frame);
    }
    ASSERT_EQ(held, (Held{{kCamera, true}}));
    EXPECT_TRUE(rig.Buffer().IsCameraBuffered(id));
    EXPECT_TRUE(rig.Buffer().IsCameraStarted(id));
    // The pacing's releases: no resume while more than 80 % is left.
    const size_t drawn = rig.session.pieces.size();
    std::vector<uint32_t> left;
    for (int i = 0; i < 60 && held.size() == 1 && !rig.Buffer().IsCameraEmpty(id); ++i) {
        rig.media.OnBufferMediaData(id, rig.Buffer().PopCameraFrame(id));
        left.push_back(rig.Buffer().GetCameraFillPercent(id));
    }
    ASSERT_EQ(held, (Held{{kCamera, true}, {kCamera, false}}));
    ASSERT_GE(left.size(), 2u);
    EXPECT_LE(left.back(), 80u);
    EXPECT_GT(left[left.size() - 2], 80u);
    // Every released frame was drawn.
    EXPECT_EQ(rig.session.pieces.size() - drawn, left.size());
}

// While previewing only a group's first frame is drawn and handed to the page.
TEST_F(Sinks, PreviewDropsTheLaterPiecesOfAFrame) {
    const std::vector<uint8_t> bytes(64, 1);
    const struct {
        bool preview;
        uint8_t piece;
        bool shown;
    } cases[] = {{false, 0, true}, {false, 1, true}, {false, 3, true},
                 {true, 0, true},  {true, 1, false}, {true, 3, false}};
    for (const auto& c : cases) {
        SinkRig rig(*control_, 1, 1);
        rig.mode.SetMediaMode(0x11);
        EXPECT_TRUE(rig.media.SetPreview(c.preview));
        EXPECT_EQ(rig.media.IsPreview(), c.preview);
        log_.lines.clear();
        const ServerMan::MediaFrameRecord frame = VideoFrame(bytes, 7, c.piece);
        rig.media.OnMediaData(kCamera, &frame);
        EXPECT_EQ(rig.session.pieces.size(), c.shown ? 1u : 0u) << c.preview << int(c.piece);
        EXPECT_EQ(PageFrames(), c.shown ? 1u : 0u) << c.preview << int(c.piece);
    }
}

// Quality answers reach the page as resolution, frame rate and bit rate.
TEST_F(Sinks, QualityEventsCarryResolutionFrameRateAndBitRate) {
    const struct {
        bool known;
        ServerMan::CameraQuality live;
        ServerMan::CameraQuality record;
        std::wstring liveLine;
        std::wstring recordLine;
    } cases[] = {
        {true, {2048, 7, 25}, {512, 3, 12}, L"15 s2048 s25 s7 4", L"31 s512 s12 s3 4"},
        {true, {1, 1, 1}, {32767, 12, 30}, L"15 s1 s1 s1 4", L"31 s32767 s30 s12 4"},
        // A camera the tree has no quality for reports zeros.
        {false, {}, {}, L"15 s0 s0 s0 4", L"31 s0 s0 s0 4"},
    };
    for (const auto& c : cases) {
        SinkRig rig(*control_, 1, 1);
        rig.tree.quality = c.known;
        rig.tree.live = c.live;
        rig.tree.record = c.record;
        CCameraSinkMan sink(*control_, rig.kernel, rig.bchs, rig.active, rig.texts, rig.cameras, rig.mode,
                            rig.buffers, rig.calendar, rig.ptzPos, rig.states);
        log_.lines.clear();
        sink.OnCameraQualityChange(kCamera);
        sink.OnCameraRecordQualityChange(kCamera);
        EXPECT_EQ(log_.lines, (std::vector<std::wstring>{c.liveLine, c.recordLine}));
    }
}

// A shown camera that went away plays out what its buffer holds, unless its playback is paused;
// offline counts as online in playback. Without buffered frames its picture is cleared instead.
TEST_F(Sinks, ACameraThatWentAwayPlaysOutItsBuffer) {
    const struct {
        int playMode;
        int frames;
        bool paused;
        uint32_t state;
        bool mediaState;
        bool started;
    } cases[] = {
        {1, 2, false, 2, false, true}, {1, 0, false, 2, false, false}, {2, 2, false, 2, false, true},
        {2, 2, true, 2, false, false}, {2, 2, false, 3, false, false}, {1, 2, false, 1, false, false},
        {1, 2, false, 1, true, true},
    };
    for (const auto& c : cases) {
        SinkRig rig(*control_, c.playMode, 2);
        const int id = static_cast<int>(kCamera);
        const std::vector<uint8_t> bytes(rig.Buffer().GetCameraBufferSize(id) / 8);
        for (int i = 0; i < c.frames; ++i) {
            const ServerMan::MediaFrameRecord frame = VideoFrame(bytes, static_cast<uint16_t>(2 + i), 0);
            rig.media.OnMediaData(kCamera, &frame);
        }
        ASSERT_FALSE(rig.Buffer().IsCameraStarted(id));
        ASSERT_EQ(rig.Buffer().IsCameraEmpty(id), c.frames == 0);
        if (c.paused) {
            rig.states.SetPaused(kCamera);
        }
        rig.tree.state = c.state;
        CCameraSinkMan sink(*control_, rig.kernel, rig.bchs, rig.active, rig.texts, rig.cameras, rig.mode,
                            rig.buffers, rig.calendar, rig.ptzPos, rig.states);
        if (c.mediaState) {
            sink.OnCameraMediaStateChange(kCamera);  // media state 0: no media
        } else {
            sink.OnCameraStateChange(kCamera);
        }
        EXPECT_EQ(rig.Buffer().IsCameraStarted(id), c.started)
            << c.playMode << " " << c.frames << " " << c.paused << " " << c.state << " " << c.mediaState;
    }
}

// A removed camera's picture settings are forgotten.
TEST_F(Sinks, ARemovedCameraLosesItsPictureSettings) {
    SinkRig rig(*control_, 1, 1);
    ASSERT_TRUE(rig.bchs.SetBCHS(kCamera, {1, 2, 3, 4}));
    CCameraSinkMan sink(*control_, rig.kernel, rig.bchs, rig.active, rig.texts, rig.cameras, rig.mode,
                        rig.buffers, rig.calendar, rig.ptzPos, rig.states);
    sink.OnCameraRemove(kCamera);
    EXPECT_FALSE(rig.bchs.RemoveBCHS(kCamera));
}

// An auto-scan camera's answer: a new list, its scan presets, then the named ones it reported.
TEST_F(Sinks, PresetAnswerOfAnAutoScanCamera) {
    SinkRig rig(*control_, 1, 1);
    rig.tree.type = 0x85100000;
    COnlineSinkMan sink(*control_, rig.kernel, rig.ptzPos);
    const ServerMan::PresetValue presets[] = {
        {5, 0, L"Gate"}, {1, 0, L"Door"}, {90, 0, L"Ninety"}, {100, 0, L"Hundred"}, {5, 0, L"Again"}};
    sink.OnOnlineGetPreset(kCamera, 128, 5, presets);
    EXPECT_EQ(log_.lines,
              (std::vector<std::wstring>{L"17  -1 4", L"17 Auto Patrol 90 4", L"17 360 Auto Patrol 97 4",
                                         L"17 Door 1 4", L"17 Gate 5 4"}));
    // An answer without entries still starts a new list.
    log_.lines.clear();
    sink.OnOnlineGetPreset(kCamera, 128, 0, nullptr);
    EXPECT_EQ(log_.lines.front(), L"17  -1 4");
}

}  // namespace
}  // namespace plovix
