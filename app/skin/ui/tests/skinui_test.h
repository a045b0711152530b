#pragma once
// Shared pieces of the skinned controls' tests: a parent window that records what its children
// send it, controls attached the way dialogs attach them (a plain control subclassed by the skinned
// object), pictures of coloured cells, and grabbing a window's face.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"

namespace skinuitest {

struct Sent {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Sent& o) const {
        return message == o.message && wParam == o.wParam && lParam == o.lParam;
    }
};

inline std::ostream& operator<<(std::ostream& out, const Sent& s) {
    return out << std::hex << "{0x" << s.message << ", 0x" << s.wParam << ", 0x" << s.lParam << "}"
               << std::dec;
}

// Records private messages and command notifications from its children.
class RecordingParent : public CWnd {
public:
    RecordingParent(int width = 300, int height = 200) {
        CreateEx(0, L"ZkTestParent", L"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, 0);
    }
    ~RecordingParent() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message >= WM_APP || message == WM_COMMAND) {
            sent.push_back({message, wParam, message == WM_COMMAND ? 0 : lParam});
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // Only the private messages.
    std::vector<Sent> Private() const {
        std::vector<Sent> out;
        for (const Sent& s : sent) {
            if (s.message >= WM_APP) {
                out.push_back(s);
            }
        }
        return out;
    }
    std::vector<Sent> sent;
};

// Creates the plain control (a template's control) and lets the skinned object subclass it.
template <typename Base, typename Control>
void Attach(Control& control, CWnd* parent, DWORD style, const RECT& rect, UINT id) {
    Base plain;
    plain.Create(L"", WS_CHILD | WS_VISIBLE | style, rect, parent, id);
    ASSERT_TRUE(control.SubclassWindow(plain.m_hWnd));
}

inline LPARAM Point(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

// A bitmap of columns x rows cells of the given size, cell (c, r) filled with colours[r * columns + c].
inline void MakeCells(CBitmap* bitmap, int columns, int rows, int cellWidth, int cellHeight,
                      const std::vector<COLORREF>& colours) {
    bitmap->CreateBitmap(columns * cellWidth, rows * cellHeight);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(bitmap);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            dc.FillSolidRect(c * cellWidth, r * cellHeight, cellWidth, cellHeight, colours[r * columns + c]);
        }
    }
    dc.SelectObject(old);
}

inline QImage Grab(CWnd* wnd) {
    return wnd->GetWidget()->grab().toImage();
}

// The pixel as a COLORREF.
inline COLORREF PixelAt(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

}  // namespace skinuitest
