#pragma once
// GDI over QPainter: device contexts (window, memory), bitmaps, fonts, pens, brushes and regions
// with the Win32 calls and the MFC-shaped wrappers that the windows draw with.
//
// A memory DC draws into the bitmap selected into it; a window DC draws only while the window
// paints (WM_PAINT); outside painting a window DC measures text but draws nowhere.
#include <memory>
#include <string>

#include "platform/ui/geometry.h"
#include "platform/ui/uiexport.h"
#include "platform/ui/uitypes.h"

class QPainter;
class QImage;
class QFont;
class QRegion;
class QColor;
class CWnd;

class ZUI_API CGdiObject {
public:
    CGdiObject() = default;
    virtual ~CGdiObject();
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    HGDIOBJ m_hObject = nullptr;
    operator HGDIOBJ() const { return m_hObject; }
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    BOOL Attach(HGDIOBJ object);
    HGDIOBJ Detach();
    BOOL DeleteObject();
};

class ZUI_API CBitmap : public CGdiObject {
public:
    static CBitmap* FromHandle(HBITMAP bitmap);
    BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
    BOOL CreateBitmap(int width, int height);
    int GetBitmap(BITMAP* info) const;
    CSize GetSize() const;
    operator HBITMAP() const { return m_hObject; }
};

class ZUI_API CFont : public CGdiObject {
public:
    static CFont* FromHandle(HFONT font);
    // Height in tenths of a point.
    BOOL CreatePointFont(int pointTenths, LPCWSTR face, class CDC* dc = nullptr);
    BOOL CreateFontIndirect(const LOGFONTW* font);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                    BYTE quality, BYTE pitchAndFamily, LPCWSTR face);
    int GetLogFont(LOGFONTW* font) const;
    operator HFONT() const { return m_hObject; }
};

class ZUI_API CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
    static CPen* FromHandle(HPEN pen);
    BOOL CreatePen(int style, int width, COLORREF colour);
    operator HPEN() const { return m_hObject; }
};

class ZUI_API CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
    static CBrush* FromHandle(HBRUSH brush);
    BOOL CreateSolidBrush(COLORREF colour);
    BOOL CreatePatternBrush(CBitmap* bitmap);
    operator HBRUSH() const { return m_hObject; }
};

class ZUI_API CRgn : public CGdiObject {
public:
    static CRgn* FromHandle(HRGN region);
    BOOL CreateRectRgn(int left, int top, int right, int bottom);
    BOOL CreateRectRgnIndirect(const RECT* rect);
    BOOL CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
    BOOL CreateEllipticRgn(int left, int top, int right, int bottom);
    BOOL CreatePolygonRgn(const POINT* points, int count, int fillMode);
    int CombineRgn(CRgn* a, CRgn* b, int mode);
    BOOL PtInRegion(int x, int y) const;
    int GetRgnBox(RECT* rect) const;
    operator HRGN() const { return m_hObject; }
};

class ZUI_API CDC {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;
    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    static CDC* FromHandle(HDC dc);

    // A memory DC: draws into the bitmap selected into it (a 1 x 1 one until then).
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();

    HGDIOBJ SelectObject(HGDIOBJ object);
    CBitmap* SelectObject(CBitmap* bitmap);
    CFont* SelectObject(CFont* font);
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CGdiObject* SelectStockObject(int index);
    CFont* GetCurrentFont() const;
    CBitmap* GetCurrentBitmap() const;
    int SaveDC();
    BOOL RestoreDC(int saved);

    COLORREF SetTextColor(COLORREF colour);
    COLORREF GetTextColor() const { return textColour_; }
    COLORREF SetBkColor(COLORREF colour);
    COLORREF GetBkColor() const { return bkColour_; }
    int SetBkMode(int mode);
    int GetBkMode() const { return bkMode_; }
    // HALFTONE stretches smoothly, the other modes take the nearest pixel.
    int SetStretchBltMode(int mode);
    int GetStretchBltMode() const { return stretchMode_; }
    CPoint SetViewportOrg(int x, int y);
    CPoint GetViewportOrg() const { return viewportOrg_; }
    CPoint OffsetViewportOrg(int dx, int dy);

    void FillSolidRect(const RECT* rect, COLORREF colour);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF colour);
    void FillRect(const RECT* rect, CBrush* brush);
    void FrameRect(const RECT* rect, CBrush* brush);
    void Draw3dRect(const RECT* rect, COLORREF topLeft, COLORREF bottomRight);
    BOOL DrawEdge(RECT* rect, UINT edge, UINT flags);
    void DrawFocusRect(const RECT* rect);
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(const RECT* rect);
    BOOL RoundRect(int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
    BOOL Ellipse(int left, int top, int right, int bottom);
    BOOL Polygon(const POINT* points, int count);
    BOOL Polyline(const POINT* points, int count);
    CPoint MoveTo(int x, int y);
    BOOL LineTo(int x, int y);
    BOOL FillRgn(CRgn* region, CBrush* brush);
    // Paints the region's edge, width pixels wide at the sides and height at the top and bottom.
    BOOL FrameRgn(CRgn* region, CBrush* brush, int width, int height);

    // DrawText with DT_LEFT/CENTER/RIGHT, DT_TOP/VCENTER/BOTTOM (single line), DT_SINGLELINE,
    // DT_WORDBREAK, DT_END_ELLIPSIS/PATH_ELLIPSIS/WORD_ELLIPSIS, DT_NOPREFIX, DT_NOCLIP and
    // DT_CALCRECT (measures: the rectangle's right and bottom are set, nothing is drawn). Answers the
    // height of the text.
    int DrawText(const std::wstring& text, RECT* rect, UINT format);
    int DrawText(LPCWSTR text, int count, RECT* rect, UINT format);
    BOOL TextOut(int x, int y, const std::wstring& text);
    CSize GetTextExtent(const std::wstring& text) const;
    BOOL GetTextMetrics(TEXTMETRICW* metrics) const;

    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int sx, int sy, DWORD rop);
    BOOL StretchBlt(int x, int y, int width, int height, CDC* source, int sx, int sy, int sw, int sh,
                    DWORD rop);
    // Pixels of a memory DC's bitmap; CLR_INVALID outside it and on window DCs.
    COLORREF GetPixel(int x, int y) const;
    COLORREF SetPixel(int x, int y, COLORREF colour);
    // A printer DC answers with its page and resolution.
    virtual int GetDeviceCaps(int index) const;
    int IntersectClipRect(int left, int top, int right, int bottom);
    int IntersectClipRect(const RECT* rect);
    int ExcludeClipRect(int left, int top, int right, int bottom);
    int SelectClipRgn(CRgn* region);

    // The painter behind this DC (a memory DC's starts here); null when it draws nowhere.
    QPainter* GetPainter() const;

    // Draws through a painter owned elsewhere (a window being painted); ResetState lets it go.
    void AttachPainter(QPainter* painter, CWnd* wnd);
    void ResetState();

private:
    void Begin();
    void End();
    void ApplyFont();
    QImage* TargetImage() const;

    QPainter* painter_ = nullptr;
    bool ownsPainter_ = false;
    HBITMAP bitmap_ = nullptr;  // selected into a memory DC
    bool memory_ = false;
    CWnd* wnd_ = nullptr;
    HFONT font_ = nullptr;
    HPEN pen_ = nullptr;
    HBRUSH brush_ = nullptr;
    COLORREF textColour_ = 0;
    COLORREF bkColour_ = 0xFFFFFF;
    int bkMode_ = OPAQUE;
    int stretchMode_ = BLACKONWHITE;
    CPoint viewportOrg_;
    CPoint pos_;
    std::unique_ptr<QImage> scratch_;
    std::unique_ptr<struct SavedStack> saved_;
    friend struct SavedStack;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

// Paints the window during WM_PAINT.
class ZUI_API CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};
};

// A DC of the window's client area: draws into the window's face while it paints, else nowhere.
class ZUI_API CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
};
using CWindowDC = CClientDC;

// Win32 GDI calls.
ZUI_API HDC CreateCompatibleDC(HDC dc);
ZUI_API BOOL DeleteDC(HDC dc);
ZUI_API HDC GetDC(HWND hwnd);
ZUI_API int ReleaseDC(HWND hwnd, HDC dc);
ZUI_API HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
ZUI_API BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
ZUI_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
ZUI_API BOOL DeleteObject(HGDIOBJ object);
ZUI_API HGDIOBJ GetStockObject(int index);
ZUI_API int GetObjectW(HGDIOBJ object, int size, LPVOID buffer);
ZUI_API HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
ZUI_API HBRUSH CreateSolidBrush(COLORREF colour);
ZUI_API HPEN CreatePen(int style, int width, COLORREF colour);
ZUI_API HFONT CreateFontIndirectW(const LOGFONTW* font);
ZUI_API HRGN CreateRectRgn(int left, int top, int right, int bottom);
ZUI_API HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int ellipseWidth,
                                int ellipseHeight);
ZUI_API HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
ZUI_API int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
ZUI_API BOOL PtInRegion(HRGN region, int x, int y);
ZUI_API int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
ZUI_API int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format);
ZUI_API COLORREF SetTextColor(HDC dc, COLORREF colour);
ZUI_API COLORREF SetBkColor(HDC dc, COLORREF colour);
ZUI_API int SetBkMode(HDC dc, int mode);
ZUI_API int SetStretchBltMode(HDC dc, int mode);
ZUI_API BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
ZUI_API BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int sw,
                        int sh, DWORD rop);
ZUI_API COLORREF GetPixel(HDC dc, int x, int y);
ZUI_API int GetDeviceCaps(HDC dc, int index);
ZUI_API DWORD GetSysColor(int index);
ZUI_API HBRUSH GetSysColorBrush(int index);
ZUI_API int GetSystemMetrics(int index);
// Bitmaps from BMP, JPEG, PNG or GIF files (IMAGE_BITMAP with LR_LOADFROMFILE); null when unreadable.
ZUI_API HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);

namespace zui {
// The image behind a bitmap handle (32-bit ARGB), the font behind a font handle, the region behind
// a region handle; null for other handles.
ZUI_API QImage* BitmapImage(HBITMAP bitmap);
ZUI_API const QFont* FontOf(HFONT font);
ZUI_API const QRegion* RegionOf(HRGN region);
ZUI_API HBITMAP CreateBitmapFromImage(const QImage& image);
ZUI_API HBITMAP LoadBitmapFile(const std::wstring& path);
// Hands a DC out as a handle that DeleteDC frees.
ZUI_API HDC AdoptDC(std::unique_ptr<CDC> dc);
ZUI_API QColor ToQColor(COLORREF colour);
ZUI_API COLORREF FromQColor(const QColor& colour);
}  // namespace zui
