#pragma once
// "LangID.ini": the chosen language id between runs, stored as "LANGID=" and the id in decimal.
#include <cstdint>
#include <string>

// True when the file holds "LANGID=" (the id then follows it; no digits give 0).
bool LoadLangIDW(const wchar_t* path, uint32_t* langID);
bool LoadLangIDA(const char* path, uint32_t* langID);
// Replaces the file with exactly "LANGID=<id>"; a failed write leaves the old file as it was.
bool SaveLangIDW(const wchar_t* path, uint32_t langID);
bool SaveLangIDA(const char* path, uint32_t langID);
