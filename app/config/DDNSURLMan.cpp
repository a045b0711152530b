/*
 * Looks up one address line in an ini file and hands it out on request. All constructors end in
 * the one that takes the folders, where the file is read; later changes to it are not seen.
 */
#include "app/config/DDNSURLMan.h"

#include "app/util/FileContent.h"
#include "base/PathUtil.h"
#include "base/TextConv.h"

namespace {
const char kPrefix[] = "DDNSURL=";
// Leaves out the terminating zero, which the file does not contain.
constexpr size_t kPrefixLength = sizeof kPrefix - 1;
}  // namespace

CDDNSURLMan::CDDNSURLMan() : CDDNSURLMan(ProgramConfigFolders()) {}

CDDNSURLMan::CDDNSURLMan(const std::wstring& programFolder)
    : CDDNSURLMan(ConfigFoldersBeside(programFolder)) {}

CDDNSURLMan::CDDNSURLMan(const ConfigFolders& folders) {
    const std::string content = ReadFileToString(folders.FileToRead(L"DDNSURL.ini"));
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) {
            end = content.size();
        }
        // Lines split at LF only: a CR before it stays part of the address.
        if (end - start >= kPrefixLength && content.compare(start, kPrefixLength, kPrefix) == 0) {
            m_found = true;
            m_url = AnsiToWide(content.substr(start + kPrefixLength, end - start - kPrefixLength));
            // The first matching line decides, even if its address is empty; GetDDNSURL then
            // returns true with empty text.
            break;
        }
        start = end + 1;
    }
}

bool CDDNSURLMan::GetDDNSURL(std::wstring& url) {
    if (!m_found) {
        return false;
    }
    url = m_url;
    return true;
}
