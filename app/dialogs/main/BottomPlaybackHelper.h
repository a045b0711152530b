#pragma once
// The remote-playback bottom bar's logic: its time controls follow the remote time line of the
// active camera, and play, pause, step and seek drive the server stream and the frame buffer.
#include "app/dialogs/main/BottomBarHelper.h"
#include "app/model/servers/IPLaySettingMan.h"

class CBottomPlaybackHelper : public CBottomBarHelper, public IPBPlaySpeedSink {
public:
    explicit CBottomPlaybackHelper(const BottomBarControls& controls);
    ~CBottomPlaybackHelper() override;

    void Play();
    void Pause();
    void StepFrame();
    // Plays the range from begin to end; the time line moves to the begin.
    void PlayRangeTo(const TimeValue& begin, const TimeValue& end);
    // Asks for a range with the seek-time dialog and plays it, from second 0 to second 59.
    void PlayRangeFromDialog();

    void OnPBPlaySpeed() override;

protected:
    void SeekTo(uint32_t camera, uint32_t date, int hour, int minute, int second) override;

private:
    // Everything a seek does after the stream was told where to play.
    void AfterSeek(uint32_t camera, const TimeValue& time);

    IPLaySettingMan* m_settings;
};
