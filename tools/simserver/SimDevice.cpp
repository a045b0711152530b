/*
 * Builds the replies of a simulated camera from a state object that the caller owns and passes in
 * by reference. An online command arrives as six 32-bit words; AnswerOnlineCommand reads them,
 * switches on the first and echoes the command, answers with stored or fixed values, or hands
 * pan-tilt-zoom to AnswerPtz, which can add two replies for one command. OnlineReply puts the
 * 4-byte header before each of these bodies. AnswerIntraCommand serves the other family of
 * commands and returns one whole message with its own header. An empty result means there is
 * nothing to send. Nothing here locks the state, so calls for the same device must not overlap.
 */
#include "tools/simserver/SimDevice.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "serverconn/MsgHeaders.h"
#include "tools/simserver/SimBody.h"

namespace SimServer {
namespace {

using ServerConn::CGetBuffer;

constexpr uint8_t kOnlineGroup = 'P';
constexpr uint8_t kOnlineCommandReply = 2;
constexpr uint8_t kOnlinePresetList = 15;
// Sixteen bytes is what a set-preset command can carry: four parameters of four bytes each. The
// list reply uses the same width for its name fields.
constexpr size_t kPresetNameBytes = 16;
constexpr uint32_t kMaxPresets = 16;

// Online command classes and the codes in the high half of a class-16 word.
constexpr uint32_t kClassPicture = 1;
constexpr uint32_t kClassPtz = 16;
constexpr uint32_t kClassCameraQuery = 32;
constexpr uint32_t kClassCameraType = 64;
constexpr uint32_t kClass257 = 257;
constexpr uint32_t kClassVideoMode = 0x2000;
constexpr uint32_t kClassDate = 0x10000;
constexpr uint32_t kClassDateAnswer = 0x40000;
constexpr uint32_t kClassVideoQuery = 0x400000;
constexpr uint32_t kClassClockQuery = 0x2000000;
constexpr uint32_t kClassClockAnswer = 0x4000000;
constexpr uint32_t kClassImageVersion = 0x80000002;
constexpr uint32_t kClassSDRecord = 0x80000004;
constexpr uint32_t kClassChannel = 0x80000200;
constexpr uint32_t kClassAutoScan = 0x80000020;
constexpr uint32_t kClassOutput = 0x80000040;
constexpr uint32_t kPtzGetPosition = 0x3008;
constexpr uint32_t kPresetList = 0x2005;
constexpr uint32_t kPresetSet = 0xC003;
constexpr uint32_t kPresetDelete = 0xC005;
constexpr uint32_t kPresetGo = 0xC007;
constexpr uint32_t kPtzStep = 16;

// The six words in the order they travel. The braced replies below fill them by position, so
// changing the order of the fields would change the answers sent; fields left out stay zero.
struct OnlineCommand {
    uint32_t cls = 0, word = 0, p1 = 0, p2 = 0, p3 = 0, p4 = 0;
};

// Puts the 4-byte header before a body: group, command, length byte, flags. A 24-byte command
// reply starts with 'P', 2, 24, 0.
std::vector<uint8_t> OnlineReply(uint8_t command, const std::vector<uint8_t>& body) {
    // The length byte holds the low 8 bits; bit 7 of the flags adds 1024.
    const size_t length = body.size();
    const bool large = length >= 1024;
    std::vector<uint8_t> out(4 + length);
    out[0] = kOnlineGroup;
    out[1] = command;
    out[2] = static_cast<uint8_t>((length - (large ? 1024 : 0)) & 0xFF);
    out[3] = static_cast<uint8_t>(large ? 0x80 : 0);
    std::copy(body.begin(), body.end(), out.begin() + 4);
    return out;
}

// Writes the words in the same order in which AnswerOnlineCommand reads them, so passing the
// received command back in gives an exact echo of its 24 bytes.
std::vector<uint8_t> CommandReply(const OnlineCommand& c) {
    BodyBuilder b(24);
    b.Out().PutU32(c.cls).PutU32(c.word).PutU32(c.p1).PutU32(c.p2).PutU32(c.p3).PutU32(c.p4);
    return OnlineReply(kOnlineCommandReply, b.Take());
}

// Lists the presets in ascending number, the order of the map. Each entry takes 20 bytes, a number
// and a 16-byte name, so two presets make a body of 44 bytes.
std::vector<uint8_t> PresetListReply(const SimDeviceState& device) {
    const uint32_t count = static_cast<uint32_t>(device.presets.size());
    BodyBuilder b(4 + count * (4 + kPresetNameBytes));
    // The first word packs the preset limit, the name width and the count: with three presets it
    // is 0x10100003.
    b.Out().PutU32(kMaxPresets << 24 | static_cast<uint32_t>(kPresetNameBytes) << 16 | count);
    for (const auto& [number, name] : device.presets) {
        b.Out().PutU32(number).PutText(name, kPresetNameBytes);
    }
    return OnlineReply(kOnlinePresetList, b.Take());
}

std::string PresetName(const OnlineCommand& c) {
    return PresetNameOfWords(c.p1, c.p2, c.p3, c.p4);
}

// The camera's clock as packed decimal digits: 0xHHMMSS and 0xYYMMDD.
uint32_t PackedDigits(int high, int middle, int low) {
    // Puts the tens digit in the high four bits and the units in the low four, so 23, 59, 7
    // becomes 0x235907. This holds for values from 0 to 99 only.
    const auto pair = [](int v) { return uint32_t((v / 10) << 4 | (v % 10)); };
    return pair(high) << 16 | pair(middle) << 8 | pair(low);
}

// Splits the command word into a code (high half) and a preset number (low byte). Cases that
// return have queued their own replies; cases that break fall through to the echo at the end.
void AnswerPtz(SimDeviceState& device, const OnlineCommand& c, std::vector<std::vector<uint8_t>>& replies) {
    const uint32_t code = c.word >> 16;
    const uint32_t number = c.word & 0xFF;
    switch (code) {
        case kPtzGetPosition: {
            // The low bits 7 mark all three values as present, with the same meaning as the mask
            // that kPtzSetPosition reads.
            OnlineCommand answer{kClassPtz,          kPtzGetPosition << 16 | 7, device.position[0],
                                 device.position[1], device.position[2],        0};
            replies.push_back(CommandReply(answer));
            return;
        }
        case kPtzSetPosition: {
            const uint32_t values[3] = {c.p1, c.p2, c.p3};
            for (int i = 0; i < 3; ++i) {
                // Bit i selects value i: a word ending in 5 sets pan and zoom and leaves tilt
                // where it was.
                if ((c.word >> i) & 1u) {
                    device.position[static_cast<size_t>(i)] = values[i];
                }
            }
            break;
        }
        case kPresetSet:
            // When the table is full, an existing number can still be overwritten but a new one is
            // not stored. The replies are sent in both cases, so the list is what shows the client
            // the outcome.
            if (device.presets.size() < kMaxPresets || device.presets.count(number) != 0) {
                device.presets[number] = PresetName(c);
                // Both maps hold the same numbers: they are written together here and erased
                // together on delete. Keep it so, as the list uses one and going to a preset uses
                // the other.
                device.presetPositions[number] = device.position;
            }
            replies.push_back(CommandReply(c));
            replies.push_back(PresetListReply(device));
            return;
        case kPresetDelete:
            device.presets.erase(number);
            device.presetPositions.erase(number);
            replies.push_back(CommandReply(c));
            replies.push_back(PresetListReply(device));
            return;
        case kPresetGo: {
            // Uses find rather than indexing, which would create an entry at position zero for an
            // unknown number. Such a number leaves the camera where it is and is still echoed.
            const auto it = device.presetPositions.find(number);
            if (it != device.presetPositions.end()) {
                device.position = it->second;
            }
            break;
        }
        case kPresetList:
            replies.push_back(PresetListReply(device));
            return;
        // The preset codes 0xC003, 0xC005 and 0xC007 also contain bit 0x4000; only their own cases
        // above keep them from being taken as movement.
        default:
            // Movement: the low bits of the code name the directions; each command moves one step.
            if (code & 0x4000) {
                // Turns the low byte into a step from 1 to 16: 0 gives 1, 64 gives 5, 255 gives
                // 16.
                const uint32_t speed = std::max<uint32_t>(1, c.word & 0xFF) / kPtzStep + 1;
                device.position[0] += (code & 0x0002) ? speed : 0;
                // The positions are unsigned, so a step larger than what is left is skipped
                // instead of wrapping to a huge value: at 3 with a step of 5 the camera stays at
                // 3.
                device.position[0] -= (code & 0x0004) && device.position[0] >= speed ? speed : 0;
                device.position[1] += (code & 0x0008) ? speed : 0;
                device.position[1] -= (code & 0x0010) && device.position[1] >= speed ? speed : 0;
                device.position[2] += (code & 0x0020) ? 1 : 0;
                device.position[2] -= (code & 0x0040) && device.position[2] > 0 ? 1 : 0;
            }
            break;
    }
    replies.push_back(CommandReply(c));
}

}  // namespace

// Takes the lowest byte of each word first: 0x65746147, 0x31, 0, 0 gives "Gate1".
std::string PresetNameOfWords(uint32_t p1, uint32_t p2, uint32_t p3, uint32_t p4) {
    // Four little-endian words of four bytes each.
    std::string name;
    for (uint32_t word : {p1, p2, p3, p4}) {
        for (int i = 0; i < 4; ++i) {
            name.push_back(static_cast<char>((word >> (8 * i)) & 0xFF));
        }
    }
    // Cuts at the first zero byte. If there is none, find returns npos and all 16 characters are
    // kept.
    return name.substr(0, name.find('\0'));
}

std::vector<std::vector<uint8_t>> AnswerOnlineCommand(SimDeviceState& device, const uint8_t* data,
                                                      uint32_t length) {
    std::vector<std::vector<uint8_t>> replies;
    OnlineCommand c;
    // A failed read leaves the reply list empty and the device state untouched, since the state is
    // changed only after this point.
    const bool read = ServerConn::RunReader([&] {
        CGetBuffer in = ServerConn::OpenReader(data, static_cast<int32_t>(length), 24);
        c.cls = in.GetU32();
        c.word = in.GetU32();
        c.p1 = in.GetU32();
        c.p2 = in.GetU32();
        c.p3 = in.GetU32();
        c.p4 = in.GetU32();
    });
    if (!read) {
        return replies;
    }
    switch (c.cls) {
        case kClassPicture:
            // The mask keeps the index inside the four picture values, and only the low byte of
            // the value is stored, while the echo carries the words as received.
            device.picture[c.word & 3] = c.p1 & 0xFF;
            replies.push_back(CommandReply(c));
            break;
        case kClassPtz:
            AnswerPtz(device, c, replies);
            break;
        case kClassCameraQuery:
            // A PTZ camera (bits 0 and 1) that can pan (bit 8), tilt (bit 9), zoom (bit 10) and keep
            // presets (bit 14), with every other optional feature bit clear.
            replies.push_back(CommandReply({kClassCameraType, 0, 0x4703 | device.model, 352u << 16, 0, 0}));
            break;
        case kClassVideoQuery:
            replies.push_back(CommandReply({kClassVideoMode, 0x01010101, 288u << 9, 0x1111, 0, 0}));
            break;
        case kClassClockQuery: {
            // The answer uses the host's clock and time zone. tm_year counts from 1900 and tm_mon
            // from 0, hence the remainder and the plus one: year 126, month 11, day 13 is sent as
            // 0x261213.
            const time_t now = time(nullptr);
            tm local{};
            localtime_r(&now, &local);
            replies.push_back(
                CommandReply({kClassClockAnswer, 0, PackedDigits(local.tm_hour, local.tm_min, local.tm_sec),
                              PackedDigits(local.tm_year % 100, local.tm_mon + 1, local.tm_mday), 0, 0}));
            break;
        }
        case kClassDate:
            replies.push_back(CommandReply({kClassDateAnswer, 16, 0, 0, 0, 0}));
            break;
        case kClass257:
            // Only word 3 changes the value, reduced to 0 or 1; other words just read it. The
            // reply gives the value now held in both cases.
            if (c.word == 3) {
                device.value257 = c.p1 != 0 ? 1 : 0;
            }
            replies.push_back(CommandReply({kClass257, 2, device.value257, 0, 0, 0}));
            break;
        case kClassAutoScan:
            replies.push_back(CommandReply({kClassAutoScan, 0, 0, 0, 0, 0}));
            break;
        case kClassOutput:
            // Word 1 stores the settings and echoes them; any other word asks for what is stored.
            if (c.word == 1) {
                device.outputEnabled = c.p1 != 0;
                device.outputInterval = c.p2;
                replies.push_back(CommandReply(c));
            } else {
                replies.push_back(CommandReply(
                    {kClassOutput, 0, device.outputEnabled ? 1u : 0u, device.outputInterval, 0, 0}));
            }
            break;
        case kClassImageVersion:
            replies.push_back(CommandReply({kClassImageVersion, 0, 0x00010002, 0x000003, 20261213, 0}));
            break;
        case kClassSDRecord:
            replies.push_back(CommandReply({kClassSDRecord, c.word, 1, 0, 0, 0}));
            break;
        case kClassChannel:
            if (device.channels == 0) {
                replies.push_back(CommandReply(c));
            } else if (c.word == 1) {
                // Limits the choice to the channel count: with four channels, a request for 9
                // selects 4. The echo repeats the requested number, so a later query is what shows
                // the selected one.
                device.channel = std::min(c.p1, device.channels);
                replies.push_back(CommandReply(c));
            } else {
                replies.push_back(CommandReply({kClassChannel, 0, device.channel, device.channels, 0, 0}));
            }
            break;
        default:
            replies.push_back(CommandReply(c));
            break;
    }
    return replies;
}

// Runs two switches over the same command: the first picks the reply code and turns unknown
// commands away, the second writes the body. A new command needs a case in both.
std::vector<uint8_t> AnswerIntraCommand(SimDeviceState& device, uint32_t cameraId, const uint8_t* data,
                                        uint32_t length) {
    ServerConn::MSIntraHeader request;
    if (!ServerConn::ReadMSIntraHeader(data, static_cast<int32_t>(length), request)) {
        return {};
    }
    const uint8_t* body = data + ServerConn::kMSIntraHeaderSize;
    // This unsigned subtraction would wrap for a message shorter than its header, so it must stay
    // after the successful header read.
    const uint32_t bodyLength = length - ServerConn::kMSIntraHeaderSize;
    // The mail settings are the largest body at 1060 bytes, so 1100 holds any of the replies
    // below. Recount when a field is added.
    BodyBuilder b(ServerConn::kMSIntraHeaderSize + 1100);
    ServerConn::MSIntraHeader header;
    uint8_t reply = 0;
    switch (request.command) {
        case 0x19:
            reply = 0x99;
            break;
        case 0x1C:
            reply = 0x9C;
            break;
        case 0x74:
            reply = 0xE4;
            break;
        case 0x6B:
            reply = 0xDB;
            break;
        default:
            return {};
    }
    ServerConn::BuildMSIntraHeader(header, reply, cameraId);
    ServerConn::CPutBuffer& out = b.Out();
    ServerConn::WriteMSIntraHeader(out, header);
    switch (request.command) {
        case 0x19: {  // mail settings: server, sender, no account secrets
            out.PutText("mail.sim.invalid", 64).PutText("camera@sim.invalid", 64).PutU8(0);
            out.PutText("", 64).PutText("", 64).PutU8(0);
            for (size_t t : {32, 32, 32, 32, 64, 256}) {
                out.PutText("", t);
            }
            out.PutU8(0);
            for (int i = 0; i < 5; ++i) {
                out.PutText("", 64);
            }
            out.PutU8(0).PutText("", 32);
            break;
        }
        case 0x1C:  // NTP settings
            out.PutU16(1).PutU16(123).PutText("pool.ntp.invalid", 32);
            out.PutU8(1).PutU32(8).PutU32(0).PutU32(3600).PutU32(0).PutU8(0);
            break;
        case 0x74:
            // A set request is a first byte of 1 followed by the 19 stored bytes, hence the
            // minimum of 20. Other requests change nothing, and the reply carries the current
            // bytes either way.
            if (bodyLength >= 20 && body[0] == 1) {
                std::memcpy(device.thermal.data(), body + 1, device.thermal.size());
            }
            out.PutBytes(device.thermal.data(), device.thermal.size());
            break;
        case 0x6B: {
            const std::string text = "simulated device: commands are not run";
            out.PutU32(static_cast<uint32_t>(text.size())).PutBytes(text.data(), text.size());
            break;
        }
    }
    // The header was written before the body's size was known, so its length can only be filled in
    // after the last body byte and before the buffer is taken.
    ServerConn::PatchMSIntraLength(out);
    return b.Take();
}

}  // namespace SimServer
