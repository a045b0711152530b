#pragma once
// The library's overlay buttons: bitmap strips drawn as child windows over a session's video,
// laid out as the video window changes size and reporting clicks to a chosen window.
#include "platform/ui/uitypes.h"

// Placements: 0 fixed to the top-left, 1 follows the right edge, 2 the bottom edge, 3 both.
struct IVideoButtonHelper {
    // 0 when the bitmap cannot be read; else the button's id (never 0).
    virtual int AddButton(int x, int y, HBITMAP bitmap, int imageCount, int imageIndex, UINT notifyMessage,
                          HWND notifyWindow, int placement) = 0;
    virtual bool RemoveButton(int id) = 0;
    virtual void SetButtonImage(int id, int index) = 0;
    virtual int GetButtonImage(int id) = 0;
    virtual int GetButtonImageCount(int id) = 0;
    virtual void ShowButton(int id, bool show) = 0;
    virtual int IsButtonShown(int id) = 0;
    virtual void EnableButton(int id, bool enable) = 0;
    virtual int IsButtonEnabled(int id) = 0;
    virtual void SetButtonText(int id, const wchar_t* text) = 0;
    virtual HWND GetButtonWindow(int id) = 0;
};
