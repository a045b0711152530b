#pragma once
// What the skin services hold for a window: a control's text, tooltip, pictures and rectangle from
// the layout, fonts by role or by size, and the program's picture resources.
#include <cstdint>
#include <string>

#include "app/skin/NVRFont.h"

std::wstring GetControlText(uint32_t dialogID, uint32_t controlID);
std::wstring GetControlTipText(uint32_t dialogID, uint32_t controlID);
// Owned by the skin picture service; null when the layout names no picture or it does not load.
HBITMAP GetControlBitmap(uint32_t dialogID, uint32_t controlID);
HBITMAP GetControlPinBitmap(uint32_t dialogID, uint32_t controlID);
// 0, 0, -1, -1 when the layout holds no rectangle for the control.
RECT GetControlRect(uint32_t dialogID, uint32_t controlID);
CFont* GetSkinFont(zelk::FontRole role);
// A new font (the caller deletes it) of the size in tenths of a point, in the language's face.
HFONT CreateLangPointFont(int32_t pointTenths);
// The "Picture" resource of the id as a new bitmap owned by the caller; null when there is none.
HBITMAP LoadPictureResource(uint16_t id);
SIZE GetBitmapSize(HBITMAP bitmap);
