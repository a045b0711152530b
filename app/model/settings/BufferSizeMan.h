#pragma once
// Buffer sizing: the byte rate of each camera's stream over up to 60 one-second windows, turned
// into 5, 10 or 15 seconds of that stream by the buffer type, in blocks of 16, 32 or 64 KiB.
#include <cstdint>
#include <deque>
#include <map>

#include "app/config/RegisterMan.h"
#include "app/core/IBufferSizeMan.h"
#include "app/model/servers/ICameraExInfoMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/model/settings/IPlayModeMan.h"

class CBufferSizeMan : public IBufferSizeMan, public ISingletonBase {
public:
    CBufferSizeMan(IPlayModeMan* playModeMan, IConfigSettingMan* settings, ICameraExInfoMan* exInfo);

    void OnBufferSize(uint32_t camera) override;
    void AddCamera(uint32_t camera, uint32_t mediaHandle) override;
    void RemoveCamera(uint32_t camera) override;
    bool UpdateBufferSize(uint32_t camera) override;
    uint32_t GetBufferSize(uint32_t camera) override;
    void OnMediaFrame(uint32_t camera, const MediaFrame* frame) override;

private:
    struct Record {
        uint32_t mediaHandle = 0;
        uint32_t byteRate = 0;
        uint32_t historySum = 0;
        std::deque<uint32_t> history;
        uint32_t windowBytes = 0;
        TimeValue windowStart;  // seconds 0: no window open
        TimeValue lastFrame;
    };

    // Raises the change when it is noticeable; true when it was raised.
    bool NotifyChange(uint32_t camera, uint32_t oldSize, uint32_t newSize);
    // Closes the open window into the camera's history; false when a listener removed the camera.
    bool CloseWindow(uint32_t camera);
    void CountVideo(uint32_t camera, const MediaFrame& frame, uint32_t bytes);

    IPlayModeMan* m_playModeMan;
    IConfigSettingMan* m_settings;
    ICameraExInfoMan* m_exInfo;
    std::map<uint32_t, Record> m_cameras;
};
