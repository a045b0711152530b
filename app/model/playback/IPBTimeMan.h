#pragma once
// A playback time line per camera: the dates with recordings, the hours of the current date and
// the minutes of the current hour that hold recordings, and where playback is.
#include <array>
#include <cstdint>
#include <set>

#include "base/MediaFrame.h"
#include "base/ZelkObservable.h"

struct IPBDateListChange {
    virtual void OnPBDateListChange(uint32_t camera) = 0;
};
struct IPBHourListChange {
    virtual void OnPBHourListChange(uint32_t camera) = 0;
};
struct IPBMinuListChange {
    virtual void OnPBMinuListChange(uint32_t camera) = 0;
};
struct IPBDateChange {
    virtual void OnPBDateChange(uint32_t camera) = 0;
};
struct IPBHourChange {
    virtual void OnPBHourChange(uint32_t camera) = 0;
};
struct IPBMinuChange {
    virtual void OnPBMinuChange(uint32_t camera) = 0;
};
struct IPBSecoChange {
    virtual void OnPBSecoChange(uint32_t camera) = 0;
};
// The first date answer of a time line proposes where playback should start.
struct IPBSeekDate {
    virtual void OnPBSeekDate(uint32_t camera, uint32_t date) = 0;
};

using PBHourList = std::array<int32_t, 24>;
using PBMinuteList = std::array<int32_t, 60>;

class IPBTimeMan
    : public zelk::IZelkObservables<IPBDateListChange, IPBHourListChange, IPBMinuListChange, IPBDateChange,
                                    IPBHourChange, IPBMinuChange, IPBSecoChange, IPBSeekDate> {
public:
    ~IPBTimeMan() override = default;
    // Starts (or restarts) the camera's time line with a date search; true when it went out.
    virtual bool AddCamera(uint32_t camera) = 0;
    virtual void RemoveCamera(uint32_t camera) = 0;
    // A seek by the user: sets the date or hour even where the lists show no recordings.
    virtual void SeekTime(uint32_t camera, const TimeValue& time) = 0;
    // The time of the frame shown.
    virtual void SetCurrentTime(uint32_t camera, const TimeValue& time) = 0;
    // A camera without a time line gives empty lists, date 0, hour and minute -1, second 0.
    virtual std::set<uint32_t> GetDateList(uint32_t camera) = 0;
    virtual PBHourList GetHourList(uint32_t camera) = 0;
    virtual PBMinuteList GetMinuteList(uint32_t camera) = 0;
    virtual uint32_t GetDate(uint32_t camera) = 0;
    virtual int32_t GetHour(uint32_t camera) = 0;
    virtual int32_t GetMinute(uint32_t camera) = 0;
    virtual int32_t GetSecond(uint32_t camera) = 0;
    // True once a time was applied to the time line.
    virtual bool HasDate(uint32_t camera) = 0;
};
