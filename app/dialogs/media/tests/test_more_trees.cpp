// Found devices of the LAN search, the remote-playback tree and the local-playback tree.
#include <algorithm>

#include "app/dialogs/media/RefreshHelper.h"
#include "app/dialogs/media/RightPBLocalHelper.h"
#include "app/dialogs/media/RightPlaybackHelper.h"
#include "app/dialogs/media/RightRealTimeHelper.h"
#include "app/dialogs/media/tests/MediaFixture.h"
#include "app/model/live/tests/PeriodTimers.h"

namespace mediatest {
namespace {

// One found device; the password check passes only for the password the device holds.
struct Search : ICameraSearchMan {
    LocalServerInfo found;
    std::string devicePassword = "secret";
    std::vector<std::string> checked;
    void SetSearchEnabled(bool) override {}
    bool GetSearchEnabled() override { return true; }
    bool StartSearch() override { return true; }
    void StopSearch() override {}
    void CheckSearchTimeout() override {}
    bool IsSearching(int*) override { return false; }
    int GetSearchPercent() override { return 0; }
    LocalServerInfo GetSearchResult(int id) override { return id == found.id ? found : LocalServerInfo{}; }
    bool HasDevicePassword(int) override { return true; }
    bool CheckDevicePassword(int, const std::string& password) override {
        checked.push_back(password);
        return password == devicePassword;
    }
    void OnCameraSearch(int) override {}
    void OnCameraSearchPercent(int) override {}
    void OnCameraSearchFinish() override {}
};

// Stored local devices; logins and logouts in order.
struct Devices : coretest::FakeLocalServer {
    std::map<int, LocalServerInfo> stored;
    std::vector<std::string> calls;
    bool HasLocalServer(int id) override { return stored.count(id) != 0; }
    LocalServerInfo GetLocalServerInfo(int id) override { return stored[id]; }
    uint32_t GetLocalServerHandle(int id) override { return stored.count(id) ? 900 + uint32_t(id) : 0; }
    uint32_t LoginLocalServer(const LocalServerInfo& info) override {
        calls.push_back("login " + std::to_string(info.id));
        return 1;
    }
};

struct SearchLocator : MediaLocator {
    Search search;
    Devices devices;
    ICameraSearchMan* GetCameraSearchMan() override { return &search; }
    ILocalServerMan* GetLocalServerMan() override { return &devices; }
};

class FoundDevices : public MediaTest {
protected:
    SearchLocator search;
};

TEST_F(FoundDevices, AStoredPasswordGoesOnlyToADeviceThatPassesItsCheck) {
    search.serverKernel = serverKernel.get();
    search.groupKernel = groupKernel.get();
    search.cameraKernel = cameraKernel.get();
    search.exInfo = exInfo.get();
    search.settings = settings;
    InstallInitializeMan(&search);
    CRightRealTimeHelper helper(&tree);
    settings->SetAutoSearchCamera(true);
    settings->SetSaveCameraPass(true);
    ASSERT_TRUE(settings->SetCameraPass(7, L"secret"));
    LocalServerInfo found;
    found.id = 7;
    found.deviceValue = 1;
    found.name = L"Cam";
    found.address = L"127.0.0.2";
    found.port = 3478;
    search.search.found = found;

    struct Case {
        const char* what;
        bool stored;
        std::wstring storedAddress;
        std::string devicePassword;
        bool autoSearch;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"new device, check passes", false, L"", "secret", true, {"login 7"}},
        {"new device, check fails", false, L"", "other", true, {}},
        {"automatic search off", false, L"", "secret", false, {}},
        {"known, unchanged, check passes", true, L"127.0.0.2", "secret", true, {}},
        {"known, new address, check passes", true, L"127.0.0.9", "secret", true, {"login 7"}},
        {"known, new address, check fails", true, L"127.0.0.9", "other", true, {}},
    };
    for (const Case& c : cases) {
        search.devices.stored.clear();
        search.devices.calls.clear();
        if (c.stored) {
            LocalServerInfo known = found;
            known.address = c.storedAddress;
            known.password = L"secret";
            search.devices.stored[7] = known;
        }
        search.search.devicePassword = c.devicePassword;
        settings->SetAutoSearchCamera(c.autoSearch);
        helper.OnCameraSearch(7);
        EXPECT_EQ(search.devices.calls, c.calls) << c.what;
    }
    InstallInitializeMan(&locator);
}

class RemoteTree : public MediaTest {};

TEST_F(RemoteTree, ListsTheCamerasAndReopensOneThatPlaysFromAnotherSource) {
    locator.show.source = 4;
    locator.show.pbShowType = 2;  // the cameras without recordings of the source
    CRightPlaybackHelper helper(&tree);
    helper.Init();
    LoginServer(10);
    for (uint32_t c = 31; c <= 36; ++c) {
        AddCamera(c, 10, L"Cam");
    }
    size_t cameraLines = 0;
    for (const auto& line : Listing()) {
        cameraLines += line.rfind("tree 1 camera", 0) == 0;
    }
    EXPECT_EQ(cameraLines, 6u);
    locator.playMode.mode = 2;
    helper.PlayCamera(31, true, false);
    ASSERT_GE(locator.videoCameras.GetIndex(31), 0);
    coretest::CallLog().clear();
    // The recorded source (0 from the fake kernel) differs from the chosen one: closed and reopened.
    helper.PlayCamera(31, true, false);
    const auto& log = coretest::CallLog();
    const bool closed = std::any_of(log.begin(), log.end(), [](const std::string& l) {
        return l.find("RemoveCamera 31") != std::string::npos;
    });
    EXPECT_TRUE(closed);
    EXPECT_GE(locator.videoCameras.GetIndex(31), 0);
}

// Local recordings ordered by name, equal names by key.
struct LocalRecords : coretest::FakeCameraLocal {
    std::vector<uint32_t> Sorted() {
        std::vector<uint32_t> keys;
        for (const auto& [key, name] : names) {
            keys.push_back(key);
        }
        std::sort(keys.begin(), keys.end(),
                  [&](uint32_t a, uint32_t b) { return names[a] != names[b] ? names[a] < names[b] : a < b; });
        return keys;
    }
    uint32_t Step(uint32_t camera, int by) {
        const auto keys = Sorted();
        const auto it = std::find(keys.begin(), keys.end(), camera);
        if (it == keys.end() || (by < 0 && it == keys.begin()) || (by > 0 && it + 1 == keys.end())) {
            return 0;
        }
        return *(it + by);
    }
    uint32_t GetFirstLocalCamera() override { return names.empty() ? 0 : Sorted().front(); }
    uint32_t GetNextLocalCamera(uint32_t c) override { return Step(c, 1); }
    uint32_t GetPreviousLocalCamera(uint32_t c) override { return Step(c, -1); }
};

struct LocalLocator : MediaLocator {
    LocalRecords records;
    ICameraLocalMan* GetCameraLocalMan() override { return &records; }
};

class LocalTree : public MediaTest {};

TEST_F(LocalTree, CamerasFollowTheirNamesAndARenameMovesTheItem) {
    LocalLocator local;
    local.serverKernel = serverKernel.get();
    local.cameraKernel = cameraKernel.get();
    local.groupKernel = groupKernel.get();
    local.exInfo = exInfo.get();
    InstallInitializeMan(&local);
    {
        CRightPBLocalHelper helper(&tree);
        helper.Init();
        for (const auto& [key, name] :
             std::vector<std::pair<uint32_t, std::wstring>>{{1, L"B"}, {2, L"A"}, {3, L"C"}}) {
            local.records.names[key] = name;
            local.records.Notify(
                zelk::COperator<ICameraLocalAppendSink, &ICameraLocalAppendSink::OnCameraLocalAppend,
                                uint32_t>(key));
        }
        EXPECT_EQ(Listing(), (std::vector<std::string>{"tree 0 group 5 ", "tree 1 camera 6 A",
                                                       "tree 1 camera 6 B", "tree 1 camera 6 C"}));
        local.records.names[2] = L"D";
        local.records.Notify(
            zelk::COperator<ICameraLocalRenameSink, &ICameraLocalRenameSink::OnCameraLocalRename, uint32_t>(
                2));
        EXPECT_EQ(Listing(), (std::vector<std::string>{"tree 0 group 5 ", "tree 1 camera 6 B",
                                                       "tree 1 camera 6 C", "tree 1 camera 6 D"}));
        EXPECT_TRUE(helper.IsRootItem(tree.GetSelectedItem()));
    }
    InstallInitializeMan(&locator);
}

}  // namespace
}  // namespace mediatest

namespace mediatest {
namespace {

using Timers = livetest::PeriodTimers;

struct CountingSearch : Search {
    int starts = 0;
    bool StartSearch() override {
        ++starts;
        return true;
    }
};

struct TreeRefreshLocator : MediaLocator {
    CountingSearch search;
    Timers timers;
    ICameraSearchMan* GetCameraSearchMan() override { return &search; }
    IWindowTimerMan* GetWindowTimerMan() override { return &timers; }
};

class AutomaticSearch : public MediaTest {};

TEST_F(AutomaticSearch, ResearchTimeOneRunsOnlyTheStartUpSearchAndOffRunsNone) {
    for (const bool on : {true, false}) {
        TreeRefreshLocator refresh;
        refresh.settings = settings;
        refresh.serverKernel = serverKernel.get();
        InstallInitializeMan(&refresh);
        settings->SetAutoSearchCamera(on);
        settings->SetResearchTime(1);
        {
            CRefreshHelper helper;
            helper.Start();
            // The check runs only while a search is due.
            EXPECT_EQ(refresh.timers.Count(3000), on ? 1u : 0u);
            for (int check = 0; check < 5; ++check) {
                refresh.timers.Fire(3000);
            }
            EXPECT_EQ(refresh.search.starts, on ? 1 : 0);
            EXPECT_EQ(refresh.timers.Count(3000), 0u);
            settings->SetAutoSearchCamera(!on);
            EXPECT_EQ(refresh.timers.Count(3000), on ? 0u : 1u);
            refresh.timers.Fire(3000);
            EXPECT_EQ(refresh.search.starts, 1);
            helper.Stop();
        }
        InstallInitializeMan(&locator);
    }
}

}  // namespace
}  // namespace mediatest
