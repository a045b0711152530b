/*
 * Declares the remote playback class that stands between the server media manager and the playback
 * observers. Commands for opening, playing and searching come in by camera number, while the
 * ServerMan sink methods take frames, search answers and the end of playback under a key. The OnPB
 * methods carry the same kinds of events on the observers' side, by camera number. A search
 * therefore has two halves: the call returns a bool, and the found dates, hours or minutes come
 * through the matching OnPBSearch method.
 */
#pragma once
// Remote playback over the server tree's media manager: the only place that opens, drives and
// closes playback streams. Events pass only in remote-playback mode and only for cameras opened
// here.
#include <set>

#include "app/config/RegisterMan.h"
#include "app/model/playback/IPBMediaKernelMan.h"
#include "app/model/playback/PBDownInfo.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "serverman/media/MediaManage.h"

class IActiveCameraMan;
class IBufferSizeMan;
class ICameraRightMan;
class IPLaySettingMan;
class IPlayModeMan;
class IVideoStateMan;

class CPBMediaKernelMan : public IPBMediaKernelMan,
                          public ISingletonBase,
                          public IBufferTypeSink,
                          public ServerMan::IMediaManageSink,
                          public ServerMan::IMediaPlaybackSink {
public:
    CPBMediaKernelMan(IPlayModeMan* playModeMan, IConfigSettingMan* configSettingMan,
                      IPLaySettingMan* playSettingMan, IBufferSizeMan* bufferSizeMan,
                      IVideoStateMan* videoStateMan, IActiveCameraMan* activeCameraMan,
                      ICameraRightMan* rightMan, ServerMan::IMediaManageEx* mediaManage);
    ~CPBMediaKernelMan() override;

    void OnPBResetBuffer(uint32_t camera, uint32_t bufferSize) override;
    void OnPBMediaData(uint32_t camera, const MediaFrame* frame) override;
    // The time line takes this through SetDateAnswer, which skips zero dates, merges repeated ones
    // and treats a null array as an empty list.
    void OnPBSearchDate(uint32_t camera, const uint32_t* dates, uint32_t count) override;
    // No length comes with the array. CPBTimeManBase::SetHourAnswer reads one byte for each
    // PBHourList entry and tests bit 0 of it, so the buffer must hold at least that many bytes.
    void OnPBSearchHour(uint32_t camera, uint32_t date, const uint8_t* hours) override;
    void OnPBSearchMinu(uint32_t camera, uint32_t date, uint32_t hour, const uint8_t* minutes) override;
    void OnPBFinish(uint32_t camera) override;

    bool OpenMedia(uint32_t camera, uint32_t mediaType) override;
    bool CloseMedia(uint32_t camera) override;
    uint32_t GetPlaySource(uint32_t camera) override;
    bool SetStreamMode(uint32_t camera, uint32_t connType) override;
    bool SetAudio(uint32_t camera, bool on) override;
    bool SetMediaBufferSize(uint32_t camera, uint32_t bytes) override;
    bool PlayDefault(uint32_t camera) override;
    bool StopMedia(uint32_t camera) override;
    bool PlayRange(uint32_t camera, const TimeValue& from, const TimeValue& to) override;
    bool PlayFrom(uint32_t camera, const TimeValue& time) override;
    bool Pause(uint32_t camera) override;
    bool Resume(uint32_t camera) override;
    bool StepFrame(uint32_t camera) override;
    bool SetPlayType(uint32_t camera, uint32_t playType) override;
    bool SetPlaySpeed(uint32_t camera, uint32_t speed) override;
    // CPBTimeManBase keeps this result in datesCurrent: true holds back a repeated query for 1000
    // ms during normal time updates, while false lets the next update ask again.
    bool SearchDate(uint32_t camera) override;
    bool SearchHour(uint32_t camera, uint32_t date) override;
    bool SearchMinute(uint32_t camera, uint32_t date, uint32_t hour) override;

    virtual bool StartPlay(uint32_t camera, const PBDownInfo& request);
    virtual bool OpenRange(uint32_t camera, const TimeValue& from, const TimeValue& to);
    virtual bool OpenRangeRecord(uint32_t camera, const TimeValue& from);

    void OnBufferType(int oldBufferType) override;

    void OnMediaResetBuffer(uint32_t key) override;
    void OnMediaData(uint32_t key, const ServerMan::MediaFrameRecord* frame) override;
    void OnPlaybackGetRecTime(uint32_t key, const TimeValue* begin, const TimeValue* end) override;
    void OnPlaybackGetRecDate(uint32_t key, const uint32_t* days, uint32_t count) override;
    void OnPlaybackGetRecHour(uint32_t key, uint32_t day, const uint8_t* hours) override;
    void OnPlaybackGetRecMinu(uint32_t key, uint32_t day, uint32_t hour, const uint8_t* minutes) override;
    void OnPlaybackFinish(uint32_t key) override;

private:
    // The playback interface is fetched from the media manager at each use, so no second pointer
    // has to be kept in step with it.
    ServerMan::IMediaPlaybackEx* Playback() { return m_mediaManage->GetPlayback(); }
    bool Passes(uint32_t camera);

    IPlayModeMan* m_playModeMan;
    IConfigSettingMan* m_configSettingMan;
    IPLaySettingMan* m_playSettingMan;
    IBufferSizeMan* m_bufferSizeMan;
    IVideoStateMan* m_videoStateMan;
    IActiveCameraMan* m_activeCameraMan;
    ICameraRightMan* m_rightMan;
    ServerMan::IMediaManageEx* m_mediaManage;
    // The cameras opened here. Being a set, it holds a camera once however often it is inserted,
    // so a single erase removes it.
    std::set<uint32_t> m_open;
};
