#pragma once
// Small text helpers of the control.
#include <cstddef>
#include <string>

namespace plovix {

// The text after `index` delimiters up to the next one (or the end). False for an empty delimiter
// or when the text has fewer delimiters.
bool GetDelimitedField(const std::wstring& text, size_t index, const std::wstring& delimiter,
                       std::wstring& field);

}  // namespace plovix
