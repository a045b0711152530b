#pragma once
// A camera's recordings on a root after the program stopped without closing them: record files
// an interrupted writer left open are closed as a normal close would, and the closed files are
// counted so that the camera's saved totals can be checked against what the disk holds.
#include <cstdint>
#include <string>

namespace Storvex {

struct RecordTally {
    uint32_t files = 0;
    uint64_t bytes = 0;
    uint64_t newestSeconds = 0;  // of the newest closed record file
};

// Closes the leftover open record file `name` of the hour: keeps its packet records up to the
// first torn one, writes the header's index, event mask and closed flag, adds the file to the
// day configuration and renames it to its closed name. A file whose header cannot be made valid
// gets ".bad" appended to its name and is left alone. True when it became a closed record file.
bool CloseLeftoverFile(const std::wstring& root, uint32_t camera, int64_t hour, const std::wstring& name);

// Closes the camera's leftover files on the root, then counts its closed record files and their
// bytes. Only the camera's own day and hour folders are walked.
RecordTally CloseLeftoversAndCount(const std::wstring& root, uint32_t camera);
// Counts the camera's closed record files on the root and changes nothing: what a process that
// only reads the root may do.
RecordTally CountRecords(const std::wstring& root, uint32_t camera);

}  // namespace Storvex
