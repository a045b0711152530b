// The body of a DDNS server's answer, as the server tree reads it for a host and port.
#include <string>

#include "base/TextConv.h"
#include "fuzz/FuzzSupport.h"
#include "serverman/server/ServerParser.h"

std::vector<FuzzBytes> MakeSeeds() {
    const std::string answers[] = {"200 host.example.com:8000", "200 10.0.0.5", "404 not found",
                                   "200\t[::1]:80"};
    std::vector<FuzzBytes> seeds;
    for (const std::string& a : answers) {
        seeds.emplace_back(a.begin(), a.end());
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::wstring host;
    uint16_t port = 0;
    ServerMan::ParseDDNSReply(AnsiToWide(std::string(reinterpret_cast<const char*>(data), size)), host, port);
    return 0;
}
