/*
 * Checks byte rings with plain reads and writes, rings whose entries carry a head in front of the
 * packet, a manager that maps cameras to rings, and a ring for motion records that can drop old
 * entries. Most tests push packets with recognisable byte patterns, take them out again and
 * compare bytes, times and flags, so an entry read from a wrong position shows up at once. Ring
 * sizes are chosen so that positions come round the end or an entry exceeds the reader's buffer.
 * Order matters throughout: a ring is read oldest entry first, and each pop or take moves on to
 * the next entry.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "storage/ringbuffer.h"

using namespace Storvex;

namespace {

// Counts up from `first` and wraps after 255, so Bytes(3, 254) would give 254, 255, 0. Different
// starting values keep neighbouring entries apart in the comparisons.
std::vector<uint8_t> Bytes(size_t n, uint8_t first) {
    std::vector<uint8_t> out(n);
    std::iota(out.begin(), out.end(), first);
    return out;
}

TEST(RingBuffer, CapacityRoundsUpAndKeepsOneByteFree) {
    CRingBuffer ring(100);
    // The requested 100 becomes 112, the next multiple of 16, of which 111 can hold data; the
    // 111-byte write below therefore fills the ring and one more byte is refused.
    EXPECT_EQ(ring.Size(), 112u);
    EXPECT_EQ(ring.Free(), 111u);
    std::vector<uint8_t> data = Bytes(111, 0);
    EXPECT_TRUE(ring.Write(data.data(), 111));
    EXPECT_TRUE(ring.IsFull());
    uint8_t one = 0;
    EXPECT_FALSE(ring.Write(&one, 1));
    std::vector<uint8_t> back(111);
    EXPECT_TRUE(ring.Read(back.data(), 111));
    EXPECT_EQ(back, data);
    EXPECT_TRUE(ring.IsEmpty());
}

TEST(RingBuffer, GrowKeepsUnreadBytesInOrder) {
    CRingBuffer ring(32);
    std::vector<uint8_t> data = Bytes(20, 1);
    ASSERT_TRUE(ring.Write(data.data(), 20));
    // Leaves 16 to 20 unread, so the next 20 bytes start at position 20 and run 8 bytes past the
    // end of 32. Growing has to put both pieces back in order: 16 to 20 first, then 1 to 20.
    ASSERT_TRUE(ring.Skip(15));
    ASSERT_TRUE(ring.Write(data.data(), 20));  // wraps round the end
    ring.Grow(10);
    EXPECT_EQ(ring.Size(), 48u);
    std::vector<uint8_t> back(25);
    ASSERT_TRUE(ring.Read(back.data(), 25));
    EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + 5),
              std::vector<uint8_t>(data.begin() + 15, data.end()));
    EXPECT_EQ(std::vector<uint8_t>(back.begin() + 5, back.end()), data);
}

TEST(RingBufferSafe, FrameHeadStraddlingTheEndPopsIntact) {
    CRingBufferSafe ring(64);
    std::vector<uint8_t> filler = Bytes(40, 0);
    StorTime time{};
    uint8_t gap = 0;
    std::vector<uint8_t> out(kPopCapacity);
    // Move the positions so the second entry's head (and its time) straddles the end.
    ASSERT_TRUE(ring.PushFrame(filler.data(), 40, StorTime{1, 1}, 0));
    ASSERT_EQ(ring.PopFrame(out.data(), kPopCapacity, time, gap), 40u);
    std::vector<uint8_t> a = Bytes(5, 10);
    std::vector<uint8_t> b = Bytes(7, 20);
    ASSERT_TRUE(ring.PushFrame(a.data(), 5, StorTime{100, 200}, 1));
    ASSERT_TRUE(ring.PushFrame(b.data(), 7, StorTime{300, 400}, 0));
    StorTime second{};
    // Looks past "a" to the entry behind it and takes nothing out: "a" is still the first to pop
    // below.
    ASSERT_TRUE(ring.PeekSecondTime(second));
    EXPECT_EQ(second.sec, 300);
    EXPECT_EQ(second.usec, 400);
    bool key = false;
    ASSERT_TRUE(ring.PeekKeyFlag(key));
    EXPECT_FALSE(key);  // second packet byte of "a" is 11
    ASSERT_EQ(ring.PopFrame(out.data(), kPopCapacity, time, gap), 5u);
    EXPECT_EQ(time.sec, 100);
    EXPECT_EQ(gap, 1);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 5), a);
    ASSERT_EQ(ring.PopFrame(out.data(), kPopCapacity, time, gap), 7u);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 7), b);
    StorTime last{};
    // Both entries are popped by now, yet the time of the last one can still be read. Only a ring
    // that has carried no entry fails here, as the next test shows.
    EXPECT_TRUE(ring.PeekTime(last));
    EXPECT_EQ(last.sec, 300);
}

TEST(RingBufferSafe, PeekTimeOnNewRingFails) {
    CRingBufferSafe ring(64);
    StorTime time{};
    EXPECT_FALSE(ring.PeekTime(time));
}

struct TakenInput {
    std::vector<uint8_t> packet;
    StorTime time{};
    uint32_t camera = 0;
    int32_t task = 0;
};

// Takes the oldest record input; `taken` keeps a copy of what the reader was handed.
bool Take(CRingBufferSafe& ring, std::vector<uint8_t>& scratch, TakenInput& taken) {
    return ring.TakeRecordInput(
        scratch.data(), static_cast<uint32_t>(scratch.size()),
        [&](const uint8_t* packet, uint32_t length, StorTime time, uint32_t camera, int32_t task) {
            // Copies the bytes inside the callback, since the pointer may lead into the ring or
            // into `scratch`, and the next take reuses both.
            taken = {{packet, packet + length}, time, camera, task};
        });
}

TEST(RingBufferSafe, LongEntryIsCutAndTheRestSkipped) {
    CRingBufferSafe ring(4 * 1048576);
    // Must be longer than kPopCapacity for the cut to happen, while the ring has room for this
    // entry and the small one together.
    std::vector<uint8_t> big = Bytes(1572864, 3);
    std::vector<uint8_t> small = Bytes(10, 9);
    ASSERT_TRUE(ring.PushRecordInput(big.data(), static_cast<uint32_t>(big.size()), StorTime{1, 2}, 7, 3));
    ASSERT_TRUE(ring.PushRecordInput(small.data(), 10, StorTime{3, 4}, 8, 4));
    std::vector<uint8_t> scratch(kPopCapacity);
    TakenInput taken;
    ASSERT_TRUE(Take(ring, scratch, taken));
    EXPECT_EQ(taken.packet.size(), kPopCapacity);
    EXPECT_EQ(taken.camera, 7u);
    EXPECT_EQ(taken.task, 3);
    int32_t task = 0;
    // Reads the small entry's task only if the uncopied tail of the big one was skipped as well;
    // otherwise the next head would be read from the middle of its packet.
    EXPECT_TRUE(ring.PeekTaskId(task));
    EXPECT_EQ(task, 4);
    ASSERT_TRUE(Take(ring, scratch, taken));
    EXPECT_EQ(taken.packet, small);
    EXPECT_EQ(taken.camera, 8u);
    EXPECT_EQ(taken.time.usec, 4);
    EXPECT_TRUE(ring.IsEmpty());
    EXPECT_FALSE(Take(ring, scratch, taken));
}

// Entries read in place and entries wrapped round the ring's end arrive the same; a push while
// the reader holds an entry lands behind it without touching it. One entry stays queued
// throughout, so the ring never empties and its entries come round its end.
TEST(RingBufferSafe, RecordInputReadInPlaceAndAcrossTheEnd) {
    CRingBufferSafe ring(256);
    std::vector<uint8_t> scratch(kPopCapacity);
    TakenInput taken;
    std::vector<uint8_t> packet = Bytes(37, 0);
    ASSERT_TRUE(ring.PushRecordInput(packet.data(), static_cast<uint32_t>(packet.size()), StorTime{}, 1, 0));
    int joined = 0;
    for (int i = 0; i < 40; ++i) {
        // Lengths run through 37 to 41, so entries meet the ring's end at shifting places. Entry i
        // carries i as its task and its seconds, which is what round i expects to take.
        std::vector<uint8_t> next = Bytes(37 + (i + 1) % 5, static_cast<uint8_t>(i + 1));
        bool pushed = false;
        ASSERT_TRUE(ring.TakeRecordInput(
            scratch.data(), kPopCapacity,
            [&](const uint8_t* bytes, uint32_t length, StorTime time, uint32_t, int32_t task) {
                // Pushes before the copy is made below, so a push that overwrote the held entry
                // would spoil `taken`. The ring needs room for both entries at this moment.
                pushed = ring.PushRecordInput(next.data(), static_cast<uint32_t>(next.size()),
                                              StorTime{i + 1, i + 1}, 1, i + 1);
                // Being handed `scratch` means the entry was put together there; any other pointer
                // means it was read in place. The limits after the loop require both ways to
                // occur.
                joined += bytes == scratch.data() ? 1 : 0;
                taken = {{bytes, bytes + length}, time, 1, task};
            }));
        EXPECT_TRUE(pushed);
        EXPECT_EQ(taken.packet, packet);
        EXPECT_EQ(taken.task, i);
        EXPECT_EQ(taken.time.sec, i);
        packet = next;
    }
    ASSERT_TRUE(Take(ring, scratch, taken));
    EXPECT_EQ(taken.packet, packet);
    EXPECT_EQ(taken.task, 40);
    EXPECT_TRUE(ring.IsEmpty());
    EXPECT_GT(joined, 0) << "no entry came round the ring's end";
    EXPECT_LT(joined, 40);
}

// A ring its reader empties starts again at its front: every entry lies in one piece, none is
// joined across the end, however many went through.
TEST(RingBufferSafe, EmptiedRingStartsAtItsFront) {
    CRingBufferSafe ring(256);
    std::vector<uint8_t> scratch(kPopCapacity);
    for (int i = 0; i < 40; ++i) {
        std::vector<uint8_t> packet = Bytes(100, static_cast<uint8_t>(i));
        ASSERT_TRUE(
            ring.PushRecordInput(packet.data(), static_cast<uint32_t>(packet.size()), StorTime{i, 0}, 1, i));
        bool inPlace = false;
        std::vector<uint8_t> got;
        ASSERT_TRUE(
            ring.TakeRecordInput(scratch.data(), kPopCapacity,
                                 [&](const uint8_t* bytes, uint32_t length, StorTime, uint32_t, int32_t) {
                                     // Forty packets of 100 bytes pass through 256 bytes of ring,
                                     // so the positions must return to the front for this to hold
                                     // in every round.
                                     inPlace = bytes != scratch.data();
                                     got.assign(bytes, bytes + length);
                                 }));
        EXPECT_TRUE(inPlace) << "entry " << i;
        EXPECT_EQ(got, packet);
        EXPECT_TRUE(ring.IsEmpty());
    }
}

TEST(RingBufferManager, KeepsFirstRingAndEmptiesOnDeliveryOff) {
    auto* manager = new CRingBufferManager();
    auto* first = new CRingBufferSafe(64);
    auto* second = new CRingBufferSafe(64);
    manager->AddBuffer(7, first);
    // A second ring for the same camera does not replace the first, and the test gives up its own
    // hold on it with Release.
    manager->AddBuffer(7, second);
    EXPECT_EQ(manager->GetBuffer(7), first);
    second->Release();
    uint8_t byte = 1;
    ASSERT_TRUE(first->PushFrame(&byte, 1, StorTime{1, 1}, 0));
    manager->SetDelivery(true);
    EXPECT_FALSE(first->IsEmpty());
    // Switching delivery off discards what is queued; switching it on above left the queued byte
    // alone.
    manager->SetDelivery(false);
    EXPECT_TRUE(first->IsEmpty());
    EXPECT_FALSE(manager->IsDeliveryEnabled());
    first->Release();
    manager->Release();
}

TEST(MotionRecord, DropsStopOnlyAtUnflaggedEntries) {
    struct Case {
        std::vector<uint8_t> flags;
        uint32_t droppedEntries;
    } cases[] = {{{0, 1, 0}, 0}, {{1, 0}, 1}, {{1, 1, 0}, 2}};
    for (const Case& c : cases) {
        CRingBufferMotionRecord ring(1024);
        uint8_t packet[7] = {
            0x31, 0, 0, 0, 0, 0, 0,
        };
        for (uint8_t flag : c.flags) {
            ASSERT_TRUE(ring.Push(packet, 7, flag, StorTime{100, 0}));
        }
        // The entries' time, 100, is later than the limit of 50, so age alone drops nothing:
        // flagged entries at the front go anyway, up to the first unflagged one. Each counts 20
        // bytes, 7 of packet and 13 besides, so flags 1, 1, 0 give 40.
        EXPECT_EQ(ring.DropOlderThan(StorTime{50, 0}), c.droppedEntries * 20u);
    }
}

TEST(MotionRecord, DropOlderThanAndDropBytes) {
    CRingBufferMotionRecord ring(1024);
    uint8_t packet[7] = {};
    for (int32_t s = 1; s <= 4; ++s) {
        ASSERT_TRUE(ring.Push(packet, 7, 0, StorTime{s, 0}));
    }
    // Seconds 1 and 2 go, 20 bytes each; second 3 equals the limit and stays.
    EXPECT_EQ(ring.DropOlderThan(StorTime{3, 0}), 40u);
    // Asking for a single byte still removes a whole entry, second 3, which leaves second 4 for
    // the pop.
    EXPECT_EQ(ring.DropBytes(1), 20u);
    uint8_t flag = 0;
    StorTime time{};
    uint8_t out[16];
    EXPECT_EQ(ring.Pop(out, sizeof out, flag, time), 7u);
    EXPECT_EQ(time.sec, 4);
}

TEST(MotionRecord, PopCutsLongEntry) {
    CRingBufferMotionRecord ring(1024);
    std::vector<uint8_t> a = Bytes(150, 0);
    std::vector<uint8_t> b = Bytes(20, 50);
    ASSERT_TRUE(ring.Push(a.data(), 150, 1, StorTime{1, 0}));
    ASSERT_TRUE(ring.Push(b.data(), 20, 0, StorTime{2, 0}));
    uint8_t out[100];
    uint8_t flag = 0;
    StorTime time{};
    EXPECT_EQ(ring.Pop(out, 100, flag, time), 100u);
    EXPECT_EQ(flag, 1);
    // The 50 bytes cut from "a" are gone: had they stayed, this pop would begin with 100 instead
    // of 50, the first byte of "b".
    EXPECT_EQ(ring.Pop(out, 100, flag, time), 20u);
    EXPECT_EQ(time.sec, 2);
    EXPECT_EQ(out[0], 50);
    // Zero is the answer of an empty ring.
    EXPECT_EQ(ring.Pop(out, 100, flag, time), 0u);
}

}  // namespace
