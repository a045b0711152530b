#pragma once
// The configuration folder ("Optivra-11Cfg") in its two places. The user's copy, in the state folder
// ($XDG_CONFIG_HOME/Optivra, zplat::StateFolder), is where the program writes: the settings store,
// the user list, LangID.ini. The program folder's holds the installed defaults (control layout,
// tables, overrides); it is only read and may be read-only.
#include <string>

struct ConfigFolders {
    std::wstring user;       // read and written; may not exist yet
    std::wstring installed;  // read only

    // The file of that name to read: the user's copy when there is one, else the installed default.
    std::wstring FileToRead(const std::wstring& name) const;
};

// The running program's: the user's in the state folder, the installed one in the program folder.
ConfigFolders ProgramConfigFolders();
// A program folder laid out as the design has it on Windows: the user's configuration folder beside
// the program folder, in its parent (tests and tools that keep a private folder).
ConfigFolders ConfigFoldersBeside(const std::wstring& programFolder);

// Creates a folder with its parents that only its owner may enter (it holds passwords); the mode is
// set only on a folder made here. True when it exists afterwards.
bool MakePrivateFolder(const std::wstring& folder);
