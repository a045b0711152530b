#pragma once
// The interface language settled at start-up.

// The current language id: the chosen one when its file loaded, else its primary part, else the
// fallback (1033, 9 or 0). It does not change for the rest of the run.
int GetLangID();
