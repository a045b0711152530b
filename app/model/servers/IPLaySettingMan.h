#pragma once
// The play settings. Only what the live view reads is declared so far; the server and camera
// model completes this interface.
class IPLaySettingMan {
public:
    // With play preview on, only key frames are drawn: live, remote playback, local playback.
    virtual bool GetRTPlayPreview() = 0;
    virtual bool GetPBPlayPreview() = 0;
    virtual bool GetPLPlayPreview() = 0;

protected:
    ~IPLaySettingMan() = default;
};
