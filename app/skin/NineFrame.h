#pragma once
// A popup's skin picture drawn as a frame of nine parts: the corners as drawn, the edges and the
// middle stretched, so a window resized from its template keeps the picture's borders.
#include "platform/ui/gdi.h"

// margins: left, top, right and bottom widths of the borders, the same in picture and window.
void DrawNineFrame(CDC* dc, HBITMAP picture, const RECT& client, const RECT& margins);
