/*
 * Links a bar's date list, hour and minute bars, second slider and play button to the playback
 * time line of the active camera. User picks go through the SeekTo methods, which check the shown
 * values and pass a full time to SeekTo. Time line notifications run the other way as a chain:
 * date list, date, hour list, hour, minute list, minute, second, where each handler refreshes its
 * own control and then calls the next finer one. Nearly everything passes through ActingCamera,
 * which yields 0 unless the current play mode is the one in the rules.
 */
#include "app/dialogs/main/BottomBarHelper.h"

#include "app/core/InitializeMan.h"
#include "app/dialogs/main/PlayStates.h"
#include "app/core/TimeText.h"
#include "app/model/live/ILayoutMan.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkSegSlider.h"
#include "app/skin/ui/ZkSliderCtrl.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"
#include "base/TextConv.h"

namespace {

// Bits of a period's entry beside bit 0 (recorded) that mark it as kind 2.
constexpr int32_t kKind2Bits = 0x5E;

// Also turns away -1, the value the bars are set to when nothing is selected.
bool InHours(int hour) {
    return hour >= 0 && hour < 24;
}

bool InMinutes(int value) {
    return value >= 0 && value < 60;
}

// Kinds 2 and 3 are the ones MarkSegments sets, so an hour or minute without a recording is
// refused.
bool IsRecordedKind(CZkSegSlider* bar, int segment) {
    int kind = 0;
    return bar->GetSegmentKind(segment, &kind) && (kind == 2 || kind == 3);
}

}  // namespace

// Bit 0 decides whether there is a recording at all, the mask only which kind. Examples: 0x01
// gives 3, 0x03 gives 2, 0x21 gives 3 because bit 5 is outside the mask, and 0x02 gives 0.
int SegmentKindOf(int32_t entry) {
    if ((entry & 1) == 0)
        return 0;
    return (entry & kKind2Bits) != 0 ? 2 : 3;
}

// The counts follow no formula (32778 gives 9, 32779 gives 16), hence the table. An unlisted
// command gives 0, which OnLayoutCommand still hands to layoutAllowed, so refusing 0 is up to that
// rule.
int LayoutCountFromCommand(int command) {
    struct Entry {
        int command;
        int count;
    };
    static constexpr Entry kTable[] = {{32774, 1},  {32775, 4},  {32776, 6},  {32777, 8},  {32778, 9},
                                       {32779, 16}, {32780, 28}, {32781, 36}, {32782, 49}, {32783, 64},
                                       {40101, 20}, {40102, 24}, {40103, 25}};
    for (const Entry& entry : kTable) {
        if (entry.command == command)
            return entry.count;
    }
    return 0;
}

CBottomBarHelper::CBottomBarHelper(const BottomBarControls& controls, const Rules& rules)
    : m_controls(controls),
      m_rules(rules),
      m_playMode(GetPlayModeMan()),
      m_active(GetActiveCameraMan()),
      m_states(GetVideoStateMan()),
      m_timeLine(rules.timeLine()) {
    // The destructor must remove the same sinks from the same pointers, so those are stored, while
    // the other methods here fetch the managers anew.
    zelk::RegisterSink<IPlayModeSink>(m_playMode, this);
    zelk::RegisterSink<IActiveCameraSink>(m_active, this);
    zelk::RegisterSink<IPlayStateSink>(m_states, this);
    zelk::RegisterSink<IPBDateListChange>(m_timeLine, this);
    zelk::RegisterSink<IPBDateChange>(m_timeLine, this);
    zelk::RegisterSink<IPBHourListChange>(m_timeLine, this);
    zelk::RegisterSink<IPBHourChange>(m_timeLine, this);
    zelk::RegisterSink<IPBMinuListChange>(m_timeLine, this);
    zelk::RegisterSink<IPBMinuChange>(m_timeLine, this);
    zelk::RegisterSink<IPBSecoChange>(m_timeLine, this);
    zelk::RegisterSink<IPBSeekDate>(m_timeLine, this);
}

CBottomBarHelper::~CBottomBarHelper() {
    zelk::UnregisterSink<IPlayModeSink>(m_playMode, this);
    zelk::UnregisterSink<IActiveCameraSink>(m_active, this);
    zelk::UnregisterSink<IPlayStateSink>(m_states, this);
    zelk::UnregisterSink<IPBDateListChange>(m_timeLine, this);
    zelk::UnregisterSink<IPBDateChange>(m_timeLine, this);
    zelk::UnregisterSink<IPBHourListChange>(m_timeLine, this);
    zelk::UnregisterSink<IPBHourChange>(m_timeLine, this);
    zelk::UnregisterSink<IPBMinuListChange>(m_timeLine, this);
    zelk::UnregisterSink<IPBMinuChange>(m_timeLine, this);
    zelk::UnregisterSink<IPBSecoChange>(m_timeLine, this);
    zelk::UnregisterSink<IPBSeekDate>(m_timeLine, this);
}

// Camera 0 stands for "do nothing": no manager, another play mode or no active camera.
uint32_t CBottomBarHelper::ActingCamera() const {
    IPlayModeMan* mode = GetPlayModeMan();
    IActiveCameraMan* active = GetActiveCameraMan();
    if (mode == nullptr || active == nullptr || mode->GetPlayMode() != m_rules.playMode)
        return 0;
    return active->GetActiveCamera();
}

// Drops notifications about cameras other than the active one. It also proves the time line
// non-null, which is why the handlers below use it without a test of their own.
bool CBottomBarHelper::ForActiveCamera(uint32_t camera) const {
    return camera != 0 && ActingCamera() == camera && m_rules.timeLine() != nullptr;
}

// Where the rules leave the flag off, the same speed value counts as forward play.
bool CBottomBarHelper::Reverse() const {
    return m_rules.reverseAt255 && m_rules.speed() == kReverseSpeed;
}

// The date is the item data stored by OnPBDateListChange, not the item's text; 0 means no
// selection.
uint32_t CBottomBarHelper::SelectedDate() const {
    const int selected = m_controls.dates->GetCurSel();
    return selected < 0 ? 0 : uint32_t(m_controls.dates->GetItemData(selected));
}

void CBottomBarHelper::OnLayoutCommand(int command) {
    if (ActingCamera() == 0)
        return;
    const int count = LayoutCountFromCommand(command);
    ILayoutMan* layout = GetLayoutMan();
    if (layout != nullptr && m_rules.layoutAllowed(count))
        layout->SetLayout(count, true);
}

void CBottomBarHelper::SeekToSelectedDate() {
    const uint32_t camera = ActingCamera();
    const uint32_t date = SelectedDate();
    if (camera == 0 || date == 0)
        return;
    // Reverse play enters a day at its last second; from 0:00:00 it would leave the chosen day at
    // once.
    if (Reverse())
        SeekTo(camera, date, 23, 59, 59);
    else
        SeekTo(camera, date, 0, 0, 0);
}

void CBottomBarHelper::SeekToHour(int segment) {
    const uint32_t camera = ActingCamera();
    if (camera == 0 || !IsRecordedKind(m_controls.hours, segment))
        return;
    m_controls.hours->SetCurSel(segment, TRUE);
    const uint32_t date = SelectedDate();
    const int hour = m_controls.hours->GetCurSel();
    if (date == 0 || !InHours(hour))
        return;
    // Minute and second share one value: hour 14 is entered at 14:00:00 forwards and at 14:59:59
    // in reverse.
    const int end = Reverse() ? 59 : 0;
    SeekTo(camera, date, hour, end, end);
}

void CBottomBarHelper::SeekToMinute(int segment) {
    const uint32_t camera = ActingCamera();
    if (camera == 0 || !IsRecordedKind(m_controls.minutes, segment))
        return;
    m_controls.minutes->SetCurSel(segment, TRUE);
    const uint32_t date = SelectedDate();
    // The hour comes from the other bar's selection, so a minute can be sought only while an hour
    // is selected there.
    const int hour = m_controls.hours->GetCurSel();
    const int minute = m_controls.minutes->GetCurSel();
    if (date == 0 || !InHours(hour) || !InMinutes(minute))
        return;
    SeekTo(camera, date, hour, minute, Reverse() ? 59 : 0);
}

// Fills the output values even when it returns false, so callers must test the result before using
// them.
bool CBottomBarHelper::ShownTime(uint32_t& date, int& hour, int& minute, int& second) const {
    date = SelectedDate();
    hour = m_controls.hours->GetCurSel();
    minute = m_controls.minutes->GetCurSel();
    second = m_controls.seconds->GetPos();
    return date != 0 && InHours(hour) && InMinutes(minute) && InMinutes(second);
}

void CBottomBarHelper::SeekToSecond() {
    uint32_t date = 0;
    int hour = 0, minute = 0, second = 0;
    if (ShownTime(date, hour, minute, second))
        SeekToTime(date, hour, minute, second);
}

void CBottomBarHelper::SeekToTime(uint32_t date, int hour, int minute, int second) {
    const uint32_t camera = ActingCamera();
    if (camera != 0 && date != 0 && InHours(hour) && InMinutes(minute) && InMinutes(second))
        SeekTo(camera, date, hour, minute, second);
}

// Starts from the camera's playback position, not from the shown controls, and drops the seconds.
// Example: at 10:58:40 a delta of 5 counts from 10:58:00 and seeks to 11:03:00. An hour or minute
// out of range counts as 0, but a missing date ends the call.
void CBottomBarHelper::SeekByMinutes(int delta) {
    const uint32_t camera = ActingCamera();
    IPBTimeMan* timeLine = m_rules.timeLine();
    if (camera == 0 || timeLine == nullptr)
        return;
    const int hour = timeLine->GetHour(camera);
    const int minute = timeLine->GetMinute(camera);
    const TimeValue from =
        DateTimeValue(timeLine->GetDate(camera), InHours(hour) ? hour : 0, InMinutes(minute) ? minute : 0, 0);
    if (from.date == 0)
        return;
    const TimeValue to = AddMinutesToTimeValue(from, delta);
    if (to.date != 0 && InHours(to.hour) && InMinutes(to.minute))
        SeekTo(camera, to.date, to.hour, to.minute, 0);
}

void CBottomBarHelper::OnPlayMode() {
    OnActiveCamera();
}

void CBottomBarHelper::OnActiveCamera() {
    IPlayModeMan* mode = GetPlayModeMan();
    // Tested apart from ActingCamera, whose 0 does not tell another play mode, where the controls
    // are left alone, from a missing camera, where they must be cleared.
    if (mode == nullptr || mode->GetPlayMode() != m_rules.playMode)
        return;
    // Cleared before the refill, so that a handler returning early cannot leave the previous
    // camera's recordings on show.
    m_controls.dates->ResetContent();
    m_controls.hours->ClearSegmentKinds();
    m_controls.hours->SetCurSel(-1, TRUE);
    m_controls.minutes->ClearSegmentKinds();
    m_controls.minutes->SetCurSel(-1, TRUE);
    m_controls.seconds->SetPos(0);
    const uint32_t camera = ActingCamera();
    if (camera == 0) {
        SetPlayButton(kPlayRow, IDS_PLAY);
        return;
    }
    OnPlayState(camera);
    // This one call fills the date, hour, minute and second controls through the chain.
    OnPBDateListChange(camera);
}

void CBottomBarHelper::SetPlayButton(int row, const std::wstring& key) {
    m_controls.play->SetState(UINT(row));
    m_controls.dialog->SetControlTips(m_controls.play, GetLangText(key));
}

// At step speed a playing or paused camera offers the next frame. At other speeds only a playing
// one offers pause, so a paused camera shows play there.
void CBottomBarHelper::OnPlayState(uint32_t camera) {
    if (!ForActiveCamera(camera))
        return;
    IVideoStateMan* states = GetVideoStateMan();
    const int state = states ? states->GetPlayState(camera) : 0;
    const bool running = state == kPlaying || state == kPaused;
    if (m_rules.speed() == kStepSpeed && running)
        SetPlayButton(kNextFrameRow, IDS_NEXTFRAME);
    else if (m_rules.speed() != kStepSpeed && state == kPlaying)
        SetPlayButton(kPauseRow, IDS_PAUSE);
    else
        SetPlayButton(kPlayRow, IDS_PLAY);  // finished, stopped or paused at a normal speed
}

void CBottomBarHelper::OnPBDateListChange(uint32_t camera) {
    if (!ForActiveCamera(camera))
        return;
    m_controls.dates->ShowDropDown(FALSE);
    m_controls.dates->ResetContent();
    for (uint32_t date : m_rules.timeLine()->GetDateList(camera)) {
        // The item data goes to the index AddString returns, since a sorted list may not append; a
        // negative index means the item was not added.
        const int item = m_controls.dates->AddString(FormatNumberW(int32_t(date), 1, L'0', 10));
        if (item >= 0)
            m_controls.dates->SetItemData(item, date);
    }
    OnPBDateChange(camera);
}

void CBottomBarHelper::OnPBDateChange(uint32_t camera) {
    if (!ForActiveCamera(camera))
        return;
    m_controls.dates->ShowDropDown(FALSE);
    // Deselecting first means that a date absent from the list leaves nothing selected, so
    // SelectedDate gives 0 and the hour and minute seeks do nothing.
    m_controls.dates->SetCurSel(-1);
    const uint32_t date = m_rules.timeLine()->GetDate(camera);
    const int count = m_controls.dates->GetCount();
    for (int item = 0; item < count; ++item) {
        if (m_controls.dates->GetItemData(item) == date) {
            m_controls.dates->SetCurSel(item);
            break;
        }
    }
    OnPBHourListChange(camera);
}

// The index of an entry is its segment, and so the hour or minute itself. Entries of kind 0 are
// skipped because the clearing has already unmarked them.
void CBottomBarHelper::MarkSegments(CZkSegSlider* bar, const int32_t* entries, int count) {
    bar->ClearSegmentKinds();
    for (int i = 0; i < count; ++i) {
        if (const int kind = SegmentKindOf(entries[i]))
            bar->SetSegmentKind(i, kind, TRUE);
    }
}

void CBottomBarHelper::OnPBHourListChange(uint32_t camera) {
    if (!ForActiveCamera(camera))
        return;
    const PBHourList hours = m_rules.timeLine()->GetHourList(camera);
    MarkSegments(m_controls.hours, hours.data(), int(hours.size()));
    OnPBHourChange(camera);
}

void CBottomBarHelper::OnPBHourChange(uint32_t camera) {
    if (!ForActiveCamera(camera))
        return;
    m_controls.hours->SetCurSel(m_rules.timeLine()->GetHour(camera), TRUE);
    // The minute entries belong to the current hour, so a new hour makes them stale.
    OnPBMinuListChange(camera);
}

void CBottomBarHelper::OnPBMinuListChange(uint32_t camera) {
    if (!ForActiveCamera(camera))
        return;
    const PBMinuteList minutes = m_rules.timeLine()->GetMinuteList(camera);
    MarkSegments(m_controls.minutes, minutes.data(), int(minutes.size()));
    OnPBMinuChange(camera);
}

void CBottomBarHelper::OnPBMinuChange(uint32_t camera) {
    if (!ForActiveCamera(camera))
        return;
    m_controls.minutes->SetCurSel(m_rules.timeLine()->GetMinute(camera), TRUE);
    OnPBSecoChange(camera);
}

// End of the chain: a change of second moves the slider alone and leaves the coarser controls
// untouched.
void CBottomBarHelper::OnPBSecoChange(uint32_t camera) {
    if (!ForActiveCamera(camera))
        return;
    m_controls.seconds->SetPos(m_rules.timeLine()->GetSecond(camera));
}

// Does not use ForActiveCamera, because the proposal may concern a camera that is not the active
// one; only the play mode has to match. Example: with playback on day 10, a proposal for day 8 is
// dropped in forward play, but in reverse it seeks to day 8 at 23:59:59. The same day is dropped
// either way.
void CBottomBarHelper::OnPBSeekDate(uint32_t camera, uint32_t date) {
    IPlayModeMan* mode = GetPlayModeMan();
    IPBTimeMan* timeLine = m_rules.timeLine();
    if (camera == 0 || date == 0 || timeLine == nullptr || mode == nullptr ||
        mode->GetPlayMode() != m_rules.playMode)
        return;
    const bool reverse = Reverse();
    const uint32_t current = timeLine->GetDate(camera);
    // Without a current date there is nothing to compare with, so the proposal is taken as it is.
    if (timeLine->HasDate(camera) && current != 0) {
        // Only a proposal ahead in the direction of play moves playback.
        const bool ahead = reverse ? current > date : current < date;
        if (!ahead)
            return;
    }
    if (reverse)
        SeekTo(camera, date, 23, 59, 59);
    else
        SeekTo(camera, date, 0, 0, 0);
}
