#pragma once
// Pickers and drawing helpers the dialogs share.
#include <string>

#include "platform/ui/gdi.h"

// The chosen folder, or empty when cancelled; file-system folders only.
std::wstring SelectFolderPath(HWND owner, const std::wstring& title, UINT flags,
                              const std::wstring& startFolder);

// Save-file flags: hide the read-only box, ask before overwriting.
constexpr DWORD kOFNHideReadOnly = 0x4;
constexpr DWORD kOFNOverwritePrompt = 0x2;

// The chosen full path, or empty when cancelled. The filter is the system's list of description
// and pattern pairs, each ended by a NUL, the list by a second NUL; the file name is cut to 259
// characters; flags 0 stand for hide-read-only and ask-before-overwriting.
std::wstring SelectSaveFilePath(HWND owner, const std::wstring& initialFolder, const std::wstring& filter,
                                const std::wstring& fileName, const std::wstring& defaultExt, DWORD flags);

void FillRectSolid(CDC* dc, const RECT& rect, COLORREF colour);
// Text drawn transparently in the colour and font (none: the current one) with an ampersand drawn
// as it is; wrapped text asked to be centred vertically is centred by its measured height.
void DrawRectText(CDC* dc, const RECT& rect, const std::wstring& text, COLORREF colour, CFont* font,
                  UINT flags);
