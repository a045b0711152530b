#pragma once
// What the operator's dialogs share: the close cross and reading numbers typed into edits.
#include <cstdint>
#include <string>

#include "app/dialogs/main/CloseButton.h"

// The number at the start of the text, as an unsigned integer: text that does not start with a digit
// reads as 0, and a number too large for 32 bits reads as the largest one.
uint32_t ParseUnsignedText(const std::wstring& text);
