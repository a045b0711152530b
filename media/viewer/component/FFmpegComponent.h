#pragma once
// The decoder-renderer object over FFmpeg: pictures are decoded on the pipeline's thread, scaled to
// the window size, and announced to the window with WM_APP + 1.
#include <atomic>
#include <mutex>

#include "media/viewer/component/DecodePipeline.h"
#include "media/viewer/component/VideoComponentBase.h"

class CFFmpegVideoComponent final : public CVideoComponentBase {
public:
    CFFmpegVideoComponent();

    int SetWindow(HWND window) override;
    int GetPicture(HBITMAP* picture) override;
    int SetPictureSize(int width, int height) override;
    int PushData(const uint8_t* data, int length, int first) override;
    int SetCodec(int index) override;
    int PushPiece(const uint8_t* data, int length, int piece) override;
    bool SetBCHS(int brightness, int contrast, int hue, int saturation) override;
    int SetFlip(int flip) override;
    int SetMirror(int mirror) override;
    int SaveSnapshotA(const char* path) override;
    int SetOverlayText(const std::wstring& text, int position) override;
    int SaveSnapshot(const std::wstring& path) override;
    int SetDecodeFlags(int flags) override;
    int SetFullView(bool full) override;
    int SaveSnapshot(const std::wstring& path, int kind) override;
    int SaveSnapshotSized(const std::wstring& path, int kind, int windowWidth, int windowHeight,
                          int monitorWidth, int monitorHeight) override;
    int SetWindowSize(int width, int height) override;
    int SetScreenSize(int width, int height) override;

private:
    ~CFFmpegVideoComponent() override;
    void OnPicture();

    std::mutex m_windowLock;
    HWND m_window = nullptr;
    // One announcement at a time: set when posted, cleared when the picture is taken.
    std::atomic<bool> m_announced{false};
    CDecodePipeline m_pipeline;
};

// Writes a picture to a file in the format its extension names; false when it cannot.
bool SaveVideoPicture(const class QImage& picture, const std::wstring& path);
