#pragma once
// Start and stop of the skin services: languages, font face, skin pictures and control layout, all
// read from files beside the program.
#include <string>

// Sets the four skin services up for the program folder (where the program file lies):
//  - languages from `<folder>/../Lang/Optivra-11/Language.xml`: the fallback id as given, else its
//    primary part (id & 0x3FF), else 0; then the current id, else its primary part, else the
//    fallback. Both ids come back corrected;
//  - the font face from the current id's primary language;
//  - skin pictures from `<folder>/Optivra-11Skin`, the control layout from
//    `<folder>/Optivra-11Cfg/Optivra-11Cfg.xml`.
// Call it before any window exists.
void InitSkinAndLanguage(const std::wstring& programFolder, int& currentLangID, int& fallbackLangID);
// Releases what InitSkinAndLanguage set up; call it after the last window and before the
// QApplication ends.
void UninitSkinAndLanguage();
