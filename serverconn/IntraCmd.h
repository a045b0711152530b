/*
 * Declares the records, the message writers and readers, and the class that ties them to a login.
 * A caller implements IMSIntraCmdSink, gives it to CMSIntraCmd and asks by login handle and camera
 * id. The bool returned concerns only the sending; the answer comes separately, through the
 * IIntraCommandSink side of CMSIntraCmd, and is passed on as a sink call with a status and a
 * record.
 */
#pragma once
// Device settings commands that a media server passes through to a camera device (mail, time
// server, thermal settings, test command), carried inside request 121.
#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "serverconn/MediaServer.h"
#include "serverconn/MsgBuffer.h"

namespace ServerConn {

// A limit in both directions: the writer refuses a longer text, the reader cuts it down to this.
constexpr uint32_t kIntraTestTextSize = 1024;

struct IntraTMALInfo {
    uint32_t reserved = 0;
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;
    uint8_t d = 0;
    uint32_t e = 0;
    uint16_t f = 0;  // travels little-endian
};

// Only the first length bytes of text count. A full 1024 leaves no closing NUL, so text must not
// be used as a C string.
struct IntraTestCommand {
    uint32_t length = 0;
    std::array<uint8_t, kIntraTestTextSize> text{};
};

struct IntraNTPInfo {
    uint16_t a = 0;
    uint16_t b = 0;
    std::array<uint8_t, 32> text{};
    uint8_t c = 0;  // c to g: present when the reply carries them
    uint32_t d = 0;
    uint32_t e = 0;
    uint32_t f = 0;
    uint32_t g = 0;
    uint8_t h = 0;
};

struct IntraMailInfo {
    std::array<uint8_t, 64> text1{};
    std::array<uint8_t, 64> text2{};
    uint8_t byte1 = 0;
    std::array<uint8_t, 64> text3{};
    std::array<uint8_t, 64> text4{};
    uint8_t flagsHigh = 0;  // any of flag bits 4 to 7
    uint8_t flag0 = 0;
    uint8_t flag1 = 0;
    uint8_t flag2 = 0;
    uint8_t flag3 = 0;
    std::array<uint8_t, 32> text5{};
    std::array<uint8_t, 32> text6{};
    std::array<uint8_t, 32> text7{};
    std::array<uint8_t, 32> text8{};
    std::array<uint8_t, 64> text9{};
    std::array<uint8_t, 256> text10{};
    uint8_t count = 0;  // at most 5
    std::array<std::array<uint8_t, 64>, 5> entries{};
    // Tells a short reply, where text11 is merely zeros, from a long one that carried it.
    uint8_t hasText11 = 0;
    std::array<uint8_t, 32> text11{};
};

// Status 0 comes with a record. A reply that could not be read comes with a null pointer and 128,
// 129, 130 or 131, in the order of these methods. Copy what must outlast the call, because the
// record does not.
class IMSIntraCmdSink {
public:
    virtual void OnMailInfo(int32_t handle, uint32_t cameraId, int32_t status, const IntraMailInfo* info) = 0;
    virtual void OnNTPInfo(int32_t handle, uint32_t cameraId, int32_t status, const IntraNTPInfo* info) = 0;
    virtual void OnTMALInfo(int32_t handle, uint32_t cameraId, int32_t status, const IntraTMALInfo* info) = 0;
    virtual void OnLinuxTestCmd(int32_t handle, uint32_t cameraId, int32_t status,
                                const IntraTestCommand* info) = 0;

protected:
    // Protected and not virtual: a sink cannot be deleted through this interface, so its lifetime
    // stays with whoever made it.
    ~IMSIntraCmdSink() = default;
};

class IMSIntraCmd {
public:
    virtual bool QueryMailInfo(int32_t handle, uint32_t cameraId) = 0;
    virtual bool QueryNTPInfo(int32_t handle, uint32_t cameraId) = 0;
    virtual bool QueryTMALInfo(int32_t handle, uint32_t cameraId) = 0;
    virtual bool SetTMALInfo(int32_t handle, uint32_t cameraId, const IntraTMALInfo* info) = 0;
    // Runs text on the device: only for a login with administrator rights.
    virtual bool SendLinuxTestCmd(int32_t handle, uint32_t cameraId, const IntraTestCommand* command) = 0;
    virtual ~IMSIntraCmd() = default;
    virtual IMSIntraCmdSink* GetSink() = 0;
};

// Writers return the message length; readers take the reply body after its 16-byte header.
int32_t WriteIntraMailQuery(uint32_t cameraId, uint8_t* buffer, int32_t capacity);
int32_t WriteIntraNTPQuery(uint32_t cameraId, uint8_t* buffer, int32_t capacity);
int32_t WriteIntraTMALQuery(uint32_t cameraId, uint8_t* buffer, int32_t capacity);
int32_t WriteIntraTMALSet(uint32_t cameraId, const IntraTMALInfo& info, uint8_t* buffer, int32_t capacity);
// Throws buffer_exception for a length above 1024.
int32_t WriteIntraTestCommand(uint32_t cameraId, const IntraTestCommand& command, uint8_t* buffer,
                              int32_t capacity);
bool ReadIntraMailInfo(const uint8_t* body, int32_t length, IntraMailInfo& info);
bool ReadIntraNTPInfo(const uint8_t* body, int32_t length, IntraNTPInfo& info);
bool ReadIntraTMALInfo(const uint8_t* body, int32_t length, IntraTMALInfo& info);
bool ReadIntraTestCommand(const uint8_t* body, int32_t length, IntraTestCommand& command);

class CMSIntraCmd : public IMSIntraCmd, public IIntraCommandSink {
public:
    CMSIntraCmd(CMediaServer* facade, IMSIntraCmdSink* sink);

    bool QueryMailInfo(int32_t handle, uint32_t cameraId) override;
    bool QueryNTPInfo(int32_t handle, uint32_t cameraId) override;
    bool QueryTMALInfo(int32_t handle, uint32_t cameraId) override;
    bool SetTMALInfo(int32_t handle, uint32_t cameraId, const IntraTMALInfo* info) override;
    bool SendLinuxTestCmd(int32_t handle, uint32_t cameraId, const IntraTestCommand* command) override;
    IMSIntraCmdSink* GetSink() override { return m_sink; }

    void OnIntraCommand(int32_t handle, uint32_t cameraId, const uint8_t* data, uint16_t length) override;

private:
    template <class Write>
    bool Send(int32_t handle, uint32_t cameraId, Write&& write);

    // Not owned. May be null, in which case replies are dropped.
    IMSIntraCmdSink* m_sink;
    // Not owned. Requests look up their login here, so it must be non-null and outlive this
    // object.
    CMediaServer* m_facade;
    // Holds the request being built. All requests share it, so two must not be sent through one
    // object at the same time.
    std::vector<uint8_t> m_buffer;
};

}  // namespace ServerConn
