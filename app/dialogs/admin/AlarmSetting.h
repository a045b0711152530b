#pragma once
// The alarm page of the local settings: event, system-input, pop-up and sound alarms on and off,
// the platform-event input's port with its live listening state, and the four alarm sounds, each
// chosen from a file and auditioned from the page.
#include <array>
#include <vector>

#include "app/dialogs/admin/SettingPane.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkStatic.h"
#include "media/viewer/audio/ViewerManAudioPlay.h"

class CDlgAlarmSetting : public CSettingPane,
                         public ICameraPlatStatusSink,
                         public ICameraPlatLoginSink,
                         public ICameraPlatLogoutSink,
                         public ViewerMan::IAudioPlaySink {
public:
    static constexpr UINT kTemplate = 197;
    // The port typed for the platform-event input: 0 (the default port) or this range.
    static constexpr uint32_t kPortMin = 100;
    static constexpr uint32_t kPortMax = 65535;
    // The sounds: camera alarms, camera on/offline, recorder analysis, recorder hardware.
    static constexpr int kSounds = 4;

    explicit CDlgAlarmSetting(CWnd* parent);
    ~CDlgAlarmSetting() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnShowWindow(BOOL show, UINT status) override;
    void OnDestroy() override;
    bool Apply() override;

    void OnCameraPlatStatus() override { UpdateListenState(); }
    void OnCameraPlatLogin(uint32_t, uint16_t, const wchar_t*) override { UpdateListenState(); }
    void OnCameraPlatLogout(uint32_t, uint16_t, const wchar_t*) override { UpdateListenState(); }
    void OnPlayComplete(ViewerMan::IAudioPlay* player) override;

    void UpdateControls();
    void UpdateListenState();
    bool IsPlaying(int sound) const { return m_players[size_t(sound)] != nullptr; }

private:
    struct Sound {
        CZkEditBase file;
        CZkButtonST choose, play, stop;
    };
    void ChooseSound(int sound);
    void PlaySound(int sound);
    void StopSound(int sound);
    void ReleaseFinished();
    void StopAll();

    CExCheckBox m_motion, m_plat, m_pop, m_audio;
    CZkEditBase m_port, m_listenState;
    std::array<Sound, kSounds> m_sounds;
    std::array<CZkStaticText, 6> m_labels;
    std::array<CWnd, 2> m_groups;
    std::array<ViewerMan::IAudioPlay*, kSounds> m_players{};
    // Ended players are released later, never inside their own completion call.
    std::vector<ViewerMan::IAudioPlay*> m_finished;
};
