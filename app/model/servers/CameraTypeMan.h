#pragma once
// Display names of camera types from "CameraType.ini" in the configuration folder, read once.
#include <cstdint>
#include <map>
#include <string>

#include "app/config/ConfigFolder.h"
#include "app/config/RegisterMan.h"
#include "app/model/servers/ICameraTypeMan.h"

class CCameraTypeMan : public ICameraTypeMan, public ISingletonBase {
public:
    CCameraTypeMan();
    // The file of that program folder, for tests.
    // A program folder with its configuration beside it (tests, tools).
    explicit CCameraTypeMan(const std::wstring& programFolder);
    explicit CCameraTypeMan(const ConfigFolders& folders);

    std::wstring GetCameraTypeName(int type) override;

private:
    std::map<uint32_t, std::wstring> m_names;
};
