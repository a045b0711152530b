// The PTZ keyboard reader over pseudo-terminals: the test writes the keyboard's bytes on the
// master side and moves the virtual clock to make the reader's 100 ms passes.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/devices/IPelcoManage.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "platform/winmsg.h"

using namespace PelcoMan;
using Bytes = std::vector<uint8_t>;

namespace {

// Both callbacks copy their bytes into vectors, so a test can compare them after the callback has
// returned and its pointer no longer matters.
struct PelcoSink : IPelcoDataSink {
    void OnPelcoFrame(const uint8_t* data, int length) override { frames.emplace_back(data, data + length); }
    void OnPelcoData(const uint8_t* data, int length) override { chunks.emplace_back(data, data + length); }
    std::vector<Bytes> frames;
    std::vector<Bytes> chunks;
};

// The test keeps both ends open for its whole life. Its own slave descriptor therefore makes
// OpenCount 1 at rest, and 2 means the reader holds the terminal as well.
struct Pty {
    Pty() {
        openpty(&master, &slave, nullptr, nullptr, nullptr);
        path = ttyname(slave);
    }
    ~Pty() {
        close(master);
        close(slave);
    }
    // FIONREAD counts unread input bytes. A fresh terminal is in canonical mode, where bytes
    // without a line end do not count as readable, so Send relies on Open having run first.
    int Queued() const {
        int count = 0;
        ioctl(slave, FIONREAD, &count);
        return count;
    }
    // How many descriptors of this process have the terminal open.
    int OpenCount() const {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            // A descriptor may be gone by the time its link is read, such as the one used to list
            // the directory. The error overload then yields an empty path instead of throwing.
            if (std::filesystem::read_symlink(entry.path(), error) == path) {
                ++count;
            }
        }
        return count;
    }
    int master = -1;
    int slave = -1;
    std::string path;
};

class PelcoReader : public testing::Test {
protected:
    // The port numbers are bound to terminals before a test can call Open. Port 9 gets a path that
    // cannot be opened, for the failed-open case.
    void SetUp() override {
        zplat::SetCommDevice(1, m_pty1.path);
        zplat::SetCommDevice(2, m_pty2.path);
        zplat::SetCommDevice(9, "/nonexistent/tty");
        m_reader = CreatePelcoManage();
        ASSERT_NE(m_reader, nullptr);
        m_reader->Advise(&m_sink);
    }
    // The sink is a member, so it is still alive while the reader is released here. A test that
    // releases the reader itself has to put a new one in m_reader, or this check fails.
    void TearDown() override {
        EXPECT_TRUE(ReleasePelcoManage(m_reader));
        for (int port : {1, 2, 9}) {
            zplat::SetCommDevice(port, "");
        }
    }

    // The keyboard sends; returns once the reader's side has it all queued (bounded).
    void Send(Pty& pty, const Bytes& bytes) {
        const int before = pty.Queued();
        ASSERT_EQ(write(pty.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        // At most 200 waits of 10 ms, so about two seconds of real time; the virtual clock does
        // not move here.
        for (int i = 0; i < 200 && pty.Queued() < before + static_cast<int>(bytes.size()); ++i) {
            pollfd p{pty.slave, POLLIN, 0};
            poll(&p, 1, 10);
        }
        ASSERT_EQ(pty.Queued(), before + static_cast<int>(bytes.size()));
    }

    // One read pass: waits (bounded) for its raw chunk and then `frames` frames in all.
    void Pass(size_t frames) {
        // Counted before the clock moves, so that a chunk delivered by this pass is recognised as
        // new.
        const size_t chunks = m_sink.chunks.size();
        m_clock.Advance(100);
        for (int i = 0; i < 400 && (m_sink.chunks.size() == chunks || m_sink.frames.size() < frames); ++i) {
            zplat::PumpPending();
            pollfd p{zplat::QueueFd(), POLLIN, 0};
            poll(&p, 1, 5);
        }
        // A last pump delivers whatever is still queued, so a surplus frame breaks the exact count
        // below.
        zplat::PumpPending();
        ASSERT_GT(m_sink.chunks.size(), chunks);
        ASSERT_EQ(m_sink.frames.size(), frames);
    }

    zplat::VirtualClock m_clock{1000};
    Pty m_pty1;
    Pty m_pty2;
    PelcoSink m_sink;
    IPelcoManage* m_reader = nullptr;
};

// The last byte is the sum of the five bytes after 0xFF, modulo 256: 05+00+02+20+00 = 27. With
// address 01 in place of 05 the sum becomes 23, as in kFrameAsOne.
const Bytes kFrameFromFive = {0xFF, 0x05, 0x00, 0x02, 0x20, 0x00, 0x27};
const Bytes kFrameAsOne = {0xFF, 0x01, 0x00, 0x02, 0x20, 0x00, 0x23};
const Bytes kSpeed19 = {0xFF, 0x01, 0x00, 0x04, 0x13, 0x00, 0x18};

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST_F(PelcoReader, FrameArrivesWithAddressOneAndNewSum) {
    ASSERT_TRUE(m_reader->Open(1));
    EXPECT_EQ(m_reader->GetPort(), 1);
    Send(m_pty1, kFrameFromFive);
    Pass(1);
    EXPECT_EQ(m_sink.frames[0], kFrameAsOne);
    // Only the frame is rewritten; the raw chunk keeps address 5 and the sum that was sent.
    EXPECT_EQ(m_sink.chunks.back(), kFrameFromFive);
}

TEST_F(PelcoReader, FramesBackToBackAndBetweenGarbage) {
    ASSERT_TRUE(m_reader->Open(1));
    Send(m_pty1, Join({kFrameFromFive, kSpeed19, {0x00, 0x42, 0x17}, kFrameFromFive, {0x99}}));
    Pass(3);
    EXPECT_EQ(m_sink.frames[0], kFrameAsOne);
    EXPECT_EQ(m_sink.frames[1], kSpeed19);  // 0x13 is a speed here, not a flow-control stop
    EXPECT_EQ(m_sink.frames[2], kFrameAsOne);
}

TEST_F(PelcoReader, BadSumGivesNoFrameAndTheScanResumesInsideIt) {
    ASSERT_TRUE(m_reader->Open(1));
    // The corrupt frame's last bytes start a good one.
    Send(m_pty1, Join({{0xFF, 0x01, 0x00, 0x02, 0x20, 0xFF}, kSpeed19}));
    // The first seven bytes are FF 01 00 02 20 FF FF. Their sum is 0x122, so 0x22, but the seventh
    // byte is FF. That byte is also the start of kSpeed19, so a scan that skipped all seven bytes
    // would lose the good frame.
    Pass(1);
    EXPECT_EQ(m_sink.frames[0], kSpeed19);
}

TEST_F(PelcoReader, FrameSplitOverTwoPassesArrivesOnce) {
    ASSERT_TRUE(m_reader->Open(1));
    Send(m_pty1, Bytes(kFrameFromFive.begin(), kFrameFromFive.begin() + 6));
    // Six of seven bytes give no frame, yet Pass still demands a raw chunk, which proves the half
    // frame was read before the rest is sent.
    Pass(0);
    Send(m_pty1, Join({Bytes{kFrameFromFive.back()}, kSpeed19}));
    Pass(2);
    EXPECT_EQ(m_sink.frames[0], kFrameAsOne);
    EXPECT_EQ(m_sink.frames[1], kSpeed19);
    EXPECT_EQ(m_sink.chunks[1].size(), 8u);  // the raw chunk is only what was read
}

TEST_F(PelcoReader, UnadvisedSinkHearsNothing) {
    PelcoSink other;
    m_reader->Advise(&other);
    m_reader->Unadvise(&other);
    ASSERT_TRUE(m_reader->Open(1));
    Send(m_pty1, kFrameFromFive);
    // m_sink is still advised, so waiting for its frame shows that delivery has happened and makes
    // the empty `other` meaningful.
    Pass(1);
    EXPECT_TRUE(other.frames.empty());
    EXPECT_TRUE(other.chunks.empty());
}

TEST_F(PelcoReader, OpenAndCloseRules) {
    EXPECT_EQ(m_reader->GetPort(), -1);
    EXPECT_FALSE(m_reader->Open(9));
    EXPECT_EQ(m_reader->GetPort(), -1);

    ASSERT_TRUE(m_reader->Open(1));
    EXPECT_EQ(m_pty1.OpenCount(), 2);
    // A refused port number leaves the port that is already open untouched.
    EXPECT_FALSE(m_reader->Open(-1));
    EXPECT_EQ(m_reader->GetPort(), 1);

    ASSERT_TRUE(m_reader->Open(2));
    EXPECT_EQ(m_reader->GetPort(), 2);
    // Opening port 2 gave up port 1: only the test's own descriptor is left on it.
    EXPECT_EQ(m_pty1.OpenCount(), 1);
    EXPECT_EQ(m_pty2.OpenCount(), 2);
    Send(m_pty2, kSpeed19);
    Pass(1);

    EXPECT_TRUE(m_reader->Close());
    // Closing a reader that is already closed also succeeds.
    EXPECT_TRUE(m_reader->Close());
    EXPECT_EQ(m_reader->GetPort(), -1);
    EXPECT_EQ(m_pty2.OpenCount(), 1);
}

TEST_F(PelcoReader, QueuedMessagesAreFreedWhenTheReaderGoes) {
    ASSERT_TRUE(m_reader->Open(1));
    Send(m_pty1, Join({kFrameFromFive, kFrameFromFive}));
    // Pass would deliver the messages, so the steps are done by hand: one tick, then a wait until
    // the queue's descriptor is readable, without pumping again.
    m_clock.Advance(100);
    zplat::PumpPending();  // the tick: the reader wakes and posts
    pollfd p{zplat::QueueFd(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);  // posted, not yet delivered
    EXPECT_TRUE(ReleasePelcoManage(m_reader));
    m_reader = CreatePelcoManage();
    ASSERT_NE(m_reader, nullptr);
    // Pumping after the release would deliver any message still addressed to the old reader. The
    // new reader is there for TearDown to release.
    zplat::PumpPending();
}

// The reader's queued messages go with it, the thread's quit does not.
TEST_F(PelcoReader, AQuitAskedForOutlivesTheReader) {
    PostQuitMessage(7);
    EXPECT_TRUE(ReleasePelcoManage(m_reader));
    m_reader = CreatePelcoManage();
    ASSERT_NE(m_reader, nullptr);
    int code = 0;
    // The quit was posted before the release, so a release that emptied the whole queue would lose
    // it. PumpPending reports it by returning false and storing the code.
    EXPECT_FALSE(zplat::PumpPending(&code));
    EXPECT_EQ(code, 7);
}

TEST(PelcoFactory, ReleaseRefusesNull) {
    EXPECT_FALSE(ReleasePelcoManage(nullptr));
}

}  // namespace
