#pragma once
// The cameras of all logged-in servers as one list: first the cameras of local servers by local
// group and name, then the others in the server tree's order; and the operator's local groups in
// name order for the camera trees.
#include <cstdint>
#include <string>

#include "base/ZelkObservable.h"

struct ILocalGroupAppendSink {
    virtual void OnLocalGroupAppend(uint32_t group) = 0;
};
struct ILocalGroupRemoveSink {
    virtual void OnLocalGroupRemove(uint32_t group) = 0;
};
// Raised after the group and its cameras have their new places.
struct ILocalGroupRenameSink {
    virtual void OnLocalGroupRename(uint32_t group) = 0;
};
// A listed camera moved to another local group; it has its new place.
struct ILocalCameraReparentSink {
    virtual void OnLocalCameraReparent(uint32_t camera) = 0;
};

class ICameraKernelListMan : public zelk::IZelkObservables<ILocalGroupAppendSink, ILocalGroupRemoveSink,
                                                           ILocalGroupRenameSink, ILocalCameraReparentSink> {
public:
    virtual ~ICameraKernelListMan() = default;
    // The cameras of the server tree.
    virtual uint32_t GetItemCount() = 0;
    // 0 past the end.
    virtual uint32_t GetItemAt(uint32_t index) = 0;
    virtual bool HasItem(uint32_t camera) = 0;
    // The cameras in list order; 0 for an empty list, after the last and before the first.
    virtual uint32_t GetFirstItem() = 0;
    virtual uint32_t GetLastItem() = 0;
    virtual uint32_t GetNextItem(uint32_t camera) = 0;
    virtual uint32_t GetPrevItem(uint32_t camera) = 0;
    // Local groups in name order; 0 at the ends, when there is none and for an unknown group.
    virtual uint32_t GetFirstLocalGroup() = 0;
    virtual uint32_t GetLastLocalGroup() = 0;
    virtual uint32_t GetNextLocalGroup(uint32_t group) = 0;
    virtual uint32_t GetPreviousLocalGroup(uint32_t group) = 0;
    // The listed cameras of one local group (0: the cameras in none), in list order; 0 at the ends.
    virtual uint32_t GetFirstLocalGroupCamera(uint32_t group) = 0;
    virtual uint32_t GetLastLocalGroupCamera(uint32_t group) = 0;
    virtual uint32_t GetNextLocalGroupCamera(uint32_t camera) = 0;
    virtual uint32_t GetPreviousLocalGroupCamera(uint32_t camera) = 0;
    // 0 for a camera in no local group or not listed.
    virtual uint32_t GetCameraLocalGroup(uint32_t camera) = 0;
    // Empty for an unknown group.
    virtual std::wstring GetLocalGroupName(uint32_t group) = 0;
    virtual std::wstring GetLocalGroupUpperName(uint32_t group) = 0;
};
