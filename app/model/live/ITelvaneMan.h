#pragma once
// The main window's application facts. Only what the settings use is declared so far; the live
// view completes this interface.
#include <string>

#include "platform/wintypes.h"

class ITelvaneMan {
public:
    // The default folders ("D:" or "C:" followed by the folder's own tail, empty when neither
    // drive is usable); with create the folder is made with its parents.
    virtual std::wstring GetDefaultSnapshotDir(bool create) = 0;
    virtual std::wstring GetDefaultTransAVIDir(bool create) = 0;
    virtual std::wstring GetDefaultRecordDir(bool create) = 0;
    virtual std::wstring GetDefaultAutoRecordDir(bool create) = 0;
    // The video-area window; its monitor is the one sessions fill in full screen.
    virtual HWND GetVideoWnd() = 0;
    // Whether the whole video area is shown full screen.
    virtual bool IsFullScreen() = 0;

protected:
    ~ITelvaneMan() = default;
};
