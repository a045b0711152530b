#pragma once
// Small text and time helpers of the control.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/core/MediaFrame.h"

namespace plovix {

// The text after `index` delimiters up to the next one (or the end). False for an empty delimiter
// or when the text has fewer delimiters.
bool GetDelimitedField(const std::wstring& text, size_t index, const std::wstring& delimiter,
                       std::wstring& field);

// The open end of a playback request (2038-01-01 00:00:00).
constexpr uint32_t kOpenEnd = 2145916800;

// A record time of the server tree from calendar fields (day as YYYYMMDD); false for fields no
// calendar has.
bool MakeTimeValue(TimeValue& value, int32_t day, int hour, int minute, int second);

}  // namespace plovix
