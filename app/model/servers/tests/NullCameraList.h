/*
 * Models an empty camera list for tests while keeping its event path working. Each of the four
 * handlers wraps its id in an operator object naming one sink interface and one method, then
 * passes it to Notify. The queries return fixed empty answers and take no part in the events, so
 * an event may carry an id that the list itself denies having.
 */
#pragma once
// A camera list with no camera and no local group that re-raises its events: tests derive from it
// and override only what they fake.
#include "app/model/servers/ICameraKernelListMan.h"

class NullCameraList : public ICameraKernelListMan {
public:
    // The id is not checked: OnLocalGroupAppend(7) is passed on although GetFirstLocalGroup still
    // returns 0. A derived class that overrides this must make the Notify call itself or call this
    // version, or sinks miss the event.
    void OnLocalGroupAppend(uint32_t group) override {
        Notify(zelk::COperator<ILocalGroupAppendSink, &ILocalGroupAppendSink::OnLocalGroupAppend, uint32_t>(
            group));
    }
    void OnLocalGroupRemove(uint32_t group) override {
        Notify(zelk::COperator<ILocalGroupRemoveSink, &ILocalGroupRemoveSink::OnLocalGroupRemove, uint32_t>(
            group));
    }
    void OnLocalGroupRename(uint32_t group) override {
        Notify(zelk::COperator<ILocalGroupRenameSink, &ILocalGroupRenameSink::OnLocalGroupRename, uint32_t>(
            group));
    }
    void OnLocalCameraReparent(uint32_t camera) override {
        Notify(zelk::COperator<ILocalCameraReparentSink, &ILocalCameraReparentSink::OnLocalCameraReparent,
                               uint32_t>(camera));
    }
    // Count, index and walk methods are independent. A fake that returns 2 here but leaves
    // GetItemAt alone yields id 0 for both indexes, so override them together.
    uint32_t GetItemCount() override { return 0; }
    uint32_t GetItemAt(uint32_t) override { return 0; }
    bool HasItem(uint32_t) override { return false; }
    uint32_t GetFirstItem() override { return 0; }
    uint32_t GetLastItem() override { return 0; }
    uint32_t GetNextItem(uint32_t) override { return 0; }
    uint32_t GetPrevItem(uint32_t) override { return 0; }
    uint32_t GetFirstLocalGroup() override { return 0; }
    uint32_t GetLastLocalGroup() override { return 0; }
    uint32_t GetNextLocalGroup(uint32_t) override { return 0; }
    uint32_t GetPreviousLocalGroup(uint32_t) override { return 0; }
    uint32_t GetFirstLocalGroupCamera(uint32_t) override { return 0; }
    uint32_t GetLastLocalGroupCamera(uint32_t) override { return 0; }
    uint32_t GetNextLocalGroupCamera(uint32_t) override { return 0; }
    uint32_t GetPreviousLocalGroupCamera(uint32_t) override { return 0; }
    uint32_t GetCameraLocalGroup(uint32_t) override { return 0; }
    std::wstring GetLocalGroupName(uint32_t) override { return {}; }
    std::wstring GetLocalGroupUpperName(uint32_t) override { return {}; }
};
