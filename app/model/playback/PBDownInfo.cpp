/*
 * Supplies the limits that stand in for an unbounded recording range, and a three-way comparison
 * whose sign callers test to see whether a time lies inside a range.
 */
#include "app/model/playback/PBDownInfo.h"

TimeValue EarliestTimeValue() {
    TimeValue value;
    value.seconds = kEarliestSeconds;
    return value;
}

TimeValue OpenEndTimeValue() {
    TimeValue value;
    value.seconds = kOpenEndSeconds;
    return value;
}

int CompareTimeValue(const TimeValue& left, const TimeValue& right) {
    if (left.seconds != right.seconds)
        return left.seconds < right.seconds ? -1 : 1;
    if (left.extra != right.extra)
        return left.extra < right.extra ? -1 : 1;
    return 0;
}
