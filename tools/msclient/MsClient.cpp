/*
 * Turns the command line into ClientOptions and chooses which road carries out the session.
 * ParseArguments stops at the first bad option and leaves a message in `error`; the options are
 * meant for the client only when it answers true. The constructor makes the choice once, and the
 * road then owns the options for the client's whole life. The remaining calls go to that road, and
 * SetFrameTap alone depends on which one it is.
 */
#include "tools/msclient/MsClient.h"

#include <cstdlib>

#include "tools/msclient/MsProtocolRoad.h"
#include "tools/msclient/MsTreeRoad.h"

namespace MsClient {
namespace {

// Accepts a decimal number that fills the text and lies within the limits; `end` equal to `text`
// means there were no digits. `out` is written even on failure, so it counts only after true.
bool ParseNumber(const char* text, long low, long high, long& out) {
    char* end = nullptr;
    out = strtol(text, &end, 10);
    return end != text && *end == '\0' && out >= low && out <= high;
}

}  // namespace

bool ParseArguments(int argc, const char* const* argv, ClientOptions& options, std::string& error) {
    bool hasHost = false, hasPort = false, hasUser = false, hasPassword = false;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        // The only option without a value, so it is handled before the next argument is taken as
        // one.
        if (name == "--directory") {
            options.directory = true;
            continue;
        }
        if (i + 1 >= argc) {
            error = name + " needs a value";
            return false;
        }
        const char* value = argv[++i];
        long number = 0;
        if (name == "--host") {
            options.host = value;
            hasHost = true;
        } else if (name == "--user") {
            options.user = value;
            hasUser = true;
        } else if (name == "--password") {
            options.password = value;
            hasPassword = true;
        } else if (name == "--port" && ParseNumber(value, 1, 65535, number)) {
            options.port = static_cast<uint16_t>(number);
            hasPort = true;
        } else if (name == "--camera" && ParseNumber(value, 1, 65535, number)) {
            options.camera = static_cast<int>(number);
        } else if (name == "--seconds" && ParseNumber(value, 1, 86400, number)) {
            options.seconds = static_cast<int>(number);
        } else if (name == "--timeout" && ParseNumber(value, 1, 3600, number)) {
            options.timeoutSeconds = static_cast<int>(number);
        } else if (name == "--transport") {
            const std::string t = value;
            if (t == "tcp") {
                options.transport = Transport::kTcp;
            } else if (t == "udp") {
                options.transport = Transport::kUdp;
            } else if (t == "http") {
                options.transport = Transport::kHttp;
            } else {
                error = "--transport takes tcp, udp or http";
                return false;
            }
        } else if (name == "--port" || name == "--camera" || name == "--seconds" || name == "--timeout") {
            // A numeric option gets here only when ParseNumber refused its value in the chain
            // above: "--port 70000" is reported as a bad value, not as an unknown option.
            error = "bad value for " + name + ": " + value;
            return false;
        } else {
            error = "unknown option " + name;
            return false;
        }
    }
    // The flags record that an option was given, not what it held, so an explicitly empty password
    // passes.
    if (!hasHost || !hasPort || !hasUser || !hasPassword) {
        error = "--host, --port, --user and --password are required";
        return false;
    }
    return true;
}

// The server tree carries the default transport; a chosen UDP or web-tunnel path and the directory
// server still take the protocol-level road.
CMsClient::CMsClient(ClientOptions options, FILE* out, FILE* err) {
    if (options.directory || options.transport != Transport::kTcp) {
        m_road = std::make_unique<CMsProtocolRoad>(std::move(options), out, err);
    } else {
        m_road = std::make_unique<CMsTreeRoad>(std::move(options), out, err);
    }
}

CMsClient::~CMsClient() = default;

bool CMsClient::SetFrameTap(CMsTreeRoad::FrameTap tap) {
    // The cast gives null for the protocol road; the tap is then dropped and nothing changes.
    auto* tree = dynamic_cast<CMsTreeRoad*>(m_road.get());
    if (tree == nullptr)
        return false;
    tree->SetFrameTap(std::move(tap));
    return true;
}

}  // namespace MsClient
