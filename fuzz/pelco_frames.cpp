// What a PTZ keyboard sends down the serial line, cut into frames read by read as the reader does:
// each input byte pair gives the size of the next read (at most what one read takes), then its bytes.
#include "app/devices/PelcoMan.h"
#include "fuzz/FuzzSupport.h"

using PelcoMan::CPelcoFrameCutter;
using PelcoMan::kPelcoFrameSize;

namespace {

// A frame of the keyboard: address, two command bytes, two data bytes, their sum.
FuzzBytes Frame(uint8_t address, uint8_t command1, uint8_t command2, uint8_t data1, uint8_t data2) {
    return {0xFF,
            address,
            command1,
            command2,
            data1,
            data2,
            static_cast<uint8_t>(address + command1 + command2 + data1 + data2)};
}

FuzzBytes Reads(const std::vector<FuzzBytes>& reads) {
    FuzzBytes bytes;
    for (const FuzzBytes& read : reads) {
        bytes.push_back(static_cast<uint8_t>(read.size() >> 8));
        bytes.push_back(static_cast<uint8_t>(read.size()));
        bytes.insert(bytes.end(), read.begin(), read.end());
    }
    return bytes;
}

}  // namespace

std::vector<FuzzBytes> MakeSeeds() {
    const FuzzBytes pan = Frame(3, 0x00, 0x04, 0x20, 0x00);
    const FuzzBytes stop = Frame(3, 0x00, 0x00, 0x00, 0x00);
    const FuzzBytes preset = Frame(1, 0x00, 0x07, 0x00, 0x05);
    FuzzBytes both = pan;
    both.insert(both.end(), stop.begin(), stop.end());
    const FuzzBytes split1(both.begin(), both.begin() + 10);
    const FuzzBytes split2(both.begin() + 10, both.end());
    FuzzBytes noisy = {0x00, 0xFF, 0xFF, 0x13};
    noisy.insert(noisy.end(), preset.begin(), preset.end());
    return {Reads({pan}), Reads({split1, split2}), Reads({noisy, stop})};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    CPelcoFrameCutter cutter;
    while (!in.Empty()) {
        const size_t wanted = in.U16() % (CPelcoFrameCutter::kReadBytes + 1);
        const FuzzBytes read = in.Take(wanted);
        if (!read.empty()) {
            std::memcpy(cutter.Fresh(), read.data(), read.size());
        }
        cutter.Cut(read.size(), [](const uint8_t* frame) {
            const uint8_t sum = static_cast<uint8_t>(frame[1] + frame[2] + frame[3] + frame[4] + frame[5]);
            if (frame[0] != 0xFF || frame[1] != 1 || frame[6] != sum) {
                std::abort();
            }
        });
        if (cutter.Carried() >= kPelcoFrameSize) {
            std::abort();
        }
    }
    return 0;
}
