/*
 * Declares the media side of the server manager: which cameras take part, how they are set up, and
 * who hears of their data. CMediaManage is one object behind several interfaces; IMediaManage
 * gives out its live and playback faces through GetRealTime and GetPlayback, which return the same
 * object. Requests go by key to the items in m_cameras. Events enter through the sink methods, are
 * kept only for listed cameras, and leave through one of two observables, one for media data and
 * one for playback results. A camera must be added with AddMediaCamera before requests or events
 * for it get through.
 */
#pragma once
// Camera media by key: the cameras that take part in live view or playback, their stream
// settings, and the media and playback events of those cameras.
#include <cstdint>
#include <map>

#include "serverman/Observable.h"
#include "serverman/ServerManSinks.h"
#include "serverman/camera/CameraItem.h"

namespace ServerMan {

class CServerManInst;

// Live requests by key. A false answer covers both a key that is no media camera and a request
// that the item turned down.
class IMediaRealTimeEx {
public:
    virtual bool StartRealTime(uint32_t key) = 0;
    virtual bool StartRealTimeEx(uint32_t key, uint8_t option) = 0;
    virtual bool IsRealTimeOpen(uint32_t key) = 0;
    virtual bool IsRealTimePlaying(uint32_t key) = 0;
    // The number of windows shown, so that the server can choose the stream.
    virtual bool AdaptRealTimeStream(uint32_t key, uint32_t value) = 0;

protected:
    // Protected and not virtual, so nobody can delete the manager through this pointer, which
    // GetRealTime gives out as a mere view of it.
    ~IMediaRealTimeEx() = default;
};

// Playback requests by key, with a sink list of its own. The search calls return only whether the
// request was taken; what was found travels through IMediaPlaybackSink.
class IMediaPlaybackEx {
public:
    virtual void Register(IMediaPlaybackSink* sink) = 0;
    virtual bool Unregister(IMediaPlaybackSink* sink) = 0;
    virtual bool SearchRecordTime(uint32_t key) = 0;
    virtual bool SearchRecordDate(uint32_t key) = 0;
    virtual bool SearchRecordHour(uint32_t key, uint32_t date) = 0;
    virtual bool SearchRecordMinute(uint32_t key, uint32_t date, uint32_t hour) = 0;
    virtual bool StartPlayback(uint32_t key, const PlaybackRequest* request, uint8_t option) = 0;
    virtual bool StartPlaybackEx(uint32_t key, const PlaybackRequest* request) = 0;
    virtual bool SeekPlayback(uint32_t key, const TimeValue* position) = 0;
    virtual bool SetPlaybackRange(uint32_t key, const TimeValue* begin, const TimeValue* end,
                                  const TimeValue* position) = 0;
    virtual bool PausePlayback(uint32_t key) = 0;
    virtual bool ResumePlayback(uint32_t key) = 0;
    virtual bool StepPlayback(uint32_t key) = 0;
    virtual bool SetPlayMode(uint32_t key, uint32_t mode) = 0;
    virtual bool SetPlaySpeed(uint32_t key, uint32_t speed) = 0;
    virtual bool IsPlaybackOpen(uint32_t key) = 0;
    virtual bool IsPlaybackPlaying(uint32_t key) = 0;
    virtual bool IsPlaybackPaused(uint32_t key) = 0;
    virtual uint32_t GetPlayMode(uint32_t key) = 0;
    virtual uint32_t GetPlaySpeed(uint32_t key) = 0;
    virtual TimeValue GetPlayPosition(uint32_t key) = 0;
    virtual TimeValue GetPlayBegin(uint32_t key) = 0;
    virtual TimeValue GetPlayEnd(uint32_t key) = 0;

protected:
    ~IMediaPlaybackEx() = default;
};

// The part for outside callers. Calls with Camera in the name act on one listed key, while
// SetConnType and SetBufferSize set the common value, which listed cameras get at once when it
// changes and others get when they are added.
class IMediaManage {
public:
    virtual void Register(IMediaManageSink* sink) = 0;
    virtual bool Unregister(IMediaManageSink* sink) = 0;
    virtual bool SetCameraConnType(uint32_t key, uint32_t type) = 0;
    virtual void SetConnType(uint32_t type) = 0;
    virtual uint32_t GetCameraConnType(uint32_t key) = 0;
    virtual uint32_t GetConnType() = 0;
    virtual bool SetCameraBufferSize(uint32_t key, uint32_t bytes) = 0;
    virtual void SetBufferSize(uint32_t bytes) = 0;
    virtual uint32_t GetCameraBufferSize(uint32_t key) = 0;
    virtual uint32_t GetBufferSize() = 0;
    // Types 2, 4, 5, 6, 8, 16 (playback and download kinds) and 17 (live).
    virtual bool AddMediaCamera(uint32_t key, uint32_t mediaType) = 0;
    virtual bool RemoveMediaCamera(uint32_t key) = 0;
    virtual uint32_t GetCameraMediaType(uint32_t key) = 0;
    virtual bool StopCameraMedia(uint32_t key) = 0;
    virtual bool SetCameraAudio(uint32_t key, uint8_t on) = 0;
    virtual uint8_t GetCameraAudio(uint32_t key) = 0;
    virtual bool SetCameraTalk(uint32_t key, uint8_t on) = 0;
    virtual uint8_t GetCameraTalk(uint32_t key) = 0;
    virtual bool SendTalkData(uint32_t key, const uint8_t* data, uint32_t length) = 0;
    // The pointer is valid only as long as the manager itself, since it is the same object.
    virtual IMediaRealTimeEx* GetRealTime() = 0;
    virtual IMediaPlaybackEx* GetPlayback() = 0;
    virtual ~IMediaManage() = default;
};

// Adds the call for the owner of the camera items, kept apart from the interface that outside
// callers use.
class IMediaManageEx : public IMediaManage {
public:
    // The camera item itself goes away: forget it without touching it.
    virtual void RemoveCamera(uint32_t key) = 0;
};

// Sends media events to registered sinks once their arguments are usable, so a sink gets a
// non-zero key and, with OnMediaData, a non-null frame.
class CMediaManageObservable : public IServerManObservable<IMediaManageSink> {
public:
    using CResetBufferOperator =
        CEventOperator<IMediaManageSink, &IMediaManageSink::OnMediaResetBuffer, uint32_t>;
    using CMediaDataOperator =
        CEventOperator<IMediaManageSink, &IMediaManageSink::OnMediaData, uint32_t, const MediaFrameRecord*>;

    void OnMediaResetBuffer(uint32_t key) override {
        if (key != 0)
            Raise(CResetBufferOperator(key));
    }
    void OnMediaData(uint32_t key, const MediaFrameRecord* frame) override {
        if (key != 0 && frame != nullptr)
            Raise(CMediaDataOperator(key, frame));
    }
};

// Checks playback results before raising them, so that sinks can read the pointers without testing
// them, except for an empty day list.
class CMediaPlaybackObservable : public IServerManObservable<IMediaPlaybackSink> {
public:
    using CGetRecTimeOperator = CEventOperator<IMediaPlaybackSink, &IMediaPlaybackSink::OnPlaybackGetRecTime,
                                               uint32_t, const TimeValue*, const TimeValue*>;
    using CGetRecDateOperator = CEventOperator<IMediaPlaybackSink, &IMediaPlaybackSink::OnPlaybackGetRecDate,
                                               uint32_t, const uint32_t*, uint32_t>;
    using CGetRecHourOperator = CEventOperator<IMediaPlaybackSink, &IMediaPlaybackSink::OnPlaybackGetRecHour,
                                               uint32_t, uint32_t, const uint8_t*>;
    using CGetRecMinuOperator = CEventOperator<IMediaPlaybackSink, &IMediaPlaybackSink::OnPlaybackGetRecMinu,
                                               uint32_t, uint32_t, uint32_t, const uint8_t*>;
    using CFinishOperator =
        CEventOperator<IMediaPlaybackSink, &IMediaPlaybackSink::OnPlaybackFinish, uint32_t>;

    void OnPlaybackGetRecTime(uint32_t key, const TimeValue* begin, const TimeValue* end) override {
        // Both ends of the time span are needed; if either is null, the event is dropped whole.
        if (key != 0 && begin != nullptr && end != nullptr)
            Raise(CGetRecTimeOperator(key, begin, end));
    }
    void OnPlaybackGetRecDate(uint32_t key, const uint32_t* days, uint32_t count) override {
        // An empty result is still an event: count 0 passes even with a null list, so a sink must
        // look at count before it reads days.
        if (key != 0 && (count == 0 || days != nullptr))
            Raise(CGetRecDateOperator(key, days, count));
    }
    void OnPlaybackGetRecHour(uint32_t key, uint32_t day, const uint8_t* hours) override {
        // No length travels with the array, so sinks rely on its agreed size. A day of 0 is
        // dropped.
        if (key != 0 && day != 0 && hours != nullptr)
            Raise(CGetRecHourOperator(key, day, hours));
    }
    void OnPlaybackGetRecMinu(uint32_t key, uint32_t day, uint32_t hour, const uint8_t* minutes) override {
        // Hour is not tested, because 0 is a proper hour; only a zero key, a zero day or a null
        // array stops the event.
        if (key != 0 && day != 0 && minutes != nullptr)
            Raise(CGetRecMinuOperator(key, day, hour, minutes));
    }
    void OnPlaybackFinish(uint32_t key) override {
        if (key != 0)
            Raise(CFinishOperator(key));
    }
};

// Implements the request interfaces and the sink interfaces together, so the same m_cameras table
// decides which requests go down to items and which events come up from them.
class CMediaManage : public IMediaManageEx,
                     public IMediaManageSink,
                     public IMediaPlaybackSink,
                     public IMediaRealTimeEx,
                     public IMediaPlaybackEx {
public:
    explicit CMediaManage(CServerManInst* inst) : m_inst(inst) {}
    ~CMediaManage() override;
    // A copy would hold the same item pointers, and its destructor would stop media that the first
    // manager still runs.
    CMediaManage(const CMediaManage&) = delete;
    CMediaManage& operator=(const CMediaManage&) = delete;

    // Register and Unregister are overloaded by sink type. A class that is both kinds of sink must
    // cast its pointer to the one it means, or the call is ambiguous.
    void Register(IMediaManageSink* sink) override { m_media.Register(sink); }
    bool Unregister(IMediaManageSink* sink) override { return m_media.Unregister(sink); }
    bool SetCameraConnType(uint32_t key, uint32_t type) override;
    void SetConnType(uint32_t type) override;
    uint32_t GetCameraConnType(uint32_t key) override;
    uint32_t GetConnType() override { return m_connType; }
    bool SetCameraBufferSize(uint32_t key, uint32_t bytes) override;
    void SetBufferSize(uint32_t bytes) override;
    uint32_t GetCameraBufferSize(uint32_t key) override;
    uint32_t GetBufferSize() override { return m_bufferSize; }
    bool AddMediaCamera(uint32_t key, uint32_t mediaType) override;
    bool RemoveMediaCamera(uint32_t key) override;
    uint32_t GetCameraMediaType(uint32_t key) override;
    bool StopCameraMedia(uint32_t key) override;
    bool SetCameraAudio(uint32_t key, uint8_t on) override;
    uint8_t GetCameraAudio(uint32_t key) override;
    bool SetCameraTalk(uint32_t key, uint8_t on) override;
    uint8_t GetCameraTalk(uint32_t key) override;
    bool SendTalkData(uint32_t key, const uint8_t* data, uint32_t length) override;
    // Converts to another base of this object; nothing is created, and the caller has nothing to
    // free.
    IMediaRealTimeEx* GetRealTime() override { return this; }
    IMediaPlaybackEx* GetPlayback() override { return this; }
    // Only the entry goes. RemoveMediaCamera would call StopMedia and CloseMedia on an item that
    // is on its way out. A key that is not listed is ignored, so this can be called for any
    // camera.
    void RemoveCamera(uint32_t key) override { m_cameras.erase(key); }

    // Live requests.
    bool StartRealTime(uint32_t key) override;
    bool StartRealTimeEx(uint32_t key, uint8_t option) override;
    bool IsRealTimeOpen(uint32_t key) override;
    bool IsRealTimePlaying(uint32_t key) override;
    bool AdaptRealTimeStream(uint32_t key, uint32_t value) override;

    // Playback requests.
    void Register(IMediaPlaybackSink* sink) override { m_playbackSinks.Register(sink); }
    bool Unregister(IMediaPlaybackSink* sink) override { return m_playbackSinks.Unregister(sink); }
    bool SearchRecordTime(uint32_t key) override;
    bool SearchRecordDate(uint32_t key) override;
    bool SearchRecordHour(uint32_t key, uint32_t date) override;
    bool SearchRecordMinute(uint32_t key, uint32_t date, uint32_t hour) override;
    bool StartPlayback(uint32_t key, const PlaybackRequest* request, uint8_t option) override;
    bool StartPlaybackEx(uint32_t key, const PlaybackRequest* request) override;
    bool SeekPlayback(uint32_t key, const TimeValue* position) override;
    bool SetPlaybackRange(uint32_t key, const TimeValue* begin, const TimeValue* end,
                          const TimeValue* position) override;
    bool PausePlayback(uint32_t key) override;
    bool ResumePlayback(uint32_t key) override;
    bool StepPlayback(uint32_t key) override;
    bool SetPlayMode(uint32_t key, uint32_t mode) override;
    bool SetPlaySpeed(uint32_t key, uint32_t speed) override;
    bool IsPlaybackOpen(uint32_t key) override;
    bool IsPlaybackPlaying(uint32_t key) override;
    bool IsPlaybackPaused(uint32_t key) override;
    uint32_t GetPlayMode(uint32_t key) override;
    uint32_t GetPlaySpeed(uint32_t key) override;
    TimeValue GetPlayPosition(uint32_t key) override;
    TimeValue GetPlayBegin(uint32_t key) override;
    TimeValue GetPlayEnd(uint32_t key) override;

    // Events from the facade, passed on only for media cameras.
    void OnMediaResetBuffer(uint32_t key) override;
    void OnMediaData(uint32_t key, const MediaFrameRecord* frame) override;
    void OnPlaybackGetRecTime(uint32_t key, const TimeValue* begin, const TimeValue* end) override;
    void OnPlaybackGetRecDate(uint32_t key, const uint32_t* days, uint32_t count) override;
    void OnPlaybackGetRecHour(uint32_t key, uint32_t day, const uint8_t* hours) override;
    void OnPlaybackGetRecMinu(uint32_t key, uint32_t day, uint32_t hour, const uint8_t* minutes) override;
    void OnPlaybackFinish(uint32_t key) override;

private:
    // Finds a listed camera and answers null for any other, even one that the instance knows.
    ICameraItem* Camera(uint32_t key);
    // The body is in MediaManage.cpp, so Ask can be used only from there.
    template <class Call>
    bool Ask(uint32_t key, Call call);

    CServerManInst* m_inst;
    CMediaManageObservable m_media;
    CMediaPlaybackObservable m_playbackSinks;
    // Holds no null pointers, since AddMediaCamera is the one place that inserts and it refuses a
    // null item. The items are not owned here, and an entry must leave before its item is deleted,
    // or the next request would follow a dead pointer.
    std::map<uint32_t, ICameraItem*> m_cameras;
    // Either 1 or 2, since SetConnType narrows each value before storing it.
    uint32_t m_connType = 2;
    // Never above kMaxBufferSize, and handed to each camera as it is added.
    uint32_t m_bufferSize = 0;
};

}  // namespace ServerMan
