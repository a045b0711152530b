#pragma once
// What the operator may steer on a camera, and the PTZ command of the controls held: one rule for
// the on-video pad, the positioning buttons, the PC keyboard and the serial keyboard.
#include <cstdint>

class ICameraKernelMan;
class IServerKernelMan;
class ICameraExInfoMan;
class ITelvaneMan;

inline constexpr uint32_t kPTZCapsPan = 1;
inline constexpr uint32_t kPTZCapsTilt = 2;
inline constexpr uint32_t kPTZCapsZoom = 4;

// PTZ camera types pan and tilt whatever the camera reports about itself.
bool IsPTZCameraType(uint32_t type);
// The PTZ camera types that also zoom.
bool IsZoomCameraType(uint32_t type);

// The camera's server lets the operator steer it: the PTZ right, and a server of type 4 that reports
// the camera steerable, or of type 2 where the camera's kind admits PTZ.
bool IsPTZSteerable(uint32_t camera, ICameraKernelMan* cameras, IServerKernelMan* servers,
                    ICameraExInfoMan* exInfo);

// Pan, tilt and zoom bits; 0 without the PTZ right of the camera's server, or when the server's
// type and the camera's kind admit no PTZ.
uint32_t GetPTZCaps(uint32_t camera, ICameraKernelMan* cameras, IServerKernelMan* servers,
                    ICameraExInfoMan* exInfo);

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

// One step of the speed ramp of a held movement: each speed rises by its configured step up to the
// configured speed. False when neither changed.
bool RampPTZSpeeds(ITelvaneMan* telvane, int& panSpeed, int& tiltSpeed);
