/*
 * Checks the root object that builds, hands out and destroys the program's managers. StandIns
 * holds one factory for each manager slot and each library root, and CreateInitializeMan uses a
 * factory in place of the real object. The markers built this way write their names into `ends`
 * when they are deleted, so the tests can compare the full order of destruction. The last test
 * leaves nearly all slots to the root and checks which real managers appear. The root is reached
 * through a global pointer, so a test has to destroy it before the next one starts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "app/config/RegisterMan.h"
#include "app/core/InitializeMan.h"
#include "app/core/LostSeqStatMan.h"
#include "app/model/live/TelvaneMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "base/TextConv.h"
#include "platform/registry.h"

namespace {

namespace fs = std::filesystem;

// The getters in slot order, each giving its object as a plain address.
void* (*const kGetters[])(InitializeManImp&) = {
    [](InitializeManImp& r) -> void* { return r.GetRegisterMan(); },
    [](InitializeManImp& r) -> void* { return r.GetTelvaneMan(); },
    [](InitializeManImp& r) -> void* { return r.GetCameraTypeMan(); },
    [](InitializeManImp& r) -> void* { return r.GetServerConfigMan(); },
    [](InitializeManImp& r) -> void* { return r.GetImageServerConfigMan(); },
    [](InitializeManImp& r) -> void* { return r.GetServerSettingMan(); },
    [](InitializeManImp& r) -> void* { return r.GetPlayModeMan(); },
    [](InitializeManImp& r) -> void* { return r.GetPlaySettingMan(); },
    [](InitializeManImp& r) -> void* { return r.GetPresetLayoutMan(); },
    [](InitializeManImp& r) -> void* { return r.GetConfigSettingMan(); },
    [](InitializeManImp& r) -> void* { return r.GetWindowTimerMan(); },
    [](InitializeManImp& r) -> void* { return r.GetModuleConfigMan(); },
    [](InitializeManImp& r) -> void* { return r.GetHotKeyMan(); },
    [](InitializeManImp& r) -> void* { return r.GetLayoutMan(); },
    [](InitializeManImp& r) -> void* { return r.GetRecordMan(); },
    [](InitializeManImp& r) -> void* { return r.GetVideoStateMan(); },
    [](InitializeManImp& r) -> void* { return r.GetVideoBufferMan(); },
    [](InitializeManImp& r) -> void* { return r.GetVideoCameraMan(); },
    [](InitializeManImp& r) -> void* { return r.GetVideoSessionMan(); },
    [](InitializeManImp& r) -> void* { return r.GetActiveCameraMan(); },
    [](InitializeManImp& r) -> void* { return r.GetCameraKernelMan(); },
    [](InitializeManImp& r) -> void* { return r.GetGroupKernelMan(); },
    [](InitializeManImp& r) -> void* { return r.GetServerKernelMan(); },
    [](InitializeManImp& r) -> void* { return r.GetCameraExInfoMan(); },
    [](InitializeManImp& r) -> void* { return r.GetLocalServerMan(); },
    [](InitializeManImp& r) -> void* { return r.GetServerKernelListMan(); },
    [](InitializeManImp& r) -> void* { return r.GetCameraKernelListMan(); },
    [](InitializeManImp& r) -> void* { return r.GetBufferSizeMan(); },
    [](InitializeManImp& r) -> void* { return r.GetMediaStatMan(); },
    [](InitializeManImp& r) -> void* { return r.GetOnlineCmdKernelMan(); },
    [](InitializeManImp& r) -> void* { return r.GetRTMediaKernelMan(); },
    [](InitializeManImp& r) -> void* { return r.GetRealTimeInitMan(); },
    [](InitializeManImp& r) -> void* { return r.GetPBMediaKernelMan(); },
    [](InitializeManImp& r) -> void* { return r.GetPlayBackInitMan(); },
    [](InitializeManImp& r) -> void* { return r.GetPBDownMediaKernelMan(); },
    [](InitializeManImp& r) -> void* { return r.GetPlaybackLocalMan(); },
    [](InitializeManImp& r) -> void* { return r.GetCameraLocalMan(); },
    [](InitializeManImp& r) -> void* { return r.GetPBMediaLocalMan(); },
    [](InitializeManImp& r) -> void* { return r.GetAudioVolumeMan(); },
    [](InitializeManImp& r) -> void* { return r.GetMicVolumeMan(); },
    [](InitializeManImp& r) -> void* { return r.GetRecordRTMan(); },
    [](InitializeManImp& r) -> void* { return r.GetRecordPBMan(); },
    [](InitializeManImp& r) -> void* { return r.GetRecordPBDownMan(); },
    [](InitializeManImp& r) -> void* { return r.GetPBDownMan(); },
    [](InitializeManImp& r) -> void* { return r.GetBCHSMan(); },
    [](InitializeManImp& r) -> void* { return r.GetVideoRectMan(); },
    [](InitializeManImp& r) -> void* { return r.GetVideoTextMan(); },
    [](InitializeManImp& r) -> void* { return r.GetVideoPTZKitMan(); },
    [](InitializeManImp& r) -> void* { return r.GetVideoPTZCtlMan(); },
    [](InitializeManImp& r) -> void* { return r.GetVideoPTZPosMan(); },
    [](InitializeManImp& r) -> void* { return r.GetKeyboardPTZMan(); },
    [](InitializeManImp& r) -> void* { return r.GetPBTimeMan(); },
    [](InitializeManImp& r) -> void* { return r.GetPBLocalTimeMan(); },
    [](InitializeManImp& r) -> void* { return r.GetLostSeqStatMan(); },
    [](InitializeManImp& r) -> void* { return r.GetListRefreshMan(); },
    [](InitializeManImp& r) -> void* { return r.GetShutdownMan(); },
    [](InitializeManImp& r) -> void* { return r.GetUserConfigMan(); },
    [](InitializeManImp& r) -> void* { return r.GetCameraSearchMan(); },
    [](InitializeManImp& r) -> void* { return r.GetPelcoPTZCtlMan(); },
    [](InitializeManImp& r) -> void* { return r.GetAutoRecordMan(); },
    [](InitializeManImp& r) -> void* { return r.GetCameraAlarmMan(); },
};
// A getter's position in the table is its slot number, so the order of the entries matters. One
// slot has no entry, hence the minus one; a new slot without a getter stops the build here.
static_assert(std::size(kGetters) == kManagerSlotCount - 1);

// A stand-in that notes its own end by name.
struct Marker {
    std::string name;
    // Points to the fixture's list and does not own it, so the list has to outlive the markers.
    std::vector<std::string>* ends;
    ~Marker() { ends->push_back(name); }
};

// Slot 4 becomes "m4"; the roots use the letter L, so the two can share one list without clashing.
std::string SlotName(int slot) {
    return "m" + std::to_string(slot);
}

struct Root : ::testing::Test {
    std::vector<std::string> ends;
    // Holds one null address for each slot until its factory has run.
    std::vector<void*> objects = std::vector<void*>(kManagerSlotCount);
    StandIns standIns;
    // Its value is never used; it only lends the borrowed recording root an address.
    int recordingRoot = 0;

    void StandInEverywhere() {
        for (int slot = 0; slot < kManagerSlotCount; ++slot) {
            // The slot is captured by value because the factory runs long after the loop has moved
            // on.
            standIns.managers[slot] = [this, slot] {
                auto* marker = new Marker{SlotName(slot), &ends};
                // Keeps the plain address, so a getter's result can later be compared with the
                // very object made for the slot.
                objects[slot] = marker;
                return Managed<Marker>(marker);
            };
        }
        for (int root = 0; root < kRootCount; ++root) {
            // The recording root is given an empty release function, so nothing is deleted or
            // noted for it. The names count from 1, so index 0 is "L1", and the missing "L3" in
            // the expected lists is the recording root.
            standIns.roots[root] = [this, root] {
                // The recording root is the process's: the root only borrows it.
                if (root == kBinRecordRoot)
                    return ManagedObject{&recordingRoot, {}};
                return Managed<Marker>(new Marker{"L" + std::to_string(root + 1), &ends});
            };
        }
    }
    // A name that never ended gives the length of the list, which is later than any recorded
    // position.
    size_t EndOf(const std::string& name) const {
        return static_cast<size_t>(std::find(ends.begin(), ends.end(), name) - ends.begin());
    }
    // Runs after a failed assertion too, and before `ends` is destroyed, so remaining markers can
    // still write to it. Tests that have already destroyed the root get here as well, so a second
    // call must do no harm.
    void TearDown() override { DestroyInitializeMan(); }
};

TEST_F(Root, EveryGetterGivesItsSlot) {
    EXPECT_EQ(GetInitializeMan(), nullptr);
    StandInEverywhere();
    InitializeManImp* root = CreateInitializeMan(standIns);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(GetInitializeMan(), root);
    // Stops one short of the slot count, because the getter table has no entry for the last slot.
    for (int slot = 0; slot < kManagerSlotCount - 1; ++slot)
        EXPECT_EQ(kGetters[slot](*root), objects[slot]) << "slot " << slot;
    EXPECT_EQ(static_cast<void*>(GetPlayModeMan()), objects[kPlayModeManSlot]);
    // A test's own locator takes the root's place behind the accessors.
    InstallInitializeMan(nullptr);
    // Installing null hides the root without destroying it: the same pointer is put back next and
    // still serves its objects.
    EXPECT_EQ(GetInitializeMan(), nullptr);
    InstallInitializeMan(root);
    EXPECT_EQ(static_cast<void*>(GetConfigSettingMan()), objects[kConfigSettingManSlot]);
    DestroyInitializeMan();
    EXPECT_EQ(GetInitializeMan(), nullptr);
}

TEST_F(Root, DestroysInReverseCreationOrderThenTheRoots) {
    StandInEverywhere();
    CreateInitializeMan(standIns);
    DestroyInitializeMan();
    std::vector<std::string> expected;
    // The expected list is built from kCreationOrder itself, so it follows any change made to that
    // table.
    for (auto it = kCreationOrder.rbegin(); it != kCreationOrder.rend(); ++it)
        expected.push_back(SlotName(*it));
    // The recording root belongs to the process: it is not released here.
    for (const char* root : {"L5", "L4", "L2", "L1"})
        expected.push_back(root);
    EXPECT_EQ(ends, expected);
    // These checks do not depend on the table. Moving a slot in kCreationOrder would still satisfy
    // the full comparison above, but it fails here if a manager would outlive one that has to go
    // after it.
    EXPECT_LT(EndOf(SlotName(kCameraAlarmManSlot)), EndOf(SlotName(kPBDownManSlot)));
    EXPECT_LT(EndOf(SlotName(kCameraAlarmManSlot)), EndOf(SlotName(kRealTimeInitManSlot)));
    EXPECT_LT(EndOf(SlotName(kKeyboardPTZManSlot)), EndOf(SlotName(kWindowTimerManSlot)));
    EXPECT_LT(EndOf(SlotName(kServerKernelManSlot)), EndOf(SlotName(kCameraKernelManSlot)));
    // The managers fill positions 0 to kManagerSlotCount - 1 and the roots follow, so this makes
    // the register manager the last manager to go.
    EXPECT_EQ(EndOf(SlotName(kRegisterManSlot)), kManagerSlotCount - 1u);
}

TEST_F(Root, AllocationFailureLeavesNoHalfBuiltRoot) {
    StandInEverywhere();
    // One factory in the middle of the order fails. The return type is written out because a body
    // that only throws would otherwise give a lambda returning void.
    standIns.managers[kCameraKernelManSlot] = []() -> ManagedObject { throw std::bad_alloc(); };
    ::testing::internal::CaptureStderr();
    // The exception must not reach the caller: a null result and a line on stderr report the
    // failure.
    EXPECT_EQ(CreateInitializeMan(standIns), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("cannot build"), std::string::npos);
    EXPECT_EQ(GetInitializeMan(), nullptr);
    // Everything made before the failure went again, newest first.
    std::vector<std::string> expected;
    // The reverse iterator made from the failed position starts at the slot before it. With an
    // order of a, b, failed, c the loop gives b, a, leaving out both the failed slot and the ones
    // never reached.
    auto failed = std::find(kCreationOrder.begin(), kCreationOrder.end(), kCameraKernelManSlot);
    for (auto it = std::make_reverse_iterator(failed); it != kCreationOrder.rend(); ++it)
        expected.push_back(SlotName(*it));
    // The roots are made before the managers, so they too have to be released after a failure.
    for (const char* root : {"L5", "L4", "L2", "L1"})
        expected.push_back(root);
    EXPECT_EQ(ends, expected);
}

// The real manager with its default folders fixed to empty text, used for the second build below.
struct Telvane : CTelvaneMan {
    std::wstring GetDefaultSnapshotDir(bool) override { return L""; }
    std::wstring GetDefaultTransAVIDir(bool) override { return L""; }
    std::wstring GetDefaultRecordDir(bool) override { return L""; }
    std::wstring GetDefaultAutoRecordDir(bool) override { return L""; }
};

// Without stand-ins the root builds the managers that exist, each once its collaborators do.
TEST_F(Root, BuildsWhatExists) {
    // The process id in the name keeps test runs that happen at the same time out of each other's
    // folder.
    const fs::path folder = fs::temp_directory_path() / ("root_" + std::to_string(::getpid()));
    fs::create_directories(folder / "bin");
    // Has to be set before the root is created, so that the managers it builds find the test's
    // registry.
    zplat::SetRegistryFolder((folder / "registry").string());
    // The factory refers to `folder` and makes a new object on each call, so the same entry serves
    // both builds in this test.
    standIns.managers[kRegisterManSlot] = [&] {
        return Managed<IRegisterMan>(new CRegisterMan(Utf8ToWide((folder / "bin").string())));
    };
    ASSERT_NE(CreateInitializeMan(standIns), nullptr);
    EXPECT_NE(GetPlayModeMan(), nullptr);
    // A newly built play mode manager starts in mode 1.
    EXPECT_EQ(GetPlayModeMan()->GetPlayMode(), 1);
    EXPECT_NE(GetTelvaneMan(), nullptr);
    EXPECT_NE(GetConfigSettingMan(), nullptr);  // over the application object
    EXPECT_NE(GetCameraKernelMan(), nullptr);   // needs only the server tree
    EXPECT_NE(GetWindowTimerMan(), nullptr);
    EXPECT_NE(GetServerKernelMan(), nullptr);  // over the window timers and the settings
    EXPECT_NE(GetCameraExInfoMan(), nullptr);
    // The record settings and the download recorder over the record modules the root makes.
    EXPECT_NE(GetInitializeMan()->GetRecordMan(), nullptr);
    EXPECT_NE(GetRecordPBDownMan(), nullptr);
    EXPECT_NE(GetPlaybackLocalMan(), nullptr);
    // The camera list and the local cameras, and so the captions and picture settings over them.
    EXPECT_NE(GetCameraKernelListMan(), nullptr);
    EXPECT_NE(GetCameraLocalMan(), nullptr);
    EXPECT_NE(GetVideoTextMan(), nullptr);
    EXPECT_NE(GetBCHSMan(), nullptr);
    // Nothing is checked on this call; it exercises the manager once before the root is destroyed.
    GetLostSeqStatMan()->AppendCamera(1, 2);
    DestroyInitializeMan();

    Telvane telvane;
    // The object lives on the test's stack, so the release function is empty and the root merely
    // borrows it.
    standIns.managers[kTelvaneManSlot] = [&] {
        // The cast to the interface comes first because the stored address loses its type, and the
        // root will use it as an ITelvaneMan.
        return ManagedObject{static_cast<ITelvaneMan*>(&telvane), {}};
    };
    ASSERT_NE(CreateInitializeMan(standIns), nullptr);
    ASSERT_NE(GetConfigSettingMan(), nullptr);
    // The settings manager is real and stands over the borrowed object; this is the port it
    // reports when the test has stored none.
    EXPECT_EQ(GetConfigSettingMan()->GetLoginPort(), 3478);
    // Must happen before `telvane` goes out of scope, since the root still holds its address.
    DestroyInitializeMan();
    zplat::SetRegistryFolder("");
    // Removed last, after both roots that were given paths below it are gone.
    fs::remove_all(folder);
}

}  // namespace
