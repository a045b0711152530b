/*
 * Gives the recording popups a search and a converter that work without files. PopupTest swaps the
 * factory functions in RecordManagers, so a popup that creates a manager receives an object the
 * fixture keeps and can inspect later. A search call notes itself and queues a closure; Answer
 * runs the closures, which read the catalogue and call the registered sink. The converter just
 * stores its arguments and leaves calls to its sink to the test. The previous factories are put
 * back at the end, because they are shared by the whole program.
 */
#pragma once
// What the recording popups talk to, faked: a stored-recording search over an in-memory catalogue
// whose answers wait in a queue until the test lets them through (the library answers later, on the
// interface thread), the message box, the list-refresh service and a locator that holds them.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/core/AppWindows.h"
#include "app/core/tests/NullInitializeMan.h"
#include "app/dialogs/media/RecordManagers.h"
#include "app/model/servers/IListRefreshMan.h"
#include "app/model/settings/tests/SettingsFixture.h"
#include "app/skin/NVRLanguage.h"

namespace mediatest {

// camera -> day -> hour -> minutes
using Catalogue = std::map<uint32_t, std::map<uint32_t, std::map<int, std::set<int>>>>;

// Answers are worked out when they are delivered, not when they are asked for, so a catalogue
// changed between the call and Answer shows up in the result.
class FakeSearch : public RecordMan::IBinSearchManage {
public:
    // The comma expression stores the sink and then yields true. There is room for one sink, so a
    // second registration replaces the first.
    bool Register(RecordMan::IBinSearchManageSink* s) override { return sink = s, true; }
    bool Unregister(RecordMan::IBinSearchManageSink* s) override {
        // A sink that has been replaced cannot remove its successor by unregistering late.
        if (sink == s) {
            sink = nullptr;
        }
        return true;
    }
    bool SetSearchPath(const wchar_t* const* folders, int count) override {
        // Copies the texts, so the caller's array may go away after the call.
        paths.assign(folders, folders + count);
        return true;
    }
    bool SearchCamera() override {
        calls.push_back("cameras");
        Later([this] {
            std::vector<uint32_t> cameras;
            for (const auto& [camera, days] : catalogue) {
                cameras.push_back(camera);
            }
            sink->OnSearchCamera(cameras.data(), int(cameras.size()));
        });
        // The result is set apart from the answer: with searchCameraResult false the caller is
        // told of a failure, yet the answer is still queued.
        return searchCameraResult;
    }
    bool SearchTime(uint32_t camera) override {
        calls.push_back("time " + std::to_string(camera));
        Later([this, camera] {
            const auto& days = catalogue[camera];
            // Taking the first element of an empty map is not allowed, so both levels are checked.
            // Null for both times tells the sink that the camera has no recordings.
            if (days.empty() || days.begin()->second.empty()) {
                sink->OnSearchTime(camera, nullptr, nullptr);
                return;
            }
            // Maps and sets are sorted, so the first and last elements are the earliest and latest
            // times. A day 20240105 with minutes 30 and 45 in hour 8 and minute 5 in hour 17 gives
            // 08:30 as first and 17:05:12 as last. A listed day needs an hour, and a listed hour
            // needs a minute.
            TimeValue first, last;
            first.date = days.begin()->first;
            first.hour = uint8_t(days.begin()->second.begin()->first);
            first.minute = uint8_t(*days.begin()->second.begin()->second.begin());
            last.date = days.rbegin()->first;
            last.hour = uint8_t(days.rbegin()->second.rbegin()->first);
            last.minute = uint8_t(*days.rbegin()->second.rbegin()->second.rbegin());
            last.second = 12;
            sink->OnSearchTime(camera, &first, &last);
        });
        return true;
    }
    bool SearchDay(uint32_t camera) override {
        calls.push_back("days " + std::to_string(camera));
        Later([this, camera] {
            std::vector<uint32_t> days;
            for (const auto& [day, hours] : catalogue[camera]) {
                days.push_back(day);
            }
            sink->OnSearchDay(camera, days.data(), int(days.size()));
        });
        return true;
    }
    bool SearchHour(uint32_t camera, uint32_t day) override {
        calls.push_back("hours " + std::to_string(camera) + " " + std::to_string(day));
        Later([this, camera, day] {
            // One flag per hour of the day, so hours in the catalogue must lie in 0 to 23. The
            // array lives on the stack, and the sink has to copy what it wants to keep.
            uint8_t flags[24] = {};
            for (const auto& [hour, minutes] : catalogue[camera][day]) {
                flags[hour] = 1;
            }
            sink->OnSearchHour(camera, day, flags);
        });
        return true;
    }
    bool SearchMinu(uint32_t camera, uint32_t day, int hour) override {
        calls.push_back("minutes " + std::to_string(camera) + " " + std::to_string(day) + " " +
                        std::to_string(hour));
        Later([this, camera, day, hour] {
            // Works like the hour answer, one level deeper: the index is the minute and must lie
            // in 0 to 59.
            uint8_t flags[60] = {};
            for (int minute : catalogue[camera][day][hour]) {
                flags[minute] = 1;
            }
            sink->OnSearchMinu(camera, day, hour, flags);
        });
        return true;
    }
    bool SearchSize(uint32_t, uint32_t) override { return false; }
    // The pointer belongs to the string in names and holds until that entry changes. An unknown
    // camera gives an empty text and not null.
    const wchar_t* GetCameraName(uint32_t camera) override {
        const auto it = names.find(camera);
        return it == names.end() ? L"" : it->second.c_str();
    }
    bool DeleteRecords(uint32_t camera, const TimeValue* from, const TimeValue* to) override {
        // Notes the range and leaves the catalogue alone, so a search after a delete still finds
        // the recordings unless the test removes them.
        deletes.push_back({camera, *from, *to});
        return true;
    }
    // Lets the queued answers through, those they cause too.
    void Answer() {
        // The bound stops a popup that answers each result with a new search from looping without
        // end; the assertion below then reports the rest.
        for (int round = 0; round < 1000 && !queue.empty(); ++round) {
            // The closure leaves the queue before it runs, because it may queue more answers, and
            // growing the vector would move the element being executed.
            auto next = std::move(queue.front());
            queue.erase(queue.begin());
            // The closures use sink unchecked, so this is the guard for a popup that unregistered
            // while answers were waiting; those are dropped.
            if (sink) {
                next();
            }
        }
        ASSERT_TRUE(queue.empty());
    }
    void Later(std::function<void()> answer) { queue.push_back(std::move(answer)); }

    struct Delete {
        uint32_t camera;
        TimeValue from, to;
    };
    RecordMan::IBinSearchManageSink* sink = nullptr;
    Catalogue catalogue;
    std::map<uint32_t, std::wstring> names;
    std::vector<std::wstring> paths;
    std::vector<std::string> calls;
    std::vector<Delete> deletes;
    std::vector<std::function<void()>> queue;
    bool searchCameraResult = true;
};

// Holds the arguments of the latest calls and the results the test wants returned. No conversion
// runs, so progress and completion have to be reported by the test through sink.
class FakeConvert : public RecordMan::IBinAVIConvertManage {
public:
    bool Register(RecordMan::IBinAVIConvertManageSink* s) override { return sink = s, true; }
    bool Unregister(RecordMan::IBinAVIConvertManageSink* s) override {
        if (sink == s) {
            sink = nullptr;
        }
        return true;
    }
    bool SetSourcePath(const wchar_t* const* folders, int count) override {
        sources.assign(folders, folders + count);
        return true;
    }
    bool SetDestPath(const wchar_t* folder) override {
        // Stored even when the call is set to fail, so a test can check which folder was refused.
        dest = folder;
        return destResult;
    }
    // The two arrays run in parallel, with names[i] belonging to list[i], and both must hold count
    // entries.
    bool SetCameraList(const uint32_t* list, const wchar_t* const* names, int count) override {
        cameras.assign(list, list + count);
        cameraNames.assign(names, names + count);
        return cameraListResult;
    }
    bool StartConvertEx(const TimeValue* f, const TimeValue* t, uint8_t standardFlag, int split,
                        int sizeMB) override {
        from = *f;
        to = *t;
        standard = standardFlag;
        limits = {split, sizeMB};
        // A refused start leaves the converter idle, so IsConverting agrees with the result
        // returned here.
        converting = startResult;
        return startResult;
    }
    // Goes through the longer form, so the same members are filled, with zeros for the standard,
    // the split and the size.
    bool StartConvert(const TimeValue* f, const TimeValue* t) override {
        return StartConvertEx(f, t, 0, 0, 0);
    }
    // Counts each call, also when nothing is converting, so a test can tell one stop from two.
    void StopConvert() override {
        ++stops;
        converting = false;
    }
    bool PauseConvert() override { return false; }
    bool ResumeConvert() override { return false; }
    bool IsConverting() override { return converting; }
    bool IsPaused() override { return false; }

    RecordMan::IBinAVIConvertManageSink* sink = nullptr;
    bool destResult = true;
    std::vector<std::wstring> sources;
    std::wstring dest;
    std::vector<uint32_t> cameras;
    std::vector<std::wstring> cameraNames;
    TimeValue from, to;
    // Stays at 9 until a start overwrites it; StartConvert writes 0, so the two cases can be told
    // apart.
    uint8_t standard = 9;
    std::pair<int, int> limits;
    bool converting = false;
    bool cameraListResult = true;
    bool startResult = true;
    int stops = 0;
};

struct MessageBoxes : IAppWindows {
    int ChooseDisplay(RECT&, int&) override { return 3; }
    INT_PTR RunMainWindow(const RECT&) override { return 0; }
    HWND GetMainWindow() override { return nullptr; }
    // Returns at once without showing a window, so a modal question cannot block a test. Set
    // answer before the step that asks, since all boxes get the same reply until it is changed.
    int RunMessageBox(const std::wstring& text, const std::wstring& caption, BOOL showCancel) override {
        shown.push_back({text, caption, showCancel != 0});
        return answer;
    }
    std::unique_ptr<CDialog> MakeDialog(AppDialog, const AppDialogArgs&) override { return nullptr; }
    struct Shown {
        std::wstring text, caption;
        bool cancel;
    };
    std::vector<Shown> shown;
    int answer = IDOK;
};

struct ListRefresh : IListRefreshMan {
    void RegisterList(uintptr_t key, CWnd* control) override { lists[key].insert(control); }
    // The key goes with its last control, so lists.empty() means that everything registered has
    // been taken back. For an unknown key the lookup creates an empty set, which the check below
    // removes again.
    void UnregisterList(uintptr_t key, CWnd* control) override {
        lists[key].erase(control);
        if (lists[key].empty()) {
            lists.erase(key);
        }
    }
    // Just counts; no control is refreshed, so the test has to trigger what a refresh would bring.
    void RequestRefresh(uintptr_t key) override { ++requests[key]; }
    std::map<uintptr_t, std::set<CWnd*>> lists;
    std::map<uintptr_t, int> requests;
};

// The program's own English texts for the time of a test, so that texts compared are real ones.
struct EnglishTexts {
    EnglishTexts() {
        const std::string folder = ZELK_LANG_DIR;
        zelk::INVRLanguage* language = zelk::GetNVRLanguage();
        // The folder is widened one char at a time, which is right for plain ASCII paths. It is
        // set before the languages are chosen, because their texts come from there.
        language->SetLanguagePath(std::wstring(folder.begin(), folder.end()), L"Language.xml");
        // A fatal assertion cannot be used in a constructor, so a missing language file marks the
        // test as failed but lets it run on.
        EXPECT_TRUE(language->SetFallbackLanguage(9));
        EXPECT_TRUE(language->SetLanguage(9));
    }
    ~EnglishTexts() { zelk::GetNVRLanguage()->SetLanguagePath(L"", L""); }
};

struct PopupLocator : CNullInitializeMan {
    IListRefreshMan* GetListRefreshMan() override { return &refresh; }
    IConfigSettingMan* GetConfigSettingMan() override { return settings; }
    ListRefresh refresh;
    IConfigSettingMan* settings = nullptr;
};

// Installs the locator with real settings, the message boxes and the fake managers for one test.
class PopupTest : public settings_test::SettingsTest {
protected:
    void SetUp() override {
        settings_test::SettingsTest::SetUp();
        // The base fixture has to be set up before its settings are opened. The locator borrows
        // the result and does not own it.
        locator.settings = &Open();
        InstallInitializeMan(&locator);
        SetAppWindows(&boxes);
        // Saved before the first factory is replaced; taken later, the copy would hold the lambdas
        // below, and TearDown would leave them in place.
        saved = RecordManagers();
        // The lambdas capture nothing and find the fixture through this static pointer, so it must
        // be set before a popup creates a manager.
        current = this;
        RecordManagers().createSearch = [] {
            return static_cast<RecordMan::IBinSearchManage*>(current->NewSearch());
        };
        RecordManagers().releaseSearch = [](RecordMan::IBinSearchManage* s) {
            return current->ReleaseSearch(s);
        };
        RecordManagers().createConvert = [] {
            // The fixture keeps ownership, and the unique_ptr keeps the address steady when the
            // vector grows, so pointers handed out earlier remain valid.
            current->converts.push_back(std::make_unique<FakeConvert>());
            return static_cast<RecordMan::IBinAVIConvertManage*>(current->converts.back().get());
        };
        RecordManagers().releaseConvert = [](RecordMan::IBinAVIConvertManage* c) {
            // Searches and converters share this counter: a popup that used one of each leaves it
            // at 2.
            ++current->released;
            EXPECT_EQ(static_cast<FakeConvert*>(c)->sink, nullptr) << "released while still registered";
            return true;
        };
    }
    void TearDown() override {
        // Restoring the factories comes before current is cleared, so no factory that relies on it
        // is left installed.
        RecordManagers() = saved;
        SetAppWindows(nullptr);
        InstallInitializeMan(nullptr);
        current = nullptr;
        settings_test::SettingsTest::TearDown();
    }
    // Each search gets its own copy of catalogue and names, taken at creation. Fill them before
    // the popup opens; for later changes, edit search().catalogue. Being virtual, it lets a
    // derived fixture supply a different search.
    virtual FakeSearch* NewSearch() {
        searches.push_back(std::make_unique<FakeSearch>());
        searches.back()->catalogue = catalogue;
        searches.back()->names = names;
        return searches.back().get();
    }
    bool ReleaseSearch(RecordMan::IBinSearchManage* s) {
        ++released;
        // A manager let go while its sink is still set could call into a popup that no longer
        // exists. The object is not deleted here, so a test can go on reading its calls after the
        // popup has closed.
        EXPECT_EQ(static_cast<FakeSearch*>(s)->sink, nullptr) << "released while still registered";
        return true;
    }
    // Returns the newest one, so a popup must have created a search first; the same goes for
    // convert(). Earlier ones remain in searches.
    FakeSearch& search() { return *searches.back(); }
    FakeConvert& convert() { return *converts.back(); }

    inline static PopupTest* current = nullptr;
    EnglishTexts texts;
    PopupLocator locator;
    MessageBoxes boxes;
    RecordManagerFactory saved;
    Catalogue catalogue;
    std::map<uint32_t, std::wstring> names;
    std::vector<std::unique_ptr<FakeSearch>> searches;
    std::vector<std::unique_ptr<FakeConvert>> converts;
    int released = 0;
};

}  // namespace mediatest
