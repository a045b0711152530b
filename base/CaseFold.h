#pragma once
// The program's one case mapping of wide characters: the same in every locale the user runs
// under (C.UTF-8 tables), so names compare and sort alike everywhere.
#include <cwchar>

wchar_t FoldLowerW(wchar_t c);
wchar_t FoldUpperW(wchar_t c);
