#pragma once
// The application's message box and balloon as the windows call them.
#include <string>

#include "platform/wintypes.h"

// Runs the skinned message box modally with the text and caption; OK alone unless showCancel.
// Answers IDOK or IDCANCEL.
int ShowMessageBox(const std::wstring& text, const std::wstring& caption, BOOL showCancel);
// The same with the application's title as caption.
int ShowAppMessageBox(const std::wstring& text, BOOL showCancel);
// Shows the text in the program's balloon anchored at the screen point.
void ShowBalloonAt(int x, int y, const std::wstring& text);
// The caption of preset layout 1 to 32 ("IDS_PRESETLAYOUT" and the number); another number gives
// the text of "IDS_PRESETLAYOUT_UNKNOW".
std::wstring GetPresetLayoutName(int number);
