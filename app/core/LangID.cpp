/*
 * Settles two process-wide language ids, the current one and the fallback, kept in file-scope
 * variables. InitLanguageIDs has to run first, since both getters answer 0 before it.
 * CorrectLanguageIDs then hands the variables themselves to a callback, so what it writes is what
 * the getters answer afterwards.
 */
#include "app/core/LangID.h"

#include <climits>
#include <cstdint>

#include "app/config/ConfigFolder.h"
#include "app/core/TelvaneApp.h"
#include "app/skin/LangIDFile.h"
#include "platform/codepage.h"

namespace {

constexpr int kFallbackLangID = 1033;
constexpr wchar_t kLangIDFile[] = L"LangID.ini";

int g_langID = 0;
bool g_langIDFromCmdLine = false;
int g_defaultLangID = 0;

}  // namespace

// The user's choice; an installed file gives the language of a fresh user.
int ReadLangIDFile() {
    uint32_t id = 0;
    const std::wstring file = ProgramConfigFolders().FileToRead(kLangIDFile);
    // An id above INT_MAX would not fit the int result, so it counts as no choice, like a file
    // that fails to load.
    if (!LoadLangIDW(file.c_str(), &id) || id > static_cast<uint32_t>(INT_MAX))
        return 0;
    return static_cast<int>(id);
}

bool WriteLangIDFile(int langID) {
    const ConfigFolders folders = ProgramConfigFolders();
    return MakePrivateFolder(folders.user) &&
           SaveLangIDW((folders.user + L"/" + kLangIDFile).c_str(), static_cast<uint32_t>(langID));
}

int InitLanguageIDs() {
    g_langID = GetCmdLineLangID();
    // Noted before the other sources fill the id: at this point 0 still means that the command
    // line gave none.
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
