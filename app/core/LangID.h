#pragma once
// The interface language settled at start-up.
#include <functional>

// The current language id: the chosen one when its file loaded, else its primary part, else the
// fallback (1033, 9 or 0). It does not change for the rest of the run.
int GetLangID();
// True when the command line's -l gave it.
bool IsLangIDFromCmdLine();
// The language texts fall back on.
int GetDefaultLangID();

// Start-up: the command line's id, else the stored choice, else the system's; fallback English.
// The skin start-up then corrects both to languages that have a pack.
int InitLanguageIDs();
// Lets the skin start-up correct both ids in place.
void CorrectLanguageIDs(const std::function<void(int& current, int& fallback)>& correct);

// "LangID.ini" of the program's configuration folder; 0 when it names none.
int ReadLangIDFile();
bool WriteLangIDFile(int langID);
