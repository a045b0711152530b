/*
 * Keeps for each camera a time line of recorded dates, the hours of the selected date and the
 * minutes of the selected hour, together with the current position. Times come in through SeekTime
 * and SetCurrentTime, and SetTime moves the position or starts a search through the virtual Search
 * methods. The answers enter through the Set...Answer methods, which check them and pass them to
 * the list setters; these choose a valid position and search the next level. A change at one level
 * clears those below it, and observers are told of each step.
 */
#include "app/model/playback/PBTimeManBase.h"

#include "app/model/live/IVideoStateMan.h"
#include "platform/clock.h"

namespace {

// Shortest wait before an unanswered or unhelpful list is asked for again while time updates keep
// coming.
constexpr uint32_t kRepeatMs = 1000;
constexpr uint32_t kSeekProposalMs = 3000;

uint32_t Elapsed(uint32_t since) {
    const uint32_t now = GetTickCount();
    return now < since ? now - since - 1 : now - since;
}

// The sink type selects the matching observable base of the caller, and the method is a template
// argument, so one body serves the events that carry just a camera.
template <class Sink, void (Sink::*Method)(uint32_t)>
void Raise(zelk::IZelkObservable<Sink>& observable, uint32_t camera) {
    observable.Notify(zelk::COperator<Sink, Method, uint32_t>(camera));
}

}  // namespace

void CPBTimeManBase::OnPBDateListChange(uint32_t camera) {
    Raise<IPBDateListChange, &IPBDateListChange::OnPBDateListChange>(*this, camera);
}
void CPBTimeManBase::OnPBHourListChange(uint32_t camera) {
    Raise<IPBHourListChange, &IPBHourListChange::OnPBHourListChange>(*this, camera);
}
void CPBTimeManBase::OnPBMinuListChange(uint32_t camera) {
    Raise<IPBMinuListChange, &IPBMinuListChange::OnPBMinuListChange>(*this, camera);
}
void CPBTimeManBase::OnPBDateChange(uint32_t camera) {
    Raise<IPBDateChange, &IPBDateChange::OnPBDateChange>(*this, camera);
}
void CPBTimeManBase::OnPBHourChange(uint32_t camera) {
    Raise<IPBHourChange, &IPBHourChange::OnPBHourChange>(*this, camera);
}
void CPBTimeManBase::OnPBMinuChange(uint32_t camera) {
    Raise<IPBMinuChange, &IPBMinuChange::OnPBMinuChange>(*this, camera);
}
void CPBTimeManBase::OnPBSecoChange(uint32_t camera) {
    Raise<IPBSecoChange, &IPBSecoChange::OnPBSecoChange>(*this, camera);
}
void CPBTimeManBase::OnPBSeekDate(uint32_t camera, uint32_t date) {
    IZelkObservable<IPBSeekDate>::Notify(
        zelk::COperator<IPBSeekDate, &IPBSeekDate::OnPBSeekDate, uint32_t, uint32_t>(camera, date));
}

// The pointer refers into m_infos and is no longer valid once RemoveCamera has erased the camera.
CPBTimeManBase::PBTimeInfo* CPBTimeManBase::Find(uint32_t camera) {
    auto it = m_infos.find(camera);
    return it == m_infos.end() ? nullptr : &it->second;
}

// A minute of -1 means none is selected. The tick restarts here because callers usually search
// right after, and the wait of kRepeatMs counts from it.
void CPBTimeManBase::MinuteReset(PBTimeInfo& info) {
    info.minute = -1;
    info.minutes.fill(0);
    info.minutesCurrent = false;
    info.second = 0;
    info.minutesTick = GetTickCount();
}

void CPBTimeManBase::HourReset(PBTimeInfo& info) {
    info.hour = -1;
    info.hours.fill(0);
    info.hoursCurrent = false;
    info.hoursTick = GetTickCount();
    // The minutes belong to the old hour, so they cannot outlive it. DateReset goes on in the same
    // way through HourReset.
    MinuteReset(info);
}

void CPBTimeManBase::DateReset(PBTimeInfo& info) {
    info.date = 0;
    info.dates.clear();
    info.datesCurrent = false;
    info.datesTick = GetTickCount();
    HourReset(info);
}

// A camera added again keeps its first-set tick and seek flag: the proposal is made once per time line.
bool CPBTimeManBase::AddCamera(uint32_t camera) {
    // Creates the entry if there is none. It exists before the search, so an answer that arrives
    // during the call finds its time line.
    PBTimeInfo& info = m_infos[camera];
    DateReset(info);
    info.datesCurrent = SearchDate(camera);
    return info.datesCurrent;
}

void CPBTimeManBase::RemoveCamera(uint32_t camera) {
    m_infos.erase(camera);
}

namespace {
bool IsValidTime(const TimeValue& time) {
    // The hour and minute limits also protect SetTime, which uses both as indexes without testing
    // them again.
    return time.date != 0 && time.hour < 24 && time.minute < 60 && time.second < 60;
}
}  // namespace

// A seek is forced, so it need not match the lists, and it uses up the date proposal, which would
// otherwise pull the user away from the chosen time.
void CPBTimeManBase::SeekTime(uint32_t camera, const TimeValue& time) {
    if (IsValidTime(time) && HasTimeLine(camera))
        SetTime(camera, time, true, true);
}

// The reported play time must match the lists; where it does not, the list is searched again.
void CPBTimeManBase::SetCurrentTime(uint32_t camera, const TimeValue& time) {
    if (IsValidTime(time) && HasTimeLine(camera))
        SetTime(camera, time, false, false);
}

std::set<uint32_t> CPBTimeManBase::GetDateList(uint32_t camera) {
    const PBTimeInfo* info = Find(camera);
    // Returned by value, so a later answer does not change the set the caller holds.
    return info ? info->dates : std::set<uint32_t>();
}

PBHourList CPBTimeManBase::GetHourList(uint32_t camera) {
    const PBTimeInfo* info = Find(camera);
    return info ? info->hours : PBHourList{};
}

PBMinuteList CPBTimeManBase::GetMinuteList(uint32_t camera) {
    const PBTimeInfo* info = Find(camera);
    return info ? info->minutes : PBMinuteList{};
}

uint32_t CPBTimeManBase::GetDate(uint32_t camera) {
    const PBTimeInfo* info = Find(camera);
    return info ? info->date : 0;
}

int32_t CPBTimeManBase::GetHour(uint32_t camera) {
    const PBTimeInfo* info = Find(camera);
    return info ? info->hour : -1;
}

int32_t CPBTimeManBase::GetMinute(uint32_t camera) {
    const PBTimeInfo* info = Find(camera);
    return info ? info->minute : -1;
}

int32_t CPBTimeManBase::GetSecond(uint32_t camera) {
    const PBTimeInfo* info = Find(camera);
    return info ? info->second : 0;
}

bool CPBTimeManBase::HasDate(uint32_t camera) {
    const PBTimeInfo* info = Find(camera);
    // Tells whether a time was ever applied, not whether a date is selected: after a reset the
    // date is 0 and this still holds.
    return info != nullptr && info->firstSetTick != 0;
}

// A new date needs several calls to settle (date, then hour once its list came, then minute), each
// call moving at most one level.
void CPBTimeManBase::SetTime(uint32_t camera, const TimeValue& time, bool forced, bool markSeek) {
    PBTimeInfo* info = Find(camera);
    if (info == nullptr)
        return;
    if (markSeek)
        info->seekProposed = true;
    if (info->firstSetTick == 0) {
        const uint32_t now = GetTickCount();
        // Zero means that no time was applied yet, so a real tick of 0 is stored as 0xFFFFFFFF.
        info->firstSetTick = now == 0 ? 0xFFFFFFFFu : now;
    }
    const int32_t hour = time.hour;
    const int32_t minute = time.minute;
    const int32_t second = time.second;
    // For 13:07:30 on a listed day, the first call selects the day and asks for its hours. Once
    // these are in, the next call selects hour 13 and asks for its minutes, and a later one sets
    // minute 7 and second 30 together.
    if (time.date != info->date) {
        if (info->dates.count(time.date) != 0) {
            info->date = time.date;
            HourReset(*info);
            info->hoursCurrent = SearchHour(camera, info->date);
            OnPBDateChange(camera);
        } else if (forced) {
            // A seek to a day without recordings clears the selection instead of keeping the old
            // day, and no hours are searched.
            info->date = 0;
            HourReset(*info);
            // Play time with an unknown day means the list may be out of date. A search begun less
            // than 1000 ms ago is left to finish, while one that could not be started is tried
            // again at once.
            OnPBDateChange(camera);
        } else if (!(info->datesCurrent && Elapsed(info->datesTick) < kRepeatMs)) {
            DateReset(*info);
            info->datesCurrent = SearchDate(camera);
            OnPBDateListChange(camera);
        }
        return;
    }
    if (hour != info->hour) {
        // Only bit 0 marks a recorded hour: an entry of 3 counts, an entry of 2 does not.
        if ((info->hours[hour] & 1) != 0) {
            info->hour = hour;
            MinuteReset(*info);
            info->minutesCurrent = SearchMinute(camera, info->date, static_cast<uint32_t>(hour));
            OnPBHourChange(camera);
        } else if (forced) {
            // The hour is taken over without a search, so minutesCurrent stays false and the next
            // unforced time with another minute asks for the list.
            info->hour = hour;
            MinuteReset(*info);
            OnPBHourChange(camera);
        } else if (!(info->hoursCurrent && Elapsed(info->hoursTick) < kRepeatMs)) {
            HourReset(*info);
            info->hoursCurrent = SearchHour(camera, info->date);
            OnPBHourListChange(camera);
        }
        return;
    }
    if (minute != info->minute) {
        if ((info->minutes[minute] & 1) != 0 || forced) {
            info->minute = minute;
            // The second moves along with the minute under one event, so observers of the minute
            // have to read the second too.
            info->second = second;
            OnPBMinuChange(camera);
        } else if (!(info->minutesCurrent && Elapsed(info->minutesTick) < kRepeatMs)) {
            MinuteReset(*info);
            info->minutesCurrent = SearchMinute(camera, info->date, static_cast<uint32_t>(hour));
            OnPBMinuListChange(camera);
        }
        return;
    }
    if (second != info->second) {
        info->second = second;
        OnPBSecoChange(camera);
    }
}

void CPBTimeManBase::SetDateList(uint32_t camera, const std::set<uint32_t>& dates) {
    PBTimeInfo* info = Find(camera);
    if (info == nullptr)
        return;
    // Reported even when the list is unchanged: 2 for an empty list, 1 for one with dates.
    m_videoStateMan->SetDateState(camera, dates.empty() ? 2 : 1);
    if (dates != info->dates) {
        info->dates = dates;
        info->datesCurrent = true;
        info->datesTick = GetTickCount();
        // A selected day that is still listed keeps its hours and minutes. Otherwise the earliest
        // day is selected and its hours are searched.
        if (info->date == 0 || dates.count(info->date) == 0) {
            info->date = 0;
            HourReset(*info);
            if (!dates.empty()) {
                info->date = *dates.begin();
                info->hoursCurrent = SearchHour(camera, info->date);
            }
        }
        // Without a day the level does not count as current, so the next time update or refresh
        // searches again instead of waiting.
        info->datesCurrent = info->date != 0;
        OnPBDateListChange(camera);
        // An observer may have removed the camera during the event, which would leave the old
        // pointer dangling, so it is looked up again.
        info = Find(camera);
        if (info == nullptr)
            return;
    }
    // The newest day is proposed only while no time was applied, or the first one at most 3 s ago.
    if (info->seekProposed)
        return;
    // Set before the checks below, so an empty or late list uses up the single proposal as well.
    info->seekProposed = true;
    if (dates.empty())
        return;
    if (info->firstSetTick != 0 && Elapsed(info->firstSetTick) > kSeekProposalMs)
        return;
    // The set is ordered, so the last entry is the newest day. With days 5 and 9 the time line
    // selects 5 above, while 9 is proposed here.
    OnPBSeekDate(camera, *dates.rbegin());
}

void CPBTimeManBase::SetHourList(uint32_t camera, uint32_t date, const PBHourList& hours) {
    PBTimeInfo* info = Find(camera);
    // The date check drops a late answer for a day that is no longer selected, and an unchanged
    // list raises no event.
    if (info == nullptr || date != info->date || hours == info->hours)
        return;
    info->hours = hours;
    info->hoursCurrent = true;
    info->hoursTick = GetTickCount();
    // A recorded hour stays selected. Otherwise the first recorded one is taken, for example 8
    // when bit 0 is set for 8 and 13, and its minutes are searched.
    if (info->hour < 0 || (info->hours[info->hour] & 1) == 0) {
        info->hour = -1;
        MinuteReset(*info);
        for (int32_t hour = 0; hour < 24; ++hour) {
            if ((hours[hour] & 1) != 0) {
                info->hour = hour;
                info->minutesCurrent = SearchMinute(camera, date, static_cast<uint32_t>(hour));
                break;
            }
        }
    }
    info->hoursCurrent = info->hour >= 0;
    OnPBHourListChange(camera);
}

void CPBTimeManBase::SetMinuteList(uint32_t camera, uint32_t date, uint32_t hour,
                                   const PBMinuteList& minutes) {
    PBTimeInfo* info = Find(camera);
    // While no hour is selected, info->hour is -1, which an hour from 0 to 23 cannot match, so
    // stray minutes are dropped.
    if (info == nullptr || date != info->date || static_cast<int32_t>(hour) != info->hour ||
        minutes == info->minutes)
        return;
    info->minutes = minutes;
    info->minutesCurrent = true;
    info->minutesTick = GetTickCount();
    // The same choice as for hours, but this is the lowest list, so nothing further is searched
    // and the second starts at 0.
    if (info->minute < 0 || (info->minutes[info->minute] & 1) == 0) {
        info->minute = -1;
        info->second = 0;
        for (int32_t minute = 0; minute < 60; ++minute) {
            if ((minutes[minute] & 1) != 0) {
                info->minute = minute;
                break;
            }
        }
    }
    // If no minute has bit 0 set, the level stays open for another search.
    info->minutesCurrent = info->minute >= 0;
    OnPBMinuListChange(camera);
}

void CPBTimeManBase::SetDateAnswer(uint32_t camera, const uint32_t* dates, uint32_t count) {
    std::set<uint32_t> list;
    // A null array gives an empty list, which is still an answer. Zeros are left out because date
    // 0 means none selected, so 7, 0, 3, 7 becomes 3 and 7.
    for (uint32_t i = 0; dates != nullptr && i < count; ++i) {
        if (dates[i] != 0)
            list.insert(dates[i]);
    }
    SetDateList(camera, list);
}

void CPBTimeManBase::SetHourAnswer(uint32_t camera, uint32_t date, const uint8_t* hours) {
    // Unlike for dates, a null array is ignored here and the held hours stay.
    if (date == 0 || hours == nullptr)
        return;
    PBHourList list{};
    // The answer has no length of its own, so it must supply a byte for each entry of the list.
    for (size_t i = 0; i < list.size(); ++i)
        list[i] = hours[i];
    SetHourList(camera, date, list);
}

void CPBTimeManBase::SetMinuteAnswer(uint32_t camera, uint32_t date, uint32_t hour, const uint8_t* minutes) {
    if (date == 0 || hour >= 24 || minutes == nullptr)
        return;
    PBMinuteList list{};
    for (size_t i = 0; i < list.size(); ++i)
        list[i] = minutes[i];
    SetMinuteList(camera, date, hour, list);
}

void CPBTimeManBase::ResetTimeLine(uint32_t camera) {
    PBTimeInfo* info = Find(camera);
    if (info == nullptr)
        return;
    // The first-set tick and the proposal flag survive, so a restarted time line does not propose
    // a date a second time.
    DateReset(*info);
    info->datesCurrent = SearchDate(camera);
    // The lists were just emptied, so observers are told now and again when a differing answer
    // comes in.
    OnPBDateListChange(camera);
}

void CPBTimeManBase::RefreshTimeLine(uint32_t camera) {
    PBTimeInfo* info = Find(camera);
    if (info == nullptr)
        return;
    // Only the highest incomplete level is searched, since its answer leads on to those below.
    if (info->date == 0 || !info->datesCurrent) {
        DateReset(*info);
        info->datesCurrent = SearchDate(camera);
        OnPBDateListChange(camera);
    } else if (static_cast<uint32_t>(info->hour) >= 24 || !info->hoursCurrent) {
        HourReset(*info);
        info->hoursCurrent = SearchHour(camera, info->date);
        OnPBHourListChange(camera);
    } else if (static_cast<uint32_t>(info->minute) >= 60 || !info->minutesCurrent) {
        MinuteReset(*info);
        info->minutesCurrent = SearchMinute(camera, info->date, static_cast<uint32_t>(info->hour));
        OnPBMinuListChange(camera);
    } else if (info->second >= 60) {
        info->second = 0;
        OnPBSecoChange(camera);
    }
}
