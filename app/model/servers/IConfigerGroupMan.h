#pragma once
// The local camera groups the operator makes on this computer, kept in the settings document and
// naming their cameras by camera ID (keys are issued afresh at every run).
#include <string>

#include "base/ZelkObservable.h"

struct IConfigerGroupAppendSink {
    virtual void OnConfigerGroupAppend(int group) = 0;
};
struct IConfigerGroupRemoveSink {
    virtual void OnConfigerGroupRemove(int group) = 0;
};
struct IConfigerGroupRenameSink {
    virtual void OnConfigerGroupRename(int group) = 0;
};
// A camera went into a group, moved, or left its group.
struct IConfigerGroupCameraReparentSink {
    virtual void OnConfigerGroupCameraReparent(int cameraId) = 0;
};

class IConfigerGroupMan
    : public zelk::IZelkObservables<IConfigerGroupAppendSink, IConfigerGroupRemoveSink,
                                    IConfigerGroupRenameSink, IConfigerGroupCameraReparentSink> {
public:
    virtual ~IConfigerGroupMan() = default;
    // Group ids in ascending (unsigned) order; 0 ends.
    virtual int GetFirstGroupID() = 0;
    virtual int GetNextGroupID(int group) = 0;
    // The new group's id (the smallest free one); 0 without a settings document.
    virtual int AppendGroup(const std::wstring& name) = 0;
    virtual bool RemoveGroup(int group) = 0;
    virtual bool RenameGroup(int group, const std::wstring& name) = 0;
    virtual std::wstring GetGroupName(int group) = 0;
    // 0 when the camera is in no group.
    virtual int GetCameraGroup(int cameraId) = 0;
    // Group 0 takes the camera out; the camera's group afterwards (0 when none or refused).
    virtual int SetCameraGroup(int cameraId, int group) = 0;
    virtual bool HasGroup(int group) = 0;
    virtual bool HasCamera(int cameraId) = 0;
};

// The local groups of the settings store the program runs on; null while there is none.
IConfigerGroupMan* GetConfigerGroupMan();
