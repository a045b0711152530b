#include "app/core/WindowCommands.h"

#include <cstdlib>
#include <string>

#include "app/util/PathUtil.h"
#include "platform/codepage.h"

namespace {

constexpr int kPresetLayoutCommandBase = 32860;
constexpr int kPresetLayoutCount = 32;

}  // namespace

int GetPresetLayoutIndexFromCommand(int command) {
    const int index = command - kPresetLayoutCommandBase;
    return index >= 1 && index <= kPresetLayoutCount ? index : 0;
}

std::wstring MakeSnapshotFilePath(const std::wstring& name) {
    // mkdtemp makes the folder with mode 0700; a failure is tried again on the next snapshot.
    static std::wstring folder;
    if (folder.empty()) {
        std::string pattern =
            NativePathW(RemoveTrailingBackslashW(GetTempDirW()) + L"/optivra-snapshots-XXXXXX");
        if (mkdtemp(pattern.data()) != nullptr)
            folder = zplat::Utf8ToWide(pattern);
    }
    return folder.empty() ? std::wstring() : folder + L"/" + name;
}
