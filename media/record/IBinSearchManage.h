#pragma once
// Searches the recordings kept below a set of folders, and deletes a camera's recordings there.
#include <cstdint>

#include "media/record/RecordTypes.h"

namespace RecordMan {

// Pointers are valid only during the call.
class IBinSearchManageSink {
public:
    virtual void OnSearchCamera(const uint32_t* cameras, int count) = 0;
    virtual void OnSearchTime(uint32_t camera, const TimeValue* start, const TimeValue* end) = 0;
    virtual void OnSearchDay(uint32_t camera, const uint32_t* days, int count) = 0;
    virtual void OnSearchHour(uint32_t camera, uint32_t day, const uint8_t* hours) = 0;
    virtual void OnSearchMinu(uint32_t camera, uint32_t day, int hour, const uint8_t* minutes) = 0;
    virtual void OnSearchSize(uint32_t camera, uint32_t day, uint32_t size) = 0;
    virtual void OnSearchError(int code) = 0;
    // Once per deletion, at its end: code 0 when every recording of the range is gone, else the
    // storage library's code (a recording that could not be removed).
    virtual void OnDeleterError(uint32_t camera, int code) = 0;
};

class IBinSearchManage {
public:
    virtual bool Register(IBinSearchManageSink* sink) = 0;
    virtual bool Unregister(IBinSearchManageSink* sink) = 0;
    virtual bool SetSearchPath(const wchar_t* const* folders, int count) = 0;
    virtual bool SearchCamera() = 0;
    virtual bool SearchTime(uint32_t camera) = 0;
    virtual bool SearchDay(uint32_t camera) = 0;
    virtual bool SearchHour(uint32_t camera, uint32_t day) = 0;
    virtual bool SearchMinu(uint32_t camera, uint32_t day, int hour) = 0;
    virtual bool SearchSize(uint32_t camera, uint32_t day) = 0;
    virtual const wchar_t* GetCameraName(uint32_t camera) = 0;
    virtual bool DeleteRecords(uint32_t camera, const TimeValue* from, const TimeValue* to) = 0;
};

IBinSearchManage* CreateBinSearchManage();
bool ReleaseBinSearchManage(IBinSearchManage* manage);

}  // namespace RecordMan
