#pragma once
// A component that decodes nothing: it records every call and push in order and hands out a
// coloured 10 x 10 grid as its picture, so that tests check what the sessions send and paint.
#include <QImage>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/viewer/component/VideoComponentBase.h"

struct NullVideoLog {
    std::vector<std::string> calls;
    int pushResult = 0;  // what pushes answer
};

class CNullVideoComponent final : public CVideoComponentBase {
public:
    explicit CNullVideoComponent(std::shared_ptr<NullVideoLog> log);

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

    // Pixel (x, y) of the grid is RGB(25 x, 25 y, 200).
    static QImage Grid();

private:
    ~CNullVideoComponent() override = default;
    void Note(const std::string& call);
    int Pushed(const std::string& call);

    std::shared_ptr<NullVideoLog> m_log;
    HWND m_window = nullptr;
};

// Makes null decoder-renderer objects that share one log.
class CNullVideoComponentFactory : public IVideoComponentFactory {
public:
    std::shared_ptr<NullVideoLog> log = std::make_shared<NullVideoLog>();
    bool failRenderTarget = false;

    IVideoRenderTarget* CreateRenderTarget() override;
    IVideoUnknown* CreateSourceFilter() override { return nullptr; }
    IVideoUnknown* CreateDecoderFilter() override { return nullptr; }
};
