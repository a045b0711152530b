#pragma once
// What every record manager shares: the frame record, the observer template under the module's
// namespace, the counted start and stop of the storage library, and the time conversions.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/MediaFrame.h"
#include "base/ZelkObservable.h"

namespace RecordMan {

namespace zelk = ::zelk;

// The record managers' frame record: frames taken in for recording and handed out by playback.
struct BinFrame {
    const uint8_t* payload = nullptr;  // media data header and codec data: the tail of the packet
    uint32_t payloadLength = 0;
    uint32_t camera = 0;  // the key the managers know the camera by; recordings are filed under it
    uint16_t sequence = 0;
    uint8_t index = 0;  // piece of the sequence; 0 for the first or only one, taken as a key frame
    uint32_t width = 0;
    uint32_t height = 0;
    TimeValue time;
    uint32_t frameType = 0;  // network frame type
    uint8_t motion = 0;
    uint8_t codecFlag = 0;            // 0: no media data header, so not written to AVI
    const uint8_t* packet = nullptr;  // frame header and payload: the bytes the library stores
    uint32_t packetLength = 0;
};

// Counted start and stop of the storage library under one process-wide lock. A stop without a
// start still stops the library and leaves the count at 0. Only `record` has them: the AVI recorder
// alone (`avirecord`) never starts the library.
void InitStorage();
void UninitStorage();
// The process's end: the library stops now, its worker writes and closes every open minute before
// this returns, however many starts are still counted (a dialog's search or conversion open as the
// display went away). The count is 0 afterwards and the stops still to come find the library
// stopped; what a manager still alive held of it is gone, so the process ends without using it.
void EndStorage();
// The current count (for tests and diagnostics).
int StorageCount();

// Local seconds (UTC plus the zone's standard offset) of a date YYYYMMDD and a time of day. False
// for an invalid date or time, a date before 1970 and seconds above 2145916800.
bool DateToLocalSeconds(uint32_t date, int hour, int minute, int second, uint32_t& seconds);
// Breaks local seconds down into date YYYYMMDD and time of day; false when they cannot be.
bool LocalSecondsToDate(uint32_t seconds, uint32_t& date, int& hour, int& minute, int& second);
// The seconds a TimeValue stands for: its seconds field when set (refused above 2145916800), else
// those of its date fields.
bool TimeValueSeconds(const TimeValue& time, uint32_t& seconds);
// A TimeValue of local seconds and an extra integer; false when the seconds cannot be broken down.
bool MakeTimeValue(uint32_t seconds, int32_t extra, TimeValue& time);
// Whether `to` is not earlier than `from` (seconds, then extra integer).
bool IsOrderedRange(uint32_t fromSeconds, int32_t fromExtra, uint32_t toSeconds, int32_t toExtra);

// Network frame type to the library's frame code, and back; -1 for a type or code outside the table.
int32_t ToStorageFrameCode(uint32_t frameType);
int32_t FromStorageFrameCode(int32_t code);
bool IsStorageVideoCode(int32_t code);

// A root folder as the library takes it: the real folder a drive path names, relative ones from the
// program folder, '/' separators and one trailing '/'. False for an empty folder, one on a drive
// that does not exist or a network share, and one longer than the library keeps (it would cut it
// and name another folder).
bool MakeStorageRoot(const std::wstring& folder, std::wstring& root);

// MakeStorageRoot of each non-null folder of the array, in order; those it refuses are left out.
std::vector<std::wstring> MakeStorageRoots(const wchar_t* const* folders, int count);

// Roots handed to the library as an array of C strings.
class RootArray {
public:
    explicit RootArray(const std::vector<std::wstring>& roots);
    const wchar_t* const* Data() const { return m_pointers.data(); }
    int32_t Count() const { return static_cast<int32_t>(m_pointers.size()); }

private:
    std::vector<const wchar_t*> m_pointers;
};

// Forgets a running storage request, frees it with `release` and answers its camera; 0 (and
// nothing freed) for a request that is not running.
template <class Request, class Release>
uint32_t ForgetRequest(std::map<Request*, uint32_t>& running, Request* request, Release release) {
    auto it = running.find(request);
    if (it == running.end())
        return 0;
    const uint32_t camera = it->second;
    running.erase(it);
    release(request);
    return camera;
}

// The 40-byte name field of the library: UTF-8 cut to at most 39 bytes on a character boundary.
void FillNameField(const std::wstring& name, char (&field)[40]);

}  // namespace RecordMan
