#pragma once
// Access to the settings an older version kept under HKEY_LOCAL_MACHINE "Software\Zelk\Optivra-10".
// Each call works on that key, or on the subkey path below it that it is given.
#include <string>
#include <utility>
#include <vector>

#include "app/config/ZelkRegister.h"

bool ReadLegacyDword(const std::wstring& name, int& value);
bool WriteLegacyDword(const std::wstring& name, int value);
std::wstring ReadLegacyString(const std::wstring& name);
bool WriteLegacyString(const std::wstring& name, const std::wstring& text);
bool DeleteLegacyValue(const std::wstring& name);
// Deletes the subkey with everything below it.
bool DeleteLegacySubKey(const std::wstring& subKey);
// (value name, value) in enumeration order; empty when the subkey cannot be read.
std::vector<std::pair<std::wstring, std::wstring>> ReadLegacyStringValues(const std::wstring& subKey);
std::vector<std::pair<std::wstring, int>> ReadLegacyDwordValues(const std::wstring& subKey);
std::vector<std::wstring> ReadLegacyStringList(const std::wstring& subKey);
// Replaces the subkey's values by texts named "1", "2", ...
bool WriteLegacyStringList(const std::wstring& subKey, const std::vector<std::wstring>& texts);

bool ReadAllStringValues(zelk::CZelkRegister& key,
                         std::vector<std::pair<std::wstring, std::wstring>>& values);
bool ReadAllDwordValues(zelk::CZelkRegister& key, std::vector<std::pair<std::wstring, int>>& values);
