#pragma once
// Where the popups get the stored-recording managers they own; tests put fakes in their place.
#include <string>
#include <vector>

#include "media/record/IBinAVIConvertManage.h"
#include "media/record/IBinSearchManage.h"

struct RecordManagerFactory {
    RecordMan::IBinSearchManage* (*createSearch)() = &RecordMan::CreateBinSearchManage;
    bool (*releaseSearch)(RecordMan::IBinSearchManage*) = &RecordMan::ReleaseBinSearchManage;
    RecordMan::IBinAVIConvertManage* (*createConvert)() = &RecordMan::CreateBinAVIConvertManage;
    bool (*releaseConvert)(RecordMan::IBinAVIConvertManage*) = &RecordMan::ReleaseBinAVIConvertManage;
};

RecordManagerFactory& RecordManagers();

class CTreeCtrl;
// Replaces the tree's items by one root item per camera found (its stored name, or the unknown
// camera's text), item data the camera; the first is selected when nothing is.
void FillRecordedCameras(CTreeCtrl& tree, RecordMan::IBinSearchManage* search, const uint32_t* cameras,
                         int count);

// What a tree of recorded cameras shows when a search found none: where it looked.
std::wstring NoRecordingsText(const std::vector<std::wstring>& folders);
