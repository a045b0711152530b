/*
 * Turns held arrows into a direction command, lets one control group act at a time, and steps up
 * the speed.
 */
#include "app/util/PTZRules.h"

#include <algorithm>

int ArrowsToPTZDirection(bool left, bool up, bool right, bool down) {
    const int count = left + up + right + down;
    if (count == 1)
        return left ? 4 : up ? 2 : right ? 5 : 7;
    if (count != 2 || (left && right) || (up && down))
        return 0;
    return left ? (up ? 1 : 6) : (up ? 3 : 8);
}

int CombinePTZGroups(const int (&groups)[4]) {
    int command = 0;
    for (int group : groups) {
        if (group == 0)
            continue;
        if (command != 0)
            return 0;
        command = group;
    }
    return command;
}

int PTZRampStep(int limit) {
    // A limit of 60 gives steps of 10; a limit of 24 gives 5, since 24 / 6 is only 4.
    return std::max(limit / 6, 5);
}

int RampPTZSpeed(int speed, int limit) {
    return std::min(limit, speed + PTZRampStep(limit));
}
