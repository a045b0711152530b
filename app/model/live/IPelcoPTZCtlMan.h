#pragma once
// Steers the active live camera from a Pelco-D joystick keyboard on a serial port.
class IPelcoPTZCtlMan {
public:
    // Opens COM<port>, closing first; false leaves the keyboard closed.
    virtual bool Open(int port) = 0;
    virtual bool Close() = 0;
    // The open port's number, -1 when closed.
    virtual int IsOpen() = 0;
    virtual ~IPelcoPTZCtlMan() = default;
};
