// Answers to the LAN camera search: each datagram goes through the packet readers, then the whole
// input, as datagrams from up to 64 loopback hosts, reaches a running search, which lists, asks and
// reports what it found while the virtual clock runs the search to its end.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <set>

#include "app/devices/CameraLocalSearchImp.h"
#include "app/devices/ICameraLocalSearch.h"
#include "app/devices/SearchPackets.h"
#include "fuzz/FuzzSupport.h"
#include "platform/clock.h"
#include "platform/winmsg.h"
#include "tools/devicectl/LanDevice.h"

using namespace CameraSearchMan;

namespace {

// Answers cuts the input into datagrams, each of which is first parsed alone by ReadAlone and then
// sent over a real loopback socket to a search in progress. The search, its clock and the sockets
// sit in one Rig shared by all runs, so a run starts with a fresh Sink and ends by stopping the
// search and emptying queue and sockets. Within a run the order matters: start the search, wait
// for 100 percent, send the answers, then advance the clock until the search reports its finish.
constexpr uint32_t kLoopback = 0x7F000001;
constexpr int kHosts = 64;

struct Sink : ICameraLocalSearchSink {
    void OnCameraFound(int cameraId) override { found.push_back(cameraId); }
    void OnSearchPercent(int percent) override { lastPercent = percent; }
    void OnSearchFinish() override { ++finished; }
    std::vector<int> found;
    int lastPercent = -1;
    int finished = 0;
};

// Everything the search needs, made once: the clock, the search on loopback and one socket per
// answering host.
struct Rig {
    Rig() {
        options.addresses = [] { return std::vector<uint32_t>{kLoopback}; };
        options.probePort = devicectl::FreeLoopbackPort();
        // The ports must be set before the search is created from these options; Send later uses
        // probePort as its destination.
        options.groupPort = devicectl::FreeLoopbackPort();
        options.paceMs = 0;
        search = CreateCameraLocalSearch(&sink, options);
        for (int h = 0; h < kHosts; ++h) {
            // Non-blocking, so that recv in Drain returns at once when nothing is waiting.
            hosts[h] = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(kLoopback + 1 + static_cast<uint32_t>(h));
            bind(hosts[h], reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
    }
    // What the search sent the hosts (detail queries) is read and dropped.
    void Drain() {
        uint8_t buffer[2048];
        for (int fd : hosts) {
            while (recv(fd, buffer, sizeof buffer, 0) > 0) {
            }
        }
    }
    void Send(int host, const FuzzBytes& datagram) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(options.probePort);
        to.sin_addr.s_addr = htonl(kLoopback);
        sendto(hosts[host], datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

    // Members are built in this order before the constructor body runs, so clock and sink exist by
    // the time the search is created.
    zplat::VirtualClock clock{0x10000000};
    Sink sink;
    CameraLocalSearchOptions options;
    ICameraLocalSearch* search = nullptr;
    int hosts[kHosts] = {};
};

Rig& TheRig() {
    static Rig* rig = new Rig;  // lives to the process's end, with the queue it uses
    return *rig;
}

// Runs what is ready until nothing is, within a bound.
void Pump() {
    // The bound stops a handler that keeps posting new messages from holding the run forever.
    for (int round = 0; round < 50; ++round) {
        zplat::PumpPending();
        pollfd queue{zplat::QueueFd(), POLLIN, 0};
        if (poll(&queue, 1, 0) == 0) {
            return;
        }
    }
}

// One answer: host, kind (0 search reply, 1 detail reply, else the bytes as the whole datagram),
// device id, then a length and that many bytes of body.
struct Answer {
    int host = 0;
    FuzzBytes datagram;
};

std::vector<Answer> Answers(FuzzInput& in) {
    std::vector<Answer> answers;
    while (!in.Empty() && answers.size() < 256) {
        Answer a;
        a.host = in.U8() % kHosts;
        const uint8_t kind = in.U8();
        const uint32_t id = in.U32();
        // At most 1499 bytes: a length field of 65535 becomes 1035.
        const FuzzBytes body = in.Take(in.U16() % 1500);
        // A kind of 5 gives 2, so the body is sent bare and the id just read goes unused.
        if (kind % 3 == 2) {
            a.datagram = body;
        } else {
            // The header is written in place through out, so the body is appended only afterwards:
            // growing the vector earlier could move its memory and leave out pointing at the old
            // block.
            a.datagram.resize(kSearchHeaderSize);
            CPutBuffer out(a.datagram.data(), a.datagram.size());
            CameraSearchHeader header;
            header.Command = kind % 3 == 0 ? kCommandSearchReply : kCommandDetail;
            header.Source = id;
            WriteSearchHeader(header, out);
            a.datagram.insert(a.datagram.end(), body.begin(), body.end());
        }
        answers.push_back(std::move(a));
    }
    return answers;
}

void ReadAlone(const FuzzBytes& datagram) {
    CameraSearchHeader header;
    if (!ReadSearchHeader(datagram.data(), datagram.size(), header)) {
        return;
    }
    const uint8_t* body = datagram.data() + kSearchHeaderSize;
    // Relies on ReadSearchHeader refusing anything shorter than kSearchHeaderSize, as the
    // subtraction would wrap otherwise.
    const size_t length = datagram.size() - kSearchHeaderSize;
    CameraSearchReply reply;
    if (ReadSearchReply(body, length, reply)) {
        CheckDevicePassword(reply.KeyShift, reply.CheckValue, reply.Challenge, "admin");
    }
    CameraSearchDetail detail;
    if (ReadDetailReply(body, length, detail)) {
        DecodeCapabilities(detail.Capabilities, detail.Capabilities2);
    }
}

// Lays out one record in the field order Answers reads. The body must stay below 1500 bytes, or
// the modulo there would shorten it and the leftover bytes would be taken for the next record.
FuzzBytes Encode(int host, uint8_t kind, uint32_t id, const FuzzBytes& body) {
    FuzzBytes bytes{static_cast<uint8_t>(host),
                    kind,
                    static_cast<uint8_t>(id >> 24),
                    static_cast<uint8_t>(id >> 16),
                    static_cast<uint8_t>(id >> 8),
                    static_cast<uint8_t>(id),
                    static_cast<uint8_t>(body.size() >> 8),
                    static_cast<uint8_t>(body.size())};
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// The length must be at least 102, because byte 101 is written. The serial is cut to 20 bytes and
// so ends at byte 51, clear of the kind at 53.
FuzzBytes ReplyBody(const std::string& serial, uint8_t kind, size_t length) {
    FuzzBytes body(length);
    std::memcpy(body.data(), "Cam", 3);
    std::memcpy(body.data() + 32, serial.data(), std::min<size_t>(serial.size(), 20));
    body[53] = kind;
    body[100] = 0x23;
    body[101] = 0x28;
    return body;
}

FuzzBytes DetailBody(uint32_t caps, uint32_t caps2) {
    FuzzBytes body(28);
    body[0] = 0x50;
    body[1] = 2;
    body[2] = 24;
    body[7] = 64;
    for (int i = 0; i < 4; ++i) {
        // Highest byte first: 0x05B00005 fills bytes 12 to 15 with 05 B0 00 05, and caps2 fills
        // the last four bytes of the body.
        body[12 + i] = static_cast<uint8_t>(caps >> (24 - 8 * i));
        body[24 + i] = static_cast<uint8_t>(caps2 >> (24 - 8 * i));
    }
    return body;
}

}  // namespace

std::vector<FuzzBytes> MakeSeeds() {
    FuzzBytes kind1 = Encode(1, 0, 0x0A0B0C0D, ReplyBody("ZK0000ABC1DEF", 0, 104));
    // Same host and id as the search reply before it, so both records speak for one device.
    const FuzzBytes detail = Encode(1, 1, 0x0A0B0C0D, DetailBody(0x05B00005, 0x00010000));
    kind1.insert(kind1.end(), detail.begin(), detail.end());
    FuzzBytes two = Encode(2, 0, 0x01020304, ReplyBody("ZK0000GHI1JKL", 0x10, 118));
    const FuzzBytes again = Encode(3, 0, 0x01020305, ReplyBody("QQ1111ABC2DEF", 0x10, 112));
    two.insert(two.end(), again.begin(), again.end());
    return {kind1, two, Encode(4, 2, 0, {0x90, 0x01})};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const std::vector<Answer> answers = Answers(in);
    for (const Answer& a : answers) {
        ReadAlone(a.datagram);
    }
    Rig& rig = TheRig();
    if (rig.search == nullptr) {
        return 0;
    }
    // Assigned in place, since the search was given the address of this very object.
    rig.sink = Sink{};
    rig.search->Search(kSearchProbes);
    // The sweep's ticks come from its thread: wait for them, bounded.
    for (int round = 0; round < 1000 && rig.sink.lastPercent != 100; ++round) {
        Pump();
        pollfd queue{zplat::QueueFd(), POLLIN, 0};
        // Sleeps up to 10 ms for the next tick, so the 1000 rounds come to about ten seconds at
        // worst.
        poll(&queue, 1, rig.sink.lastPercent != 100 ? 10 : 0);
    }
    for (const Answer& a : answers) {
        rig.Send(a.host, a.datagram);
        // Pumping after each datagram lets the search take them one at a time instead of letting
        // them pile up in its socket.
        Pump();
    }
    // At most 80 steps of 100, so the clock moves by no more than 8000 in one run.
    for (int step = 0; step < 80 && rig.sink.finished == 0; ++step) {
        rig.clock.Advance(100);
        Pump();
        rig.Drain();
    }
    const std::set<int> unique(rig.sink.found.begin(), rig.sink.found.end());
    // A camera reported twice makes the set smaller than the list: ids 5, 5 give 1 against 2.
    if (unique.size() != rig.sink.found.size() || unique.size() > CCameraLocalSearchImp::kMostFoundDevices) {
        std::abort();
    }
    for (int id : rig.sink.found) {
        rig.search->GetCameraInfo(id);
        rig.search->CheckPassword(id, "admin");
    }
    // The rig outlives this run, so leftover messages and queries are cleared before the next
    // input.
    rig.search->Stop();
    Pump();
    rig.Drain();
    return 0;
}
