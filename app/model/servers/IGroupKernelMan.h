#pragma once
// The group kernel: the server tree's groups by key, a few walks of its own, and the tree's group
// events re-raised, one interface per event.
#include <cstdint>
#include <string>

#include "base/ZelkObservable.h"

struct IGroupAppendSink {
    virtual void OnGroupAppend(uint32_t group) = 0;
};
struct IGroupPreRemoveSink {
    virtual void OnGroupPreRemove(uint32_t group) = 0;
};
struct IGroupRemoveSink {
    virtual void OnGroupRemove(uint32_t group) = 0;
};
struct IGroupMoveSink {
    virtual void OnGroupMove(uint32_t group) = 0;
};
struct IGroupRenameSink {
    virtual void OnGroupRename(uint32_t group) = 0;
};

class IGroupKernelMan : public zelk::IZelkObservables<IGroupAppendSink, IGroupPreRemoveSink, IGroupRemoveSink,
                                                      IGroupMoveSink, IGroupRenameSink> {
public:
    virtual int GetGroupCount() = 0;
    virtual bool HasGroup(uint32_t group) = 0;
    virtual uint32_t GetParentServerFromGroup(uint32_t group) = 0;
    virtual uint32_t GetTopServerFromGroup(uint32_t group) = 0;
    virtual uint32_t GetParentGroupFromGroup(uint32_t group) = 0;
    virtual uint32_t GetNextSibGroup(uint32_t group) = 0;
    virtual uint32_t GetPrevSibGroup(uint32_t group) = 0;
    virtual uint32_t GetFirstSibGroup(uint32_t group) = 0;
    virtual uint32_t GetLastSibGroup(uint32_t group) = 0;
    virtual uint32_t GetFirstChildGroupFromGroup(uint32_t group) = 0;
    virtual uint32_t GetFirstChildCameraFromGroup(uint32_t group) = 0;
    virtual uint32_t GetLastChildGroupFromGroup(uint32_t group) = 0;
    virtual uint32_t GetLastChildCameraFromGroup(uint32_t group) = 0;
    // True when a camera sits anywhere below the group.
    virtual bool GroupHasCameras(uint32_t group) = 0;
    virtual std::wstring GetGroupName(uint32_t group) = 0;
    // The name in upper case, cached until the group is renamed or removed.
    virtual std::wstring GetGroupNameEx(uint32_t group) = 0;
    virtual int GetGroupType(uint32_t group) = 0;
};
