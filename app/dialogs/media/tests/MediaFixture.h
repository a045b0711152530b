/*
 * Joins real kernels and roads into one locator so that the media trees can be tested against a
 * server tree kept in memory. The base fixture builds the kernels, MediaTest passes their
 * addresses to MediaLocator, installs it and then creates the tree control. A test adds servers,
 * groups and cameras through the helpers and compares Listing or WindowCameras with what it
 * expects. The locator does not own the kernels, so TearDown uninstalls it before the base fixture
 * is taken down.
 */
#pragma once
// The real server, group and camera kernels over an in-memory server tree, the real roads over the
// road fakes of the core's tests, local groups and play settings the tests set, and a tree control
// in an offscreen window.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/core/tests/RoadLocator.h"
#include "app/dialogs/testing/TreeListing.h"
#include "app/model/live/VideoRectMan.h"
#include "app/model/servers/tests/ServersFixture.h"
#include "app/skin/ui/ColumnTreeCtrl.h"
#include "app/skin/ui/tests/skinui_test.h"

namespace mediatest {

// Local groups in list order, each with its cameras in list order.
struct LocalGroups : coretest::CameraList {
    std::vector<std::pair<uint32_t, std::wstring>> groups;
    std::map<uint32_t, std::vector<uint32_t>> members;  // group 0: cameras in no group

    // Returns groups.size() for an unknown group, and the callers rely on that: each compares the
    // index with the size before using it.
    size_t GroupAt(uint32_t group) const {
        for (size_t i = 0; i < groups.size(); ++i) {
            if (groups[i].first == group) {
                return i;
            }
        }
        return groups.size();
    }
    uint32_t GetFirstLocalGroup() override { return groups.empty() ? 0 : groups.front().first; }
    uint32_t GetLastLocalGroup() override { return groups.empty() ? 0 : groups.back().first; }
    uint32_t GetNextLocalGroup(uint32_t g) override {
        const size_t i = GroupAt(g);
        // One test covers both ends: for the last group i + 1 equals the size, and for an unknown
        // one it exceeds it, so both give 0.
        return i + 1 < groups.size() ? groups[i + 1].first : 0;
    }
    uint32_t GetPreviousLocalGroup(uint32_t g) override {
        const size_t i = GroupAt(g);
        // The first group has nothing before it and an unknown group has no place, so both checks
        // are needed; without the second, an unknown group would appear to follow the last one.
        return i > 0 && i < groups.size() ? groups[i - 1].first : 0;
    }
    std::wstring GetLocalGroupName(uint32_t g) override {
        const size_t i = GroupAt(g);
        return i < groups.size() ? groups[i].second : std::wstring();
    }
    // The result 0 covers a camera listed under group 0 as well as one listed nowhere. If a camera
    // stands in two groups, the lower group key wins because the map is walked in order.
    uint32_t GetCameraLocalGroup(uint32_t camera) override {
        for (const auto& [group, cameras] : members) {
            for (uint32_t c : cameras) {
                if (c == camera) {
                    return group;
                }
            }
        }
        return 0;
    }
    uint32_t GetFirstLocalGroupCamera(uint32_t group) override {
        const auto& list = members[group];
        return list.empty() ? 0 : list.front();
    }
    // Moves within the camera's own group and does not cross into the next one; 0 marks the end in
    // both directions.
    uint32_t Step(uint32_t camera, int by) {
        const auto& list = members[GetCameraLocalGroup(camera)];
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i] == camera) {
                // A step of -1 becomes the largest size_t, and the addition wraps. In the list 5,
                // 6, 7, stepping back from 6 gives 1 - 1 = 0 and finds 5, while stepping back from
                // 5 wraps to a huge index, fails the bound and gives 0.
                const size_t next = i + size_t(by);
                return next < list.size() ? list[next] : 0;
            }
        }
        return 0;
    }
    uint32_t GetNextLocalGroupCamera(uint32_t camera) override { return Step(camera, 1); }
    uint32_t GetPreviousLocalGroupCamera(uint32_t camera) override { return Step(camera, -1); }
};

struct ShowSettings : coretest::PlaySettings {
    int rtShowType = 0;
    int pbShowType = 0;
    uint32_t source = 4;
    std::wstring rtFilter;
    int GetRTShowType() override { return rtShowType; }
    int GetPBShowType() override { return pbShowType; }
    uint32_t GetPBPlaySource() override { return source; }
    std::wstring GetRTShowFilter(int* mode) override {
        // The caller may pass null when it wants just the filter text.
        if (mode) {
            *mode = 0;
        }
        return rtFilter;
    }
};

struct LocalServers : coretest::FakeLocalServer {};

struct MediaLocator : coretest::RoadLocator {
    // These pointers are borrowed from the fixture and stay null until SetUp assigns them, so
    // nothing may use the locator for a kernel before that.
    IServerKernelMan* serverKernel = nullptr;
    IGroupKernelMan* groupKernel = nullptr;
    ICameraKernelMan* cameraKernel = nullptr;
    ICameraExInfoMan* exInfo = nullptr;
    IConfigSettingMan* settings = nullptr;
    IWindowTimerMan* windowTimers = nullptr;
    IOnlineCmdKernelMan* onlineCmd = nullptr;
    LocalGroups localGroups;
    ShowSettings show;
    CVideoRectMan rects;
    IServerKernelMan* GetServerKernelMan() override { return serverKernel; }
    IGroupKernelMan* GetGroupKernelMan() override { return groupKernel; }
    ICameraKernelMan* GetCameraKernelMan() override { return cameraKernel; }
    ICameraExInfoMan* GetCameraExInfoMan() override { return exInfo; }
    IConfigSettingMan* GetConfigSettingMan() override { return settings; }
    IWindowTimerMan* GetWindowTimerMan() override { return windowTimers; }
    IOnlineCmdKernelMan* GetOnlineCmdKernelMan() override { return onlineCmd; }
    ICameraKernelListMan* GetCameraKernelListMan() override { return &localGroups; }
    IPLaySettingMan* GetPlaySettingMan() override { return &show; }
    IVideoRectMan* GetVideoRectMan() override { return &rects; }
};

class MediaTest : public servers_test::ServersTest {
protected:
    void SetUp() override {
        // Has to come first, because the kernels whose addresses are taken below belong to the
        // base fixture.
        servers_test::ServersTest::SetUp();
        locator.serverKernel = serverKernel.get();
        locator.groupKernel = groupKernel.get();
        locator.cameraKernel = cameraKernel.get();
        locator.exInfo = exInfo.get();
        locator.settings = settings;
        // Four windows is the count that WindowCameras walks unless a test changes the layout.
        locator.layout.SetLayout(4, false);
        InstallInitializeMan(&locator);
        // The tree is created once the locator is in place, so whatever it looks up finds the
        // kernels. A failed creation ends the test here.
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 400), &parent, 2553));
        // Forgets what the set-up itself logged, so a test sees only its own calls.
        coretest::CallLog().clear();
    }
    void TearDown() override {
        InstallInitializeMan(nullptr);
        coretest::CallLog().clear();
        servers_test::ServersTest::TearDown();
    }
    // A top-level (or child) server logged in and announced.
    void LoginServer(uint32_t key, uint32_t parentServer = 0, int32_t state = 5) {
        // The record goes into the tree before the kernel is told, because the kernel handles the
        // login by looking at the tree. LoginServer(2, 1) makes server 2 a child of 1 and takes
        // the sub-login path.
        servers.Add(key, {parentServer, 2, state, 0});
        if (parentServer) {
            serverKernel->OnServerSubLogin(key);
        } else {
            serverKernel->OnServerLogin(key);
        }
    }
    // Only adds the record; unlike LoginServer, it announces nothing to the kernels. The same
    // holds for AddCamera.
    void AddGroup(uint32_t key, uint32_t server, const std::wstring& name, uint32_t parentGroup = 0) {
        groups.Add(key, {server, parentGroup, name});
    }
    void AddCamera(uint32_t key, uint32_t server, const std::wstring& name, uint32_t group = 0) {
        servers_test::FakeCamera camera = servers_test::Camera(key, server, name, group);
        camera.state = 1;  // online
        cameras.Add(key, camera);
    }
    std::vector<std::string> Listing() { return ListTree(tree); }
    // Gives one entry per window in window order, so the result is as long as the layout and the
    // position in it is the window index.
    std::vector<uint32_t> WindowCameras() {
        std::vector<uint32_t> shown;
        for (int i = 0; i < locator.layout.GetLayout(); ++i) {
            shown.push_back(locator.videoCameras.GetCamera(i));
        }
        return shown;
    }

    MediaLocator locator;
    skinuitest::RecordingParent parent;
    // Declared after its parent, so it is destroyed before the window it sits in.
    CToolTipTreeCtrl tree;
};

}  // namespace mediatest
