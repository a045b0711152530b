/*
 * Keeps a calendar per camera, made of its recorded dates, the hours of one date and the minutes
 * of one hour, and reports it to the page through control events. Answers cascade: the dates
 * answer picks a date and asks for its hours, and the hours answer picks an hour and asks for its
 * minutes. Play positions move that choice along and ask again when they run into something
 * unmarked. The end of play restarts a held camera or reports the finish. The separate date state
 * per camera tells an empty answer from one still awaited.
 */
#include "plovix/RecordTimeMan.h"

#include "media/buffer/IBufferManage.h"
#include "platform/clock.h"
#include "plovix/BufferMan.h"
#include "plovix/ControlUtil.h"
#include "plovix/DlgVideo.h"
#include "plovix/ManFactory.h"
#include "plovix/Plovix.h"
#include "plovix/ServerKernelMan.h"
#include "plovix/TimeStatMan.h"
#include "plovix/VideoModel.h"
#include "plovix/VideoRectText.h"
#include "serverman/TimeConv.h"
#include "serverman/camera/CameraManage.h"
#include "serverman/media/MediaManage.h"

namespace plovix {

namespace {

// A level is asked again at most this often while its last request or answer is fresh.
constexpr uint32_t kRequestInterval = 1000;

// The array size sets the length of the list, so hours give 24 entries and minutes 60. Marks are
// written as raw numbers: {1, 0, 1} becomes "1,0,1".
template <size_t N>
std::wstring MarkListText(const int32_t (&marks)[N]) {
    std::wstring text;
    for (size_t i = 0; i < N; ++i) {
        if (i != 0) {
            text += L",";
        }
        text += std::to_wstring(marks[i]);
    }
    return text;
}

}  // namespace

// 0 means no state is stored for the camera; the dates answer stores 1 for an empty list and 2 for
// one with entries.
int CRecordDateMan::GetDateState(uint32_t camera) const {
    auto found = states_.find(camera);
    return found != states_.end() ? found->second : 0;
}

// Keeps the order and the duplicates of the answer and skips zero entries, whereas FireDates
// writes from the stored dates.
std::wstring DateListText(const uint32_t* dates, uint32_t count) {
    std::wstring text;
    for (uint32_t i = 0; i < count; ++i) {
        if (dates[i] == 0) {
            continue;
        }
        text += std::to_wstring(dates[i]);
        if (i + 1 != count) {
            text += L",";
        }
    }
    return text;
}

CRecordTimeMan::CRecordTimeMan(CPlovix& control, IServerKernelMan& kernel, IRecordDateMan& dates,
                               IVideoTextMan& texts, IPlayerBufferMan& buffers, IVideoPlayModeMan& playMode,
                               IVideoCameraStateMan& states, IBufferSizeMan& sizes)
    : control_(control),
      playback_(*kernel.GetMediaManage()->GetPlayback()),
      tree_(*kernel.GetCameraManage()),
      dates_(dates),
      texts_(texts),
      buffers_(buffers),
      playMode_(playMode),
      states_(states),
      sizes_(sizes) {
    // Registered last, when the members that the callbacks use are set.
    playback_.Register(this);
}

CRecordTimeMan::~CRecordTimeMan() {
    // The playback object must still exist here, so this manager has to go before the kernel it
    // was built from.
    playback_.Unregister(this);
}

// Gates positions, end of play and the resending or clearing of the calendar; the answers to date,
// hour and minute searches are taken in any mode.
bool CRecordTimeMan::IsPlayback() const {
    return playMode_.GetPlayMode() == 2;
}

// The pointer refers into calendars_ and is dead once RemoveCamera erases the entry.
CRecordTimeMan::Calendar* CRecordTimeMan::Find(uint32_t camera) {
    auto found = calendars_.find(camera);
    return found != calendars_.end() ? &found->second : nullptr;
}

// -1 means nothing is chosen, and FireMinutes then sends the marks without a jump. The tick set
// here doubles as the time of the request, because the Ask methods set the mark alone; a reset
// therefore comes before an Ask.
void CRecordTimeMan::ResetMinutes(Calendar& calendar) {
    calendar.minute = -1;
    calendar.second = -1;
    std::fill(std::begin(calendar.minutes), std::end(calendar.minutes), 0);
    calendar.minuteMark = false;
    calendar.minuteTick = GetTickCount();
}

// Resets run downwards: a new date makes the hours stale, and stale hours make the minutes stale.
// The date itself stays.
void CRecordTimeMan::ResetHours(Calendar& calendar) {
    calendar.hour = -1;
    std::fill(std::begin(calendar.hours), std::end(calendar.hours), 0);
    calendar.hourMark = false;
    calendar.hourTick = GetTickCount();
    ResetMinutes(calendar);
}

// The hold and its stored position are left alone, so a held camera stays held while its dates are
// asked again.
void CRecordTimeMan::ResetAll(Calendar& calendar) {
    calendar.date = 0;
    calendar.dates.clear();
    calendar.dateMark = false;
    calendar.dateTick = GetTickCount();
    ResetHours(calendar);
}

// With the mark set at tick 5000, a call at 5400 is held back and one at 6000 passes. Without the
// mark, after a refused request or an answer with nothing to choose, the next try goes through at
// once.
bool CRecordTimeMan::Throttled(bool mark, uint32_t tick) {
    return mark && ElapsedTicks(tick, GetTickCount()) < kRequestInterval;
}

// A refused search leaves the mark false, which lets OnCameraStateChange try again later.
void CRecordTimeMan::AskDates(uint32_t camera, Calendar& calendar) {
    calendar.dateMark = playback_.SearchRecordDate(camera);
}

void CRecordTimeMan::AskHours(uint32_t camera, Calendar& calendar) {
    calendar.hourMark = playback_.SearchRecordHour(camera, calendar.date);
}

// An hour must be chosen first, as -1 would turn into a huge unsigned number.
void CRecordTimeMan::AskMinutes(uint32_t camera, Calendar& calendar) {
    calendar.minuteMark =
        playback_.SearchRecordMinute(camera, calendar.date, static_cast<uint32_t>(calendar.hour));
}

void CRecordTimeMan::FireDates(uint32_t camera, const Calendar& calendar) {
    std::wstring text;
    for (uint32_t date : calendar.dates) {
        if (!text.empty()) {
            text += L",";
        }
        text += std::to_wstring(date);
    }
    control_.Events().Fire_EventRecordDate(static_cast<LONG>(camera), text.c_str());
    // Date 0 means none is chosen, so the page gets the list without a jump.
    if (calendar.date != 0) {
        control_.Events().Fire_EventRecordDateJump(static_cast<LONG>(camera),
                                                   static_cast<LONG>(calendar.date));
    }
}

void CRecordTimeMan::FireHours(uint32_t camera, const Calendar& calendar) {
    control_.Events().Fire_EventRecordHour(static_cast<LONG>(camera), MarkListText(calendar.hours).c_str());
    if (calendar.hour >= 0) {
        control_.Events().Fire_EventRecordHourJump(static_cast<LONG>(camera),
                                                   static_cast<SHORT>(calendar.hour));
    }
}

void CRecordTimeMan::FireMinutes(uint32_t camera, const Calendar& calendar) {
    control_.Events().Fire_EventRecordMinu(static_cast<LONG>(camera), MarkListText(calendar.minutes).c_str());
    if (calendar.minute >= 0) {
        control_.Events().Fire_EventRecordMinuJump(static_cast<LONG>(camera),
                                                   static_cast<SHORT>(calendar.minute));
        control_.Events().Fire_EventRecordSecoJump(static_cast<LONG>(camera),
                                                   static_cast<SHORT>(calendar.second));
    }
}

// Adding a camera that is already present starts its calendar afresh. The hold is cleared
// separately because ResetAll keeps it.
void CRecordTimeMan::AddCamera(uint32_t camera) {
    Calendar& calendar = calendars_[camera];
    dates_.AddCamera(camera);
    ResetAll(calendar);
    calendar.held = false;
    AskDates(camera, calendar);
}

void CRecordTimeMan::RemoveCamera(uint32_t camera) {
    calendars_.erase(camera);
    dates_.RemoveCamera(camera);
    // The empty list takes the dates of the removed camera off the page.
    control_.Events().Fire_EventRecordDate(static_cast<LONG>(camera), L"");
}

// Sends again what is stored and asks the server for nothing. Camera 0 is ignored.
void CRecordTimeMan::FireCalendar(uint32_t camera) {
    Calendar* calendar = camera != 0 && IsPlayback() ? Find(camera) : nullptr;
    if (!calendar) {
        return;
    }
    FireDates(camera, *calendar);
    FireHours(camera, *calendar);
    FireMinutes(camera, *calendar);
}

// The page receives an empty date list, 24 zeros and 60 zeros. No request follows, but the cleared
// date mark lets a later camera state change ask again.
void CRecordTimeMan::ClearCalendar(uint32_t camera) {
    Calendar* calendar = IsPlayback() ? Find(camera) : nullptr;
    if (!calendar) {
        return;
    }
    ResetAll(*calendar);
    const LONG key = static_cast<LONG>(camera);
    control_.Events().Fire_EventRecordDate(key, L"");
    control_.Events().Fire_EventRecordHour(key, MarkListText(calendar->hours).c_str());
    control_.Events().Fire_EventRecordMinu(key, MarkListText(calendar->minutes).c_str());
}

// True means the camera is known, not that it has a position: date may be 0 and the others -1. On
// false the outputs are not touched.
bool CRecordTimeMan::GetPlayPosition(uint32_t camera, uint32_t& date, int& hour, int& minute,
                                     int& second) const {
    auto found = calendars_.find(camera);
    if (found == calendars_.end()) {
        return false;
    }
    date = found->second.date;
    hour = found->second.hour;
    minute = found->second.minute;
    second = found->second.second;
    return true;
}

// Opens the range from second 1 to kOpenEnd and starts at the held position; a held time that
// MakeTimeValue refuses leaves playback as it is.
void CRecordTimeMan::PlayFromHeld(uint32_t camera, const Calendar& calendar) {
    TimeValue begin;
    TimeValue end;
    TimeValue position;
    ServerMan::SecondsToTimeValue(begin, 1);
    ServerMan::SecondsToTimeValue(end, kOpenEnd);
    if (!MakeTimeValue(position, static_cast<int32_t>(calendar.heldDate), calendar.heldHour,
                       calendar.heldMinute, calendar.heldSecond)) {
        return;
    }
    playback_.SetPlaybackRange(camera, &begin, &end, &position);
}

// Compares from the date downwards and handles the first level that differs; deeper levels follow
// with later positions. Going from 10:59:59 to 11:00:00 with hour 11 marked sets the hour, clears
// the minutes and asks for them. Until the answer comes, minute 0 counts as unknown and the
// throttle stops a repeated request.
void CRecordTimeMan::OnPlayPosition(uint32_t camera, uint32_t date, int hour, int minute, int second,
                                    bool jump, bool hold) {
    Calendar* found = IsPlayback() ? Find(camera) : nullptr;
    if (!found) {
        return;
    }
    Calendar& c = *found;
    const bool wasHeld = c.held;
    // A hold needs both flags. A further held jump replaces the stored position, and the first
    // report without both flags releases the hold and plays from there.
    c.held = jump && hold;
    if (c.held) {
        c.heldDate = date;
        c.heldHour = hour;
        c.heldMinute = minute;
        c.heldSecond = second;
    } else if (wasHeld) {
        PlayFromHeld(camera, c);
    }
    const LONG key = static_cast<LONG>(camera);
    if (date != c.date) {
        const bool known = c.dates.count(date) != 0;
        // A jump is followed even to a date without a mark, but hours are asked only for a listed
        // one.
        if (known || jump) {
            c.date = date;
            ResetHours(c);
            if (known) {
                AskHours(camera, c);
            }
            control_.Events().Fire_EventRecordDateJump(key, static_cast<LONG>(date));
        } else {
            // Playing into an unlisted date means the list is out of date, so the whole calendar
            // is fetched again. Positions arrive often, and without the throttle each would wipe
            // the calendar and send a new request.
            if (Throttled(c.dateMark, c.dateTick)) {
                return;
            }
            ResetAll(c);
            // ResetAll has just zeroed the date; putting it back lets FireDates send the jump and
            // the answer keep this date if it is listed.
            c.date = date;
            AskDates(camera, c);
            FireDates(camera, c);
        }
        // Both levels were reset on either path, so the page gets cleared marks and no jump until
        // the answers arrive.
        FireHours(camera, c);
        FireMinutes(camera, c);
    } else if (hour != c.hour) {
        // The range test has to come before the index. Bit 0 alone decides whether an hour counts
        // as recorded; other bits still reach the page in the list.
        const bool known = hour >= 0 && hour < 24 && (c.hours[hour] & 1) != 0;
        if (known || jump) {
            c.hour = hour;
            ResetMinutes(c);
            if (known) {
                AskMinutes(camera, c);
            }
            control_.Events().Fire_EventRecordHourJump(key, static_cast<SHORT>(hour));
        } else {
            if (Throttled(c.hourMark, c.hourTick)) {
                return;
            }
            // The hour falls back to -1 here, so the answer picks the first marked hour, and a
            // later position moves on from it.
            ResetHours(c);
            AskHours(camera, c);
            FireHours(camera, c);
        }
        FireMinutes(camera, c);
    } else if (minute != c.minute) {
        const bool known = minute >= 0 && minute < 60 && (c.minutes[minute] & 1) != 0;
        if (known || jump) {
            c.minute = minute;
            c.second = second;
            control_.Events().Fire_EventRecordMinuJump(key, static_cast<SHORT>(minute));
            control_.Events().Fire_EventRecordSecoJump(key, static_cast<SHORT>(second));
        } else {
            if (Throttled(c.minuteMark, c.minuteTick)) {
                return;
            }
            // Date and hour stay valid; just the minute marks are fetched again.
            ResetMinutes(c);
            AskMinutes(camera, c);
            FireMinutes(camera, c);
        }
    } else if (second != c.second) {
        c.second = second;
        control_.Events().Fire_EventRecordSecoJump(key, static_cast<SHORT>(second));
    }
}

// Buffer type 1 counts as drained without asking the buffer manager; other types are drained once
// the camera has no frames left.
bool CRecordTimeMan::BufferDrained(uint32_t camera) {
    return buffers_.GetBufferType() == 1 ||
           buffers_.GetBufferManage()->IsCameraEmpty(static_cast<int>(camera));
}

// A count of 0 is a valid answer, even with a null pointer, and means the camera has no
// recordings.
void CRecordTimeMan::OnPlaybackGetRecDate(uint32_t camera, const uint32_t* dates, uint32_t count) {
    Calendar* found = Find(camera);
    if (!found || (count != 0 && !dates)) {
        return;
    }
    Calendar& c = *found;
    dates_.SetDateState(camera, count != 0 ? 2 : 1);
    if (count == 0) {
        control_.ResetCameraVideo(camera);
    }
    texts_.UpdateCamera(camera);
    c.dates.clear();
    for (uint32_t i = 0; i < count; ++i) {
        if (dates[i] != 0) {
            c.dates.insert(dates[i]);
        }
    }
    const std::wstring text = DateListText(dates, count);
    c.dateMark = true;
    c.dateTick = GetTickCount();
    // A chosen date that is still listed stays, so a repeated answer does not move the user.
    // Otherwise the first stored date is taken; an empty answer leaves the choice as it was.
    if ((c.date == 0 || c.dates.count(c.date) == 0) && !c.dates.empty()) {
        c.date = *c.dates.begin();
    }
    ResetHours(c);
    if (c.date != 0) {
        AskHours(camera, c);
    }
    // The mark stays set only with a date chosen; after an empty answer without one, the next
    // request is neither throttled nor blocked.
    c.dateMark = c.date != 0;
    control_.Events().Fire_EventRecordDate(static_cast<LONG>(camera), text.c_str());
    if (c.date != 0) {
        control_.Events().Fire_EventRecordDateJump(static_cast<LONG>(camera), static_cast<LONG>(c.date));
    }
    // A held camera whose play ended before its dates were known waits for this answer. OnPlayEnd
    // can now decide, provided no frames are left and nothing is playing.
    if (c.held && BufferDrained(camera) && !playback_.IsPlaybackPlaying(camera)) {
        OnPlayEnd(camera);
    }
}

// An answer for a date no longer chosen is dropped, as it would mark the wrong day. The array must
// hold 24 entries.
void CRecordTimeMan::OnPlaybackGetRecHour(uint32_t camera, uint32_t date, const uint8_t* hours) {
    Calendar* found = Find(camera);
    if (!found || found->date != date || !hours) {
        return;
    }
    Calendar& c = *found;
    std::copy(hours, hours + 24, c.hours);
    c.hourMark = true;
    c.hourTick = GetTickCount();
    // With hours 8 and 9 marked, a chosen 9 stays and its minutes are not asked again, while a
    // chosen 7 moves to 8 and asks. With no hour marked the choice ends at -1.
    if (c.hour < 0 || (c.hours[c.hour] & 1) == 0) {
        c.hour = -1;
        ResetMinutes(c);
        for (int hour = 0; hour < 24; ++hour) {
            if ((c.hours[hour] & 1) != 0) {
                c.hour = hour;
                AskMinutes(camera, c);
                break;
            }
        }
    }
    c.hourMark = c.hour >= 0;
    FireHours(camera, c);
}

// The answer must match both the chosen date and hour. The sign is tested before the cast, since
// -1 would become a large unsigned value.
void CRecordTimeMan::OnPlaybackGetRecMinu(uint32_t camera, uint32_t date, uint32_t hour,
                                          const uint8_t* minutes) {
    Calendar* found = Find(camera);
    if (!found || found->date != date || found->hour < 0 || static_cast<uint32_t>(found->hour) != hour ||
        !minutes) {
        return;
    }
    Calendar& c = *found;
    std::copy(minutes, minutes + 60, c.minutes);
    c.minuteMark = true;
    c.minuteTick = GetTickCount();
    // Works like the choice of the hour, but nothing lies below to ask for: marks stop at minutes,
    // so a newly chosen minute starts at second 0.
    if (c.minute < 0 || (c.minutes[c.minute] & 1) == 0) {
        c.minute = -1;
        c.second = 0;
        for (int minute = 0; minute < 60; ++minute) {
            if ((c.minutes[minute] & 1) != 0) {
                c.minute = minute;
                break;
            }
        }
    }
    c.minuteMark = c.minute >= 0;
    FireMinutes(camera, c);
}

void CRecordTimeMan::OnPlaybackFinish(uint32_t camera) {
    if (!IsPlayback()) {
        return;
    }
    // A buffer that still holds frames plays out first.
    if (!BufferDrained(camera)) {
        return;
    }
    control_.ResetCameraVideo(camera);
    OnPlayEnd(camera);
}

// The reset precedes the request because it clears the date mark that AskDates sets.
void CRecordTimeMan::FinishPlayback(uint32_t camera, Calendar& calendar) {
    ResetAll(calendar);
    AskDates(camera, calendar);
    sizes_.ResetCamera(camera);
    control_.Events().Fire_EventCameraPlaybackFinish(static_cast<LONG>(camera));
}

// A held camera with dates starts again, one still waiting for dates asks for them, and one known
// to have none finishes. Without a hold, the finish is reported straight away.
void CRecordTimeMan::OnPlayEnd(uint32_t camera) {
    Calendar* found = IsPlayback() ? Find(camera) : nullptr;
    if (!found) {
        return;
    }
    Calendar& c = *found;
    if (c.held) {
        if (!c.dates.empty()) {
            // Cleared before the Seek, so that a following position report is not taken as the
            // release of the hold and sent to the old held position.
            c.held = false;
            const uint32_t date = c.dates.count(c.date) != 0 ? c.date : *c.dates.begin();
            if (CDlgVideo* grid = control_.Grid()) {
                grid->Seek(camera, static_cast<int32_t>(date), 0, 0, 0, false);
            }
            return;
        }
        // State 1 means the server answered with no dates. Without this test an empty answer would
        // come back here, ask again and repeat without end. The hold stays set, so the next answer
        // leads back to this method.
        if (dates_.GetDateState(camera) != 1) {
            const uint32_t date = c.date;
            ResetAll(c);
            c.date = date;
            AskDates(camera, c);
            return;
        }
        c.held = false;
        states_.ClearPaused(camera);
        FinishPlayback(camera, c);
        return;
    }
    states_.ClearPaused(camera);
    // The date list is still good, so only the hours are fetched again and the date stays chosen;
    // otherwise the whole calendar starts over.
    if (c.date != 0 && c.dates.count(c.date) != 0) {
        ResetHours(c);
        AskHours(camera, c);
        sizes_.ResetCamera(camera);
        control_.Events().Fire_EventCameraPlaybackFinish(static_cast<LONG>(camera));
        return;
    }
    FinishPlayback(camera, c);
}

void CRecordTimeMan::OnCameraStateChange(uint32_t camera) {
    Calendar* found = IsPlayback() ? Find(camera) : nullptr;
    if (!found) {
        return;
    }
    const uint32_t state = tree_.GetCameraState(camera);
    // The mark is set while a request was accepted or a date is chosen, which keeps a state change
    // from wiping a usable calendar. The date is carried over the reset so that the new answer can
    // confirm it.
    if ((state == 1 || state == 3) && !found->dateMark) {
        const uint32_t date = found->date;
        ResetAll(*found);
        found->date = date;
        AskDates(camera, *found);
    }
}

IRecordDateMan* CreateRecordDateMan() {
    return NewMan<CRecordDateMan>();
}

// The pointer must come from CreateRecordDateMan, because DeleteMan is given that concrete class.
int ReleaseRecordDateMan(IRecordDateMan* man) {
    return DeleteMan<CRecordDateMan>(man);
}

IRecordTimeMan* CreateRecordTimeMan(CPlovix& control, IServerKernelMan& kernel, IRecordDateMan& dates,
                                    IVideoTextMan& texts, IPlayerBufferMan& buffers,
                                    IVideoPlayModeMan& playMode, IVideoCameraStateMan& states,
                                    IBufferSizeMan& sizes) {
    // The constructor registers with playback, so callbacks can arrive from then on; the managers
    // passed in must be ready for use.
    return NewMan<CRecordTimeMan>(control, kernel, dates, texts, buffers, playMode, states, sizes);
}

int ReleaseRecordTimeMan(IRecordTimeMan* man) {
    // Destruction ends the playback registration, so this has to run while the kernel's playback
    // object is alive.
    return DeleteMan<CRecordTimeMan>(man);
}

}  // namespace plovix
