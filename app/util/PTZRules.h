#pragma once
// The PTZ rules every steering surface shares (the program's pad, keyboards and overlays, and the
// control's): which command held controls give, and how a held movement's speed rises.

// One or two arrows at right angles give a direction of the 3 x 3 grid (1 up-left ... 8
// down-right); any other set of arrows gives 0.
int ArrowsToPTZDirection(bool left, bool up, bool right, bool down);
// A pair of opposite controls: the command of the one held alone, else 0.
inline int PairToPTZCommand(bool first, int firstCommand, bool second, int secondCommand) {
    return first == second ? 0 : first ? firstCommand : secondCommand;
}
// The command of the groups (directions, zoom, focus, iris): the one group that gives a command,
// 0 when none or several do.
int CombinePTZGroups(const int (&groups)[4]);

// What a held movement's speed rises by each step: a sixth of the speed it may reach, at least 5.
int PTZRampStep(int limit);
// The next speed of a held movement: one step up, never past the limit.
int RampPTZSpeed(int speed, int limit);
