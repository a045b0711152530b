#pragma once
// What the operator's dialogs share: the close cross, reading numbers typed into edits and checking
// a server and port the operator typed.
#include <cstdint>
#include <string>

#include "app/dialogs/main/CloseButton.h"
#include "app/skin/ui/DialogBase.h"

// The number at the start of the text, as an unsigned integer: text that does not start with a digit
// reads as 0, and a number too large for 32 bits reads as the largest one.
uint32_t ParseUnsignedText(const std::wstring& text);

// Whether the server edit holds text and the port edit a number from min to max; otherwise the
// dialog's balloon names the first fault at its control.
bool CheckServerAndPort(CDialogBase* dialog, CWnd* server, CWnd* port, uint32_t min, uint32_t max);

// Whether the text starts with a digit, so that it holds a number.
bool HoldsNumber(const std::wstring& text);
