#pragma once
// The folders searched for local recordings.
#include <string>
#include <vector>

class IPlaybackLocalMan {
public:
    // Hands the folders to the local-playback layer, which searches their cameras.
    virtual void SetRecordPaths(const std::vector<std::wstring>& paths) = 0;
    virtual std::vector<std::wstring> GetRecordPaths() = 0;
    // Searches the folders for cameras again.
    virtual bool RefreshRecords() = 0;
    virtual ~IPlaybackLocalMan() = default;
};
