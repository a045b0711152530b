/*
 * Packs camera control calls into fixed six-word commands and unpacks the replies into sink
 * callbacks. Going out, a public method checks its arguments, fills an OnlineCommandParam and
 * hands it to Send, which encodes it for the connection behind the handle. Coming in,
 * OnCameraCommand reads the four-byte header and picks the command or the preset-list path. A
 * command reply goes through the m_classes table to the handler of its class, then to the general
 * OnOnlineCommand callback. The free functions hold the code tables and bit layouts and touch no
 * object state.
 */
#include "serverconn/OnlineCmd.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/byteorder.h"
#include "serverconn/MediaServerFacade.h"
#include "serverconn/MediaServerImp.h"
#include "serverconn/TextCodec.h"

namespace ServerConn {
namespace {

// ReadMSOnlineHeader refuses a reply whose first byte differs from this.
constexpr uint8_t kOnlineGroup = 'P';
// Error number given to the sink for an unreadable header, an undecodable command body, and a
// class 0x40000 reply with a non-zero p1.
constexpr int32_t kBadReply = 49;

// Takes count bits of value starting at bit low. Count must stay below 32, because the mask is
// built by shifting a 32-bit one. Bits(0x0A200003, 16, 8) gives 0x20.
uint32_t Bits(uint32_t value, int low, int count) {
    return (value >> low) & ((1u << count) - 1);
}

}  // namespace

bool MapPTZCommand(int32_t command, uint16_t& code) {
    // Indexed by command minus 1, so the order is part of the protocol. Command 11 maps to 0x0000,
    // a genuine code, so callers must test the return value and not the code.
    static constexpr uint16_t kCodes[15] = {0x400C, 0x4008, 0x400A, 0x4004, 0x4002, 0x4014, 0x4010, 0x4012,
                                            0x4020, 0x4040, 0x0000, 0x0001, 0x4080, 0x0002, 0x0004};
    if (command < 1 || command > 15) {
        return false;
    }
    code = kCodes[command - 1];
    return true;
}

bool MapPresetCommand(int32_t command, uint16_t& code) {
    // Indexed by command minus 16: command 16 gives 0xC007 and command 21 gives 0xC005.
    static constexpr uint16_t kCodes[6] = {0xC007, 0x2005, 0x2001, 0x2002, 0xC003, 0xC005};
    if (command < 16 || command > 21) {
        return false;
    }
    code = kCodes[command - 16];
    return true;
}

namespace {

// The command among first to last that the map gives the code for.
bool CommandOfCode(bool (*map)(int32_t, uint16_t&), int32_t first, int32_t last, uint16_t code,
                   int32_t& command) {
    // Searching the forward table keeps both directions in step, with no second table to maintain.
    // If two commands shared a code, the lowest number would win.
    for (int32_t c = first; c <= last; ++c) {
        uint16_t mapped = 0;
        if (map(c, mapped) && mapped == code) {
            command = c;
            return true;
        }
    }
    return false;
}

}  // namespace

bool PTZCommandOfCode(uint16_t code, int32_t& command) {
    return CommandOfCode(&MapPTZCommand, 1, 15, code, command);
}

bool PresetCommandOfCode(uint16_t code, int32_t& command) {
    return CommandOfCode(&MapPresetCommand, 16, 21, code, command);
}

// Writes the fields in the order DecodeOnlineCommand reads them. The two must change together,
// along with kOnlineCommandSize.
void EncodeOnlineCommand(CPutBuffer& buffer, const OnlineCommandParam& c) {
    buffer.PutU32(c.classCode).PutU32(c.word).PutU32(c.p1).PutU32(c.p2).PutU32(c.p3).PutU32(c.p4);
}

bool DecodeOnlineCommand(const uint8_t* data, int32_t length, OnlineCommandParam& command) {
    return RunReader([&] {
        CGetBuffer in = OpenReader(data, length, kOnlineCommandSize);
        // Filled as a local and copied out at the end, so a read that throws halfway leaves the
        // caller's command untouched.
        OnlineCommandParam c;
        c.classCode = in.GetU32();
        c.word = in.GetU32();
        c.p1 = in.GetU32();
        c.p2 = in.GetU32();
        c.p3 = in.GetU32();
        c.p4 = in.GetU32();
        command = c;
    });
}

bool ReadMSOnlineHeader(const uint8_t* data, int32_t length, MSOnlineHeader& header) {
    return RunReader([&] {
        CGetBuffer in = OpenReader(data, length, 4);
        MSOnlineHeader h;
        h.group = in.GetU8();
        // Checked before the remaining bytes are read, so a foreign group is refused whatever its
        // length says.
        if (h.group != kOnlineGroup) {
            throw groupcode_exception();
        }
        h.command = in.GetU8();
        h.length = in.GetU8();
        // One byte holds three fields: bit 7, bit 4 and the low four bits. The value 0x93 gives
        // long1024 1, bit4 1 and low4 3.
        const uint8_t flags = in.GetU8();
        h.long1024 = (flags >> 7) & 1;
        h.bit4 = (flags >> 4) & 1;
        h.low4 = flags & 0x0F;
        // The buffer must hold the header and the whole announced body. A length byte of 24 needs
        // 28 bytes, or 1052 when flag bit 7 is set. h.length keeps the raw byte without the extra
        // 1024.
        RequireLength(static_cast<uint64_t>(length), 4u + h.length + (h.long1024 != 0 ? 1024u : 0u));
        header = h;
    });
}

bool DecodePresetList(const uint8_t* data, int32_t length, OnlinePresetList& list, std::string* error) {
    return RunReader(
        [&] {
            CGetBuffer in = OpenReader(data, length, 4);
            // One word describes the list: count in the low 16 bits, name width in the next 8,
            // maximum in the top 8. 0x0A200003 means 3 presets, names of 32 bytes and a maximum of
            // 10.
            const uint32_t packed = in.GetU32();
            OnlinePresetList read;
            read.count = static_cast<uint16_t>(Bits(packed, 0, 16));
            const uint32_t nameLength = Bits(packed, 16, 8);
            read.maxCount = static_cast<uint8_t>(Bits(packed, 24, 8));
            // The maximum is an 8-bit value, so this also limits an accepted list to 255 entries.
            if (read.count > read.maxCount) {
                throw count_exception("uscount>ucMaxNum");
            }
            // Checked before the loop allocates anything. Each entry is a 4-byte id and a
            // fixed-width name, so 3 entries with 32-byte names need 4 + 3 * 36 = 112 bytes. The
            // 64-bit product cannot overflow.
            RequireLength(static_cast<uint64_t>(length), 4u + uint64_t{read.count} * (4 + nameLength));
            for (uint16_t i = 0; i < read.count; ++i) {
                read.ids.push_back(in.GetU32());
                // The string keeps the full field width, including any zero bytes that pad a
                // shorter name.
                std::string name(nameLength, '\0');
                in.GetBytes(name.data(), nameLength);
                read.names.push_back(std::move(name));
            }
            // The caller's list is replaced only once every entry has been read.
            list = std::move(read);
        },
        error);
}

// Bits 0 and 2 of p1 choose the layout of the rest. With bit 0 clear, neither kind is set and low
// and high are plain fields; with it set, bit 2 chooses between kindA and kindB, and high becomes
// a combined number.
OnlineCameraTypeInfo UnpackCameraType(uint32_t p1, uint32_t p2, uint32_t p4) {
    OnlineCameraTypeInfo info;
    const bool bit0 = (p1 & 1) != 0;
    const bool bit2 = (p1 & 4) != 0;
    info.kindA = bit0 && !bit2 ? 1 : 0;
    info.bit1 = static_cast<uint8_t>(Bits(p1, 1, 1));
    info.kindB = bit0 && bit2 ? 1 : 0;
    for (int i = 0; i < 16; ++i) {
        info.bits3to18[i] = static_cast<uint8_t>(Bits(p1, 3 + i, 1));
    }
    // Bit 16 of p4 counts only for kindB and reads as 0 otherwise.
    info.p4Bit16 = bit0 && bit2 ? static_cast<uint8_t>(Bits(p4, 16, 1)) : 0;
    // With bit 0 set these five bits move into high, so low is 0.
    info.low = bit0 ? 0 : Bits(p1, 19, 5);
    if (!bit0) {
        info.high = Bits(p1, 24, 8);
    } else {
        // Joins both fields and marks the kind in the top bits: 0x80000000 for kindA, 0x40000000
        // for kindB. For p1 = 0x02180001 the fields are 2 and 3, giving 0x80200003. The shifted
        // 8-bit field ends at bit 27, so it cannot reach the marks.
        info.high = Bits(p1, 24, 8) << 20 | Bits(p1, 19, 5) | (bit2 ? 0x40000000u : 0x80000000u);
    }
    info.p2High = p2 >> 16;
    return info;
}

// Splits three reply words into their fields. Bits 0 to 4, 25 and 26 of p1 are not passed on.
OnlineVideoModeInfo UnpackVideoMode(uint32_t word, uint32_t p1, uint32_t p2) {
    OnlineVideoModeInfo info;
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first: the word 0x04030201 gives 1, 2, 3, 4.
        info.wordBytes[i] = static_cast<uint8_t>(Bits(word, 8 * i, 8));
    }
    info.p1Bits9to24 = static_cast<uint16_t>(Bits(p1, 9, 16));
    info.p1Bits5to8 = static_cast<uint8_t>(Bits(p1, 5, 4));
    info.p1Bits27to31 = static_cast<uint8_t>(Bits(p1, 27, 5));
    // Start bits of the five nibbles. The last one jumps to bit 28, leaving out bits 16 to 27, so
    // p2 = 0x90004321 gives 1, 2, 3, 4, 9.
    static constexpr int kLow[5] = {0, 4, 8, 12, 28};
    for (int i = 0; i < 5; ++i) {
        info.p2Nibbles[i] = static_cast<uint8_t>(Bits(p2, kLow[i], 4));
    }
    return info;
}

// Both pointers are kept as given and not deleted here, so the facade and the sink must outlive
// this object.
CMSOnlineCmd::CMSOnlineCmd(CMediaServer* facade, IMSOnlineCmdSink* sink) : m_sink(sink), m_facade(facade) {
    // Links a reply's class code to its unpacking handler. A class without an entry still reaches
    // the sink through OnOnlineCommand, so a new entry adds a specific callback and takes nothing
    // away.
    m_classes = {
        {0x40000, &CMSOnlineCmd::OnClass40000},
        {64, &CMSOnlineCmd::OnClass64},
        {16, &CMSOnlineCmd::OnClass16},
        {0x2000, &CMSOnlineCmd::OnClass2000},
        {257, &CMSOnlineCmd::OnClass257},
        {0x80000020, &CMSOnlineCmd::OnClassAutoScan},
        {0x80000040, &CMSOnlineCmd::OnClassControlDO},
        {0x80000002, &CMSOnlineCmd::OnClassImageVersion},
        {0x80000004, &CMSOnlineCmd::OnClassSDRecord},
    };
}

// ---- commands ------------------------------------------------------------------------------

bool CMSOnlineCmd::Send(int32_t handle, uint32_t cameraId, const OnlineCommandParam& command) {
    // The six 4-byte fields fill this array exactly.
    std::array<uint8_t, kOnlineCommandSize> bytes{};
    CPutBuffer out(bytes.data(), kOnlineCommandSize);
    EncodeOnlineCommand(out, command);
    CMediaServerImp* imp = m_facade->FindImp(handle);
    // False covers both a handle with no connection object and a send that the connection refused.
    return imp != nullptr && imp->SendOnlineCommand(cameraId, kOnlineCommandSize, bytes.data());
}

// Sends class 1 with the type as word and the value as p1. The value is cut to its low 8 bits, not
// clamped, so 300 is sent as 44. Fields left out of the braces keep the struct's zero defaults,
// here and in the senders below.
bool CMSOnlineCmd::SetBCHS(int32_t handle, uint32_t cameraId, int32_t type, uint32_t value) {
    if (type < 0 || type > 3) {
        return false;
    }
    return Send(handle, cameraId, {1, static_cast<uint32_t>(type), value & 0xFF});
}

bool CMSOnlineCmd::PTZControl(int32_t handle, uint32_t cameraId, int32_t command, uint32_t speed1,
                              uint32_t speed2) {
    uint16_t code = 0;
    if (!MapPTZCommand(command, code)) {
        return false;
    }
    // The code sits in the high half, speed2 in bits 8 to 15 and speed1 in bits 0 to 7. Limiting
    // the speeds to 100 also keeps each inside its byte. Command 1 with speeds 50 and 200 gives
    // 0x400C6432.
    const uint32_t word = uint32_t{code} << 16 | std::min(speed2, 100u) << 8 | std::min(speed1, 100u);
    return Send(handle, cameraId, {16, word});
}

bool CMSOnlineCmd::PresetControl(int32_t handle, uint32_t cameraId, int32_t command,
                                 const OnlinePresetParam* preset) {
    uint16_t code = 0;
    if (!MapPresetCommand(command, code)) {
        return false;
    }
    OnlineCommandParam c{16, uint32_t{code} << 16};
    // These three carry the code alone, so preset may be null for them. Commands 16, 20 and 21
    // need it.
    if (command == 17 || command == 18 || command == 19) {
        return Send(handle, cameraId, c);
    }
    if (preset == nullptr) {
        return false;
    }
    // The low 8 bits of the number share the word with the code: command 20 on preset 5 gives
    // 0xC0030005.
    c.word |= static_cast<uint32_t>(preset->number) & 0xFF;
    if (command == 20) {
        // The name's first 16 UTF-8 bytes, read as little-endian words: on the wire each group of
        // four travels reversed, which is what the cameras expect.
        const std::string name = WideToUtf8(preset->name != nullptr ? preset->name : L"");
        // Zero-filled first, so a shorter name is padded with zeros. A name of 16 bytes or more
        // fills the array and has no terminator.
        uint8_t bytes[16] = {};
        std::memcpy(bytes, name.data(), std::min<size_t>(name.size(), sizeof bytes));
        uint32_t* fields[4] = {&c.p1, &c.p2, &c.p3, &c.p4};
        for (int i = 0; i < 4; ++i) {
            *fields[i] = zplat::LoadLE32(bytes + 4 * i);
        }
    }
    return Send(handle, cameraId, c);
}

bool CMSOnlineCmd::PTZPosControl(int32_t handle, uint32_t cameraId, int32_t mode,
                                 const OnlinePTZPos* position) {
    // At least one of the three mask bits must be set, since a command that marks no value as
    // valid has nothing to say.
    if (position == nullptr || (position->mask & 7) == 0 || (mode != 1 && mode != 2)) {
        return false;
    }
    // Mode 1 uses the code that OnClass16 recognises in replies. A class 16 reply with the mode 2
    // code reaches the sink through OnOnlineCommand alone. Mode 1 with mask 5 gives the word
    // 0x30080005. All three values are sent whatever the mask says.
    const uint32_t code = mode == 1 ? 0x3008 : 0x2008;
    return Send(
        handle, cameraId,
        {16, code << 16 | (position->mask & 7), position->value1, position->value2, position->value3});
}

bool CMSOnlineCmd::Command10000(int32_t handle, uint32_t cameraId, const OnlineCommand10000Param* param) {
    if (param == nullptr) {
        return false;
    }
    // Packs first into bits 16 to 31, third into bits 9 to 15 and second into bits 2 to 8, leaving
    // bits 0 and 1 zero. The 7-bit masks stop one field from spilling into the next. First 1,
    // second 3 and third 2 give 0x1040C.
    const uint32_t p1 = uint32_t{param->first} << 16 | uint32_t(param->third & 0x7F) << 9 |
                        uint32_t(param->second & 0x7F) << 2;
    return Send(handle, cameraId, {0x10000, 359, p1});
}

bool CMSOnlineCmd::Command32(int32_t handle, uint32_t cameraId) {
    return Send(handle, cameraId, {32, 0, 1});
}

bool CMSOnlineCmd::Command400000(int32_t handle, uint32_t cameraId) {
    return Send(handle, cameraId, {0x400000, 0});
}

// Sends word 1 of class 257; OnClass257 takes a value from replies whose word is 2.
bool CMSOnlineCmd::Command257(int32_t handle, uint32_t cameraId) {
    return Send(handle, cameraId, {257, 1});
}

// Word 3 carries the value, which must be 0 or 1.
bool CMSOnlineCmd::Command257Ex(int32_t handle, uint32_t cameraId, uint32_t value) {
    if (value > 1) {
        return false;
    }
    return Send(handle, cameraId, {257, 3, value});
}

// A reply of this class goes to OnClassAutoScan, which reads the state from the reply's word.
bool CMSOnlineCmd::Command80000020(int32_t handle, uint32_t cameraId) {
    return Send(handle, cameraId, {0x80000020, 0});
}

bool CMSOnlineCmd::GetControlDO(int32_t handle, uint32_t cameraId) {
    return Send(handle, cameraId, {0x80000040, 0});
}

// Word 1 tells this apart from the query in GetControlDO, which sends word 0. Any non-zero enabled
// goes out as 1, and the interval is passed unchanged.
bool CMSOnlineCmd::SetControlDO(int32_t handle, uint32_t cameraId, const OnlineControlDO* control) {
    if (control == nullptr) {
        return false;
    }
    return Send(handle, cameraId, {0x80000040, 1, control->enabled != 0 ? 1u : 0u, control->interval});
}

bool CMSOnlineCmd::Command80000002(int32_t handle, uint32_t cameraId) {
    return Send(handle, cameraId, {0x80000002, 0});
}

// Shares its class with Command80000004Ex and differs in the word. OnClassSDRecord handles replies
// of the class without looking at the word.
bool CMSOnlineCmd::Command80000004(int32_t handle, uint32_t cameraId) {
    return Send(handle, cameraId, {0x80000004, 0});
}

bool CMSOnlineCmd::Command80000004Ex(int32_t handle, uint32_t cameraId) {
    return Send(handle, cameraId, {0x80000004, 1});
}

// Sends a caller-built command as it is, without the range checks of the specific methods.
bool CMSOnlineCmd::SendOnlineCommand(int32_t handle, uint32_t cameraId, const OnlineCommandParam* command) {
    return command != nullptr && Send(handle, cameraId, *command);
}

// ---- replies -------------------------------------------------------------------------------

void CMSOnlineCmd::OnCameraCommand(int32_t handle, uint32_t cameraId, const uint8_t* data, uint32_t length) {
    // The readers take a signed length, so a larger one is capped here to keep it from turning
    // negative.
    const int32_t size = length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
    MSOnlineHeader header;
    if (!ReadMSOnlineHeader(data, size, header)) {
        if (m_sink != nullptr) {
            m_sink->OnBadReply(handle, cameraId, kBadReply);
        }
        return;
    }
    // The handlers get the bytes after the header, and all the remaining length rather than the
    // header's length byte. Other command numbers are dropped without a callback.
    switch (header.command) {
        case 2:
            OnCommandReply(data + 4, size - 4, handle, cameraId);
            break;
        case 15:
            OnPresetList(data + 4, size - 4, handle, cameraId);
            break;
        default:
            break;
    }
}

void CMSOnlineCmd::OnCommandReply(const uint8_t* body, int32_t length, int32_t handle, uint32_t cameraId) {
    // This check covers the class handlers too: they use m_sink without testing it and must be
    // reached only from here.
    if (m_sink == nullptr) {
        return;
    }
    OnlineCommandParam command;
    if (!DecodeOnlineCommand(body, length, command)) {
        m_sink->OnBadCommandReply(handle, cameraId, kBadReply);
        return;
    }
    const auto found = m_classes.find(command.classCode);
    if (found != m_classes.end()) {
        (this->*found->second)(command, handle, cameraId);
    }
    // Called for every decoded command, after the class handler if there is one. The pointer
    // refers to a local, so the sink must copy what it wants to keep.
    m_sink->OnOnlineCommand(handle, cameraId, &command);
}

void CMSOnlineCmd::OnPresetList(const uint8_t* body, int32_t length, int32_t handle, uint32_t cameraId) {
    if (m_sink == nullptr) {
        return;
    }
    OnlinePresetList list;
    if (!DecodePresetList(body, length, list)) {
        // Error 51 covers a list that is too short as well as one whose count exceeds its maximum.
        m_sink->OnGetPreset(handle, cameraId, 51, 0, 0, nullptr);
        return;
    }
    std::vector<std::wstring> names;
    std::vector<OnlinePresetEntry> entries;
    // The entries point into these strings. Without the reservation a growing vector could move
    // them and leave earlier pointers dangling.
    names.reserve(list.count);
    for (uint16_t i = 0; i < list.count; ++i) {
        names.push_back(Utf8ToWide(list.names[i]));
        entries.push_back({list.ids[i], names.back().c_str()});
    }
    // Names and entries die when this method returns, so the sink may use them only during the
    // call. An empty list is a success with count 0 and a null pointer.
    m_sink->OnGetPreset(handle, cameraId, 0, list.maxCount, list.count,
                        entries.empty() ? nullptr : entries.data());
}

void CMSOnlineCmd::OnClass40000(const OnlineCommandParam& c, int32_t handle, uint32_t cameraId) {
    // Other words of this class produce no specific callback.
    if (c.word == 16) {
        m_sink->OnCommand40000(handle, cameraId, c.p1 != 0 ? kBadReply : 0);
    }
}

void CMSOnlineCmd::OnClass64(const OnlineCommandParam& c, int32_t handle, uint32_t cameraId) {
    const OnlineCameraTypeInfo info = UnpackCameraType(c.p1, c.p2, c.p4);
    m_sink->OnCameraType(handle, cameraId, 0, &info);
}

void CMSOnlineCmd::OnClass16(const OnlineCommandParam& c, int32_t handle, uint32_t cameraId) {
    // The high half is the code and the low bits are the mask, as PTZPosControl packs them.
    // Replies to moves and presets share this class and stop here.
    if ((c.word >> 16) != 0x3008) {
        return;
    }
    const uint32_t mask = c.word & 7;
    // No value is marked valid, so error 52 is reported with no position.
    if (mask == 0) {
        m_sink->OnPTZOPos(handle, cameraId, 52, nullptr);
        return;
    }
    const OnlinePTZPos position{c.p1, c.p2, c.p3, mask};
    m_sink->OnPTZOPos(handle, cameraId, 0, &position);
}

void CMSOnlineCmd::OnClass2000(const OnlineCommandParam& c, int32_t handle, uint32_t cameraId) {
    const OnlineVideoModeInfo info = UnpackVideoMode(c.word, c.p1, c.p2);
    m_sink->OnVideoMode(handle, cameraId, 0, &info);
}

void CMSOnlineCmd::OnClass257(const OnlineCommandParam& c, int32_t handle, uint32_t cameraId) {
    // Error 53 means an unexpected word, and 54 a value other than 0 or 1.
    if (c.word != 2) {
        m_sink->OnCommand257(handle, cameraId, 53, 0);
    } else if (c.p1 <= 1) {
        m_sink->OnCommand257(handle, cameraId, 0, c.p1);
    } else {
        m_sink->OnCommand257(handle, cameraId, 54, 0);
    }
}

void CMSOnlineCmd::OnClassAutoScan(const OnlineCommandParam& c, int32_t handle, uint32_t cameraId) {
    // The word itself is the value here, unlike class 257, which carries it in p1.
    if (c.word <= 1) {
        m_sink->OnQueryAutoScan(handle, cameraId, 0, c.word);
    } else {
        m_sink->OnQueryAutoScan(handle, cameraId, 55, 0);
    }
}

void CMSOnlineCmd::OnClassControlDO(const OnlineCommandParam& c, int32_t handle, uint32_t cameraId) {
    // Word 1 is the set command of SetControlDO, which has no specific callback.
    if (c.word == 1) {
        return;
    }
    // Error 56 means an unexpected word, and 57 an on/off value other than 0 or 1.
    if (c.word != 0) {
        m_sink->OnGetControlDO(handle, cameraId, 56, nullptr);
    } else if (c.p1 <= 1) {
        const OnlineControlDO control{static_cast<uint8_t>(c.p1 == 1 ? 1 : 0), c.p2};
        m_sink->OnGetControlDO(handle, cameraId, 0, &control);
    } else {
        m_sink->OnGetControlDO(handle, cameraId, 57, nullptr);
    }
}

void CMSOnlineCmd::OnClassImageVersion(const OnlineCommandParam& c, int32_t handle, uint32_t cameraId) {
    // The top byte of p2 is dropped: 0x12345678 is reported as 0x345678.
    const OnlineImageVersion version{c.p1, c.p2 & 0xFFFFFF, c.p3};
    m_sink->OnImageVersion(handle, cameraId, 0, &version);
}

void CMSOnlineCmd::OnClassSDRecord(const OnlineCommandParam& c, int32_t handle, uint32_t cameraId) {
    const OnlineSDRecordStatus status{c.p1, c.p2};
    m_sink->OnSDRecordStatus(handle, cameraId, 0, &status);
}

}  // namespace ServerConn
