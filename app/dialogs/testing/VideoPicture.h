#pragma once
// Whether a render session's window shows a decoded picture.
#include "platform/wintypes.h"

class QImage;

// A decoded picture has many colours over most of the image. What a window shows without one — its
// background, a state text such as "Disconnected", its buttons — has a few colours over most of it.
bool IsDecodedPicture(const QImage& image);

// Whether the window is shown and, as it paints now, shows a decoded picture.
bool ShowsPicture(HWND render);
