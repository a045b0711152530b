#pragma once
// The front of the search for cameras on the local network: searches started and stopped for the
// windows, found devices, progress and the end re-raised, a found device handed out for a login.
#include <string>

#include "app/model/servers/ServerRecords.h"
#include "base/ZelkObservable.h"

struct ICameraSearchSink {
    virtual void OnCameraSearch(int deviceId) = 0;
};
struct ICameraSearchPercentSink {
    virtual void OnCameraSearchPercent(int percent) = 0;
};
struct ICameraSearchFinishSink {
    virtual void OnCameraSearchFinish() = 0;
};

class ICameraSearchMan
    : public zelk::IZelkObservables<ICameraSearchSink, ICameraSearchPercentSink, ICameraSearchFinishSink> {
public:
    // Whether the windows may start searches on their own; false stops a running search.
    virtual void SetSearchEnabled(bool enabled) = 0;
    virtual bool GetSearchEnabled() = 0;
    // A running search is stopped first; false when no search can start.
    virtual bool StartSearch() = 0;
    virtual void StopSearch() = 0;
    // Five idle seconds after a search stopped, the search's worker is let go.
    virtual void CheckSearchTimeout() = 0;
    // idleMs (may be null): the milliseconds since the last search stopped, 0 while searching.
    virtual bool IsSearching(int* idleMs) = 0;
    virtual int GetSearchPercent() = 0;
    // An empty record (port 0) for a device the search does not know.
    virtual LocalServerInfo GetSearchResult(int deviceId) = 0;
    virtual bool HasDevicePassword(int deviceId) = 0;
    virtual bool CheckDevicePassword(int deviceId, const std::string& password) = 0;
};
