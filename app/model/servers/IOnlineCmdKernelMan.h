#pragma once
// Commands a camera executes while it is online (PTZ, presets, positions, SD-card status, scanning,
// preset schedules, digital output, generic commands). Answers are not matched to requests: each
// is raised to every sink of its kind, and the windows filter by camera.
#include <cstdint>

#include "app/model/servers/ServerRecords.h"
#include "base/ZelkObservable.h"

// A preset answer with a preset array: first null (the list starts), then each preset.
struct ICameraGetPresetSink {
    virtual void OnCameraGetPreset(uint32_t camera, const PresetInfo* preset) = 0;
};
// Every preset answer, after the single presets.
struct ICameraGetPresetInfoSink {
    virtual void OnCameraGetPresetInfo(uint32_t camera, const PresetInfoList* list) = 0;
};
struct ICameraGetPTZPosSink {
    virtual void OnCameraGetPTZPos(uint32_t camera, const PTZPosInfo* position) = 0;
};
struct ICameraGetSDRecordStatusSink {
    virtual void OnCameraGetSDRecordStatus(uint32_t camera, const SDRecordStatusInfo* status) = 0;
};
struct ICameraQueryAutoScanSink {
    virtual void OnCameraQueryAutoScan(uint32_t camera, bool scanning) = 0;
};
struct ICameraQueryPresetScheduleSink {
    virtual void OnCameraQueryPresetSchedule(uint32_t camera, const PresetScheduleInfo* schedule) = 0;
};
// The camera stored the preset schedule.
struct ICameraSetPresetScheduleSink {
    virtual void OnCameraSetPresetSchedule(uint32_t camera) = 0;
};
struct ICameraQueryControlDOSink {
    virtual void OnCameraQueryControlDO(uint32_t camera, bool enable, int interval) = 0;
};
struct ICameraOnlineCommandSink {
    virtual void OnCameraOnlineCommand(uint32_t camera, const OnlineCommandParam* answer) = 0;
};

// Every request returns false for a camera the tree does not hold or that has no command
// connection. Records raised to sinks live only during the call.
class IOnlineCmdKernelMan
    : public zelk::IZelkObservables<ICameraGetPresetSink, ICameraGetPresetInfoSink, ICameraGetPTZPosSink,
                                    ICameraGetSDRecordStatusSink, ICameraQueryAutoScanSink,
                                    ICameraQueryPresetScheduleSink, ICameraSetPresetScheduleSink,
                                    ICameraQueryControlDOSink, ICameraOnlineCommandSink> {
public:
    virtual ~IOnlineCmdKernelMan() = default;
    // A PTZ command code (1 to 8 directions, 9 to 15 zoom, focus and iris, 11 stop) with the pan
    // and tilt speeds; the tree sends speeds above 100 as 100.
    virtual bool PTZControl(uint32_t camera, int command, int panSpeed, int tiltSpeed) = 0;
    // The listing command (17) answers with the camera's presets.
    virtual bool PresetCommand(uint32_t camera, int command, const PresetInfo* preset) = 0;
    // Mode 1 asks for the position, mode 2 moves there.
    virtual bool PTZPosControl(uint32_t camera, int mode, const PTZPosInfo* position) = 0;
    // The position that centres (and zooms) the rectangle dragged on the picture, from the
    // current one; all zero when the camera cannot or nothing changes.
    virtual PTZPosInfo SetImageParam(uint32_t camera, int width, int height, int left, int top, int right,
                                     int bottom, const PTZPosInfo* current) = 0;
    virtual bool IsImageParamType(uint32_t camera) = 0;
    virtual bool QueryCommand257(uint32_t camera) = 0;
    virtual bool QuerySDRecordStatus(uint32_t camera) = 0;
    virtual bool ResetSDRecordStatus(uint32_t camera) = 0;
    virtual bool QueryImageVersion(uint32_t camera) = 0;
    virtual bool QueryControlDO(uint32_t camera) = 0;
    virtual bool SetControlDO(uint32_t camera, int enable, int interval) = 0;
    virtual bool QueryAutoScan(uint32_t camera) = 0;
    virtual bool QueryPresetSchedule(uint32_t camera) = 0;
    // False without sending when the schedule does not fit the camera's record.
    virtual bool SetPresetSchedule(uint32_t camera, const PresetScheduleInfo* schedule) = 0;
    // The camera's channel information; the answer later feeds ICameraKernelMan::GetChannelTypeInfo.
    virtual bool QueryCommand80000200(uint32_t camera) = 0;
    virtual bool SetCommand80000200(uint32_t camera, int value) = 0;
    // The camera's stream-channel choice: 0 all channels in one stream, 1 to the count one channel.
    virtual bool SetChannelType(uint32_t camera, int index) = 0;
    virtual bool SendOnlineCommand(uint32_t camera, const OnlineCommandParam* command) = 0;
};
