/*
 * Reads PTZ keyboard frames from a serial port on a reader thread and delivers them on the thread
 * that owns the hidden window. A window timer sets an event every 100 ms, so the owner thread must
 * pump messages for anything to be read. On each tick the reader empties the port's queue, then
 * posts a copy of the raw chunk and one of each frame cut from it. The window procedure passes a
 * copy to the sinks and frees it. Close ends the reader before it closes the handles the reader
 * uses.
 */
#include "app/devices/PelcoMan.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "app/devices/HiddenWindow.h"
#include "platform/serial.h"
#include "platform/thread.h"

namespace PelcoMan {

namespace {

constexpr UINT kFrameMessage = WM_APP + 1000;
constexpr UINT kDataMessage = WM_APP + 2000;
constexpr UINT_PTR kTickTimer = 101;
constexpr UINT kTickMs = 100;

// Handshakes of the port: bit 0 DSR/DTR, bit 1 CTS/RTS, bit 2 XON/XOFF.
constexpr uint8_t kFlowControl = 4;

}  // namespace

// Scans the bytes carried over from the last read together with the new ones. FF 01 00 08 00 20 29
// is a frame, because 01+00+08+00+20 gives 29 in hex.
void CPelcoFrameCutter::Cut(size_t count, const std::function<void(const uint8_t* frame)>& frame) {
    const size_t length = m_carry + std::min(count, kReadBytes);
    size_t i = 0;
    while (i < length) {
        if (m_buffer[i] != 0xFF) {
            ++i;
            continue;
        }
        // The frame's end has not arrived yet; these at most 6 bytes wait for the next read.
        if (length - i < kPelcoFrameSize) {
            break;
        }
        uint8_t* f = m_buffer + i;
        if (static_cast<uint8_t>(f[1] + f[2] + f[3] + f[4] + f[5]) != f[6]) {
            // Only one byte is skipped, since the real start of a frame may lie within the next
            // six.
            ++i;
            continue;
        }
        // Sinks see address 1 whatever was sent, so the sum is made again: FF 05 00 08 00 20 2D
        // goes out as FF 01 00 08 00 20 29.
        f[1] = 1;
        f[6] = static_cast<uint8_t>(f[1] + f[2] + f[3] + f[4] + f[5]);
        frame(f);
        i += kPelcoFrameSize;
    }
    m_carry = length - i;
    // The tail may overlap its new place at the front, hence memmove.
    std::memmove(m_buffer, m_buffer + length - m_carry, m_carry);
}

DeviceWindow::CHiddenWindowClass& CPelcoMan::WindowClass() {
    static DeviceWindow::CHiddenWindowClass windowClass(&CPelcoMan::WindowProc, L"PELCO");
    return windowClass;
}

CPelcoMan::CPelcoMan() {
    m_overlapped.hEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (m_overlapped.hEvent == nullptr) {
        throw std::runtime_error("no event for the PTZ keyboard");
    }
    m_window = WindowClass().Create(this);
    if (m_window == nullptr) {
        CloseHandle(m_overlapped.hEvent);
        throw std::runtime_error("no window for the PTZ keyboard");
    }
}

// The order matters: once Close has ended the reader nothing new is posted, and DropPosted must
// free the queued copies while their window still exists.
CPelcoMan::~CPelcoMan() {
    Close();
    DropPosted();
    CloseHandle(m_overlapped.hEvent);
    WindowClass().Destroy(m_window);
}

bool CPelcoMan::Advise(IPelcoDataSink* sink) {
    m_sinks.Add(sink);
    return true;
}

bool CPelcoMan::Unadvise(IPelcoDataSink* sink) {
    m_sinks.Deactivate(sink);
    return true;
}

bool CPelcoMan::Open(int port) {
    if (port < 0) {
        return false;
    }
    if (m_port != INVALID_HANDLE_VALUE) {
        Close();
    }
    m_portNumber = port;
    const std::wstring name = L"COM" + std::to_wstring(port);
    m_port =
        CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (m_port == INVALID_HANDLE_VALUE || !Configure() || !StartReader()) {
        // Close copes with a half-opened port and sets the port number back to -1.
        Close();
        return false;
    }
    return true;
}

bool CPelcoMan::Configure() {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(m_port, &dcb)) {
        return false;
    }
    dcb.BaudRate = CBR_9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fParity = TRUE;
    // With kFlowControl at 4 the tests of bits 0 and 1 are false, so DTR and RTS are simply held
    // on.
    dcb.fOutxDsrFlow = (kFlowControl & 1) != 0;
    dcb.fDtrControl = (kFlowControl & 1) != 0 ? DTR_CONTROL_HANDSHAKE : DTR_CONTROL_ENABLE;
    dcb.fOutxCtsFlow = (kFlowControl & 2) != 0;
    dcb.fRtsControl = (kFlowControl & 2) != 0 ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    // We only read: received XON/XOFF would be swallowed by the tty, and they are valid frame bytes
    // (speeds 17 and 19, some sums). So only our side's XOFF when the queue fills.
    dcb.fInX = (kFlowControl & 4) != 0;
    dcb.fOutX = FALSE;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.XonLim = 100;
    dcb.XoffLim = 100;
    dcb.EvtChar = 0x0D;
    if (!SetCommState(m_port, &dcb)) {
        return false;
    }
    // These values make ReadFile return at once with the bytes already received, instead of
    // waiting for more.
    COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, 0, 0};
    return SetCommTimeouts(m_port, &timeouts) && SetCommMask(m_port, EV_RXCHAR) &&
           SetupComm(m_port, 4096, 4096) &&
           PurgeComm(m_port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR) &&
           EscapeCommFunction(m_port, SETDTR);
}

bool CPelcoMan::StartReader() {
    if (m_stopEvent == nullptr) {
        // Manual reset, so the stop stays signalled; the tick event below resets itself and wakes
        // the reader once.
        m_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    if (m_tickEvent == nullptr) {
        m_tickEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (m_tickEvent != nullptr) {
            m_timer = SetTimer(m_window, kTickTimer, kTickMs, nullptr);
        }
    }
    if (m_stopEvent == nullptr || m_tickEvent == nullptr || m_timer == 0) {
        return false;
    }
    if (m_thread == nullptr) {
        // A partial frame from an earlier port must not be joined to the new bytes. This is done
        // before the thread starts, as the reader uses the cutter from then on.
        m_cutter.Reset();
        m_thread = CreateThread(nullptr, 0, &CPelcoMan::ReaderThread, this, 0, nullptr);
    }
    return m_thread != nullptr;
}

// Can be called in any state, as each part is checked first. Copies already posted are still
// delivered afterwards.
bool CPelcoMan::Close() {
    if (m_thread != nullptr) {
        SetEvent(m_stopEvent);
        // The reader posts its messages and never waits for this thread, so the wait ends after
        // its current pass.
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
        m_thread = nullptr;
    }
    for (HANDLE* event : {&m_stopEvent, &m_tickEvent}) {
        if (*event != nullptr) {
            CloseHandle(*event);
            *event = nullptr;
        }
    }
    if (m_timer != 0) {
        KillTimer(m_window, kTickTimer);
        m_timer = 0;
    }
    if (m_port != INVALID_HANDLE_VALUE) {
        SetCommMask(m_port, 0);
        EscapeCommFunction(m_port, CLRDTR);
        PurgeComm(m_port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
        CloseHandle(m_port);
        m_port = INVALID_HANDLE_VALUE;
    }
    m_portNumber = -1;
    return true;
}

DWORD CPelcoMan::ReaderThread(void* self) {
    static_cast<CPelcoMan*>(self)->ReadLoop();
    return 0;
}

void CPelcoMan::ReadLoop() {
    // When several events are set the wait returns the lowest index, so a stop wins over a tick.
    const HANDLE events[] = {m_stopEvent, m_overlapped.hEvent, m_tickEvent};
    for (;;) {
        const DWORD woken = WaitForMultipleObjects(3, events, FALSE, INFINITE);
        if (woken == WAIT_OBJECT_0 + 2) {
            ReadPass();
        } else if (woken != WAIT_OBJECT_0 + 1) {
            return;  // stopped, or the wait itself failed
        }
    }
}

void CPelcoMan::ReadPass() {
    constexpr size_t kReadBytes = CPelcoFrameCutter::kReadBytes;
    uint8_t* fresh = m_cutter.Fresh();
    size_t count = 0;
    while (count < kReadBytes) {
        COMSTAT status{};
        DWORD errors = 0;
        if (!ClearCommError(m_port, &errors, &status) || status.cbInQue == 0) {
            break;
        }
        // Asks for no more than is queued and still fits, so the read has no bytes to wait for.
        // What does not fit is left to the next tick.
        const DWORD wanted = static_cast<DWORD>(std::min<size_t>(status.cbInQue, kReadBytes - count));
        DWORD got = 0;
        if (!ReadFile(m_port, fresh + count, wanted, &got, &m_overlapped) || got == 0) {
            break;
        }
        WaitForSingleObject(m_overlapped.hEvent, 0);  // the read is done; take its completion
        count += got;
    }
    if (count == 0) {
        return;
    }
    // Must come before Cut, which rewrites address and checksum and moves bytes in this same
    // buffer.
    Post(kDataMessage, fresh, count);
    m_cutter.Cut(count, [this](const uint8_t* frame) { Post(kFrameMessage, frame, kPelcoFrameSize); });
}

// A posted copy belongs to its message and is freed by WindowProc or DropPosted. When memory or
// the queue fails, the data is dropped.
void CPelcoMan::Post(UINT message, const uint8_t* data, size_t length) {
    auto* copy = new (std::nothrow) uint8_t[length];
    if (copy == nullptr) {
        return;
    }
    std::memcpy(copy, data, length);
    if (!PostMessageW(m_window, message, reinterpret_cast<WPARAM>(copy), static_cast<LPARAM>(length))) {
        delete[] copy;
    }
}

void CPelcoMan::DropPosted() {
    zplat::DropMessages(m_window, kFrameMessage, kDataMessage, [](const MSG& msg) {
        // The range spans a thousand message numbers, and only these two carry a pointer to free.
        if (msg.message == kFrameMessage || msg.message == kDataMessage) {
            delete[] reinterpret_cast<uint8_t*>(msg.wParam);
        }
    });
}

void CPelcoMan::Deliver(UINT message, const uint8_t* data, int length) {
    m_sinks.Walk([&](IPelcoDataSink* sink) {
        if (message == kFrameMessage) {
            sink->OnPelcoFrame(data, length);
        } else {
            sink->OnPelcoData(data, length);
        }
    });
}

LRESULT CPelcoMan::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = DeviceWindow::OwnerOf<CPelcoMan>(hwnd);
    if (message == kFrameMessage || message == kDataMessage) {
        auto* data = reinterpret_cast<uint8_t*>(wParam);
        if (self != nullptr) {
            self->Deliver(message, data, static_cast<int>(lParam));
        }
        // Freed here even without an owner, so the sinks must copy what they want to keep.
        delete[] data;
        return 0;
    }
    if (message == WM_TIMER && wParam == kTickTimer && self != nullptr) {
        // A timer message may still be queued after Close has cleared the event.
        if (self->m_tickEvent != nullptr) {
            SetEvent(self->m_tickEvent);
        }
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

IPelcoManage* CreatePelcoManage() {
    try {
        return new CPelcoMan();
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool ReleasePelcoManage(IPelcoManage* reader) {
    // The cast gives null both for a null reader and for one of another class.
    auto* pelco = dynamic_cast<CPelcoMan*>(reader);
    if (pelco == nullptr) {
        return false;
    }
    delete pelco;
    return true;
}

}  // namespace PelcoMan
