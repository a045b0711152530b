#pragma once
// Whether a render session's window shows a decoded picture.
#include "platform/wintypes.h"

class QImage;
class QWidget;

// A decoded picture has many colours over most of the image. What a window shows without one — its
// background, a state text such as "Disconnected", its buttons — has a few colours over most of it.
bool IsDecodedPicture(const QImage& image);

// Whether the widget is on its display: its top-level window is mapped and exposed there and some
// of the widget is not clipped away. A grab draws a widget that never reached the screen, so a
// picture counts only from a widget on its display.
bool IsOnDisplay(const QWidget* widget);

// Whether the window is on its display and, as it paints now, shows a decoded picture.
bool ShowsPicture(HWND render);
