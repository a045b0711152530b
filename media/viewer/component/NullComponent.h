#pragma once
// Components that decode nothing: they record every call and push in order and hand out a
// coloured 10 x 10 grid as their picture, so that tests check what the sessions send and paint.
#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "media/viewer/component/VideoComponentBase.h"
#include "media/viewer/component/VideoFilter.h"

struct NullVideoLog {
    std::vector<std::string> calls;
    int pushResult = 0;  // what pushes answer
};

// Pixel (x, y) of the grid is RGB(25 x, 25 y, 200).
QImage NullVideoGrid();
std::string NarrowText(const std::wstring& text);

// The picture, snapshot and view controls, recorded; snapshots write the grid.
template <class Base>
class CNullControls : public Base {
public:
    bool SetBCHS(int brightness, int contrast, int hue, int saturation) override {
        Note("SetBCHS " + std::to_string(brightness) + " " + std::to_string(contrast) + " " +
             std::to_string(hue) + " " + std::to_string(saturation));
        return true;
    }
    int SetFlip(int flip) override { return Note("SetFlip " + std::to_string(flip)); }
    int SetMirror(int mirror) override { return Note("SetMirror " + std::to_string(mirror)); }
    int SaveSnapshotA(const char* path) override;
    int SetOverlayText(const std::wstring& text, int position) override {
        return Note("SetOverlayText " + std::to_string(position) + " " + NarrowText(text));
    }
    int SaveSnapshot(const std::wstring& path) override;
    int SetDecodeFlags(int flags) override { return Note("SetDecodeFlags " + std::to_string(flags)); }
    int SetFullView(bool full) override { return Note(std::string("SetFullView ") + (full ? "1" : "0")); }
    int SaveSnapshot(const std::wstring& path, int kind) override;
    int SaveSnapshotSized(const std::wstring& path, int kind, int windowWidth, int windowHeight,
                          int monitorWidth, int monitorHeight) override;
    int SetWindowSize(int width, int height) override {
        return Note("SetWindowSize " + std::to_string(width) + " " + std::to_string(height));
    }
    int SetScreenSize(int width, int height) override {
        return Note("SetScreenSize " + std::to_string(width) + " " + std::to_string(height));
    }

protected:
    explicit CNullControls(std::shared_ptr<NullVideoLog> log) : m_log(std::move(log)) {}
    int Note(const std::string& call) {
        m_log->calls.push_back(call);
        return 0;
    }

    std::shared_ptr<NullVideoLog> m_log;
};

class CNullVideoComponent final : public CNullControls<CVideoComponentBase> {
public:
    explicit CNullVideoComponent(std::shared_ptr<NullVideoLog> log);

    int SetWindow(HWND window) override;
    int GetPicture(HBITMAP* picture) override;
    int SetPictureSize(int width, int height) override;
    int PushData(const uint8_t* data, int length, int first) override;
    int SetCodec(int index) override;
    int PushPiece(const uint8_t* data, int length, int piece) override;

private:
    ~CNullVideoComponent() override = default;
    int Pushed(const std::string& call);

    HWND m_window = nullptr;
};

// The decoder filter's stand-in: every delivered frame becomes the grid for the renderer.
class CNullDecoderFilter final : public CNullControls<CDecoderFilterBase> {
public:
    explicit CNullDecoderFilter(std::shared_ptr<NullVideoLog> log);

    void SetFormat(int codec, int width, int height) override;
    int Deliver(const uint8_t* data, int length, bool key) override;

private:
    ~CNullDecoderFilter() override = default;
};

// Makes null components that share one log.
class CNullVideoComponentFactory : public IVideoComponentFactory {
public:
    std::shared_ptr<NullVideoLog> log = std::make_shared<NullVideoLog>();
    bool failRenderTarget = false;

    IVideoRenderTarget* CreateRenderTarget() override;
    IVideoUnknown* CreateSourceFilter() override;
    IVideoUnknown* CreateDecoderFilter() override;
};
