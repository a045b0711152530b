/*
 * Maps the Win32 serial calls onto termios and ioctl. A COM name becomes a number, then a device
 * path through a mutex-guarded table of overrides, then a raw-mode descriptor wrapped in a
 * FileObject handle. The state calls resolve that handle through PortFd, which refuses handles
 * that are not serial ports. SetCommState edits the settings it has just read from the device, so
 * flags it does not manage survive. Failures are reported through the last error.
 */
#include "platform/serial.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cwctype>
#include <map>
#include <mutex>
#include <string>

#include "platform/internal/fileobject.h"
#include "platform/lasterror.h"
#include "platform/lasting.h"

namespace {

struct Speed {
    DWORD baud;
    speed_t code;
};

// termios speed codes are not the rates themselves, so both directions go through this table. A
// rate missing here is refused by SetCommState, and a code missing here reads back as BaudRate 0.
constexpr Speed kSpeeds[] = {{110, B110},       {300, B300},      {600, B600},       {1200, B1200},
                             {2400, B2400},     {4800, B4800},    {9600, B9600},     {19200, B19200},
                             {38400, B38400},   {57600, B57600},  {115200, B115200}, {230400, B230400},
                             {460800, B460800}, {921600, B921600}};

// Holds only the overrides; a number without an entry falls back to the computed path in
// CommDevicePath. Take the lock for every access to the map.
struct DeviceNames {
    std::mutex lock;
    std::map<int, std::string> named;
};

DeviceNames& Names() {
    static zplat::Lasting<DeviceNames> names;
    return *names;
}

BOOL SerialFail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// The open serial port behind a handle, or null with the last error set.
int PortFd(const zplat::detail::FileRef& ref) {
    // A file object without the comm flag is refused just like a handle that does not resolve.
    if (ref.Get() == nullptr || !ref.Get()->comm) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    return ref.Get()->fd;
}

// Errors of a modem-line request that only say the device has no such lines.
bool NoModemLines(int error) {
    return error == ENOTTY || error == EINVAL || error == ENOTSUP || error == EOPNOTSUPP || error == EIO;
}

}  // namespace

namespace zplat {

// Takes effect at the next open; a port already open keeps its descriptor.
void SetCommDevice(int number, const std::string& devicePath) {
    DeviceNames& names = Names();
    std::lock_guard<std::mutex> guard(names.lock);
    if (devicePath.empty()) {
        names.named.erase(number);
    } else {
        names.named[number] = devicePath;
    }
}

// COM1 gives /dev/ttyS0. A number below 1 without an override gives an empty string, which the
// callers treat as no such port.
std::string CommDevicePath(int number) {
    DeviceNames& names = Names();
    std::lock_guard<std::mutex> guard(names.lock);
    auto it = names.named.find(number);
    if (it != names.named.end()) {
        return it->second;
    }
    return number >= 1 ? "/dev/ttyS" + std::to_string(number - 1) : std::string();
}

bool CommPortPresent(int number) {
    const std::string device = CommDevicePath(number);
    if (device.empty()) {
        return false;
    }
    // O_NONBLOCK keeps the open from waiting for a carrier signal on the line.
    const int fd = open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    termios tio{};
    const bool serial = isatty(fd) && tcgetattr(fd, &tio) == 0;
    close(fd);
    return serial;
}

}  // namespace zplat

namespace zplat::detail {

// Accepts "COM" in any letter case plus one to three digits, so "\\.\com12" gives 12. The output
// is written only on success.
bool CommPortNumber(LPCWSTR path, int* number) {
    if (path == nullptr) {
        return false;
    }
    std::wstring name(path);
    if (name.rfind(L"\\\\.\\", 0) == 0) {
        name.erase(0, 4);
    }
    // Bounds the indexing below and keeps the number at 999 or less, so the sum cannot overflow.
    if (name.size() < 4 || name.size() > 6) {
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        if (std::towupper(static_cast<wint_t>(name[static_cast<size_t>(i)])) !=
            static_cast<wint_t>(L"COM"[i])) {
            return false;
        }
    }
    int value = 0;
    for (size_t i = 3; i < name.size(); ++i) {
        if (name[i] < L'0' || name[i] > L'9') {
            return false;
        }
        value = value * 10 + (name[i] - L'0');
    }
    if (value > 255) {
        return false;
    }
    *number = value;
    return true;
}

// Checks that the device is a terminal before changing anything on it, and closes the descriptor
// itself when that check fails.
HANDLE OpenCommPort(int number, DWORD access, DWORD shareMode) {
    const std::string device = zplat::CommDevicePath(number);
    if (device.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const bool read = (access & GENERIC_READ) != 0;
    const bool write = (access & GENERIC_WRITE) != 0;
    // With neither access bit set the port is opened for reading, so a handle wanted only for
    // queries still works.
    const int mode = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    const int fd = open(device.c_str(), mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // EBUSY is what a terminal in exclusive mode answers to a second open, hence the sharing
        // violation.
        SetLastError(errno == ENOENT   ? ERROR_FILE_NOT_FOUND
                     : errno == EBUSY  ? ERROR_SHARING_VIOLATION
                     : errno == EACCES ? ERROR_ACCESS_DENIED
                                       : ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    termios tio{};
    if (!isatty(fd) || tcgetattr(fd, &tio) != 0) {
        close(fd);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Exclusive mode acts on later opens of the device; its failure does not fail this open.
    if (shareMode == 0) {
        ioctl(fd, TIOCEXCL);
    }
    cfmakeraw(&tio);
    // CLOCAL makes the driver ignore the carrier line, and CREAD turns the receiver on.
    tio.c_cflag |= CLOCAL | CREAD;
    // Must follow cfmakeraw, which in glibc sets VMIN to 1.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    tcsetattr(fd, TCSANOW, &tio);
    SetLastError(ERROR_SUCCESS);
    return OpenHandle(new FileObject(fd, true));
}

}  // namespace zplat::detail

using zplat::detail::FileRef;

namespace {

// The port's descriptor and current settings for a state call; -1 with the last error set.
int PortSettings(const FileRef& ref, const DCB* dcb, termios& tio) {
    const int fd = PortFd(ref);
    if (fd < 0) {
        return -1;
    }
    if (dcb == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // Loads the present settings so that SetCommState can change them in place.
    if (tcgetattr(fd, &tio) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    return fd;
}

}  // namespace

BOOL GetCommState(HANDLE port, LPDCB dcb) {
    FileRef ref(port);
    termios tio{};
    if (PortSettings(ref, dcb, tio) < 0) {
        return FALSE;
    }
    *dcb = DCB{};
    dcb->DCBlength = sizeof(DCB);
    dcb->fBinary = 1;
    // Reading the input speed is enough for ports set up here, since SetCommState gives both
    // directions the same speed.
    const speed_t speed = cfgetispeed(&tio);
    for (const Speed& s : kSpeeds) {
        if (s.code == speed) {
            dcb->BaudRate = s.baud;
        }
    }
    switch (tio.c_cflag & CSIZE) {
        case CS5:
            dcb->ByteSize = 5;
            break;
        case CS6:
            dcb->ByteSize = 6;
            break;
        case CS7:
            dcb->ByteSize = 7;
            break;
        default:
            dcb->ByteSize = 8;
            break;
    }
    // PARODD means something only while PARENB is set, so PARENB is tested first.
    dcb->Parity = (tio.c_cflag & PARENB) == 0   ? NOPARITY
                  : (tio.c_cflag & PARODD) != 0 ? ODDPARITY
                                                : EVENPARITY;
    dcb->StopBits = (tio.c_cflag & CSTOPB) != 0 ? TWOSTOPBITS : ONESTOPBIT;
    dcb->fParity = (tio.c_iflag & INPCK) != 0;
    dcb->fOutX = (tio.c_iflag & IXON) != 0;
    dcb->fInX = (tio.c_iflag & IXOFF) != 0;
    dcb->XonChar = static_cast<char>(tio.c_cc[VSTART]);
    dcb->XoffChar = static_cast<char>(tio.c_cc[VSTOP]);
    // termios has one CRTSCTS flag for both directions. A DCB set with only fOutxCtsFlow therefore
    // reads back with the RTS handshake as well.
    dcb->fOutxCtsFlow = (tio.c_cflag & CRTSCTS) != 0;
    dcb->fRtsControl = (tio.c_cflag & CRTSCTS) != 0 ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    // A fixed answer; the DTR line is not queried.
    dcb->fDtrControl = DTR_CONTROL_ENABLE;
    return TRUE;
}

// Checks every field it may refuse before changing the settings copy, so a refused DCB never
// reaches the device.
BOOL SetCommState(HANDLE port, LPDCB dcb) {
    FileRef ref(port);
    termios tio{};
    const int fd = PortSettings(ref, dcb, tio);
    if (fd < 0) {
        return FALSE;
    }
    const Speed* speed = nullptr;
    for (const Speed& s : kSpeeds) {
        if (s.baud == dcb->BaudRate) {
            speed = &s;
        }
    }
    // Indexed by ByteSize minus 5, so 8 data bits pick entry 3, CS8. The range check below must
    // come before that lookup.
    static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    if (speed == nullptr || dcb->ByteSize < 5 || dcb->ByteSize > 8 || dcb->Parity > EVENPARITY ||
        (dcb->StopBits != ONESTOPBIT && dcb->StopBits != TWOSTOPBITS)) {
        return SerialFail(ERROR_INVALID_PARAMETER);
    }
    cfsetispeed(&tio, speed->code);
    cfsetospeed(&tio, speed->code);
    // The old size, parity, stop and handshake bits are cleared first; otherwise going from 8 to 7
    // data bits or from odd to even parity would leave stale bits.
    tio.c_cflag = (tio.c_cflag & ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS)) | kSizes[dcb->ByteSize - 5];
    if (dcb->Parity != NOPARITY) {
        tio.c_cflag |= PARENB | (dcb->Parity == ODDPARITY ? PARODD : 0);
    }
    if (dcb->StopBits == TWOSTOPBITS) {
        tio.c_cflag |= CSTOPB;
    }
    // Either direction asking for the handshake turns it on for both.
    if (dcb->fOutxCtsFlow || dcb->fRtsControl == RTS_CONTROL_HANDSHAKE) {
        tio.c_cflag |= CRTSCTS;
    }
    // IXANY is cleared and not offered back, so only the XON character resumes paused output.
    tio.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
    tio.c_iflag |= (dcb->fParity ? INPCK : 0) | (dcb->fOutX ? IXON : 0) | (dcb->fInX ? IXOFF : 0);
    tio.c_cc[VSTART] = static_cast<cc_t>(dcb->XonChar);
    tio.c_cc[VSTOP] = static_cast<cc_t>(dcb->XoffChar);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        return SerialFail(ERROR_INVALID_PARAMETER);
    }
    return TRUE;
}

BOOL SetCommTimeouts(HANDLE port, LPCOMMTIMEOUTS timeouts) {
    FileRef ref(port);
    if (PortFd(ref) < 0) {
        return FALSE;
    }
    // The handle is checked first, so a bad handle wins over a null structure when both are wrong.
    return timeouts != nullptr ? TRUE : SerialFail(ERROR_INVALID_PARAMETER);
}

BOOL SetCommMask(HANDLE port, DWORD) {
    FileRef ref(port);
    return PortFd(ref) >= 0;
}

BOOL SetupComm(HANDLE port, DWORD, DWORD) {
    FileRef ref(port);
    return PortFd(ref) >= 0;
}

BOOL PurgeComm(HANDLE port, DWORD flags) {
    FileRef ref(port);
    const int fd = PortFd(ref);
    if (fd < 0) {
        return FALSE;
    }
    const bool input = (flags & PURGE_RXCLEAR) != 0;
    const bool output = (flags & PURGE_TXCLEAR) != 0;
    // Both clear flags (0x000C) become a single TCIOFLUSH. Flags holding only abort bits skip the
    // flush and succeed.
    if ((input || output) && tcflush(fd, input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH) != 0) {
        return SerialFail(ERROR_INVALID_HANDLE);
    }
    return TRUE;
}

// TIOCMBIS and TIOCMBIC set or clear just the bits passed in, so changing DTR leaves RTS alone.
BOOL EscapeCommFunction(HANDLE port, DWORD function) {
    FileRef ref(port);
    const int fd = PortFd(ref);
    if (fd < 0) {
        return FALSE;
    }
    int lines = 0;
    unsigned long request = 0;
    switch (function) {
        case SETDTR:
            lines = TIOCM_DTR;
            request = TIOCMBIS;
            break;
        case CLRDTR:
            lines = TIOCM_DTR;
            request = TIOCMBIC;
            break;
        case SETRTS:
            lines = TIOCM_RTS;
            request = TIOCMBIS;
            break;
        case CLRRTS:
            lines = TIOCM_RTS;
            request = TIOCMBIC;
            break;
        default:
            return SerialFail(ERROR_INVALID_PARAMETER);
    }
    // A device without modem lines counts as success, so callers can toggle them on a
    // pseudo-terminal too.
    if (ioctl(fd, request, &lines) != 0 && !NoModemLines(errno)) {
        return SerialFail(ERROR_INVALID_HANDLE);
    }
    return TRUE;
}

BOOL ClearCommError(HANDLE port, DWORD* errors, LPCOMSTAT status) {
    FileRef ref(port);
    const int fd = PortFd(ref);
    if (fd < 0) {
        return FALSE;
    }
    if (errors != nullptr) {
        *errors = 0;
    }
    if (status != nullptr) {
        int in = 0;
        int out = 0;
        // The input count is required, while a device that cannot report its output queue is shown
        // as having 0 bytes waiting.
        if (ioctl(fd, FIONREAD, &in) != 0) {
            return SerialFail(ERROR_INVALID_HANDLE);
        }
        if (ioctl(fd, TIOCOUTQ, &out) != 0) {
            out = 0;
        }
        *status = COMSTAT{};
        status->cbInQue = static_cast<DWORD>(in);
        status->cbOutQue = static_cast<DWORD>(out);
    }
    return TRUE;
}
