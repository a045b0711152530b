#pragma once
// The application-wide facts and the small pieces of shared window state of the main program:
// names, title, version texts, the shared image list, default folders, PTZ speeds, the video-area
// window and its full screen, the camera shown full screen, the page and the preset layout.
#include <cstdint>
#include <string>

#include "base/ZelkObservable.h"
#include "platform/ui/uitypes.h"

// The video area entered or left full screen; the windows were moved already.
struct IVideoFullSink {
    virtual void OnVideoFull() = 0;
};

// The camera shown full screen changed.
struct ISessionFullSink {
    virtual void OnSessionFull() = 0;
};

class ITelvaneMan : public zelk::IZelkObservable<IVideoFullSink>,
                    public zelk::IZelkObservable<ISessionFullSink> {
public:
    ~ITelvaneMan() override = default;
    virtual std::wstring GetProductName() = 0;
    virtual std::wstring GetTitle() = 0;
    virtual std::wstring GetFileVersion() = 0;
    virtual std::wstring GetCopyright() = 0;
    // The default folders ("D:" or "C:" followed by the folder's own tail, empty when neither
    // drive is usable); with create the folder is made with its parents.
    virtual std::wstring GetDefaultSnapshotDir(bool create) = 0;
    virtual std::wstring GetDefaultTransAVIDir(bool create) = 0;
    virtual std::wstring GetDefaultRecordDir(bool create) = 0;
    virtual std::wstring GetDefaultAutoRecordDir(bool create) = 0;
    virtual bool GetStartFlag() = 0;
    virtual void SetLoginServer(uint32_t server) = 0;
    virtual uint32_t GetLoginServer() = 0;
    // The step follows the speed: speed / 6, at least 5.
    virtual void SetPanSpeed(uint32_t speed) = 0;
    virtual uint32_t GetPanSpeed() = 0;
    virtual uint32_t GetPanStep() = 0;
    virtual void SetTiltSpeed(uint32_t speed) = 0;
    virtual uint32_t GetTiltSpeed() = 0;
    virtual uint32_t GetTiltStep() = 0;
    // Kept with its parent at the time; null forgets both.
    virtual void SetVideoWnd(HWND window) = 0;
    virtual HWND GetVideoWnd() = 0;
    // A temporary change leaves the restore flag as it was.
    virtual void SetFullScreen(bool full, bool temporary) = 0;
    virtual bool IsFullScreen() = 0;
    virtual bool GetFullScreenRestore() = 0;
    // Raises the event when the camera differs, or always with force.
    virtual void SetSessionFull(uint32_t camera, bool force) = 0;
    // The camera shown full screen, 0 for none.
    virtual uint32_t IsSessionFull() = 0;
    virtual void SetPageIndex(int index) = 0;
    virtual int GetPageIndex() = 0;
    virtual void SetPresetLayoutIndex(int index) = 0;
    virtual int GetPresetLayoutIndex() = 0;
    // Owned here: callers attach it to their controls and never destroy it.
    virtual HIMAGELIST GetImageList() = 0;
};
