/*
 * Finds the picture size of a video frame by parsing just enough of its codec header, with one
 * probe per format. The MPEG-4 probe reads at computed bit offsets through ReadBitsAt, while the
 * H.264 probe walks variable-length codes with NalBitReader, so the fields before the size have to
 * be read in order. Both hand their result to ReportSize for the range check. The qbtl probe
 * accepts a small set of known headers instead, and the MJPEG probe reports failure without
 * looking at the data.
 */
#include "mediakit/FrameSizeProbe.h"

#include "platform/byteorder.h"

namespace {

// Most-significant-bit-first reader over one NAL unit that steps over emulation-prevention bytes.
// Reads past the end give 0 bits.
class NalBitReader {
public:
    NalBitReader(const uint8_t* nal, int length, int start) : nal_(nal), length_(length), pos_(start) {
        SkipEmulation();
    }

    bool Exhausted() const { return pos_ >= length_; }

    uint32_t Bit() {
        if (pos_ >= length_) {
            return 0;
        }
        uint32_t bit = (nal_[pos_] >> (7 - bit_)) & 1u;
        if (++bit_ == 8) {
            bit_ = 0;
            ++pos_;
            // Done as soon as a byte is used up, so pos_ already stands on payload when the next
            // bit is read or Exhausted is asked.
            SkipEmulation();
        }
        return bit;
    }

    uint32_t Bits(int count) {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            value = (value << 1) | Bit();
        }
        return value;
    }

    // Exp-Golomb code: n zeros, a 1, then n bits, worth 2^n - 1 plus those bits. For 00101 the
    // loop counts 2 zeros and consumes the 1, Bits(2) gives 1 and base is 3, so the result is 4.
    uint32_t Ue() {
        int zeros = 0;
        while (zeros < 32 && Bit() == 0) {
            ++zeros;
        }
        uint32_t bits = Bits(zeros);
        // 32 zeros only happen past the end or in garbage; such a code reads as its bits alone.
        uint32_t base = zeros >= 32 ? 0u : (1u << zeros) - 1u;
        return bits + base;
    }

    // Signed form of the same code: odd values are positive, even ones zero or negative, so 3
    // gives 2 and 4 gives -2.
    int32_t Se() {
        uint32_t k = Ue();
        if (k & 1u) {
            return static_cast<int32_t>((k >> 1) + 1);
        }
        return -static_cast<int32_t>(k >> 1);
    }

private:
    // A 3 behind two zero bytes is stuffing: 00 00 03 01 reads as 00 00 01. Asking for pos_ >= 3
    // keeps the look-back off the NAL header byte at index 0.
    void SkipEmulation() {
        if (pos_ >= 3 && pos_ < length_ && nal_[pos_] == 3 && nal_[pos_ - 1] == 0 && nal_[pos_ - 2] == 0) {
            ++pos_;
        }
    }

    const uint8_t* nal_;
    int length_;
    int pos_;
    int bit_ = 0;
};

// Only the number of bits the list takes matters here. Once next is 0, the remaining entries have
// no code in the stream, and reading on would misplace the fields that follow.
void SkipScalingList(NalBitReader& reader, int size) {
    int last = 8;
    int next = 8;
    for (int j = 0; j < size; ++j) {
        if (next != 0) {
            int64_t delta = reader.Se();
            // The double modulo keeps negative sums within 0 to 255 as well: 8 - 20 is -12, which
            // becomes 244.
            next = static_cast<int>(((last + delta) % 256 + 256) % 256);
        }
        if (next != 0) {
            last = next;
        }
    }
}

// The largest side an MPEG-4 header can state (13 bits). Both header probes hold their sizes to 1 to
// this, so that a garbage header cannot report an empty, negative or wrapped-around size.
constexpr uint64_t kLargestSide = (1u << 13) - 1;

int ReportSize(uint64_t w, uint64_t h, int& width, int& height) {
    if (w == 0 || h == 0 || w > kLargestSide || h > kLargestSide) {
        return 0;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return 1;
}

// Makes no bounds check: the caller must know that all the bits lie inside its buffer.
uint32_t ReadBitsAt(const uint8_t* base, int position, int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        int bit = position + i;
        value = (value << 1) | ((base[bit / 8] >> (7 - bit % 8)) & 1u);
    }
    return value;
}

}  // namespace

int GetMpeg4FrameSize(const uint8_t* data, int length, int& width, int& height) {
    width = 0;
    height = 0;
    // With the largest accepted e, 14, the height ends at bit 61 behind byte 21, which lies in
    // byte 28; hence 29 bytes.
    if (data == nullptr || length < 29) {
        return 0;
    }
    const uint8_t* vol = data + 21;
    uint32_t resolution = ReadBitsAt(vol, 1, 16);
    int e = 0;
    // Finds the largest e with 2^e - 1 <= resolution, because the position of the size depends on
    // it. For 30000, 16383 fits and 32767 does not, so e is 14, the width starts at bit 35 and the
    // height at bit 49.
    while (e < 17 && (1u << (e + 1)) - 1u <= resolution) {
        ++e;
    }
    if (e < 9 || e > 14) {
        return 0;
    }
    return ReportSize(ReadBitsAt(vol, e + 21, 13), ReadBitsAt(vol, e + 35, 13), width, height);
}

int GetH264FrameSize(const uint8_t* data, int length, int& width, int& height) {
    width = 0;
    height = 0;
    if (data == nullptr || length < 4) {
        return 0;
    }
    int start = -1;
    // The four-byte form 00 00 00 01 is found too, one position later.
    for (int i = 0; i + 3 <= length; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            start = i + 3;
            break;
        }
    }
    if (start < 0 || start >= length) {
        return 0;
    }
    const uint8_t* nal = data + start;
    int nalLength = length - start;
    if ((nal[0] & 0x1F) != 7) {
        return 0;
    }

    NalBitReader reader(nal, nalLength, 1);
    uint32_t profile = reader.Bits(8);
    reader.Bits(4);
    reader.Bits(4);
    reader.Bits(8);  // level_idc
    reader.Ue();     // seq_parameter_set_id
    if (profile == 100 || profile == 110 || profile == 122 || profile == 244 || profile == 44 ||
        profile == 83 || profile == 86) {
        if (reader.Ue() == 3) {
            reader.Bit();  // separate_colour_plane_flag
        }
        reader.Ue();
        reader.Ue();
        reader.Bit();
        if (reader.Bit()) {
            for (int i = 0; i < 8; ++i) {
                if (reader.Bit()) {
                    SkipScalingList(reader, i < 6 ? 16 : 64);
                }
            }
        }
    }
    reader.Ue();  // log2_max_frame_num_minus4
    uint32_t pocType = reader.Ue();
    if (pocType == 0) {
        reader.Ue();
    } else if (pocType == 1) {
        reader.Bit();
        reader.Se();
        reader.Se();
        uint32_t cycle = reader.Ue();
        // Past the end every read is 0, so stopping there changes nothing but bounds the loop.
        for (uint32_t i = 0; i < cycle && !reader.Exhausted(); ++i) {
            reader.Se();
        }
    }
    reader.Ue();   // max_num_ref_frames
    reader.Bit();  // gaps_in_frame_num_value_allowed_flag
    // Wide enough that no count of a garbage set wraps around.
    const uint64_t widthMbs = uint64_t{reader.Ue()} + 1u;
    const uint64_t heightUnits = uint64_t{reader.Ue()} + 1u;
    const uint64_t frameMbsOnly = reader.Bit();
    // Without frameMbsOnly a unit covers two macroblock rows, so 34 units give 2 * 34 * 16 = 1088
    // lines. As 1080 is no multiple of 16, such pictures are coded with 1088 lines and mapped back
    // below.
    const uint64_t lines = (2u - frameMbsOnly) * heightUnits * 16u;
    return ReportSize(widthMbs * 16u, lines == 1088 ? 1080 : lines, width, height);
}

int GetMjpegFrameSize(const uint8_t*, int, int& width, int& height) {
    width = 0;
    height = 0;
    return 0;
}

int GetQbtlFrameSize(const uint8_t* data, int length, int& width, int& height) {
    width = 0;
    height = 0;
    if (data == nullptr || length < 2) {
        return 0;
    }
    int headerLength = 0;
    uint32_t sensorWidth = 80;
    uint32_t sensorHeight = 60;
    switch (data[0]) {
        case 1:
            headerLength = 40;
            break;
        case 2:
            headerLength = 48;
            break;
        case 3:
            headerLength = 92;
            break;
        default:
            return 0;
    }
    if (length <= headerLength) {
        return 0;
    }
    if (data[0] != 1) {
        sensorWidth = zplat::LoadBE32(data + 36);
        sensorHeight = zplat::LoadBE32(data + 40);
        bool known = (sensorWidth == 80 && sensorHeight == 60) || (sensorWidth == 160 && sensorHeight == 120);
        if (!known) {
            return 0;
        }
    }
    // Only two sensor sizes get this far, so the product stays small: 9840 bytes for 80x60 and
    // 39360 for 160x120. Extra bytes behind them are accepted.
    uint32_t needed = (sensorWidth * sensorHeight / 80) * 164;
    if (static_cast<uint32_t>(length - headerLength) < needed) {
        return 0;
    }
    if ((data[1] != 8 && data[1] != 16) || data[2] > 3 || data[3] != 0) {
        return 0;
    }
    // The size reported is the sensor's scaled up: 80x60 becomes 400x300, or 800x600 when data[2]
    // is 3.
    int scale = data[2] == 3 ? 10 : 5;
    width = static_cast<int>(sensorWidth) * scale;
    height = static_cast<int>(sensorHeight) * scale;
    return 1;
}
