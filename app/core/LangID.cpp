#include "app/core/LangID.h"

#include <climits>
#include <cstdint>

#include "app/core/TelvaneApp.h"
#include "app/skin/LangIDFile.h"
#include "base/PathUtil.h"
#include "platform/codepage.h"

namespace {

constexpr int kFallbackLangID = 1033;
constexpr wchar_t kLangIDFile[] = L"/Optivra-11Cfg/LangID.ini";

int g_langID = 0;
bool g_langIDFromCmdLine = false;
int g_defaultLangID = 0;

std::wstring LangIDFilePath() {
    return GetModuleDirW() + kLangIDFile;
}

}  // namespace

int ReadLangIDFile() {
    uint32_t id = 0;
    if (!LoadLangIDW(LangIDFilePath().c_str(), &id) || id > static_cast<uint32_t>(INT_MAX))
        return 0;
    return static_cast<int>(id);
}

bool WriteLangIDFile(int langID) {
    return SaveLangIDW(LangIDFilePath().c_str(), static_cast<uint32_t>(langID));
}

int InitLanguageIDs() {
    g_langID = GetCmdLineLangID();
    g_langIDFromCmdLine = g_langID != 0;
    if (g_langID == 0)
        g_langID = ReadLangIDFile();
    if (g_langID == 0)
        g_langID = GetSystemDefaultLangID();
    g_defaultLangID = kFallbackLangID;
    return g_langID;
}

int GetLangID() {
    return g_langID;
}

bool IsLangIDFromCmdLine() {
    return g_langIDFromCmdLine;
}

int GetDefaultLangID() {
    return g_defaultLangID;
}

void CorrectLanguageIDs(const std::function<void(int& current, int& fallback)>& correct) {
    correct(g_langID, g_defaultLangID);
}
