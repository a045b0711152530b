/*
 * Checks the buffer and address helpers each on its own: the reference-counted CDataBlk, the
 * CMessageBlock that copies blocks into its own storage, CInetAddr and Base64Encode. The sizes are
 * literals, so limits are met exactly and then passed by one. Blocks are made with new and given
 * back through Release, because the reference count decides when their storage goes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "network/DataBlk.h"
#include "network/InetAddr.h"
#include "network/MessageBlock.h"

TEST(DataBlk, HeadRoomAndTailRoomBoundOperations) {
    CDataBlk* blk = new CDataBlk(100, 16);
    EXPECT_EQ(blk->GetLength(), 0u);
    uint8_t* start = blk->GetData();
    EXPECT_EQ(blk->Prepend(17), -1);
    // 117 is one more than the whole buffer, head room included. A refused call must leave the
    // positions alone, or the exact fits below would fail.
    EXPECT_EQ(blk->Append(101 + 16), -1);
    EXPECT_EQ(blk->Append(100), 0);
    EXPECT_EQ(blk->Append(1), -1);
    EXPECT_EQ(blk->Prepend(16), 0);
    EXPECT_EQ(blk->GetData(), start - 16);
    EXPECT_EQ(blk->GetLength(), 116u);
    EXPECT_EQ(blk->Consume(117), -1);
    EXPECT_EQ(blk->Consume(16), 0);
    EXPECT_EQ(blk->GetData(), start);
    EXPECT_EQ(blk->Trim(101), -1);
    // Trim cuts at the back, 100 - 40 = 60 with the start unchanged, where Consume cuts at the
    // front.
    EXPECT_EQ(blk->Trim(40), 0);
    EXPECT_EQ(blk->GetLength(), 60u);
    EXPECT_EQ(blk->GetData(), start);
    EXPECT_EQ(blk->Append(40), 0);  // the room behind comes back
    blk->Release();
}

TEST(DataBlk, SaveRestoreAndResetKeepBuffer) {
    CDataBlk* blk = new CDataBlk(10, 6);
    blk->Append(10);
    blk->SavePos();
    // From the saved offset 6 the start moves to 10 and then to 4, which makes 12 bytes; the
    // restore must undo both moves.
    blk->Consume(4);
    blk->Prepend(6);
    blk->RestorePos();
    EXPECT_EQ(blk->GetLength(), 10u);
    uint8_t* before = blk->GetData();
    blk->AddRef();
    blk->Reset(12, 4);  // same total size: same buffer, positions and count reset
    // The restored start was at offset 6 and the new head room is 4, hence 2 bytes lower.
    EXPECT_EQ(blk->GetData(), before - 2);
    EXPECT_EQ(blk->GetLength(), 0u);
    blk->Release();  // count was reset to 1, so this frees it (ASan checks)
}

TEST(DataBlk, ReleaseFromTwoKeepsBlock) {
    CDataBlk* blk = new CDataBlk(4, 0);
    EXPECT_FALSE(blk->IsShared());
    blk->AddRef();
    EXPECT_TRUE(blk->IsShared());
    blk->Release();
    EXPECT_EQ(blk->Append(4), 0);  // still alive
    blk->Release();
}

TEST(MessageBlock, DefaultSizeAndPointerBounds) {
    CMessageBlock mb(0);
    // A size of 0 asks for the default of 256 bytes.
    EXPECT_EQ(mb.GetSpace(), 256u);
    EXPECT_EQ(mb.AdvanceWritePtr(10), 0);
    EXPECT_EQ(mb.AdvanceReadPtr(11), -1);
    EXPECT_EQ(mb.AdvanceReadPtr(10), 0);
    // Reading gives no room back: 256 - 10 leaves 246 bytes to write, so 247 is one too many.
    EXPECT_EQ(mb.AdvanceWritePtr(247), -1);

    CDataBlk* blk = new CDataBlk(300, 0);
    std::memset(blk->GetData(), 0xab, 300);
    blk->Append(300);
    // 300 bytes do not fit the 256 of storage, so the copy has to grow it.
    EXPECT_EQ(mb.CopyFrom(*blk), 0);
    EXPECT_EQ(mb.GetLength(), 300u);
    EXPECT_EQ(mb.GetReadPtr()[299], 0xab);
    blk->Release();
}

// A pending buffer that grew for a large block keeps its storage: emptying it and copying a block
// that fits moves no memory; only a larger block replaces it.
TEST(MessageBlock, KeepsItsStorageUntilABlockDoesNotFit) {
    CMessageBlock mb(0);
    CDataBlk* blk = new CDataBlk(1000, 0);
    std::memset(blk->GetData(), 0x11, 1000);
    blk->Append(1000);
    EXPECT_EQ(mb.CopyFrom(*blk), 0);
    uint8_t* const storage = mb.GetReadPtr();
    mb.AdvanceReadPtr(400);
    // Emptying must also take the read pointer back from 400 to the start, or the storage
    // comparison below fails.
    mb.Resize(0);
    EXPECT_EQ(mb.GetLength(), 0u);
    EXPECT_EQ(mb.GetReadPtr(), storage);
    EXPECT_GE(mb.GetSpace(), 1000u);
    blk->Consume(600);
    EXPECT_EQ(mb.CopyFrom(*blk), 0);
    EXPECT_EQ(mb.GetReadPtr(), storage);
    EXPECT_EQ(mb.GetLength(), 400u);
    blk->Release();

    CDataBlk* big = new CDataBlk(5000, 0);
    std::memset(big->GetData(), 0x22, 5000);
    big->Append(5000);
    EXPECT_EQ(mb.CopyFrom(*big), 0);
    EXPECT_EQ(mb.GetLength(), 5000u);
    EXPECT_EQ(mb.GetReadPtr()[4999], 0x22);
    big->Release();
}

TEST(InetAddr, SetFromTextTable) {
    struct Case {
        const char* text;
        uint16_t port;
        int result;
        uint32_t ip;
    } cases[] = {
        {"127.0.0.1", 80, 0, 0x7f000001},
        {"", 5000, 0, 0},
        {nullptr, 5000, 0, 0},
        {"255.255.255.255", 1, -1, 0},
        {"not an address", 1, -1, 0},
    };
    for (const Case& c : cases) {
        CInetAddr addr;
        EXPECT_EQ(addr.Set(c.text, c.port), c.result) << (c.text ? c.text : "null");
        // Checked for refused text too: a failed Set on a fresh address leaves the IP at 0.
        EXPECT_EQ(addr.GetIP(), c.ip);
        if (c.result == 0) {
            EXPECT_EQ(addr.GetPort(), c.port);
            EXPECT_EQ(addr.GetPtr()->sa_family, AF_INET);
        }
    }
}

TEST(InetAddr, ColonFormAndEquality) {
    CInetAddr a;
    EXPECT_EQ(a.Set("10.1.2.3:8080"), 0);
    EXPECT_EQ(a.GetIP(), 0x0a010203u);
    EXPECT_EQ(a.GetPort(), 8080);
    // The one-argument form needs the colon and port; an address alone is refused.
    EXPECT_EQ(a.Set("10.1.2.3"), -1);
    CInetAddr b;
    b.Set(0x0a010203u, 8080);
    CInetAddr c("10.1.2.3", 8080);
    EXPECT_TRUE(b == c);
    c.SetPort(8081);
    EXPECT_TRUE(b != c);
    EXPECT_STREQ(b.GetIPText(), "10.1.2.3");
}

TEST(Base64, StandardEncodingTable) {
    struct Case {
        std::string in;
        const char* out;
    } cases[] = {
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"user:pass", "dXNlcjpwYXNz"},
        {std::string("\x80\xff\xfe", 3), "gP/+"},
    };
    // The inputs cover two, one and no padding characters. The bytes 80 ff fe split into the
    // values 32, 15, 63 and 62, so bytes above 127 and the last two letters of the alphabet are
    // met.
    for (const Case& c : cases) {
        char out[64];
        const int n =
            Base64Encode(reinterpret_cast<const uint8_t*>(c.in.data()), int(c.in.size()), out, sizeof(out));
        EXPECT_EQ(n, int(std::strlen(c.out)));
        EXPECT_STREQ(out, c.out);
    }
    char small[4];
    // "Zg==" needs five bytes with its terminator, one more than there is.
    EXPECT_EQ(Base64Encode(reinterpret_cast<const uint8_t*>("f"), 1, small, sizeof(small)), -1);
    EXPECT_EQ(Base64Encode(reinterpret_cast<const uint8_t*>(""), 0, small, sizeof(small)), 0);
}
