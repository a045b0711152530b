#pragma once
// The video manager and its sessions as the application sees them: each session is a facade over
// one library render session that remembers the picture settings, checks arguments, feeds the
// decoder and raises overlay-button clicks.
#include <cstdint>
#include <string>

#include "base/ZelkObservable.h"
#include "media/viewer/IVideoSession.h"

namespace ViewerMan {

template <class Sink>
using IViewerManObservable = ::zelk::IZelkObservable<Sink>;

struct IVideoSession;

struct IVideoSessionSink {
    virtual void OnVideoClick(IVideoSession* session, int buttonId) = 0;

protected:
    ~IVideoSessionSink() = default;
};

struct IVideoButtonHelper {
    // Placement codes: 1 top-left, 2 right edge, 4 bottom-right, any other the bottom edge.
    virtual int AddButton(int x, int y, HBITMAP bitmap, int imageCount, int placement) = 0;
    virtual bool RemoveButton(int id) = 0;
    virtual int GetButtonImage(int id) = 0;
    virtual int GetButtonImageCount(int id) = 0;
    virtual bool SetButtonImage(int id, int index) = 0;
    virtual bool ShowButton(int id, bool show) = 0;
    virtual bool IsButtonShown(int id) = 0;
    virtual bool EnableButton(int id, bool enable) = 0;
    virtual bool IsButtonEnabled(int id) = 0;
    virtual IVideoSession* GetSession() = 0;
};

struct IVideoSession {
    virtual bool Register(IVideoSessionSink* sink) = 0;
    virtual void Unregister(IVideoSessionSink* sink) = 0;
    virtual HWND GetRenderWindow() = 0;
    virtual HWND GetVideoWindow() = 0;
    virtual HWND GetWindow() = 0;
    virtual bool SetRect(int left, int top, int right, int bottom) = 0;
    virtual RECT GetRect() = 0;
    // In 1/10000 of the picture, 0..10000.
    virtual bool SetZoomRect(int left, int top, int right, int bottom) = 0;
    virtual RECT GetZoomRect() = 0;
    virtual void ShowVideo(bool show) = 0;
    virtual bool IsVideoShown() = 0;
    virtual void SetTitle(const std::wstring& title) = 0;
    // Positions 1, 2, 3 are the top row; anything else the middle-left.
    virtual void SetOverlayTextEx(const wchar_t* text, int position) = 0;
    virtual void SetOverlayText(const wchar_t* text) = 0;
    virtual void SetMirror(bool mirror) = 0;
    virtual bool GetMirror() = 0;
    virtual void SetFlip(bool flip) = 0;
    virtual bool GetFlip() = 0;
    virtual void SetDecodeFlags(int flags) = 0;
    virtual void SetBCHS(int brightness, int contrast, int hue, int saturation) = 0;
    virtual int GetBrightness() = 0;
    virtual int GetContrast() = 0;
    virtual int GetHue() = 0;
    virtual int GetSaturation() = 0;
    virtual bool ToggleFullScreen() = 0;
    virtual bool ShowFullScreen(RECT rect) = 0;
    virtual bool IsFullScreen() = 0;
    virtual bool SaveSnapshot(const wchar_t* path, HWND window) = 0;
    virtual bool QuickSnapshot(const wchar_t* path) = 0;
    // 1 default renderer, 2 mixing renderer 7, 3 mixing renderer 9; applied at the next decoder start.
    virtual bool SetRenderMode(int mode) = 0;
    virtual int GetRenderMode() = 0;
    // codec: 1..10 (see the decoder types); true when the data reached the decoder.
    virtual bool InputVideoData(const uint8_t* data, int length, uint16_t sequence, uint8_t piece, int width,
                                int height, int codec) = 0;
    virtual IVideoButtonHelper* GetButtonHelper() = 0;
};

struct IVideoManage {
    virtual IVideoSession* CreateSession(HWND parent, int left, int top, int right, int bottom) = 0;
    virtual IVideoSession* CreateSessionNoDS(HWND parent, int left, int top, int right, int bottom) = 0;
    virtual bool ReleaseSession(IVideoSession* session) = 0;
    // A render window's WM_NOTIFY turned back into the window message for the session's parent.
    virtual bool HandleNotify(::IVideoSession* librarySession, const VideoNotifyInfo* info,
                              bool* handled) = 0;
};

IVideoManage* CreateVideoManage();
// False (nothing done) for an object that CreateVideoManage did not make.
bool ReleaseVideoManage(IVideoManage* manage);

}  // namespace ViewerMan
