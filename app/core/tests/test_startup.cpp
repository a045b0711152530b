#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/config/RegisterMan.h"
#include "app/core/LangID.h"
#include "app/core/TelvaneApp.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/live/IKeyboardPTZMan.h"
#include "app/skin/LangIDFile.h"
#include "app/text/LangText.h"
#include "app/util/MonitorUtil.h"
#include "base/TextConv.h"
#include "media/record/IBinAVIConvertManage.h"
#include "media/record/IBinRecordManage.h"
#include "media/record/IBinSearchManage.h"
#include "media/record/tests/RecordTestUtil.h"
#include "platform/fileapi.h"
#include "platform/instance.h"
#include "platform/lasterror.h"
#include "platform/registry.h"
#include "platform/ui/dialog.h"
#include "platform/ui/uiloop.h"
#include "platform/ui/uitypes.h"
#include "platform/winmsg.h"
#include "tests/SmallDisk.h"

namespace {

namespace fs = std::filesystem;

TEST(CommandLine, OptionsAsTheFirstMatchingTokenGives) {
    const struct {
        const wchar_t* text;
        int langID;
        int instanceMode;
    } cases[] = {
        {L"", 0, 0},
        {L"-l1041 -l2052", 1041, 0},
        {L"-l -s", 0, 0},
        {L"-lx -L2052", 0, 0},  // the first match counts even when it has no digits
        {L"x\t-l1041 -s2", 0, 2},
        {L"-L2052 -S1", 2052, 1},
        {L"-l 1041", 0, 0},
        {L"-s99999999999 -l-99999999999", INT_MIN, INT_MAX},
        {L"-s2x", 0, 2},
    };
    for (const auto& c : cases) {
        SetCmdLineText(c.text);
        EXPECT_EQ(GetCmdLineLangID(), c.langID) << WideToUtf8(c.text);
        EXPECT_EQ(GetCmdLineInstanceMode(), c.instanceMode) << WideToUtf8(c.text);
    }
    const char* argv[] = {"Optivra", "a\tb", "-s1", ""};
    EXPECT_EQ(JoinCmdLine(4, argv), L"a\tb -s1 ");
    SetCmdLineText(L"");
}

TEST(LanguageIDs, CommandLineFirstFallbackEnglish) {
    SetCmdLineText(L"-l1041");
    EXPECT_EQ(InitLanguageIDs(), 1041);
    EXPECT_TRUE(IsLangIDFromCmdLine());
    EXPECT_EQ(GetDefaultLangID(), 1033);
    SetCmdLineText(L"-lx");
    EXPECT_NE(InitLanguageIDs(), 0);  // the stored choice or the system's
    EXPECT_FALSE(IsLangIDFromCmdLine());
    SetCmdLineText(L"");
}

// The stored language choice as the start-up reads it.
TEST(LangIDFile, StoredChoice) {
    const fs::path file = fs::temp_directory_path() / ("langid_" + std::to_string(getpid()) + ".ini");
    const struct {
        const char* content;
        uint32_t id;
    } cases[] = {{"LANGID=", 0}, {"xxLANGID=2052", 2052}, {"LANGID=2052\r\n", 2052}, {"LANGUAGE=1", 0}};
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::binary) << c.content;
        uint32_t id = 0;
        if (!LoadLangIDW(Utf8ToWide(file.string()).c_str(), &id))
            id = 0;
        EXPECT_EQ(id, c.id) << c.content;
    }
    fs::remove(file);
}

// The choice is written to the user's configuration folder, never beside the program, and read
// back from there.
TEST(LangIDFile, KeptInTheUsersConfigurationFolder) {
    const fs::path state = fs::temp_directory_path() / ("langstate_" + std::to_string(getpid()));
    zplat::SetStateFolder(state.string());
    EXPECT_EQ(ReadLangIDFile(), 0);
    EXPECT_TRUE(WriteLangIDFile(2052));
    std::ifstream file(state / "Optivra-11Cfg" / "LangID.ini", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "LANGID=2052");
    EXPECT_EQ(ReadLangIDFile(), 2052);
    zplat::SetStateFolder("");
    fs::remove_all(state);
}

// Minutes below the folder still being written: named "…_.bin" until they are closed.
int OpenMinutes(const std::string& folder) {
    int open = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        open += it->path().filename().string().ends_with("_.bin");
    return open;
}

struct Displays : IDisplaySource {
    int count = 1;
    std::vector<MonitorDesc> GetMonitors() override { return {}; }
    bool GetWindowRectangle(HWND, RECT&) override { return false; }
    std::vector<DisplayMode> GetDisplayModes() override {
        return std::vector<DisplayMode>(static_cast<size_t>(count), DisplayMode{0, 0, 1920, 1080});
    }
};

struct Keyboard : IKeyboardPTZMan {
    std::vector<std::string> calls;
    void OnKeyDown(LPARAM l, WPARAM w) override { Note("down", l, w); }
    void OnKeyUp(LPARAM l, WPARAM w) override { Note("up", l, w); }
    void OnMouseWheel(LPARAM l, WPARAM w) override { Note("wheel", l, w); }
    void Note(const char* what, LPARAM l, WPARAM w) {
        calls.push_back(std::string(what) + " " + std::to_string(l) + " " + std::to_string(w));
    }
};

struct Windows : IAppWindows {
    std::vector<std::string>* log;
    int choice = 3;
    INT_PTR result = 1;
    int storageBefore = 0;
    MSG key{nullptr, WM_KEYDOWN, 0x25, 0x14B0001, 0, {0, 0}};
    int ChooseDisplay(RECT& rect, int& number) override {
        log->push_back("choose");
        zui::CallPreTranslateHook(&key);  // before the managers: not forwarded
        rect = RECT{10, 20, 810, 620};
        number = 2;
        return choice;
    }
    std::wstring title;
    std::wstring displayText;            // the display's part of a title, while the texts are loaded
    std::function<void()> whileRunning;  // what the operator does in the main window
    INT_PTR RunMainWindow(const RECT& placement) override {
        title = GetTelvaneMan() != nullptr ? GetTelvaneMan()->GetTitle() : L"";
        displayText = FormatLangTextNum1(L"IDS_SCREEN_INDEX", static_cast<uint32_t>(ScreenIndex));
        log->push_back("run " + std::to_string(placement.left) + " screen " + std::to_string(ScreenIndex) +
                       (GetInitializeMan() ? " managers" : "") + " storage +" +
                       std::to_string(RecordMan::StorageCount() - storageBefore));
        EXPECT_FALSE(zui::CallPreTranslateHook(&key));
        if (whileRunning)
            whileRunning();
        return result;
    }
    HWND GetMainWindow() override { return nullptr; }
    int RunMessageBox(const std::wstring& text, const std::wstring&, BOOL) override {
        log->push_back("box " + WideToUtf8(text));
        return IDOK;
    }
    std::unique_ptr<CDialog> MakeDialog(AppDialog, const AppDialogArgs&) override { return nullptr; }
};

class Startup : public ::testing::Test {
protected:
    fs::path root_ = fs::temp_directory_path() / ("startup_" + std::to_string(getpid()));
    std::vector<std::string> log_;
    Displays displays_;
    Keyboard keyboard_;
    Windows windows_;
    StandIns standIns_;

    void SetUp() override {
        fs::create_directories(root_ / "bin");
        setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
        zplat::SetRegistryFolder((root_ / "registry").string());
        SetDisplaySource(&displays_);
        windows_.log = &log_;
        const std::wstring program = Utf8ToWide((root_ / "bin").string());
        standIns_.managers[kRegisterManSlot] = [program] {
            return Managed<IRegisterMan>(new CRegisterMan(program));
        };
        standIns_.managers[kKeyboardPTZManSlot] = [this] {
            return ManagedObject{static_cast<IKeyboardPTZMan*>(&keyboard_), {}};
        };
    }
    void TearDown() override {
        SetDisplaySource(nullptr);
        SetCmdLineText(L"");
        ScreenIndex = 0;
        zplat::SetRegistryFolder("");
        unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(root_);
    }
    // Runs the application once with the command line, which ends with `code`; whether it ran its
    // main window.
    bool RunsWith(const wchar_t* cmdLine, int code = 0) {
        log_.clear();
        SetCmdLineText(cmdLine);
        CTelvaneApp app(windows_, standIns_);
        app.InitInstance();
        EXPECT_EQ(app.ExitCode(), code) << cmdLine;
        return !log_.empty();
    }
};

TEST_F(Startup, RunsAndShutsDownInOrder) {
    windows_.choice = 2;
    windows_.result = 2;
    SetCmdLineText(L"-l1041");
    CTelvaneApp app(windows_, standIns_);
    // The process-wide recording root holds a start of its own for as long as it lives.
    windows_.storageBefore = (RecordMan::GetBinRecordManage(), RecordMan::StorageCount());
    EXPECT_EQ(app.InitInstance(), 2);
    EXPECT_EQ(app.ExitCode(), 0);
    // The recording root runs while the window does, and stops with the program; so do the local
    // playback's search and playback, one start each.
    EXPECT_EQ(log_, (std::vector<std::string>{"choose", "run 10 screen 2 managers storage +3"}));
    // The chosen display names itself in the window title.
    ASSERT_FALSE(windows_.displayText.empty());
    const std::wstring display = L" " + windows_.displayText;
    ASSERT_GT(windows_.title.size(), display.size());
    EXPECT_EQ(windows_.title.substr(windows_.title.size() - display.size()), display);
    EXPECT_EQ(RecordMan::StorageCount(), windows_.storageBefore);
    EXPECT_EQ(keyboard_.calls, std::vector<std::string>{"down 21692417 37"});
    EXPECT_EQ(GetInitializeMan(), nullptr);
    EXPECT_TRUE(IsLangIDFromCmdLine());
    EXPECT_FALSE(zui::CallPreTranslateHook(&windows_.key));
}

int g_activations = 0;

LRESULT CALLBACK RunningInstanceProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP_ACTIVATE)
        ++g_activations;
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A start that is not to run beside the running instance brings that one's window to the front and
// ends with 0; when that window cannot be reached, it says so and ends with 1.
TEST_F(Startup, SingleInstanceRule) {
    HANDLE other = CreateMutexW(nullptr, FALSE, kSingletonMutexName);  // a running instance
    ASSERT_NE(other, nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = RunningInstanceProc;
    wc.lpszClassName = kSingletonWindowClass;
    RegisterClassW(&wc);
    HWND running = CreateWindowExW(0, kSingletonWindowClass, kSingletonWindowTitle, 0, 0, 0, 0, 0, nullptr,
                                   nullptr, nullptr, nullptr);
    ASSERT_NE(running, nullptr);
    g_activations = 0;
    displays_.count = 1;
    EXPECT_FALSE(RunsWith(L""));
    EXPECT_FALSE(RunsWith(L"-s1"));
    EXPECT_TRUE(RunsWith(L"-s2"));
    displays_.count = 2;
    EXPECT_TRUE(RunsWith(L""));
    EXPECT_FALSE(RunsWith(L"-S1"));
    EXPECT_EQ(g_activations, 3);

    DestroyWindow(running);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(RunsWith(L"-s1", 1));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("could not be brought to the front"), std::string::npos) << said;
    UnregisterClassW(kSingletonWindowClass, nullptr);

    CloseHandle(other);
    displays_.count = 1;
    EXPECT_TRUE(RunsWith(L"-s1"));
}

TEST_F(Startup, FailedManagersEndCleanly) {
    standIns_.managers[kCameraKernelManSlot] = []() -> ManagedObject { throw std::bad_alloc(); };
    ::testing::internal::CaptureStderr();
    CTelvaneApp app(windows_, standIns_);
    app.InitInstance();
    ::testing::internal::GetCapturedStderr();
    EXPECT_NE(app.ExitCode(), 0);
    EXPECT_EQ(log_, std::vector<std::string>{"choose"});
    // The name was let go: the next start is first.
    HANDLE next = CreateMutexW(nullptr, FALSE, kSingletonMutexName);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(next);
}

// Settings that cannot be read (the store file a folder, or damaged) leave the program with its
// defaults: it starts and says so, naming where the unreadable file is kept, before the main window.
TEST_F(Startup, UnreadableSettingsStartWithDefaultsAndSaySo) {
    const fs::path store = root_ / "Optivra-11Cfg" / "Optivra-11Cfg.cfg";
    const struct {
        const char* name;
        bool folder;
    } cases[] = {{"folder", true}, {"damaged", false}};
    for (const auto& c : cases) {
        fs::remove_all(root_ / "Optivra-11Cfg");
        if (c.folder) {
            fs::create_directories(store);
        } else {
            fs::create_directories(store.parent_path());
            std::ofstream(store) << "not the settings";
        }
        ASSERT_TRUE(RunsWith(L"-s2")) << c.name;
        ASSERT_EQ(log_.size(), 3u) << c.name;
        EXPECT_NE(log_[1].find("box "), std::string::npos) << c.name;
        EXPECT_NE(log_[1].find(store.string() + ".bad"), std::string::npos) << log_[1];
        EXPECT_EQ(log_[2].rfind("run ", 0), 0u) << c.name;
        // Once set aside, the next start reads the store it saved and says nothing.
        EXPECT_TRUE(RunsWith(L"-s2"));
        EXPECT_EQ(log_.size(), 2u) << c.name;
    }
}

// A change made just before the end, when the settings' disk has filled meanwhile, is lost: the
// last save says so on the error stream (the windows are gone), once.
TEST_F(Startup, AChangeTheLastSaveCannotKeepIsToldOnTheErrorStream) {
    zelk_test::SmallDisk disk(512);
    if (!disk.Ready())
        return;
    const std::wstring program = Utf8ToWide(disk.Folder() + "/bin");
    standIns_.managers[kRegisterManSlot] = [program] {
        return Managed<IRegisterMan>(new CRegisterMan(program));
    };
    windows_.whileRunning = [&] {
        GetRegisterMan()->SetLoginSavePass(7);
        disk.Fill();
    };
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(RunsWith(L"-s2"));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot be written; settings are not kept"), std::string::npos) << said;
    EXPECT_EQ(said.find("cannot be written"), said.rfind("cannot be written")) << said;
}

// The display going away ends the program from inside whatever dialog is open, and the record
// search or the AVI converter open there holds a start of the storage library of its own: the end
// still stops the library and has every minute closed when it returns.
TEST_F(Startup, TheEndWithoutWindowsClosesEveryMinuteWhateverDialogHoldsTheStore) {
    using Opened = std::shared_ptr<void>;
    const struct {
        const char* dialog;
        Opened (*open)(const wchar_t* store);
    } dialogs[] = {
        {"record search",
         [](const wchar_t* store) {
             RecordMan::IBinSearchManage* search = RecordMan::CreateBinSearchManage();
             EXPECT_TRUE(search->SetSearchPath(&store, 1));
             return Opened(search, [](void* made) {
                 RecordMan::ReleaseBinSearchManage(static_cast<RecordMan::IBinSearchManage*>(made));
             });
         }},
        {"AVI converter",
         [](const wchar_t* store) {
             RecordMan::IBinAVIConvertManage* convert = RecordMan::CreateBinAVIConvertManage();
             EXPECT_TRUE(convert->SetSourcePath(&store, 1));
             return Opened(convert, [](void* made) {
                 RecordMan::ReleaseBinAVIConvertManage(static_cast<RecordMan::IBinAVIConvertManage*>(made));
             });
         }},
        {"none", [](const wchar_t*) { return Opened(); }},
    };
    constexpr uint32_t kCamera = 0x51;
    zplat::VirtualClock clock{1000, int64_t(record_test::kNoon) * 1000};
    const std::string store = (root_ / "store").string();
    const std::wstring storeW = Utf8ToWide(store);
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.dialog);
        CTelvaneApp app(windows_, standIns_);
        bool ended = false;
        windows_.whileRunning = [&] {
            RecordMan::IBinRecordManage* record = RecordMan::GetBinRecordManage();
            const wchar_t* paths[] = {storeW.c_str()};
            ASSERT_TRUE(record->SetManagePath(paths, 1));
            ASSERT_TRUE(record->AddCamera(kCamera, L"Gate"));
            ASSERT_TRUE(record_test::FeedVideo(clock, *record, kCamera, record_test::kNoon, 1));
            ASSERT_TRUE(record_test::PumpUntil(clock, [&] { return OpenMinutes(store) == 1; }));
            // As the recording model lets its cameras go when the managers end.
            record->RemoveCamera(kCamera);
            const Opened opened = d.open(storeW.c_str());
            app.EndWithoutWindows();
            EXPECT_TRUE(record_test::HasClosedRecordFile(store, true)) << OpenMinutes(store) << " open";
            // Stopped, so its worker writes nothing more, whatever it had still to do.
            EXPECT_EQ(RecordMan::StorageCount(), 0) << "the storage library still runs";
            ended = true;
        };
        SetCmdLineText(L"-s2");
        app.InitInstance();
        EXPECT_TRUE(ended);
        fs::remove_all(store);
    }
    windows_.whileRunning = nullptr;
}

struct Guarded : CDialog {
    CDialog* inner = nullptr;
    bool innerRan = true;
    INT_PTR DoModal() override {
        EXPECT_FALSE(DoModalDialog(nullptr));
        if (inner != nullptr)
            innerRan = DoModalDialog(inner);
        return 5;
    }
};

TEST(DoModalDialog, OneGuardedDialogAtATime) {
    Guarded inner, outer;
    outer.inner = &inner;
    INT_PTR result = 0;
    EXPECT_TRUE(DoModalDialog(nullptr));
    EXPECT_TRUE(DoModalDialog(&outer, &result));
    EXPECT_EQ(result, 5);
    EXPECT_FALSE(outer.innerRan);
    EXPECT_TRUE(DoModalDialog(nullptr));
}

}  // namespace
