#pragma once
// msclient's engine: logs in to a server, lists its groups and cameras and, when asked, plays one
// camera's live media for a number of seconds, printing one line a second and a summary. It runs
// on the calling thread's network reactor; tests run it in-process.
#include <cstdio>
#include <memory>
#include <string>

#include "tools/msclient/MsTreeRoad.h"

namespace MsClient {

// Parses the command line; false with a message for a bad one.
bool ParseArguments(int argc, const char* const* argv, ClientOptions& options, std::string& error);

class CMsClient {
public:
    // Lines go to `out`, the failure message to `err`.
    CMsClient(ClientOptions options, FILE* out, FILE* err);
    ~CMsClient();
    CMsClient(const CMsClient&) = delete;
    CMsClient& operator=(const CMsClient&) = delete;

    // Runs to the end on the calling thread, which must have started networking. The exit status:
    // 0 on success, 1 on any failure.
    int Run() { return m_road->Run(); }
    const MediaTotals& Totals() const { return m_road->Totals(); }
    void SetLoopRunner(std::function<int()> runner) { m_road->SetLoopRunner(std::move(runner)); }
    // Only the server-tree road has frame records to show; false on the others.
    bool SetFrameTap(CMsTreeRoad::FrameTap tap);

private:
    std::unique_ptr<CMsRoad> m_road;
};

}  // namespace MsClient
