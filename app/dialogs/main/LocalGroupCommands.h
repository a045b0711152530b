#pragma once
// The local groups' commands of the camera trees' menus: a new group, renaming and removing the
// selected one after asking, and moving the selected local camera to another group.
#include "app/dialogs/media/CameraTreeCore.h"

void AppendLocalGroup(CWnd* owner);
void RenameLocalGroup(CWnd* owner, CCameraTreeCore& tree);
void RemoveLocalGroup(CWnd* owner, CCameraTreeCore& tree);
void MoveCameraToLocalGroup(CWnd* owner, CCameraTreeCore& tree);
