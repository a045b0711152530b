/*
 * Runs two rows of drop-down lists, begin and end, that together pick a time range from recorded
 * times. Data comes down in steps: OnDates fills the dates and asks for hours, OnHours fills those
 * and asks for minutes, and OnMinutes fills minutes and seconds. A user's choice enters at
 * OnSelChange, which empties the finer lists and starts the search again from that unit. Index 0
 * of m_lists is the begin side and 1 the end side, and a choice that would put the end before the
 * begin moves the other side along.
 */
#include "app/dialogs/media/SearchedTimeRange.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

#include "app/core/TimeText.h"

namespace {

constexpr int kSecondsPerMinute = 60;

// The number itself is stored as item data because positions do not match values: in an hour list
// of 03, 07 and 09, index 1 stands for 7.
void AppendItem(CZkComboBox& list, const std::wstring& text, int value) {
    list.SetItemData(list.AddString(text.c_str()), DWORD_PTR(value));
}

std::wstring RangeTwoDigits(int value) {
    wchar_t text[8];
    std::swprintf(text, std::size(text), L"%02d", value);
    return text;
}

}  // namespace

CSearchedTimeRange::CSearchedTimeRange(const int (&beginIds)[kUnits], const int (&endIds)[kUnits]) {
    for (int unit = 0; unit < kUnits; ++unit) {
        m_ids[0][unit] = beginIds[unit];
        m_ids[1][unit] = endIds[unit];
    }
}

void CSearchedTimeRange::DoDataExchange(CDataExchange* dx) {
    for (int side = 0; side < 2; ++side) {
        for (int unit = 0; unit < Units(); ++unit) {
            DDX_Control(dx, m_ids[side][unit], m_lists[side][unit]);
        }
    }
}

void CSearchedTimeRange::Skin(CDialogBase* dialog) {
    for (int side = 0; side < 2; ++side) {
        for (int unit = 0; unit < Units(); ++unit) {
            dialog->SkinComboBox(&m_lists[side][unit], 4, 1);
        }
    }
}

void CSearchedTimeRange::Clear() {
    ClearFrom(false, kDate);
    ClearFrom(true, kDate);
}

void CSearchedTimeRange::ClearFrom(bool end, Unit unit) {
    for (int u = unit; u < Units(); ++u) {
        m_lists[end][u].ResetContent();
    }
}

void CSearchedTimeRange::CloseDropDowns(int units) {
    for (int side = 0; side < 2; ++side) {
        // Callers pass a count, such as kHour + 1 for date and hour; the second test keeps it
        // within the units in use.
        for (int unit = 0; unit < units && unit < Units(); ++unit) {
            m_lists[side][unit].ShowDropDown(FALSE);
        }
    }
}

int CSearchedTimeRange::Value(bool end, Unit unit) const {
    const CZkComboBox& list = m_lists[end][unit];
    const int at = list.GetCurSel();
    if (at < 0) {
        // Hour, minute and second need -1 for no selection, as 0 is a real value there; for a
        // date, 0 serves.
        return unit == kDate ? 0 : -1;
    }
    return int(list.GetItemData(at));
}

bool CSearchedTimeRange::IsSet(bool end, Unit unit) const {
    return unit == kDate ? Value(end, unit) != 0 : Value(end, unit) >= 0;
}

bool CSearchedTimeRange::AllSet() const {
    for (int side = 0; side < 2; ++side) {
        for (int unit = 0; unit < Units(); ++unit) {
            if (!IsSet(side != 0, Unit(unit))) {
                return false;
            }
        }
    }
    return true;
}

// The units above must be equal for this one to matter. On the same date, begin hour 14 and end
// hour 9 give true; on different dates the hours are not compared. A chosen begin with an unchosen
// end also counts as turned round.
bool CSearchedTimeRange::IsEndBeforeStart(Unit unit) const {
    for (int higher = kDate; higher < unit; ++higher) {
        if (Value(false, Unit(higher)) != Value(true, Unit(higher))) {
            return false;
        }
    }
    return IsChosen(false, unit) && (!IsChosen(true, unit) || Value(true, unit) < Value(false, unit));
}

TimeValue CSearchedTimeRange::Read(bool end) const {
    // Without a seconds list the end takes second 59 and the begin 0, so 10:05 to 10:05 still
    // covers that whole minute. Unset lists would pass on 0 or -1, so AllSet should hold before
    // this is called.
    const int second = HasSeconds() ? Value(end, kSecond) : (end ? kSecondsPerMinute - 1 : 0);
    return DateTimeValue(uint32_t(Value(end, kDate)), Value(end, kHour), Value(end, kMinute), second);
}

void CSearchedTimeRange::FillDates(bool end, const uint32_t* dates, int count) {
    CZkComboBox& list = m_lists[end][kDate];
    for (int i = 0; i < count; ++i) {
        AppendItem(list, std::to_wstring(dates[i]), int(dates[i]));
    }
    // The begin starts at the first date and the end at the last, so the range first spans all
    // dates given.
    list.SetCurSel(end ? count - 1 : 0);
}

// Only the lowest bit of a flag counts: 3 adds an entry, 2 does not. The remembered value is
// selected again if it is still offered; otherwise the begin takes the first entry and the end the
// last. Null flags leave the list empty.
void CSearchedTimeRange::FillFlags(bool end, Unit unit, const uint8_t* flags, int count, int remembered) {
    CZkComboBox& list = m_lists[end][unit];
    for (int i = 0; flags && i < count; ++i) {
        if (flags[i] & 1) {
            AppendItem(list, RangeTwoDigits(i), i);
            if (i == remembered) {
                list.SetCurSel(list.GetCount() - 1);
            }
        }
    }
    if (list.GetCount() > 0 && list.GetCurSel() < 0) {
        list.SetCurSel(end ? list.GetCount() - 1 : 0);
    }
}

void CSearchedTimeRange::FillSeconds(bool end, int remembered) {
    if (!HasSeconds()) {
        return;
    }
    uint8_t all[kSecondsPerMinute];
    // With all 60 flags set, seconds go through the same selection rule as hours and minutes.
    std::fill(std::begin(all), std::end(all), uint8_t(1));
    FillFlags(end, kSecond, all, kSecondsPerMinute, remembered);
}

void CSearchedTimeRange::SelectAt(bool end, Unit unit, int index) {
    m_lists[end][unit].SetCurSel(index);
}

void CSearchedTimeRange::OnDates(const uint32_t* dates, int count) {
    CloseDropDowns(kDate + 1);
    Clear();
    FillDates(false, dates, count);
    FillDates(true, dates, count);
    if (IsChosen(false, kDate) && searchHour) {
        searchHour(uint32_t(Value(false, kDate)), false);
    }
    // A single search is made when both sides stand on one date, since OnHours fills each side
    // that matches the answer. The false marks a search that follows an answer; OnChange passes
    // true for a user's choice.
    if (IsChosen(true, kDate) && Value(true, kDate) != Value(false, kDate) && searchHour) {
        searchHour(uint32_t(Value(true, kDate)), false);
    }
}

void CSearchedTimeRange::OnHours(uint32_t date, const uint8_t* flags) {
    CloseDropDowns(kHour + 1);
    int searched = -1;
    for (int side = 0; side < 2; ++side) {
        const bool end = side != 0;
        // An answer for a date that neither side shows any more is dropped, so a late reply cannot
        // fill the wrong lists.
        if (int(date) != Value(end, kDate) || date == 0) {
            continue;
        }
        // Read before the list is emptied, or the earlier choice would be lost.
        const int remembered = Value(end, kHour);
        ClearFrom(end, kHour);
        FillFlags(end, kHour, flags, 24, remembered);
        const int hour = Value(end, kHour);
        // One answer serves both sides when they stand on the same date and hour.
        if (hour >= 0 && hour != searched && searchMinute) {
            searchMinute(date, hour, false);
        }
        searched = end ? searched : hour;
    }
}

void CSearchedTimeRange::OnMinutes(uint32_t date, int hour, const uint8_t* flags) {
    CloseDropDowns(kMinute + 1);
    for (int side = 0; side < 2; ++side) {
        const bool end = side != 0;
        if (int(date) != Value(end, kDate) || hour != Value(end, kHour) || date == 0 || hour < 0) {
            continue;
        }
        const int minute = Value(end, kMinute);
        int second = Value(end, kSecond);
        ClearFrom(end, kMinute);
        FillFlags(end, kMinute, flags, 60, minute);
        // A kept minute keeps its second. If end minute 30 is gone and the list settles on 45, the
        // old second has no meaning and becomes 59, or 0 on the begin side.
        if (Value(end, kMinute) != minute) {
            second = end ? kSecondsPerMinute - 1 : 0;
        }
        FillSeconds(end, second);
    }
}

bool CSearchedTimeRange::OnSelChange(int id) {
    for (int side = 0; side < 2; ++side) {
        for (int unit = 0; unit < Units(); ++unit) {
            if (m_ids[side][unit] == id) {
                OnChange(side != 0, Unit(unit));
                return true;
            }
        }
    }
    // False tells the caller that the control belongs to neither side.
    return false;
}

void CSearchedTimeRange::OnChange(bool end, Unit unit) {
    const bool other = !end;
    switch (unit) {
        case kDate:
        case kHour: {
            const Unit below = Unit(unit + 1);
            ClearFrom(end, below);
            // The other side follows when the range would turn round, and waits for the same answer.
            if (IsEndBeforeStart(unit)) {
                ClearFrom(other, below);
                // Copying the index works because both lists hold the same entries: the date lists
                // are filled alike, and hours are compared only when the dates are equal.
                SelectAt(other, unit, m_lists[end][unit].GetCurSel());
            }
            const uint32_t date = uint32_t(Value(end, kDate));
            if (unit == kDate) {
                if (searchHour) {
                    searchHour(date, true);
                }
            } else if (searchMinute) {
                searchMinute(date, Value(end, kHour), true);
            }
            break;
        }
        case kMinute:
            if (HasSeconds()) {
                // A newly chosen minute starts from its outer edge: the last second for the end,
                // the first for the begin.
                SelectAt(end, kSecond, end ? m_lists[end][kSecond].GetCount() - 1 : 0);
            }
            if (IsEndBeforeStart(kMinute)) {
                SelectAt(other, kMinute, m_lists[end][kMinute].GetCurSel());
                if (HasSeconds()) {
                    SelectAt(other, kSecond, other ? m_lists[other][kSecond].GetCount() - 1 : 0);
                }
            }
            break;
        default:
            if (IsEndBeforeStart(kSecond)) {
                // Seconds are not copied but sent to the other side's edge: with the begin moved
                // to second 40 and the end at 20, the end goes to 59.
                SelectAt(other, kSecond, other ? m_lists[other][kSecond].GetCount() - 1 : 0);
            }
            break;
    }
}
