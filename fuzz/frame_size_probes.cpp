// The picture-size probes that read a video frame's own headers: the first byte picks the codec.
#include "fuzz/FuzzSupport.h"
#include "mediakit/FrameSizeProbe.h"
#include "mediakit/tests/TestStreams.h"

std::vector<FuzzBytes> MakeSeeds() {
    mediakit_test::SpsFields sps;
    sps.widthMbs = 22;
    sps.heightUnits = 18;
    FuzzBytes h264 = {1};
    const FuzzBytes spsBytes = mediakit_test::MakeSps(sps);
    h264.insert(h264.end(), spsBytes.begin(), spsBytes.end());
    // An MPEG-4 visual object sequence start, a video object layer start and a little of it.
    const FuzzBytes mpeg4 = {0,    0, 0,    1,    0xB0, 1,    0,    0,    1,    0,    0,    0,   1,
                             0x20, 0, 0x86, 0xC4, 0,    0x67, 0x0C, 0x58, 0x10, 0x78, 0x51, 0x8F};
    // A JPEG start of image and start of frame for 352 x 288.
    const FuzzBytes mjpeg = {2, 0xFF, 0xD8, 0xFF, 0xC0, 0, 17, 8, 1, 0x20, 1, 0x60, 3};
    return {h264, mpeg4, mjpeg, {3, 0, 0, 0, 0, 1, 0x60, 1, 0x20}};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const FuzzBytes frame(data + 1, data + size);
    const int length = static_cast<int>(frame.size());
    int width = 0;
    int height = 0;
    switch (data[0] % 4) {
        case 0:
            GetMpeg4FrameSize(frame.data(), length, width, height);
            break;
        case 1:
            GetH264FrameSize(frame.data(), length, width, height);
            break;
        case 2:
            GetMjpegFrameSize(frame.data(), length, width, height);
            break;
        default:
            GetQbtlFrameSize(frame.data(), length, width, height);
            break;
    }
    return 0;
}
