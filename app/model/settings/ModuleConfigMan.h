#pragma once
// Module switches read once from the configuration folder's "ModuleCfg.ini", section "Module".
#include <string>

#include "app/config/ConfigFolder.h"
#include "app/config/RegisterMan.h"
#include "app/model/settings/IModuleConfigMan.h"

class CModuleConfigMan : public ISingletonBase, public IModuleConfigMan {
public:
    CModuleConfigMan();
    // The file of that program folder, for tests.
    // A program folder with its configuration beside it (tests, tools).
    explicit CModuleConfigMan(const std::wstring& programFolder);
    explicit CModuleConfigMan(const ConfigFolders& folders);

    bool GetImageUpdate() override { return m_imageUpdate; }
    bool GetCameraReboot() override { return m_cameraReboot; }
    bool IsRTLayoutAllowed(int layout) override { return Allowed(layout, m_rtLayout); }
    bool IsPBTeleLayoutAllowed(int layout) override { return Allowed(layout, m_pbTeleLayout); }
    bool IsPBLocalLayoutAllowed(int layout) override { return Allowed(layout, m_pbLocalLayout); }
    int GetVideoFull() override { return m_videoFull; }

private:
    static bool Allowed(int layout, int cap);

    std::wstring m_path;
    bool m_imageUpdate = false;
    bool m_cameraReboot = false;
    int m_rtLayout = 64;
    int m_pbTeleLayout = 16;
    int m_pbLocalLayout = 16;
    int m_videoFull = 0;
};
