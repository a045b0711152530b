#pragma once
// What the operator may steer on a camera, and the PTZ command of the controls held: one rule for
// the on-video pad, the positioning buttons, the PC keyboard and the serial keyboard.
#include <cstdint>

#include "app/util/PTZRules.h"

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

// One step of the speed ramp of a held movement: each speed rises by its configured step up to the
// configured speed. False when neither changed.
bool RampPTZSpeeds(ITelvaneMan* telvane, int& panSpeed, int& tiltSpeed);
