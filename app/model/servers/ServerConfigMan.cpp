/*
 * Finds the list file for directory servers and the one for image servers, opens it through a
 * ResConfigMan reader and answers lookups by index, name or URL from that reader. Both classes
 * work alike: the constructor resolves one path with ChooseConfigListPath and holds the reader
 * made from it until the destructor gives it back. A null reader is allowed, and lookups then give
 * an empty string or 0.
 */
#include "app/model/servers/ServerConfigMan.h"

#include "base/TextConv.h"
#include "app/config/LangConfigMan.h"
#include "app/core/LangID.h"
#include "base/PathUtil.h"

namespace {

// Folds negative indexes into the single value 0xFFFFFFFF, where a plain cast would turn -5 into
// 0xFFFFFFFB. Values from 0 up pass through unchanged.
unsigned Index(int index) {
    return index < 0 ? ~0u : static_cast<unsigned>(index);
}

}  // namespace

std::wstring ChooseConfigListPath(const std::wstring& programFolder, const wchar_t* folder,
                                  const wchar_t* indexFile, const wchar_t* fallback) {
    const std::wstring dir = programFolder + folder;
    std::wstring path;
    if (ResConfigMan::ILangConfigMan* languages =
            ResConfigMan::CreateLangConfigMan((dir + L"/" + indexFile).c_str())) {
        const int current = GetLangID(), standard = GetDefaultLangID();
        // The low ten bits of a Windows language ID are the primary language, so 0x0C07 is tried
        // first and then 0x07, which lets a regional variant use the file of its main language.
        for (int id : {current, current & 0x3FF, standard, standard & 0x3FF}) {
            const wchar_t* name = languages->GetLanguageFile(id);
            // An index entry counts only if its file is there, so a listed but absent file lets
            // the next ID have its turn.
            if (name != nullptr && FileExistsW(dir + L"/" + name)) {
                path = dir + L"/" + name;
                break;
            }
        }
        // The path already holds its own copy of the file name, so nothing points into the
        // language list once it is destroyed.
        ResConfigMan::DestroyLangConfigMan(languages);
    }
    // The fallback is joined to the program folder, not to dir, and is returned without a check
    // that it exists.
    return path.empty() ? programFolder + fallback : path;
}

CServerConfigMan::CServerConfigMan() : CServerConfigMan(GetModuleDirW()) {}

// The path is a temporary string that lives until the create call has returned, so its c_str() is
// valid for that call but must not be kept after it.
CServerConfigMan::CServerConfigMan(const std::wstring& programFolder)
    : m_reader(ResConfigMan::CreateServerConfigMan(
          ChooseConfigListPath(programFolder, L"/./DServer", L"DServer.xml", L"/../DServer.ini").c_str())) {}

CServerConfigMan::~CServerConfigMan() {
    if (m_reader != nullptr)
        ResConfigMan::DestroyServerConfigMan(m_reader);
}

std::wstring CServerConfigMan::GetServerConfigName(int index) {
    return m_reader == nullptr ? std::wstring() : WideToWide(m_reader->GetNameAt(Index(index)));
}
std::wstring CServerConfigMan::GetServerConfigNameByUrl(const std::wstring& url) {
    return m_reader == nullptr ? std::wstring() : WideToWide(m_reader->GetNameByUrl(url.c_str()));
}
std::wstring CServerConfigMan::GetServerConfigUrl(int index) {
    return m_reader == nullptr ? std::wstring() : WideToWide(m_reader->GetUrlAt(Index(index)));
}
std::wstring CServerConfigMan::GetServerConfigUrlByName(const std::wstring& name) {
    return m_reader == nullptr ? std::wstring() : WideToWide(m_reader->GetUrlByName(name.c_str()));
}
int CServerConfigMan::GetServerConfigPort(const std::wstring& url) {
    return m_reader == nullptr ? 0 : m_reader->GetPortByUrl(url.c_str());
}
int CServerConfigMan::GetServerConfigCount() {
    return m_reader == nullptr ? 0 : static_cast<int>(m_reader->GetCount());
}

CImageServerConfigMan::CImageServerConfigMan() : CImageServerConfigMan(GetModuleDirW()) {}

CImageServerConfigMan::CImageServerConfigMan(const std::wstring& programFolder)
    : m_reader(ResConfigMan::CreateImageServerConfigMan(
          ChooseConfigListPath(programFolder, L"/./ImageServer", L"ImageServer.xml", L"/../ImageServer.ini")
              .c_str())) {}

// The reader goes back to the destroy function that matches its create function; copying is
// deleted, so no second object can release it again.
CImageServerConfigMan::~CImageServerConfigMan() {
    if (m_reader != nullptr)
        ResConfigMan::DestroyImageServerConfigMan(m_reader);
}

std::wstring CImageServerConfigMan::GetImageServerConfigName(int index) {
    return m_reader == nullptr ? std::wstring() : WideToWide(m_reader->GetNameAt(Index(index)));
}
std::wstring CImageServerConfigMan::GetImageServerConfigNameByUrl(const std::wstring& url) {
    return m_reader == nullptr ? std::wstring() : WideToWide(m_reader->GetNameByUrl(url.c_str()));
}
std::wstring CImageServerConfigMan::GetImageServerConfigUrl(int index) {
    return m_reader == nullptr ? std::wstring() : WideToWide(m_reader->GetUrlAt(Index(index)));
}
std::wstring CImageServerConfigMan::GetImageServerConfigUrlByName(const std::wstring& name) {
    return m_reader == nullptr ? std::wstring() : WideToWide(m_reader->GetUrlByName(name.c_str()));
}
int CImageServerConfigMan::GetImageServerConfigPort(const std::wstring& url) {
    return m_reader == nullptr ? 0 : m_reader->GetPortByUrl(url.c_str());
}
std::wstring CImageServerConfigMan::GetImageServerConfigUser(const std::wstring& url) {
    return m_reader == nullptr ? std::wstring() : WideToWide(m_reader->GetUserByUrl(url.c_str()));
}
std::wstring CImageServerConfigMan::GetImageServerConfigImage(const std::wstring& url) {
    return m_reader == nullptr ? std::wstring() : WideToWide(m_reader->GetImageByUrl(url.c_str()));
}
int CImageServerConfigMan::GetImageServerConfigCount() {
    return m_reader == nullptr ? 0 : static_cast<int>(m_reader->GetCount());
}
