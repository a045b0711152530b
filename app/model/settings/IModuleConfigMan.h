#pragma once
// The module configuration's switches. Only what the live view reads is declared so far; the
// settings model completes this interface.
class IModuleConfigMan {
public:
    // "VideoFull": 1 limits the enlargement of small pictures to 720 x 576.
    virtual int GetVideoFull() = 0;
    // Whether the live view offers a split layout of this many windows.
    virtual bool IsRTLayoutAllowed(int layout) = 0;
    // "ImageUpdate": the camera firmware-update command is offered.
    virtual bool GetImageUpdate() = 0;

protected:
    ~IModuleConfigMan() = default;
};
