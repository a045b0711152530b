/*
 * Collects filled rectangles and texts in a list and paints them in the order they were added, so
 * a later item covers an earlier one. The text methods end in AddTextWithFont, and both scales go
 * through AddScale, which adds its labels the same way. Draw leaves the list unchanged, so the
 * same content can be painted again.
 */
#include "app/dialogs/media/ChildRectHelper.h"

#include "app/core/DialogFunctions.h"
#include "app/skin/ui/ControlSetting.h"
#include "app/text/SkinLookup.h"
#include "base/TextConv.h"

namespace {
constexpr COLORREF kWhite = 0xFFFFFF;
}

void CChildRectHelper::AddFillRect(int left, int top, int right, int bottom, COLORREF colour) {
    m_items.push_back(Item{0, RECT{left, top, right, bottom}, {}, nullptr, 0, colour});
}

void CChildRectHelper::AddTextWithFont(int left, int top, int right, int bottom, COLORREF colour,
                                       const std::wstring& text, CFont* font, UINT format) {
    // The text is copied into the item, but the font is kept as a bare pointer and must live until
    // the last Draw.
    m_items.push_back(Item{1, RECT{left, top, right, bottom}, text, font, format, colour});
}

void CChildRectHelper::AddText(int left, int top, int right, int bottom, COLORREF colour,
                               const std::wstring& text, UINT format) {
    AddTextWithFont(left, top, right, bottom, colour, text, GetSkinFont(zelk::role::Normal_Text), format);
}

void CChildRectHelper::AddWhiteTextWithFont(int left, int top, int right, int bottom,
                                            const std::wstring& text, CFont* font, UINT format) {
    AddTextWithFont(left, top, right, bottom, kWhite, text, font, format);
}

void CChildRectHelper::AddWhiteText(int left, int top, int right, int bottom, const std::wstring& text,
                                    UINT format) {
    AddText(left, top, right, bottom, kWhite, text, format);
}

void CChildRectHelper::AddHourScale(const RECT& rect, COLORREF colour) {
    AddScale(rect, colour, 24, 1);
}

void CChildRectHelper::AddMinuteScale(const RECT& rect, COLORREF colour) {
    AddScale(rect, colour, 60, 5);
}

void CChildRectHelper::AddScale(const RECT& rect, COLORREF colour, int last, int step) {
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    CFont* font = GetSkinFont(zelk::role::Small_Text);
    for (int v = 0; v <= last; v += step) {
        // Multiplying before dividing keeps the rounding loss below one pixel and puts the last
        // label on the right edge. With left 100, right 820 and last 24, hour 6 lands at 100 + 6 *
        // 720 / 24 = 280, so its label spans 273 to 287.
        const int x = rect.left + v * (rect.right - rect.left) / last;
        AddTextWithFont(x - 7, rect.top - 15, x + 7, rect.top, colour, FormatNumberW(v, 0, L' ', 10), font,
                        DT_CENTER | DT_NOPREFIX);
    }
}

void CChildRectHelper::Draw(CDC* dc) const {
    for (const Item& item : m_items) {
        if (item.kind == 0)
            FillRectSolid(dc, item.rect, item.colour);
        else
            DrawRectText(dc, item.rect, item.text, item.colour, item.font, item.format);
    }
}
