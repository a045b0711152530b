// The AVI conversion: cameras of the source folders, start and end lists offering only recorded
// times and kept in order, the input checks in their order, the range handed to the converter, and
// the converter's reports carried from its worker thread to the dialog's thread.
#include <filesystem>
#include <thread>

#include "app/dialogs/media/DlgAVIConvert.h"
#include "app/dialogs/media/tests/PopupFakes.h"
#include "app/dialogs/media/tests/RangeLists.h"
#include "app/skin/ui/Balloon.h"
#include "app/text/LangText.h"
#include "media/record/tests/RecordTestUtil.h"
#include "platform/thread.h"
#include "platform/winmsg.h"

namespace mediatest {
namespace {

using Unit = CSearchedTimeRange::Unit;
constexpr uint32_t kDay1 = 20130523;
constexpr uint32_t kDay2 = 20130524;

// Records on which thread each report is handled.
class RecordingAVIConvert : public CDlgAVIConvert {
public:
    using CDlgAVIConvert::CDlgAVIConvert;
    void OnAVIConvertProgress(int percent) override {
        handledOn.push_back(GetCurrentThreadId());
        CDlgAVIConvert::OnAVIConvertProgress(percent);
    }
    void OnAVIConvertFinish() override {
        handledOn.push_back(GetCurrentThreadId());
        CDlgAVIConvert::OnAVIConvertFinish();
    }
    std::vector<DWORD> handledOn;
};

class AVIConvert : public PopupTest {
protected:
    void SetUp() override {
        PopupTest::SetUp();
        catalogue[1] = {{kDay1, {{22, {50, 59}}}}, {kDay2, {{0, {0, 1}}, {3, {10, 40}}}}};
        catalogue[5] = {{kDay2, {{14, {10, 40}}}}};
        names[1] = L"Door";
        locator.settings->SetAVISourPaths({L"/src1", L"/src2"});
        locator.settings->SetAVIDestPath(Under("avi"));
    }
    void TearDown() override {
        HideBalloonMessage();
        if (dialog) {
            dialog->DestroyWindow();
            dialog.reset();
        }
        PopupTest::TearDown();
    }
    void Open() {
        dialog = std::make_unique<RecordingAVIConvert>(nullptr);
        ASSERT_TRUE(dialog->Create(CDlgAVIConvert::kTemplate, nullptr));
        search().Answer();
    }
    CZkComboBox& List(bool end, Unit unit) { return dialog->m_range.List(end, unit); }
    std::vector<int> Side(bool end) {
        std::vector<int> values;
        for (int unit = 0; unit < CSearchedTimeRange::kUnits; ++unit) {
            values.push_back(SelectedValue(List(end, Unit(unit))));
        }
        return values;
    }
    void SelectCamera(int index) {
        HTREEITEM item = dialog->m_tree.GetRootItem();
        for (int i = 0; i < index; ++i) {
            item = dialog->m_tree.GetNextSiblingItem(item);
        }
        dialog->m_tree.SelectItem(item);
        search().Answer();
    }
    void Pick(bool end, Unit unit, int value) {
        Choose(List(end, unit), value);
        search().Answer();
    }
    std::wstring Balloon() {
        CExBalloonTipW* balloon = GetBalloonMessage();
        return balloon->GetSafeHwnd() && balloon->IsWindowVisible() ? balloon->GetText() : std::wstring();
    }
    bool Shown(int id) { return (dialog->GetDlgItem(id)->GetStyle() & WS_VISIBLE) != 0; }
    // Serves what the worker threads posted to this thread; bounded.
    void Pump() {
        MSG msg;
        for (int i = 0; i < 100 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            DispatchMessageW(&msg);
        }
    }

    std::unique_ptr<RecordingAVIConvert> dialog;
};

TEST_F(AVIConvert, ListsTheCamerasAndOffersTheFirstCamerasRecordedRange) {
    Open();
    EXPECT_EQ(search().paths, (std::vector<std::wstring>{L"/src1", L"/src2"}));
    EXPECT_EQ(convert().sources, (std::vector<std::wstring>{L"/src1", L"/src2"}));
    std::vector<std::wstring> cameras;
    for (HTREEITEM i = dialog->m_tree.GetRootItem(); i; i = dialog->m_tree.GetNextSiblingItem(i)) {
        cameras.push_back(dialog->m_tree.GetItemText(i));
    }
    EXPECT_EQ(cameras, (std::vector<std::wstring>{L"Door", GetLangText(L"IDS_CAMERANAME_UNKNOWN")}));
    // Two days: the earlier starts, the later ends; each side with its own hours.
    EXPECT_EQ(Side(false), (std::vector<int>{kDay1, 22, 50, 0}));
    EXPECT_EQ(Side(true), (std::vector<int>{kDay2, 3, 40, 59}));
    EXPECT_EQ(ListValues(List(false, Unit::kHour)), (std::vector<int>{22}));
    EXPECT_EQ(ListValues(List(true, Unit::kHour)), (std::vector<int>{0, 3}));
    EXPECT_EQ(List(false, Unit::kSecond).GetCount(), 60);
}

TEST_F(AVIConvert, OneDayAndHourIsSearchedOnceForBothSides) {
    Open();
    search().calls.clear();
    SelectCamera(1);
    EXPECT_EQ(search().calls,
              (std::vector<std::string>{"days 5", "hours 5 20130524", "minutes 5 20130524 14"}));
    EXPECT_EQ(Side(false), (std::vector<int>{kDay2, 14, 10, 0}));
    EXPECT_EQ(Side(true), (std::vector<int>{kDay2, 14, 40, 59}));
}

TEST_F(AVIConvert, TheOtherSideFollowsWhenTheRangeWouldTurnRound) {
    Open();
    Pick(true, Unit::kDate, kDay1);
    EXPECT_EQ(Side(true), (std::vector<int>{kDay1, 22, 59, 59}));
    // A start date after the end: the end takes the same day and waits for its hours.
    Choose(List(false, Unit::kDate), kDay2);
    EXPECT_EQ(Side(true), (std::vector<int>{kDay2, -1, -1, -1}));
    search().Answer();
    EXPECT_EQ(Side(false), (std::vector<int>{kDay2, 0, 0, 0}));
    EXPECT_EQ(Side(true), (std::vector<int>{kDay2, 3, 40, 59}));

    SelectCamera(1);
    Pick(true, Unit::kMinute, 10);
    Pick(false, Unit::kMinute, 40);
    EXPECT_EQ(Side(true), (std::vector<int>{kDay2, 14, 40, 59}));
    Pick(false, Unit::kSecond, 30);
    Pick(true, Unit::kSecond, 20);
    EXPECT_EQ(Side(false), (std::vector<int>{kDay2, 14, 40, 0}));
}

TEST_F(AVIConvert, InputIsCheckedInOrderAndNothingStartsOnAFault) {
    catalogue.clear();
    Open();
    dialog->OnConvert();
    EXPECT_EQ(Balloon(), GetLangText(L"IDS_NO_CAMERA"));
    dialog->DestroyWindow();
    dialog.reset();

    catalogue[5] = {{kDay2, {{14, {10, 40}}}}};
    Open();
    List(true, Unit::kMinute).ResetContent();
    List(true, Unit::kSecond).ResetContent();
    dialog->OnConvert();
    EXPECT_EQ(Balloon(), GetLangText(L"IDS_ENDMINU_ERROR"));
    EXPECT_TRUE(convert().cameras.empty());
    List(false, Unit::kHour).SetCurSel(-1);
    dialog->OnConvert();
    EXPECT_EQ(Balloon(), GetLangText(L"IDS_STARTHOUR_ERROR"));
}

TEST_F(AVIConvert, ConvertsTheRangeWithItsLastSecondAndTheStandardFlag) {
    Open();
    SelectCamera(1);
    Pick(true, Unit::kMinute, 10);
    Pick(true, Unit::kSecond, 0);
    dialog->m_standard.SetCheck(1);
    dialog->OnStandardClick();
    EXPECT_TRUE(locator.settings->GetAVIStandard());
    dialog->OnConvert();
    EXPECT_EQ(convert().cameras, (std::vector<uint32_t>{5}));
    EXPECT_EQ(convert().cameraNames, (std::vector<std::wstring>{L""}));
    EXPECT_EQ(convert().dest, Under("avi"));
    EXPECT_EQ(std::vector<int>({int(convert().from.date), convert().from.hour, convert().from.minute,
                                convert().from.second}),
              std::vector<int>({int(kDay2), 14, 10, 0}));
    // The same start and end second converts exactly that second.
    EXPECT_EQ(std::vector<int>(
                  {int(convert().to.date), convert().to.hour, convert().to.minute, convert().to.second}),
              std::vector<int>({int(kDay2), 14, 10, 1}));
    EXPECT_EQ(convert().standard, 1);
    EXPECT_EQ(convert().limits, std::make_pair(120, 2000));
    EXPECT_FALSE(Shown(2574));
    EXPECT_FALSE(dialog->GetDlgItem(2552)->IsWindowEnabled());
}

// The converter takes whole minute files up to the one the end falls in: the end moves on a
// second to include it, but never into the next minute, whose whole file would be converted too.
TEST_F(AVIConvert, TheEndSecondIsIncludedWithoutReachingTheNextMinute) {
    struct Case {
        int chosen;
        int sent[2];  // minute, second
    };
    for (const Case& c : {Case{0, {10, 1}}, Case{58, {10, 59}}, Case{59, {10, 59}}}) {
        Open();
        SelectCamera(1);
        Pick(true, Unit::kMinute, 10);
        Pick(true, Unit::kSecond, c.chosen);
        dialog->OnConvert();
        EXPECT_EQ(std::vector<int>(
                      {int(convert().to.date), convert().to.hour, convert().to.minute, convert().to.second}),
                  std::vector<int>({int(kDay2), 14, c.sent[0], c.sent[1]}))
            << "end second " << c.chosen;
        dialog->StopConversion();
        dialog->DestroyWindow();
        dialog.reset();
    }
}

TEST_F(AVIConvert, ReportsFromTheWorkerAreHandledOnTheDialogsThread) {
    Open();
    dialog->OnConvert();
    ASSERT_TRUE(convert().converting);
    RecordMan::IBinAVIConvertManageSink* sink = convert().sink;
    std::thread worker([sink] {
        sink->OnConvertProgress(40);
        sink->OnConvertFinish();
    });
    worker.join();
    // Nothing is touched on the worker: the reports wait for the dialog's thread.
    EXPECT_TRUE(dialog->handledOn.empty());
    EXPECT_FALSE(dialog->CanClose());
    EXPECT_EQ(Balloon(), GetLangText(L"IDS_CONVERTING"));
    Pump();
    EXPECT_EQ(dialog->handledOn, (std::vector<DWORD>{GetCurrentThreadId(), GetCurrentThreadId()}));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, GetLangText(L"IDS_CONVERT_FINISH"));
    EXPECT_EQ(convert().stops, 1);
    EXPECT_TRUE(dialog->CanClose());
    EXPECT_TRUE(Shown(2574));
}

TEST_F(AVIConvert, AReportAfterStopOrClosingIsDropped) {
    Open();
    dialog->OnConvert();
    RecordMan::IBinAVIConvertManageSink* sink = convert().sink;
    dialog->StopConversion();
    std::thread([sink] { sink->OnConvertError(RecordMan::kConvertFailed); }).join();
    Pump();
    EXPECT_TRUE(boxes.shown.empty());

    dialog->OnConvert();
    std::thread([sink] { sink->OnConvertProgress(10); }).join();
    dialog->DestroyWindow();
    Pump();
    EXPECT_TRUE(dialog->handledOn.empty());
    // The managers go unregistered with the dialog.
    dialog.reset();
    EXPECT_EQ(released, 2 * int(converts.size()));
}

// Each refusal names its own reason, before the start or from the library after it.
TEST_F(AVIConvert, AFailedStartSaysWhyAndReturnsToIdle) {
    struct Case {
        const char* name;
        bool dest, cameraList, start;
        int laterError;  // 0: none
        std::wstring text;
    };
    const Case cases[] = {
        {"folder", false, true, true, 0, FormatLangText1(L"IDS_CONVERTPATH_ERROR", Under("avi"))},
        {"camera", true, false, true, 0, GetLangText(L"IDS_NO_CAMERA")},
        {"range", true, true, false, 0, GetLangText(L"IDS_START_ERROR")},
        {"no recording", true, true, true, RecordMan::kConvertNoRecord, GetLangText(L"IDS_CONVERT_NORECORD")},
        {"failure", true, true, true, RecordMan::kConvertFailed, GetLangText(L"IDS_CONVERT_ERROR")},
        {"destination takes no file", true, true, true, RecordMan::kConvertNoFile,
         FormatLangText1(L"IDS_CONVERTPATH_ERROR", Under("avi"))},
        {"destination full", true, true, true, RecordMan::kConvertDiskFull,
         GetLangText(L"IDS_AVIERROR_DISKFULL")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        Open();
        convert().destResult = c.dest;
        convert().cameraListResult = c.cameraList;
        convert().startResult = c.start;
        dialog->OnConvert();
        if (c.laterError != 0) {
            RecordMan::IBinAVIConvertManageSink* sink = convert().sink;
            std::thread([sink, &c] { sink->OnConvertError(c.laterError); }).join();
            Pump();
        }
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, c.text);
        EXPECT_TRUE(Shown(2574));
        EXPECT_TRUE(dialog->GetDlgItem(2552)->IsWindowEnabled());
        dialog->DestroyWindow();
        dialog.reset();
    }
}

TEST_F(AVIConvert, NewSourceFoldersStartOverWithFreshManagers) {
    Open();
    const size_t before = searches.size();
    locator.settings->SetAVISourPaths({L"/other"});
    search().Answer();
    EXPECT_EQ(searches.size(), before + 1);
    EXPECT_EQ(search().paths, (std::vector<std::wstring>{L"/other"}));
    EXPECT_EQ(convert().sources, (std::vector<std::wstring>{L"/other"}));
    EXPECT_EQ(Side(false), (std::vector<int>{kDay1, 22, 50, 0}));
}

// Without chosen source folders the converter searches the record folder the settings name, also
// after it moves; a search that finds nothing says where it looked.
TEST_F(AVIConvert, TheRecordFolderIsSearchedAndAnEmptySearchSaysWhere) {
    store_->CRegisterMan::SetAVISourPathList({});
    locator.settings = &settings_test::SettingsTest::Open();
    const std::wstring first = Under("first"), second = Under("second");
    ASSERT_TRUE(locator.settings->SetRecordPath(first));
    const Catalogue recorded = catalogue;
    catalogue.clear();
    Open();
    EXPECT_EQ(search().paths, std::vector<std::wstring>{first});
    const HTREEITEM note = dialog->m_tree.GetRootItem();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(dialog->m_tree.GetItemText(note), GetLangText(L"IDS_MEDIASTATE_PBDOWNNODATA") + L": " + first);
    EXPECT_EQ(dialog->m_tree.GetNextSiblingItem(note), nullptr);
    EXPECT_EQ(dialog->m_tree.GetSelectedItem(), nullptr);

    catalogue = recorded;
    ASSERT_TRUE(locator.settings->SetRecordPath(second));
    search().Answer();
    EXPECT_EQ(search().paths, std::vector<std::wstring>{second});
    EXPECT_EQ(convert().sources, std::vector<std::wstring>{second});
    EXPECT_EQ(dialog->m_tree.GetItemText(dialog->m_tree.GetRootItem()), L"Door");
}

// A converted file as ffprobe reads it: its video stream's frame rate and the frames it counts, and
// how many audio streams it has.
struct ProbedFile {
    std::string rate;
    int frames = 0;
    int audioStreams = 0;
};
ProbedFile ProbeFile(const std::string& file) {
    const std::string command =
        "ffprobe -v error -count_packets -show_entries stream=codec_type,r_frame_rate,nb_read_packets "
        "-of default=nw=1 '" +
        file + "'";
    ProbedFile probed;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[256];
        bool video = false;
        for (int lines = 0; lines < 100 && fgets(line, sizeof line, pipe); ++lines) {
            const std::string text = line;
            const size_t at = text.find('=');
            const std::string value =
                at == std::string::npos ? "" : text.substr(at + 1, text.find('\n') - at - 1);
            if (text.rfind("codec_type=", 0) == 0) {
                video = value == "video";
                probed.audioStreams += value == "audio" ? 1 : 0;
            } else if (video && text.rfind("r_frame_rate=", 0) == 0) {
                probed.rate = value;
            } else if (video && text.rfind("nb_read_packets=", 0) == 0) {
                probed.frames = std::atoi(value.c_str());
            }
        }
        pclose(pipe);
    }
    return probed;
}

// The operator's way: the recording folder as the source, a destination, the range the dialog
// offers narrowed to a minute, Convert; minutes one after the other. Real managers over a real
// store of two cameras without sound: two minutes of one whose first minute begins with the last
// frames of a group, and a short minute of another stamped as a sender stamps frames when it sends
// them, a few milliseconds late.
class AVIConvertRecorded : public AVIConvert {
protected:
    void SetUp() override {
        AVIConvert::SetUp();
        RecordManagers() = saved;
        // 25 frames a second, a key frame each second; the first camera's start 160 ms into the
        // minute as a camera's may, the second's 23 seconds before the end of its minute.
        ASSERT_TRUE(
            record_test::RecordClip(clock, store.Path("store"), kLane, L"Lane", kStart, 120, 25, 160));
        ASSERT_TRUE(record_test::RecordClip(clock, store.Path("store"), kGate, L"Gate", kStart + 277, 23, 25,
                                            0, true));
        // The folders as the settings and the folder picker name them: on drive C, the home folder.
        const char* home = std::getenv("HOME");
        savedHome = home != nullptr ? home : "";
        setenv("HOME", store.Path().c_str(), 1);
        locator.settings->SetAVISourPaths({L"C:\\store"});
    }
    void TearDown() override {
        AVIConvert::TearDown();
        setenv("HOME", savedHome.c_str(), 1);
    }
    bool Until(const std::function<bool()>& done) { return record_test::PumpUntil(clock, done); }
    // The camera chosen in the tree once it lists it, and the lists offering its minute with the
    // whole end second.
    bool ChooseCamera(uint32_t camera, int minute) {
        HTREEITEM found = nullptr;
        const bool listed = Until([&] {
            for (HTREEITEM item = dialog->m_tree.GetRootItem(); item && !found;
                 item = dialog->m_tree.GetNextSiblingItem(item)) {
                found = dialog->m_tree.GetItemData(item) == camera ? item : nullptr;
            }
            return found != nullptr;
        });
        if (!listed) {
            return false;
        }
        dialog->m_tree.SelectItem(found);
        return Until([&] {
            const std::vector<int> minutes = ListValues(List(true, Unit::kMinute));
            return std::find(minutes.begin(), minutes.end(), minute) != minutes.end() &&
                   SelectedValue(List(true, Unit::kSecond)) == 59;
        });
    }
    void ConvertMinute(int minute, const std::wstring& result) {
        const size_t before = boxes.shown.size();
        Choose(List(false, Unit::kMinute), minute);
        Choose(List(true, Unit::kMinute), minute);
        dialog->OnConvert();
        ASSERT_TRUE(Until([&] { return boxes.shown.size() > before; })) << minute;
        EXPECT_EQ(boxes.shown.back().text, result) << minute;
    }

    static constexpr uint32_t kLane = 0x61;
    static constexpr uint32_t kGate = 0x62;
    static constexpr uint32_t kStart = record_test::kNoon;
    zplat::VirtualClock clock{1000, int64_t(kStart) * 1000};
    record_test::TempDir store;
    std::string savedHome;
};

// Every frame from the first key frame on, at the stream's own rate, without an audio stream; or,
// when the destination takes no file, a message that says so.
TEST_F(AVIConvertRecorded, ConvertedMinutesHoldEveryFrameAtTheStreamsRate) {
    const struct {
        const char* name;
        uint32_t camera;
        std::vector<int> minutes;
        bool takesNoFile;  // a folder holds the file's name
        size_t files;
        int frames;
    } cases[] = {
        {"two minutes one after the other", kLane, {0, 1}, false, 2, 120 * 25},
        {"a short minute stamped late", kGate, {4}, false, 1, 23 * 25},
        {"a destination that takes no file", kGate, {4}, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A destination of the case's own, named as the settings name it.
        const std::string name = "avi" + std::to_string(&c - cases);
        const std::string folder = store.Path(name);
        std::filesystem::create_directories(folder);
        if (c.takesNoFile) {
            std::filesystem::create_directory(folder + "/Gate_20240101120437.avi");
        }
        locator.settings->SetAVIDestPath(L"C:\\" + Utf8ToWide(name));
        dialog = std::make_unique<RecordingAVIConvert>(nullptr);
        ASSERT_TRUE(dialog->Create(CDlgAVIConvert::kTemplate, nullptr));
        ASSERT_TRUE(ChooseCamera(c.camera, c.minutes[0]));
        const std::wstring result =
            c.takesNoFile ? FormatLangText1(L"IDS_CONVERTPATH_ERROR", locator.settings->GetAVIDestPath(true))
                          : GetLangText(L"IDS_CONVERT_FINISH");
        for (int minute : c.minutes) {
            ConvertMinute(minute, result);
        }
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path().string());
            }
        }
        std::sort(files.begin(), files.end());
        ASSERT_EQ(files.size(), c.files);
        int frames = 0;
        for (const std::string& file : files) {
            const ProbedFile probed = ProbeFile(file);
            EXPECT_EQ(probed.rate, "25/1") << file;
            EXPECT_EQ(probed.audioStreams, 0) << file;
            frames += probed.frames;
        }
        EXPECT_EQ(frames, c.frames);
        dialog->DestroyWindow();
        dialog.reset();
    }
}

}  // namespace
}  // namespace mediatest
