#pragma once
// The time controls and play button of a playback bottom bar: the recorded dates, a 24-hour bar, a
// 60-minute bar, a seconds slider and a play button kept in step with one time line for the active
// camera, and the seeks the controls ask for. Remote and local playback share this; what differs
// (their play mode, time line, speed and media) the two bars give as rules and overrides.
#include <cstdint>
#include <string>

#include "app/config/RegisterMan.h"
#include "app/model/playback/IPBTimeMan.h"
#include "app/model/live/IVideoStateMan.h"
#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/settings/IPlayModeMan.h"

class CDialogBase;
class CZkButtonST;
class CZkSegSlider;
class CZkSliderCtrl;
class CZkWComboBox;

// The bar's controls, none owned: the bar itself (for tooltips), date list 2655, hour bar 2671,
// minute bar 2672, seconds slider 2675, play button 2660.
struct BottomBarControls {
    CDialogBase* dialog = nullptr;
    CZkWComboBox* dates = nullptr;
    CZkSegSlider* hours = nullptr;
    CZkSegSlider* minutes = nullptr;
    CZkSliderCtrl* seconds = nullptr;
    CZkButtonST* play = nullptr;
};

// Play-button image rows; the bar picks the click's action by the row.
enum PlayButtonRow { kPlayRow = 0, kPauseRow = 1, kNextFrameRow = 2 };

// The segment kind of an hour or minute entry: 2 recorded with any of the bits 0x5E, 3 recorded
// without them, 0 not recorded (bit 0 clear).
int SegmentKindOf(int32_t entry);

// Window count of a layout menu command; 0 for any other id.
int LayoutCountFromCommand(int command);

class CBottomBarHelper : public ISingletonBase,
                         public IPlayModeSink,
                         public IActiveCameraSink,
                         public IPlayStateSink,
                         public IPBDateListChange,
                         public IPBDateChange,
                         public IPBHourListChange,
                         public IPBHourChange,
                         public IPBMinuListChange,
                         public IPBMinuChange,
                         public IPBSecoChange,
                         public IPBSeekDate {
public:
    // What differs between the bars.
    struct Rules {
        int playMode;
        IPBTimeMan* (*timeLine)();
        uint32_t (*speed)();
        // At the reverse speed code 255 seeks go to the end of a period and only an earlier date
        // proposal is taken.
        bool reverseAt255;
        bool (*layoutAllowed)(int count);
    };

    CBottomBarHelper(const CBottomBarHelper&) = delete;
    CBottomBarHelper& operator=(const CBottomBarHelper&) = delete;
    virtual ~CBottomBarHelper();

    void OnLayoutCommand(int command);
    void SeekToSelectedDate();
    void SeekToHour(int segment);
    void SeekToMinute(int segment);
    void SeekToSecond();
    void SeekByMinutes(int delta);
    void SeekToTime(uint32_t date, int hour, int minute, int second);

    void OnPlayMode() override;
    void OnActiveCamera() override;
    void OnPlayState(uint32_t camera) override;
    void OnPBDateListChange(uint32_t camera) override;
    void OnPBDateChange(uint32_t camera) override;
    void OnPBHourListChange(uint32_t camera) override;
    void OnPBHourChange(uint32_t camera) override;
    void OnPBMinuListChange(uint32_t camera) override;
    void OnPBMinuChange(uint32_t camera) override;
    void OnPBSecoChange(uint32_t camera) override;
    void OnPBSeekDate(uint32_t camera, uint32_t date) override;

protected:
    CBottomBarHelper(const BottomBarControls& controls, const Rules& rules);

    // Starts playback of the camera at that time and moves the time line there.
    virtual void SeekTo(uint32_t camera, uint32_t date, int hour, int minute, int second) = 0;
    // The active camera while the bar's play mode is current, else 0.
    uint32_t ActingCamera() const;
    bool Reverse() const;
    // The date and time the controls show; false when no date is selected or a field is out of
    // range.
    bool ShownTime(uint32_t& date, int& hour, int& minute, int& second) const;
    CDialogBase* Dialog() const { return m_controls.dialog; }

private:
    bool ForActiveCamera(uint32_t camera) const;
    uint32_t SelectedDate() const;
    void SetPlayButton(int row, const std::wstring& key);
    void MarkSegments(CZkSegSlider* bar, const int32_t* entries, int count);

    BottomBarControls m_controls;
    Rules m_rules;
    // Kept for unregistering from the same managers.
    IPlayModeMan* m_playMode;
    IActiveCameraMan* m_active;
    IVideoStateMan* m_states;
    IPBTimeMan* m_timeLine;
};
