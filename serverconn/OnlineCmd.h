/*
 * Declares both directions of the camera command traffic and the plain structs that carry its
 * data. A caller uses IMSOnlineCmd to send and implements IMSOnlineCmdSink to hear the answers;
 * CMSOnlineCmd joins the two and receives raw replies as an ICameraCommandSink. The free functions
 * between them convert between wire bytes, packed words and structs. A call's return value
 * concerns the sending alone, and what the camera answers comes through the sink.
 */
#pragma once
// Online commands of a media server's cameras (picture settings, pan-tilt-zoom, presets, outputs
// and numbered queries): each call becomes a 24-byte command inside request 32, and the replies
// come back to IMSOnlineCmdSink.
#include <cstdint>
#include <map>
#include <vector>

#include "serverconn/MediaServer.h"

namespace ServerConn {

// Six words in wire order. The senders fill it by position in braces, so reordering the fields
// would silently change what is sent. The meaning of word and p1 to p4 depends on classCode.
struct OnlineCommandParam {
    uint32_t classCode = 0;
    uint32_t word = 0;
    uint32_t p1 = 0;
    uint32_t p2 = 0;
    uint32_t p3 = 0;
    uint32_t p4 = 0;
};

// Six fields of four bytes each.
constexpr int32_t kOnlineCommandSize = 24;

// The header in front of every reply body, as read.
struct MSOnlineHeader {
    uint8_t group = 0;
    // CMSOnlineCmd handles 2, a command reply, and 15, a preset list.
    uint8_t command = 0;
    // Body bytes after the four header bytes, before the extra 1024 that long1024 may add.
    uint8_t length = 0;
    uint8_t long1024 = 0;  // flag bit 7: the body is 1024 bytes longer than the length byte says
    uint8_t zero1 = 0;
    uint8_t zero2 = 0;
    uint8_t bit4 = 0;
    uint8_t low4 = 0;
};

// Used both ways: sent by PTZPosControl and reported by OnPTZOPos.
struct OnlinePTZPos {
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    uint32_t value3 = 0;
    uint32_t mask = 0;  // bit 0 value 1 valid, bit 1 value 2, bit 2 value 3
};

struct OnlinePresetParam {
    // Only the low 8 bits are sent.
    int32_t number = 0;
    // Read for command 20 only, where null counts as an empty name; up to 16 bytes of its UTF-8
    // form are sent.
    const wchar_t* name = nullptr;
};

// The second and third fields are cut to 7 bits when packed, so values above 127 lose their top
// bit.
struct OnlineCommand10000Param {
    uint16_t first = 0;
    uint8_t second = 0;
    uint8_t third = 0;
};

struct OnlineControlDO {
    // Any non-zero value is sent as 1; replies report 0 or 1.
    uint8_t enabled = 0;
    uint32_t interval = 0;
};

struct OnlineImageVersion {
    uint32_t p1 = 0;
    // Low 24 bits of the reply's p2.
    uint32_t p2 = 0;
    uint32_t p3 = 0;
};

struct OnlineSDRecordStatus {
    uint32_t p1 = 0;
    uint32_t p2 = 0;
};

// Borrows its name from storage that lasts only for the OnGetPreset call.
struct OnlinePresetEntry {
    uint32_t id = 0;
    const wchar_t* name = nullptr;
};

struct OnlineVideoModeInfo {
    uint8_t wordBytes[4] = {};
    uint16_t p1Bits9to24 = 0;
    uint8_t p1Bits5to8 = 0;
    uint8_t p1Bits27to31 = 0;
    // Taken from p2 at bits 0, 4, 8, 12 and 28.
    uint8_t p2Nibbles[5] = {};
};

// Unpacked by UnpackCameraType. At most one of kindA and kindB is 1, and both are 0 when bit 0 of
// p1 is clear.
struct OnlineCameraTypeInfo {
    uint8_t kindA = 0;
    uint8_t bit1 = 0;
    uint8_t kindB = 0;
    uint8_t bits3to18[16] = {};
    uint8_t p4Bit16 = 0;
    // Five-bit field, 0 whenever kindA or kindB is set.
    uint32_t low = 0;
    // A plain 8-bit field when no kind is set; otherwise it combines two fields with a kind mark
    // in the top bits.
    uint32_t high = 0;
    uint32_t p2High = 0;
};

// Receives the replies. Error 0 means success, and where a callback has an info pointer, it is
// null on error. The pointers refer to the caller's locals, so copy the data before returning. The
// protected destructor prevents deleting a sink through this interface.
class IMSOnlineCmdSink {
public:
    virtual void OnCommand40000(int32_t handle, uint32_t cameraId, int32_t error) = 0;
    virtual void OnCameraType(int32_t handle, uint32_t cameraId, int32_t error,
                              const OnlineCameraTypeInfo* info) = 0;
    virtual void OnVideoMode(int32_t handle, uint32_t cameraId, int32_t error,
                             const OnlineVideoModeInfo* info) = 0;
    virtual void OnCommand257(int32_t handle, uint32_t cameraId, int32_t error, uint32_t value) = 0;
    virtual void OnQueryAutoScan(int32_t handle, uint32_t cameraId, int32_t error, uint32_t value) = 0;
    virtual void OnGetControlDO(int32_t handle, uint32_t cameraId, int32_t error,
                                const OnlineControlDO* info) = 0;
    virtual void OnImageVersion(int32_t handle, uint32_t cameraId, int32_t error,
                                const OnlineImageVersion* info) = 0;
    virtual void OnSDRecordStatus(int32_t handle, uint32_t cameraId, int32_t error,
                                  const OnlineSDRecordStatus* info) = 0;
    // On error both counts are 0 and entries is null; entries is also null for an empty list.
    virtual void OnGetPreset(int32_t handle, uint32_t cameraId, int32_t error, uint8_t maxCount,
                             uint16_t count, const OnlinePresetEntry* entries) = 0;
    virtual void OnPTZOPos(int32_t handle, uint32_t cameraId, int32_t error,
                           const OnlinePTZPos* position) = 0;
    // The header was accepted, but the 24-byte command behind it could not be decoded.
    virtual void OnBadCommandReply(int32_t handle, uint32_t cameraId, int32_t error) = 0;
    // The reply header itself could not be read, so nothing is known about which command it
    // answers.
    virtual void OnBadReply(int32_t handle, uint32_t cameraId, int32_t error) = 0;
    // Follows the specific callback for the same reply, so a sink that acts on both sees the reply
    // twice.
    virtual void OnOnlineCommand(int32_t handle, uint32_t cameraId, const OnlineCommandParam* command) = 0;

protected:
    ~IMSOnlineCmdSink() = default;
};

// The sending side. False means that an argument was refused, that the handle has no connection,
// or that the connection did not take the command.
class IMSOnlineCmd {
public:
    // Type runs from 0 to 3.
    virtual bool SetBCHS(int32_t handle, uint32_t cameraId, int32_t type, uint32_t value) = 0;
    // Command runs from 1 to 15, and speeds above 100 are lowered to 100.
    virtual bool PTZControl(int32_t handle, uint32_t cameraId, int32_t command, uint32_t speed1,
                            uint32_t speed2) = 0;
    // Command runs from 16 to 21; preset may be null for 17, 18 and 19.
    virtual bool PresetControl(int32_t handle, uint32_t cameraId, int32_t command,
                               const OnlinePresetParam* preset) = 0;
    // Mode is 1 or 2, and the mask must have one of its low three bits set.
    virtual bool PTZPosControl(int32_t handle, uint32_t cameraId, int32_t mode,
                               const OnlinePTZPos* position) = 0;
    virtual bool Command10000(int32_t handle, uint32_t cameraId, const OnlineCommand10000Param* param) = 0;
    virtual bool Command32(int32_t handle, uint32_t cameraId) = 0;
    virtual bool Command400000(int32_t handle, uint32_t cameraId) = 0;
    virtual bool Command257(int32_t handle, uint32_t cameraId) = 0;
    virtual bool Command257Ex(int32_t handle, uint32_t cameraId, uint32_t value) = 0;
    virtual bool Command80000020(int32_t handle, uint32_t cameraId) = 0;
    virtual bool GetControlDO(int32_t handle, uint32_t cameraId) = 0;
    virtual bool SetControlDO(int32_t handle, uint32_t cameraId, const OnlineControlDO* control) = 0;
    virtual bool Command80000002(int32_t handle, uint32_t cameraId) = 0;
    virtual bool Command80000004(int32_t handle, uint32_t cameraId) = 0;
    virtual bool Command80000004Ex(int32_t handle, uint32_t cameraId) = 0;
    virtual bool SendOnlineCommand(int32_t handle, uint32_t cameraId, const OnlineCommandParam* command) = 0;
    virtual ~IMSOnlineCmd() = default;
    virtual IMSOnlineCmdSink* GetSink() = 0;
};

// The 16-bit codes of PTZ commands 1 to 15 and preset commands 16 to 21; false for others.
bool MapPTZCommand(int32_t command, uint16_t& code);
// The PTZ command (1 to 15) that a 16-bit code stands for; false for any other code.
bool PTZCommandOfCode(uint16_t code, int32_t& command);
// Its range starts where the PTZ range ends, so a command number belongs to one map at most.
bool MapPresetCommand(int32_t command, uint16_t& code);
// The preset command (16 to 21) that a 16-bit code stands for; false for any other code.
bool PresetCommandOfCode(uint16_t code, int32_t& command);
void EncodeOnlineCommand(CPutBuffer& buffer, const OnlineCommandParam& command);
// Leaves command unchanged on failure.
bool DecodeOnlineCommand(const uint8_t* data, int32_t length, OnlineCommandParam& command);
bool ReadMSOnlineHeader(const uint8_t* data, int32_t length, MSOnlineHeader& header);
// ids and names run in parallel and hold count entries each after a successful decode.
struct OnlinePresetList {
    uint8_t maxCount = 0;
    uint16_t count = 0;
    std::vector<uint32_t> ids;
    std::vector<std::string> names;  // UTF-8 as received
};
// Fails when the count exceeds the maximum or the data is shorter than the entries need, and then
// leaves list unchanged.
bool DecodePresetList(const uint8_t* data, int32_t length, OnlinePresetList& list,
                      std::string* error = nullptr);
OnlineCameraTypeInfo UnpackCameraType(uint32_t p1, uint32_t p2, uint32_t p4);
OnlineVideoModeInfo UnpackVideoMode(uint32_t word, uint32_t p1, uint32_t p2);

// Holds no record of sent commands: replies are matched by their class code alone, so an answer is
// not tied to a particular call.
class CMSOnlineCmd : public IMSOnlineCmd, public ICameraCommandSink {
public:
    CMSOnlineCmd(CMediaServer* facade, IMSOnlineCmdSink* sink);

    bool SetBCHS(int32_t handle, uint32_t cameraId, int32_t type, uint32_t value) override;
    bool PTZControl(int32_t handle, uint32_t cameraId, int32_t command, uint32_t speed1,
                    uint32_t speed2) override;
    bool PresetControl(int32_t handle, uint32_t cameraId, int32_t command,
                       const OnlinePresetParam* preset) override;
    bool PTZPosControl(int32_t handle, uint32_t cameraId, int32_t mode,
                       const OnlinePTZPos* position) override;
    bool Command10000(int32_t handle, uint32_t cameraId, const OnlineCommand10000Param* param) override;
    bool Command32(int32_t handle, uint32_t cameraId) override;
    bool Command400000(int32_t handle, uint32_t cameraId) override;
    bool Command257(int32_t handle, uint32_t cameraId) override;
    bool Command257Ex(int32_t handle, uint32_t cameraId, uint32_t value) override;
    bool Command80000020(int32_t handle, uint32_t cameraId) override;
    bool GetControlDO(int32_t handle, uint32_t cameraId) override;
    bool SetControlDO(int32_t handle, uint32_t cameraId, const OnlineControlDO* control) override;
    bool Command80000002(int32_t handle, uint32_t cameraId) override;
    bool Command80000004(int32_t handle, uint32_t cameraId) override;
    bool Command80000004Ex(int32_t handle, uint32_t cameraId) override;
    bool SendOnlineCommand(int32_t handle, uint32_t cameraId, const OnlineCommandParam* command) override;
    IMSOnlineCmdSink* GetSink() override { return m_sink; }

    // Entry point for raw replies, header included.
    void OnCameraCommand(int32_t handle, uint32_t cameraId, const uint8_t* data, uint32_t length) override;

private:
    using ClassHandler = void (CMSOnlineCmd::*)(const OnlineCommandParam&, int32_t, uint32_t);

    // Common exit of all the sending methods.
    bool Send(int32_t handle, uint32_t cameraId, const OnlineCommandParam& command);
    void OnCommandReply(const uint8_t* body, int32_t length, int32_t handle, uint32_t cameraId);
    void OnPresetList(const uint8_t* body, int32_t length, int32_t handle, uint32_t cameraId);
    void OnClass40000(const OnlineCommandParam& c, int32_t handle, uint32_t cameraId);
    void OnClass64(const OnlineCommandParam& c, int32_t handle, uint32_t cameraId);
    void OnClass16(const OnlineCommandParam& c, int32_t handle, uint32_t cameraId);
    void OnClass2000(const OnlineCommandParam& c, int32_t handle, uint32_t cameraId);
    void OnClass257(const OnlineCommandParam& c, int32_t handle, uint32_t cameraId);
    void OnClassAutoScan(const OnlineCommandParam& c, int32_t handle, uint32_t cameraId);
    void OnClassControlDO(const OnlineCommandParam& c, int32_t handle, uint32_t cameraId);
    void OnClassImageVersion(const OnlineCommandParam& c, int32_t handle, uint32_t cameraId);
    void OnClassSDRecord(const OnlineCommandParam& c, int32_t handle, uint32_t cameraId);

    // Filled in the constructor and only searched afterwards.
    std::map<uint32_t, ClassHandler> m_classes;
    // May be null: replies are then dropped, while sending still works.
    IMSOnlineCmdSink* m_sink;
    // Used without a null check by Send, so it must be valid before any command is sent.
    CMediaServer* m_facade;
};

}  // namespace ServerConn
