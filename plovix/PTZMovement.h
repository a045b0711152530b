#pragma once
// A PTZ movement held down on one camera (a pad button, the keyboard): it starts slow, its speeds
// rise towards the page's speeds every ramp step, and it ends with one stop. One movement runs at a
// time; starting another stops the one running.
#include <cstdint>
#include <functional>

namespace plovix {

constexpr int kPTZStop = 11;
// The speed a movement starts with, and its speeds while none runs.
constexpr int kPTZStartSpeed = 10;

class IServerKernelMan;

class CPTZMovement final {
public:
    // Sends one PTZ command (camera, command, pan speed, tilt speed).
    using Send = std::function<void(uint32_t, int, int, int)>;

    explicit CPTZMovement(Send send) : send_(std::move(send)) {}

    uint32_t GetCamera() const { return camera_; }
    int GetCommand() const { return command_; }
    int GetPanSpeed() const { return panSpeed_; }
    int GetTiltSpeed() const { return tiltSpeed_; }

    // Stops the movement running (its camera gets the stop command) and rests the speeds.
    void Stop();
    // Stops the movement running, then moves the camera at the start speed, no faster than the
    // limits. A command of 0 only stops.
    void Start(uint32_t camera, int command, int panLimit, int tiltLimit);
    // One ramp step of the running movement towards the limits; true when new speeds were sent.
    bool Ramp(int panLimit, int tiltLimit);

private:
    Send send_;
    uint32_t camera_ = 0;
    int command_ = 0;
    int panSpeed_ = kPTZStartSpeed;
    int tiltSpeed_ = kPTZStartSpeed;
};

// Sends through the server tree's online-command manager.
CPTZMovement::Send OnlineCommandSender(IServerKernelMan& kernel);

}  // namespace plovix
