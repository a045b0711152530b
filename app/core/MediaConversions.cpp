/*
 * Copies records between the structs of the server, buffer and record layers and the application's
 * own, one free function for each pair and direction. Frame conversions copy pointers and not
 * media bytes, so a converted frame is usable only while the source's buffer lives. A function
 * that takes its record by pointer answers a default-constructed result for null. No state is
 * shared between the functions, so they can be called in any order.
 */
#include "app/core/MediaConversions.h"

#include "app/text/StateText.h"
#include "base/TextConv.h"

MediaFrame FromServerManMediaFrame(const ServerMan::MediaFrameRecord& frame) {
    MediaFrame out;
    out.mediaHandle = frame.cameraId;
    out.data = frame.payload;
    out.size = frame.payloadLength;
    // The cast makes numbers from 32768 up negative, so 65535 becomes -1. The uint16_t casts in
    // ToBufferMediaFrame and ToRecordMediaFrame turn -1 back into 65535, so the number survives
    // the round trip.
    out.streamValue = static_cast<int16_t>(frame.word16);
    out.previewFlag = frame.partByte;
    out.time = frame.time;
    out.width = frame.width;
    out.height = frame.height;
    out.type = frame.codec;
    out.motion = frame.videoVariant;
    out.subFlag = frame.extraHeader;
    // Both the length and the start of the block travel on. ToRecordMediaFrame reads only the
    // length and works the start out again from the end of the payload.
    out.value2 = frame.frameBlockLength;
    out.packet = frame.frameBlock;
    return out;
}

MediaFrame FromServerManMediaFrame(const BufferMan::BufferFrame& frame) {
    MediaFrame out;
    out.mediaHandle = frame.mediaHandle;
    out.data = frame.payload;
    out.size = frame.payloadLength;
    out.streamValue = static_cast<int16_t>(frame.sequence);
    out.previewFlag = frame.piece;
    out.time = frame.time;
    out.width = frame.width;
    out.height = frame.height;
    out.type = frame.frameType;
    out.motion = frame.motion;
    out.subFlag = frame.codecFlag;
    out.value2 = frame.packetLength;
    out.packet = frame.packet;
    return out;
}

BufferMan::BufferFrame ToBufferMediaFrame(const MediaFrame& frame) {
    BufferMan::BufferFrame out;
    out.mediaHandle = frame.mediaHandle;
    out.payload = frame.data;
    out.payloadLength = frame.size;
    out.sequence = static_cast<uint16_t>(frame.streamValue);
    out.piece = frame.previewFlag;
    out.time = frame.time;
    out.width = frame.width;
    out.height = frame.height;
    out.frameType = frame.type;
    out.motion = frame.motion;
    out.codecFlag = frame.subFlag;
    // The frame's own packet and value2 are not read here: packet and payload become the same
    // range, so bytes lying in front of the payload are left out.
    out.packet = frame.data;
    out.packetLength = frame.size;
    return out;
}

RecordMan::BinFrame ToRecordMediaFrame(const MediaFrame& frame) {
    RecordMan::BinFrame out;
    out.payload = frame.data;
    out.payloadLength = frame.size;
    out.camera = frame.mediaHandle;
    out.sequence = static_cast<uint16_t>(frame.streamValue);
    out.index = frame.previewFlag;
    out.width = frame.width;
    out.height = frame.height;
    out.time = frame.time;
    out.frameType = frame.type;
    out.motion = frame.motion;
    out.codecFlag = frame.subFlag;
    // Payload and packet end at the same byte, data + size, so the packet starts value2 bytes
    // before that end. With size 1000 and value2 1040 it starts at data - 40 and is 1040 bytes
    // long. A value2 smaller than the size, such as one left at 0, cannot span the payload, so the
    // payload itself then serves as the packet. The null test keeps the pointer arithmetic off a
    // frame without data.
    const bool headed = frame.data != nullptr && frame.value2 >= frame.size;
    out.packet = headed ? frame.data + frame.size - frame.value2 : frame.data;
    out.packetLength = headed ? frame.value2 : frame.size;
    return out;
}

MediaFrame FromPBLocalMediaFrame(const RecordMan::BinFrame& frame) {
    MediaFrame out;
    out.mediaHandle = frame.camera;
    out.data = frame.payload;
    out.size = frame.payloadLength;
    out.streamValue = static_cast<int16_t>(frame.sequence);
    out.previewFlag = frame.index;
    out.width = frame.width;
    out.height = frame.height;
    out.time = frame.time;
    out.type = frame.frameType;
    out.motion = frame.motion;
    out.subFlag = frame.codecFlag;
    out.value2 = frame.packetLength;
    out.packet = frame.packet;
    return out;
}

CameraQualityInfo FromServerManCameraQuality(const ServerMan::CameraQuality* quality) {
    CameraQualityInfo out;
    if (quality != nullptr) {
        out.bitrate = quality->bitrate;
        out.resolution = quality->resolution;
        out.frameRate = quality->frameRate;
    }
    return out;
}

ServerMan::CameraQuality ToServerManCameraQuality(const CameraQualityInfo& quality) {
    ServerMan::CameraQuality out;
    out.bitrate = quality.bitrate;
    out.resolution = quality.resolution;
    out.frameRate = quality.frameRate;
    return out;
}

CameraConnInfo FromServerManTextInfo(const ServerMan::ServerConnAddress* info) {
    CameraConnInfo out;
    if (info != nullptr) {
        // A null text is skipped, because assigning a null pointer to a standard string is
        // undefined; the address then keeps its default.
        if (info->address != nullptr)
            out.address = info->address;
        out.port = static_cast<int>(info->port);
        out.type = static_cast<int>(info->linkKind);
    }
    return out;
}

DeviceTextInfo FromServerManTextValue(const ServerMan::ServerAddressInfo* info) {
    DeviceTextInfo out;
    if (info != nullptr) {
        if (info->host != nullptr)
            out.text = info->host;
        out.value = info->port;
    }
    return out;
}

ServerItemText FromServerManNarrowTextInfo(const ServerMan::SMSCheckInfo* info) {
    ServerItemText out;
    if (info != nullptr) {
        out.value = info->value;
        out.code = info->code;
        out.text = WideToAnsi(info->text != nullptr ? info->text : L"");
    }
    return out;
}

ServerPrivilegeInfo FromServerManStatusPair(const ServerMan::LoginFlagInfo* info) {
    ServerPrivilegeInfo out;
    if (info != nullptr) {
        // The three fields land in flags, mask and limit in this order, just as the overload below
        // places words 0, 1 and 2.
        out.flags = static_cast<uint32_t>(info->presence);
        out.mask = static_cast<uint32_t>(info->first);
        out.limit = static_cast<uint32_t>(info->second);
    }
    return out;
}

ServerPrivilegeInfo FromServerManStatusPair(const ServerMan::ServerFlagInfo* info) {
    ServerPrivilegeInfo out;
    if (info != nullptr) {
        out.flags = info->words[0];
        out.mask = info->words[1];
        out.limit = info->words[2];
    }
    return out;
}

namespace {

// N is deduced from the part's values array, so one body serves parts with arrays of different
// lengths. The result owns copies of the texts and values and does not depend on the part
// afterwards.
template <size_t N>
DeviceDetailPart FromTextListPart(const ServerMan::ConnServerPart<N>& part) {
    DeviceDetailPart out;
    out.text = part.text != nullptr ? part.text : L"";
    out.values.assign(part.values, part.values + N);
    // The flag is bit 0 of the last value: with N = 4, a values[3] of 5 sets it and 4 leaves it
    // clear.
    out.flag = (part.values[N - 1] & 1) != 0;
    // A null list skips the loop whatever the count says, and null or empty entries inside a list
    // are passed over.
    for (uint32_t i = 0; part.list != nullptr && i < part.count; ++i) {
        if (part.list[i] == nullptr || part.list[i][0] == L'\0')
            continue;
        std::wstring text = part.list[i];
        // With the flag clear each remaining text is listed, and a match empties out.text so that
        // the address does not stand in both places: current A with list A, B gives an empty text
        // and list A, B. The comparison has to come before the move, which leaves the string's
        // content unspecified.
        if (!out.flag) {
            if (text == out.text)
                out.text.clear();
            out.list.push_back(std::move(text));
        } else if (text != out.text) {
            // With the flag set the match is left out of the list instead: current A with list A,
            // B gives text A and list B.
            out.list.push_back(std::move(text));
        }
    }
    return out;
}

}  // namespace

DeviceDetailInfo FromServerManTextListInfo(const ServerMan::ConnServerParam* param) {
    DeviceDetailInfo out;
    if (param != nullptr) {
        // Each part is compared only with its own current address, so an address found in two
        // parts stays in both.
        out.direct = FromTextListPart(param->direct);
        out.relayA = FromTextListPart(param->relayA);
        out.relayB = FromTextListPart(param->relayB);
        out.common = FromTextListPart(param->common);
    }
    return out;
}

ServerLoginInfo FromServerManLoginInfo(const ServerMan::ServerLoginParam* param) {
    ServerLoginInfo out;
    if (param != nullptr) {
        out.server = param->host != nullptr ? param->host : L"";
        // The cast keeps the low 16 bits, so a value of 65544 would come out as 8.
        out.port = static_cast<uint16_t>(param->port);
        out.user = param->user != nullptr ? param->user : L"";
        out.password = param->password != nullptr ? param->password : L"";
    }
    return out;
}

ServerMan::ServerLoginParam ToServerManLoginInfo(const ServerLoginInfo& info) {
    ServerMan::ServerLoginParam out;
    // Passing a temporary record leaves these pointers dangling once the full expression ends, so
    // callers need a named one that outlives the result.
    out.host = info.server.c_str();
    out.port = info.port;
    out.user = info.user.c_str();
    out.password = info.password.c_str();
    return out;
}

ServerMan::ImageUpdateParam ToServerManImageUpdateInfo(const ImageUpdateParam& param) {
    ServerMan::ImageUpdateParam out;
    out.text1 = param.user.c_str();
    out.address = param.server.c_str();
    out.port = param.port;
    // The four texts are plain character pointers, so the compiler would not notice two of them
    // swapped: user is text1, then come FTP user, FTP password and image path.
    out.text2 = param.ftpUser.c_str();
    out.text3 = param.ftpPassword.c_str();
    out.text4 = param.imagePath.c_str();
    return out;
}

ServerMan::PlaybackRequest ToServerManRecordQuery(const PBDownInfo& info) {
    ServerMan::PlaybackRequest query;
    query.playMode = info.playType;
    query.recordType = info.flag;
    query.playSpeed = info.playSpeed;
    query.begin = info.begin;
    query.end = info.end;
    query.position = info.position;
    return query;
}

RecordMan::PlayRequest ToPBLocalRecordQuery(const PBDownInfo& info) {
    RecordMan::PlayRequest query;
    query.playType = static_cast<int>(info.playType);
    // The flag travels in reserved here, while the server request above carries it in recordType.
    query.reserved = info.flag;
    query.speed = static_cast<int>(info.playSpeed);
    query.start = info.begin;
    query.end = info.end;
    query.position = info.position;
    return query;
}

LocalServerInfo FromCameraSearchInfo(const CameraSearchMan::CameraSearchInfo& info) {
    LocalServerInfo out;
    out.id = info.CameraId;
    // Converted ahead of the model text, which takes this wide text as its last argument.
    out.deviceText = AnsiToWide(info.Serial != nullptr ? info.Serial : "");
    out.deviceValue = static_cast<uint32_t>(info.Kind);
    out.name = info.Name != nullptr ? info.Name : L"";
    const CameraSearchMan::DeviceCapabilities& caps = info.Caps;
    out.modelText = GetCameraModelText(uint32_t(caps.CameraType), uint32_t(caps.Channel), caps.Is3G,
                                       caps.IsWireless, caps.HasD, caps.HasICR, caps.HasT, out.deviceText);
    out.address = AnsiToWide(info.Address != nullptr ? info.Address : "");
    out.port = info.Port;
    return out;
}

PresetInfo FromServerManPresetInfo(const ServerMan::PresetValue& preset) {
    PresetInfo out;
    out.number = static_cast<int>(preset.number);
    out.name = preset.name != nullptr ? preset.name : L"";
    return out;
}

ServerMan::PresetParam ToServerManPresetInfo(const PresetInfo& preset) {
    ServerMan::PresetParam out;
    out.number = preset.number;
    out.name = preset.name.c_str();
    return out;
}

PTZPosInfo FromServerManPTZPos(const ServerMan::PTZPosition& position) {
    PTZPosInfo out;
    out.pan = static_cast<int>(position.pan);
    out.tilt = static_cast<int>(position.tilt);
    out.zoom = static_cast<int>(position.zoom);
    // Bits other than pan, tilt and zoom are dropped. An axis without its bit is still copied as
    // it came; ClearInvalidPTZPos is what sets it to 0.
    out.mask = position.mask & (kPTZPosPan | kPTZPosTilt | kPTZPosZoom);
    return out;
}

ServerMan::PTZPosition ToServerManPTZPos(const PTZPosInfo& position) {
    ServerMan::PTZPosition out;
    out.pan = static_cast<uint32_t>(position.pan);
    out.tilt = static_cast<uint32_t>(position.tilt);
    out.zoom = static_cast<uint32_t>(position.zoom);
    out.mask = position.mask & (kPTZPosPan | kPTZPosTilt | kPTZPosZoom);
    return out;
}

PTZPosInfo FromServerManPTZPos(const ServerMan::AreaZoomPosition& position) {
    PTZPosInfo out;
    out.pan = position.pan;
    out.tilt = position.tilt;
    out.zoom = position.zoom;
    // The bits are taken over without shifting, so the change bits must keep the same values as
    // the kPTZPos constants.
    out.mask = static_cast<uint32_t>(position.changes) & (kPTZPosPan | kPTZPosTilt | kPTZPosZoom);
    return out;
}

ServerMan::AreaZoomPosition ToServerManAreaZoomPos(const PTZPosInfo& position) {
    // The mask is not carried over: the change bits keep whatever a new AreaZoomPosition starts
    // with.
    ServerMan::AreaZoomPosition out;
    out.pan = position.pan;
    out.tilt = position.tilt;
    out.zoom = position.zoom;
    return out;
}

// Each axis is tested on its own: with only the pan and zoom bits set, pan 120, tilt 45, zoom 3
// becomes 120, 0, 3. The mask itself is left as it is.
void ClearInvalidPTZPos(PTZPosInfo& position) {
    if ((position.mask & kPTZPosPan) == 0)
        position.pan = 0;
    if ((position.mask & kPTZPosTilt) == 0)
        position.tilt = 0;
    if ((position.mask & kPTZPosZoom) == 0)
        position.zoom = 0;
}

SDRecordStatusInfo FromServerManSDRecordStatus(const ServerMan::SDRecordStatus& status) {
    // Filled by position, so the result's members must stay in this order.
    return {status.first, status.second};
}

PresetScheduleInfo FromServerManPresetSchedule(const ServerConn::MSPresetSchedule& schedule) {
    PresetScheduleInfo out;
    out.id = schedule.cameraId;
    out.value = schedule.second;
    for (const ServerConn::MSPresetEntry& preset : schedule.presets) {
        PresetScheduleEntry entry;
        entry.id = preset.number;
        // The step through uint8_t keeps bytes from 0x80 up positive. Where char is signed, 0xE9
        // would otherwise be -23 and widen to 0xFFFFFFE9 instead of 233.
        for (char byte : preset.name)
            entry.values.push_back(static_cast<uint8_t>(byte));
        out.entries.push_back(std::move(entry));
    }
    for (const ServerConn::MSScheduleEntry& item : schedule.schedules)
        out.items.push_back({item.preset, item.first, item.second});
    return out;
}

bool ToServerManPresetSchedule(const PresetScheduleInfo& schedule, ServerConn::MSPresetSchedule& out) {
    constexpr size_t kMostPerCount = 255;  // the record's counts are bytes
    // Lists of 255 still pass; a length of 256 would wrap to 0 in a byte count. All lengths are
    // tested before anything is built.
    if (schedule.entries.size() > kMostPerCount || schedule.items.size() > kMostPerCount)
        return false;
    for (const PresetScheduleEntry& entry : schedule.entries)
        if (entry.values.size() > kMostPerCount)
            return false;
    // Built apart and moved into the caller's record last, so an exception while the vectors grow
    // leaves that record unchanged too.
    ServerConn::MSPresetSchedule built;
    built.cameraId = schedule.id;
    built.second = static_cast<uint8_t>(schedule.value);
    for (const PresetScheduleEntry& entry : schedule.entries) {
        ServerConn::MSPresetEntry preset;
        // Only lengths can make the function fail. Numbers are narrowed to their low byte, so an
        // id of 300 is stored as 44 and the answer is still true.
        preset.number = static_cast<uint8_t>(entry.id);
        // The reverse of the widening above: 233 becomes the byte 0xE9 again, whether char is
        // signed or not.
        for (uint32_t value : entry.values)
            preset.name.push_back(static_cast<char>(static_cast<uint8_t>(value)));
        built.presets.push_back(std::move(preset));
    }
    for (const PresetScheduleItem& item : schedule.items)
        built.schedules.push_back({static_cast<uint8_t>(item.preset), item.first, item.second});
    out = std::move(built);
    return true;
}
