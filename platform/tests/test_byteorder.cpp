/*
 * Checks the 16-bit and 32-bit byte-order helpers against bytes written out by hand, so a store
 * and a load that share a mistake cannot hide it from each other.
 */
#include "platform/byteorder.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Each value against its bytes in both orders; reading the stored bytes must give it back.
TEST(ByteOrder, StoresAndLoadsBothOrders) {
    struct Case {
        uint32_t value;
        std::array<uint8_t, 4> le;
        std::array<uint8_t, 4> be;
    };
    const Case cases[] = {
        {0x00000000u, {0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}},
        {0x12345678u, {0x78, 0x56, 0x34, 0x12}, {0x12, 0x34, 0x56, 0x78}},
        {0xFFFFFFFEu, {0xFE, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFE}},
        {0x80000001u, {0x01, 0x00, 0x00, 0x80}, {0x80, 0x00, 0x00, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::array<uint8_t, 4> b{};
        zplat::StoreLE32(b.data(), c.value);
        EXPECT_EQ(b, c.le);
        EXPECT_EQ(zplat::LoadLE32(c.le.data()), c.value);
        zplat::StoreBE32(b.data(), c.value);
        EXPECT_EQ(b, c.be);
        EXPECT_EQ(zplat::LoadBE32(c.be.data()), c.value);

        // The 16-bit checks reuse the table through the low half: 0x12345678 gives 0x5678, whose
        // little-endian bytes 78 56 are the first two of le, while the big-endian 56 78 are the
        // last two of be.
        const uint16_t low = uint16_t(c.value);
        zplat::StoreLE16(b.data(), low);
        EXPECT_EQ(b[0], c.le[0]);
        EXPECT_EQ(b[1], c.le[1]);
        EXPECT_EQ(zplat::LoadLE16(c.le.data()), low);
        zplat::StoreBE16(b.data(), low);
        EXPECT_EQ(b[0], c.be[2]);
        EXPECT_EQ(b[1], c.be[3]);
        EXPECT_EQ(zplat::LoadBE16(c.be.data() + 2), low);
    }
}

}  // namespace
