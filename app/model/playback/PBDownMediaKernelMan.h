/*
 * Declares the link between the download interface and the server tree's media manager. Requests
 * go down as calls on that manager or its playback part; results come up as sink callbacks, are
 * checked against the set of open cameras and are raised again as download events. The managers
 * are held by plain pointer, and the media manager must outlive this object, because the
 * destructor deregisters from it.
 */
#pragma once
// Downloads over the server tree's media manager: events pass for the cameras opened here, in
// every play mode.
#include <set>

#include "app/model/playback/IPBDownMediaKernelMan.h"
#include "serverman/media/MediaManage.h"

class ICameraRightMan;
class IConfigSettingMan;
class IPLaySettingMan;

class CPBDownMediaKernelMan : public IPBDownMediaKernelMan,
                              public ServerMan::IMediaManageSink,
                              public ServerMan::IMediaPlaybackSink {
public:
    CPBDownMediaKernelMan(IConfigSettingMan* configSettingMan, IPLaySettingMan* playSettingMan,
                          ICameraRightMan* rightMan, ServerMan::IMediaManageEx* mediaManage);
    ~CPBDownMediaKernelMan() override;

    // These notify the sinks without any check; the callbacks further down test IsOpen before they
    // call them.
    void OnPBDownMediaData(uint32_t camera, const MediaFrame* frame) override;
    void OnPBDownSearchDate(uint32_t camera, const uint32_t* dates, uint32_t count) override;
    void OnPBDownSearchHour(uint32_t camera, uint32_t date, const uint8_t* hours) override;
    void OnPBDownSearchMinu(uint32_t camera, uint32_t date, uint32_t hour, const uint8_t* minutes) override;
    void OnPBDownFinish(uint32_t camera) override;

    // Returns true in every case, as CloseMedia does, whatever the media manager answers.
    bool OpenMedia(uint32_t camera, uint32_t playSource) override;
    bool CloseMedia(uint32_t camera) override;
    uint32_t GetPlaySource(uint32_t camera) override;
    bool SetStreamMode(uint32_t camera, uint32_t mode) override;
    bool SetAudio(uint32_t camera, bool on) override;
    bool SetMediaBufferSize(uint32_t camera, uint32_t bytes) override;
    // False only for a null request.
    bool StartDownload(uint32_t camera, const PBDownInfo* request) override;
    bool StopMedia(uint32_t camera) override;
    bool SearchDate(uint32_t camera) override;
    bool SearchHour(uint32_t camera, uint32_t date) override;
    bool SearchMinute(uint32_t camera, uint32_t date, uint32_t hour) override;
    // The whole recorded time from the position on, and from the earliest time.
    virtual bool OpenRangeRecord(uint32_t camera, const TimeValue* position);
    virtual bool PlayDefault(uint32_t camera);

    void OnMediaResetBuffer(uint32_t key) override;
    void OnMediaData(uint32_t key, const ServerMan::MediaFrameRecord* frame) override;
    void OnPlaybackGetRecTime(uint32_t key, const TimeValue* begin, const TimeValue* end) override;
    void OnPlaybackGetRecDate(uint32_t key, const uint32_t* days, uint32_t count) override;
    void OnPlaybackGetRecHour(uint32_t key, uint32_t day, const uint8_t* hours) override;
    void OnPlaybackGetRecMinu(uint32_t key, uint32_t day, uint32_t hour, const uint8_t* minutes) override;
    void OnPlaybackFinish(uint32_t key) override;

private:
    // Asked of the media manager at each use instead of being kept.
    ServerMan::IMediaPlaybackEx* Playback() { return m_mediaManage->GetPlayback(); }
    // Camera 0 never counts as open, even if OpenMedia was called with it.
    bool IsOpen(uint32_t camera) const { return camera != 0 && m_open.count(camera) != 0; }

    IConfigSettingMan* m_configSettingMan;
    IPLaySettingMan* m_playSettingMan;
    ICameraRightMan* m_rightMan;
    ServerMan::IMediaManageEx* m_mediaManage;
    // Cameras between OpenMedia and CloseMedia, whether or not a download runs for them.
    std::set<uint32_t> m_open;
};
