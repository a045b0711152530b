#pragma once
// The camera list in the live tree's order and the operator's local groups of local-server
// cameras. Only what the menus, the camera walks, the camera trees and the group dialogs ask is
// declared so far.
#include <cstdint>
#include <string>
#include <string>

#include "app/core/ZelkObservable.h"

struct ILocalGroupAppendSink {
    virtual void OnLocalGroupAppend(uint32_t group) = 0;
};
struct ILocalGroupRemoveSink {
    virtual void OnLocalGroupRemove(uint32_t group) = 0;
};
struct ILocalGroupRenameSink {
    virtual void OnLocalGroupRename(uint32_t group) = 0;
};
// A camera moved to another local group.
struct ILocalCameraReparentSink {
    virtual void OnLocalCameraReparent(uint32_t camera) = 0;
};

class ICameraKernelListMan : public zelk::IZelkObservables<ILocalGroupAppendSink, ILocalGroupRemoveSink,
                                                           ILocalGroupRenameSink, ILocalCameraReparentSink> {
public:
    // The cameras in list order; 0 for an empty list, after the last and before the first.
    virtual uint32_t GetFirstItem() = 0;
    virtual uint32_t GetNextItem(uint32_t camera) = 0;
    virtual uint32_t GetPrevItem(uint32_t camera) = 0;
    // The local group of a listed camera; 0 for none.
    virtual uint32_t GetCameraLocalGroup(uint32_t camera) = 0;
    // Empty for an unknown group.
    virtual std::wstring GetLocalGroupUpperName(uint32_t group) = 0;
    // Local groups in list order; 0 at the ends (and when there is none).
    virtual uint32_t GetFirstLocalGroup() = 0;
    virtual uint32_t GetNextLocalGroup(uint32_t group) = 0;
    virtual uint32_t GetPrevLocalGroup(uint32_t group) = 0;
    virtual uint32_t GetLastLocalGroup() = 0;
    virtual std::wstring& GetLocalGroupName(std::wstring& out, uint32_t group) = 0;
    // 0 for a camera in no local group.
    virtual uint32_t GetLocalGroupOfCamera(uint32_t camera) = 0;
    // The cameras of one local group (0: the cameras in none), in list order; 0 at the ends.
    virtual uint32_t GetFirstLocalCamera(uint32_t group) = 0;
    virtual uint32_t GetNextLocalCamera(uint32_t camera) = 0;
    virtual uint32_t GetPreviousLocalCamera(uint32_t camera) = 0;
};
