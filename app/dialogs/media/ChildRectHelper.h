#pragma once
// A painter of coloured rectangles and texts, kept as a list and drawn in order; the playback bars
// and some dialogs draw their time scales with it.
#include <string>
#include <vector>

#include "app/config/RegisterMan.h"
#include "platform/ui/gdi.h"

class CChildRectHelper : public ISingletonBase {
public:
    CChildRectHelper() = default;
    virtual ~CChildRectHelper() = default;

    void AddFillRect(int left, int top, int right, int bottom, COLORREF colour);
    void AddTextWithFont(int left, int top, int right, int bottom, COLORREF colour, const std::wstring& text,
                         CFont* font, UINT format);
    // The skin's normal text font.
    void AddText(int left, int top, int right, int bottom, COLORREF colour, const std::wstring& text,
                 UINT format);
    void AddWhiteTextWithFont(int left, int top, int right, int bottom, const std::wstring& text, CFont* font,
                              UINT format);
    void AddWhiteText(int left, int top, int right, int bottom, const std::wstring& text, UINT format);
    // Labels 0 to 24 (hours) or 0, 5, ... 60 (minutes) standing on the rectangle's top edge, each 14
    // pixels wide and 15 high and centred on its place; nothing for an empty rectangle.
    void AddHourScale(const RECT& rect, COLORREF colour);
    void AddMinuteScale(const RECT& rect, COLORREF colour);
    void Clear() { m_items.clear(); }
    void Draw(CDC* dc) const;

    struct Item {
        int kind = 0;  // 0 filled rectangle, 1 text
        RECT rect{};
        std::wstring text;
        CFont* font = nullptr;
        UINT format = 0;
        COLORREF colour = 0;
    };
    const std::vector<Item>& Items() const { return m_items; }

private:
    void AddScale(const RECT& rect, COLORREF colour, int last, int step);

    std::vector<Item> m_items;
};
