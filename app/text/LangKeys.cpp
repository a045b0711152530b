#include "app/text/LangKeys.h"

#define ZELK_DEFINE_LANG_KEY(name) const std::wstring name = L## #name;
ZELK_LANG_KEYS(ZELK_DEFINE_LANG_KEY)
#undef ZELK_DEFINE_LANG_KEY

// Addresses only: filled before any constructor runs, so no static initialiser reads a key.
#define ZELK_LANG_KEY_ADDRESS(name) &name,
const std::wstring* const kLangKeys[kLangKeyCount] = {ZELK_LANG_KEYS(ZELK_LANG_KEY_ADDRESS)};
#undef ZELK_LANG_KEY_ADDRESS
