/*
 * Replaces the command channel to cameras with fixed refusals. Requests return false without
 * looking at their arguments, and result handlers have empty bodies. The two sides are not linked:
 * no request leads to a handler call, so a test that wants a reply must deliver it itself.
 */
#pragma once
// An online-command kernel that sends nothing (every request false) and raises nothing: tests
// derive from it and override only what they fake.
#include "app/model/servers/IOnlineCmdKernelMan.h"

class NullOnlineCmdKernel : public IOnlineCmdKernelMan {
public:
    // The pointer is never dereferenced here, so null is harmless in this body; an override that
    // reads it needs its own check.
    void OnCameraGetPreset(uint32_t, const PresetInfo*) override {}
    void OnCameraGetPresetInfo(uint32_t, const PresetInfoList*) override {}
    void OnCameraGetPTZPos(uint32_t, const PTZPosInfo*) override {}
    void OnCameraGetSDRecordStatus(uint32_t, const SDRecordStatusInfo*) override {}
    void OnCameraQueryAutoScan(uint32_t, bool) override {}
    void OnCameraQueryPresetSchedule(uint32_t, const PresetScheduleInfo*) override {}
    void OnCameraSetPresetSchedule(uint32_t) override {}
    void OnCameraQueryControlDO(uint32_t, bool, int) override {}
    void OnCameraOnlineCommand(uint32_t, const OnlineCommandParam*) override {}
    bool PTZControl(uint32_t, int, int, int) override { return false; }
    bool PresetCommand(uint32_t, int, const PresetInfo*) override { return false; }
    bool PTZPosControl(uint32_t, int, const PTZPosInfo*) override { return false; }
    // The one command that returns a struct instead of a bool, so refusal cannot be told from the
    // return type. The result is built from empty braces, and the position passed in is not copied
    // to it.
    PTZPosInfo SetImageParam(uint32_t, int, int, int, int, int, int, const PTZPosInfo*) override {
        return {};
    }
    // Answers false for any camera, so code that branches on it takes its other path unless a fake
    // overrides this.
    bool IsImageParamType(uint32_t) override { return false; }
    bool QueryCommand257(uint32_t) override { return false; }
    bool QuerySDRecordStatus(uint32_t) override { return false; }
    bool ResetSDRecordStatus(uint32_t) override { return false; }
    bool QueryImageVersion(uint32_t) override { return false; }
    bool QueryControlDO(uint32_t) override { return false; }
    bool SetControlDO(uint32_t, int, int) override { return false; }
    bool QueryAutoScan(uint32_t) override { return false; }
    bool QueryPresetSchedule(uint32_t) override { return false; }
    bool SetPresetSchedule(uint32_t, const PresetScheduleInfo*) override { return false; }
    bool QueryCommand80000200(uint32_t) override { return false; }
    bool SetCommand80000200(uint32_t, int) override { return false; }
    bool SetChannelType(uint32_t, int) override { return false; }
    bool SendOnlineCommand(uint32_t, const OnlineCommandParam*) override { return false; }
};
