#pragma once
// Whole-file reads and writes.
#include <sys/types.h>

#include <string>

// The whole file as bytes; empty when it does not open, is empty, is larger than 134,217,727 bytes
// or cannot be read in one go.
std::string ReadFileToString(const std::wstring& path);

// Writes the bytes to a temporary file beside `path` and renames it over the old file, so a failed
// write leaves the old content whole. The file ends up with `mode`.
bool WriteFileReplacing(const std::wstring& path, const std::string& bytes, mode_t mode);
