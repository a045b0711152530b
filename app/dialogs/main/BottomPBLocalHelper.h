#pragma once
// The local-playback bottom bar's logic: its time controls follow the local time line of the
// active camera, and play, pause, step and seek drive the local playback.
#include "app/dialogs/main/BottomBarHelper.h"
#include "app/model/servers/IPLaySettingMan.h"

class CBottomPBLocalHelper : public CBottomBarHelper, public IPBLocalPlaySpeedSink {
public:
    explicit CBottomPBLocalHelper(const BottomBarControls& controls);
    ~CBottomPBLocalHelper() override;

    void Play();
    void Pause();
    void StepFrame();
    // Asks for a time on the shown date, starting from the shown time, and seeks there.
    void SeekFromDialog();

    void OnPBLocalPlaySpeed() override;

protected:
    void SeekTo(uint32_t camera, uint32_t date, int hour, int minute, int second) override;

private:
    IPLaySettingMan* m_settings;
};
