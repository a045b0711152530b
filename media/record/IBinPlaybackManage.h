#pragma once
// Plays recordings kept below a set of folders: one instance per played group of cameras, its
// frames pushed to the manager's sinks or pulled one at a time.
#include <cstdint>

#include "media/record/RecordTypes.h"

namespace RecordMan {

// A play request: the second field is not read here.
struct PlayRequest {
    int playType = 1;  // 1 or 2
    int reserved = 0;
    int speed = 1;  // speed code
    TimeValue start;
    TimeValue end;
    TimeValue position;  // where to begin: start <= position < end
};

// Results of IBinPlaybackInst::ReadFrame.
enum ReadFrameResult : int {
    kReadFailed = 0,
    kReadDelivered = 1,
    kReadFinished = 2,
    kReadPending = 3,
    kReadNotPlaying = 4,
    kReadNotPull = 5,
    kReadForeignCamera = 6,
    kReadUnusable = 7,
};

class IBinPlaybackInst {
public:
    virtual bool Play(const PlayRequest* request) = 0;
    // delivery 1: the caller pulls frames with ReadFrame; 2: they are pushed to the sinks.
    virtual bool PlayEx(const PlayRequest* request, int delivery) = 0;
    virtual void Stop() = 0;
    virtual bool Pause() = 0;
    virtual bool Resume() = 0;
    virtual bool Seek(const TimeValue* time) = 0;
    virtual bool NextFrame() = 0;
    virtual bool IsPaused() = 0;
    virtual bool IsPlaying() = 0;
    virtual TimeValue GetPlayTime() = 0;
    virtual bool SetPlaySpeed(int speed) = 0;
    virtual int GetPlaySpeed() = 0;
    virtual bool SetPlayType(int type) = 0;
    virtual int GetPlayType() = 0;
    virtual bool SetPlayFlag(uint8_t flag) = 0;
    virtual uint8_t GetPlayFlag() = 0;
    // The caller names the camera in frame->camera; the record's pointers stay valid until the
    // next ReadFrame.
    virtual int ReadFrame(BinFrame* frame, bool keyOnly) = 0;
};

class IBinPlaybackManageSink {
public:
    // The frame is valid only during the call.
    virtual void OnPlaybackMediaData(IBinPlaybackInst* instance, const BinFrame* frame) = 0;
    virtual void OnPlaybackFinish(IBinPlaybackInst* instance) = 0;
    virtual void OnPlaybackError(IBinPlaybackInst* instance, int code) = 0;
};

class IBinPlaybackManage {
public:
    virtual bool Register(IBinPlaybackManageSink* sink) = 0;
    virtual bool Unregister(IBinPlaybackManageSink* sink) = 0;
    virtual bool SetPlaybackPath(const wchar_t* const* folders, int count) = 0;
    virtual IBinPlaybackInst* CreatePlaybackInst(const uint32_t* cameras, int count) = 0;
    // Inside one of the instance's own reports the release takes effect when the report returns.
    virtual bool ReleasePlaybackInst(IBinPlaybackInst* instance) = 0;
};

IBinPlaybackManage* CreateBinPlaybackManage();
bool ReleaseBinPlaybackManage(IBinPlaybackManage* manage);

}  // namespace RecordMan
