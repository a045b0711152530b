#pragma once
// The vertical scroll bar that the list and tree controls draw at the right edge of their client
// area while their rows outrun it (and the list's bar along the bottom edge while its columns
// outrun its width), and the frame that WS_BORDER asks for. A bar wider than high lies along the
// bottom edge: its "rows" run from left to right.
#include "platform/ui/gdi.h"
#include "platform/ui/wnd.h"

namespace zui::detail {

// Where the bar lies in `client`, at the right edge or, `lying`, along the bottom edge: empty when
// `rows` fit in `perPage`.
CRect RowScrollBarRect(const CRect& client, int rows, int perPage, bool lying = false);

// The bar: an arrow box at each end and a thumb whose place and length follow the first row shown.
void PaintRowScrollBar(CDC& dc, const CRect& bar, int top, int rows, int perPage);

// The first row to show after a click at `at` on the bar (y, or x on a lying bar): the arrows move one row,
// the track above or below the thumb a page; the result stays within 0 and the last full page.
int RowScrollBarClick(const CRect& bar, int top, int rows, int perPage, int y);

// A one-pixel frame round `client` when the window's style carries WS_BORDER or WS_EX_CLIENTEDGE.
void PaintBorder(CDC& dc, const CWnd& window, const CRect& client);

}  // namespace zui::detail
