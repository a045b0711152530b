#pragma once
// Local playback: recordings that the storage library keeps in local folders, browsed by camera
// and played through one root.
#include "media/record/IPBLocalCameraManage.h"
#include "media/record/IPBLocalMediaManage.h"

namespace PBLocalMan {

class IPBLocalManage {
public:
    // Closes and removes every camera, then searches the new folders' cameras.
    virtual bool SetLocalPath(const wchar_t* const* folders, int count) = 0;
    virtual bool SearchCamera() = 0;
    virtual IPBLocalCameraManage* GetCameraManage() = 0;
    virtual IPBLocalMediaManage* GetMediaManage() = 0;
    virtual ~IPBLocalManage() = default;
};

IPBLocalManage* CreatePBLocalManage();
bool ReleasePBLocalManage(IPBLocalManage* manage);

}  // namespace PBLocalMan
