#pragma once
// videoshot: plays one camera's live video through the program's frame buffer and a render
// session filling a window of the chosen size, saves that window as a PNG and prints a summary.
// Frames come from msclient's server-tree road; everything runs in the Qt loop of the calling
// thread, which needs a QApplication and started networking.
#include <cstdio>
#include <string>

#include "tools/msclient/MsRoad.h"

namespace VideoShot {

struct ShotOptions {
    MsClient::ClientOptions client;
    bool directShow = false;  // --session ds
    int width = 352;
    int height = 288;
    std::string png;
};

bool ParseArguments(int argc, const char* const* argv, ShotOptions& options, std::string& error);

struct ShotResult {
    int status = 1;
    unsigned long long frames = 0;    // video frames that reached the buffer
    unsigned long long pictures = 0;  // pictures decoded for the window
    int width = 0;
    int height = 0;
};

// Runs to the end; the summary goes to `out` as its last line, failures to `err`.
ShotResult Run(const ShotOptions& options, FILE* out, FILE* err);

}  // namespace VideoShot
