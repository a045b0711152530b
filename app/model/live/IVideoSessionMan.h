#pragma once
// The render session of every camera shown in a video window: created and destroyed for the
// placement helpers, fed the frames of the play modes, re-created when the render settings change,
// and the source of the session events. Calls for a camera without a session answer false, 0 or an
// empty rectangle.
#include <cstdint>
#include <string>

#include "base/MediaFrame.h"
#include "base/ZelkObservable.h"
#include "platform/ui/uitypes.h"

// Before a session is destroyed to be re-created by a render-setting change.
struct ISessionPreDestroySink {
    virtual void OnSessionPreDestroy(uint32_t camera) = 0;
};
// After the re-created session is in place.
struct ISessionCreateSink {
    virtual void OnSessionCreate(uint32_t camera) = 0;
};
struct ISessionPreHideSink {
    virtual void OnSessionPreHide(uint32_t camera) = 0;
};
struct ISessionShowSink {
    virtual void OnSessionShow(uint32_t camera) = 0;
};
struct ISessionMoveSink {
    virtual void OnSessionMove(uint32_t camera) = 0;
};
struct ISessionVideoPartSink {
    virtual void OnSessionVideoPart(uint32_t camera) = 0;
};
struct ISessionPreFullSink {
    virtual void OnSessionPreFull(uint32_t camera) = 0;
};
struct ISessionPreUnFullSink {
    virtual void OnSessionPreUnFull(uint32_t camera) = 0;
};
struct ISessionButtonClickSink {
    virtual void OnSessionButtonClick(uint32_t camera, int buttonId) = 0;
};
// After the recorded picture size changed.
struct ISessionMediaSizeSink {
    virtual void OnSessionMediaSize(uint32_t camera) = 0;
};
// After the motion flag was set or cleared.
struct ISessionMotionSink {
    virtual void OnSessionMotion(uint32_t camera) = 0;
};

class IVideoSessionMan : public zelk::IZelkObservable<ISessionPreDestroySink>,
                         public zelk::IZelkObservable<ISessionCreateSink>,
                         public zelk::IZelkObservable<ISessionPreHideSink>,
                         public zelk::IZelkObservable<ISessionShowSink>,
                         public zelk::IZelkObservable<ISessionMoveSink>,
                         public zelk::IZelkObservable<ISessionVideoPartSink>,
                         public zelk::IZelkObservable<ISessionPreFullSink>,
                         public zelk::IZelkObservable<ISessionPreUnFullSink>,
                         public zelk::IZelkObservable<ISessionButtonClickSink>,
                         public zelk::IZelkObservable<ISessionMediaSizeSink>,
                         public zelk::IZelkObservable<ISessionMotionSink> {
public:
    ~IVideoSessionMan() override = default;
    // A hidden extra session that gets the accepted key frames until its picture window exists.
    virtual void CreatePreviewSession(HWND parent, const RECT& rect) = 0;
    virtual void DestroyPreviewSession() = 0;
    // Every session starts hidden and shows with its first key frame that has a picture size.
    virtual void CreateSession(uint32_t camera, HWND parent, const RECT& rect) = 0;
    virtual void DestroySession(uint32_t camera) = 0;
    virtual void SetCaptionText(uint32_t camera, const std::wstring& text) = 0;
    virtual void SetStatusText(uint32_t camera, const std::wstring& text) = 0;
    virtual void ShowSession(uint32_t camera, bool show) = 0;
    virtual bool IsSessionShown(uint32_t camera) = 0;
    // In the single-window layout the picture keeps its aspect and is never enlarged.
    virtual bool MoveSession(uint32_t camera, const RECT& rect) = 0;
    // The displayed part in 1/10000 of the picture.
    virtual bool SetVideoPart(uint32_t camera, const RECT& part) = 0;
    virtual RECT GetVideoPart(uint32_t camera) = 0;
    // The window the picture is drawn in, and the session's own window that hosts it.
    virtual HWND GetSessionWnd(uint32_t camera) = 0;
    virtual HWND GetRenderWnd(uint32_t camera) = 0;
    virtual RECT GetSessionRect(uint32_t camera) = 0;
    // Flips the picture upside down: both the flip and the mirror flag turn.
    virtual void ToggleFlip(uint32_t camera) = 0;
    virtual void ToggleMirror(uint32_t camera) = 0;
    virtual bool IsFlipped(uint32_t camera) = 0;
    virtual bool IsMirrored(uint32_t camera) = 0;
    virtual void SetImageAdjust(uint32_t camera, int brightness, int contrast, int hue, int saturation) = 0;
    virtual bool SaveSnapshot(uint32_t camera, const std::wstring& path, HWND owner) = 0;
    virtual void SetSessionFull(uint32_t camera, bool full) = 0;
    // Re-fits a full-screen session after its picture size changed; true when it moved.
    virtual bool UpdateSessionFull(uint32_t camera) = 0;
    virtual bool IsSessionFull(uint32_t camera) = 0;
    // True when the frame was accepted.
    virtual bool DrawFrame(uint32_t camera, const MediaFrame& frame) = 0;
    // A WM_NOTIFY of the video-area window; non-zero when a session handled it.
    virtual LRESULT HandleNotify(WPARAM controlId, NMHDR* header, LRESULT* result) = 0;
    virtual bool GetHeaderFlag4(uint32_t camera) = 0;
    virtual bool GetHeaderFlag5(uint32_t camera) = 0;
    virtual void GetMediaSize(uint32_t camera, int& width, int& height) = 0;
    virtual bool GetMotion(uint32_t camera) = 0;
    // Overlay buttons; 0 when none was added.
    virtual int AddSessionButton2(uint32_t camera, int x, int y, HBITMAP bitmap, int imageCount) = 0;
    virtual int AddSessionButton3(uint32_t camera, int x, int y, HBITMAP bitmap, int imageCount) = 0;
    virtual bool RemoveSessionButton(uint32_t camera, int buttonId) = 0;
    virtual bool ShowSessionButton(uint32_t camera, int buttonId, bool show) = 0;
    virtual bool EnableSessionButton(uint32_t camera, int buttonId, bool enable) = 0;
    virtual bool SetSessionButtonImage(uint32_t camera, int buttonId, int image) = 0;
    virtual bool IsSessionButtonShown(uint32_t camera, int buttonId) = 0;
    virtual bool IsSessionButtonEnabled(uint32_t camera, int buttonId) = 0;
    // -1 when there is none.
    virtual int GetSessionButtonImage(uint32_t camera, int buttonId) = 0;
    // 0 normal, 1 hidden, 2 with milliseconds.
    virtual int GetTimeShowMode() = 0;
    // False when unchanged; else every session gets the new decode flags.
    virtual bool SetTimeShowMode(int mode) = 0;
    // 0x100: do not flip video automatically; 0x4000000: print decode times.
    virtual int GetSessionOptions() = 0;
    virtual bool SetSessionOptions(int options) = 0;
    // Clears motion flags set 60 s ago or more.
    virtual void CheckMotion() = 0;
};
