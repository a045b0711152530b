/*
 * Checks two managers against in-memory fakes: the preset layouts, which are loaded from and saved
 * to a settings store, and the microphone, which is driven by the talk-back switch. The preset
 * tests fill a store, build a manager over it and walk the ids from the first to the terminating
 * 0; a second manager over the same store shows what was saved. The microphone test flips the
 * switch in the fake play setting and watches the fake capture and volume devices, then feeds
 * audio blocks and volume reports into the manager as the devices would and counts what reaches a
 * listener.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/live/MicVolumeMan.h"
#include "app/model/live/PresetLayoutMan.h"
#include "app/model/live/tests/LiveFakes.h"

namespace {

using namespace livetest;

// Each pair is a camera id and its window index. Names are derived from the ids, so two calls with
// the same arguments give records that can be compared field by field.
PresetLayoutInfo Preset(int id, int layout, std::vector<std::pair<int, int>> cameras, bool check = false) {
    PresetLayoutInfo info;
    info.layoutId = id;
    info.name = L"preset " + std::to_wstring(id);
    info.layout = layout;
    info.check = check;
    for (auto [cameraId, window] : cameras) {
        PresetCameraInfo camera;
        camera.cameraId = cameraId;
        camera.cameraName = L"camera " + std::to_wstring(cameraId);
        camera.windowIndex = window;
        info.cameras.push_back(camera);
    }
    return info;
}

struct PresetEvents : IPresetLayoutRemoveSink, IPresetLayoutAutoEnableSink {
    void OnPresetLayoutRemove(int number) override { removed.push_back(number); }
    void OnPresetLayoutAutoEnable() override { ++autoEnable; }
    std::vector<int> removed;
    int autoEnable = 0;
};

TEST(PresetLayouts, LoadingDropsInvalidRecordsAndKeepsTheFirstMark) {
    SettingsStore store;
    FakeModuleConfig modules;
    // Ids 0 and 33 fall outside the accepted range while 32 is its last valid value. With the
    // broken records gone, 12, 7 and 32 remain, in stored order and not yet sorted.
    store.store->SetPresetLayoutList({
        Preset(0, 4, {{1, 0}}), Preset(33, 4, {{1, 0}}), Preset(32, 4, {{1, 0}}),
        Preset(3, 4, {{1, 4}}),          // window 4 of a 4-layout
        Preset(5, 4, {{1, 0}, {2, 0}}),  // two cameras in window 0
        Preset(8, 6, {{1, 0}}),          // a layout the live view does not offer
        Preset(12, 9, {{1, 8}}, true), Preset(7, 1, {{2, 0}}, true),
        Preset(12, 4, {{1, 0}}),  // a second 12: the first wins
    });
    CPresetLayoutMan man(store.store.get(), &modules);
    std::vector<int> ids;
    // The walk ends at id 0; the limit of 40 keeps a walk that runs in circles from hanging the
    // test.
    for (int id = man.GetFirstPresetLayout(); id != 0 && ids.size() < 40; id = man.GetNextPresetLayout(id))
        ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<int>{7, 12, 32}));
    PresetLayoutInfo info;
    // Both 12 and 7 are stored with the mark. It stays with 12, which comes first in the stored
    // list, although 7 has the lower id.
    EXPECT_TRUE(man.GetPresetLayout(info, 12).check);
    EXPECT_EQ(info.layout, 9);
    EXPECT_FALSE(man.GetPresetLayout(info, 7).check);
}

TEST(PresetLayouts, WalkInIdOrderAndTheStoredSetReloadsEqual) {
    SettingsStore store;
    FakeModuleConfig modules;
    PresetEvents events;
    {
        CPresetLayoutMan man(store.store.get(), &modules);
        man.zelk::IZelkObservable<IPresetLayoutRemoveSink>::Register(&events);
        man.zelk::IZelkObservable<IPresetLayoutAutoEnableSink>::Register(&events);
        for (int id : {12, 3, 7, 20})
            man.InsertPresetLayout(Preset(id, 16, {{id, 15}, {100 + id, 2}}, id == 7));
        man.RemovePresetLayout(20);
        // No preset 21 was inserted, yet its removal is announced just like that of 20.
        man.RemovePresetLayout(21);
        EXPECT_EQ(events.removed, (std::vector<int>{20, 21}));
        EXPECT_EQ(man.GetFirstPresetLayout(), 3);
        EXPECT_EQ(man.GetNextPresetLayout(3), 7);
        EXPECT_EQ(man.GetNextPresetLayout(7), 12);
        EXPECT_EQ(man.GetNextPresetLayout(12), 0);
        // Setting the value it already has returns false and announces nothing, so the two calls
        // leave the counter at 1.
        EXPECT_FALSE(man.SetAutoEnable(false));
        EXPECT_TRUE(man.SetAutoEnable(true));
        EXPECT_EQ(events.autoEnable, 1);
    }
    // The first manager is gone by now, so everything read here has come through the store.
    CPresetLayoutMan reloaded(store.store.get(), &modules);
    EXPECT_TRUE(reloaded.GetAutoEnable());
    for (int id : {3, 7, 12}) {
        PresetLayoutInfo info;
        reloaded.GetPresetLayout(info, id);
        const PresetLayoutInfo expected = Preset(id, 16, {{id, 15}, {100 + id, 2}}, id == 7);
        EXPECT_EQ(info.name, expected.name);
        EXPECT_EQ(info.layout, 16);
        EXPECT_EQ(info.check, expected.check);
        ASSERT_EQ(info.cameras.size(), 2u);
        EXPECT_EQ(info.cameras[0].cameraId, id);
        EXPECT_EQ(info.cameras[0].windowIndex, 15);
        EXPECT_EQ(info.cameras[1].cameraName, expected.cameras[1].cameraName);
    }
    // Id 0 stands for all presets: afterwards the walk finds none.
    reloaded.RemovePresetLayout(0);
    EXPECT_EQ(reloaded.GetFirstPresetLayout(), 0);
}

// Not made by the media pipeline, so releasing them does nothing.
struct FakeCapture : ViewerMan::IAudioCapture {
    bool Register(ViewerMan::IAudioCaptureSink*) override { return true; }
    void Unregister(ViewerMan::IAudioCaptureSink*) override {}
    bool Start() override {
        // Counted apart from `started`, so that a second start of a running capture shows.
        ++starts;
        started = true;
        return true;
    }
    void Stop() override { started = false; }
    bool IsStarted() override { return started; }
    int starts = 0;
    bool started = false;
};

struct FakeVolume : ViewerMan::IAudioVolume {
    bool Register(ViewerMan::IAudioVolumeSink*) override { return true; }
    void Unregister(ViewerMan::IAudioVolumeSink*) override {}
    bool Open() override { return open = true; }
    void Close() override { open = false; }
    bool IsOpen() override { return open; }
    uint32_t GetMinVolume() override { return 0; }
    uint32_t GetMaxVolume() override { return 100; }
    uint32_t GetVolume() override { return volume; }
    // Stores the value without calling a sink, so a volume notice seen by the listener comes from
    // the manager and not from this fake.
    bool SetVolume(uint32_t v) override {
        volume = v;
        return true;
    }
    bool open = false;
    uint32_t volume = 40;
};

struct MicListener : IMicDataSink, IMicVolumeSink {
    void OnMicData(const uint8_t*, uint32_t size) override { blocks.push_back(size); }
    void OnMicVolume() override { ++volumes; }
    std::vector<uint32_t> blocks;
    int volumes = 0;
};

TEST(Microphone, CaptureFollowsTheTalkBackSwitch) {
    FakePlaySetting playSetting;
    FakeCapture capture;
    FakeVolume volume;
    CMicVolumeMan man(&playSetting, &capture, &volume);
    EXPECT_FALSE(capture.started);
    EXPECT_FALSE(volume.open);
    MicListener listener;
    man.IMicMan::Register(&listener);
    man.IMicVolumeMan::Register(&listener);
    playSetting.SetPlayMic(1);
    // Repeating the same switch value must not start the capture again, hence one start below.
    playSetting.SetPlayMic(1);
    EXPECT_EQ(capture.starts, 1);
    EXPECT_TRUE(volume.open);
    const uint8_t block[99] = {};
    man.OnCaptureData(block, sizeof block);
    playSetting.SetPlayMic(0);
    EXPECT_FALSE(capture.started);
    man.OnCaptureData(block, sizeof block);  // a block still under way when the switch went off
    EXPECT_EQ(listener.blocks, std::vector<uint32_t>{99});
    // Compared as a difference, because switching the microphone on may already have raised
    // notices. Writing back the volume just read and a report from the device add two.
    const int before = listener.volumes;
    man.SetVolume(man.GetVolume());
    man.OnAudioVolume(50);
    EXPECT_EQ(listener.volumes, before + 2);
}

}  // namespace
