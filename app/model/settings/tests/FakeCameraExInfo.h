#pragma once
// A camera-ex-info manager that knows only the download and PTZ facts; every other fact is empty
// and its events are never raised.
#include <set>

#include "app/model/servers/tests/NullCameraExInfo.h"

struct FakeCameraExInfo : NullCameraExInfo {
    std::set<uint32_t> rtDown;
    std::set<uint32_t> pbDown;
    std::set<uint32_t> ptz, pan, tilt, zoom;
    bool GetRTDownExInfo(uint32_t camera) override { return rtDown.count(camera) != 0; }
    bool GetPBDownExInfo(uint32_t camera) override { return pbDown.count(camera) != 0; }
    bool GetPTZExInfo(uint32_t camera) override { return ptz.count(camera) != 0; }
    bool GetPCapaInfo(uint32_t camera) override { return pan.count(camera) != 0; }
    bool GetTCapaInfo(uint32_t camera) override { return tilt.count(camera) != 0; }
    bool GetZCapaInfo(uint32_t camera) override { return zoom.count(camera) != 0; }
};
