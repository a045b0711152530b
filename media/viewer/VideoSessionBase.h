#pragma once
// What both render sessions share: the stored settings, the session window with its layout and
// full screen, overlay texts, input continuity, snapshots and the reports to the parent window.
#include <map>
#include <memory>
#include <string>

#include "media/viewer/IVideoSession.h"
#include "media/viewer/VideoButtonHelper.h"
#include "media/viewer/component/VideoComponent.h"
#include "platform/windowclass.h"

// The part of the picture a zoom shows, in 1/10000: made square (in picture units) around its
// centre when width and height differ by more than one unit, and kept inside the picture.
struct ZoomArea {
    int x, y, width, height;
};
ZoomArea SquareZoom(int x, int y, int width, int height);

class CVideoSessionBase : public IVideoSession, public IVideoSessionEX {
public:
    virtual ~CVideoSessionBase();

    void SetTitle(const std::wstring& title) override;
    void SetOverlayText(const wchar_t* text) override;
    void SetOverlayTextEx(const wchar_t* const* lines, int count, int position) override;
    HWND GetRenderWindow() override;
    HWND GetWindow() override;
    void SetParentWindow(HWND parent) override;
    void SetRect(const RECT& rect) override;
    RECT GetRect() override { return m_rect; }
    void Show(bool show) override;
    bool IsShown() override { return m_shown; }
    bool IsFullScreen() override { return m_fullScreen; }
    bool ToggleFullScreen() override;
    bool ShowFullScreen(const RECT* rect) override;
    bool SetScale(double x, double y) override;
    bool SetZoomRect(int x, int y, int width, int height) override;
    bool SetBCHS(int brightness, int contrast, int hue, int saturation) override;
    void SetMirror(int mirror) override;
    void SetFlip(int flip) override;
    void SetDecodeFlags(int flags) override;
    bool Snapshot(const std::wstring& path, HWND window) override;
    bool QuickSnapshot(const std::wstring& path) override;
    int GetVideoMode() override { return 0; }
    int SetVideoMode(int) override { return 0; }
    IVideoButtonHelper* GetButtonHelper() override { return m_buttons.get(); }
    IVideoSessionEX* GetSessionEX() override { return this; }

    bool OpenDecoder(int width, int height, int codec) override;
    void CloseDecoder() override;
    bool InputData(const uint8_t* data, int length, uint16_t sequence, uint8_t piece) override;

protected:
    CVideoSessionBase(WNDPROC proc, const wchar_t* tag);

    // The variant's start after the shared first steps; false stops the session again.
    virtual bool Start() = 0;
    // Releases the variant's objects; the shared parts of the stop run around it.
    virtual void ReleaseComponents() = 0;
    virtual void ApplyZoom() = 0;
    // The variant's part of a layout for a new client size.
    virtual void LayoutRenderer(int, int) {}

    // Creates the session window when missing and shows it; false when it cannot be made.
    bool PrepareWindow(const std::wstring& firstTitle);
    // Gives the source control the codec (when set) and the picture size, through its extension
    // when present.
    void ApplySourceFormat();
    // Applies the stored adjustments and overlay texts to the picture control.
    void ApplyPictureSettings();
    // Passes the view control the decode flags and the drawing and monitor sizes.
    void ApplyViewSettings();
    void Stop();
    // Leaves full screen and stops; the variants' destructors call it while their parts exist.
    void Shutdown();
    void Layout(const RECT& rect);
    RECT MonitorRect() const;
    void ApplyFullView(const ZoomArea& zoom);
    // The messages both session windows handle alike; false leaves the message to the variant.
    bool HandleCommonMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

    zplat::CWindowClassUse m_class;
    WNDPROC m_proc;
    std::unique_ptr<CVideoButtonHelper> m_buttons;
    uint16_t m_lastSequence = 0;
    int m_lastPiece = -1;
    HWND m_parent = nullptr;
    HWND m_window = nullptr;
    HWND m_render = nullptr;
    bool m_shown = true;
    bool m_fullScreen = false;
    HWND m_savedParent = nullptr;
    std::wstring m_title;
    std::map<int, std::wstring> m_overlays;
    RECT m_rect{};
    int m_zoomX = 0, m_zoomY = 0, m_zoomWidth = -1, m_zoomHeight = -1;
    int m_brightness = 0, m_contrast = 0, m_hue = 0, m_saturation = 0;
    int m_mirror = 0, m_flip = 0, m_decodeFlags = 0;
    int m_pictureWidth = 0, m_pictureHeight = 0, m_codec = 0;

    IVideoSourceControl* m_source = nullptr;
    IVideoSourceControlEx* m_sourceEx = nullptr;
    IVideoPictureControl* m_picture = nullptr;
    IVideoSnapshot* m_snapshot = nullptr;
    IVideoViewControl* m_view = nullptr;

private:
    void EnterFullScreen(const RECT& rect);
    void LeaveFullScreen();
};
