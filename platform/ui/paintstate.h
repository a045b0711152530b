#pragma once
// What a window's paint event lends to the DCs opened during it (internal to the layer).
class QPainter;
class CWnd;

namespace zui::detail {
// The painter of the window's paint event in progress; null outside painting.
QPainter* ActivePainter(const CWnd* wnd);
void ForgetGdi(void* handle);
}  // namespace zui::detail
