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
class CBufferSizeMan;
class CPlayerBufferMan;
class CVideoCameraStateMan;
class CVideoPlayModeMan;
class CVideoTextMan;

// Per camera: 0 no answer yet, 1 no recording date, 2 some.
class CRecordDateMan final {
public:
    // An existing entry stays.
    void AddCamera(uint32_t camera) { states_.emplace(camera, 0); }
    void RemoveCamera(uint32_t camera) { states_.erase(camera); }
    void SetDateState(uint32_t camera, int state) { states_[camera] = state; }
    int GetDateState(uint32_t camera) const;

private:
    std::map<uint32_t, int> states_;
};

// The dates in the server's order, zeros left out; a zero at the end keeps the comma before it
// (pages parse the list as it always was).
std::wstring DateListText(const uint32_t* dates, uint32_t count);

class CRecordTimeMan final : public ServerMan::IMediaPlaybackSink {
public:
    CRecordTimeMan(CPlovix& control, ServerMan::IMediaPlaybackEx& playback, ServerMan::ICameraManageEx& tree,
                   CRecordDateMan& dates, CVideoTextMan& texts, CPlayerBufferMan& buffers,
                   CVideoPlayModeMan& playMode, CVideoCameraStateMan& states, CBufferSizeMan& sizes);
    ~CRecordTimeMan();
    CRecordTimeMan(const CRecordTimeMan&) = delete;
    CRecordTimeMan& operator=(const CRecordTimeMan&) = delete;

    // The camera starts remote playback in a pane: a fresh calendar and a request for its dates.
    void AddCamera(uint32_t camera);
    // Drops the calendar; the page's date list is cleared.
    void RemoveCamera(uint32_t camera);
    // Raises the camera's three lists with their jumps (remote playback only).
    void FireCalendar(uint32_t camera);
    // Empties the calendar and raises the empty lists (remote playback only).
    void ClearCalendar(uint32_t camera);
    // Follows a played frame (jump and hold false), a seek (jump) or a held seek (jump and hold).
    void OnPlayPosition(uint32_t camera, uint32_t date, int hour, int minute, int second, bool jump,
                        bool hold);
    // False for a camera without a calendar.
    bool GetPlayPosition(uint32_t camera, uint32_t& date, int& hour, int& minute, int& second) const;
    void OnPlayEnd(uint32_t camera);
    // Asks for the dates again when the camera is back (offline counts as online) and none are asked.
    void OnCameraStateChange(uint32_t camera);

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
    CRecordDateMan& dates_;
    CVideoTextMan& texts_;
    CPlayerBufferMan& buffers_;
    CVideoPlayModeMan& playMode_;
    CVideoCameraStateMan& states_;
    CBufferSizeMan& sizes_;
    std::map<uint32_t, Calendar> calendars_;
};

}  // namespace plovix
