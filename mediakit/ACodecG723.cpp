/*
 * Codes each sample as the quantized difference from a prediction, with predictor and step size
 * adapting after every code. For each sample Predict takes the estimate and step from the state, a
 * code is made by Quantize or read from the stream, and Adapt rebuilds the signal and updates the
 * state. Encoder and decoder run the same Adapt on the same codes, which keeps their states equal
 * without side information. Integer widths, shifts and the order of updates are therefore part of
 * the format: changing one makes the two ends drift apart. Codes are packed from the least
 * significant bit up.
 */
#include "mediakit/ACodecG723.h"

#include <cstdlib>

#include "mediakit/ACodecG711.h"
#include "platform/byteorder.h"

namespace {

// Per-rate tables, in the scaled integer units of the standard's fixed-point description:
// quantizer decision levels (log2 domain, 7 fractional bits), reconstruction levels, scale factor
// multipliers and speed-control weights, each indexed by code.
struct G726Rate {
    int bits;
    const int* decisions;
    int decisionCount;
    const int* reconstruct;
    const int* multiplier;
    const int* speed;
};

constexpr int kDecisions16[] = {261};
// A code and its bitwise complement differ only in sign, so the tables indexed by code mirror
// around their middle.
constexpr int kReconstruct16[] = {116, 365, 365, 116};
constexpr int kMultiplier16[] = {-704, 14048, 14048, -704};
constexpr int kSpeed16[] = {0, 0xE00, 0xE00, 0};

constexpr int kDecisions24[] = {8, 218, 331};
// -2048 stays negative after the step size is added, so Reconstruct yields a zero difference for
// it.
constexpr int kReconstruct24[] = {-2048, 135, 273, 373, 373, 273, 135, -2048};
constexpr int kMultiplier24[] = {-128, 960, 4384, 18624, 18624, 4384, 960, -128};
constexpr int kSpeed24[] = {0, 0x200, 0x400, 0xE00, 0xE00, 0x400, 0x200, 0};

constexpr int kDecisions32[] = {-124, 80, 178, 246, 300, 349, 400};
constexpr int kReconstruct32[] = {-2048, 4,   135, 213, 273, 323, 373, 425,
                                  425,   373, 323, 273, 213, 135, 4,   -2048};
constexpr int kMultiplier32[] = {-384,  576,   1312, 2048, 3584, 6336, 11360, 35904,
                                 35904, 11360, 6336, 3584, 2048, 1312, 576,   -384};
constexpr int kSpeed32[] = {0,     0,     0,     0x200, 0x200, 0x200, 0x600, 0xE00,
                            0xE00, 0x600, 0x200, 0x200, 0x200, 0,     0,     0};

constexpr int kDecisions40[] = {-122, -16, 68, 139, 198, 250, 298, 339, 378, 413, 445, 475, 502, 528, 553};
constexpr int kReconstruct40[] = {-2048, -66, 28,  104, 169, 224, 274, 318, 358, 395,  429,
                                  459,   488, 514, 539, 566, 566, 539, 514, 488, 459,  429,
                                  395,   358, 318, 274, 224, 169, 104, 28,  -66, -2048};
constexpr int kMultiplier40[] = {448,  448,   768,   1248,  1280,  1312,  1856,  3200,  4512,  5728, 7008,
                                 8960, 11456, 14080, 16928, 22272, 22272, 16928, 14080, 11456, 8960, 7008,
                                 5728, 4512,  3200,  1856,  1312,  1280,  1248,  768,   448,   448};
constexpr int kSpeed40[] = {0,     0,     0,     0,     0,     0x200, 0x200, 0x200, 0x200, 0x200, 0x400,
                            0x600, 0x800, 0xA00, 0xC00, 0xC00, 0xC00, 0xC00, 0xA00, 0x800, 0x600, 0x400,
                            0x200, 0x200, 0x200, 0x200, 0x200, 0,     0,     0,     0,     0};

// Indexed by the variant, so the order must match the pairs IsSupported accepts.
constexpr G726Rate kRates[4] = {
    {2, kDecisions16, 1, kReconstruct16, kMultiplier16, kSpeed16},
    {3, kDecisions24, 3, kReconstruct24, kMultiplier24, kSpeed24},
    {4, kDecisions32, 7, kReconstruct32, kMultiplier32, kSpeed32},
    {5, kDecisions40, 15, kReconstruct40, kMultiplier40, kSpeed40},
};

// Index of the first power of two above the value (0 to 15).
int PowerIndex(int value) {
    int i = 0;
    while (i < 15 && value >= (1 << i)) {
        ++i;
    }
    return i;
}

// Counts the levels not above the value, which needs an ascending table. With {8, 218, 331}, 218
// gives 2 and 400 gives 3.
int Quan(int value, const int* table, int size) {
    int i = 0;
    while (i < size && value >= table[i]) {
        ++i;
    }
    return i;
}

// Product of a predictor coefficient and a value in the 4-bit exponent, 6-bit mantissa format.
int FloatMultiply(int an, int srn) {
    // Brings the coefficient to a six-bit mantissa and an exponent, like the other operand.
    // Coefficient 64 times 498 (the format's 100) gives 103 >> 5 = 3. Results are in half units,
    // which Predict halves away.
    int anMagnitude = an > 0 ? an : ((-an) & 0x1FFF);
    int anExponent = PowerIndex(anMagnitude) - 6;
    int anMantissa = anMagnitude == 0  ? 32
                     : anExponent >= 0 ? anMagnitude >> anExponent
                                       : anMagnitude << -anExponent;
    int exponent = anExponent + ((srn >> 6) & 0xF) - 13;
    int mantissa = (anMantissa * (srn & 077) + 0x30) >> 4;
    int result = exponent >= 0 ? ((mantissa << exponent) & 0x7FFF) : (mantissa >> -exponent);
    // Negative values are stored with 0x400 subtracted, which leaves their low ten bits intact and
    // makes the XOR show the sign.
    return ((an ^ srn) < 0) ? -result : result;
}

void ResetState(G726State& s) {
    // 544 * 64, so the slow and the fast scale factor start out equal.
    s.yl = 34816;
    s.yu = 544;
    s.dms = 0;
    s.dml = 0;
    s.ap = 0;
    for (int i = 0; i < 2; ++i) {
        s.a[i] = 0;
        s.pk[i] = 0;
        // 32 is zero in the floating format: exponent 0 with the mantissa's leading bit set.
        s.sr[i] = 32;
    }
    for (int i = 0; i < 6; ++i) {
        s.b[i] = 0;
        s.dq[i] = 32;
    }
    s.td = 0;
}

int PredictZero(const G726State& s) {
    int sum = 0;
    for (int i = 0; i < 6; ++i) {
        sum += FloatMultiply(s.b[i] >> 2, s.dq[i]);
    }
    return sum;
}

int PredictPole(const G726State& s) {
    return FloatMultiply(s.a[1] >> 2, s.sr[1]) + FloatMultiply(s.a[0] >> 2, s.sr[0]);
}

// Blends the slow factor yl with the fast yu, weighted by ap. With yl >> 6 at 544, yu at 1000 and
// ap at 128, the result is 544 + (456 * 32 >> 6) = 772. From 256 up only yu counts.
int StepSize(const G726State& s) {
    if (s.ap >= 256) {
        return s.yu;
    }
    int y = s.yl >> 6;
    int dif = s.yu - y;
    int al = s.ap >> 2;
    if (dif > 0) {
        y += (dif * al) >> 6;
    } else if (dif < 0) {
        // The added 0x3F makes the shift round towards zero for negative values, as it does for
        // positive ones.
        y += (dif * al + 0x3F) >> 6;
    }
    return y;
}

// Works on the logarithm, so dividing by the step size becomes subtracting y >> 2. At 32 kbit/s
// with y = 544, a difference of 10 gives 384 + 32 - 136 = 280 and code 4; -10 gives 15 - 4 = 11.
int Quantize(int d, int y, const G726Rate& rate) {
    int magnitude = std::abs(d);
    int exponent = PowerIndex(magnitude >> 1);
    int mantissa = ((magnitude << 7) >> exponent) & 0x7F;
    int dln = (exponent << 7) + mantissa - (y >> 2);
    int size = rate.decisionCount;
    int i = Quan(dln, rate.decisions, size);
    if (d < 0) {
        return (size << 1) + 1 - i;
    }
    // At the other rates the lowest positive level shares the all-ones code with the lowest
    // negative one, so code 0 is not produced there.
    if (i == 0) {
        // The two-bit quantiser has no zero level: a small positive difference is the small
        // positive code.
        return rate.bits == 2 ? 0 : (size << 1) + 1;
    }
    return i;
}

// Reverses the logarithm: level 273 with y = 544 gives 409, then (153 << 7) >> 11 = 9. A negative
// result is the magnitude minus 0x8000, not its arithmetic negative, so the sign survives even
// when the magnitude is zero. Callers mask with 0x7FFF.
int Reconstruct(bool negative, int dqln, int y) {
    int dql = dqln + (y >> 2);
    if (dql < 0) {
        return negative ? -0x8000 : 0;
    }
    int dex = (dql >> 7) & 15;
    int dqt = 128 + (dql & 127);
    int dq = (dqt << 7) >> (14 - dex);
    return negative ? dq - 0x8000 : dq;
}

// 100 becomes exponent 7 and mantissa 50, stored as 498. Zero would get an empty mantissa, so
// Update stores 0x20 for it instead.
int ToFloat(int magnitude) {
    int exponent = PowerIndex(magnitude);
    return (exponent << 6) + ((magnitude << 6) >> exponent);
}

// Order matters here. The transition test reads yl and td from the previous sample, yl follows the
// new yu, and the coefficients are adapted against the old histories before these shift.
void Update(int codeBits, int y, int wi, int fi, int dq, int sr, int dqsez, G726State& s) {
    int pk0 = dqsez < 0 ? 1 : 0;
    int magnitude = dq & 0x7FFF;

    // Transition detector.
    int ylint = s.yl >> 15;
    int ylfrac = (s.yl >> 10) & 0x1F;
    // Approximates the antilogarithm of the slow scale factor; the threshold is three quarters of
    // it. The start value 34816 gives 34 << 1 = 68 and a threshold of 51.
    int thr1 = (32 + ylfrac) << ylint;
    int thr2 = ylint > 9 ? 31 << 10 : thr1;
    int dqthr = (thr2 + (thr2 >> 1)) >> 1;
    bool transition = s.td != 0 && magnitude > dqthr;

    // Quantizer scale factor adaptation.
    s.yu = y + ((wi - y) >> 5);
    if (s.yu < 544) {
        s.yu = 544;
    } else if (s.yu > 5120) {
        s.yu = 5120;
    }
    // A leak of 1/64 per sample makes yl settle at 64 times yu, hence the >> 6 in StepSize.
    s.yl += s.yu + ((-s.yl) >> 6);

    int a2p = 0;
    // A large jump after a tone, as when a modem signal changes, makes the learned predictor
    // useless, so it restarts from zero.
    if (transition) {
        s.a[0] = 0;
        s.a[1] = 0;
        for (int i = 0; i < 6; ++i) {
            s.b[i] = 0;
        }
    } else {
        int pks1 = pk0 ^ s.pk[0];
        a2p = s.a[1] - (s.a[1] >> 7);
        if (dqsez != 0) {
            int fa1 = pks1 ? s.a[0] : -s.a[0];
            // The limits bound the correction to what fa1 >> 5 gives at the ends, -256 to 255.
            if (fa1 < -8191) {
                a2p -= 0x100;
            } else if (fa1 > 8191) {
                a2p += 0xFF;
            } else {
                a2p += fa1 >> 5;
            }
            if (pk0 ^ s.pk[1]) {
                // The bounds allow for the 128 about to be subtracted or added, so the coefficient
                // stays within -12288 to 12288.
                if (a2p <= -12160) {
                    a2p = -12288;
                } else if (a2p >= 12416) {
                    a2p = 12288;
                } else {
                    a2p -= 0x80;
                }
            } else if (a2p <= -12416) {
                a2p = -12288;
            } else if (a2p >= 12160) {
                a2p = 12288;
            } else {
                a2p += 0x80;
            }
        }
        s.a[1] = a2p;

        s.a[0] -= s.a[0] >> 8;
        if (dqsez != 0) {
            s.a[0] += pks1 == 0 ? 192 : -192;
        }
        // The limit on the first coefficient depends on the second, which must be final by now;
        // together they keep the pole predictor stable. With a2p at 12288 only 3072 is left.
        int a1ul = 15360 - a2p;
        if (s.a[0] < -a1ul) {
            s.a[0] = -a1ul;
        } else if (s.a[0] > a1ul) {
            s.a[0] = a1ul;
        }

        for (int i = 0; i < 6; ++i) {
            // The leak lets old errors die out; at 40 kbit/s it is half as strong.
            s.b[i] -= s.b[i] >> (codeBits == 5 ? 9 : 8);
            if (dq & 0x7FFF) {
                // Steps up when the new difference has the sign of the older one, otherwise down.
                s.b[i] += ((dq ^ s.dq[i]) >= 0) ? 128 : -128;
            }
        }
    }

    // Runs from the oldest entry down, or the newest value would be copied through the whole
    // history.
    for (int i = 5; i > 0; --i) {
        s.dq[i] = s.dq[i - 1];
    }
    if (magnitude == 0) {
        // -992 is 0x20 - 0x400, the negative zero of the format.
        s.dq[0] = dq >= 0 ? 0x20 : -992;
    } else {
        s.dq[0] = dq >= 0 ? ToFloat(magnitude) : ToFloat(magnitude) - 0x400;
    }

    s.sr[1] = s.sr[0];
    if (sr == 0) {
        s.sr[0] = 0x20;
    } else if (sr > 0) {
        s.sr[0] = ToFloat(sr);
    } else if (sr > -32768) {
        s.sr[0] = ToFloat(-sr) - 0x400;
    } else {
        s.sr[0] = -992;
    }

    s.pk[1] = s.pk[0];
    s.pk[0] = pk0;

    // Tone detector.
    s.td = (!transition && a2p < -11776) ? 1 : 0;

    // Adaptation speed control.
    s.dms += (fi - s.dms) >> 5;
    // Kept at four times the scale of dms, which is why dms is shifted by 2 in the comparison
    // below.
    s.dml += ((fi << 2) - s.dml) >> 7;
    if (transition) {
        // 256 makes StepSize use the fast factor alone from the next sample on.
        s.ap = 256;
    } else if (y < 1536 || s.td == 1 || std::abs((s.dms << 2) - s.dml) >= (s.dml >> 3)) {
        // Quiet input, a tone or diverging averages pull ap towards 512, for fast adaptation;
        // steady input lets it fall back towards 0.
        s.ap += (0x200 - s.ap) >> 4;
    } else {
        s.ap += (-s.ap) >> 4;
    }
}

int16_t Clamp16(int value) {
    // A plain cast would wrap 32768 to -32768, a loud click.
    return int16_t(value > 32767 ? 32767 : value < -32768 ? -32768 : value);
}

// Synchronous coding adjustment: nudges the A-law output so that a second encoder in tandem
// reproduces the same code.
uint8_t TandemAdjustALaw(int sr, int se, int y, int code, const G726Rate& rate) {
    if (sr <= -32768) {
        sr = -1;
    }
    uint8_t sp = LinearToALaw(Clamp16((sr >> 1) << 3));
    // Repeats what Encode does with an A-law byte, to see which code a following encoder would
    // choose.
    int dx = (ALawToLinear(sp) >> 2) - se;
    int id = Quantize(dx, y, rate);
    if (id == code) {
        return sp;
    }
    int sign = 1 << (rate.bits - 1);
    // Flipping the sign bit puts codes in order of signal value: at four bits 8 to 15 become 0 to
    // 7, and 0 to 7 become 8 to 15.
    int im = code ^ sign;
    int imx = id ^ sign;
    if (imx > im) {
        // Next lower value.
        if (sp & 0x80) {
            // XOR with 0x55 exposes the magnitude, which shrinks by one step. 0xD5 is the smallest
            // positive code, so going lower crosses to 0x55, the smallest negative.
            return sp == 0xD5 ? 0x55 : uint8_t(((sp ^ 0x55) - 1) ^ 0x55);
        }
        return sp == 0x2A ? 0x2A : uint8_t(((sp ^ 0x55) + 1) ^ 0x55);
    }
    // Next higher value.
    if (sp & 0x80) {
        return sp == 0xAA ? 0xAA : uint8_t(((sp ^ 0x55) + 1) ^ 0x55);
    }
    return sp == 0x55 ? 0xD5 : uint8_t(((sp ^ 0x55) - 1) ^ 0x55);
}

// Values taken before Update changes the state: the estimate from the zero predictor alone, the
// full estimate and the step size.
struct Prediction {
    int sez;
    int se;
    int y;
};

Prediction Predict(const G726State& s) {
    int sezi = PredictZero(s);
    Prediction p;
    p.sez = sezi >> 1;
    p.se = (sezi + PredictPole(s)) >> 1;
    p.y = StepSize(s);
    return p;
}

// Runs one code through reconstruction and adaptation; returns the reconstructed signal.
int Adapt(int code, const Prediction& p, const G726Rate& rate, G726State& s) {
    bool negative = (code & (1 << (rate.bits - 1))) != 0;
    int dq = Reconstruct(negative, rate.reconstruct[code], p.y);
    int sr = dq < 0 ? p.se - (dq & 0x7FFF) : p.se + dq;
    // Equals the quantized difference plus the zero-predictor estimate; Update needs its sign.
    int dqsez = sr + p.sez - p.se;
    Update(rate.bits, p.y, rate.multiplier[code], rate.speed[code], dq, sr, dqsez, s);
    return sr;
}

}  // namespace

CACodecG723::CACodecG723() : CAudioCodec(kAudioCodecG726, "g723_16k_sw(24k,32k,40k)") {
    // The state has no initial values of its own, so it is set here before any Open.
    ResetState(m_coder);
}

CACodecG723::~CACodecG723() {
    CACodecG723::Close();
}

bool CACodecG723::IsSupported(uint8_t variant, uint16_t bits, uint32_t) {
    // The bits value names the rate in kbit/s and must pair with the variant. This also keeps
    // m_variant a valid index into kRates.
    return (variant == 0 && bits == 16) || (variant == 1 && bits == 24) || (variant == 2 && bits == 32) ||
           (variant == 3 && bits == 40);
}

bool CACodecG723::Open(uint8_t variant, uint16_t bits, uint32_t rate, int) {
    if (!IsSupported(variant, bits, rate)) {
        return false;
    }
    m_variant = variant;
    m_bitsPerSample = bits;
    m_sampleRate = rate;
    // Both ends of a stream must start from this same state.
    ResetState(m_coder);
    m_state = kOpenBoth;
    return true;
}

void CACodecG723::Close() {
    m_encodeBits = 0;
    m_encodeCount = 0;
    m_decodeBits = 0;
    m_decodeCount = 0;
    m_state = kClosed;
}

int CACodecG723::Encode(const uint8_t* input, int inputLength, uint8_t* output, const int* capacity) {
    if (!CanEncode() || input == nullptr || output == nullptr || inputLength <= 0) {
        return 0;
    }
    const G726Rate& rate = kRates[m_variant];
    const int n = rate.bits;
    const int limit = Capacity(capacity);
    m_encodeBits = 0;
    m_encodeCount = 0;
    int written = 0;
    // Adds one code, least significant bits first; false when the byte it completes does not fit.
    auto pack = [&](int code) {
        m_encodeBits |= uint32_t(code) << m_encodeCount;
        m_encodeCount += n;
        // At most 7 bits wait and a code adds at most 5, so one code never completes two bytes.
        // Codes 1, 2 and 3 at three bits give 0xD1 with one bit left over.
        if (m_encodeCount >= 8) {
            if (written + 1 > limit) {
                return false;
            }
            output[written++] = uint8_t(m_encodeBits & 0xFF);
            m_encodeBits >>= 8;
            m_encodeCount -= 8;
        }
        return true;
    };

    const int step = LinearSide() ? 2 : 1;
    bool full = false;
    for (int i = 0; i + step <= inputLength && !full; i += step) {
        int sl;
        if (LinearSide()) {
            // The coder works on 14-bit values; Decode multiplies by 4 to return to 16 bits.
            sl = int16_t(zplat::LoadLE16(input + i)) >> 2;
        } else {
            sl = ALawToLinear(input[i]) >> 2;
        }
        Prediction p = Predict(m_coder);
        int code = Quantize(sl - p.se, p.y, rate);
        // The rebuilt signal is not needed here; the call moves the state on exactly as the
        // decoder will.
        Adapt(code, p, rate, m_coder);
        full = !pack(code);
    }
    // Pads with zero codes until a code ends on a byte boundary, so the next call starts on a new
    // byte.
    while (!full && m_encodeCount > 0) {
        full = !pack(0);
    }
    // Eight codes fill exactly n bytes, and only whole groups of n bytes are reported: 5 bytes at
    // 32 kbit/s count as 4. Input in multiples of eight samples needs no padding.
    return written - written % n;
}

int CACodecG723::Decode(const uint8_t* input, int inputLength, uint8_t* output, const int* capacity) {
    if (!CanDecode() || input == nullptr || output == nullptr || inputLength <= 0) {
        return 0;
    }
    const G726Rate& rate = kRates[m_variant];
    const int n = rate.bits;
    const int limit = Capacity(capacity);
    const int sampleBytes = LinearSide() ? 2 : 1;
    int read = 0;
    int written = 0;
    // Codes still in the reservoir when the input runs out come first in the next call.
    while (read < inputLength && written + sampleBytes <= limit) {
        // One byte is enough, as no code is longer than 5 bits. At 32 kbit/s a first call with 80
        // bytes gives 159 samples and leaves one code; the next 80 bytes give 160.
        if (m_decodeCount < n) {
            m_decodeBits |= uint32_t(input[read++]) << m_decodeCount;
            m_decodeCount += 8;
        }
        int code = int(m_decodeBits & ((1u << n) - 1));
        m_decodeBits >>= n;
        m_decodeCount -= n;

        Prediction p = Predict(m_coder);
        int sr = Adapt(code, p, rate, m_coder);
        if (LinearSide()) {
            uint16_t sample = uint16_t(Clamp16(sr * 4));
            zplat::StoreLE16(output + written, sample);
            written += 2;
        } else {
            output[written++] = TandemAdjustALaw(sr, p.se, p.y, code, rate);
        }
    }
    return written;
}
