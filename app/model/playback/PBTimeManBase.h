#pragma once
// The playback time line model shared by remote and local playback; they differ only in where the
// date, hour and minute lists come from. Lazy and hierarchical: a level is asked for once the level
// above is settled, a call moves at most one level, and a current list is asked for again at most
// once a second.
#include <map>

#include "app/config/RegisterMan.h"
#include "app/model/playback/IPBTimeMan.h"

class IVideoStateMan;

class CPBTimeManBase : public ISingletonBase, public IPBTimeMan {
public:
    explicit CPBTimeManBase(IVideoStateMan* videoStateMan) : m_videoStateMan(videoStateMan) {}
    ~CPBTimeManBase() override = default;

    void OnPBDateListChange(uint32_t camera) override;
    void OnPBHourListChange(uint32_t camera) override;
    void OnPBMinuListChange(uint32_t camera) override;
    void OnPBDateChange(uint32_t camera) override;
    void OnPBHourChange(uint32_t camera) override;
    void OnPBMinuChange(uint32_t camera) override;
    void OnPBSecoChange(uint32_t camera) override;
    void OnPBSeekDate(uint32_t camera, uint32_t date) override;

    bool AddCamera(uint32_t camera) override;
    void RemoveCamera(uint32_t camera) override;
    void SeekTime(uint32_t camera, const TimeValue& time) override;
    void SetCurrentTime(uint32_t camera, const TimeValue& time) override;
    std::set<uint32_t> GetDateList(uint32_t camera) override;
    PBHourList GetHourList(uint32_t camera) override;
    PBMinuteList GetMinuteList(uint32_t camera) override;
    uint32_t GetDate(uint32_t camera) override;
    int32_t GetHour(uint32_t camera) override;
    int32_t GetMinute(uint32_t camera) override;
    int32_t GetSecond(uint32_t camera) override;
    bool HasDate(uint32_t camera) override;

    // Each sends a search and answers whether it went out; the answer comes back through the
    // setters below.
    virtual bool SearchDate(uint32_t camera) = 0;
    virtual bool SearchHour(uint32_t camera, uint32_t date) = 0;
    virtual bool SearchMinute(uint32_t camera, uint32_t date, uint32_t hour) = 0;

protected:
    void SetDateList(uint32_t camera, const std::set<uint32_t>& dates);
    void SetHourList(uint32_t camera, uint32_t date, const PBHourList& hours);
    void SetMinuteList(uint32_t camera, uint32_t date, uint32_t hour, const PBMinuteList& minutes);
    // Search answers as the searches deliver them: zero dates are left out, an hour answer for date 0
    // and a minute answer for date 0 or an hour of 24 or more are dropped.
    void SetDateAnswer(uint32_t camera, const uint32_t* dates, uint32_t count);
    void SetHourAnswer(uint32_t camera, uint32_t date, const uint8_t* hours);
    void SetMinuteAnswer(uint32_t camera, uint32_t date, uint32_t hour, const uint8_t* minutes);
    // Clears the time line and searches its dates again.
    void ResetTimeLine(uint32_t camera);
    // Asks again for the first level that is missing.
    void RefreshTimeLine(uint32_t camera);
    bool HasTimeLine(uint32_t camera) const { return m_infos.count(camera) != 0; }

private:
    struct PBTimeInfo {
        uint32_t firstSetTick = 0;  // 0: no time applied yet
        bool seekProposed = false;
        uint32_t date = 0;
        int32_t hour = -1;
        int32_t minute = -1;
        int32_t second = 0;
        std::set<uint32_t> dates;
        PBHourList hours{};
        PBMinuteList minutes{};
        bool datesCurrent = false;
        bool hoursCurrent = false;
        bool minutesCurrent = false;
        uint32_t datesTick = 0;
        uint32_t hoursTick = 0;
        uint32_t minutesTick = 0;
    };

    PBTimeInfo* Find(uint32_t camera);
    void SetTime(uint32_t camera, const TimeValue& time, bool forced, bool markSeek);
    static void MinuteReset(PBTimeInfo& info);
    static void HourReset(PBTimeInfo& info);
    static void DateReset(PBTimeInfo& info);

    IVideoStateMan* m_videoStateMan;
    std::map<uint32_t, PBTimeInfo> m_infos;
};
