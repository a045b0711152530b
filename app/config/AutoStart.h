#pragma once
// Start with the desktop session: an XDG autostart entry, "Optivra.desktop" in
// $XDG_CONFIG_HOME/autostart (~/.config/autostart when unset). The entry holds the program path to
// start; an empty path keeps the entry but marks it hidden, so nothing starts.
#include <string>

// The program path of the entry (empty for a hidden one); false when there is no readable entry.
bool ReadAutoStartCommand(std::wstring& program);
bool WriteAutoStartCommand(const std::wstring& program);
