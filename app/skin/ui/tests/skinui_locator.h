#pragma once
// A locator for the menu tests: every manager slot empty except those a test fills.
#include <set>

#include "app/core/tests/NullInitializeMan.h"
#include "app/model/live/IPresetLayoutMan.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/servers/IPLaySettingMan.h"

namespace skinuitest {

// The play settings the menus read; the rest answers nothing.
class FakePlaySetting : public IPLaySettingMan {
public:
    bool GetRTPlayPreview() override { return false; }
    bool GetPBPlayPreview() override { return false; }
    bool GetPLPlayPreview() override { return false; }
    bool GetRTVideoTime() override { return false; }
    int GetPlayRTRealtime() override { return 0; }
    bool GetPlayAudio() override { return false; }
    bool GetRTPlayRecord() override { return false; }
    bool GetRTPlayRecordAVI() override { return false; }
    int GetPlayMic() override { return mic; }
    uint32_t GetPBPlayType() override { return 1; }
    uint32_t GetPBPlaySpeed() override { return 1; }
    bool GetPBPlayRecord() override { return false; }
    bool GetPBPlayRecordAVI() override { return false; }
    bool GetPBVideoTime() override { return false; }
    uint32_t GetPBLocalPlayType() override { return 1; }
    uint32_t GetPBLocalPlaySpeed() override { return 1; }
    uint32_t GetPBDownPlayType() override { return 1; }
    uint32_t GetPBDownPlaySpeed() override { return 1; }
    void OnPlayRTRealtime() override {}
    void OnPlayMic() override {}
    void OnPlayAudio() override {}
    int mic = 0;
};

class FakePresetLayout : public IPresetLayoutMan {
public:
    void OnPresetLayoutEnable(int) override {}
    void OnPresetLayoutAutoEnable() override {}
    void OnPresetLayoutInsert(int) override {}
    void OnPresetLayoutRemove(int) override {}
    void OnPresetLayoutCameraKey(uint32_t) override {}
    bool SelectPresetLayout(int) override { return false; }
    void InsertPresetLayout(const PresetLayoutInfo&) override {}
    void RemovePresetLayout(int) override {}
    void NotifyCameraKey(uint32_t) override {}
    bool HasPresetLayout(int number) override { return stored.count(number) != 0; }
    PresetLayoutInfo& GetPresetLayout(PresetLayoutInfo& out, int) override { return out; }
    int GetFirstPresetLayout() override { return 0; }
    int GetNextPresetLayout(int) override { return 0; }
    bool SetAutoEnable(bool) override { return false; }
    bool GetAutoEnable() override { return automatic; }
    std::set<int> stored;
    bool automatic = false;
};

class FakeVideoCamera : public IVideoCameraMan {
public:
    void OnVideoIndex(int) override {}
    void OnVideoAppendCamera(uint32_t) override {}
    void OnVideoRemoveCamera(uint32_t) override {}
    void OnVideoRefreshCamera(uint32_t) override {}
    uint32_t GetCamera(int) override { return 0; }
    int GetIndex(uint32_t camera) override { return camera == shown ? 0 : -1; }
    int GetCameraCount() override { return 0; }
    void RemoveCamera(int) override {}
    void AppendCamera(int, uint32_t) override {}
    void RefreshCamera(uint32_t) override {}
    void SwapCamera(int, int) override {}
    void UpdateIndex(int) override {}
    void SetSoundOn(uint32_t, bool) override {}
    bool IsSoundOn(uint32_t) override { return false; }
    uint32_t GetOldestCamera() override { return 0; }
    uint32_t FindCamera(uint32_t) override { return 0; }
    uint32_t shown = 0;
};

class FakeLocator : public CNullInitializeMan {
public:
    IPLaySettingMan* GetPlaySettingMan() override { return playSetting; }
    IPresetLayoutMan* GetPresetLayoutMan() override { return presetLayout; }
    IVideoCameraMan* GetVideoCameraMan() override { return videoCamera; }
    IPLaySettingMan* playSetting = nullptr;
    IPresetLayoutMan* presetLayout = nullptr;
    IVideoCameraMan* videoCamera = nullptr;
};

}  // namespace skinuitest
