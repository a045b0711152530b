// Serial ports over a pseudo-terminal: the test holds the master side and plays the keyboard.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fileapi.h"
#include "platform/lasterror.h"
#include "platform/serial.h"

namespace {

// Must agree with the L"COM7" that Open() asks for: SetUp() ties the device to this number, and
// the open finds it by that name.
constexpr int kPort = 7;

// Gives each test its own pseudo-terminal pair. m_master is the far end that Send() writes to,
// m_slave keeps the port's device open for the whole test, and m_port is a second opening of that
// same device through the platform layer. Open() must have succeeded before Send() or Queued() is
// used.
class SerialPort : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&m_master, &m_slave, nullptr, nullptr, nullptr), 0);
        zplat::SetCommDevice(kPort, ttyname(m_slave));
    }
    void TearDown() override {
        // Only a handle the test left open is closed here; a test that closes the port itself puts
        // m_port back to INVALID_HANDLE_VALUE.
        if (m_port != INVALID_HANDLE_VALUE) {
            CloseHandle(m_port);
        }
        zplat::SetCommDevice(kPort, "");
        close(m_master);
        close(m_slave);
    }

    // Keeps the handle in m_port as well as returning it, because Queued(), Send() and TearDown()
    // all work on the member.
    HANDLE Open() {
        m_port = CreateFileW(L"COM7", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        return m_port;
    }

    // Writes to the keyboard side and waits (bounded) until the port side has it all queued.
    void Send(const std::vector<uint8_t>& bytes) {
        // A short write counts as a failure. The assertion leaves only Send(), so the calling test
        // goes on after it.
        ASSERT_EQ(write(m_master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        // At most 200 rounds of up to 10 ms, about two seconds. Running out is not reported here;
        // the caller's own check of the byte count shows it. The comparison is with the whole
        // queue, so it waits for these bytes only if the queue was empty before.
        for (int i = 0; i < 200 && Queued() < bytes.size(); ++i) {
            pollfd p{m_slave, POLLIN, 0};
            poll(&p, 1, 10);
        }
    }

    DWORD Queued() {
        COMSTAT status{};
        // Starts at 1 so that the check for 0 proves the call wrote the value.
        DWORD errors = 1;
        EXPECT_TRUE(ClearCommError(m_port, &errors, &status));
        EXPECT_EQ(errors, 0u);
        return status.cbInQue;
    }

    int m_master = -1;
    int m_slave = -1;
    HANDLE m_port = INVALID_HANDLE_VALUE;
};

TEST(SerialNames, PortNumbersMapToDevices) {
    // COM ports count from 1 and the ttyS devices from 0, so port 3 is ttyS2 until a device is
    // named for it.
    EXPECT_EQ(zplat::CommDevicePath(3), "/dev/ttyS2");
    EXPECT_EQ(zplat::CommDevicePath(0), "");
    zplat::SetCommDevice(3, "/dev/null");
    EXPECT_EQ(zplat::CommDevicePath(3), "/dev/null");
    // Named for a device that is no terminal: refused.
    EXPECT_EQ(CreateFileW(L"COM3", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    zplat::SetCommDevice(3, "");
    EXPECT_EQ(zplat::CommDevicePath(3), "/dev/ttyS2");
    EXPECT_EQ(CreateFileW(L"COM0", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(SerialPort, ReadsReturnAtOnceWithWhatIsQueued) {
    ASSERT_NE(Open(), INVALID_HANDLE_VALUE);
    uint8_t buffer[16];
    // Starts at 99 so that the 0 expected below must have been written by the read.
    DWORD got = 99;
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    // Nothing has been sent yet: the read succeeds with 0 bytes instead of blocking or reporting a
    // pending operation.
    EXPECT_TRUE(ReadFile(m_port, buffer, sizeof buffer, &got, &overlapped));
    EXPECT_EQ(got, 0u);
    // The zero time-out demands that the event was already signalled when ReadFile returned. The
    // event is auto-reset, so this wait also consumes the signal.
    EXPECT_EQ(WaitForSingleObject(overlapped.hEvent, 0), WAIT_OBJECT_0);

    Send({'a', 'b', '\r', '\n', 'c'});
    EXPECT_EQ(Queued(), 5u);
    // Takes 2 of the 5 queued bytes; the other 3 must stay for the next read, which passes no
    // OVERLAPPED although the port was opened with FILE_FLAG_OVERLAPPED.
    EXPECT_TRUE(ReadFile(m_port, buffer, 2, &got, &overlapped));
    EXPECT_EQ(got, 2u);
    EXPECT_TRUE(ReadFile(m_port, buffer, sizeof buffer, &got, nullptr));
    ASSERT_EQ(got, 3u);  // raw: no line translation, no echo
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "\r\nc");
    CloseHandle(overlapped.hEvent);
}

TEST_F(SerialPort, StateRoundTripsAndBadValuesAreRefused) {
    ASSERT_NE(Open(), INVALID_HANDLE_VALUE);
    DCB dcb{};
    // Reading the state first fills the fields this test does not set with values the port itself
    // reported.
    ASSERT_TRUE(GetCommState(m_port, &dcb));
    dcb.BaudRate = CBR_9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fParity = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = TRUE;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.XonLim = 100;
    dcb.XoffLim = 100;
    dcb.EvtChar = 0x0D;
    ASSERT_TRUE(SetCommState(m_port, &dcb));
    DCB back{};
    ASSERT_TRUE(GetCommState(m_port, &back));
    EXPECT_EQ(back.BaudRate, CBR_9600);
    EXPECT_EQ(back.ByteSize, 8);
    EXPECT_EQ(back.Parity, NOPARITY);
    EXPECT_EQ(back.StopBits, ONESTOPBIT);
    EXPECT_TRUE(back.fInX);
    EXPECT_FALSE(back.fOutX);
    EXPECT_EQ(back.XoffChar, 0x13);

    using Change = void (*)(DCB&);
    // The lambdas capture nothing, so they convert to plain function pointers, and each spoils a
    // single field.
    for (Change bad :
         std::initializer_list<Change>{[](DCB& d) { d.BaudRate = 12345; }, [](DCB& d) { d.ByteSize = 9; },
                                       [](DCB& d) { d.Parity = 7; }, [](DCB& d) { d.StopBits = 1; }}) {
        // A fresh copy of the accepted state each time, so a refusal can only come from the one
        // field changed.
        DCB changed = dcb;
        bad(changed);
        EXPECT_FALSE(SetCommState(m_port, &changed));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }

    // With received XON/XOFF left alone, their bytes arrive like any other.
    Send({0xFF, 0x11, 0x13, 0x00});
    uint8_t buffer[8];
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(m_port, buffer, sizeof buffer, &got, nullptr));
    ASSERT_EQ(got, 4u);
    EXPECT_EQ(buffer[1], 0x11);
    EXPECT_EQ(buffer[2], 0x13);
}

TEST_F(SerialPort, LineQueueAndTimeoutCallsAreAccepted) {
    ASSERT_NE(Open(), INVALID_HANDLE_VALUE);
    // An interval of MAXDWORD with zero totals is the Win32 way to ask that reads return at once
    // with what is queued.
    COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, 0, 0};
    EXPECT_TRUE(SetCommTimeouts(m_port, &timeouts));
    EXPECT_TRUE(SetCommMask(m_port, EV_RXCHAR));
    EXPECT_TRUE(SetupComm(m_port, 4096, 4096));
    // A pseudo-terminal has no modem lines: not a failure.
    EXPECT_TRUE(EscapeCommFunction(m_port, SETDTR));
    EXPECT_TRUE(EscapeCommFunction(m_port, CLRDTR));
    // An unknown function code still fails, so the successes above are not a blanket yes.
    EXPECT_FALSE(EscapeCommFunction(m_port, 99));
    // Send() returns once the bytes are queued, so the purge has something to remove and the 0
    // below is its doing.
    Send({1, 2, 3});
    EXPECT_TRUE(PurgeComm(m_port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR));
    EXPECT_EQ(Queued(), 0u);
}

TEST_F(SerialPort, ClosedHandleIsRefused) {
    ASSERT_NE(Open(), INVALID_HANDLE_VALUE);
    HANDLE port = m_port;
    EXPECT_TRUE(CloseHandle(port));
    // Keeps TearDown() from closing the handle a second time; the local copy still holds the stale
    // value for the calls below.
    m_port = INVALID_HANDLE_VALUE;
    uint8_t buffer[4];
    DWORD got = 0;
    EXPECT_FALSE(ReadFile(port, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    DCB dcb{};
    EXPECT_FALSE(GetCommState(port, &dcb));
    EXPECT_FALSE(ClearCommError(port, nullptr, nullptr));
}

TEST(SerialReadFile, PlainFilesReadFromTheirPosition) {
    // A writable array, because mkstemp replaces the X characters in place.
    char path[] = "/tmp/zplat-serial-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "hello", 5), 5);
    close(fd);
    // sizeof counts the terminating zero, hence the -1. Widening character by character is enough
    // because the path is plain ASCII.
    const std::wstring wide(path, path + sizeof path - 1);
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[8] = {};
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(file, buffer, 3, &got, nullptr));
    EXPECT_EQ(std::string(buffer, got), "hel");
    // Asks for 8 bytes with 2 left of the 5: the read succeeds with the short count, and got
    // bounds the string.
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(std::string(buffer, got), "lo");
    OVERLAPPED overlapped{};
    // An OVERLAPPED is accepted on a serial port but refused on this plain file.
    EXPECT_FALSE(ReadFile(file, buffer, sizeof buffer, &got, &overlapped));
    EXPECT_FALSE(GetCommState(file, nullptr));  // not a serial port
    CloseHandle(file);
    unlink(path);
}

}  // namespace
