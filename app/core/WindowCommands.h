#pragma once
// The commands of the video windows and the main window's menus. So far: the preset-layout menu.

// 1 to 32 for the preset-layout commands 32861 to 32892; 0 for any other command.
int GetPresetLayoutIndexFromCommand(int command);
