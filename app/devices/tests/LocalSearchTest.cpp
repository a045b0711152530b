// The LAN search on the virtual clock against simulated devices on loopback: the search's own
// interface is 127.0.0.1, the devices sit on 127.0.0.2 and up and answer the unicast probes.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/devices/CameraLocalSearchImp.h"
#include "app/devices/ICameraLocalSearch.h"
#include "app/devices/SearchPackets.h"
#include "platform/clock.h"
#include "platform/winmsg.h"
#include "platform/winsock.h"
#include "serverconn/CameraSerial.h"
#include "tools/devicectl/LanDevice.h"

using namespace CameraSearchMan;

namespace {

constexpr uint32_t kLoopback = 0x7F000001;

// Keeps the ids in the order reported, each with its tick at the same index of foundAt. Ticks are
// read from GetTickCount, so under the fixture they are virtual time.
struct RecordingSink : ICameraLocalSearchSink {
    void OnCameraFound(int cameraId) override {
        found.push_back(cameraId);
        foundAt.push_back(GetTickCount());
    }
    void OnSearchPercent(int percent) override { lastPercent = percent; }
    void OnSearchFinish() override {
        ++finished;
        finishedAt = GetTickCount();
    }
    std::vector<int> found;
    std::vector<uint32_t> foundAt;
    int lastPercent = -1;
    int finished = 0;
    uint32_t finishedAt = 0;
};

class LocalSearch : public testing::Test {
protected:
    // This start lies far from the 32-bit wrap; TickWrapDuringASearch begins again close to it.
    void SetUp() override { Begin(0x10000000); }
    void TearDown() override {
        // A test that releases the search itself must set m_search to null, or it would be
        // released twice.
        if (m_search) {
            EXPECT_TRUE(ReleaseCameraLocalSearch(m_search));
        }
    }

    void Begin(uint64_t startTick) {
        // The clock comes before the search, so the search lives entirely in virtual time. The
        // ports are chosen here as well, which is why devices can only be added after Begin.
        m_clock = std::make_unique<zplat::VirtualClock>(startTick);
        m_probePort = devicectl::FreeLoopbackPort();
        m_groupPort = devicectl::FreeLoopbackPort();
        CameraLocalSearchOptions options;
        options.addresses = [] { return std::vector<uint32_t>{kLoopback}; };
        options.probePort = m_probePort;
        options.groupPort = m_groupPort;
        // No pauses between hosts: the sweep runs on a real thread, and waiting there would only
        // slow the tests.
        options.paceMs = 0;
        m_search = CreateCameraLocalSearch(&m_sink, options);
        ASSERT_NE(m_search, nullptr);
    }

    devicectl::CLanDevice& AddDevice(int host, uint32_t id, const std::string& serial, int kind,
                                     bool answerDetail = true, int repeat = 1) {
        devicectl::LanDeviceConfig config;
        config.address = (kLoopback & 0xFFFFFF00u) | static_cast<uint32_t>(host);
        config.probePort = m_probePort;
        config.groupPort = m_groupPort;
        config.id = id;
        config.serial = serial;
        config.name = "Cam " + std::to_string(host);
        config.kind = kind;
        config.port = static_cast<uint16_t>(9000 + host);
        // Bits 0 and 2 make this Family30, and bit 16 of caps2 then sets HasT.
        // Kind1IsDetailedThenReported checks the decoded values.
        config.caps = 0x05B00005;
        config.caps2 = 0x00010000;
        config.answerDetail = answerDetail;
        config.repeat = repeat;
        m_devices.push_back(std::make_unique<devicectl::CLanDevice>(config));
        std::string error;
        // EXPECT rather than ASSERT, which can only be used in a function returning void.
        EXPECT_TRUE(m_devices.back()->Open(&error)) << error;
        return *m_devices.back();
    }

    // Serves the devices and the message queue until neither has anything left for a moment.
    void Settle() {
        // A device's answer can cause a message and a message can cause a new datagram, so both
        // sides are served in turn. The round limit turns an endless exchange into a test failure.
        for (int round = 0; round < 2000; ++round) {
            int handled = 0;
            for (auto& device : m_devices) {
                handled += device->Service();
            }
            zplat::PumpPending();
            std::vector<pollfd> fds{{zplat::QueueFd(), POLLIN, 0}};
            for (auto& device : m_devices) {
                for (int fd : device->Descriptors()) {
                    fds.push_back({fd, POLLIN, 0});
                }
            }
            // Quiet means that no device handled anything in this round and no descriptor became
            // readable for 10 ms of real time. Virtual time stands still meanwhile, so Settle by
            // itself brings no timeout nearer.
            if (poll(fds.data(), fds.size(), 10) == 0 && handled == 0) {
                return;
            }
        }
        ADD_FAILURE() << "the search never settled";
    }

    // Starts a search and waits (in real time, bounded) for the sweep's last tick.
    void StartSearch(int kind) {
        // Reset, or the 100 left by an earlier search would end the wait below at once.
        m_sink.lastPercent = -1;
        ASSERT_TRUE(m_search->Search(kind));
        m_started = GetTickCount();
        // The ticks come from a thread in real time, so one quiet moment does not prove that the
        // sweep is over; only the 100 of the closing tick does.
        for (int round = 0; round < 500 && m_sink.lastPercent != 100; ++round) {
            Settle();
        }
        ASSERT_EQ(m_sink.lastPercent, 100);
        // The sweep must cost no virtual time, since the tests measure their delays from
        // m_started.
        EXPECT_EQ(GetTickCount(), m_started);
    }

    // Moves virtual time in 100 ms steps until the search ends or `limitMs` passed.
    void RunUntilFinished(uint32_t limitMs) {
        // A finish count left from an earlier search would stop this before the first step, so a
        // test that searches twice clears it in between. Settling after each step lets devices
        // answer before the next one, and makes 100 ms the resolution of the recorded times.
        for (uint32_t t = 0; t < limitMs && m_sink.finished == 0; t += 100) {
            m_clock->Advance(100);
            Settle();
        }
    }

    // Unsigned subtraction stays right across the tick wrap: started at 0xFFFFFD43 and found at
    // tick 399 gives 1100. An index without a report throws.
    uint32_t FoundAfter(size_t index) const { return m_sink.foundAt.at(index) - m_started; }

    // Declared first and so destroyed last: the sink and the devices go while the virtual clock is
    // still in place.
    std::unique_ptr<zplat::VirtualClock> m_clock;
    RecordingSink m_sink;
    ICameraLocalSearch* m_search = nullptr;
    std::vector<std::unique_ptr<devicectl::CLanDevice>> m_devices;
    uint16_t m_probePort = 0;
    uint16_t m_groupPort = 0;
    uint32_t m_started = 0;
};

// Thirteen characters each. kSerialA2 differs from kSerialA in its first six and in the tenth, so
// those do not enter the camera id.
const std::string kSerialA = "ZK0000ABC1DEF";
const std::string kSerialB = "ZK0000GHI1JKL";
const std::string kSerialA2 = "QQ1111ABC2DEF";  // the same camera id as kSerialA

TEST_F(LocalSearch, Kind2IsReportedAboutOneSecondAfterFirstSightWithoutDetailQuery) {
    devicectl::CLanDevice& device = AddDevice(2, 0x01020304, kSerialA, 2);
    StartSearch(kSearchProbes);
    RunUntilFinished(3000);
    ASSERT_EQ(m_sink.found.size(), 1u);
    // Time moves in steps of 100 ms, so the earliest report that passes is at 1100.
    EXPECT_GT(FoundAfter(0), 1000u);
    EXPECT_LE(FoundAfter(0), 1500u);
    EXPECT_EQ(device.DetailQueries(), 0);
    EXPECT_EQ(m_sink.finished, 1);
    // The finish comes one step after the only pending device was reported.
    EXPECT_EQ(m_sink.finishedAt - m_sink.foundAt[0], 100u);
    EXPECT_FALSE(m_search->IsSearching());

    const int id = static_cast<int>(ServerConn::CameraSerialToID(kSerialA));
    ASSERT_EQ(m_sink.found[0], id);
    const CameraSearchInfo* info = m_search->GetCameraInfo(id);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Kind, 2);
    EXPECT_STREQ(info->Serial, kSerialA.c_str());
    EXPECT_STREQ(info->Name, L"Cam 2");
    EXPECT_STREQ(info->Address, "127.0.0.2");
    EXPECT_EQ(info->Port, 9002);
    // The device has capability bits configured, but they travel in the detail reply, which is not
    // requested for this kind.
    EXPECT_EQ(info->Caps.CameraType, 0);
    EXPECT_EQ(m_search->GetCameraInfo(id + 1), nullptr);
}

TEST_F(LocalSearch, Kind1IsDetailedThenReported) {
    devicectl::CLanDevice& device = AddDevice(3, 0x0A0B0C0D, kSerialA, 1);
    StartSearch(kSearchProbes);
    RunUntilFinished(3000);
    ASSERT_EQ(m_sink.found.size(), 1u);
    EXPECT_LE(FoundAfter(0), 1500u);
    EXPECT_GE(device.DetailQueries(), 1);
    const CameraSearchInfo* info = m_search->GetCameraInfo(m_sink.found[0]);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Kind, 1);
    // From caps 0x05B00005: the top byte 5 gives 0x00500000, bits 19 to 23 give 0x16, and Family30
    // adds 0x40000000. In a family the channel is always 0.
    EXPECT_EQ(static_cast<uint32_t>(info->Caps.CameraType), 0x40500016u);
    EXPECT_EQ(info->Caps.Channel, 0);
    EXPECT_TRUE(info->Caps.Family30);
    EXPECT_TRUE(info->Caps.HasT);
    EXPECT_FALSE(info->Caps.Family31);
}

TEST_F(LocalSearch, DeviceWithoutDetailAnswerIsReportedAtFiveSeconds) {
    devicectl::CLanDevice& device = AddDevice(4, 0x11223344, kSerialA, 1, false);
    StartSearch(kSearchProbes);
    RunUntilFinished(8000);
    ASSERT_EQ(m_sink.found.size(), 1u);
    // The search gives up on the details after five seconds and reports the device with default
    // capabilities instead of dropping it.
    EXPECT_GT(FoundAfter(0), 5000u);
    EXPECT_LE(FoundAfter(0), 5500u);
    // Five seconds at 500 ms make about ten queries; nine leaves room for one at the edge.
    EXPECT_GE(device.DetailQueries(), 9);  // asked again every 500 ms
    const CameraSearchInfo* info = m_search->GetCameraInfo(m_sink.found[0]);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Caps.CameraType, 0);
    EXPECT_FALSE(info->Caps.Family30);
}

TEST_F(LocalSearch, DeviceAnsweringTwiceIsFoundOnce) {
    // The last argument makes the device send its answer twice.
    AddDevice(5, 0x55667788, kSerialA, 1, true, 2);
    StartSearch(kSearchProbes);
    RunUntilFinished(3000);
    EXPECT_EQ(m_sink.found.size(), 1u);
    EXPECT_EQ(m_sink.finished, 1);
}

TEST_F(LocalSearch, FirstDeviceOfACameraWins) {
    // Both serials give the same camera id. The first to be reported wins, not the first in the
    // sweep: host 6 waits for details that never come, while host 7 is of kind 2 and is ready
    // after about a second.
    AddDevice(6, 0x00000006, kSerialA2, 1, false);  // reported only after five seconds
    AddDevice(7, 0x00000007, kSerialA, 2);
    StartSearch(kSearchProbes);
    RunUntilFinished(8000);
    ASSERT_EQ(m_sink.found.size(), 1u);
    const CameraSearchInfo* info = m_search->GetCameraInfo(m_sink.found[0]);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->Serial, kSerialA.c_str());
    EXPECT_EQ(m_sink.finished, 1);
}

TEST_F(LocalSearch, ShortSerialIsNeverReported) {
    // Twelve characters, one fewer than a full serial. The search still has to finish although its
    // only device is unusable.
    AddDevice(8, 0x08080808, "ZK0000ABC1DE", 2);
    StartSearch(kSearchProbes);
    RunUntilFinished(3000);
    EXPECT_TRUE(m_sink.found.empty());
    EXPECT_EQ(m_sink.finished, 1);
}

TEST_F(LocalSearch, DeviceIdZeroIsDropped) {
    // Serial and kind are the ones that get reported in other tests, so only the id 0 can be the
    // reason for the drop.
    AddDevice(9, 0, kSerialA, 2);
    StartSearch(kSearchProbes);
    RunUntilFinished(3000);
    EXPECT_TRUE(m_sink.found.empty());
}

// A search reply of a kind-2 device (no detail query), sent from `address` to the search's probe
// socket. The serial's id digits hold `n`, so every n names another camera.
void SendForgedReply(uint32_t address, uint16_t port, uint32_t id, uint32_t n) {
    // The shortest body ReadSearchReply accepts, 120 bytes with the header. What is not set below
    // stays zero, including the name, the port and the check value.
    uint8_t datagram[kSearchHeaderSize + kSearchReplyMinSize] = {};
    CPutBuffer out(datagram, sizeof datagram);
    CameraSearchHeader header;
    header.Command = kCommandSearchReply;
    header.Source = id;
    WriteSearchHeader(header, out);
    uint8_t* body = datagram + kSearchHeaderSize;
    std::string serial = "ZK0000000000000";
    const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Writes n in base 36, lowest digit at position 11; position 9 is skipped because it is not
    // part of the id. n = 37 puts '1' at positions 10 and 11. Four digits tell 1679616 cameras
    // apart.
    for (int position : {11, 10, 8, 7}) {
        serial[static_cast<size_t>(position)] = digits[n % 36];
        n /= 36;
    }
    std::memcpy(body + 32, serial.data(), 13);
    // The kind byte, with the bit IsKind2 tests.
    body[53] = 0x10;
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in self{};
    self.sin_family = AF_INET;
    // Bound to the pretended device's address, because the search identifies the answering host by
    // the sender. The port is left to the system.
    self.sin_addr.s_addr = htonl(address);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(kLoopback);
    EXPECT_EQ(sendto(fd, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(sizeof datagram));
    close(fd);
}

// Forged answers under ever new ids: one device per answering address, and no more devices than
// the bound however many addresses answer.
TEST_F(LocalSearch, FloodOfAnswersIsBounded) {
    StartSearch(kSearchProbes);
    constexpr uint32_t kOneHost = 3000;
    const uint32_t manyHosts = static_cast<uint32_t>(CCameraLocalSearchImp::kMostFoundDevices) + 200;
    for (uint32_t n = 0; n < kOneHost + manyHosts; ++n) {
        const uint32_t from = n < kOneHost ? kLoopback + 1 : 0x7F010000u + (n - kOneHost);
        // Starting at 0x1000 keeps the id away from 0, which would be dropped for another reason.
        SendForgedReply(from, m_probePort, 0x1000 + n, n);
        if (n % 100 == 99) {
            Settle();  // within what the socket's buffer holds
        }
    }
    Settle();
    RunUntilFinished(3000);
    EXPECT_EQ(m_sink.finished, 1);
    ASSERT_EQ(m_sink.found.size(), CCameraLocalSearchImp::kMostFoundDevices);
    const CameraSearchInfo* first = m_search->GetCameraInfo(m_sink.found[0]);
    ASSERT_NE(first, nullptr);
    // The earliest host keeps its place: neither its own later ids nor the many other hosts push
    // it out.
    EXPECT_STREQ(first->Address, "127.0.0.2");
}

TEST_F(LocalSearch, FinishesOneHundredMillisecondsAfterTheLastTick) {
    StartSearch(kSearchProbes);
    // No device is pending, so only the fixed delay counts: still searching at 99 ms, finished at
    // exactly 100. Afterwards the percentage is back at 0.
    m_clock->Advance(99);
    Settle();
    EXPECT_EQ(m_sink.finished, 0);
    EXPECT_TRUE(m_search->IsSearching());
    m_clock->Advance(1);
    Settle();
    EXPECT_EQ(m_sink.finished, 1);
    EXPECT_EQ(m_search->GetPercent(), 0);
}

TEST_F(LocalSearch, NewSearchReportsAgainAndInfoRecordIsReused) {
    AddDevice(10, 0x0000000A, kSerialA, 2);
    AddDevice(11, 0x0000000B, kSerialB, 2);
    StartSearch(kSearchProbes);
    RunUntilFinished(3000);
    ASSERT_EQ(m_sink.found.size(), 2u);
    const CameraSearchInfo* first = m_search->GetCameraInfo(m_sink.found[0]);
    const CameraSearchInfo* second = m_search->GetCameraInfo(m_sink.found[1]);
    // Both calls return the same record, which the second one overwrote. That is why `first` now
    // shows kSerialB, and why a caller must copy what it wants to keep.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first->Serial, kSerialB.c_str());

    // Needed for RunUntilFinished to run at all. The list of found ids is not cleared, so two
    // cameras reported twice make four.
    m_sink.finished = 0;
    StartSearch(kSearchProbes);
    RunUntilFinished(3000);
    EXPECT_EQ(m_sink.found.size(), 4u);
    EXPECT_EQ(m_sink.finished, 1);
}

TEST_F(LocalSearch, StopDropsPendingDevicesAndLateTicks) {
    AddDevice(12, 0x0000000C, kSerialA, 2);
    StartSearch(kSearchProbes);
    // The sweep is complete and the device has been served by now, but its report is due only
    // after a second. Since no finish comes, the loop below runs its full 3000 ms and would catch
    // a late one.
    m_search->Stop();
    EXPECT_FALSE(m_search->IsSearching());
    RunUntilFinished(3000);
    EXPECT_TRUE(m_sink.found.empty());
    EXPECT_EQ(m_sink.finished, 0);
}

TEST_F(LocalSearch, PasswordIsCheckedAgainstWhatTheDeviceAnnounced) {
    // Built by hand because AddDevice takes no key shift, challenge or check value.
    devicectl::LanDeviceConfig config;
    config.address = 0x7F00000D;
    config.probePort = m_probePort;
    config.id = 0x0D0D0D0D;
    config.serial = kSerialA;
    config.kind = 2;
    config.keyShift = 1;
    ASSERT_TRUE(devicectl::ParseHexBytes("0102030405060708", config.challenge, 8));
    ASSERT_TRUE(devicectl::ParseHexBytes("b74aba4a8c408ad1cead373db80eabf8", config.check, 16));
    m_devices.push_back(std::make_unique<devicectl::CLanDevice>(config));
    ASSERT_TRUE(m_devices.back()->Open());
    AddDevice(14, 0x0E0E0E0E, kSerialB, 2);  // no password
    StartSearch(kSearchProbes);
    RunUntilFinished(3000);
    const int a = static_cast<int>(ServerConn::CameraSerialToID(kSerialA));
    const int b = static_cast<int>(ServerConn::CameraSerialToID(kSerialB));
    EXPECT_TRUE(m_search->HasPassword(a));
    EXPECT_TRUE(m_search->CheckPassword(a, "admin"));
    // Differs from the right password in the last letter only.
    EXPECT_FALSE(m_search->CheckPassword(a, "admim"));
    EXPECT_FALSE(m_search->HasPassword(b));
    EXPECT_TRUE(m_search->CheckPassword(b, "whatever"));
    // For an id that was not found both answers are false, unlike a found device without a
    // password, which accepts whatever is given.
    EXPECT_FALSE(m_search->HasPassword(12345));
    EXPECT_FALSE(m_search->CheckPassword(12345, "admin"));
}

TEST_F(LocalSearch, TickWrapDuringASearch) {
    // The old search goes before its clock, and the old clock before Begin makes the next. Without
    // the reset, Begin would build the new clock while the old one still existed.
    ReleaseCameraLocalSearch(m_search);
    m_search = nullptr;
    m_clock.reset();
    // The tick count wraps 701 ms after this start, before the report that is due after more than
    // 1000 ms. A plain comparison of ticks would then fire too early or not at all.
    Begin(0xFFFFFFFFull - 700);
    AddDevice(15, 0x0F0F0F0F, kSerialA, 2);
    StartSearch(kSearchProbes);
    RunUntilFinished(3000);
    ASSERT_EQ(m_sink.found.size(), 1u);
    EXPECT_GT(FoundAfter(0), 1000u);
    EXPECT_LE(FoundAfter(0), 1500u);
    EXPECT_EQ(m_sink.finished, 1);
}

TEST(LocalSearchSetup, WithoutAnyAddressTheSearchCannotStart) {
    struct : ICameraLocalSearchSink {
        void OnCameraFound(int) override {}
        void OnSearchPercent(int) override {}
        void OnSearchFinish() override {}
    } sink;
    CameraLocalSearchOptions options;
    // An address of 0 is no usable interface. Creating the search still works; it is Search that
    // fails, and the object must be released all the same.
    options.addresses = [] { return std::vector<uint32_t>{0}; };
    ICameraLocalSearch* search = CreateCameraLocalSearch(&sink, options);
    ASSERT_NE(search, nullptr);
    EXPECT_FALSE(search->Search(kSearchProbes));
    EXPECT_FALSE(search->IsSearching());
    EXPECT_TRUE(ReleaseCameraLocalSearch(search));
    EXPECT_FALSE(ReleaseCameraLocalSearch(nullptr));
}

// Multicast and broadcast leave the host: only on request, never in CI.
TEST(LocalSearchMulticast, FindsADeviceThroughTheGroup) {
    const char* enabled = std::getenv("OPTIVRA_MULTICAST_TESTS");
    if (enabled == nullptr || std::string(enabled) != "1") {
        GTEST_SKIP() << "set OPTIVRA_MULTICAST_TESTS=1 to send multicast";
    }
    const std::vector<uint32_t> addresses = zplat::LocalIPv4Addresses();
    ASSERT_FALSE(addresses.empty());
    RecordingSink sink;
    CameraLocalSearchOptions options;
    options.addresses = [addresses] { return std::vector<uint32_t>{addresses[0]}; };
    options.probePort = devicectl::FreeLoopbackPort();
    options.groupPort = devicectl::FreeLoopbackPort();
    options.paceMs = 0;
    devicectl::LanDeviceConfig config;
    config.address = addresses[0];
    // This differs from options.probePort, so the unicast probes miss the device and only the
    // multicast request can find it.
    config.probePort = devicectl::FreeLoopbackPort();  // the device hears the group only
    config.groupPort = options.groupPort;
    config.joinGroup = true;
    config.id = 0x31323334;
    config.serial = kSerialA;
    config.kind = 1;
    config.caps = 0x05B00004;
    devicectl::CLanDevice device(config);
    std::string error;
    ASSERT_TRUE(device.Open(&error)) << error;
    ICameraLocalSearch* search = CreateCameraLocalSearch(&sink, options);
    ASSERT_TRUE(search->Search(kSearchMulticast | kSearchProbes));
    // Real time here: bounded by the search's own end.
    for (int round = 0; round < 800 && sink.finished == 0; ++round) {
        device.Service();
        zplat::PumpPending();
        std::vector<pollfd> fds{{zplat::QueueFd(), POLLIN, 0}};
        for (int fd : device.Descriptors()) {
            fds.push_back({fd, POLLIN, 0});
        }
        // Sleeps until a descriptor is ready or the next timer is due. The lower limit of 1 avoids
        // a busy loop at 0 and a negative timeout, which poll takes as no limit.
        poll(fds.data(), fds.size(), std::max(1, zplat::NextTimerDelayMs()));
    }
    EXPECT_EQ(sink.finished, 1);
    ASSERT_EQ(sink.found.size(), 1u);
    EXPECT_GE(device.Requests(), 1);
    ReleaseCameraLocalSearch(search);
}

// The model may let go of the search from inside its callbacks.
TEST_F(LocalSearch, SinkMayCloseOrReleaseTheSearchFromItsCallbacks) {
    struct ClosingSink : RecordingSink {
        void OnSearchFinish() override {
            RecordingSink::OnSearchFinish();
            // Closes the search while it is still inside its own callback; it must not touch what
            // Close took away once this returns.
            search->Close();
        }
        ICameraLocalSearch* search = nullptr;
    };
    struct ReleasingSink : RecordingSink {
        void OnCameraFound(int cameraId) override {
            RecordingSink::OnCameraFound(cameraId);
            // Goes further than Close: the search that is calling is released in the middle of its
            // reports. Clearing the pointer ends the test's loop and prevents a second release.
            EXPECT_TRUE(ReleaseCameraLocalSearch(search));
            search = nullptr;
        }
        ICameraLocalSearch* search = nullptr;
    };
    AddDevice(16, 0x10101010, kSerialA, 2);
    AddDevice(17, 0x11111111, kSerialB, 2);
    ClosingSink closing;
    CameraLocalSearchOptions options;
    options.addresses = [] { return std::vector<uint32_t>{kLoopback}; };
    options.probePort = m_probePort;
    options.groupPort = m_groupPort;
    options.paceMs = 0;
    // The fixture's search reports to m_sink and uses the same ports, so it makes room for the
    // ones created here.
    ReleaseCameraLocalSearch(m_search);
    m_search = nullptr;
    // The sink has to exist before the search, so its pointer to the search is filled in
    // afterwards.
    closing.search = CreateCameraLocalSearch(&closing, options);
    ASSERT_TRUE(closing.search->Search(kSearchProbes));
    // StartSearch and RunUntilFinished watch m_sink, so this test steps the clock itself, for at
    // most four virtual seconds.
    for (int step = 0; step < 40 && closing.finished == 0; ++step) {
        m_clock->Advance(100);
        Settle();
    }
    EXPECT_EQ(closing.finished, 1);
    EXPECT_EQ(closing.found.size(), 2u);
    // A closed search still has to be released, and the release still reports success.
    EXPECT_TRUE(ReleaseCameraLocalSearch(closing.search));

    ReleasingSink releasing;
    releasing.search = CreateCameraLocalSearch(&releasing, options);
    ASSERT_TRUE(releasing.search->Search(kSearchProbes));
    for (int step = 0; step < 40 && releasing.search != nullptr; ++step) {
        m_clock->Advance(100);
        Settle();
    }
    EXPECT_EQ(releasing.search, nullptr);
    EXPECT_EQ(releasing.found.size(), 1u);  // the second report never reached a released search
}

}  // namespace
