/*
 * Checks the settings manager against a store that logs its writes: defaults, ranges of stored
 * values, and what the setters write, raise and return. A test seeds the store, builds a manager
 * with Open(), and then compares getters, store_->writes and the log of an Events listener.
 * Seeding uses qualified CRegisterMan calls, which skip the logging overrides and so leave
 * store_->writes untouched. A manager reads the store when it is opened, so tests call Open()
 * again to see what was kept.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <iterator>
#include <set>
#include <stdexcept>

#include "app/model/settings/tests/SettingsFixture.h"
#include "app/model/settings/WStrNoCaseLess.h"
#include "base/PathUtil.h"
#include "base/TextConv.h"
#include "media/viewer/audio/PlaySoundFile.h"
#include "platform/clock.h"
#include "tests/DiskTables.h"

namespace settings_test {
namespace {

// Logs the events it hears, by name, in order.
struct Events : IConnTypeSink,
                IBufferTypeExSink,
                IBufferTypeSink,
                IRecordPathSink,
                IRecordReserveDaySink,
                IPBLocalPathSink,
                IAVISourPathSink,
                IDDNSURLSink,
                IHideControlSink,
                IAutoRunSink,
                IPlanShutdownSink,
                IAutoSearchCameraSink,
                IAutoSearchCameraTimeSink,
                IAlarmPlatEnableSink,
                IAlarmAudioLinestateSink {
    std::vector<std::string> log;
    explicit Events(CConfigSettingMan& man) {
        Listen<IConnTypeSink>(man);
        Listen<IBufferTypeExSink>(man);
        Listen<IBufferTypeSink>(man);
        Listen<IRecordPathSink>(man);
        Listen<IRecordReserveDaySink>(man);
        Listen<IPBLocalPathSink>(man);
        Listen<IAVISourPathSink>(man);
        Listen<IDDNSURLSink>(man);
        Listen<IHideControlSink>(man);
        Listen<IAutoRunSink>(man);
        Listen<IPlanShutdownSink>(man);
        Listen<IAutoSearchCameraSink>(man);
        Listen<IAutoSearchCameraTimeSink>(man);
        Listen<IAlarmPlatEnableSink>(man);
        Listen<IAlarmAudioLinestateSink>(man);
    }
    template <class Sink>
    void Listen(CConfigSettingMan& man) {
        // The manager has one observable base per sink type, so a plain Register call would be
        // ambiguous. The cast picks the base for Sink, and this converts to that sink.
        static_cast<zelk::IZelkObservable<Sink>&>(man).Register(this);
    }
    void OnConnType() override { log.push_back("ConnType"); }
    void OnBufferTypeEx() override { log.push_back("BufferTypeEx"); }
    // Logs the value it is given, so a test can check that it is the type from before the change.
    void OnBufferType(int old) override { log.push_back("BufferType(" + std::to_string(old) + ")"); }
    void OnRecordPath() override { log.push_back("RecordPath"); }
    void OnRecordReserveDay() override { log.push_back("RecordReserveDay"); }
    void OnPBLocalPath() override { log.push_back("PBLocalPath"); }
    void OnAVISourPath() override { log.push_back("AVISourPath"); }
    void OnDDNSURL() override { log.push_back("DDNSURL"); }
    void OnHideControl() override { log.push_back("HideControl"); }
    void OnAutoRun() override { log.push_back("AutoRun"); }
    void OnPlanShutdown() override { log.push_back("PlanShutdown"); }
    void OnAutoSearchCamera() override { log.push_back("AutoSearchCamera"); }
    void OnAutoSearchCameraTime() override { log.push_back("AutoSearchCameraTime"); }
    void OnAlarmPlatEnable() override { log.push_back("AlarmPlatEnable"); }
    void OnAlarmAudioLinestate() override { log.push_back("AlarmAudioLinestate"); }
};

using Log = std::vector<std::string>;

// 2026-03-04 05:06:07 local time, as seconds of that day.
int LocalSecondsOf(int64_t unixSeconds) {
    const time_t t = static_cast<time_t>(unixSeconds);
    struct tm local {};
    localtime_r(&t, &local);
    // Worked out rather than written as a constant because it depends on the machine's time zone.
    // In UTC, 1772600767 falls at 05:06:07, giving 5 * 3600 + 6 * 60 + 7 = 18367.
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

TEST_F(SettingsTest, EmptyStoreGivesDefaults) {
    const int64_t wall = 1772600767;
    // Fixed before Open(), because the default shutdown time comes from the wall clock. The clock
    // takes milliseconds, hence the factor 1000.
    zplat::VirtualClock clock(0, wall * 1000);
    CConfigSettingMan& m = Open();
    EXPECT_EQ(m.GetLoginPort(), 3478);
    EXPECT_EQ(m.GetImageFTPPort(), 21);
    EXPECT_EQ(m.GetConnectType(), 2);
    EXPECT_EQ(m.GetBufferType(), 0);
    EXPECT_EQ(m.GetSnapShotType(), 1);
    EXPECT_EQ(m.GetRecordReserveDay(), 30);
    EXPECT_EQ(m.GetRecordPolicy(), 1);
    EXPECT_TRUE(m.GetRecordAudio());
    EXPECT_EQ(m.GetAutoRecordTime(), 15);
    EXPECT_EQ(m.GetAutoPageTime(), 15);
    EXPECT_TRUE(m.GetConn80Port());
    EXPECT_TRUE(m.GetDirectShow());
    EXPECT_EQ(m.GetDirectShowMode(), 1);
    EXPECT_TRUE(m.GetVideoPTZCtl());
    EXPECT_TRUE(m.GetDigitalZoom());
    // One true flag is enough to fail this check, though the message will not tell which one it
    // was.
    EXPECT_FALSE(m.GetLoginSavePass() || m.GetLoginReplace() || m.GetImageFTPSavePass() ||
                 m.GetAVIStandard() || m.GetHideControl() || m.GetImageUpdateShowCameraValid() ||
                 m.GetAutoRun() || m.GetMaximize() || m.GetFullScreen() || m.GetLock() ||
                 m.GetSaveCameraPass() || m.GetAutoSearchCamera() || m.GetHideVideo() ||
                 m.GetSessionModeBit0() || m.GetSessionModeBit1());
    EXPECT_TRUE(m.GetHideControlPBTele());
    EXPECT_TRUE(m.GetHideControlPBLocal());
    // Neither -1 is an expected result, so an output that is not written shows up.
    int mode = -1, time = -1;
    m.GetPlanShutdown(mode, time);
    EXPECT_EQ(mode, 0);
    // With nothing stored, the shutdown time is the current time of day.
    EXPECT_EQ(time, LocalSecondsOf(wall));
    EXPECT_EQ(m.GetAlarmMotion() + m.GetAlarmPlat() + m.GetAlarmPop() + m.GetAlarmAudio(), 0);
    EXPECT_EQ(m.GetAlarmPlatPort(), 9888);
    // Both start values differ from the expected ones, so the getter has to write both outputs.
    bool pelco = true;
    int com = -1;
    m.GetAutoRunPelco(pelco, com);
    EXPECT_FALSE(pelco);
    EXPECT_EQ(com, 0);
    EXPECT_EQ(m.GetResearchTime(), 5);
    // The joined text is empty only if each part is empty.
    EXPECT_EQ(m.GetLoginServer() + m.GetLoginUser() + m.GetLoginPass() + m.GetImageFTPServer() +
                  m.GetImageFTPPath() + m.GetImageFTPUser() + m.GetImageFTPPass(),
              L"");
    const std::wstring drive = telvane_.drive;
    // Passing false asks for the path without making the folder; the check that the drive folder
    // does not exist depends on it.
    EXPECT_EQ(m.GetRecordPath(false), drive + L"/Optivra/Record");
    EXPECT_EQ(m.GetSnapShotPath(false), drive + L"/Optivra/Snapshot");
    EXPECT_EQ(m.GetAutoRecordPath(false), drive + L"/Optivra/AutoRecord");
    EXPECT_EQ(m.GetAVIDestPath(false), drive + L"/Optivra/TransAVI");
    // Neither list was stored, so both consist of the record folder alone.
    EXPECT_EQ(m.GetPBLocalPaths(), std::vector<std::wstring>{drive + L"/Optivra/Record"});
    EXPECT_EQ(m.GetAVISourPaths(), std::vector<std::wstring>{drive + L"/Optivra/Record"});
    EXPECT_EQ(m.GetAlarmAudioLinestate(), GetModuleDirW() + L"/Optivra-11Sound/195.mp3");
    EXPECT_EQ(m.GetAlarmAudioNVRhardware(), GetModuleDirW() + L"/Optivra-11Sound/198.mp3");
    EXPECT_EQ(m.GetDDNSURL(), L"http://127.0.0.1/dozeriz/query.php?name=");
    // Building creates no folder and writes nothing.
    EXPECT_FALSE(fs::exists(root_ / "drive"));
    EXPECT_FALSE(store_->IsModified());
}

// The default alarm sounds are the program's own files: each plays, and no two sound alike.
TEST_F(SettingsTest, TheDefaultAlarmSoundsPlayAndDiffer) {
    CConfigSettingMan& m = Open();
    const std::wstring sounds[] = {m.GetAlarmAudioCamera(), m.GetAlarmAudioLinestate(),
                                   m.GetAlarmAudioNVRanalyze(), m.GetAlarmAudioNVRhardware()};
    // Equal durations collapse into one entry, so four entries at the end mean four different
    // lengths. A file that cannot be played adds none and makes the final count fail as well.
    std::set<uint32_t> lengths;
    for (const std::wstring& sound : sounds) {
        SCOPED_TRACE(WideToUtf8(sound));
        try {
            CPlaySoundFile file(sound, 0, nullptr, 0, 0);
            EXPECT_GT(file.GetDuration(), 0u);
            lengths.insert(file.GetDuration());
        } catch (const std::runtime_error&) {
            // Caught inside the loop, so one bad file does not keep the others from being tried.
            ADD_FAILURE() << "the sound cannot be played";
        }
    }
    EXPECT_EQ(lengths.size(), std::size(sounds));
}

TEST_F(SettingsTest, StoredValuesOutsideTheirRangeTakeTheDefault) {
    // Each row stores a number through one member pointer and reads it through another. Rows on
    // both sides of a limit pin the range: login ports 100 and 65535 are kept while 99 and 65536
    // give 3478, and record times 5 and 3600 are kept while 4 and 3601 give 15.
    struct Case {
        bool (CRegisterMan::*store)(int);
        int stored;
        int (IConfigSettingMan::*get)();
        int expected;
    } cases[] = {
        {&CRegisterMan::SetLoginPort, 99, &IConfigSettingMan::GetLoginPort, 3478},
        {&CRegisterMan::SetLoginPort, 100, &IConfigSettingMan::GetLoginPort, 100},
        {&CRegisterMan::SetLoginPort, 65535, &IConfigSettingMan::GetLoginPort, 65535},
        {&CRegisterMan::SetLoginPort, 65536, &IConfigSettingMan::GetLoginPort, 3478},
        {&CRegisterMan::SetImageFTPPort, 0, &IConfigSettingMan::GetImageFTPPort, 21},
        {&CRegisterMan::SetImageFTPPort, 1, &IConfigSettingMan::GetImageFTPPort, 1},
        {&CRegisterMan::SetImageFTPPort, 65536, &IConfigSettingMan::GetImageFTPPort, 21},
        {&CRegisterMan::SetRecordReserveDay, 0, &IConfigSettingMan::GetRecordReserveDay, 30},
        {&CRegisterMan::SetRecordReserveDay, 301, &IConfigSettingMan::GetRecordReserveDay, 30},
        {&CRegisterMan::SetAutoRecordTime, 4, &IConfigSettingMan::GetAutoRecordTime, 15},
        {&CRegisterMan::SetAutoRecordTime, 5, &IConfigSettingMan::GetAutoRecordTime, 5},
        {&CRegisterMan::SetAutoRecordTime, 3600, &IConfigSettingMan::GetAutoRecordTime, 3600},
        {&CRegisterMan::SetAutoRecordTime, 3601, &IConfigSettingMan::GetAutoRecordTime, 15},
        {&CRegisterMan::SetAutoPageTime, 86400, &IConfigSettingMan::GetAutoPageTime, 86400},
        {&CRegisterMan::SetAutoPageTime, 86401, &IConfigSettingMan::GetAutoPageTime, 15},
        {&CRegisterMan::SetAlarmPlatPort, 99, &IConfigSettingMan::GetAlarmPlatPort, 9888},
        {&CRegisterMan::SetAlarmPlatPort, 100, &IConfigSettingMan::GetAlarmPlatPort, 100},
        {&CRegisterMan::SetAlarmPlatPort, 65536, &IConfigSettingMan::GetAlarmPlatPort, 9888},
        {&CRegisterMan::SetBufferType, 4, &IConfigSettingMan::GetBufferType, 0},
        {&CRegisterMan::SetDirectShowMode, 3, &IConfigSettingMan::GetDirectShowMode, 3},
        {&CRegisterMan::SetDirectShowMode, 4, &IConfigSettingMan::GetDirectShowMode, 1},
        {&CRegisterMan::SetSnapShotType, 2, &IConfigSettingMan::GetSnapShotType, 1},
        {&CRegisterMan::SetAlarmMotion, 31, &IConfigSettingMan::GetAlarmMotion, 31},
    };
    for (const Case& c : cases) {
        (store_.get()->*c.store)(c.stored);
        // A new manager per row, since the value has to be read from the store. The rows share one
        // store, but each checks just the setting it has stored itself.
        EXPECT_EQ((Open().*c.get)(), c.expected) << "stored " << c.stored;
    }
}

TEST_F(SettingsTest, PairsAndMasksAsStored) {
    const int64_t wall = 1772600767;
    zplat::VirtualClock clock(0, wall * 1000);
    // 7 has bits 0 and 1 set, which are the two the getters report.
    store_->CRegisterMan::SetSessionMode(7);
    // Mode 3 is out of range and takes its time down with it: the result is mode 0 at the current
    // time of day, not at 100. The pair 2, 100 stored later comes back whole.
    store_->CRegisterMan::SetPlanShutDown(3, 100);
    // Here the two halves are judged apart: the flag 1 is kept, while the time 8 gives way to the
    // default 5.
    store_->CRegisterMan::SetAutoSearchCamera(1, 8);
    store_->CRegisterMan::SetAutoRunPelco(1, 3);
    store_->CRegisterMan::SetComDevice(L"/dev/ttyUSB0");
    CConfigSettingMan& m = Open();
    EXPECT_TRUE(m.GetSessionModeBit0() && m.GetSessionModeBit1());
    int mode = -1, time = -1;
    m.GetPlanShutdown(mode, time);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(time, LocalSecondsOf(wall));
    EXPECT_TRUE(m.GetAutoSearchCamera());
    EXPECT_EQ(m.GetResearchTime(), 5);
    bool pelco = false;
    int com = 0;
    m.GetAutoRunPelco(pelco, com);
    EXPECT_TRUE(pelco);
    EXPECT_EQ(com, 3);
    EXPECT_EQ(m.GetComDevice(), L"/dev/ttyUSB0");

    store_->CRegisterMan::SetPlanShutDown(2, 100);
    store_->CRegisterMan::SetAutoSearchCamera(0, 0);
    // The values stored just above are seen only by a manager opened after them.
    CConfigSettingMan& again = Open();
    again.GetPlanShutdown(mode, time);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(time, 100);
    EXPECT_FALSE(again.GetAutoSearchCamera());
    EXPECT_EQ(again.GetResearchTime(), 5);
}

TEST_F(SettingsTest, ListsFallBackToTheRecordFolder) {
    store_->CRegisterMan::SetRecordPath(L"/r");
    // A list of nothing but empty entries counts as no list, so it falls back to /r.
    store_->CRegisterMan::SetPBLocalPathList({L"", L""});
    // Empty entries are dropped but duplicates stay, so four entries become /a twice.
    store_->CRegisterMan::SetAVISourPathList({L"", L"/a", L"", L"/a"});
    CConfigSettingMan& m = Open();
    EXPECT_EQ(m.GetPBLocalPaths(), std::vector<std::wstring>{L"/r"});
    EXPECT_EQ(m.GetAVISourPaths(), (std::vector<std::wstring>{L"/a", L"/a"}));

    telvane_.drive.clear();  // neither drive usable: empty folders, empty lists
    store_->CRegisterMan::SetRecordPath(L"");
    CConfigSettingMan& none = Open();
    // Even when asked to make the folder, the getter returns an empty path if there is no drive to
    // put it on.
    EXPECT_EQ(none.GetRecordPath(true), L"");
    EXPECT_TRUE(none.GetPBLocalPaths().empty());
}

// Lists never chosen look where the recordings go, also after the record folder moves; a chosen
// list stays as chosen, and the store keeps only chosen lists.
TEST_F(SettingsTest, UnchosenListsFollowTheRecordFolder) {
    CConfigSettingMan& m = Open();
    Events events(m);
    struct Step {
        const char* record;  // the record folder set, or a list chosen when null
        std::vector<std::wstring> local, avi;
        Log log;
    };
    const std::wstring one = Under("one"), two = Under("two"), mine = Under("mine");
    // In the first step both lists are unchosen and move to one. The second chooses the local
    // list, so in the third only the AVI list moves to two, and PBLocalPath is missing from that
    // log.
    const Step steps[] = {
        {"one", {one}, {one}, {"RecordPath", "PBLocalPath", "AVISourPath"}},
        {nullptr, {mine}, {one}, {"PBLocalPath"}},
        {"two", {mine}, {two}, {"RecordPath", "AVISourPath"}},
    };
    for (const Step& step : steps) {
        events.log.clear();
        // Cleared for each step, so the search for a list write below covers this step alone.
        store_->writes.clear();
        if (step.record != nullptr)
            EXPECT_TRUE(m.SetRecordPath(Under(step.record)));
        else
            m.SetPBLocalPaths({mine});
        EXPECT_EQ(m.GetPBLocalPaths(), step.local) << (step.record ? step.record : "chosen");
        EXPECT_EQ(m.GetAVISourPaths(), step.avi) << (step.record ? step.record : "chosen");
        EXPECT_EQ(events.log, step.log) << (step.record ? step.record : "chosen");
        // The store logs a list as its name and entry count, so #1 is the one-entry list. It may
        // appear only in the step that chooses the list, not when the list merely follows the
        // record folder.
        const bool listWritten =
            std::count(store_->writes.begin(), store_->writes.end(), "PBLocalPath#1") != 0;
        EXPECT_EQ(listWritten, step.record == nullptr) << (step.record ? step.record : "chosen");
    }

    // A stored list is a chosen one from the start; an empty one is not.
    store_->CRegisterMan::SetPBLocalPathList({});
    store_->CRegisterMan::SetAVISourPathList({mine});
    CConfigSettingMan& next = Open();
    EXPECT_TRUE(next.SetRecordPath(one));
    EXPECT_EQ(next.GetAVISourPaths(), std::vector<std::wstring>{mine});
    EXPECT_EQ(next.GetPBLocalPaths(), std::vector<std::wstring>{one});
}

TEST_F(SettingsTest, IntegerSettersWriteOnlyChanges) {
    CConfigSettingMan& m = Open();
    Events events(m);
    // 30 and 3478 are the defaults the getters already return, so these calls change nothing and
    // write nothing, even though the store is empty.
    m.SetRecordReserveDay(30);
    m.SetLoginPort(3478);
    EXPECT_TRUE(store_->writes.empty());
    EXPECT_TRUE(events.log.empty());

    m.SetConnectType(7);  // no range check on a set value
    EXPECT_EQ(m.GetConnectType(), 7);
    m.SetBufferType(1);
    events.log.clear();
    m.SetBufferType(3);
    // BufferTypeEx comes first, then BufferType with the old value 1.
    EXPECT_EQ(events.log, (Log{"BufferTypeEx", "BufferType(1)"}));
    EXPECT_EQ(Open().GetConnectType(), 2);  // the store never gives the connect type back
}

TEST_F(SettingsTest, SpecialSetters) {
    CConfigSettingMan& m = Open();
    Events events(m);
    m.SetPlanShutdown(1, 3600);
    int mode = 0, time = 0;
    m.GetPlanShutdown(mode, time);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(time, 3600);
    // Mode 1 is held by the manager but written as 0, so the store never shows it. Compare mode 2
    // in PairsAndMasksAsStored, which is read back as 2.
    EXPECT_EQ(store_->writes, Log{"PlanShutDown=0,3600"});
    EXPECT_EQ(events.log, Log{"PlanShutdown"});

    store_->writes.clear();
    events.log.clear();
    // A port of 0 stands for the default 9888. The raw number goes from 0 to 9888 and back, which
    // makes two writes, while listeners would see 9888 throughout.
    m.SetAlarmPlat(0, 9888);  // the port changes, the effective port does not
    m.SetAlarmPlat(0, 0);
    EXPECT_EQ(store_->writes, (Log{"AlarmPlatPort=9888", "AlarmPlatPort=0"}));
    EXPECT_TRUE(events.log.empty());
    m.SetAlarmPlat(1, 0);
    // The enable value stays 1, but the effective port moves from 9888 to 9000, and that alone
    // raises the event again.
    m.SetAlarmPlat(1, 9000);
    EXPECT_EQ(events.log, (Log{"AlarmPlatEnable", "AlarmPlatEnable"}));
    EXPECT_EQ(m.GetAlarmPlatPort(), 9000);

    store_->writes.clear();
    m.SetSessionModeBit0(true);
    m.SetSessionModeBit1(true);
    m.SetSessionModeBit1(true);
    m.SetSessionModeBit0(false);
    // Both bits share one stored number: setting bit 0 gives 1, adding bit 1 gives 3, and clearing
    // bit 0 leaves 2. The repeated call for bit 1 writes nothing.
    EXPECT_EQ(store_->writes, (Log{"SessionMode=1", "SessionMode=3", "SessionMode=2"}));

    events.log.clear();
    // While the store refuses the write, the setter must keep the old value and stay silent. The
    // single AutoRun in the log therefore belongs to the second try.
    store_->autoRunWritable = false;
    m.SetAutoRun(true);
    EXPECT_FALSE(m.GetAutoRun());
    store_->autoRunWritable = true;
    m.SetAutoRun(true);
    EXPECT_TRUE(m.GetAutoRun());
    EXPECT_EQ(events.log, Log{"AutoRun"});

    events.log.clear();
    // The default is true, so the first call is a change and the second is not. It raises the
    // shared HideControl event although GetHideControl itself stays false, and SetHideVideo adds
    // nothing to the log.
    m.SetHideControlPBTele(false);
    m.SetHideControlPBTele(false);
    m.SetHideVideo(true);
    EXPECT_EQ(events.log, Log{"HideControl"});
    EXPECT_FALSE(m.GetHideControl());
    EXPECT_TRUE(m.GetHideVideo());

    events.log.clear();
    m.SetResearchTime(3);
    m.SetAutoSearchCamera(true);
    EXPECT_EQ(events.log, (Log{"AutoSearchCameraTime", "AutoSearchCamera"}));
    int on = 0, code = 0;
    // Read from the store rather than the manager: time and flag are kept there as one pair, so
    // switching the flag on must also carry the time 3 set before it.
    EXPECT_TRUE(store_->GetAutoSearchCamera(on, code));
    EXPECT_EQ(on, 1);
    EXPECT_EQ(code, 3);
}

TEST_F(SettingsTest, CameraPasswordsOnlyWhileRemembered) {
    CConfigSettingMan& m = Open();
    // Refused while remembering is off, and the getter then gives an empty text.
    EXPECT_FALSE(m.SetCameraPass(7, L"secret"));
    EXPECT_EQ(m.GetCameraPass(7), L"");
    m.SetSaveCameraPass(true);
    EXPECT_TRUE(m.SetCameraPass(7, L"secret"));
    EXPECT_EQ(m.GetCameraPass(7), L"secret");
    store_->writes.clear();
    // Already on, so nothing is written and the saved password is left alone.
    m.SetSaveCameraPass(true);
    EXPECT_TRUE(store_->writes.empty());
    m.SetSaveCameraPass(false);
    // Switching it off wipes the saved passwords, here shown by camera 7 reading as empty again.
    EXPECT_EQ(store_->writes, Log{"ClearLocalCameraPass"});
    EXPECT_EQ(m.GetCameraPass(7), L"");
}

TEST_F(SettingsTest, TextSettersCompareExactly) {
    CConfigSettingMan& m = Open();
    Events events(m);
    EXPECT_TRUE(m.SetLoginServer(L"Host"));
    EXPECT_FALSE(m.SetLoginServer(L"Host"));
    // A change of case alone counts as a change here, unlike the events for folders and the DDNS
    // prefix, which ignore case.
    EXPECT_TRUE(m.SetLoginServer(L"host"));
    EXPECT_EQ(m.GetLoginServer(), L"host");
    EXPECT_TRUE(m.SetLoginPass(L"p\u00e4ss"));
    const std::wstring file = L"/sounds/a.wav";
    EXPECT_TRUE(m.SetAlarmAudioLinestate(file));
    EXPECT_FALSE(m.SetAlarmAudioLinestate(file));
    EXPECT_EQ(events.log, Log{"AlarmAudioLinestate"});

    CConfigSettingMan& next = Open();
    // The text has a character outside ASCII, so this also checks that it survives the way through
    // the store.
    EXPECT_EQ(next.GetLoginPass(), L"p\u00e4ss");
    EXPECT_EQ(next.GetAlarmAudioLinestate(), file);
}

TEST_F(SettingsTest, FolderSetters) {
    CConfigSettingMan& m = Open();
    Events events(m);
    const std::wstring rec = Under("Rec");
    EXPECT_TRUE(m.SetRecordPath(rec));
    EXPECT_TRUE(fs::is_directory(root_ / "Rec"));
    // Both lists are unchosen here, so they move with the record folder and raise their events
    // after its own.
    const Log followed{"RecordPath", "PBLocalPath", "AVISourPath"};
    EXPECT_EQ(events.log, followed);
    // The same path again is no change, so the setter returns false.
    EXPECT_FALSE(m.SetRecordPath(rec));

    // Only the case differs: another folder on this system, made and stored without an event.
    store_->writes.clear();
    EXPECT_TRUE(m.SetRecordPath(Under("rec")));
    EXPECT_TRUE(fs::is_directory(root_ / "rec"));
    EXPECT_EQ(store_->writes, Log{"RecordPath=" + (root_ / "rec").string()});
    EXPECT_EQ(events.log, followed);
    EXPECT_EQ(m.GetPBLocalPaths(), std::vector<std::wstring>{Under("rec")});

    // No folder can be made under /proc, so the setter returns false and the previous path stays
    // in force.
    EXPECT_FALSE(m.SetRecordPath(L"/proc/no/such/folder"));
    EXPECT_EQ(m.GetRecordPath(false), Under("rec"));

    // The default folder is made only when asked for.
    EXPECT_FALSE(fs::exists(root_ / "drive"));
    // Called for its side effect: true makes the folder, and the returned path is not needed.
    m.GetSnapShotPath(true);
    EXPECT_TRUE(fs::is_directory(root_ / "drive" / "Optivra" / "Snapshot"));
}

// A record folder on a disk that is not there now is taken and handed out as it is, and made by no
// one here: beneath the disk it would land on the system disk. Once the disk is there, it is made.
TEST_F(SettingsTest, AFolderOnADiskThatIsNotThereIsTakenUnmade) {
    // Names root_/usb as a disk of its own, which counts as absent until Plug(true). It has to be
    // in place before the first path is set.
    const zelk_test::DiskTables disk(root_.string(), (root_ / "usb").string());
    CConfigSettingMan& m = Open();
    Events events(m);
    const std::wstring rec = Under("usb/rec");
    EXPECT_TRUE(m.SetRecordPath(rec));
    EXPECT_EQ(events.log, (Log{"RecordPath", "PBLocalPath", "AVISourPath"}));
    // Passing true would normally make the folder. With the disk absent the path still comes back
    // unchanged, and the next check shows that nothing was made on the way.
    EXPECT_EQ(m.GetRecordPath(true), rec);
    EXPECT_FALSE(fs::exists(root_ / "usb"));
    disk.Plug(true);
    EXPECT_EQ(m.GetRecordPath(true), rec);
    EXPECT_TRUE(fs::is_directory(root_ / "usb" / "rec"));
}

TEST_F(SettingsTest, FolderListsCompareAsSets) {
    const std::wstring a = Under("A"), lowerA = Under("a"), b = Under("B");
    store_->CRegisterMan::SetPBLocalPathList({a});
    CConfigSettingMan& m = Open();
    Events events(m);

    m.SetPBLocalPaths({a, lowerA});  // equal without case, not exactly: stored, no event
    EXPECT_EQ(m.GetPBLocalPaths(), (std::vector<std::wstring>{a, lowerA}));
    // Two comparisons are at work: the exact one decides about the write, the one without case
    // decides about the event.
    EXPECT_EQ(store_->writes, Log{"PBLocalPath#2"});
    EXPECT_TRUE(events.log.empty());
    EXPECT_TRUE(fs::is_directory(root_ / "a"));

    store_->writes.clear();
    // Only the order differs from the list in force, and order does not count, so there is no
    // write.
    m.SetPBLocalPaths({lowerA, a});  // same sets both ways
    EXPECT_TRUE(store_->writes.empty());

    // The empty entry and the folder that cannot be made are dropped without rejecting the rest,
    // leaving b alone. It differs from the old entries by more than case, so the event is raised.
    m.SetPBLocalPaths({b, L"", L"/proc/none"});
    EXPECT_EQ(m.GetPBLocalPaths(), std::vector<std::wstring>{b});
    EXPECT_EQ(events.log, Log{"PBLocalPath"});

    // An empty list is accepted and stays empty in this manager; it does not fall back to the
    // record folder as an empty stored list does on opening. The change from one entry to none
    // raises the second event.
    m.SetPBLocalPaths({});
    EXPECT_TRUE(m.GetPBLocalPaths().empty());
    EXPECT_EQ(events.log, (Log{"PBLocalPath", "PBLocalPath"}));
}

TEST_F(SettingsTest, DDNSURL) {
    // Set before Open(), as the manager takes its prefix from this override.
    ddns_.url = L"https://dns.example/q?n=";
    CConfigSettingMan& m = Open();
    EXPECT_EQ(m.GetDDNSURL(), L"https://dns.example/q?n=");
    Events events(m);
    // Only http and https prefixes are taken, so file and ftp are refused. The third call fails
    // for another reason: it repeats the value in force.
    EXPECT_FALSE(m.SetDDNSURL(L"file:///etc/passwd"));
    EXPECT_FALSE(m.SetDDNSURL(L"ftp://x/"));
    EXPECT_FALSE(m.SetDDNSURL(L"https://dns.example/q?n="));
    EXPECT_TRUE(events.log.empty());
    // The capital letters also show that the scheme is checked without regard to case.
    EXPECT_TRUE(m.SetDDNSURL(L"HTTPS://DNS.example/q?n="));  // case only: stored, no event
    EXPECT_TRUE(events.log.empty());
    EXPECT_TRUE(m.SetDDNSURL(L"http://other/q?n="));
    EXPECT_EQ(events.log, Log{"DDNSURL"});
    // The stored value is not read back: the override or the built-in prefix count.
    ddns_.url.reset();
    EXPECT_EQ(Open().GetDDNSURL(), kDefaultDDNSURL);
}

TEST(WStrNoCaseLess, OrdersWithoutCase) {
    const WStrNoCaseLess less;
    // Equal up to the third letter, so the shorter text comes first.
    EXPECT_TRUE(less(L"abc", L"ABCD"));
    EXPECT_FALSE(less(L"ABCD", L"abc"));
    // False in both directions means equal, which is what makes an ordered container treat these
    // two spellings as one key.
    EXPECT_FALSE(less(L"Abc", L"aBC"));
    EXPECT_FALSE(less(L"aBC", L"Abc"));
    // By plain character code B (66) would come before a (97), so this holds only if case is
    // folded first.
    EXPECT_TRUE(less(L"a", L"B"));
    // The two umlauts fold to the same letter, so x against Y decides. By character code 228 is
    // above 196, and the result would be the opposite.
    EXPECT_TRUE(less(L"\u00e4x", L"\u00c4Y"));
    EXPECT_TRUE(WStrEqualNoCase(L"\u00c4rger", L"\u00e4RGER"));
}

}  // namespace
}  // namespace settings_test
