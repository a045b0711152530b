/*
 * Gives live-model tests settings with fixed or adjustable answers, plus real settings classes
 * over a registry in a temporary folder. Tests steer the code by assigning public fields such as
 * videoFull or mic, while many of the setters and event methods do nothing. SettingsStore builds
 * the register store before the settings and play mode that use it, and takes them down in the
 * opposite order.
 */
#pragma once
// What the live-model tests share: stand-ins for the managers other parts own, and a settings
// store in a fresh program folder.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/config/DDNSURLMan.h"
#include "app/config/RegisterMan.h"
#include "app/model/live/TelvaneMan.h"
#include "app/model/servers/tests/NullPlaySetting.h"
#include "app/model/settings/ConfigSettingMan.h"
#include "app/model/settings/IModuleConfigMan.h"
#include "app/model/settings/PlayModeMan.h"
#include "base/TextConv.h"
#include "platform/registry.h"

namespace livetest {

struct FakeModuleConfig : IModuleConfigMan {
    int videoFull = 0;
    int GetVideoFull() override { return videoFull; }
    bool GetImageUpdate() override { return false; }
    bool GetCameraReboot() override { return false; }
    // Five window counts pass; a count such as 6 is refused.
    bool IsRTLayoutAllowed(int layout) override {
        return layout == 1 || layout == 4 || layout == 9 || layout == 16 || layout == 64;
    }
    bool IsPBTeleLayoutAllowed(int) override { return false; }
    bool IsPBLocalLayoutAllowed(int) override { return false; }
};

struct FakePlaySetting : NullPlaySetting {
    bool rtPreview = false;
    bool videoTime = true;
    // Assigning this directly changes the answer without an event; SetPlayMic changes it and
    // notifies.
    int mic = 0;
    bool GetRTPlayPreview() override { return rtPreview; }
    bool GetRTVideoTime() override { return videoTime; }
    int GetPlayRTRealtime() override { return 1; }
    bool GetPlayAudio() override { return true; }
    // The value is dropped, so GetPlayAudio goes on answering true.
    void SetPlayAudio(bool) override {}
    int GetPlayMic() override { return mic; }
    uint32_t GetPBPlayType() override { return 1; }
    uint32_t GetPBPlaySpeed() override { return 1; }
    uint32_t GetPBLocalPlayType() override { return 1; }
    uint32_t GetPBLocalPlaySpeed() override { return 1; }
    uint32_t GetPBDownPlayType() override { return 1; }
    uint32_t GetPBDownPlaySpeed() override { return 1; }
    uint32_t GetPBPlaySource() override { return 2; }
    int GetRTLayout() override { return 4; }
    int GetPBLayout() override { return 1; }
    int GetPBLocalLayout() override { return 1; }
    void OnRTPlayRecord() override {}
    void OnRTPlayRecordAVI() override {}
    void OnPBPlayRecord() override {}
    void OnPBPlayRecordAVI() override {}
    void OnPlayRecordLOC() override {}
    void OnPlayRTRealtime() override {
        // The base is spelled out to pick the observer list of this one sink type.
        zelk::IZelkObservable<IPlayRTRealtimeSink>::Notify(
            zelk::COperator<IPlayRTRealtimeSink, &IPlayRTRealtimeSink::OnPlayRTRealtime>());
    }
    // Raised only on a change, as the settings do.
    void SetPlayMic(int value) {
        if (value == mic)
            return;
        mic = value;
        OnPlayMic();
    }
    void OnPlayMic() override {
        zelk::IZelkObservable<IPlayMicSink>::Notify(
            zelk::COperator<IPlayMicSink, &IPlayMicSink::OnPlayMic>());
    }
    void OnRTShowType() override {}
    void OnRTShowFilter() override {}
    void OnPBShowType() override {}
    void OnPBShowFilter() override {}
    void OnPBPlaySource() override {}
    void OnPlayAudio() override {}
};

// The real settings and play mode over a registry in a folder of the test's own.
class SettingsStore {
public:
    SettingsStore() {
        static int serial = 0;
        // The process id keeps parallel runs apart and the serial keeps stores within one process
        // apart: the second store of process 812 gets livemodel_812_2.
        m_folder = std::filesystem::temp_directory_path() /
                   ("livemodel_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
        std::filesystem::create_directories(m_folder / "bin");
        // Chosen before CRegisterMan is built, so that the store starts out on the test's own
        // folder.
        zplat::SetRegistryFolder((m_folder / "registry").string());
        store = std::make_unique<CRegisterMan>(Utf8ToWide((m_folder / "bin").string()));
        settings = std::make_unique<CConfigSettingMan>(&telvane, store.get(), &ddns);
        playMode = std::make_unique<CPlayModeMan>(store.get());
    }
    ~SettingsStore() {
        // Settings and play mode were both given the raw store pointer, so they go before it. The
        // folder is deleted last, when none of the three can still use it.
        playMode.reset();
        settings.reset();
        store.reset();
        std::filesystem::remove_all(m_folder);
    }

    // Settings receives the addresses of these two, so they are declared first and outlive it.
    CTelvaneMan telvane;
    CDDNSURLMan ddns;
    std::unique_ptr<CRegisterMan> store;
    std::unique_ptr<CConfigSettingMan> settings;
    std::unique_ptr<CPlayModeMan> playMode;

private:
    std::filesystem::path m_folder;
};

}  // namespace livetest
