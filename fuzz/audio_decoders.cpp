// The audio decoders that take camera and recorded audio: the first byte picks codec and set-up,
// the second how the rest is split over decode calls.
#include <cmath>
#include <memory>

#include "fuzz/FuzzSupport.h"
#include "mediakit/AudioCodec.h"

namespace {

// The first two bytes of the input choose a row of kSetups and a number of pieces, and the
// remaining bytes go piece by piece to a single decoder, so that each Decode call meets whatever
// the calls before it left in the codec. MakeSeeds writes the same two-byte prefix ahead of real
// encoder output, so row s of a seed is row s again in LLVMFuzzerTestOneInput. A codec that can't
// be created or opened ends the run early.
struct Setup {
    uint8_t type;
    uint8_t variant;
    uint16_t bits;
    uint32_t rate;
};

const Setup kSetups[] = {
    {kAudioCodecG711, 0, 16, 8000}, {kAudioCodecG711, 1, 16, 8000}, {kAudioCodecG726, 0, 16, 8000},
    {kAudioCodecG726, 1, 24, 8000}, {kAudioCodecG726, 2, 16, 8000}, {kAudioCodecG726, 3, 40, 8000},
    {kAudioCodecGSM, 0, 16, 8000},  {kAudioCodecAAC, 2, 16, 8000},  {kAudioCodecAAC, 2, 16, 16000},
};
constexpr size_t kSetupCount = sizeof kSetups / sizeof kSetups[0];

}  // namespace

std::vector<FuzzBytes> MakeSeeds() {
    // Each set-up's own encoder output for a short tone.
    std::vector<FuzzBytes> seeds;
    for (size_t s = 0; s < kSetupCount; ++s) {
        const Setup& setup = kSetups[s];
        std::vector<uint8_t> pcm(2 * 4096);
        for (size_t i = 0; i < pcm.size() / 2; ++i) {
            const auto sample = static_cast<int16_t>(6000 * std::sin(i * 0.3));
            pcm[2 * i] = uint8_t(sample);
            // Low byte first: a sample of -2 is stored as FE FF.
            pcm[2 * i + 1] = uint8_t(uint16_t(sample) >> 8);
        }
        std::unique_ptr<CAudioCodec> codec(CreateAudioCodec(setup.type));
        FuzzBytes seed = {uint8_t(s), 0};
        if (codec && codec->Open(setup.variant, 16, setup.rate, 1)) {
            std::vector<uint8_t> coded(pcm.size() * 2);
            const int n = codec->Encode(pcm.data(), int(pcm.size()), coded.data(), nullptr);
            // A failed Encode adds nothing, which leaves the two prefix bytes as the seed.
            seed.insert(seed.end(), coded.begin(), coded.begin() + (n > 0 ? n : 0));
        }
        seeds.push_back(seed);
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const Setup& setup = kSetups[in.U8() % kSetupCount];
    const size_t parts = 1 + in.U8() % 4;
    std::unique_ptr<CAudioCodec> codec(CreateAudioCodec(setup.type));
    if (!codec || !codec->Open(setup.variant, setup.bits, setup.rate, 0)) {
        return 0;
    }
    // The 1 added keeps step above zero, so the loop moves on even when fewer bytes than parts are
    // left. With 10 bytes and 3 parts, step is 4.
    const size_t step = in.Left() / parts + 1;
    std::vector<uint8_t> out(65536);
    const int capacity = static_cast<int>(out.size());
    while (!in.Empty()) {
        const FuzzBytes chunk = in.Take(step);
        codec->Decode(chunk.data(), static_cast<int>(chunk.size()), out.data(), &capacity);
    }
    return 0;
}
