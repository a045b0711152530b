// videoshot: one camera's live video through the frame buffer and a render session, saved as a PNG.
// videoshot --host H --port P --user U --password W --camera N [--seconds S] [--session nods|ds]
//           [--size WxH] --png FILE
#include <QApplication>
#include <cstdio>

#include "network/NetworkInterface.h"
#include "tools/videoshot/VideoShot.h"

int main(int argc, char** argv) {
    VideoShot::ShotOptions options;
    std::string error;
    if (!VideoShot::ParseArguments(argc, argv, options, error)) {
        fprintf(stderr, "videoshot: %s\n", error.c_str());
        fprintf(stderr,
                "usage: videoshot --host H --port P --user U --password W --camera N [--seconds S] "
                "[--session nods|ds] [--size WxH] --png FILE\n");
        return 2;
    }
    QApplication app(argc, argv);
    NetworkInit();
    const VideoShot::ShotResult result = VideoShot::Run(options, stdout, stderr);
    NetworkFini();
    return result.status;
}
