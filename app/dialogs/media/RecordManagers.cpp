/*
 * Holds the one shared table of functions that create and release recording managers, and turns
 * search results into tree items or a message.
 */
#include "app/dialogs/media/RecordManagers.h"

#include "app/text/LangText.h"
#include "platform/ui/treectrl.h"

RecordManagerFactory& RecordManagers() {
    // Made on the first call and handed out by reference, so a function replaced in it holds for
    // later callers too.
    static RecordManagerFactory factory;
    return factory;
}

void FillRecordedCameras(CTreeCtrl& tree, RecordMan::IBinSearchManage* search, const uint32_t* cameras,
                         int count) {
    tree.DeleteAllItems();
    for (int i = 0; i < count; ++i) {
        const wchar_t* name = search ? search->GetCameraName(cameras[i]) : nullptr;
        const std::wstring text = name && *name ? std::wstring(name) : GetLangText(L"IDS_CAMERANAME_UNKNOWN");
        const HTREEITEM item = tree.InsertItem(text.c_str(), TVI_ROOT, TVI_LAST);
        tree.SetItemData(item, cameras[i]);
        if (!tree.GetSelectedItem()) {
            tree.SelectItem(item);
        }
    }
}

std::wstring NoRecordingsText(const std::vector<std::wstring>& folders) {
    std::wstring text = GetLangText(L"IDS_MEDIASTATE_PBDOWNNODATA");
    // Folders A and B append ": A; B"; an empty list leaves the message alone.
    for (size_t i = 0; i < folders.size(); ++i)
        text += (i == 0 ? L": " : L"; ") + folders[i];
    return text;
}
