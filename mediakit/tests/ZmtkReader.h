/*
 * Turns the bytes of one recording into plain structs: 96 fixed bytes, then variable-length
 * records whose own lengths lead to the next one, then a table of 32-bit values at the tail.
 * Damage raises no error here: input below 96 bytes gives a default ZmtkFile, and a cut tail shows
 * as fewer frames or as indexComplete staying false.
 */
#pragma once
// Reads a local live-recording file back: its header, the frame records in file order (stopping at
// the first incomplete one) and the index.
#include <cstdint>
#include <string>
#include <vector>

#include "mediakit/tests/TestFiles.h"

namespace mediakit_test {

struct ZmtkGroup {
    uint32_t kind = 0;
    uint32_t twelve = 0;
    uint32_t firstSecond = 0;
    uint32_t latestSecond = 0;
    uint32_t firstOffset = 0;
    uint32_t kindAgain = 0;
};

// offset and nextFieldOffset are positions in the input, worked out while reading; the other
// fields are copied from the record.
struct ZmtkFrame {
    uint32_t offset = 0;
    uint32_t code = 0;
    uint32_t size = 0;
    uint32_t seconds = 0;
    uint32_t microseconds = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t headerSeconds = 0;
    uint32_t headerMicroseconds = 0;
    std::u16string name;
    std::vector<uint8_t> payload;
    uint32_t next = 0;
    uint32_t codeAgain = 0;
    uint32_t nextFieldOffset = 0;
};

struct ZmtkFile {
    uint32_t fields[5] = {};  // 0, 1, 80, index entries, index offset
    ZmtkGroup groups[3];
    uint32_t last = 0;
    std::vector<ZmtkFrame> frames;
    std::vector<uint32_t> index;
    bool indexComplete = false;
};

inline ZmtkFile ReadZmtk(const std::vector<uint8_t>& b) {
    ZmtkFile file;
    auto u32 = [&b](size_t at) { return LE32(b, at); };
    // 96 is five leading fields (20 bytes), three groups of 24 and one last field of 4.
    if (b.size() < 96) {
        return file;
    }
    for (int i = 0; i < 5; ++i) {
        file.fields[i] = u32(4 * size_t(i));
    }
    for (int g = 0; g < 3; ++g) {
        // The groups start at 20, 44 and 68, which leaves 92 for the last field.
        const size_t at = 20 + 24 * size_t(g);
        file.groups[g] = {u32(at), u32(at + 4), u32(at + 8), u32(at + 12), u32(at + 16), u32(at + 20)};
    }
    file.last = u32(92);
    // Frames run up to the index when there is one, else to the end of what was written.
    const size_t end =
        file.fields[4] != 0xFFFFFFFFu && file.fields[4] <= b.size() ? file.fields[4] : b.size();
    size_t at = 96;
    // 40 bytes reach through the name and payload lengths of a record with an empty name, the
    // least needed before either can be read.
    while (at + 40 <= end) {
        ZmtkFrame f;
        f.offset = uint32_t(at);
        f.code = u32(at);
        f.size = u32(at + 4);
        f.seconds = u32(at + 8);
        f.microseconds = u32(at + 12);
        f.width = u32(at + 16);
        f.height = u32(at + 20);
        f.headerSeconds = u32(at + 24);
        f.headerMicroseconds = u32(at + 28);
        // Held in 64 bits so that doubling can't wrap: 0x80000000 units would become 0 bytes in 32
        // bits and pass the check below.
        const uint64_t units = u32(at + 32);
        if (at + 36 + 2 * units + 4 > end) {
            break;
        }
        for (uint64_t i = 0; i < units; ++i) {
            f.name.push_back(char16_t(LE16(b, at + 36 + 2 * i)));
        }
        // With a 3-unit name the payload length sits at at + 42 and the payload starts at at + 46.
        const size_t payloadAt = at + 36 + 2 * size_t(units) + 4;
        const uint64_t length = u32(payloadAt - 4);
        // The 8 bytes are the two fields behind the payload. A frame is stored only after this
        // check, so no partial one reaches the result.
        if (payloadAt + length + 8 > end) {
            break;
        }
        f.payload.assign(b.begin() + long(payloadAt), b.begin() + long(payloadAt + length));
        f.nextFieldOffset = uint32_t(payloadAt + length);
        f.next = u32(payloadAt + length);
        f.codeAgain = u32(payloadAt + length + 4);
        file.frames.push_back(f);
        at = payloadAt + length + 8;
    }
    // The index counts only if it ends exactly at the last byte: offset 1000 with 5 entries needs
    // a file of 1020 bytes. Zero entries at the very end also count as complete.
    if (file.fields[4] != 0xFFFFFFFFu && uint64_t(file.fields[4]) + 4ull * file.fields[3] == b.size()) {
        for (uint32_t i = 0; i < file.fields[3]; ++i) {
            file.index.push_back(u32(file.fields[4] + 4 * size_t(i)));
        }
        file.indexComplete = true;
    }
    return file;
}

}  // namespace mediakit_test
