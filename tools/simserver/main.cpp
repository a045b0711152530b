// simserver: a simulated media server on loopback for the demo and for tests. It prints the port it
// listens on and runs until SIGTERM or SIGINT.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/simserver/SimServer.h"

namespace {

// Goes to standard error, which keeps standard output for the port lines and the online command
// log.
void Usage() {
    fprintf(
        stderr,
        "usage: simserver [--listen ADDR] [--port P] [--directory [--media-port P] [--call-back] "
        "[--sub-server-key K] [--directory-version N]] "
        "[--cameras N] [--groups "
        "N] [--user U] [--password W]\n"
        "                 [--transports tcp,udp,http] [--wrong-user U] [--codec mpeg4|h264] [--width W] "
        "[--height "
        "H] [--fps F] [--kbps K]\n"
        "                 [--audio-camera N] [--bare-camera N] [--latency MS] [--loss PERCENT] [--seed S]\n"
        "                 [--alarm-every S] [--device-alarm-at S] [--drop-camera N --drop-at S] "
        "[--ptz-log]\n"
        "                 [--steady-stamps] [--bad-camera-lists N]\n");
}

// Accepts a decimal number only if it takes up the whole text, so "25x" and "" fail. A number too
// big for long comes back as the largest or smallest long, which the ranges used below reject. On
// failure out keeps its value; low and high must fit an int.
bool ParseInt(const char* text, long low, long high, int& out) {
    char* end = nullptr;
    const long v = strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high) {
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

}  // namespace

// Exit codes: 0 after help or a normal stop, 1 when the server cannot start, 2 for a bad command
// line.
int main(int argc, char** argv) {
    SimServer::SimOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--help" || name == "-h") {
            Usage();
            return 0;
        }
        // Options without a value are handled before the check for one, so they may stand last on
        // the command line.
        if (name == "--directory") {
            o.directory = true;
            continue;
        }
        if (name == "--steady-stamps") {
            o.steadyStamps = true;
            continue;
        }
        if (name == "--call-back") {
            o.callBack = true;
            continue;
        }
        if (name == "--ptz-log") {
            // One line per online command on standard output, flushed at once for a watching test.
            o.ptzLog = [](const std::string& line) {
                printf("%s\n", line.c_str());
                fflush(stdout);
            };
            continue;
        }
        if (i + 1 >= argc) {
            fprintf(stderr, "simserver: %s needs a value\n", name.c_str());
            Usage();
            return 2;
        }
        // The next argument is taken as the value whatever it looks like, even if it begins with
        // dashes.
        const char* value = argv[++i];
        int number = 0;
        // The chain below relies on ok starting true. Each numeric branch sets it only when its
        // name matches, so "--port 70000" makes it false, falls past all other names and ends as a
        // bad value. An unknown name never reaches ParseInt and leaves it true.
        bool ok = true;
        if (name == "--listen") {
            o.listenAddress = value;
        } else if (name == "--user") {
            o.user = value;
        } else if (name == "--password") {
            o.password = value;
        } else if (name == "--sub-server-key") {
            o.subServerKey = value;
        } else if (name == "--wrong-user") {
            o.wrongPasswordUser = value;
        } else if (name == "--transports") {
            // Commas on both ends let each transport be found as a whole entry, first and last
            // included. The list replaces the defaults: "tcp" alone switches UDP off.
            const std::string list = std::string(",") + value + ",";
            o.offerTcp = list.find(",tcp,") != std::string::npos;
            o.offerUdp = list.find(",udp,") != std::string::npos;
            o.offerHttp = list.find(",http,") != std::string::npos;
            // As in Start, http needs tcp or udp beside it. The second test refuses any character
            // that occurs in none of the three names.
            ok = (o.offerTcp || o.offerUdp) && list.find_first_not_of(",tcpudh") == std::string::npos;
        } else if (name == "--codec") {
            o.codec = value;
            ok = o.codec == "mpeg4" || o.codec == "h264";
        } else if (name == "--port" && (ok = ParseInt(value, 0, 65535, number))) {
            o.port = static_cast<uint16_t>(number);
        } else if (name == "--media-port" && (ok = ParseInt(value, 0, 65535, number))) {
            o.mediaPort = static_cast<uint16_t>(number);
        } else if (name == "--directory-version" && (ok = ParseInt(value, 0, 15, number))) {
            o.directoryVersion = number;  // the header field holds four bits
        } else if (name == "--cameras" && (ok = ParseInt(value, 1, 999, number))) {
            o.cameras = number;
        } else if (name == "--groups" && (ok = ParseInt(value, 0, 255, number))) {
            o.groups = number;
        } else if (name == "--width" && (ok = ParseInt(value, 16, 1920, number))) {
            o.width = number;
        } else if (name == "--height" && (ok = ParseInt(value, 16, 1088, number))) {
            o.height = number;
        } else if (name == "--fps" && (ok = ParseInt(value, 1, 60, number))) {
            o.fps = number;
        } else if (name == "--kbps" && (ok = ParseInt(value, 1, 20000, number))) {
            // Zero is refused here, so the plain pattern is had by leaving the option out.
            o.kbps = number;
        } else if (name == "--audio-camera" && (ok = ParseInt(value, 0, 999, number))) {
            o.audioCamera = number;
        } else if (name == "--bare-camera" && (ok = ParseInt(value, 0, 999, number))) {
            o.bareCamera = number;
        } else if (name == "--latency" && (ok = ParseInt(value, 0, 10000, number))) {
            o.latencyMs = number;
        } else if (name == "--loss" && (ok = ParseInt(value, 0, 100, number))) {
            o.lossPercent = number;
        } else if (name == "--alarm-every" && (ok = ParseInt(value, 1, 3600, number))) {
            o.alarmEvery = number;
        } else if (name == "--device-alarm-at" && (ok = ParseInt(value, 1, 3600, number))) {
            o.deviceAlarmAt = number;
        } else if (name == "--drop-camera" && (ok = ParseInt(value, 1, 999, number))) {
            o.dropCamera = number;
        } else if (name == "--drop-at" && (ok = ParseInt(value, 1, 3600, number))) {
            o.dropAt = number;
        } else if (name == "--bad-camera-lists" && (ok = ParseInt(value, 1, 1000, number))) {
            o.badCameraLists = number;
        } else if (name == "--seed" && (ok = ParseInt(value, 0, 0x7FFFFFFF, number))) {
            // The upper limit is the largest int, because the number passes through one on its way
            // to the unsigned seed.
            o.seed = static_cast<uint32_t>(number);
        } else if (ok) {
            // Reached only when no name matched; a known name with a bad number has cleared ok and
            // is reported below.
            fprintf(stderr, "simserver: unknown option %s\n", name.c_str());
            Usage();
            return 2;
        }
        if (!ok) {
            fprintf(stderr, "simserver: bad value for %s: %s\n", name.c_str(), value);
            return 2;
        }
    }

    // Signals are taken by sigwait below, never by a handler on a server thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Must come before Start, because new threads inherit the signal mask. If the server thread
    // left these signals unblocked, one could end the process there by default action, without
    // Stop. A signal that arrives while the clips are being encoded stays pending until sigwait
    // takes it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    SimServer::CSimServer server(o);
    std::string error;
    if (!server.Start(error)) {
        fprintf(stderr, "simserver: %s\n", error.c_str());
        return 1;
    }
    // The port comes from the server and not from the options, where it may be 0 for one chosen at
    // start.
    printf("simserver listening on %s:%u with %d cameras\n", o.listenAddress.c_str(), server.Port(),
           o.cameras);
    if (o.directory) {
        printf("simserver directory on port %u, media server on port %u\n", server.Port(),
               server.MediaPort());
    }
    // Output to a pipe is buffered, and main now blocks: without the flush a program waiting for
    // the port would not see it.
    fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    // Stop joins the server thread, so the last line is printed only after it has ended.
    server.Stop();
    printf("simserver stopped\n");
    return 0;
}
