#pragma once
// The control's own settings: the folders for recordings and snapshots and the snapshot save type,
// kept under HKEY_LOCAL_MACHINE "Software\Zelk\Plovix" (RECPATH, SNAPPATH, SNAPTYPE). In protected
// mode the registry is left alone and fixed folders below the temporary folder are used.
#include <mutex>
#include <string>

#include "platform/wintypes.h"

namespace plovix {

class IRegisterMan {
public:
    virtual bool CanSetRecordPath() = 0;
    // False when protected or for null; a changed folder is written, and the write's result is the
    // answer.
    virtual bool SetRecordPath(LPCWSTR path) = 0;
    virtual std::wstring GetRecordPath() = 0;
    virtual bool CanSetSnapshotPath() = 0;
    virtual bool SetSnapshotPath(LPCWSTR path) = 0;
    virtual std::wstring GetSnapshotPath() = 0;
    virtual std::wstring GetTempFolder() = 0;
    // Any value other than 1 becomes 2. Written when not protected (the answer is the write's).
    virtual bool SetSnapshotType(int type) = 0;
    virtual int GetSnapshotType() = 0;

protected:
    ~IRegisterMan() = default;
};

class CRegisterMan final : public IRegisterMan {
public:
    // Reads the settings, filling in and writing the defaults (see the file comment).
    explicit CRegisterMan(bool protectedMode);

    bool CanSetRecordPath() override;
    bool SetRecordPath(LPCWSTR path) override;
    std::wstring GetRecordPath() override;
    bool CanSetSnapshotPath() override;
    bool SetSnapshotPath(LPCWSTR path) override;
    std::wstring GetSnapshotPath() override;
    std::wstring GetTempFolder() override;
    bool SetSnapshotType(int type) override;
    int GetSnapshotType() override;

private:
    bool SetPath(std::wstring& stored, const wchar_t* valueName, LPCWSTR path);

    std::mutex lock_;
    const bool protected_;
    std::wstring tempFolder_;
    std::wstring recordPath_;
    std::wstring snapshotPath_;
    int snapshotType_ = 2;
};

// The process-wide settings, made on first use. No browser here runs in a protected mode, so the
// registry is always used.
IRegisterMan* GetRegisterMan();

}  // namespace plovix
