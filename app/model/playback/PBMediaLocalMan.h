/*
 * Declares the local playback class, which takes commands by camera number and is at the same time
 * the sink of the local-playback layer. The OnLocal methods receive the layer's events and, once
 * these pass the filter, call the OnPBLocal methods, which notify the observers. OpenMedia has to
 * come before any play call whose events are wanted, and CloseMedia ends the delivery.
 */
#pragma once
// Local playback over the local-playback layer: every start gives the camera a fresh playback
// instance there; events pass only in local-playback mode and only for cameras opened here.
#include <set>

#include "app/config/RegisterMan.h"
#include "app/model/playback/IPBMediaLocalMan.h"
#include "app/model/playback/PBDownInfo.h"
#include "media/record/IPBLocalMediaManage.h"

class IActiveCameraMan;
class IPLaySettingMan;
class IPlayModeMan;
class IVideoStateMan;

class CPBMediaLocalMan : public IPBMediaLocalMan,
                         public ISingletonBase,
                         public PBLocalMan::IPBLocalMediaManageSink {
public:
    CPBMediaLocalMan(IPlayModeMan* playModeMan, IPLaySettingMan* playSettingMan,
                     IVideoStateMan* videoStateMan, IActiveCameraMan* activeCameraMan,
                     PBLocalMan::IPBLocalMediaManage* mediaManage);
    ~CPBMediaLocalMan() override;

    // The frame is a temporary of the calling handler, so an observer must copy what it needs
    // beyond the call.
    void OnPBLocalMediaData(uint32_t camera, const MediaFrame* frame) override;
    void OnPBLocalFinish(uint32_t camera) override;
    void OnPBLocalSearchDate(uint32_t camera, const uint32_t* dates, uint32_t count) override;
    void OnPBLocalSearchHour(uint32_t camera, uint32_t date, const uint8_t* hours) override;
    void OnPBLocalSearchMinu(uint32_t camera, uint32_t date, uint32_t hour, const uint8_t* minutes) override;

    bool OpenMedia(uint32_t camera) override;
    bool CloseMedia(uint32_t camera) override;
    bool SetAudio(uint32_t camera, bool on) override;
    bool PlayDefault(uint32_t camera) override;
    // Stops the playback but leaves the camera open here, so it can be started again without
    // another OpenMedia.
    bool StopMedia(uint32_t camera) override;
    bool PlayFrom(uint32_t camera, const TimeValue& time) override;
    bool Pause(uint32_t camera) override;
    bool Resume(uint32_t camera) override;
    bool StepFrame(uint32_t camera) override;
    bool SetPlayType(uint32_t camera, uint32_t playType) override;
    bool SetPlaySpeed(uint32_t camera, uint32_t speed) override;
    TimeValue GetPlayTime(uint32_t camera) override;
    bool SearchDate(uint32_t camera) override;
    bool SearchHour(uint32_t camera, uint32_t date) override;
    bool SearchMinute(uint32_t camera, uint32_t date, uint32_t hour) override;

    // The common end of each fresh start. It replaces the layer's instance, so whatever was
    // playing for the camera ends.
    virtual bool StartPlay(uint32_t camera, const PBDownInfo& request);
    // Fills a request from the current type and speed settings and passes it to StartPlay; changed
    // settings thus take effect here at the next start.
    virtual bool OpenFrom(uint32_t camera, const TimeValue& time);

    void OnLocalMediaData(const PBLocalMan::BinFrame* frame) override;
    void OnLocalPlayFinish(uint32_t camera) override;
    void OnLocalSearchTime(uint32_t camera, const TimeValue* start, const TimeValue* end) override;
    void OnLocalSearchDay(uint32_t camera, const uint32_t* days, int count) override;
    void OnLocalSearchHour(uint32_t camera, uint32_t day, const uint8_t* hours) override;
    void OnLocalSearchMinu(uint32_t camera, uint32_t day, int hour, const uint8_t* minutes) override;

private:
    // True only in local-playback mode, for a nonzero camera that is in m_open.
    bool Passes(uint32_t camera);

    IPlayModeMan* m_playModeMan;
    IPLaySettingMan* m_playSettingMan;
    IVideoStateMan* m_videoStateMan;
    IActiveCameraMan* m_activeCameraMan;
    // Used up to the destructor, which unregisters from it, so it must live longer than this
    // object.
    PBLocalMan::IPBLocalMediaManage* m_mediaManage;
    // Changed by OpenMedia and CloseMedia only; starting, stopping and restarting leave it alone.
    std::set<uint32_t> m_open;
};
