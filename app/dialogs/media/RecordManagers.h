#pragma once
// Where the popups get the stored-recording managers they own; tests put fakes in their place.
#include "media/record/IBinAVIConvertManage.h"
#include "media/record/IBinSearchManage.h"

struct RecordManagerFactory {
    RecordMan::IBinSearchManage* (*createSearch)() = &RecordMan::CreateBinSearchManage;
    bool (*releaseSearch)(RecordMan::IBinSearchManage*) = &RecordMan::ReleaseBinSearchManage;
    RecordMan::IBinAVIConvertManage* (*createConvert)() = &RecordMan::CreateBinAVIConvertManage;
    bool (*releaseConvert)(RecordMan::IBinAVIConvertManage*) = &RecordMan::ReleaseBinAVIConvertManage;
};

RecordManagerFactory& RecordManagers();
