#pragma once
// The PTZ keyboard reader: it listens on a serial port for Pelco D frames from an operator's
// keyboard and hands each frame, and each raw chunk read, to its sinks on the thread that made it.
#include <cstdint>

namespace PelcoMan {

class IPelcoDataSink {
public:
    // A 7-byte frame: 0xFF, address (always 1 here), two command bytes, two data bytes, checksum.
    virtual void OnPelcoFrame(const uint8_t* data, int length) = 0;
    // The bytes of one read, as they came.
    virtual void OnPelcoData(const uint8_t* data, int length) = 0;

protected:
    ~IPelcoDataSink() = default;
};

class IPelcoManage {
public:
    virtual bool Advise(IPelcoDataSink* sink) = 0;
    virtual bool Unadvise(IPelcoDataSink* sink) = 0;
    // Opens "COM<port>" (closing a port that is open first); false for a negative number, which
    // leaves an open port open, or when the port cannot be opened, set up or read.
    virtual bool Open(int port) = 0;
    virtual bool Close() = 0;
    // -1 when closed.
    virtual int GetPort() = 0;
    virtual ~IPelcoManage() = default;
};

// Null when the reader cannot be made.
IPelcoManage* CreatePelcoManage();
// False for null or a reader that CreatePelcoManage did not make.
bool ReleasePelcoManage(IPelcoManage* reader);

}  // namespace PelcoMan
