#pragma once
// The video library's render session: one camera's video in a child window of a video pane, with
// its decoder, overlay texts, picture adjustments, zoom, full screen, snapshots and overlay
// buttons. Two implementations: without DirectShow (the component paints through GDI) and the
// DirectShow graph.
#include <cstdint>
#include <string>

#include "platform/ui/uitypes.h"

struct IVideoButtonHelper;
struct IVideoSessionEX;

struct IVideoSession {
    virtual void SetTitle(const std::wstring& title) = 0;
    virtual void SetOverlayText(const wchar_t* text) = 0;
    // Lines joined with line feeds; position 0..8, anything else ignored.
    virtual void SetOverlayTextEx(const wchar_t* const* lines, int count, int position) = 0;
    virtual HWND GetRenderWindow() = 0;
    virtual HWND GetWindow() = 0;
    virtual void SetParentWindow(HWND parent) = 0;
    virtual void SetRect(const RECT& rect) = 0;
    virtual RECT GetRect() = 0;
    virtual void Show(bool show) = 0;
    virtual bool IsShown() = 0;
    virtual bool IsFullScreen() = 0;
    virtual bool ToggleFullScreen() = 0;
    // Null covers the session window's monitor.
    virtual bool ShowFullScreen(const RECT* rect) = 0;
    virtual bool SetScale(double x, double y) = 0;
    // In 1/10000 of the picture; width or height -1 reaches the far edge.
    virtual bool SetZoomRect(int x, int y, int width, int height) = 0;
    virtual bool SetBCHS(int brightness, int contrast, int hue, int saturation) = 0;
    virtual void SetMirror(int mirror) = 0;
    virtual void SetFlip(int flip) = 0;
    virtual void SetDecodeFlags(int flags) = 0;
    virtual bool Snapshot(const std::wstring& path, HWND window) = 0;
    virtual bool QuickSnapshot(const std::wstring& path) = 0;
    virtual int GetVideoMode() = 0;
    virtual int SetVideoMode(int mode) = 0;
    virtual IVideoButtonHelper* GetButtonHelper() = 0;
    virtual IVideoSessionEX* GetSessionEX() = 0;
};

struct IVideoSessionEX {
    // (Re)starts the session for pictures of this size and codec index (0..9).
    virtual bool OpenDecoder(int width, int height, int codec) = 0;
    virtual void CloseDecoder() = 0;
    // piece 0 starts a frame; the others follow it in order.
    virtual bool InputData(const uint8_t* data, int length, uint16_t sequence, uint8_t piece) = 0;
};

// What a session sends its parent with WM_NOTIFY (wParam = the session, lParam = this record): the
// header (sender window = the render window, sender id = the session, code = the message), then
// the pointer position in the render window for mouse messages, wParam and lParam for the wheel,
// wParam for keys and system commands.
struct VideoNotifyInfo {
    NMHDR hdr;
    int32_t value1;
    int32_t value2;
};

IVideoSession* CreateVideoSessionNoDS();
IVideoSession* CreateVideoSessionDS();
// Stops the session and destroys its windows.
void ReleaseVideoSession(IVideoSession* session);
