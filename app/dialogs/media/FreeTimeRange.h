#pragma once
// The begin and end columns of year, month, day, hour and minute lists that the seek-time and
// batch-download dialogs share: opened on the local clock, each day list following its month, and
// the begin never after the end.
#include <cstdint>

#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkStatic.h"

struct FreeRange {
    uint32_t beginDate = 0;  // YYYYMMDD
    int beginHour = 0;
    int beginMinute = 0;
    uint32_t endDate = 0;
    int endHour = 0;
    int endMinute = 0;
};

class CFreeTimeRange {
public:
    static constexpr int kFirstYear = 2004;
    // Years offered up to the later of 2024 and next year, never past 2037: times are kept in
    // 32-bit seconds, which end in January 2038.
    static int LastYear(int currentYear);
    static int GetDaysInMonth(int year, int month);
    // The whole extent of the lists, for a caller that asks before OK.
    static FreeRange FullRange();

    void DoDataExchange(CDataExchange* dx);
    // Skins the statics and lists of the dialog and fills the lists from the local clock.
    void Init(CDialogBase* dialog);
    // A selection change of one of the ten lists; false for any other control.
    bool OnSelChange(int id);
    // The selected values; -1 stands for a list without a selection.
    FreeRange Read() const;

    enum Unit { kYear, kMonth, kDay, kHour, kMinute, kUnits };
    CZkWComboBox& List(bool end, Unit unit) { return m_lists[end][unit]; }

private:
    static int Value(const CZkWComboBox& list);
    static void FillNumbers(CZkWComboBox& list, int first, int last, int width);
    // Selects the item equal to the value, else the first (begin) or last (end).
    static void SelectValue(CZkWComboBox& list, int value, bool end);
    // The last item not greater than the value, else the first/last by side.
    static void SelectLastNotAbove(CZkWComboBox& list, int value, bool end);
    static void SelectFirstNotBelow(CZkWComboBox& list, int value);
    void FillDays(bool end);
    // Moves the end up to the begin, or the begin down to the end, until the begin is not after it.
    void KeepOrdered(bool moveEnd);

    CZkWComboBox m_lists[2][kUnits];
    CZkStaticText m_statics[12];
};
