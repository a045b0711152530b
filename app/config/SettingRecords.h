#pragma once
// Records that the settings store keeps in lists.
#include <cstdint>
#include <string>
#include <vector>

// A remembered login.
struct ServerLoginInfo {
    std::wstring server;
    uint16_t port = 0;
    std::wstring user;
    std::wstring password;
    bool first = false;
    bool second = false;
    bool third = false;
};

struct HotKeyInfo {
    int id = 0;
    int modifiers = 0;  // 1 Alt, 2 Ctrl, 4 Shift
    int virtualKey = 0;
};

struct PresetCameraInfo {
    int cameraId = 0;
    int cameraKey = 0;  // run-time key; not stored, 0 after reading
    std::wstring cameraName;
    int windowIndex = 0;
};

struct PresetLayoutInfo {
    int layoutId = 0;
    std::wstring name;
    int layout = 0;  // number of video windows
    bool check = false;
    std::vector<PresetCameraInfo> cameras;
};
