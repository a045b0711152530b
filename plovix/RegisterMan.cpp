/*
 * Loads the control's folders and snapshot type once in the constructor and from then on answers
 * reads from memory, while the setters write through to the registry. Getters and setters of these
 * values hold one mutex, because callers share the single object from GetRegisterMan. In protected
 * mode the constructor returns before it opens the registry, and the setters keep away from it
 * too.
 */
#include "plovix/RegisterMan.h"

#include "app/config/ZelkRegister.h"
#include "base/PathUtil.h"
#include "platform/registry.h"

namespace plovix {

namespace {

const wchar_t kKey[] = L"Software\\Zelk\\Plovix";

zelk::CZelkRegister Settings() {
    return zelk::CZelkRegister(HKEY_LOCAL_MACHINE, kKey);
}

// The stored folder, else the sub folder on drive D:, else on C:, else empty; written back.
std::wstring ReadFolder(const wchar_t* valueName, const wchar_t* subFolder) {
    std::wstring folder;
    zelk::CZelkRegister settings = Settings();
    // An empty stored string counts as missing, so if neither drive existed last time, both are
    // probed again at the next start.
    if (!settings.ReadString(valueName, folder) || folder.empty()) {
        folder.clear();
        for (const wchar_t* drive : {L"D:\\", L"C:\\"}) {
            if (DirExistsW(drive)) {
                folder = std::wstring(drive) + subFolder;
                break;
            }
        }
        settings.WriteString(valueName, folder);
    }
    return folder;
}

}  // namespace

CRegisterMan::CRegisterMan(bool protectedMode) : protected_(protectedMode), tempFolder_(GetTempDirW()) {
    if (protected_) {
        snapshotPath_ = tempFolder_ + L"\\Plovix\\Snapshot";
        recordPath_ = tempFolder_ + L"\\Plovix\\Record";
        return;
    }
    snapshotPath_ = ReadFolder(L"SNAPPATH", L"Plovix\\Snapshot");
    recordPath_ = ReadFolder(L"RECPATH", L"Plovix\\Record");
    int type = 0;
    // A missing value or one outside the range, say 5, leaves the member's default 2 in place,
    // which is then written back.
    if (Settings().ReadDword(L"SNAPTYPE", type) && (type == 1 || type == 2)) {
        snapshotType_ = type;
    } else {
        Settings().WriteDword(L"SNAPTYPE", snapshotType_);
    }
}

bool CRegisterMan::CanSetRecordPath() {
    return !protected_;
}

bool CRegisterMan::CanSetSnapshotPath() {
    return !protected_;
}

bool CRegisterMan::SetPath(std::wstring& stored, const wchar_t* valueName, LPCWSTR path) {
    std::lock_guard<std::mutex> guard(lock_);
    if (protected_ || !path) {
        return false;
    }
    // An unchanged path is a success without a registry write.
    if (stored == path) {
        return true;
    }
    stored = path;
    return Settings().WriteString(valueName, stored);
}

bool CRegisterMan::SetRecordPath(LPCWSTR path) {
    return SetPath(recordPath_, L"RECPATH", path);
}

bool CRegisterMan::SetSnapshotPath(LPCWSTR path) {
    return SetPath(snapshotPath_, L"SNAPPATH", path);
}

std::wstring CRegisterMan::GetRecordPath() {
    std::lock_guard<std::mutex> guard(lock_);
    return recordPath_;
}

std::wstring CRegisterMan::GetSnapshotPath() {
    std::lock_guard<std::mutex> guard(lock_);
    return snapshotPath_;
}

std::wstring CRegisterMan::GetTempFolder() {
    std::lock_guard<std::mutex> guard(lock_);
    return tempFolder_;
}

bool CRegisterMan::SetSnapshotType(int type) {
    std::lock_guard<std::mutex> guard(lock_);
    snapshotType_ = type == 1 ? 1 : 2;
    // The short circuit keeps protected mode off the registry and still answers true, as the type
    // is held in memory.
    return protected_ || Settings().WriteDword(L"SNAPTYPE", snapshotType_);
}

int CRegisterMan::GetSnapshotType() {
    std::lock_guard<std::mutex> guard(lock_);
    return snapshotType_;
}

IRegisterMan* GetRegisterMan() {
    // The first call builds the object, and thereby does the registry reads, once even if threads
    // race for it.
    static CRegisterMan manager(false);
    return &manager;
}

}  // namespace plovix
