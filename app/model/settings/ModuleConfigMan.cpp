#include "app/model/settings/ModuleConfigMan.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "base/PathUtil.h"
#include "base/TextConv.h"
#include "platform/inifile.h"

namespace {

constexpr int kModuleConfigLayoutSizes[] = {1, 4, 6, 8, 9, 16, 20, 24, 25, 28, 36, 49, 64};

bool IsLayoutSize(int n) {
    return std::find(std::begin(kModuleConfigLayoutSizes), std::end(kModuleConfigLayoutSizes), n) !=
           std::end(kModuleConfigLayoutSizes);
}

}  // namespace

CModuleConfigMan::CModuleConfigMan() : CModuleConfigMan(ProgramConfigFolders()) {}

CModuleConfigMan::CModuleConfigMan(const std::wstring& programFolder)
    : CModuleConfigMan(ConfigFoldersBeside(programFolder)) {}

CModuleConfigMan::CModuleConfigMan(const ConfigFolders& folders)
    : m_path(folders.FileToRead(L"ModuleCfg.ini")) {
    // Each key in table order: an empty value leaves the field as it was; otherwise its number
    // (read as atoi reads it) decides.
    const auto read = [this](const wchar_t* key, const wchar_t* fallback, auto apply) {
        wchar_t buffer[260] = {};
        GetPrivateProfileStringW(L"Module", key, fallback, buffer, 260, m_path.c_str());
        if (buffer[0] != L'\0')
            apply(std::atoi(WideToAnsi(buffer).c_str()));
    };
    read(L"ImageUpdate", L"1", [this](int n) { m_imageUpdate = n != 0; });
    read(L"CameraReboot", L"1", [this](int n) { m_cameraReboot = n != 0; });
    read(L"RTLayout", L"0", [this](int n) { m_rtLayout = IsLayoutSize(n) ? n : m_rtLayout; });
    read(L"PBTeleLayout", L"0", [this](int n) { m_pbTeleLayout = IsLayoutSize(n) ? n : m_pbTeleLayout; });
    read(L"PBLocaLayout", L"0", [this](int n) { m_pbLocalLayout = IsLayoutSize(n) ? n : m_pbLocalLayout; });
    read(L"VideoFull", L"0", [this](int n) { m_videoFull = n == 1 ? 1 : 0; });
}

// Compared as unsigned, so a negative count is never under the cap.
bool CModuleConfigMan::Allowed(int layout, int cap) {
    return static_cast<unsigned>(layout) <= static_cast<unsigned>(cap) && IsLayoutSize(layout);
}
