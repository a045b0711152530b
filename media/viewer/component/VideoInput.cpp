/*
 * Finds the part of a network frame that a decoder needs. The codec index selects a table row that
 * says which headers precede the payload; they are stripped outermost first, each length checked
 * before use, and the result points into the caller's buffer without a copy. Thermal frames hold
 * raw samples and are turned straight into 8-bit grey.
 */
#include "media/viewer/component/VideoInput.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>

#include "platform/byteorder.h"

bool DescribeVideoCodec(int index, VideoCodecInfo& info) {
    static const VideoCodecInfo kCodecs[] = {
        {VideoCodecFamily::kMpeg4, false, false},   {VideoCodecFamily::kMpeg4, true, false},
        {VideoCodecFamily::kH264, true, false},     {VideoCodecFamily::kH264, false, false},
        {VideoCodecFamily::kMjpeg, false, false},   {VideoCodecFamily::kMjpeg, true, false},
        {VideoCodecFamily::kThermal, false, false}, {VideoCodecFamily::kThermal, true, false},
        {VideoCodecFamily::kH264, false, true},     {VideoCodecFamily::kH264, true, true},
    };
    if (index < 0 || index >= static_cast<int>(std::size(kCodecs)))
        return false;
    info = kCodecs[index];
    return true;
}

std::string VideoStampText(uint32_t seconds, uint32_t microseconds, bool milliseconds) {
    const time_t t = static_cast<time_t>(seconds);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[48];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    std::string result = text;
    if (milliseconds) {
        // The remainder keeps the fraction at three digits: 1234567 microseconds give .234, with
        // no carry into the seconds.
        std::snprintf(text, sizeof text, ".%03u", (microseconds % 1000000) / 1000);
        result += text;
    }
    return result;
}

bool ExtractVideoPayload(const VideoCodecInfo& info, const uint8_t* data, uint32_t length,
                         VideoPayload& out) {
    out = VideoPayload{};
    if (data == nullptr || length == 0 || length > kMaxVideoFrameBytes)
        return false;
    if (info.mediaHeader) {
        const uint32_t h = data[0];
        // The first byte is the header's own length: at least 10, as the time fills bytes 2 to 9,
        // and less than the frame, so that some payload remains.
        if (h < 10 || h >= length)
            return false;
        out.hasTime = true;
        // Already in host order when the frame leaves the server connection.
        std::memcpy(&out.seconds, data + 2, 4);
        std::memcpy(&out.microseconds, data + 6, 4);
        data += h;
        length -= h;
    }
    if (info.subHeader) {
        // Payload length (big-endian) at 6, kind at 10; kind 0 puts the payload at 14, kind 1 at 34.
        if (length < 11)
            return false;
        const uint32_t payloadLength = zplat::LoadBE32(data + 6);
        const uint8_t kind = data[10];
        const uint32_t offset = kind == 0 ? 14 : kind == 1 ? 34 : 0;
        // The offset is tested before the subtraction, which would otherwise wrap round. With kind
        // 1 and 100 bytes, the payload can be 66 at most.
        if (offset == 0 || offset > length || payloadLength == 0 || payloadLength > length - offset)
            return false;
        data += offset;
        length = payloadLength;
    }
    out.data = data;
    out.length = length;
    return length > 0;
}

bool DecodeThermalFrame(const uint8_t* data, uint32_t length, int& width, int& height, uint8_t* grey,
                        uint32_t greyCapacity) {
    if (data == nullptr || length < 2)
        return false;
    uint32_t header = 0;
    width = 80;
    height = 60;
    switch (data[0]) {
        case 1:
            header = 40;
            break;
        case 2:
        case 3:
            header = data[0] == 2 ? 48 : 92;
            if (length < 44)
                return false;
            width = static_cast<int>(zplat::LoadBE32(data + 36));
            height = static_cast<int>(zplat::LoadBE32(data + 40));
            break;
        default:
            return false;
    }
    // Tested before the multiplication, so a huge or negative size from the frame cannot overflow
    // it.
    if (!((width == 80 && height == 60) || (width == 160 && height == 120)))
        return false;
    const uint32_t samples = static_cast<uint32_t>(width * height);
    // A row holds 80 samples whatever the width, so a line of a 160 x 120 picture takes two: 19200
    // samples make 240 rows.
    const uint32_t rows = samples / 80;
    if (length <= header || length - header < rows * 164 || greyCapacity < samples)
        return false;
    const uint8_t* body = data + header;
    // Sample 81 is the second of row 1: 164 + 4 + 2 = byte 170 of the body.
    auto sample = [body](uint32_t i) { return zplat::LoadBE16(body + (i / 80) * 164 + 4 + (i % 80) * 2); };
    uint16_t low = 0xFFFF;
    uint16_t high = 0;
    for (uint32_t i = 0; i < samples; ++i) {
        low = std::min(low, sample(i));
        high = std::max(high, sample(i));
    }
    // At least 1, so that a flat picture comes out black instead of dividing by zero. Between 1000
    // and 3000, a sample of 2000 gives 1000 * 255 / 2000 = 127.
    const uint32_t span = std::max<uint32_t>(1, uint32_t{high} - low);
    for (uint32_t i = 0; i < samples; ++i)
        grey[i] = static_cast<uint8_t>((uint32_t{sample(i)} - low) * 255 / span);
    return true;
}
