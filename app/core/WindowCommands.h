#pragma once
// The commands of the video windows and the main window's menus. So far: the preset-layout menu
// and where snapshots are put.
#include <string>

// 1 to 32 for the preset-layout commands 32861 to 32892; 0 for any other command.
int GetPresetLayoutIndexFromCommand(int command);

// A snapshot's file path: the name in a folder of this run's own below the temporary folder, made
// once, readable by the user alone, so that no other user can place or swap a file there. Empty
// when the folder cannot be made.
std::wstring MakeSnapshotFilePath(const std::wstring& name);
