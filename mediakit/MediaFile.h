#pragma once
// Opening and removing the files the media kit writes, by the program's wide path names.
#include <cstdio>
#include <string>

FILE* OpenMediaFile(const std::wstring& path, const char* mode);
bool RemoveMediaFile(const std::wstring& path);
