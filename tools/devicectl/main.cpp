// devicectl: the device layer on the command line, for tests and manual checks.
//
//   devicectl lan-device --address A --probe-port P --group-port G --id HEX --serial S --name N
//                        --kind 1|2 --port N [--caps C --caps2 C2]
//                        [--key-shift K --challenge HEX --check HEX] [--seconds N]
//       a simulated LAN camera on address A: answers search requests (group port, the request
//       group joined on A), probes and detail queries; prints "listening" once bound and runs
//       until SIGINT, SIGTERM or the seconds are over.
//   devicectl search --interface A --probe-port P --group-port G [--pace-ms N] [--password TEXT]
//                    [--methods 1|2|3] [--seconds N]
//       one LAN search from interface A (methods: 1 multicast request, 2 unicast probes; default
//       both); prints a "found" line per camera, "finished cameras=<n>" and, with a password, a
//       "check" line per camera. Exits 0 when the search finished, 1 when it could not start or
//       did not finish within the seconds (default 30).
//   devicectl pelco --device PATH [--seconds N]
//       reads a PTZ keyboard on the serial device PATH; prints "open", then "frame FF 01 .." per
//       frame and "data <n>" per chunk read; runs until SIGINT, SIGTERM or the seconds are over.
#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/devices/ICameraLocalSearch.h"
#include "app/devices/IPelcoManage.h"
#include "base/TextConv.h"
#include "platform/serial.h"
#include "platform/winmsg.h"
#include "tools/devicectl/LanDevice.h"

namespace {

using Clock = std::chrono::steady_clock;

int Usage() {
    std::fprintf(stderr,
                 "usage: devicectl lan-device --address A --probe-port P --group-port G --id HEX --serial S\n"
                 "                            --name N --kind 1|2 --port N [--caps C --caps2 C2]\n"
                 "                            [--key-shift K --challenge HEX --check HEX] [--seconds N]\n"
                 "       devicectl search --interface A --probe-port P --group-port G [--pace-ms N]\n"
                 "                        [--password TEXT] [--methods 1|2|3] [--seconds N]\n"
                 "       devicectl pelco --device PATH [--seconds N]\n");
    return 2;
}

class Arguments {
public:
    // "--name value" pairs after the mode; false for anything else.
    bool Parse(int argc, char** argv) {
        for (int i = 2; i < argc; i += 2) {
            const std::string name = argv[i];
            if (name.rfind("--", 0) != 0 || i + 1 >= argc) {
                return false;
            }
            m_values[name.substr(2)] = argv[i + 1];
        }
        return true;
    }
    bool Has(const std::string& name) const { return m_values.count(name) != 0; }
    std::string Text(const std::string& name) const {
        auto it = m_values.find(name);
        return it == m_values.end() ? std::string() : it->second;
    }
    // A number in decimal or 0x hex within [low, high]; false when absent or bad.
    bool Number(const std::string& name, unsigned long low, unsigned long high, unsigned long& out) const {
        const std::string text = Text(name);
        char* end = nullptr;
        const unsigned long value = std::strtoul(text.c_str(), &end, 0);
        if (text.empty() || *end != '\0' || text[0] == '-' || value < low || value > high) {
            std::fprintf(stderr, "devicectl: --%s wants a number from %lu to %lu\n", name.c_str(), low, high);
            return false;
        }
        out = value;
        return true;
    }
    bool Optional(const std::string& name, unsigned long low, unsigned long high, unsigned long& out) const {
        return !Has(name) || Number(name, low, high, out);
    }
    bool Address(const std::string& name, uint32_t& out) const {
        in_addr a{};
        if (inet_pton(AF_INET, Text(name).c_str(), &a) != 1) {
            std::fprintf(stderr, "devicectl: --%s wants a dotted IPv4 address\n", name.c_str());
            return false;
        }
        out = ntohl(a.s_addr);
        return true;
    }
    bool Hex(const std::string& name, uint8_t* out, size_t length) const {
        if (!devicectl::ParseHexBytes(Text(name), out, length)) {
            std::fprintf(stderr, "devicectl: --%s wants %zu hex bytes\n", name.c_str(), length);
            return false;
        }
        return true;
    }

private:
    std::map<std::string, std::string> m_values;
};

// SIGINT and SIGTERM as a readable descriptor, so that every loop here ends cleanly on them.
int SignalDescriptor() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    return signalfd(-1, &signals, SFD_CLOEXEC);
}

// Serves the message queue and `fds` until `done`, a signal or the deadline; `ready` is called
// with each readable descriptor of `fds`. False on a signal or the deadline.
template <class Ready, class Done>
bool RunLoop(Clock::time_point deadline, const std::vector<int>& fds, const Ready& ready, const Done& done) {
    const int signals = SignalDescriptor();
    bool finished = false;
    for (;;) {
        zplat::PumpPending();
        if (done()) {
            finished = true;
            break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            break;
        }
        std::vector<pollfd> polled{{signals, POLLIN, 0}, {zplat::QueueFd(), POLLIN, 0}};
        for (int fd : fds) {
            polled.push_back({fd, POLLIN, 0});
        }
        const int timer = zplat::NextTimerDelayMs();
        const long wait = timer < 0 ? left : std::min<long>(left, timer);
        if (poll(polled.data(), polled.size(), static_cast<int>(wait)) < 0) {
            continue;
        }
        if (polled[0].revents != 0) {
            break;
        }
        for (size_t i = 2; i < polled.size(); ++i) {
            if (polled[i].revents != 0) {
                ready(polled[i].fd);
            }
        }
    }
    close(signals);
    return finished;
}

// The end of the run that --seconds asks for; clears `ok` when it is bad.
Clock::time_point Deadline(const Arguments& args, unsigned long defaultSeconds, bool& ok) {
    unsigned long seconds = defaultSeconds;
    ok = ok && args.Optional("seconds", 1, 86400, seconds);
    return Clock::now() + std::chrono::seconds(seconds);
}

int LanDevice(const Arguments& args) {
    devicectl::LanDeviceConfig c;
    unsigned long probePort = 0, groupPort = 0, kind = 0, port = 0, caps = 0, caps2 = 0, keyShift = 0;
    uint8_t id[4] = {};
    bool ok = args.Address("address", c.address) && args.Number("probe-port", 1, 65535, probePort) &&
              args.Number("group-port", 1, 65535, groupPort) && args.Hex("id", id, 4) &&
              args.Number("kind", 1, 2, kind) && args.Number("port", 0, 65535, port) &&
              args.Optional("caps", 0, 0xFFFFFFFFul, caps) &&
              args.Optional("caps2", 0, 0xFFFFFFFFul, caps2) &&
              args.Optional("key-shift", 0, 255, keyShift) &&
              (!args.Has("challenge") || args.Hex("challenge", c.challenge, 8)) &&
              (!args.Has("check") || args.Hex("check", c.check, 16));
    const auto deadline = Deadline(args, 86400, ok);
    if (!ok || !args.Has("serial") || !args.Has("name")) {
        return Usage();
    }
    c.probePort = static_cast<uint16_t>(probePort);
    c.groupPort = static_cast<uint16_t>(groupPort);
    c.joinGroup = true;
    c.id = uint32_t(id[0]) << 24 | uint32_t(id[1]) << 16 | uint32_t(id[2]) << 8 | id[3];
    c.serial = args.Text("serial");
    c.name = args.Text("name");
    c.kind = static_cast<int>(kind);
    c.port = static_cast<uint16_t>(port);
    c.caps = static_cast<uint32_t>(caps);
    c.caps2 = static_cast<uint32_t>(caps2);
    c.keyShift = static_cast<uint8_t>(keyShift);
    devicectl::CLanDevice device(c);
    std::string error;
    if (!device.Open(&error)) {
        std::fprintf(stderr, "devicectl: cannot listen: %s\n", error.c_str());
        return 1;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    RunLoop(
        deadline, device.Descriptors(), [&](int) { device.Service(); }, [] { return false; });
    return 0;
}

class SearchPrinter : public CameraSearchMan::ICameraLocalSearchSink {
public:
    void OnCameraFound(int cameraId) override { found.push_back(cameraId); }
    void OnSearchPercent(int) override {}
    void OnSearchFinish() override { finished = true; }
    std::vector<int> found;
    bool finished = false;
};

std::string Flags(const CameraSearchMan::DeviceCapabilities& caps) {
    const std::pair<bool, const char*> flags[] = {
        {caps.Family31, "F31"}, {caps.Family30, "F30"}, {caps.Is3G, "3G"}, {caps.HasICR, "ICR"},
        {caps.HasD, "D"},       {caps.IsWireless, "W"}, {caps.HasT, "T"}};
    std::string text;
    for (const auto& [set, name] : flags) {
        if (set) {
            if (!text.empty())
                text += ',';
            text += name;
        }
    }
    return text.empty() ? "-" : text;
}

int Search(const Arguments& args) {
    uint32_t interfaceAddress = 0;
    unsigned long probePort = 0, groupPort = 0, pace = 50, methods = 3;
    bool ok = args.Address("interface", interfaceAddress) && args.Number("probe-port", 1, 65535, probePort) &&
              args.Number("group-port", 1, 65535, groupPort) && args.Optional("pace-ms", 0, 10000, pace) &&
              args.Optional("methods", 1, 3, methods);
    const auto deadline = Deadline(args, 30, ok);
    if (!ok) {
        return Usage();
    }
    CameraSearchMan::CameraLocalSearchOptions options;
    options.addresses = [interfaceAddress] { return std::vector<uint32_t>{interfaceAddress}; };
    options.probePort = static_cast<uint16_t>(probePort);
    options.groupPort = static_cast<uint16_t>(groupPort);
    options.paceMs = static_cast<DWORD>(pace);
    SearchPrinter printer;
    CameraSearchMan::ICameraLocalSearch* search = CameraSearchMan::CreateCameraLocalSearch(&printer, options);
    if (search == nullptr || !search->Search(static_cast<int>(methods))) {
        std::fprintf(stderr, "devicectl: the search cannot start\n");
        CameraSearchMan::ReleaseCameraLocalSearch(search);
        return 1;
    }
    size_t printed = 0;
    const auto printFound = [&] {
        for (; printed < printer.found.size(); ++printed) {
            const int id = printer.found[printed];
            const CameraSearchMan::CameraSearchInfo* info = search->GetCameraInfo(id);
            std::printf(
                "found id=%d serial=%s name=\"%s\" address=%s port=%u type=0x%x channel=%d flags=%s\n", id,
                info->Serial, WideToUtf8(info->Name).c_str(), info->Address, info->Port,
                static_cast<unsigned>(info->Caps.CameraType), info->Caps.Channel, Flags(info->Caps).c_str());
        }
        std::fflush(stdout);
        return printer.finished;
    };
    const bool finished = RunLoop(
        deadline, {}, [](int) {}, printFound);
    if (finished) {
        std::printf("finished cameras=%zu\n", printer.found.size());
        if (args.Has("password")) {
            const std::string password = args.Text("password");
            for (int id : printer.found) {
                const char* verdict = !search->HasPassword(id)                      ? "none"
                                      : search->CheckPassword(id, password.c_str()) ? "ok"
                                                                                    : "wrong";
                std::printf("check id=%d password=%s\n", id, verdict);
            }
        }
    } else {
        std::fprintf(stderr, "devicectl: the search did not finish\n");
    }
    CameraSearchMan::ReleaseCameraLocalSearch(search);
    return finished ? 0 : 1;
}

class PelcoPrinter : public PelcoMan::IPelcoDataSink {
public:
    void OnPelcoFrame(const uint8_t* data, int length) override {
        std::string line = "frame";
        char hex[4];
        for (int i = 0; i < length; ++i) {
            std::snprintf(hex, sizeof hex, " %02X", data[i]);
            line += hex;
        }
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    void OnPelcoData(const uint8_t*, int length) override {
        std::printf("data %d\n", length);
        std::fflush(stdout);
    }
};

int Pelco(const Arguments& args) {
    bool ok = true;
    const auto deadline = Deadline(args, 86400, ok);
    if (!ok || args.Text("device").empty()) {
        return Usage();
    }
    constexpr int kPort = 1;
    zplat::SetCommDevice(kPort, args.Text("device"));
    PelcoPrinter printer;
    PelcoMan::IPelcoManage* reader = PelcoMan::CreatePelcoManage();
    if (reader == nullptr || !reader->Open(kPort)) {
        std::fprintf(stderr, "devicectl: cannot open %s\n", args.Text("device").c_str());
        PelcoMan::ReleasePelcoManage(reader);
        return 1;
    }
    reader->Advise(&printer);
    std::printf("open\n");
    std::fflush(stdout);
    RunLoop(
        deadline, {}, [](int) {}, [] { return false; });
    reader->Unadvise(&printer);
    PelcoMan::ReleasePelcoManage(reader);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (argc < 2 || !args.Parse(argc, argv)) {
        return Usage();
    }
    const std::string mode = argv[1];
    if (mode == "lan-device") {
        return LanDevice(args);
    }
    if (mode == "search") {
        return Search(args);
    }
    if (mode == "pelco") {
        return Pelco(args);
    }
    return Usage();
}
