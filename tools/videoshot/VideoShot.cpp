/*
 * Splits the command line between videoshot and msclient, then runs one shot from start to saved
 * picture. Frames flow from msclient's frame tap into the frame buffer, which hands them at its
 * own pace to a feed object that passes them to the render session drawing in a popup window.
 * Decoded pictures are counted separately, through lines captured from the trace. The window has
 * to exist before the session, the feed has to be registered before the client runs, and the
 * picture is saved while session and window are still alive.
 */
#include "tools/videoshot/VideoShot.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "app/core/FrameTypes.h"
#include "app/core/MediaConversions.h"
#include "media/buffer/IBufferManage.h"
#include "media/viewer/IVideoManage.h"
#include "media/viewer/component/VideoComponent.h"
#include "platform/trace.h"
#include "platform/ui/uiloop.h"
#include "platform/ui/wnd.h"
#include "platform/winmsg.h"
#include "tools/msclient/MsClient.h"

namespace VideoShot {
namespace {

// The buffer's own key for the single stream; the number given with --camera goes to msclient and
// may differ.
constexpr int kCamera = 1;
constexpr uint32_t kBufferBytes = 4u * 1024 * 1024;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Hands every paced video frame to the session.
struct CSessionFeed : BufferMan::IBufferManageSink {
    // Not owned; has to be set before the feed is registered, because the callback uses it
    // unchecked.
    ViewerMan::IVideoSession* session = nullptr;
    // Size carried by the last accepted frame that had one; both stay 0 if there was none.
    int width = 0;
    int height = 0;
    void OnBufferMediaData(int, const BufferMan::BufferFrame* frame) override {
        const MediaFrame media = FromServerManMediaFrame(*frame);
        const int decoder = ToDecoderType(media.type, media.subFlag);
        // Frames that map to no decoder type are dropped here, as the tap in Run does before
        // buffering.
        if (decoder == 0)
            return;
        // The size changes only when the session took the frame and the frame carries a width, so
        // a frame without one keeps the earlier size.
        if (session->InputVideoData(media.data, static_cast<int>(media.size),
                                    static_cast<uint16_t>(media.streamValue), media.previewFlag,
                                    static_cast<int>(media.width), static_cast<int>(media.height), decoder) &&
            media.width > 0) {
            width = static_cast<int>(media.width);
            height = static_cast<int>(media.height);
        }
    }
};

// Reads "352x288" in two steps: the first number has to stop at the x, the second at the end of
// the text. "300" fails for lack of an x, "10x10" for being under 16. The outputs are written only
// on success, so a refused text leaves the defaults alone.
bool ParseSize(const char* text, int& width, int& height) {
    char* end = nullptr;
    const long w = std::strtol(text, &end, 10);
    if (end == text || (*end != 'x' && *end != 'X'))
        return false;
    const char* rest = end + 1;
    const long h = std::strtol(rest, &end, 10);
    if (end == rest || *end != '\0' || w < 16 || h < 16 || w > 4096 || h > 4096)
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

}  // namespace

// For "--size 352x288 --camera 1 --png a.png" msclient gets just the program name, "--camera" and
// "1". On false, options may already be partly filled.
bool ParseArguments(int argc, const char* const* argv, ShotOptions& options, std::string& error) {
    // Ours are taken out; the rest is msclient's own command line.
    std::vector<const char*> rest = {argc > 0 ? argv[0] : "videoshot"};
    bool hasCamera = false;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const bool ours = name == "--session" || name == "--size" || name == "--png";
        // Checked before any argv[++i] below, which therefore stays inside the array.
        if (ours && i + 1 >= argc) {
            error = name + " needs a value";
            return false;
        }
        if (name == "--session") {
            const std::string value = argv[++i];
            if (value != "nods" && value != "ds") {
                error = "--session takes nods or ds";
                return false;
            }
            options.directShow = value == "ds";
        } else if (name == "--size") {
            if (!ParseSize(argv[++i], options.width, options.height)) {
                error = "--size takes WxH, 16 to 4096 each";
                return false;
            }
        } else if (name == "--png") {
            options.png = argv[++i];
        } else {
            // The option is noted but still passed on; its value follows in the next round of the
            // loop by the same branch.
            hasCamera = hasCamera || name == "--camera";
            rest.push_back(argv[i]);
        }
    }
    if (!MsClient::ParseArguments(static_cast<int>(rest.size()), rest.data(), options.client, error))
        return false;
    // Comes after msclient's parsing, so an error found there is reported first.
    if (!hasCamera || options.png.empty()) {
        error = "--camera and --png are required";
        return false;
    }
    return true;
}

// A failure to make the session leaves status at its initial 1, and cleanup and summary still run.
ShotResult Run(const ShotOptions& options, FILE* out, FILE* err) {
    ShotResult result;
    zui::AttachMessageQueue();
    // Each decoded picture leaves a decode-time line in the trace: that is the picture count.
    std::atomic<unsigned long long> pictures{0};
    // The lambda refers to a local counter, so the capture has to be taken off before this
    // function returns.
    zplat::SetTraceCapture([&pictures](const std::wstring& text) {
        if (text.rfind(L"ZelkVideo decode", 0) == 0)
            ++pictures;
    });
    HWND parent = zui::CreateProcWindow(0, &ParentProc, L"videoshot", WS_POPUP | WS_VISIBLE, 0, 0,
                                        options.width, options.height, nullptr, 0, nullptr);
    BufferMan::IBufferManage* buffers = BufferMan::CreateBufferManage();
    ViewerMan::IVideoManage* videos = ViewerMan::CreateVideoManage();
    // A window that could not be made gives a null session too, so both failures share one
    // message.
    ViewerMan::IVideoSession* session =
        parent == nullptr    ? nullptr
        : options.directShow ? videos->CreateSession(parent, 0, 0, options.width, options.height)
                             : videos->CreateSessionNoDS(parent, 0, 0, options.width, options.height);
    if (session == nullptr) {
        fprintf(err, "videoshot: cannot make the %s session\n", options.directShow ? "ds" : "nods");
    } else {
        // Time stamp hidden (the picture stays as the camera sent it), decode times traced.
        session->SetDecodeFlags(1 | kDecodeFlagTraceTimes);
        CSessionFeed feed;
        feed.session = session;
        buffers->Register(&feed);
        MsClient::CMsClient client(options.client, out, err);
        client.SetLoopRunner(&zui::RunMessageLoop);
        client.SetFrameTap([&](const ServerMan::MediaFrameRecord& record) {
            const MediaFrame media = FromServerManMediaFrame(record);
            if (ToDecoderType(media.type, media.subFlag) == 0)
                return;
            // The camera is added at the first video frame, since its media handle comes from that
            // frame.
            if (!buffers->HasCamera(kCamera)) {
                buffers->AddCamera(kCamera, media.mediaHandle, kBufferBytes);
                buffers->StartCamera(kCamera);
            }
            const BufferMan::BufferFrame frame = ToBufferMediaFrame(media);
            // Counts only frames the buffer accepted; the wait below compares the decoded pictures
            // with this number.
            if (buffers->InputData(kCamera, &frame))
                ++result.frames;
        });
        result.status = client.Run();
        // What is still buffered or decoding gets its time to reach the window (bounded).
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        unsigned long long seen = pictures;
        // Ends after 1500 ms, or once the buffer is empty and there are as many pictures as
        // frames. With 50 frames and 47 pictures it goes on until a pass with an empty buffer
        // brings no new picture, so frames that never yield one don't use up the whole time.
        while (std::chrono::steady_clock::now() < end &&
               (!buffers->IsCameraEmpty(kCamera) || pictures < result.frames)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            zplat::PumpPending();
            if (buffers->IsCameraEmpty(kCamera) && pictures == seen)
                break;
            seen = pictures;
        }
        // A last round for messages still queued, such as paints, before the window is saved.
        QCoreApplication::processEvents();
        zplat::PumpPending();
        if (!zui::SaveWindowPng(parent, QString::fromStdString(options.png).toStdWString())) {
            fprintf(err, "videoshot: cannot write %s\n", options.png.c_str());
            // A picture that cannot be written fails the run even if the client ended with 0.
            result.status = 1;
        }
        // The feed lives on this block's stack while the buffer manager outlives the block, so it
        // has to be unregistered here.
        buffers->Unregister(&feed);
        result.width = feed.width;
        result.height = feed.height;
    }
    // The session's manager goes before the window that the session was created in.
    ViewerMan::ReleaseVideoManage(videos);
    BufferMan::ReleaseBufferManage(buffers);
    if (parent != nullptr)
        DestroyWindow(parent);
    zplat::SetTraceCapture(nullptr);
    // Read after the capture is off, so the count no longer changes.
    result.pictures = pictures;
    fprintf(out, "summary frames=%llu pictures=%llu width=%d height=%d session=%s\n", result.frames,
            result.pictures, result.width, result.height, options.directShow ? "ds" : "nods");
    fflush(out);
    return result;
}

}  // namespace VideoShot
