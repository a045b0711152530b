/*
 * Reads the type file once in the constructor and answers name lookups from the map it fills. A
 * line "1A==Dome" stores "Dome" under key 26.
 */
#include "app/model/servers/CameraTypeMan.h"

#include <sstream>

#include "app/util/FileContent.h"
#include "base/PathUtil.h"
#include "base/TextConv.h"

namespace {

constexpr char kSeparator[] = "==";

// The key as a hexadecimal stream reads it: blanks first, then digits up to the first other
// character; 0 when no digit can be read.
uint32_t ReadHexKey(const std::string& text) {
    std::istringstream in(text);
    uint32_t key = 0;
    // A number above 32 bits also fails here and gives 0, instead of the largest value the stream
    // leaves in key.
    if (!(in >> std::hex >> key))
        return 0;
    return key;
}

}  // namespace

CCameraTypeMan::CCameraTypeMan() : CCameraTypeMan(ProgramConfigFolders()) {}

CCameraTypeMan::CCameraTypeMan(const std::wstring& programFolder)
    : CCameraTypeMan(ConfigFoldersBeside(programFolder)) {}

CCameraTypeMan::CCameraTypeMan(const ConfigFolders& folders) {
    const std::string content = ReadFileToString(folders.FileToRead(L"CameraType.ini"));
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        // The last line may lack a newline; start then moves past the end and the loop stops.
        if (end == std::string::npos)
            end = content.size();
        const std::string line = content.substr(start, end - start);
        start = end + 1;
        const size_t separator = line.find(kSeparator);
        // The first "==" splits the line, so "1A==A==B" is named "A==B".
        if (separator == std::string::npos || separator == 0 || separator + 2 == line.size())
            continue;
        std::string name = line.substr(separator + 2);
        while (!name.empty() && (name.back() == '\r' || name.back() == '\n'))
            name.pop_back();
        const uint32_t key = ReadHexKey(line.substr(0, separator));
        // 0 marks an unreadable key, so it cannot name a type.
        if (key != 0)
            m_names.emplace(key, AnsiToWide(name));  // the first line of a key wins
    }
}

std::wstring CCameraTypeMan::GetCameraTypeName(int type) {
    // A negative type is looked up by its 32-bit pattern: -1 matches the key FFFFFFFF.
    const auto it = m_names.find(static_cast<uint32_t>(type));
    return it == m_names.end() ? std::wstring() : it->second;
}
