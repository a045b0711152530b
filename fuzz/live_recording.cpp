// The local live-recording intake: frames as the server tree hands them up, written into a
// live-recording file. Each frame: type, key flag, picture size, time, then its data behind a
// 16-bit length.
#include "base/TextConv.h"
#include "fuzz/FuzzSupport.h"
#include "mediakit/PlayRecordLOCWriter.h"
#include "mediakit/tests/TestFiles.h"

namespace {

void Append(FuzzBytes& out, uint8_t type, uint8_t key, uint32_t seconds, const FuzzBytes& data) {
    out.insert(out.end(), {type, key, 0x02, 0xC0, 0x02, 0x40, uint8_t(seconds >> 24), uint8_t(seconds >> 16),
                           uint8_t(seconds >> 8), uint8_t(seconds), 0, 0, 0, 0, uint8_t(data.size() >> 8),
                           uint8_t(data.size())});
    out.insert(out.end(), data.begin(), data.end());
}

}  // namespace

std::vector<FuzzBytes> MakeSeeds() {
    // A video key frame behind its media data header, live and played-back audio, a second frame.
    const FuzzBytes video = mediakit_test::WithMediaHeader(FuzzBytes(64, 0x33), 1000, 250);
    FuzzBytes seed;
    Append(seed, 3, 0, 1000, video);
    Append(seed, 1, 0, 1000, FuzzBytes(33, 0x11));
    Append(seed, 20, 0, 1001, FuzzBytes(20, 0x22));
    Append(seed, 3, 1, 1001, mediakit_test::WithMediaHeader(FuzzBytes(16, 0x44), 1001, 0));
    return {seed};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = FuzzScratch() + "/live";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    FuzzInput in(data, size);
    CPlayRecordLOCWriter writer(Utf8ToWide(folder), L"Camera");
    for (int n = 0; n < 256 && !in.Empty(); ++n) {
        MediaFrame frame;
        frame.type = in.U8();
        frame.previewFlag = in.U8();
        frame.width = in.U16();
        frame.height = in.U16();
        frame.time.seconds = in.U32();
        frame.time.extra = static_cast<int32_t>(in.U32());
        const FuzzBytes bytes = in.Take(in.U16());
        frame.data = bytes.empty() ? nullptr : bytes.data();
        frame.size = static_cast<uint32_t>(bytes.size());
        writer.InputData(frame);
    }
    return 0;
}
