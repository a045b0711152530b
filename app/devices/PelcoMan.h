#pragma once
// The serial PTZ keyboard reader. A worker thread per open port reads what is queued every 100 ms
// (woken by a window timer), cuts the frames out and posts them, each message owning a copy of its
// bytes, to the hidden window, which hands them to the sinks.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "app/devices/IPelcoManage.h"
#include "base/SinkTable.h"
#include "platform/fileapi.h"
#include "platform/winmsg.h"

namespace DeviceWindow {
class CHiddenWindowClass;
}

namespace PelcoMan {

constexpr size_t kPelcoFrameSize = 7;

// Cuts keyboard frames out of what the port delivers, read by read. A frame starts at 0xFF and
// holds its sum in its last byte; a frame that one read ends in the middle is carried over.
class CPelcoFrameCutter {
public:
    static constexpr size_t kReadBytes = 1024;  // the most one read may add

    void Reset() { m_carry = 0; }
    // Where the next read goes: room for kReadBytes after the carried unfinished frame.
    uint8_t* Fresh() { return m_buffer + m_carry; }
    // Takes `count` (at most kReadBytes) new bytes at Fresh(): hands each whole frame, its address
    // set to 1 and its sum made anew, to `frame`; a frame whose sum is wrong is skipped and the
    // search goes on at its next byte.
    void Cut(size_t count, const std::function<void(const uint8_t* frame)>& frame);
    size_t Carried() const { return m_carry; }

private:
    uint8_t m_buffer[kReadBytes + kPelcoFrameSize - 1] = {};
    size_t m_carry = 0;
};

class CPelcoMan : public IPelcoManage {
public:
    CPelcoMan();  // throws std::runtime_error without a window or an event
    ~CPelcoMan() override;
    CPelcoMan(const CPelcoMan&) = delete;
    CPelcoMan& operator=(const CPelcoMan&) = delete;

    bool Advise(IPelcoDataSink* sink) override;
    bool Unadvise(IPelcoDataSink* sink) override;
    bool Open(int port) override;
    bool Close() override;
    int GetPort() override { return m_portNumber; }

private:
    static DeviceWindow::CHiddenWindowClass& WindowClass();
    static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static DWORD ReaderThread(void* self);
    bool Configure();
    bool StartReader();
    void ReadLoop();
    void ReadPass();
    void Post(UINT message, const uint8_t* data, size_t length);
    void Deliver(UINT message, const uint8_t* data, int length);
    void DropPosted();

    HANDLE m_port = INVALID_HANDLE_VALUE;
    int m_portNumber = -1;
    OVERLAPPED m_overlapped{};
    HANDLE m_stopEvent = nullptr;
    HANDLE m_tickEvent = nullptr;
    HANDLE m_thread = nullptr;
    UINT_PTR m_timer = 0;
    HWND m_window = nullptr;
    CPelcoFrameCutter m_cutter;
    zelk::CSinkTable<IPelcoDataSink> m_sinks;
};

}  // namespace PelcoMan
