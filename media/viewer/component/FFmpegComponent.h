#pragma once
// The FFmpeg components: the decoder-renderer object, whose pictures are scaled to the window and
// announced to it with WM_APP + 1, and the DirectShow session's decoder filter, whose pictures go
// at the size the renderer connected after it asks for. Both decode on a pipeline thread.
#include <atomic>
#include <mutex>

#include "media/viewer/component/DecodePipeline.h"
#include "media/viewer/component/VideoComponentBase.h"
#include "media/viewer/component/VideoFilter.h"

// Writes a picture to a file in the format its extension names; false when it cannot.
bool SaveVideoPicture(const QImage& picture, const std::wstring& path);

// A path in the ANSI code page as a wide text (empty for null).
std::wstring AnsiPath(const char* path);

// The picture, snapshot and view controls over one decode pipeline.
template <class Base>
class CPipelineControls : public Base {
public:
    bool SetBCHS(int brightness, int contrast, int hue, int saturation) override {
        m_pipeline.SetBCHS(brightness, contrast, hue, saturation);
        return true;
    }
    int SetFlip(int flip) override {
        m_pipeline.SetFlip(flip != 0);
        return 0;
    }
    int SetMirror(int mirror) override {
        m_pipeline.SetMirror(mirror != 0);
        return 0;
    }
    int SaveSnapshotA(const char* path) override { return SaveSnapshot(AnsiPath(path)); }
    int SetOverlayText(const std::wstring& text, int position) override {
        m_pipeline.SetOverlayText(text, position);
        return 0;
    }
    int SaveSnapshot(const std::wstring& path) override {
        return SaveVideoPicture(m_pipeline.LastPicture(), path) ? 1 : 0;
    }
    int SetDecodeFlags(int flags) override {
        m_pipeline.SetDecodeFlags(flags);
        return 0;
    }
    // The session paints the zoomed part itself; nothing here depends on it.
    int SetFullView(bool) override { return 0; }
    int SaveSnapshot(const std::wstring& path, int) override { return SaveSnapshot(path); }
    int SaveSnapshotSized(const std::wstring& path, int, int windowWidth, int windowHeight, int,
                          int) override {
        const QImage picture = m_pipeline.LastPicture();
        if (picture.isNull() || windowWidth <= 0 || windowHeight <= 0)
            return 0;
        return SaveVideoPicture(picture.scaled(windowWidth, windowHeight), path) ? 1 : 0;
    }
    int SetWindowSize(int width, int height) override {
        m_pipeline.SetOutputSize(width, height);
        return 0;
    }
    int SetScreenSize(int, int) override { return 0; }

protected:
    explicit CPipelineControls(std::function<void()> ready, std::function<QSize(const QSize&)> size = nullptr)
        : m_pipeline(std::move(ready), std::move(size)) {}

    CDecodePipeline m_pipeline;
};

class CFFmpegVideoComponent final : public CPipelineControls<CVideoComponentBase> {
public:
    CFFmpegVideoComponent();

    int SetWindow(HWND window) override;
    int GetPicture(HBITMAP* picture) override;
    int SetPictureSize(int width, int height) override;
    int PushData(const uint8_t* data, int length, int first) override;
    int SetCodec(int index) override;
    int PushPiece(const uint8_t* data, int length, int piece) override;

private:
    ~CFFmpegVideoComponent() override { m_pipeline.Stop(); }
    void OnPicture();

    std::mutex m_windowLock;
    HWND m_window = nullptr;
    // One announcement at a time: set when posted, cleared when the picture is taken.
    std::atomic<bool> m_announced{false};
};

class CFFmpegDecoderFilter final : public CPipelineControls<CDecoderFilterBase> {
public:
    CFFmpegDecoderFilter();

    void SetFormat(int codec, int width, int height) override;
    int Deliver(const uint8_t* data, int length, bool key) override;
    // The renderer after the filter says what size it draws each picture at.
    int SetWindowSize(int, int) override { return 0; }

private:
    ~CFFmpegDecoderFilter() override { m_pipeline.Stop(); }
};

// The source filter: takes the session's pushes and hands them to the filter after it.
class CVideoSourceFilter final
    : public CVideoObject<IVideoSourceControl, IVideoSourceControlEx, IVideoFilter> {
public:
    // With a log, every call is recorded there (the null components' way).
    explicit CVideoSourceFilter(std::shared_ptr<struct NullVideoLog> log = nullptr);

    bool QueryInterface(VideoInterface kind, void** out) override;
    int SetPictureSize(int width, int height) override;
    int PushData(const uint8_t* data, int length, int first) override;
    int SetCodec(int index) override;
    int PushPiece(const uint8_t* data, int length, int piece) override;
    int OutputPinCount() override { return 1; }
    bool ConnectOutput(int pin, IVideoFilter* downstream) override;
    void DisconnectOutput() override;
    IVideoStreamInput* StreamInput() override { return nullptr; }
    IVideoPictureInput* PictureInput() override { return nullptr; }

private:
    ~CVideoSourceFilter() override;
    void Note(const std::string& call);

    std::shared_ptr<NullVideoLog> m_log;
    int m_codec = 0;
    int m_width = 0;
    int m_height = 0;
    IVideoFilter* m_downstream = nullptr;
};
