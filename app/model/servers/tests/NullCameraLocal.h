/*
 * Stands in for a local-camera manager that holds nothing, yet still passes events on. Each
 * handler binds the camera id to one sink method and gives it to Notify, without consulting the
 * queries below. The queries are constant, apart from one that echoes its argument.
 */
#pragma once
// A local-camera manager with no camera that re-raises its events: tests derive from it and
// override only what they fake.
#include "app/model/servers/ICameraLocalMan.h"

class NullCameraLocal : public ICameraLocalMan {
public:
    void OnCameraLocalAppendEx(uint32_t camera) override {
        Notify(zelk::COperator<ICameraLocalAppendExSink, &ICameraLocalAppendExSink::OnCameraLocalAppendEx,
                               uint32_t>(camera));
    }
    void OnCameraLocalAppend(uint32_t camera) override {
        Notify(
            zelk::COperator<ICameraLocalAppendSink, &ICameraLocalAppendSink::OnCameraLocalAppend, uint32_t>(
                camera));
    }
    // Removal has two separate events and neither triggers the other. A test imitating a full
    // removal has to call this one and then OnCameraLocalRemove.
    void OnCameraLocalPreRemove(uint32_t camera) override {
        Notify(zelk::COperator<ICameraLocalPreRemoveSink, &ICameraLocalPreRemoveSink::OnCameraLocalPreRemove,
                               uint32_t>(camera));
    }
    void OnCameraLocalRemove(uint32_t camera) override {
        Notify(
            zelk::COperator<ICameraLocalRemoveSink, &ICameraLocalRemoveSink::OnCameraLocalRemove, uint32_t>(
                camera));
    }
    void OnCameraLocalRename(uint32_t camera) override {
        Notify(
            zelk::COperator<ICameraLocalRenameSink, &ICameraLocalRenameSink::OnCameraLocalRename, uint32_t>(
                camera));
    }
    uint32_t GetLocalCameraCount() override { return 0; }
    bool IsLocalCameraValid(uint32_t) override { return false; }
    // Echoes the id instead of returning 0, so GetLocalCameraID(7) is 7 even while
    // IsLocalCameraValid(7) is false. A non-zero result here therefore does not show that the
    // camera exists.
    uint32_t GetLocalCameraID(uint32_t camera) override { return camera; }
    uint32_t CheckLocalCamera(uint32_t) override { return 0; }
    uint32_t GetFirstLocalCamera() override { return 0; }
    uint32_t GetLastLocalCamera() override { return 0; }
    uint32_t GetNextLocalCamera(uint32_t) override { return 0; }
    uint32_t GetPreviousLocalCamera(uint32_t) override { return 0; }
    std::wstring GetLocalCameraName(uint32_t) override { return {}; }
};
