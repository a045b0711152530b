#pragma once
// The begin and end lists of the download and conversion dialogs that offer only times with
// recordings: dates, hours and minutes (and, for the conversion, all sixty seconds), filled from the
// answers of a recording search and kept so that the end never lies before the begin. The owner
// sends the searches the lists ask for.
#include <cstdint>
#include <functional>

#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkComboBox.h"
#include "base/MediaFrame.h"

class CSearchedTimeRange {
public:
    enum Unit { kDate, kHour, kMinute, kSecond, kUnits };

    // The ids of the begin and end lists, date to second; a second id of 0 leaves seconds out.
    CSearchedTimeRange(const int (&beginIds)[kUnits], const int (&endIds)[kUnits]);

    // Asked for when an answer or the operator's choice needs the hours of a date or the minutes of
    // an hour; `byOperator` tells a choice from an answer.
    std::function<void(uint32_t date, bool byOperator)> searchHour;
    std::function<void(uint32_t date, int hour, bool byOperator)> searchMinute;

    void DoDataExchange(CDataExchange* dx);
    void Skin(CDialogBase* dialog);

    void Clear();
    void CloseDropDowns(int units);
    // The answers: dates in the order found, 24 hour and 60 minute flags (bit 0: recordings).
    void OnDates(const uint32_t* dates, int count);
    void OnHours(uint32_t date, const uint8_t* flags);
    void OnMinutes(uint32_t date, int hour, const uint8_t* flags);
    // A selection change of one of the lists; false for any other control.
    bool OnSelChange(int id);

    bool HasSeconds() const { return m_ids[0][kSecond] != 0; }
    bool IsChosen(bool end, Unit unit) const { return m_lists[end][unit].GetCurSel() >= 0; }
    // A date list without selection gives 0, the other lists -1.
    int Value(bool end, Unit unit) const;
    // Date set (non-zero) and hour, minute and second (when kept) set (0 or more).
    bool IsSet(bool end, Unit unit) const;
    bool AllSet() const;
    bool IsEndBeforeStart(Unit unit) const;
    // Date, hour, minute and second of one side (second 0 or 59 without a seconds list).
    TimeValue Read(bool end) const;
    CZkComboBox& List(bool end, Unit unit) { return m_lists[end][unit]; }

private:
    int Units() const { return HasSeconds() ? kUnits : kSecond; }
    // Empties the lists of one side from the unit down.
    void ClearFrom(bool end, Unit unit);
    void FillDates(bool end, const uint32_t* dates, int count);
    // Fills from flags, selecting the remembered value, else the first (begin) or last (end).
    void FillFlags(bool end, Unit unit, const uint8_t* flags, int count, int remembered);
    void FillSeconds(bool end, int remembered);
    void SelectAt(bool end, Unit unit, int index);
    void OnChange(bool end, Unit unit);

    int m_ids[2][kUnits];
    CZkComboBox m_lists[2][kUnits];
};
