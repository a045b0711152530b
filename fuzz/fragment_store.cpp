// The playback fragment store: a stream of fragments as a media server sends them, each read,
// stored, acknowledged and rebuilt into blocks whose frames are analysed.
#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "serverconn/MediaData.h"

using namespace ServerConn;

namespace {

// A fragment as a server writes it: 16-byte header, then the slice.
FuzzBytes Fragment(uint32_t sequence, uint32_t block, uint16_t total, uint16_t part, const FuzzBytes& slice) {
    FuzzBytes out = {uint8_t(sequence >> 24),
                     uint8_t(sequence >> 16),
                     uint8_t(sequence >> 8),
                     uint8_t(sequence),
                     uint8_t(block >> 24),
                     uint8_t(block >> 16),
                     uint8_t(block >> 8),
                     uint8_t(block),
                     uint8_t(total),
                     uint8_t(part),
                     uint8_t(slice.size() >> 8),
                     uint8_t(slice.size()),
                     kMediaFragmentMarker,
                     uint8_t((total >> 8) << 4 | (part >> 8)),
                     0,
                     0};
    out.insert(out.end(), slice.begin(), slice.end());
    return out;
}

// Each fragment behind its own 16-bit length.
void Append(FuzzBytes& stream, const FuzzBytes& fragment) {
    stream.push_back(uint8_t(fragment.size() >> 8));
    stream.push_back(uint8_t(fragment.size()));
    stream.insert(stream.end(), fragment.begin(), fragment.end());
}

}  // namespace

std::vector<FuzzBytes> MakeSeeds() {
    // One frame (an 8-byte frame header and a 20-byte packet header with 4 bytes of video) in two
    // fragments, in order and reversed, and the same numbered up to the last sequence number.
    FuzzBytes block = {0, 32, 0, 0, 0, 0, 0, 0};
    const FuzzBytes packet = {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0x11, 0, 0, 0, 0, 0, 0, 5, 0, 0, 1, 0xB6};
    block.insert(block.end(), packet.begin(), packet.end());
    const FuzzBytes first(block.begin(), block.begin() + 12);
    const FuzzBytes second(block.begin() + 12, block.end());
    std::vector<FuzzBytes> seeds;
    for (uint32_t start : {0u, 0xFFFFFFFEu}) {
        FuzzBytes inOrder;
        FuzzBytes reversed;
        Append(inOrder, Fragment(start, 7, 2, 1, first));
        Append(inOrder, Fragment(start + 1, 7, 2, 2, second));
        Append(reversed, Fragment(start + 1, 7, 2, 2, second));
        Append(reversed, Fragment(start, 7, 2, 1, first));
        seeds.push_back(inOrder);
        seeds.push_back(reversed);
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    CMediaFragmentStore store;
    int mark = -1;
    while (!in.Empty()) {
        const FuzzBytes fragment = in.Take(in.U16());
        MediaFragment f;
        if (!ReadMediaFragment(fragment.data(), static_cast<int32_t>(fragment.size()), f)) {
            continue;
        }
        if (store.Store(f)) {
            std::vector<uint8_t> block;
            for (int i = 0; i < 4096 && store.TakeBlock(block); ++i) {
                std::vector<MediaPacket> frames;
                if (ReadMediaBlock(block.data(), static_cast<int32_t>(block.size()), frames, 4)) {
                    for (MediaPacket& frame : frames) {
                        MediaFrameInfo info;
                        AnalyseMediaFrame(frame, info);
                    }
                }
            }
        }
        mark = store.Mark();
        if (store.StoredCount() > CMediaFragmentStore::kMaxFragments) {
            std::abort();  // the store must stay bounded
        }
    }
    (void)mark;
    return 0;
}
