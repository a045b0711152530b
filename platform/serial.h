#pragma once
// Serial ports with Win32 names, over termios.
//
// CreateFileW("COMn") (also "\\.\COMn") opens /dev/ttyS(n-1), or the device named for n with
// zplat::SetCommDevice (settings, tests), without becoming its controlling terminal, non-blocking,
// and exclusive when no sharing is asked. A port starts raw (no echo, no line editing, no
// character translation) with reads that return at once with what is queued (VMIN = VTIME = 0):
// ReadFile (platform/fileapi.h) never waits. CloseHandle closes it.
//
// SetCommState keeps the DCB fields that termios has: speed, data bits, parity and its checking,
// stop bits, XON/XOFF in each direction (fInX: we send XOFF when our queue fills; fOutX: received
// XON/XOFF characters pause our output and are swallowed) and their characters, CTS/RTS handshake.
// Queue sizes, the XON/XOFF limits, the event character, the event mask and the time-outs are
// accepted and ignored. Modem-line calls that a device refuses (a pseudo-terminal has no lines)
// are not failures.
#include <string>

#include "platform/export.h"
#include "platform/fileapi.h"
#include "platform/wintypes.h"

struct DCB {
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD fBinary : 1;
    DWORD fParity : 1;
    DWORD fOutxCtsFlow : 1;
    DWORD fOutxDsrFlow : 1;
    DWORD fDtrControl : 2;
    DWORD fDsrSensitivity : 1;
    DWORD fTXContinueOnXoff : 1;
    DWORD fOutX : 1;
    DWORD fInX : 1;
    DWORD fErrorChar : 1;
    DWORD fNull : 1;
    DWORD fRtsControl : 2;
    DWORD fAbortOnError : 1;
    DWORD fDummy2 : 17;
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
};
using LPDCB = DCB*;

struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};
using LPCOMMTIMEOUTS = COMMTIMEOUTS*;

struct COMSTAT {
    DWORD fCtsHold : 1;
    DWORD fDsrHold : 1;
    DWORD fRlsdHold : 1;
    DWORD fXoffHold : 1;
    DWORD fXoffSent : 1;
    DWORD fEof : 1;
    DWORD fTxim : 1;
    DWORD fReserved : 25;
    DWORD cbInQue;
    DWORD cbOutQue;
};
using LPCOMSTAT = COMSTAT*;

#define CBR_1200 1200u
#define CBR_2400 2400u
#define CBR_4800 4800u
#define CBR_9600 9600u
#define CBR_19200 19200u
#define CBR_38400 38400u
#define CBR_57600 57600u
#define CBR_115200 115200u

#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define ONESTOPBIT 0
#define TWOSTOPBITS 2

#define DTR_CONTROL_DISABLE 0x00
#define DTR_CONTROL_ENABLE 0x01
#define DTR_CONTROL_HANDSHAKE 0x02
#define RTS_CONTROL_DISABLE 0x00
#define RTS_CONTROL_ENABLE 0x01
#define RTS_CONTROL_HANDSHAKE 0x02

#define EV_RXCHAR 0x0001u
#define EV_RXFLAG 0x0002u

#define PURGE_TXABORT 0x0001u
#define PURGE_RXABORT 0x0002u
#define PURGE_TXCLEAR 0x0004u
#define PURGE_RXCLEAR 0x0008u

#define SETDTR 5u
#define CLRDTR 6u
#define SETRTS 3u
#define CLRRTS 4u

#ifndef MAXDWORD
#define MAXDWORD 0xFFFFFFFFu
#endif

ZPLAT_API BOOL GetCommState(HANDLE port, LPDCB dcb);
// A speed, byte size, parity or stop-bit count the port cannot take fails with
// ERROR_INVALID_PARAMETER and changes nothing.
ZPLAT_API BOOL SetCommState(HANDLE port, LPDCB dcb);
ZPLAT_API BOOL SetCommTimeouts(HANDLE port, LPCOMMTIMEOUTS timeouts);
ZPLAT_API BOOL SetCommMask(HANDLE port, DWORD eventMask);
ZPLAT_API BOOL SetupComm(HANDLE port, DWORD inQueue, DWORD outQueue);
// PURGE_RXCLEAR and PURGE_TXCLEAR drop the queued bytes; there is nothing pending to abort.
ZPLAT_API BOOL PurgeComm(HANDLE port, DWORD flags);
// SETDTR, CLRDTR, SETRTS, CLRRTS.
ZPLAT_API BOOL EscapeCommFunction(HANDLE port, DWORD function);
// No line errors are reported (*errors 0); the status holds the queued input and output counts.
ZPLAT_API BOOL ClearCommError(HANDLE port, DWORD* errors, LPCOMSTAT status);

namespace zplat {

// The device that "COMn" opens (empty: back to /dev/ttyS(n-1)).
ZPLAT_API void SetCommDevice(int number, const std::string& devicePath);
ZPLAT_API std::string CommDevicePath(int number);
// Whether "COMn" names a serial device that opens now. The device is opened, asked for its settings
// and closed: unlike CreateFileW it keeps its settings and is not made exclusive, so a port that
// another program uses is left as it was.
ZPLAT_API bool CommPortPresent(int number);

}  // namespace zplat
