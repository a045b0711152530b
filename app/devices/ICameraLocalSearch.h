#pragma once
// The LAN camera search as the model's camera-search manager drives it: it finds the cameras of
// the local network without any server, reports each camera once by its camera id, and checks a
// typed password against what the camera announced.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/wintypes.h"

namespace CameraSearchMan {

// What the capability words say about a device.
struct DeviceCapabilities {
    int32_t CameraType = 0;
    int32_t Channel = 0;
    bool Family31 = false;
    bool Family30 = false;
    bool Is3G = false;
    bool HasICR = false;
    bool HasD = false;
    bool IsWireless = false;
    bool HasT = false;
};

// One found camera. The texts point into the search's own record and stay valid until the next
// GetCameraInfo or the search's release.
struct CameraSearchInfo {
    int32_t Kind = 0;
    int32_t CameraId = 0;
    const char* Serial = "";
    const wchar_t* Name = L"";
    const char* Address = "";
    uint16_t Port = 0;
    DeviceCapabilities Caps;
};

class ICameraLocalSearchSink {
public:
    virtual void OnCameraFound(int cameraId) = 0;
    virtual void OnSearchPercent(int percent) = 0;
    virtual void OnSearchFinish() = 0;

protected:
    ~ICameraLocalSearchSink() = default;
};

// Search methods, as bits of Search's kind.
constexpr int kSearchMulticast = 1;
constexpr int kSearchProbes = 2;

class ICameraLocalSearch {
public:
    // Stops a running search, forgets the cameras found and starts again; false when the search
    // cannot work at all (no window, no interface address, no usable socket).
    virtual bool Search(int kind) = 0;
    virtual void Stop() = 0;
    // Stops and lets go of the sockets and the window until the next Search.
    virtual void Close() = 0;
    virtual bool IsSearching() = 0;
    virtual int GetPercent() = 0;
    // Null for an unknown camera.
    virtual const CameraSearchInfo* GetCameraInfo(int cameraId) = 0;
    virtual bool HasPassword(int cameraId) = 0;
    virtual bool CheckPassword(int cameraId, const char* password) = 0;
    virtual ~ICameraLocalSearch() = default;
};

// Where the search runs. The defaults are the product's; tests and tools put it on loopback.
struct CameraLocalSearchOptions {
    // This host's interface addresses in host order (default: zplat::LocalIPv4Addresses).
    std::function<std::vector<uint32_t>()> addresses;
    uint16_t groupPort = 8101;
    uint16_t probePort = 8102;
    // Pause of the probe sweep after every second host; 0 sends the whole sweep at once.
    DWORD paceMs = 50;
};

ICameraLocalSearch* CreateCameraLocalSearch(ICameraLocalSearchSink* sink,
                                            const CameraLocalSearchOptions& options = {});
// False when the search was not made by CreateCameraLocalSearch.
bool ReleaseCameraLocalSearch(ICameraLocalSearch* search);

}  // namespace CameraSearchMan
