#pragma once
// Converts stored recordings of a list of cameras and a time range into AVI files, one conversion
// at a time.
#include <cstdint>

#include "media/record/RecordTypes.h"

namespace RecordMan {

// Codes of IBinAVIConvertManageSink::OnConvertError.
enum ConvertErrorCode : int {
    kConvertNoRecord = 65,  // nothing recorded in the range
    kConvertFailed = 66,    // any other failure
};

class IBinAVIConvertManageSink {
public:
    virtual void OnConvertFinish() = 0;
    virtual void OnConvertProgress(int percent) = 0;
    // code: a ConvertErrorCode.
    virtual void OnConvertError(int code) = 0;
};

class IBinAVIConvertManage {
public:
    virtual bool Register(IBinAVIConvertManageSink* sink) = 0;
    virtual bool Unregister(IBinAVIConvertManageSink* sink) = 0;
    virtual bool SetSourcePath(const wchar_t* const* folders, int count) = 0;
    virtual bool SetDestPath(const wchar_t* folder) = 0;
    virtual bool SetCameraList(const uint32_t* cameras, const wchar_t* const* names, int count) = 0;
    // splitMinutes and sizeLimitMB 0: the library's defaults.
    virtual bool StartConvertEx(const TimeValue* from, const TimeValue* to, uint8_t standardFlag,
                                int splitMinutes, int sizeLimitMB) = 0;
    virtual bool StartConvert(const TimeValue* from, const TimeValue* to) = 0;
    virtual void StopConvert() = 0;
    virtual bool PauseConvert() = 0;
    virtual bool ResumeConvert() = 0;
    virtual bool IsConverting() = 0;
    virtual bool IsPaused() = 0;
};

IBinAVIConvertManage* CreateBinAVIConvertManage();
bool ReleaseBinAVIConvertManage(IBinAVIConvertManage* manage);

}  // namespace RecordMan
