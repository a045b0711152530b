#pragma once
// The program's balloon: a cream box with rounded corners and a tail pointing at a screen point,
// showing a title (and, for the text balloon, a second text) until its time-out or a click.
#include <string>

#include "platform/ui/gdi.h"
#include "platform/ui/wnd.h"

class CBalloonTipW : public CWnd {
public:
    static constexpr UINT_PTR kTimerID = 100;

    ~CBalloonTipW() override;
    // Measures nothing: the caller gives the balloon's size. Returns whether the window was made.
    bool CreateBalloon(const std::wstring& title, HFONT titleFont, HBITMAP icon, int width, int height, int x,
                       int y);
    // Lays out and shows the title alone; the size is measured unless width, height and no-wrap
    // give a fixed one.
    void ShowTitle(int x, int y, const std::wstring& title, HFONT titleFont, HBITMAP icon, UINT timeout,
                   int width, int height, BOOL noWrap);
    void ShowWithTimeout(UINT milliseconds);
    void SetMargins(int a, int b);
    void Hide();

    CRect GetWindowPlace() const { return windowRect_; }
    CRect GetTitleRect() const { return titleRect_; }
    // The tail's three corners (tip first) in client coordinates.
    const POINT* GetTail() const { return tail_; }
    bool IsAbove() const { return above_; }

    virtual void DrawBalloon(CDC* dc);
    virtual void DrawContent(CDC* dc);
    virtual void LayoutBalloon(int width, int height, int x, int y, HBITMAP icon);
    virtual void LayoutBalloonRegion(int width, int height, int x, int y, HBITMAP icon);

    int OnCreate(CREATESTRUCTW* create) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    void OnTimer(UINT_PTR id) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnRButtonDown(UINT flags, CPoint point) override;

protected:
    // Measures a text with the font: wrapped at width when it is not 0, else on its own lines.
    static CSize MeasureText(const std::wstring& text, HFONT font, int width);
    // The title's size: wrapped at width when it is not 0; on its own lines an icon adds its width
    // (and 3) and raises the height to its own. An empty title measures nothing.
    static CSize MeasureTitle(const std::wstring& title, HFONT font, HBITMAP icon, int width);
    // The rest of the placement once the left edge, the side and the tail's base are known.
    void PlaceBody(int width, int height, bool above, int tipX, int baseLeft, HBITMAP icon);

    int monitorLeft_ = 0;
    int monitorTop_ = 0;
    int monitorWidth_ = 0;
    int monitorHeight_ = 0;
    int hMargin_ = 4;
    int vMargin_ = 4;
    CRect titleRect_;
    CRect windowRect_;
    std::wstring title_;
    HFONT titleFont_ = nullptr;
    HBITMAP icon_ = nullptr;
    POINT tail_[3] = {};
    CRect body_;
    int radius_ = 0;
    bool above_ = false;
    CWnd owner_;
};

class CExBalloonTipW : public CBalloonTipW {
public:
    // Lays out and shows the title and text; the size is measured unless width, height and no-wrap
    // give a fixed one.
    void Show(int x, int y, const std::wstring& title, const std::wstring& text, HFONT titleFont,
              HFONT textFont, HBITMAP icon, UINT timeout, int width, int height, BOOL noWrap);
    CRect GetTextRect() const { return textRect_; }
    const std::wstring& GetText() const { return text_; }
    void DrawContent(CDC* dc) override;

private:
    bool automatic_ = true;
    bool splitDone_ = false;
    CRect textRect_;
    std::wstring text_;
    HFONT textFont_ = nullptr;
};

CExBalloonTipW* ShowBalloonMessage(int x, int y, const std::wstring& title, const std::wstring& text,
                                   HFONT titleFont, HFONT textFont, HBITMAP icon, UINT timeout, int width,
                                   int height, BOOL noWrap);
CExBalloonTipW* ShowBalloonMessage(int x, int y, const char* title, const char* text, HFONT titleFont,
                                   HFONT textFont, HBITMAP icon, UINT timeout, int width, int height,
                                   BOOL noWrap);
void HideBalloonMessage();
// The process-wide balloon message, shown or not.
CExBalloonTipW* GetBalloonMessage();
// The same for the plain balloon, which shows a title only.
CBalloonTipW* ShowBalloon(int x, int y, const std::wstring& title, HFONT titleFont, HBITMAP icon,
                          UINT timeout, int width, int height, BOOL noWrap);
CBalloonTipW* ShowBalloon(int x, int y, const char* title, HFONT titleFont, HBITMAP icon, UINT timeout,
                          int width, int height, BOOL noWrap);
void HideBalloon();
