#pragma once
// Driving and reading the dialogs' drop-down lists as the operator would: pick the item of a value
// and let the dialog hear the selection change.
#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "platform/ui/controls.h"

namespace mediatest {

template <typename List>
int SelectedValue(const List& list) {
    const int at = list.GetCurSel();
    return at < 0 ? -1 : int(list.GetItemData(at));
}

template <typename List>
std::vector<int> ListValues(const List& list) {
    std::vector<int> values;
    for (int i = 0; i < list.GetCount(); ++i) {
        values.push_back(int(list.GetItemData(i)));
    }
    return values;
}

// Selects the item of the value and tells the list's owner, as a pick with the mouse does.
template <typename List>
void Choose(List& list, int value) {
    for (int i = 0; i < list.GetCount(); ++i) {
        if (int(list.GetItemData(i)) == value) {
            list.SetCurSel(i);
            list.GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(list.GetDlgCtrlID(), CBN_SELCHANGE),
                                          LPARAM(list.GetSafeHwnd()));
            return;
        }
    }
    ADD_FAILURE() << "list " << list.GetDlgCtrlID() << " has no " << value;
}

// Unix milliseconds of a local wall-clock time, for the virtual clock.
inline int64_t LocalMs(int year, int month, int day, int hour, int minute, int second = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return int64_t(std::mktime(&tm)) * 1000;
}

}  // namespace mediatest
