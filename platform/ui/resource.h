#pragma once
// Raw resources and bitmap resources, read from the program's resource folder (zui::ResourcePath):
// a resource of type "Picture" and id N is the file picture_N.bmp, a bitmap resource of id N the
// file bitmap_N.bmp. Resources stay loaded for the rest of the run, as a module's resources do.
#include "platform/ui/uiexport.h"
#include "platform/ui/uitypes.h"

struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = void*;

// Null when the type is not "Picture" (case ignored), the name is not an integer id, or no file
// holds the resource.
ZUI_API HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
ZUI_API HGLOBAL LoadResource(HMODULE module, HRSRC resource);
ZUI_API DWORD SizeofResource(HMODULE module, HRSRC resource);
ZUI_API LPVOID LockResource(HGLOBAL loaded);
// The bitmap resource of an integer id; null when none exists. The caller owns the bitmap.
ZUI_API HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);
