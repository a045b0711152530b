/*
 * Drives one held camera movement by sending its command again with new speeds. Start ends the old
 * movement before it sends the first command, Ramp resends only when a speed has changed, and Stop
 * sends the stop and returns the speeds to rest. A nonzero command_ marks a movement as running.
 */
#include "plovix/PTZMovement.h"

#include <algorithm>

#include "app/util/PTZRules.h"
#include "plovix/ServerKernelMan.h"
#include "serverman/onlinecmd/OnlineCmdManage.h"

namespace plovix {

CPTZMovement::Send OnlineCommandSender(IServerKernelMan& kernel) {
    return [&kernel](uint32_t camera, int command, int pan, int tilt) {
        kernel.GetOnlineCmdManage()->PTZControl(camera, static_cast<uint32_t>(command),
                                                static_cast<uint32_t>(pan), static_cast<uint32_t>(tilt));
    };
}

void CPTZMovement::Stop() {
    if (command_ != 0) {
        send_(camera_, kPTZStop, 0, 0);
    }
    command_ = 0;
    panSpeed_ = tiltSpeed_ = kPTZStartSpeed;
}

void CPTZMovement::Start(uint32_t camera, int command, int panLimit, int tiltLimit) {
    Stop();
    if (command == 0 || camera == 0) {
        return;
    }
    camera_ = camera;
    command_ = command;
    // A limit below the start speed wins at once: limits of 4 and 30 start at 4 and 10.
    panSpeed_ = std::min(kPTZStartSpeed, panLimit);
    tiltSpeed_ = std::min(kPTZStartSpeed, tiltLimit);
    send_(camera_, command_, panSpeed_, tiltSpeed_);
}

bool CPTZMovement::Ramp(int panLimit, int tiltLimit) {
    if (command_ == 0) {
        return false;
    }
    const int pan = RampPTZSpeed(panSpeed_, panLimit);
    const int tilt = RampPTZSpeed(tiltSpeed_, tiltLimit);
    if (pan == panSpeed_ && tilt == tiltSpeed_) {
        return false;
    }
    panSpeed_ = pan;
    tiltSpeed_ = tilt;
    send_(camera_, command_, panSpeed_, tiltSpeed_);
    return true;
}

}  // namespace plovix
