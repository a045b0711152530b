#pragma once
// Small text and time helpers of the control.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/MediaFrame.h"
#include "platform/wintypes.h"

namespace plovix {

// The text after `index` delimiters up to the next one (or the end). False for an empty delimiter
// or when the text has fewer delimiters.
bool GetDelimitedField(const std::wstring& text, size_t index, const std::wstring& delimiter,
                       std::wstring& field);

// The text after the first start marker (the text's start when that is empty) up to the next end
// marker (the text's end when that is empty), white space trimmed; empty when a marker is missing.
std::wstring ExtractBetween(const std::wstring& text, const std::wstring& start, const std::wstring& end);

// The pane caption of a page's location text {"Address": ..., "Speed": ..., "Direction": ...}: one
// line each for the address, the speed in km/h and the direction, in that order, when present.
std::wstring FeedCaption(const std::wstring& text);

// A snapshot's file name without folder and extension: the camera name with the tag, without the
// characters a file name cannot hold, then the local time down to the millisecond.
std::wstring SnapshotFileName(const std::wstring& camera, const std::wstring& tag, const SYSTEMTIME& time);

// The open end of a playback request (2038-01-01 00:00:00).
constexpr uint32_t kOpenEnd = 2145916800;

// A record time of the server tree from calendar fields (day as YYYYMMDD); false for fields no
// calendar has.
bool MakeTimeValue(TimeValue& value, int32_t day, int hour, int minute, int second);

}  // namespace plovix
