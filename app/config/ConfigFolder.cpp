/*
 * Names the user and installed configuration folders and picks between them file by file when
 * reading.
 */
#include "app/config/ConfigFolder.h"

#include <sys/stat.h>

#include "base/PathUtil.h"
#include "base/TextConv.h"
#include "platform/fileapi.h"

namespace {

const wchar_t kFolderName[] = L"Optivra-11Cfg";

}  // namespace

std::wstring ConfigFolders::FileToRead(const std::wstring& name) const {
    const std::wstring own = user + L"/" + name;
    // Checked on each call, so a user's copy made later is picked up by the next call.
    return FileExistsW(own) ? own : installed + L"/" + name;
}

ConfigFolders ProgramConfigFolders() {
    return {Utf8ToWide(zplat::StateFolder()) + L"/" + kFolderName, GetModuleDirW() + L"/" + kFolderName};
}

ConfigFolders ConfigFoldersBeside(const std::wstring& programFolder) {
    return {programFolder + L"/../" + kFolderName, programFolder + L"/./" + kFolderName};
}

bool MakePrivateFolder(const std::wstring& folder) {
    // Must be asked before creation, since afterwards a new folder looks like an old one.
    const bool existed = DirExistsW(folder);
    if (!CreateDirTreeW(folder))
        return false;
    if (!existed)
        ::chmod(NativePathW(folder).c_str(), 0700);
    return true;
}
