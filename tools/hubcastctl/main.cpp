// hubcastctl: one side of the platform-event protocol, for tests and manual checks.
//
//   hubcastctl server --port P [--serials a,b,c]
//       listens and publishes the serials; prints one line per state change, login, logout and
//       event; runs until SIGINT or SIGTERM.
//   hubcastctl client --host H --port P --event SERIAL:KIND [--name N] [--timeout-ms T]
//       logs in, waits until the server has published SERIAL, reports event KIND for it and exits
//       0; exits 1 when that has not happened within T ms (default 15000).
#include <arpa/inet.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platevent/Hubcast.h"
#include "platform/winmsg.h"

namespace {

// The result becomes the exit status: 2 for a command line that cannot be used, apart from the 1
// of a run that failed.
int Usage() {
    std::fprintf(
        stderr,
        "usage: hubcastctl server --port P [--serials a,b,c]\n"
        "       hubcastctl client --host H --port P --event SERIAL:KIND [--name N] [--timeout-ms T]\n");
    return 2;
}

// Port 0, an empty host and an empty event serial mean "not given"; Parse refuses them where the
// mode needs them.
struct Options {
    std::string mode;
    std::string host;
    int port = 0;
    std::vector<std::string> serials;
    std::string eventSerial;
    int eventKind = 0;
    std::string name = "hubcastctl";
    int timeoutMs = 15000;
};

// Empty parts are dropped: "a,,b," gives a and b, and an empty text gives no parts.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    // After a trailing separator `start` equals the size, which find and substr still accept; the
    // part is then empty and the loop breaks.
    while (start <= text.size()) {
        const size_t end = text.find(separator, start);
        const std::string part =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!part.empty()) {
            parts.push_back(part);
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return parts;
}

// Takes a decimal number only if it fills the whole text and lies within low..high; `out` keeps
// its old value otherwise. An empty text is refused by the first test, since strtol would leave
// `end` on its terminator and read it as 0.
bool ParseInt(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < low || value > high) {
        return false;
    }
    out = int(value);
    return true;
}

bool Parse(int argc, char** argv, Options& o) {
    if (argc < 2) {
        return false;
    }
    o.mode = argv[1];
    // Options come in pairs of key and value after the mode. A last key without a value is not
    // visited here; the parity test below catches it.
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--port") {
            if (!ParseInt(value, 1, 65535, o.port)) {
                return false;
            }
        } else if (key == "--host") {
            o.host = value;
        } else if (key == "--serials") {
            o.serials = Split(value, ',');
        } else if (key == "--name") {
            o.name = value;
        } else if (key == "--timeout-ms") {
            if (!ParseInt(value, 1, 3600000, o.timeoutMs)) {
                return false;
            }
        } else if (key == "--event") {
            const std::string event = value;
            // The last colon separates the kind, so a serial may itself contain colons: "A:B:5"
            // gives serial "A:B" and kind 5. A colon in first place would leave the serial empty
            // and is refused.
            const size_t colon = event.rfind(':');
            if (colon == std::string::npos || colon == 0 ||
                !ParseInt(event.c_str() + colon + 1, -2147483647, 2147483647, o.eventKind)) {
                return false;
            }
            o.eventSerial = event.substr(0, colon);
        } else {
            return false;
        }
    }
    // Program name, mode and whole pairs make an even count. "hubcastctl server --port" has 3 and
    // is refused.
    if (argc % 2 != 0 || o.port == 0) {
        return false;
    }
    // Only the client needs a host and an event. The server accepts those options too but does not
    // use them.
    if (o.mode == "client") {
        return !o.host.empty() && !o.eventSerial.empty();
    }
    return o.mode == "server";
}

// The attribute lets the compiler check the arguments against the format, as it does for printf.
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    // Output to a pipe is buffered in blocks; without the flush a test waiting for a line would
    // not see it until much later.
    std::fflush(stdout);
}

std::string IpText(uint32_t ip) {
    in_addr a{htonl(ip)};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof(text));
    return text;
}

int OnServerState(PlatEventCallback, void*, int, int state) {
    Say("state %d\n", state);
    return 0;
}

int OnLogin(PlatEventCallback, void*, int, int clientId, uint32_t ip, int port, const char* name) {
    Say("login %d %s:%d %s\n", clientId, IpText(ip).c_str(), port, name);
    return 0;
}

int OnLogout(PlatEventCallback, void*, int, int clientId) {
    Say("logout %d\n", clientId);
    return 0;
}

int OnEvent(PlatEventCallback, void*, int, int clientId, int code, const char* serial, const char* text) {
    Say("event %d %d %s %s\n", clientId, code, serial, text);
    return 0;
}

// Shared by RunClient and its callbacks: OnAddSerial sets `published` when the wanted serial
// arrives, and the condition given to Pump reads it.
struct ClientProgress {
    std::string serial;
    bool published = false;
};

int OnClientState(PlatEventCallback, void*, int, int handle, int state) {
    Say("session %d state %d\n", handle, state);
    return 0;
}

int OnAddSerial(PlatEventCallback, void* context, int, int handle, const char* serial, const char* text) {
    Say("serial %d %s %s\n", handle, serial, text);
    auto* progress = static_cast<ClientProgress*>(context);
    // Once true it stays true, so serials that arrive after the wanted one do not reset it.
    // OnDelSerial does not touch it either.
    progress->published = progress->published || progress->serial == serial;
    return 0;
}

int OnDelSerial(PlatEventCallback, void*, int, int handle, const char* serial) {
    Say("removed %d %s\n", handle, serial);
    return 0;
}

// Registration takes one common function type for all handlers. The cast removes the compiler's
// check, so each handler's parameters must match the event constant it is registered with.
template <typename Fn>
PlatEventCallback Cb(Fn fn) {
    return reinterpret_cast<PlatEventCallback>(fn);
}

// Dispatches the thread's messages until done() holds, a stop signal arrives or the time runs out;
// false unless done() held.
bool Pump(int signalFd, int timeoutMs, bool (*done)(void*), void* context) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Messages are dispatched before the condition is tested, so what the callbacks have just
        // changed counts even when the time has run out.
        zplat::PumpPending();
        if (done && done(context)) {
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        int wait = int(left.count());
        const int timer = zplat::NextTimerDelayMs();
        // Sleeps no longer than the next timer: with 15000 ms left and a timer due in 200, poll
        // waits 200 and the loop then dispatches it. A negative delay leaves the wait as it is.
        if (timer >= 0 && timer < wait) {
            wait = timer;
        }
        pollfd fds[2] = {{zplat::QueueFd(), POLLIN, 0}, {signalFd, POLLIN, 0}};
        // Queue activity, a timeout and a poll error all lead to another round. The stop signal is
        // not read from its descriptor, which stays readable, so a later Pump call ends at its
        // first poll too.
        if (poll(fds, 2, wait) > 0 && (fds[1].revents & POLLIN)) {
            return false;
        }
    }
}

int RunServer(const Options& o, int signalFd) {
    // Handlers and serials are set before listening starts, so no client can arrive ahead of them.
    Hubcast_Server_Register(Cb(&OnServerState), nullptr, HUBCAST_SERVER_STATE);
    Hubcast_Server_Register(Cb(&OnLogin), nullptr, HUBCAST_SERVER_LOGIN);
    Hubcast_Server_Register(Cb(&OnLogout), nullptr, HUBCAST_SERVER_LOGOUT);
    Hubcast_Server_Register(Cb(&OnEvent), nullptr, HUBCAST_SERVER_EVENT);
    for (const std::string& serial : o.serials) {
        Hubcast_Server_Addserial(serial.c_str(), ("camera " + serial).c_str());
    }
    if (Hubcast_Server_Listen(uint16_t(o.port)) != 1) {
        std::fprintf(stderr, "hubcastctl: cannot listen on port %d\n", o.port);
        return 1;
    }
    // Without a condition only a stop signal or the time ends this call; the limit is one day,
    // 86,400,000 ms, which still fits an int.
    Pump(signalFd, 24 * 3600 * 1000, nullptr, nullptr);
    Hubcast_Server_Listen(0);
    return 0;
}

int RunClient(const Options& o, int signalFd) {
    in_addr address{};
    if (inet_pton(AF_INET, o.host.c_str(), &address) != 1) {
        std::fprintf(stderr, "hubcastctl: not an IPv4 address: %s\n", o.host.c_str());
        return 2;
    }
    // The library holds a pointer to this local through the registration below, so it has to
    // outlive the pumping and the disconnect.
    ClientProgress progress{o.eventSerial};
    Hubcast_Client_Register(Cb(&OnClientState), nullptr, HUBCAST_CLIENT_STATE);
    Hubcast_Client_Register(Cb(&OnAddSerial), &progress, HUBCAST_CLIENT_ADDSERIAL);
    Hubcast_Client_Register(Cb(&OnDelSerial), nullptr, HUBCAST_CLIENT_DELSERIAL);
    // inet_pton leaves the address in network order; the connect call gets it in host order, as
    // IpText does.
    const int handle = Hubcast_Client_Connect(ntohl(address.s_addr), uint16_t(o.port), o.name.c_str());
    if (handle <= 0) {
        std::fprintf(stderr, "hubcastctl: cannot connect\n");
        return 1;
    }
    // A lambda without captures converts to the plain function pointer that Pump takes, so its
    // state travels through the context argument.
    const bool published = Pump(
        signalFd, o.timeoutMs, [](void* p) { return static_cast<ClientProgress*>(p)->published; }, &progress);
    // Stays 1 after a timeout, a stop signal or an event call that does not answer 1.
    int result = 1;
    if (published && Hubcast_Client_Event(handle, o.eventKind, o.eventSerial.c_str(), "") == 1) {
        Say("sent %s %d\n", o.eventSerial.c_str(), o.eventKind);
        result = 0;
        // Give the server a moment to take the event before the connection goes.
        Pump(signalFd, 300, nullptr, nullptr);
    } else {
        std::fprintf(stderr, "hubcastctl: %s was not published in time\n", o.eventSerial.c_str());
    }
    Hubcast_Client_Disconnect(0);
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, options)) {
        return Usage();
    }
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    // Blocked signals stay pending and make signalFd readable; unblocked, their default action
    // would end the process without the cleanup. Threads started later inherit the mask, so this
    // comes before the library is initialised.
    sigprocmask(SIG_BLOCK, &stops, nullptr);
    const int signalFd = signalfd(-1, &stops, SFD_CLOEXEC);

    Hubcast_Initialize();
    const int result = options.mode == "server" ? RunServer(options, signalFd) : RunClient(options, signalFd);
    Hubcast_Unitialize();
    close(signalFd);
    return result;
}
