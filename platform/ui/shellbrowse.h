#pragma once
// The shell's folder browser: SHBrowseForFolderW with its callback and messages (BFFM_INITIALIZED,
// BFFM_SELCHANGED; BFFM_SETSELECTIONW, BFFM_ENABLEOK, BFFM_SETSTATUSTEXTW to the browse window),
// over a non-native Qt folder dialog, or the picker hook of dialog.h (kind "folder") in tests.
// An item list here is a block from CoTaskMemAlloc holding a file-system path; free it with
// CoTaskMemFree (or ILFree).
#include "platform/com/com.h"
#include "platform/ui/uiexport.h"
#include "platform/ui/uitypes.h"

struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND hwnd, UINT message, LPARAM lParam, LPARAM data);

struct BROWSEINFOW {
    HWND hwndOwner;
    LPCITEMIDLIST pidlRoot;
    LPWSTR pszDisplayName;  // MAX_PATH characters: the chosen folder's name
    LPCWSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};

ZUI_API LPITEMIDLIST SHBrowseForFolderW(BROWSEINFOW* info);
// Copies the item list's path (at most MAX_PATH characters with the terminator).
ZUI_API BOOL SHGetPathFromIDListW(LPCITEMIDLIST list, LPWSTR path);
ZUI_API void ILFree(LPITEMIDLIST list);
