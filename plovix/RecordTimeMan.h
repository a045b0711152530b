#pragma once
// The playback calendar of the control: for each camera in remote playback the days, hours and
// minutes that hold recordings and where playback stands, passed to the page as number lists and
// jump events; and, per camera, whether any recording date exists at all.
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "serverman/ServerManSinks.h"

namespace ServerMan {
class IMediaPlaybackEx;
class ICameraManageEx;
}  // namespace ServerMan

namespace plovix {

class CPlovix;
class IBufferSizeMan;
class IPlayerBufferMan;
class IServerKernelMan;
class IVideoCameraStateMan;
class IVideoPlayModeMan;
class IVideoTextMan;

// Per camera: 0 no answer yet, 1 no recording date, 2 some.
class IRecordDateMan {
public:
    // An existing entry stays.
    virtual void AddCamera(uint32_t camera) = 0;
    virtual void RemoveCamera(uint32_t camera) = 0;
    virtual void SetDateState(uint32_t camera, int state) = 0;
    virtual int GetDateState(uint32_t camera) const = 0;

protected:
    ~IRecordDateMan() = default;
};

class CRecordDateMan final : public IRecordDateMan {
public:
    void AddCamera(uint32_t camera) override { states_.emplace(camera, 0); }
    void RemoveCamera(uint32_t camera) override { states_.erase(camera); }
    void SetDateState(uint32_t camera, int state) override { states_[camera] = state; }
    int GetDateState(uint32_t camera) const override;

private:
    std::map<uint32_t, int> states_;
};

IRecordDateMan* CreateRecordDateMan();
int ReleaseRecordDateMan(IRecordDateMan* man);

// The dates in the server's order, zeros left out; a zero at the end keeps the comma before it
// (pages parse the list as it always was).
std::wstring DateListText(const uint32_t* dates, uint32_t count);

class IRecordTimeMan {
public:
    // The camera starts remote playback in a pane: a fresh calendar and a request for its dates.
    virtual void AddCamera(uint32_t camera) = 0;
    // Drops the calendar; the page's date list is cleared.
    virtual void RemoveCamera(uint32_t camera) = 0;
    // Raises the camera's three lists with their jumps (remote playback only).
    virtual void FireCalendar(uint32_t camera) = 0;
    // Empties the calendar and raises the empty lists (remote playback only).
    virtual void ClearCalendar(uint32_t camera) = 0;
    // Follows a played frame (jump and hold false), a seek (jump) or a held seek (jump and hold).
    virtual void OnPlayPosition(uint32_t camera, uint32_t date, int hour, int minute, int second, bool jump,
                                bool hold) = 0;
    // False for a camera without a calendar.
    virtual bool GetPlayPosition(uint32_t camera, uint32_t& date, int& hour, int& minute,
                                 int& second) const = 0;
    virtual void OnPlayEnd(uint32_t camera) = 0;
    // Asks for the dates again when the camera is back (offline counts as online) and none are asked.
    virtual void OnCameraStateChange(uint32_t camera) = 0;
    // The calendar does not depend on the media state.
    virtual void OnCameraMediaStateChange(uint32_t camera) = 0;

protected:
    ~IRecordTimeMan() = default;
};

class CRecordTimeMan final : public IRecordTimeMan, public ServerMan::IMediaPlaybackSink {
public:
    // Listens to the kernel's playback manager and asks its camera manager.
    CRecordTimeMan(CPlovix& control, IServerKernelMan& kernel, IRecordDateMan& dates, IVideoTextMan& texts,
                   IPlayerBufferMan& buffers, IVideoPlayModeMan& playMode, IVideoCameraStateMan& states,
                   IBufferSizeMan& sizes);
    ~CRecordTimeMan();
    CRecordTimeMan(const CRecordTimeMan&) = delete;
    CRecordTimeMan& operator=(const CRecordTimeMan&) = delete;

    void AddCamera(uint32_t camera) override;
    void RemoveCamera(uint32_t camera) override;
    void FireCalendar(uint32_t camera) override;
    void ClearCalendar(uint32_t camera) override;
    void OnPlayPosition(uint32_t camera, uint32_t date, int hour, int minute, int second, bool jump,
                        bool hold) override;
    bool GetPlayPosition(uint32_t camera, uint32_t& date, int& hour, int& minute, int& second) const override;
    void OnPlayEnd(uint32_t camera) override;
    void OnCameraStateChange(uint32_t camera) override;
    void OnCameraMediaStateChange(uint32_t) override {}

    void OnPlaybackGetRecTime(uint32_t, const TimeValue*, const TimeValue*) override {}
    void OnPlaybackGetRecDate(uint32_t camera, const uint32_t* dates, uint32_t count) override;
    void OnPlaybackGetRecHour(uint32_t camera, uint32_t date, const uint8_t* hours) override;
    void OnPlaybackGetRecMinu(uint32_t camera, uint32_t date, uint32_t hour, const uint8_t* minutes) override;
    void OnPlaybackFinish(uint32_t camera) override;

private:
    struct Calendar {
        uint32_t date = 0;
        int hour = -1;
        int minute = -1;
        int second = -1;
        std::set<uint32_t> dates;
        int32_t hours[24] = {};
        int32_t minutes[60] = {};
        bool dateMark = false;
        bool hourMark = false;
        bool minuteMark = false;
        uint32_t dateTick = 0;
        uint32_t hourTick = 0;
        uint32_t minuteTick = 0;
        bool held = false;
        uint32_t heldDate = 0;
        int heldHour = -1;
        int heldMinute = -1;
        int heldSecond = -1;
    };

    bool IsPlayback() const;
    Calendar* Find(uint32_t camera);
    static void ResetMinutes(Calendar& calendar);
    static void ResetHours(Calendar& calendar);
    static void ResetAll(Calendar& calendar);
    // A request or answer of the level is fresher than a second.
    static bool Throttled(bool mark, uint32_t tick);
    void AskDates(uint32_t camera, Calendar& calendar);
    void AskHours(uint32_t camera, Calendar& calendar);
    void AskMinutes(uint32_t camera, Calendar& calendar);
    void FireDates(uint32_t camera, const Calendar& calendar);
    void FireHours(uint32_t camera, const Calendar& calendar);
    void FireMinutes(uint32_t camera, const Calendar& calendar);
    // The frame buffer has nothing left to play for the camera.
    bool BufferDrained(uint32_t camera);
    // Asks the server to play from the held position on.
    void PlayFromHeld(uint32_t camera, const Calendar& calendar);
    void FinishPlayback(uint32_t camera, Calendar& calendar);

    CPlovix& control_;
    ServerMan::IMediaPlaybackEx& playback_;
    ServerMan::ICameraManageEx& tree_;
    IRecordDateMan& dates_;
    IVideoTextMan& texts_;
    IPlayerBufferMan& buffers_;
    IVideoPlayModeMan& playMode_;
    IVideoCameraStateMan& states_;
    IBufferSizeMan& sizes_;
    std::map<uint32_t, Calendar> calendars_;
};

IRecordTimeMan* CreateRecordTimeMan(CPlovix& control, IServerKernelMan& kernel, IRecordDateMan& dates,
                                    IVideoTextMan& texts, IPlayerBufferMan& buffers,
                                    IVideoPlayModeMan& playMode, IVideoCameraStateMan& states,
                                    IBufferSizeMan& sizes);
int ReleaseRecordTimeMan(IRecordTimeMan* man);

}  // namespace plovix
