/*
 * Fills, reads and orders two columns of lists, the begin in m_lists[0] and the end in m_lists[1].
 * DoDataExchange has to bind the controls before Init skins them and selects the local time. After
 * that OnSelChange rebuilds a day list when its year or month changes and lets KeepOrdered move
 * the opposite column, so that Read returns an ordered range.
 */
#include "app/dialogs/media/FreeTimeRange.h"

#include <algorithm>
#include <cwchar>

#include "app/core/TimeText.h"

namespace {

constexpr int kBeginFirstList = 2942;
constexpr int kEndFirstList = 2952;
constexpr int kFreeTimeRangeLabels[] = {2940, 2830, 2941, 2951, 2947, 2957, 2949, 2959};
constexpr int kSeparators[] = {2943, 2953, 2945, 2955};
constexpr int kLastYearBefore = 2024;
constexpr int kLastYearOfTimes = 2037;
// Each round of the ordering rules settles one more unit; a few rounds always suffice.
constexpr int kMaxRounds = 16;

// The lists of a column lie two ids apart, with labels and separators on the odd ids between them:
// the begin day is 2942 + 2 * 2 = 2946, the end minute 2952 + 2 * 4 = 2960.
int ListId(bool end, int unit) {
    return (end ? kEndFirstList : kBeginFirstList) + 2 * unit;
}

}  // namespace

// 2022 gives 2024, 2030 gives 2031, and from 2036 on the cap holds the result at 2037.
int CFreeTimeRange::LastYear(int currentYear) {
    return std::min(std::max(kLastYearBefore, currentYear + 1), kLastYearOfTimes);
}

// A month outside 1 to 12, such as the -1 of an empty selection, has 0 days and so yields an empty
// day list.
int CFreeTimeRange::GetDaysInMonth(int year, int month) {
    switch (month) {
        case 4:
        case 6:
        case 9:
        case 11:
            return 30;
        case 2:
            return (year % 400 == 0 || (year % 4 == 0 && year % 100 != 0)) ? 29 : 28;
        default:
            return month >= 1 && month <= 12 ? 31 : 0;
    }
}

FreeRange CFreeTimeRange::FullRange() {
    FreeRange range;
    // 2004 * 10000 + 101 is 20040101; the begin hour and minute keep their default of 0.
    range.beginDate = uint32_t(kFirstYear) * 10000 + 101;
    range.endDate = uint32_t(LastYear(GetLocalSystemTime().wYear)) * 10000 + 1231;
    range.endHour = 23;
    range.endMinute = 59;
    return range;
}

void CFreeTimeRange::DoDataExchange(CDataExchange* dx) {
    for (int side = 0; side < 2; ++side) {
        for (int unit = 0; unit < kUnits; ++unit) {
            DDX_Control(dx, ListId(side != 0, unit), m_lists[side][unit]);
        }
    }
    // One index runs on through both loops, labels in 0 to 7 and separators in 8 to 11. Init walks
    // the statics in the same order, or the dashes would land on labels.
    int i = 0;
    for (int id : kFreeTimeRangeLabels) {
        DDX_Control(dx, id, m_statics[i++]);
    }
    for (int id : kSeparators) {
        DDX_Control(dx, id, m_statics[i++]);
    }
}

void CFreeTimeRange::Init(CDialogBase* dialog) {
    int i = 0;
    for (size_t n = 0; n < std::size(kFreeTimeRangeLabels); ++n) {
        dialog->SkinStatic(&m_statics[i++], DT_NOPREFIX);
    }
    for (size_t n = 0; n < std::size(kSeparators); ++n) {
        CZkStaticText& separator = m_statics[i++];
        dialog->SkinStatic(&separator, DT_CENTER | DT_NOPREFIX);
        separator.SetText(L"-", DT_CENTER | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    }
    for (auto& side : m_lists) {
        for (CZkWComboBox& list : side) {
            dialog->SkinComboBox(&list, 4, 1);
        }
    }
    const SYSTEMTIME now = GetLocalSystemTime();
    for (int side = 0; side < 2; ++side) {
        const bool end = side != 0;
        FillNumbers(m_lists[side][kYear], kFirstYear, LastYear(now.wYear), 4);
        // A clock year outside the list widens the range: in 2040 the begin falls back to 2004 and
        // the end to 2037.
        SelectValue(m_lists[side][kYear], now.wYear, end);
        FillNumbers(m_lists[side][kMonth], 1, 12, 2);
        SelectValue(m_lists[side][kMonth], now.wMonth, end);
        // The day count comes from the year and month selected just above, so those two must be
        // set first.
        FillDays(end);
        SelectLastNotAbove(m_lists[side][kDay], now.wDay, end);
        FillNumbers(m_lists[side][kHour], 0, 23, 2);
        SelectValue(m_lists[side][kHour], now.wHour, end);
        FillNumbers(m_lists[side][kMinute], 0, 59, 2);
        // Both sides open on the current hour, so at 14:25 the range reads 14:00 to 14:59.
        m_lists[side][kMinute].SetCurSel(end ? 59 : 0);
    }
    KeepOrdered(true);
}

bool CFreeTimeRange::OnSelChange(int id) {
    for (int side = 0; side < 2; ++side) {
        for (int unit = 0; unit < kUnits; ++unit) {
            if (ListId(side != 0, unit) != id) {
                continue;
            }
            if (unit == kYear || unit == kMonth) {
                FillDays(side != 0);
            }
            // The side just changed stays as chosen and the other one gives way.
            KeepOrdered(side == 0);
            return true;
        }
    }
    return false;
}

FreeRange CFreeTimeRange::Read() const {
    const auto date = [this](int side) {
        return uint32_t(Value(m_lists[side][kYear]) * 10000 + Value(m_lists[side][kMonth]) * 100 +
                        Value(m_lists[side][kDay]));
    };
    FreeRange range;
    range.beginDate = date(0);
    range.beginHour = Value(m_lists[0][kHour]);
    range.beginMinute = Value(m_lists[0][kMinute]);
    range.endDate = date(1);
    range.endHour = Value(m_lists[1][kHour]);
    range.endMinute = Value(m_lists[1][kMinute]);
    return range;
}

int CFreeTimeRange::Value(const CZkWComboBox& list) {
    const int at = list.GetCurSel();
    // The number is kept as item data, so reading depends neither on the padded text nor on the
    // position.
    return at < 0 ? -1 : int(list.GetItemData(at));
}

void CFreeTimeRange::FillNumbers(CZkWComboBox& list, int first, int last, int width) {
    list.ResetContent();
    for (int n = first; n <= last; ++n) {
        wchar_t text[16];
        std::swprintf(text, std::size(text), L"%*d", width, n);
        list.SetItemData(list.AddString(std::wstring(text)), DWORD_PTR(n));
    }
}

void CFreeTimeRange::SelectValue(CZkWComboBox& list, int value, bool end) {
    for (int i = 0; i < list.GetCount(); ++i) {
        if (int(list.GetItemData(i)) == value) {
            list.SetCurSel(i);
            return;
        }
    }
    list.SetCurSel(end ? list.GetCount() - 1 : 0);
}

void CFreeTimeRange::SelectLastNotAbove(CZkWComboBox& list, int value, bool end) {
    for (int i = list.GetCount() - 1; i >= 0; --i) {
        // The lists ascend, so the first hit from the back is the greatest value that fits: 31 in
        // a list of 30 days selects 30.
        if (int(list.GetItemData(i)) <= value) {
            list.SetCurSel(i);
            return;
        }
    }
    list.SetCurSel(end ? list.GetCount() - 1 : 0);
}

void CFreeTimeRange::SelectFirstNotBelow(CZkWComboBox& list, int value) {
    for (int i = 0; i < list.GetCount(); ++i) {
        if (int(list.GetItemData(i)) >= value) {
            list.SetCurSel(i);
            return;
        }
    }
    list.SetCurSel(list.GetCount() - 1);
}

void CFreeTimeRange::FillDays(bool end) {
    auto& side = m_lists[end];
    // Refilling clears the selection, so the day is kept aside: 31 March becomes 30 April. Without
    // a selection 0 is remembered, which no day matches, and the side's fallback applies.
    const int remembered = std::max(Value(side[kDay]), 0);
    const int days = GetDaysInMonth(Value(side[kYear]), Value(side[kMonth]));
    FillNumbers(side[kDay], 1, days, 2);
    SelectLastNotAbove(side[kDay], remembered, end);
}

// Compares from year down to minute, and the first unit that differs decides. With begin
// 2024-05-20 10:30 and end 2024-03-25 09:00, moving the end lifts its month to 5; the next round
// finds day 20 below 25 and stops at 2024-05-25 09:00.
void CFreeTimeRange::KeepOrdered(bool moveEnd) {
    for (int round = 0; round < kMaxRounds; ++round) {
        int unit = 0;
        while (unit < kUnits && Value(m_lists[0][unit]) == Value(m_lists[1][unit])) {
            ++unit;
        }
        if (unit == kUnits || Value(m_lists[0][unit]) < Value(m_lists[1][unit])) {
            return;
        }
        // The first unit where the begin lies after the end: the moved side meets the other.
        if (moveEnd) {
            SelectFirstNotBelow(m_lists[1][unit], Value(m_lists[0][unit]));
        } else {
            SelectLastNotAbove(m_lists[0][unit], Value(m_lists[1][unit]), false);
        }
        // All larger units are equal here, so once the minutes meet the two sides are the same.
        if (unit == kMinute) {
            return;
        }
        if (unit == kYear || unit == kMonth) {
            // The moved side may now have a shorter or longer month, and the next round must
            // compare the day that results.
            FillDays(moveEnd);
        }
    }
}
