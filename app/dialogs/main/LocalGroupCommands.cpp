/*
 * Four commands that change the local groups through a modal dialog and then the group manager.
 * Each takes what it needs from the tree first, runs its dialog, and touches the manager only when
 * the dialog ran and ended with IDOK, so a cancelled dialog changes nothing. The manager pointer
 * is tested together with that result, so without a manager the dialog still opens but its answer
 * has no effect.
 */
#include "app/dialogs/main/LocalGroupCommands.h"

#include "app/core/DisplayNames.h"
#include "app/core/InitializeMan.h"
#include "app/core/TelvaneApp.h"
#include "app/dialogs/main/DlgMessageBox.h"
#include "app/dialogs/media/DlgName.h"
#include "app/dialogs/media/DlgSelGroup.h"
#include "app/model/servers/IConfigerGroupMan.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"

void AppendLocalGroup(CWnd* owner) {
    CDlgName dialog(owner);
    dialog.m_title = GetLangText(IDS_NEWGROUP);
    dialog.m_label = GetLangText(IDS_GROUPNAME);
    dialog.m_name = L"Group";
    INT_PTR result = 0;
    IConfigerGroupMan* groups = GetConfigerGroupMan();
    if (DoModalDialog(&dialog, &result) && result == IDOK && groups != nullptr)
        groups->AppendGroup(dialog.m_name);
}

void RenameLocalGroup(CWnd* owner, CCameraTreeCore& tree) {
    const uint32_t group = tree.GetSelectedLocalGroup();
    ICameraKernelListMan* list = GetCameraKernelListMan();
    // A group of 0 counts as no selection, and without the list there would be no current name to
    // put into the dialog.
    if (group == 0 || list == nullptr)
        return;
    CDlgName dialog(owner);
    dialog.m_title = GetLangText(IDS_RENAMEGROUP);
    dialog.m_label = GetLangText(IDS_GROUPNAME);
    dialog.m_name = list->GetLocalGroupName(group);
    INT_PTR result = 0;
    IConfigerGroupMan* groups = GetConfigerGroupMan();
    if (DoModalDialog(&dialog, &result) && result == IDOK && groups != nullptr)
        groups->RenameGroup(static_cast<int>(group), dialog.m_name);
}

void RemoveLocalGroup(CWnd* owner, CCameraTreeCore& tree) {
    const uint32_t group = tree.GetSelectedLocalGroup();
    if (group == 0)
        return;
    CDlgMessageBox box(GetLangText(IDS_DELGROUP_CHECK), GetLangText(IDS_DELGROUP), TRUE, owner);
    INT_PTR result = 0;
    IConfigerGroupMan* groups = GetConfigerGroupMan();
    if (DoModalDialog(&box, &result) && result == IDOK && groups != nullptr)
        groups->RemoveGroup(static_cast<int>(group));
}

void MoveCameraToLocalGroup(CWnd* owner, CCameraTreeCore& tree) {
    const uint32_t camera = tree.GetSelectedCamera();
    // Cameras that do not belong to the local server are refused before any dialog opens.
    if (camera == 0 || !IsCameraOfLocalServer(camera))
        return;
    CDlgSelGroup dialog(owner);
    INT_PTR result = 0;
    IConfigerGroupMan* groups = GetConfigerGroupMan();
    ICameraKernelMan* cameras = GetCameraKernelMan();
    // The camera was read before the modal loop ran, so it is looked up in the tree again and the
    // move is dropped if it has gone meanwhile.
    if (DoModalDialog(&dialog, &result) && result == IDOK && tree.FindCameraItem(camera) != nullptr &&
        groups != nullptr && cameras != nullptr)
        groups->SetCameraGroup(static_cast<int>(cameras->GetCameraID(camera)),
                               static_cast<int>(dialog.m_group));
}
