#pragma once
// Builders of small, well-formed codec headers for the tests.
#include <cstdint>
#include <iterator>
#include <vector>

namespace mediakit_test {

class BitWriter {
public:
    // Up to 64 bits: an exp-Golomb code of the largest 32-bit value takes 33.
    void Put(uint64_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            PutBit((value >> i) & 1u);
        }
    }
    void PutBit(uint32_t bit) {
        if (used_ == 0) {
            bytes_.push_back(0);
        }
        if (bit) {
            bytes_.back() |= uint8_t(0x80u >> used_);
        }
        used_ = (used_ + 1) % 8;
    }
    void Ue(uint32_t value) {
        uint64_t v = uint64_t(value) + 1;
        int bits = 0;
        while ((v >> bits) > 1) {
            ++bits;
        }
        Put(0, bits);
        Put(v, bits + 1);
    }
    void Se(int32_t value) { Ue(value > 0 ? uint32_t(2 * value - 1) : uint32_t(-2 * value)); }
    // rbsp_trailing_bits
    std::vector<uint8_t> Finish() {
        PutBit(1);
        while (used_ != 0) {
            PutBit(0);
        }
        return bytes_;
    }

private:
    std::vector<uint8_t> bytes_;
    int used_ = 0;
};

struct SpsFields {
    uint32_t profile = 66;
    uint32_t widthMbs = 20;
    uint32_t heightUnits = 15;
    bool frameMbsOnly = true;
    bool scalingMatrix = false;
    uint32_t pocType = 0;
};

// Start code, NAL header 0x67 and the sequence parameter set, with emulation prevention applied.
inline std::vector<uint8_t> MakeSps(const SpsFields& f) {
    BitWriter w;
    w.Put(f.profile, 8);
    w.Put(0, 8);
    w.Put(40, 8);
    w.Ue(0);
    if (f.profile == 100) {
        w.Ue(1);
        w.Ue(0);
        w.Ue(0);
        w.PutBit(0);
        w.PutBit(f.scalingMatrix);
        if (f.scalingMatrix) {
            for (int i = 0; i < 8; ++i) {
                w.PutBit(1);
                for (int j = 0; j < (i < 6 ? 16 : 64); ++j) {
                    w.Se(j == 0 ? 8 : 1);
                }
            }
        }
    }
    w.Ue(0);
    w.Ue(f.pocType);
    if (f.pocType == 0) {
        w.Ue(2);
    } else if (f.pocType == 1) {
        w.PutBit(0);
        w.Se(1);
        w.Se(-2);
        w.Ue(3);
        w.Se(4);
        w.Se(-5);
        w.Se(6);
    }
    w.Ue(1);
    w.PutBit(0);
    w.Ue(f.widthMbs - 1);
    w.Ue(f.heightUnits - 1);
    w.PutBit(f.frameMbsOnly);
    if (!f.frameMbsOnly) {
        w.PutBit(0);
    }
    w.PutBit(1);  // direct_8x8_inference_flag
    w.PutBit(0);  // frame_cropping_flag
    w.PutBit(0);  // vui_parameters_present_flag
    std::vector<uint8_t> rbsp = w.Finish();
    std::vector<uint8_t> out = {0, 0, 0, 1, 0x67};
    int zeros = 0;
    for (uint8_t b : rbsp) {
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
}

// An H.264 key frame: the SPS of a picture of widthMbs x heightUnits, a PPS and the start of an IDR
// slice.
inline std::vector<uint8_t> H264Key(uint32_t widthMbs, uint32_t heightUnits) {
    SpsFields f;
    f.widthMbs = widthMbs;
    f.heightUnits = heightUnits;
    std::vector<uint8_t> out = MakeSps(f);
    const uint8_t rest[] = {0, 0, 0, 1, 0x68, 0xCE, 0x38, 0x80, 0, 0, 0, 1, 0x65, 0x88, 0x84, 0x21, 0x43};
    out.insert(out.end(), std::begin(rest), std::end(rest));
    return out;
}

// An MPEG-4 key frame that starts with the visual object sequence, visual object and video object
// layer headers laid out as the cameras send them (the layer's shape marker at byte 21).
inline std::vector<uint8_t> MakeMpeg4KeyFrame(uint32_t resolution, uint32_t width, uint32_t height,
                                              size_t total = 64) {
    std::vector<uint8_t> out = {0, 0, 1, 0xB0, 0x01, 0, 0, 1, 0xB5, 0x09, 0, 0, 1, 0, 0, 0, 1, 0x20};
    BitWriter w;
    w.PutBit(0);  // random_accessible_vol
    w.Put(1, 8);  // video_object_type_indication
    w.PutBit(1);  // is_object_layer_identifier
    w.Put(1, 4);  // video_object_layer_verid
    w.Put(1, 3);  // video_object_layer_priority
    w.Put(1, 4);  // aspect_ratio_info
    w.PutBit(0);  // vol_control_parameters
    w.Put(0, 2);  // video_object_layer_shape
    w.PutBit(1);  // marker
    w.Put(resolution, 16);
    w.PutBit(1);  // marker
    w.PutBit(1);  // fixed_vop_rate
    int bits = 1;
    while ((1u << bits) < resolution) {
        ++bits;
    }
    w.Put(1, bits);  // fixed_vop_time_increment
    w.PutBit(1);
    w.Put(width, 13);
    w.PutBit(1);
    w.Put(height, 13);
    w.PutBit(1);
    w.PutBit(0);  // interlaced
    w.PutBit(1);  // obmc_disable
    std::vector<uint8_t> vol = w.Finish();
    out.insert(out.end(), vol.begin(), vol.end());
    out.insert(out.end(), {0, 0, 1, 0xB6, 0x10});
    while (out.size() < total) {
        out.push_back(uint8_t(out.size() * 7));
    }
    return out;
}

// How late, 0 to 7 ms, a sender that stamps each frame as it sends it stamps the i-th: on a stream of
// 23 seconds at 25 frames a second its first frame comes 6 ms late and its last on time.
inline uint32_t SendLateMs(uint32_t i) {
    return (3 * i + 6) % 8;
}

}  // namespace mediakit_test
