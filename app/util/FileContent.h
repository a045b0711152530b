#pragma once
// The whole file as bytes; empty when it does not open, is empty, is larger than 134,217,727 bytes
// or cannot be read in one go.
#include <string>

std::string ReadFileToString(const std::wstring& path);
