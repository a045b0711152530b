#pragma once
// Whether a render session's window shows a decoded picture.
#include "platform/wintypes.h"

// Until its first picture is decoded, a session's render window is painted in one colour.
bool ShowsPicture(HWND render);
