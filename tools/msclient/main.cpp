// msclient: a command-line client of a media server, built on the program's server tree.
// msclient --host H --port P --user U --password W [--directory] [--transport tcp|udp|http]
//          [--camera N] [--seconds S] [--timeout S]
// A host that is a DDNS name is looked up under the URL prefix in MSCLIENT_DDNS_URL.
#include <cstdio>
#include <cstdlib>

#include "network/NetworkInterface.h"
#include "tools/msclient/MsClient.h"

int main(int argc, char** argv) {
    MsClient::ClientOptions options;
    std::string error;
    if (!MsClient::ParseArguments(argc, argv, options, error)) {
        fprintf(stderr, "msclient: %s\n", error.c_str());
        fprintf(stderr,
                "usage: msclient --host H --port P --user U --password W [--directory] "
                "[--transport tcp|udp|http] [--camera N] [--seconds S] [--timeout S]\n");
        return 2;
    }
    if (const char* ddns = getenv("MSCLIENT_DDNS_URL")) {
        options.ddnsUrl = ddns;
    }
    NetworkInit();
    int status = 1;
    {
        MsClient::CMsClient client(options, stdout, stderr);
        status = client.Run();
    }
    NetworkFini();
    return status;
}
