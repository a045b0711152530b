#pragma once
// The object behind a file handle, shared by the file calls and the serial-port calls: both read
// through ReadFile and close through CloseHandle.
#include <unistd.h>

#include "platform/internal/waitable.h"

namespace zplat::detail {

struct FileObject : Waitable {
    FileObject(int descriptor, bool isComm)
        : Waitable(HandleKind::File, true), fd(descriptor), comm(isComm) {}
    ~FileObject() override { close(fd); }
    const int fd;
    const bool comm;  // a serial port: reads never block
};

// Holds the open file behind a handle for the length of a call; Get() is null for anything else.
class FileRef {
public:
    explicit FileRef(HANDLE handle);
    ~FileRef();
    FileRef(const FileRef&) = delete;
    FileRef& operator=(const FileRef&) = delete;
    FileObject* Get() const { return m_object; }

private:
    FileObject* m_object = nullptr;
};

// "COMn" (also "\\.\COMn") names serial port n, n from 0 to 255.
bool CommPortNumber(LPCWSTR path, int* number);
// Opens serial port n; INVALID_HANDLE_VALUE with the last error set on failure.
HANDLE OpenCommPort(int number, DWORD access, DWORD shareMode);

}  // namespace zplat::detail
