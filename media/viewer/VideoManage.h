/*
 * Puts a facade in front of the library's video sessions. Callers work with the ViewerMan
 * interfaces, while a facade holds a pointer to a global ::IVideoSession and forwards window,
 * title and full-screen calls to it. Mirror, flip, zoom and colour values are answered from fields
 * kept in the facade instead of being asked back from the library. The manager maps facades to
 * library sessions and back, because notifications name the library session and not the facade.
 */
#pragma once
#include <map>
#include <memory>

#include "media/viewer/IVideoButtonHelper.h"
#include "media/viewer/IVideoManage.h"
#include "platform/windowclass.h"

namespace ViewerMan {

class CVideoSession;

class CVideoButtonHelper final : public IVideoButtonHelper {
public:
    // 0x8000 + 0x65 is 0x8065, which lies in the range Windows leaves to applications from WM_APP
    // on, so it cannot collide with a system message.
    static constexpr UINT kClickMessage = 0x8000 + 0x65;  // WM_APP + 0x65

    explicit CVideoButtonHelper(CVideoSession* session);
    virtual ~CVideoButtonHelper();

    int AddButton(int x, int y, HBITMAP bitmap, int imageCount, int placement) override;
    bool RemoveButton(int id) override;
    int GetButtonImage(int id) override;
    int GetButtonImageCount(int id) override;
    bool SetButtonImage(int id, int index) override;
    bool ShowButton(int id, bool show) override;
    bool IsButtonShown(int id) override;
    bool EnableButton(int id, bool enable) override;
    bool IsButtonEnabled(int id) override;
    IVideoSession* GetSession() override;

    HWND Window() const { return m_window; }

private:
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    // Plain back pointer without ownership: the session holds its helper in m_buttons, so the
    // helper is meant to go no later than the session.
    CVideoSession* m_session;
    ::IVideoButtonHelper* m_library = nullptr;
    std::unique_ptr<zplat::CWindowClassUse> m_class;
    HWND m_window = nullptr;
    std::map<int, int> m_imageCounts;
};

class CVideoSession final : public IVideoSession, public IViewerManObservable<IVideoSessionSink> {
public:
    using IClickOperator =
        ::zelk::COperator<IVideoSessionSink, &IVideoSessionSink::OnVideoClick, IVideoSession*, int>;

    CVideoSession(::IVideoSession* library, bool directShow, HWND parent);
    ~CVideoSession() override;

    bool Register(IVideoSessionSink* sink) override;
    void Unregister(IVideoSessionSink* sink) override;
    HWND GetRenderWindow() override { return m_library->GetRenderWindow(); }
    HWND GetVideoWindow() override { return m_library->GetWindow(); }
    // Returns the stored parent, not the window of the library session; that one comes from
    // GetVideoWindow.
    HWND GetWindow() override { return m_parent; }
    bool SetRect(int left, int top, int right, int bottom) override;
    RECT GetRect() override { return m_library->GetRect(); }
    bool SetZoomRect(int left, int top, int right, int bottom) override;
    RECT GetZoomRect() override { return m_zoom; }
    void ShowVideo(bool show) override { m_library->Show(show); }
    bool IsVideoShown() override { return m_library->IsShown(); }
    void SetTitle(const std::wstring& title) override { m_library->SetTitle(title); }
    void SetOverlayTextEx(const wchar_t* text, int position) override;
    void SetOverlayText(const wchar_t* text) override;
    void SetMirror(bool mirror) override;
    bool GetMirror() override { return m_mirror; }
    void SetFlip(bool flip) override;
    bool GetFlip() override { return m_flip; }
    void SetDecodeFlags(int flags) override { m_library->SetDecodeFlags(flags); }
    void SetBCHS(int brightness, int contrast, int hue, int saturation) override;
    int GetBrightness() override { return m_brightness; }
    int GetContrast() override { return m_contrast; }
    int GetHue() override { return m_hue; }
    int GetSaturation() override { return m_saturation; }
    bool ToggleFullScreen() override { return m_library->ToggleFullScreen(); }
    // The rectangle is a by-value copy, so its address is good only during this call;
    // CVideoSessionBase reads it at once and keeps no pointer.
    bool ShowFullScreen(RECT rect) override { return m_library->ShowFullScreen(&rect); }
    bool IsFullScreen() override { return m_library->IsFullScreen(); }
    bool SaveSnapshot(const wchar_t* path, HWND window) override;
    // A null window makes the library save the picture without fitting it to the size of a window.
    bool QuickSnapshot(const wchar_t* path) override { return SaveSnapshot(path, nullptr); }
    bool SetRenderMode(int mode) override;
    int GetRenderMode() override { return m_renderMode; }
    bool InputVideoData(const uint8_t* data, int length, uint16_t sequence, uint8_t piece, int width,
                        int height, int codec) override;
    IVideoButtonHelper* GetButtonHelper() override;

    ::IVideoSession* Library() const { return m_library; }
    // A click of one of this session's overlay buttons.
    void RaiseClick(int buttonId);

private:
    // The observable base is a sink too; its own sink method is never called.
    void OnVideoClick(IVideoSession*, int) override {}

    ::IVideoSession* m_library;
    // In CVideoSessionBase the extension is the same object as the session, so this pointer is
    // valid exactly as long as m_library and needs no release of its own.
    IVideoSessionEX* m_decoder;
    std::unique_ptr<CVideoButtonHelper> m_buttons;
    bool m_directShow;
    bool m_mirror = false;
    bool m_flip = false;
    int m_brightness = 0, m_contrast = 0, m_hue = 0, m_saturation = 0;
    HWND m_parent;
    // Holds edges in 1/10000 of the picture, so the start value covers all of it. The library's
    // SetZoomRect takes a width and height instead: edges 2500 and 7500 correspond to a start of
    // 2500 and a width of 5000.
    RECT m_zoom{0, 0, 10000, 10000};
    int m_width = 0, m_height = 0, m_codec = 0;
    uint16_t m_lastSequence = 0;
    uint8_t m_lastPiece = 0;
    bool m_ready = false;
    int m_appliedMode = 1;
    int m_renderMode = 1;
};

class CVideoManage final : public IVideoManage {
public:
    virtual ~CVideoManage();

    IVideoSession* CreateSession(HWND parent, int left, int top, int right, int bottom) override;
    IVideoSession* CreateSessionNoDS(HWND parent, int left, int top, int right, int bottom) override;
    bool ReleaseSession(IVideoSession* session) override;
    bool HandleNotify(::IVideoSession* librarySession, const VideoNotifyInfo* info, bool* handled) override;

private:
    IVideoSession* Create(bool directShow, HWND parent, const RECT& rect);

    // The two maps hold the same pairs in opposite directions. An entry has to enter and leave
    // both together, or a lookup could return a pointer to a session that is gone.
    std::map<IVideoSession*, ::IVideoSession*> m_byFacade;
    std::map<::IVideoSession*, CVideoSession*> m_byLibrary;
};

}  // namespace ViewerMan
