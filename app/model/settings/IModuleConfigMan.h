#pragma once
// The deployment's module switches ("ModuleCfg.ini"): optional commands and the largest window
// count each play mode offers.
class IModuleConfigMan {
public:
    // "ImageUpdate": the camera firmware-update command is offered.
    virtual bool GetImageUpdate() = 0;
    // "CameraReboot": the camera reboot command is offered.
    virtual bool GetCameraReboot() = 0;
    // Whether live view, remote playback or local playback offers a layout of this many windows.
    virtual bool IsRTLayoutAllowed(int layout) = 0;
    virtual bool IsPBTeleLayoutAllowed(int layout) = 0;
    virtual bool IsPBLocalLayoutAllowed(int layout) = 0;
    // "VideoFull": 1 limits the enlargement of small pictures to 720 x 576.
    virtual int GetVideoFull() = 0;
    virtual ~IModuleConfigMan() = default;
};
