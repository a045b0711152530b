#pragma once
// Display names of camera types from "CameraType.ini" in the configuration folder, read once.
#include <cstdint>
#include <map>
#include <string>

#include "app/config/RegisterMan.h"
#include "app/model/servers/ICameraTypeMan.h"

class CCameraTypeMan : public ICameraTypeMan, public ISingletonBase {
public:
    CCameraTypeMan();
    // The file of that program folder, for tests.
    explicit CCameraTypeMan(const std::wstring& programFolder);

    std::wstring GetCameraTypeName(int type) override;

private:
    std::map<uint32_t, std::wstring> m_names;
};
