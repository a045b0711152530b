#pragma once
// What the viewer tests share: a parent window that records the messages it gets, and pumping the
// queue until a condition holds (bounded in time).
#include <QCoreApplication>
#include <QImage>
#include <QWidget>
#include <chrono>
#include <functional>
#include <vector>

#include "media/viewer/IVideoSession.h"
#include "platform/ui/wnd.h"
#include "platform/winmsg.h"

namespace viewertest {

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    VideoNotifyInfo notify;  // a copy: the record lives only for the call
};

inline std::vector<Received>& ParentLog() {
    static std::vector<Received> log;
    return log;
}

inline LRESULT CALLBACK ParentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTIFY || (message >= 0x100 && message <= 0x20A))
        ParentLog().push_back(
            {message, wParam, lParam,
             message == WM_NOTIFY ? *reinterpret_cast<const VideoNotifyInfo*>(lParam) : VideoNotifyInfo{}});
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A visible top-level window to put sessions in.
inline HWND MakeParent(int width, int height) {
    ParentLog().clear();
    return zui::CreateProcWindow(0, &ParentProc, L"parent", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                                 nullptr, 0, nullptr);
}

inline bool PumpUntil(const std::function<bool()>& done, int boundMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        zplat::PumpPending();
    }
    return true;
}

inline QImage Grab(HWND hwnd) {
    return CWnd::FromHandle(hwnd)->GetWidget()->grab().toImage();
}

}  // namespace viewertest
