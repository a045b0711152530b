/*
 * Checks which cameras the live and playback lists show under the show types, the name and group
 * filters and the recorder facts, and where a walk over the camera list ends. The doubles answer
 * from plain sets and maps, so a test states its facts by filling containers and then calls the
 * free list functions. Those functions reach their managers through the locator that the fixture
 * installs, so it has to stay installed for as long as they are called.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "RoadLocator.h"
#include "app/core/CameraLists.h"

namespace {

// Membership is the answer: an id missing from a set is offline, not forbidden, not expired and
// without a recorder. A test therefore lists just the cameras that differ.
struct Facts : coretest::LogCameraExInfo {
    std::set<uint32_t> online, forbidden, expired, motion, nserver, nserverValid;
    bool GetRTOnline(uint32_t c) override { return online.count(c) != 0; }
    bool GetRTOnlineEx(uint32_t c) override { return online.count(c) != 0; }
    bool GetPriForbidden(uint32_t c) override { return forbidden.count(c) != 0; }
    bool GetPriExpired(uint32_t c) override { return expired.count(c) != 0; }
    uint8_t GetMotion(uint32_t c) override { return motion.count(c) != 0 ? 1 : 0; }
    bool GetPBAutoValid(uint32_t) override { return true; }
    bool GetPBNServer(uint32_t c) override { return nserver.count(c) != 0; }
    bool GetPBNServerValid(uint32_t c) override { return nserverValid.count(c) != 0; }
};

// The map's operator[] adds a missing key with a zero or empty value, so a group without an entry
// reports parent 0 and an empty name. Group 21 in the filter test relies on that to be the top of
// its chain.
struct Groups : coretest::LogGroupKernel {
    std::map<uint32_t, uint32_t> parents;
    std::map<uint32_t, std::wstring> names;
    uint32_t GetParentGroupFromGroup(uint32_t g) override { return parents[g]; }
    std::wstring GetGroupNameEx(uint32_t g) override { return names[g]; }
};

struct Settings : coretest::PlaySettings {
    int rtType = 0, pbType = 0, mode = 0;
    std::wstring filter;
    int GetRTShowType() override { return rtType; }
    int GetPBShowType() override { return pbType; }
    // The comma expression stores the mode through the pointer first and then returns the filter,
    // so the caller must pass a valid pointer. Live and playback share the same mode and filter
    // here.
    std::wstring GetRTShowFilter(int* m) override { return *m = mode, filter; }
    std::wstring GetPBShowFilter(int* m) override { return *m = mode, filter; }
};

struct Cameras : coretest::FakeCameraKernel {
    std::map<uint32_t, uint32_t> parentGroups;
    uint32_t GetParentGroupFromCamera(uint32_t c) override { return parentGroups[c]; }
    std::wstring& GetCameraNameEx(std::wstring& out, uint32_t c) override { return out = cameras[c].name; }
};

// The doubles are held by value, so the addresses handed out stay valid exactly as long as the
// locator does.
struct ListLocator : coretest::RoadLocator {
    Facts facts;
    Groups groups;
    Settings settings;
    Cameras kernel;
    ICameraExInfoMan* GetCameraExInfoMan() override { return &facts; }
    IGroupKernelMan* GetGroupKernelMan() override { return &groups; }
    IPLaySettingMan* GetPlaySettingMan() override { return &settings; }
    ICameraKernelMan* GetCameraKernelMan() override { return &kernel; }
};

class CameraLists : public ::testing::Test {
protected:
    CameraLists() {
        // Members are built before the constructor body runs, so the installed locator is
        // complete.
        InstallInitializeMan(&locator_);
        // Camera 1 online, 2 offline, 3 online but its right forbidden, 4 offline with motion.
        locator_.facts.online = {1, 3};
        locator_.facts.forbidden = {3};
        locator_.facts.motion = {4};
    }
    // The body runs before locator_ is destroyed, so the global pointer is cleared while its
    // target still exists.
    ~CameraLists() override { InstallInitializeMan(nullptr); }
    // Asks in ascending id order, so the expected lists must be ascending too. Passing true lets
    // the text filter count; false ignores it, as the last check of NameAndGroupFilters shows.
    std::vector<uint32_t> ShownLive() {
        std::vector<uint32_t> shown;
        for (uint32_t camera : {1u, 2u, 3u, 4u})
            if (IsRTCameraShown(camera, true))
                shown.push_back(camera);
        return shown;
    }
    ListLocator locator_;
};

TEST_F(CameraLists, LiveShowTypes) {
    // Type 1 keeps camera 1 alone, since camera 3 is online but forbidden. Type 2 keeps the
    // offline cameras 2 and 4, type 3 the forbidden camera 3, and the unlisted type 7 behaves like
    // 0.
    const struct {
        int type;
        std::vector<uint32_t> shown;
    } cases[] = {{0, {1, 2, 3, 4}},
                 {1, {1}},
                 {2, {2, 4}},
                 {3, {3}},
                 // Alarm cameras only while an alarm kind is watched: with none it acts as 0.
                 {4, {1, 2, 3, 4}},
                 {7, {1, 2, 3, 4}}};
    for (const auto& c : cases) {
        locator_.settings.rtType = c.type;
        EXPECT_EQ(ShownLive(), c.shown) << c.type;
    }
    // Either cause is enough to restrict a view: camera 2 is merely offline, camera 3 merely
    // forbidden.
    EXPECT_FALSE(IsCameraViewRestricted(1));
    EXPECT_TRUE(IsCameraViewRestricted(2));
    EXPECT_TRUE(IsCameraViewRestricted(3));
}

TEST_F(CameraLists, NameAndGroupFilters) {
    // The stored names are upper case and the filter is lower case, so a match must not depend on
    // case. The mode is still 0, which tests the camera's own name.
    locator_.kernel.cameras[1].name = L"NORTH GATE";
    locator_.kernel.cameras[2].name = L"YARD";
    locator_.settings.filter = L"gate";
    EXPECT_EQ(ShownLive(), (std::vector<uint32_t>{1}));

    // Camera 2 sits in "Cams" below "Gate house": an ancestor's name is enough.
    locator_.kernel.parentGroups[2] = 20;
    locator_.groups.parents[20] = 21;
    locator_.groups.names[20] = L"CAMS";
    locator_.groups.names[21] = L"GATE HOUSE";
    // Mode 1 tests group names instead of camera names, so camera 1 drops out although "NORTH
    // GATE" still contains the filter text.
    locator_.settings.mode = 1;
    EXPECT_EQ(ShownLive(), (std::vector<uint32_t>{2}));

    // A camera of the local server matches by its local group alone.
    locator_.localServer.local = 9;
    locator_.kernel.cameras[4].server = 9;
    locator_.cameraList.groups[4] = 5;
    locator_.cameraList.groupNames[5] = L"GATES";
    locator_.kernel.cameras[1].server = 9;  // local, no group: refused
    EXPECT_EQ(ShownLive(), (std::vector<uint32_t>{2, 4}));
    EXPECT_TRUE(IsRTCameraShown(1, false));
}

TEST_F(CameraLists, PlaybackSources) {
    // Cameras 1 to 3 have a recorder, valid for 1 and 3, and the fixture has already forbidden
    // camera 3. Camera 1 is thus the one with nothing against it.
    locator_.facts.nserver = {1, 2, 3};
    locator_.facts.nserverValid = {1, 3};
    // For these sources both answers are false, so "not shown" must not be read as "not playable".
    for (uint32_t source : {3u, 7u, 9u}) {
        EXPECT_FALSE(IsPBCameraShownForSource(1, source, false)) << source;
        EXPECT_FALSE(IsPBCameraNotPlayableForSource(1, source)) << source;
    }
    const struct {
        int type;
        std::vector<bool> shown;  // cameras 1 to 4 from the recorder
    } cases[] = {
        {0, {true, true, true, false}}, {1, {true, false, false, false}}, {2, {false, true, true, true}}};
    // Type 0 shows the cameras with a recorder. Type 1 leaves camera 1, and type 2 shows the rest:
    // 2 has no valid recorder, 3 is forbidden and 4 has no recorder at all, which is why 4 appears
    // there but not under type 0.
    for (const auto& c : cases) {
        locator_.settings.pbType = c.type;
        for (uint32_t camera = 1; camera <= 4; ++camera)
            EXPECT_EQ(IsPBCameraShown(camera, false), c.shown[camera - 1]) << c.type << " " << camera;
    }
    EXPECT_FALSE(IsPBCameraNotPlayable(1));
    EXPECT_TRUE(IsPBCameraNotPlayable(3));  // forbidden
    EXPECT_TRUE(IsPBCameraNotPlayable(4));  // no recorder
    // Without the playback right nothing plays.
    locator_.servers.servers[0].privilege = {1, 2, 0};
    EXPECT_TRUE(IsPBCameraNotPlayable(1));
}

TEST_F(CameraLists, WalksHaveNoWrapAround) {
    locator_.cameraList.order = {5, 6, 7};
    EXPECT_EQ(GetAllCameras(), (std::vector<uint32_t>{5, 6, 7}));
    EXPECT_EQ(GetNextCamera(6), 7u);
    // Id 0 marks the end in both directions, so a caller can loop until it gets 0.
    EXPECT_EQ(GetNextCamera(7), 0u);
    EXPECT_EQ(GetPrevCamera(5), 0u);
}

}  // namespace
