// The playback and download model as the program builds it: the composition root's managers over
// the real server tree, logged in to the simulated server on loopback, driven in the roads' order.
// Window timers are a stand-in ticked every virtual second; time is the virtual clock; TZ is UTC.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/config/RegisterMan.h"
#include "app/core/FrameTypes.h"
#include "app/core/InitializeMan.h"
#include "app/model/live/IVideoStateMan.h"
#include "app/model/live/TelvaneMan.h"
#include "app/model/playback/IPBDownMan.h"
#include "app/model/playback/IPBDownMediaKernelMan.h"
#include "app/model/playback/IPBMediaKernelMan.h"
#include "app/model/playback/IPBTimeMan.h"
#include "app/model/playback/IPlayBackInitMan.h"
#include "app/model/playback/IRecordPBDownMan.h"
#include "app/model/playback/tests/PlaybackFixture.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IServerKernelMan.h"
#include "app/model/servers/tests/FakeServerTree.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "base/TextConv.h"
#include "media/record/IBinRecordManage.h"
#include "media/record/RecordTypes.h"
#include "media/record/tests/RecordTestUtil.h"
#include "app/model/playback/IPBMediaLocalMan.h"
#include "app/model/playback/IPlaybackLocalMan.h"
#include "media/record/IPBLocalManage.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/winmsg.h"
#include "tools/simserver/SimRecord.h"
#include "tests/ModelWait.h"
#include "tools/simserver/SimServer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRemotePlayback = 2;

struct PlaybackTelvane : CTelvaneMan {
    std::wstring GetDefaultSnapshotDir(bool) override { return L""; }
    std::wstring GetDefaultTransAVIDir(bool) override { return L""; }
    std::wstring GetDefaultRecordDir(bool) override { return L""; }
    std::wstring GetDefaultAutoRecordDir(bool) override { return L""; }
};

TimeValue LocalTime(uint32_t seconds) {
    TimeValue time;
    EXPECT_TRUE(RecordMan::MakeTimeValue(seconds, 0, time));
    return time;
}

class ModelRoad : public ::testing::Test {
protected:
    void SetUp() override {
        // Local seconds are UTC seconds, as the simulated recording counts them.
        if (const char* zone = getenv("TZ"))
            m_zone = zone;
        setenv("TZ", "UTC", 1);
        tzset();
        m_folder = fs::temp_directory_path() / ("playbackmodel_" + std::to_string(::getpid()));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "bin");
        zplat::SetRegistryFolder((m_folder / "registry").string());
        m_clock = std::make_unique<zplat::VirtualClock>(1000000);
        m_wait = {m_clock.get(), &m_timers};

        StartServer(0);
        ASSERT_NE(m_server, nullptr);
        m_recording = SimServer::MakeRecording(SimServer::LocalSeconds(time(nullptr)));

        // The process's recording root, started as the application object starts it.
        RecordMan::GetBinRecordManage()->InitStorage();
        StandIns standIns;
        const std::wstring bin = Utf8ToWide((m_folder / "bin").string());
        standIns.managers[kRegisterManSlot] = [bin] { return Managed<IRegisterMan>(new CRegisterMan(bin)); };
        standIns.managers[kTelvaneManSlot] = [this] {
            return ManagedObject{static_cast<ITelvaneMan*>(&m_telvane), {}};
        };
        standIns.managers[kWindowTimerManSlot] = [this] {
            return ManagedObject{static_cast<IWindowTimerMan*>(&m_timers), {}};
        };
        standIns.managers[kPlaySettingManSlot] = [this] {
            return ManagedObject{static_cast<IPLaySettingMan*>(&m_playSetting), {}};
        };
        ASSERT_NE(CreateInitializeMan(standIns), nullptr);
        // With play settings every playback and recording manager is built.
        ASSERT_NE(GetRecordRTMan(), nullptr);
        ASSERT_NE(GetRecordPBMan(), nullptr);
        ASSERT_NE(GetPBDownMediaKernelMan(), nullptr);

        ServerLoginInfo info;
        info.server = L"127.0.0.1";
        info.port = m_server->Port();
        info.user = L"admin";
        info.password = L"admin";
        const uint32_t server = GetServerKernelMan()->Login(info, 1, false);
        ASSERT_NE(server, 0u);
        ASSERT_TRUE(WaitFor([&] { return GetCameraKernelMan()->GetCameraCount() == 2; }, 5000));
        for (int n = 1; n <= 2; ++n) {
            m_cameras[n] =
                GetCameraKernelMan()->GetCameraKeyFromIDEx(SimServer::CSimServer::CameraId(n), server);
            ASSERT_NE(m_cameras[n], 0u);
        }
    }
    void TearDown() override {
        DestroyInitializeMan();
        RecordMan::GetBinRecordManage()->UninitStorage();
        // The process-wide manager holds the library's last start: ended, it stops the library,
        // whose worker has done its writing in the folder (closing minutes, removing emptied
        // folders) before the folder goes.
        RecordMan::EndBinRecordManage();
        EXPECT_EQ(RecordMan::StorageCount(), 0);
        m_server.reset();
        m_clock.reset();
        zplat::SetRegistryFolder("");
        fs::remove_all(m_folder);
        if (m_zone.has_value())
            setenv("TZ", m_zone->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    bool WaitFor(const std::function<bool()>& done, uint64_t virtualMs, uint64_t stepMs = 10) {
        return m_wait.WaitFor(done, virtualMs, stepMs);
    }

    // A download request of the recording's noon and the seconds after it.
    PBDownInfo NoonRequest(uint32_t seconds) const {
        const uint32_t noon = m_recording.begin + 12 * 3600;
        PBDownInfo request;
        request.playType = 1;
        request.playSpeed = 1;
        request.begin = LocalTime(noon);
        request.end = LocalTime(noon + seconds);
        request.position = request.begin;
        return request;
    }

    // The simulated server on the port (0: a free one); none when it cannot start.
    void StartServer(uint16_t port) {
        SimServer::SimOptions options;
        options.port = port;
        options.cameras = 2;
        options.offerUdp = false;  // media over TCP: nothing lost on a loaded machine
        options.clipSeconds = 1;
        m_server = std::make_unique<SimServer::CSimServer>(options);
        std::string error;
        if (!m_server->Start(error)) {
            ADD_FAILURE() << error;
            m_server.reset();
        }
    }

    std::optional<std::string> m_zone;
    fs::path m_folder;
    std::unique_ptr<zplat::VirtualClock> m_clock;
    std::unique_ptr<SimServer::CSimServer> m_server;
    SimServer::SimRecording m_recording;
    PlaybackTelvane m_telvane;
    servers_test::FakeWindowTimers m_timers;
    e2e::ModelClock m_wait;
    playback_test::FakePlaySetting m_playSetting;
    uint32_t m_cameras[3] = {};
};

class PlaybackModelRoad : public ModelRoad {};
class DownloadModelRoad : public ModelRoad {};

// What the remote-playback video area does with the stream and the time line's proposal: frames
// move the time line on; a proposed date is played from its first second, and frames from before
// the seek that were still on their way are left out.
struct PlaybackArea : IPBMediaDataSink, IPBSeekDate {
    uint32_t camera = 0;
    int frames = 0;
    int framesAfterSeek = 0;
    uint32_t proposed = 0;
    uint32_t seekSeconds = 0;
    void OnPBMediaData(uint32_t c, const MediaFrame* frame) override {
        if (c != camera)
            return;
        ++frames;
        if (frame->time.seconds < seekSeconds)
            return;
        framesAfterSeek += seekSeconds != 0 ? 1 : 0;
        GetPBTimeMan()->SetCurrentTime(c, frame->time);
    }
    void OnPBSeekDate(uint32_t c, uint32_t date) override {
        if (c != camera)
            return;
        proposed = date;
        ASSERT_TRUE(RecordMan::DateToLocalSeconds(date, 0, 0, 0, seekSeconds));
        const TimeValue start = LocalTime(seekSeconds);
        GetPBTimeMan()->SeekTime(c, start);
        GetPBMediaKernelMan()->PlayFrom(c, start);
    }
};

TEST_F(PlaybackModelRoad, TimeLineSettlesOnTheNewestRecordedDay) {
    const uint32_t camera = m_cameras[1];
    GetPlayModeMan()->SetPlayMode(kRemotePlayback);
    PlaybackArea area;
    area.camera = camera;
    GetPBMediaKernelMan()->Register<IPBMediaDataSink>(&area);
    GetPBTimeMan()->Register<IPBSeekDate>(&area);

    // The remote-playback road's order.
    ASSERT_TRUE(GetPlayBackInitMan()->OpenMedia(camera, m_playSetting.GetPBPlaySource(), true));
    GetVideoStateMan()->AddCamera(camera);
    GetPBTimeMan()->AddCamera(camera);
    GetVideoStateMan()->SetBufferState(camera, 7);
    GetVideoStateMan()->SetPlayState(camera, 4);
    ASSERT_TRUE(GetPBMediaKernelMan()->PlayDefault(camera));

    const std::vector<uint32_t> days = SimServer::RecordDays(m_recording);
    ASSERT_EQ(days.size(), 2u);
    const uint32_t newest = days.back();
    ASSERT_TRUE(WaitFor([&] { return area.proposed != 0; }, 10000));
    EXPECT_EQ(area.proposed, newest);
    EXPECT_EQ(GetPBTimeMan()->GetDateList(camera), std::set<uint32_t>(days.begin(), days.end()));

    // Playing from the proposed day's first second: hour 0, then its minutes.
    const auto hours = SimServer::RecordHours(m_recording, newest);
    const auto minutes = SimServer::RecordMinutes(m_recording, newest, 0);
    const auto matches = [&] {
        IPBTimeMan& line = *GetPBTimeMan();
        if (line.GetDate(camera) != newest || line.GetHour(camera) != 0 || line.GetMinute(camera) != 0)
            return false;
        const PBHourList h = line.GetHourList(camera);
        const PBMinuteList m = line.GetMinuteList(camera);
        return std::equal(hours.begin(), hours.end(), h.begin()) &&
               std::equal(minutes.begin(), minutes.end(), m.begin());
    };
    EXPECT_TRUE(WaitFor(matches, 10000))
        << GetPBTimeMan()->GetDate(camera) << " " << GetPBTimeMan()->GetHour(camera) << " "
        << GetPBTimeMan()->GetMinute(camera);
    // Frames of the proposed day come and keep the time line there.
    EXPECT_TRUE(WaitFor([&] { return area.framesAfterSeek >= 5; }, 5000)) << area.framesAfterSeek;
    EXPECT_TRUE(matches());

    // The remote-playback close road.
    GetPBMediaKernelMan()->StopMedia(camera);
    GetPBTimeMan()->RemoveCamera(camera);
    GetPlayBackInitMan()->CloseMedia(camera);
    GetPBTimeMan()->Unregister<IPBSeekDate>(&area);
    GetPBMediaKernelMan()->Unregister<IPBMediaDataSink>(&area);
}

// What the download panel does: every frame is counted and written; the end stops the download
// by the road.
struct DownloadPanel : IPBDownMediaDataSink, IPBDownFinishSink {
    explicit DownloadPanel(uint32_t c) : camera(c) {
        GetPBDownMediaKernelMan()->Register<IPBDownMediaDataSink>(this);
        GetPBDownMediaKernelMan()->Register<IPBDownFinishSink>(this);
    }
    ~DownloadPanel() {
        GetPBDownMediaKernelMan()->Unregister<IPBDownFinishSink>(this);
        GetPBDownMediaKernelMan()->Unregister<IPBDownMediaDataSink>(this);
    }
    DownloadPanel(const DownloadPanel&) = delete;
    DownloadPanel& operator=(const DownloadPanel&) = delete;
    // The download road's order: media, job, recorder, stream.
    bool Start(const PBDownInfo& request, uint32_t formats, int playSource) {
        if (!GetPBDownMediaKernelMan()->OpenMedia(camera, playSource))
            return false;
        const uint32_t media = GetCameraKernelMan()->GetCameraID(camera);
        GetPBDownMan()->AppendCamera(camera, media, &request);
        GetRecordPBDownMan()->StartRecord(camera, media, formats);
        return GetPBDownMediaKernelMan()->StartDownload(camera, &request);
    }
    uint32_t camera;
    uint32_t highest = 0;
    bool finished = false;
    std::vector<std::pair<uint32_t, int32_t>> videoTimes;  // seconds and microseconds
    std::function<void()> beforeStop;
    void OnPBDownMediaData(uint32_t c, const MediaFrame* frame) override {
        if (c != camera)
            return;
        if (IsVideoFrameType(frame->type))
            videoTimes.emplace_back(frame->time.seconds, frame->time.extra);
        GetPBDownMan()->CountData(c, frame);
        GetRecordPBDownMan()->WriteFrame(c, frame);
        highest = std::max(highest, GetPBDownMan()->GetPercent(c));
    }
    void OnPBDownFinish(uint32_t c) override {
        if (c != camera)
            return;
        // The stop road.
        GetPBDownMediaKernelMan()->StopMedia(c);
        if (beforeStop)
            beforeStop();
        GetRecordPBDownMan()->StopRecord(c);
        GetPBDownMan()->FinishCamera(c);
        GetPBDownMediaKernelMan()->CloseMedia(c);
        finished = true;
    }
};

TEST_F(DownloadModelRoad, FourSecondsAreRecordedAndFinish) {
    const char* output = std::getenv("ZELK_TEST_OUTPUT");
    const fs::path records = output != nullptr ? fs::path(output) / "download" : m_folder / "download";
    ASSERT_TRUE(GetConfigSettingMan()->SetRecordPath(Utf8ToWide(records.string())));
    const uint32_t camera = m_cameras[2];
    const uint32_t formats = 1 | 2;
    ASSERT_EQ(
        GetRecordPBDownMan()->GetRecordFormats(camera, GetCameraKernelMan()->GetCameraID(camera)) & formats,
        formats);
    DownloadPanel panel(camera);
    ASSERT_TRUE(panel.Start(NoonRequest(4), formats, m_playSetting.GetPBPlaySource()));

    // The simulated server sends at the real pace and skips frames it is late for.
    ASSERT_TRUE(m_wait.WaitAtRealPace([&] { return panel.finished; }, 15000));
    EXPECT_GE(panel.highest, 7500u);
    EXPECT_LE(panel.highest, 10000u);
    EXPECT_FALSE(GetPBDownMan()->IsDownloading(camera));
    EXPECT_EQ(GetRecordPBDownMan()->GetRecordFlags(camera), 0u);
    // Both recorders close their files inside the record folder; the storage library's worker
    // renames its file from "_.bin" once it is closed.
    const auto closed = [&] {
        // A folder the worker removes during the walk only means: look again.
        std::error_code error;
        bool open = false;
        for (fs::recursive_directory_iterator it(records, error), end; !error && it != end;
             it.increment(error))
            open = open || it->path().filename().string().ends_with("_.bin");
        return !error && !open && record_test::HasClosedRecordFile(records.string());
    };
    EXPECT_TRUE(WaitFor(closed, 10000));
    int minuteFiles = 0;
    bool avi = false;
    for (const auto& entry : fs::recursive_directory_iterator(records)) {
        if (!entry.is_regular_file())
            continue;
        minuteFiles += entry.path().extension() == ".bin";
        avi = avi || (entry.path().extension() == ".avi" && entry.file_size() > 0);
    }
    EXPECT_TRUE(avi);
    // The four seconds lie in one minute, which the storage library keeps in one file.
    EXPECT_EQ(minuteFiles, 1);
    // The folder goes with the fixture's, after the storage library stops: its worker may still
    // be removing empty folders and the day file now.
}

// A minute's recordings take two names: a third download of a second of it stores nothing, and it
// did not finish (the road then removes its job instead of finishing it).
TEST_F(DownloadModelRoad, AThirdDownloadOfAMinuteFailsInsteadOfFinishing) {
    ASSERT_TRUE(GetConfigSettingMan()->SetRecordPath(Utf8ToWide((m_folder / "download").string())));
    const uint32_t camera = m_cameras[2];
    std::vector<bool> failed;
    for (int download = 0; download < 3; ++download) {
        DownloadPanel panel(camera);
        // What the road reads before it closes the recorder.
        panel.beforeStop = [&] { failed.push_back(GetRecordPBDownMan()->HasFailed(camera)); };
        ASSERT_TRUE(panel.Start(NoonRequest(1), 1, m_playSetting.GetPBPlaySource()));
        EXPECT_TRUE(m_wait.WaitAtRealPace([&] { return panel.finished; }, 15000)) << download;
    }
    EXPECT_EQ(failed, (std::vector<bool>{false, false, true}));
}

// A download cut off by an outage of its server goes on where it stopped once the server is back:
// no frame comes again and time never steps back, so nothing is stored twice.
TEST_F(DownloadModelRoad, AResumedDownloadRepeatsNoFrame) {
    ASSERT_TRUE(GetConfigSettingMan()->SetRecordPath(Utf8ToWide((m_folder / "download").string())));
    DownloadPanel panel(m_cameras[2]);
    ASSERT_TRUE(panel.Start(NoonRequest(5), 1, m_playSetting.GetPBPlaySource()));

    // Cut off within a second, frames after its first gone out.
    ASSERT_TRUE(m_wait.WaitAtRealPace([&] { return panel.videoTimes.size() >= 37; }, 15000));
    const uint16_t port = m_server->Port();
    m_server.reset();
    const size_t cutAt = panel.videoTimes.size();
    WaitFor([] { return false; }, 2000, 50);
    StartServer(port);
    ASSERT_NE(m_server, nullptr);
    ASSERT_TRUE(WaitFor([&] { return panel.videoTimes.size() > cutAt; }, 130000, 50));
    ASSERT_TRUE(m_wait.WaitAtRealPace([&] { return panel.finished; }, 15000));
    for (size_t i = 1; i < panel.videoTimes.size(); ++i) {
        EXPECT_LT(panel.videoTimes[i - 1], panel.videoTimes[i])
            << i << " of " << panel.videoTimes.size() << ", cut after " << cutAt;
    }
}

// Two minutes of one camera recorded with the storage library in a local folder, found and played
// back in local playback, their day, hour and minutes listed by the local time line.
class LocalPlaybackModelRoad : public ::testing::Test {
protected:
    static constexpr uint32_t kCamera = 5;
    static constexpr uint32_t kNoon = 1704110400;  // 2024-01-01 12:00:00 UTC

    void SetUp() override {
        if (const char* zone = getenv("TZ"))
            m_zone = zone;
        setenv("TZ", "UTC", 1);
        tzset();
        m_clock = std::make_unique<zplat::VirtualClock>(1000, int64_t(kNoon) * 1000);
        m_wait = {m_clock.get(), &m_timers};
        ASSERT_TRUE(record_test::RecordClip(*m_clock, m_dir.Path("store"), kCamera, L"Porch", kNoon, 120));
        fs::create_directories(m_dir.Path("bin"));
        zplat::SetRegistryFolder(m_dir.Path("registry"));

        StandIns standIns;
        const std::wstring bin = m_dir.WPath("bin");
        standIns.managers[kRegisterManSlot] = [bin] { return Managed<IRegisterMan>(new CRegisterMan(bin)); };
        standIns.managers[kTelvaneManSlot] = [this] {
            return ManagedObject{static_cast<ITelvaneMan*>(&m_telvane), {}};
        };
        standIns.managers[kWindowTimerManSlot] = [this] {
            return ManagedObject{static_cast<IWindowTimerMan*>(&m_timers), {}};
        };
        standIns.managers[kPlaySettingManSlot] = [this] {
            return ManagedObject{static_cast<IPLaySettingMan*>(&m_playSetting), {}};
        };
        // The root's own local playback, kept in view to see which cameras it found.
        standIns.roots[kPBLocalRoot] = [this] {
            m_local = PBLocalMan::CreatePBLocalManage();
            return ManagedObject{m_local, [this] { PBLocalMan::ReleasePBLocalManage(m_local); }};
        };
        ASSERT_NE(CreateInitializeMan(standIns), nullptr);
        ASSERT_NE(GetPBMediaLocalMan(), nullptr);
        ASSERT_NE(GetPBLocalTimeMan(), nullptr);
    }
    void TearDown() override {
        DestroyInitializeMan();
        m_clock.reset();
        zplat::SetRegistryFolder("");
        if (m_zone.has_value())
            setenv("TZ", m_zone->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    std::optional<std::string> m_zone;
    record_test::TempDir m_dir;
    std::unique_ptr<zplat::VirtualClock> m_clock;
    PlaybackTelvane m_telvane;
    servers_test::FakeWindowTimers m_timers;
    playback_test::FakePlaySetting m_playSetting;
    e2e::ModelClock m_wait;
    PBLocalMan::IPBLocalManage* m_local = nullptr;
};

// What the local-playback video area does with the frames: they move the time line on.
struct LocalPlaybackArea : IPBLocalMediaDataSink {
    uint32_t camera = 0;
    int frames = 0;
    void OnPBLocalMediaData(uint32_t c, const MediaFrame* frame) override {
        if (c != camera)
            return;
        ++frames;
        GetPBLocalTimeMan()->SetCurrentTime(c, frame->time);
    }
};

TEST_F(LocalPlaybackModelRoad, RecordedMinutesAreFoundPlayedAndListed) {
    GetPlayModeMan()->SetPlayMode(4);
    GetPlaybackLocalMan()->SetRecordPaths({m_dir.WPath("store")});
    ASSERT_TRUE(m_wait.WaitFor([&] { return m_local->GetCameraManage()->HasCamera(kCamera); }, 10000));

    LocalPlaybackArea area;
    area.camera = kCamera;
    GetPBMediaLocalMan()->Register<IPBLocalMediaDataSink>(&area);
    // The local-playback road's order.
    ASSERT_TRUE(GetPBMediaLocalMan()->OpenMedia(kCamera));
    GetVideoStateMan()->AddCamera(kCamera);
    GetPBLocalTimeMan()->AddCamera(kCamera);
    GetVideoStateMan()->SetPlayState(kCamera, 4);
    ASSERT_TRUE(GetPBMediaLocalMan()->PlayDefault(kCamera));

    PBHourList hours{};
    hours[12] = 1;
    PBMinuteList minutes{};
    minutes[0] = minutes[1] = 1;
    IPBTimeMan& line = *GetPBLocalTimeMan();
    const bool listed = m_wait.WaitFor(
        [&] {
            return area.frames > 0 && line.GetDateList(kCamera) == std::set<uint32_t>{20240101} &&
                   line.GetDate(kCamera) == 20240101 && line.GetHour(kCamera) == 12 &&
                   line.GetHourList(kCamera) == hours && line.GetMinuteList(kCamera) == minutes;
        },
        20000);
    EXPECT_TRUE(listed) << area.frames << " " << line.GetDate(kCamera) << " " << line.GetHour(kCamera) << " "
                        << line.GetMinute(kCamera);

    // The local-playback close road.
    GetPBMediaLocalMan()->StopMedia(kCamera);
    GetPBLocalTimeMan()->RemoveCamera(kCamera);
    GetVideoStateMan()->RemoveCamera(kCamera);
    GetPBMediaLocalMan()->CloseMedia(kCamera);
    GetPBMediaLocalMan()->Unregister<IPBLocalMediaDataSink>(&area);
}

}  // namespace
