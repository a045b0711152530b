#pragma once
// A locator for the menu tests: every manager slot empty except those a test fills.
#include <set>

#include "app/core/tests/CoreFakes.h"
#include "app/model/live/IPresetLayoutMan.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/playback/IPBDownMan.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/model/settings/IModuleConfigMan.h"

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
    int GetRTShowType() override { return rtShowType; }
    int GetPBShowType() override { return pbShowType; }
    std::wstring GetRTShowFilter(int* mode) override {
        *mode = rtFilterMode;
        return rtFilter;
    }
    std::wstring GetPBShowFilter(int* mode) override {
        *mode = pbFilterMode;
        return pbFilter;
    }
    uint32_t GetPBPlaySource() override { return pbSource; }
    int GetRTLayout() override { return rtLayout; }
    int GetPBLayout() override { return pbLayout; }
    int GetPBLocalLayout() override { return pbLocalLayout; }
    void OnPlayRTRealtime() override {}
    void OnPlayMic() override {}
    void OnPlayAudio() override {}
    int mic = 0;
    int rtShowType = 0;
    int pbShowType = 0;
    std::wstring rtFilter, pbFilter;
    int rtFilterMode = 0;
    int pbFilterMode = 0;
    uint32_t pbSource = 2;
    int rtLayout = 4;
    int pbLayout = 1;
    int pbLocalLayout = 1;
};

// Module switches: each play mode offers the layouts of its set.
class FakeModuleConfig : public IModuleConfigMan {
public:
    bool GetImageUpdate() override { return imageUpdate; }
    bool GetCameraReboot() override { return false; }
    bool IsRTLayoutAllowed(int layout) override { return rt.count(layout) != 0; }
    bool IsPBTeleLayoutAllowed(int layout) override { return pb.count(layout) != 0; }
    bool IsPBLocalLayoutAllowed(int layout) override { return pbLocal.count(layout) != 0; }
    int GetVideoFull() override { return 0; }
    bool imageUpdate = false;
    std::set<int> rt, pb, pbLocal;
};

// Downloads: the cameras with a job.
class FakeDownloads : public IPBDownMan {
public:
    void OnPBDownAppendCamera(uint32_t) override {}
    void OnPBDownRemoveCamera(uint32_t) override {}
    void OnPBDownFinishCamera(uint32_t) override {}
    void OnPBDownFlowRate(uint32_t) override {}
    void OnPBDownPercent(uint32_t) override {}
    void OnPBDownTime(uint32_t) override {}
    void OnPBDownBPS(uint32_t) override {}
    void OnPBDownState(uint32_t) override {}
    void OnPBDownStateText(uint32_t) override {}
    void AppendCamera(uint32_t, uint32_t, const PBDownInfo*) override {}
    void RemoveCamera(uint32_t) override {}
    void FinishCamera(uint32_t) override {}
    bool IsDownloading(uint32_t camera) override { return cameras.count(camera) != 0; }
    int GetCount() override { return static_cast<int>(cameras.size()); }
    uint32_t GetCamera(int) override { return 0; }
    bool CountData(uint32_t, const MediaFrame*) override { return false; }
    PBDownInfo GetRequest(uint32_t) override { return {}; }
    DataSizeInfo GetFlowRate(uint32_t) override { return {}; }
    uint32_t GetPercent(uint32_t) override { return 0; }
    TimeValue GetTime(uint32_t) override { return {}; }
    uint32_t GetBPS(uint32_t) override { return 0; }
    uint8_t GetState(uint32_t) override { return 0; }
    std::wstring GetStateText(uint32_t) override { return {}; }
    std::set<uint32_t> cameras;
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

// Over the core's fakes of the kernels and the play mode, with the managers the menus read.
class FakeLocator : public coretest::FakeLocator {
public:
    IPLaySettingMan* GetPlaySettingMan() override { return playSetting; }
    IPresetLayoutMan* GetPresetLayoutMan() override { return presetLayout; }
    IVideoCameraMan* GetVideoCameraMan() override { return videoCamera; }
    IModuleConfigMan* GetModuleConfigMan() override { return moduleConfig; }
    IPBDownMan* GetPBDownMan() override { return downloads; }
    IConfigSettingMan* GetConfigSettingMan() override { return configSetting; }
    IPLaySettingMan* playSetting = nullptr;
    IPresetLayoutMan* presetLayout = nullptr;
    IVideoCameraMan* videoCamera = nullptr;
    IModuleConfigMan* moduleConfig = nullptr;
    IPBDownMan* downloads = nullptr;
    IConfigSettingMan* configSetting = nullptr;
};

}  // namespace skinuitest
