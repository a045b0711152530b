/*
 * Holds the part of local playback that knows which cameras are open. Callers work by camera key:
 * they open a camera, search or play it and close it, while the root delivers results through the
 * event methods, which raise them to the sinks. The instances belong to the items of the camera
 * list; this class only indexes them.
 */
#pragma once
#include <map>

#include "media/record/IPBLocalMediaManage.h"
#include "media/record/PBLocalCameraManage.h"

namespace PBLocalMan {

class CPBLocalMediaManage : public IPBLocalMediaManage,
                            public zelk::IZelkObservable<IPBLocalMediaManageSink> {
public:
    // The list is borrowed and must outlive this object.
    explicit CPBLocalMediaManage(CPBLocalCameraManage* cameras);
    // Closes no cameras; the root does that before it destroys this object.
    ~CPBLocalMediaManage() override;

    bool Register(IPBLocalMediaManageSink* sink) override;
    bool Unregister(IPBLocalMediaManageSink* sink) override;
    // A failed reopening leaves the camera closed, even if it was open before the call.
    bool OpenCamera(uint32_t camera) override;
    bool CloseCamera(uint32_t camera) override;
    bool SearchTime(uint32_t camera) override;
    bool SearchDay(uint32_t camera) override;
    bool SearchHour(uint32_t camera, uint32_t day) override;
    bool SearchMinu(uint32_t camera, uint32_t day, int hour) override;
    bool Play(uint32_t camera, const PlayRequest* request) override;
    bool Seek(uint32_t camera, const TimeValue* time) override;
    bool Stop(uint32_t camera) override;
    bool Pause(uint32_t camera) override;
    bool Resume(uint32_t camera) override;
    bool NextFrame(uint32_t camera) override;
    bool IsPlaying(uint32_t camera) override;
    bool IsPaused(uint32_t camera) override;
    TimeValue GetPlayTime(uint32_t camera) override;
    bool SetPlaySpeed(uint32_t camera, int speed) override;
    int GetPlaySpeed(uint32_t camera) override;
    bool SetPlayType(uint32_t camera, int type) override;
    int GetPlayType(uint32_t camera) override;
    bool SetPlayFlag(uint32_t camera, uint8_t flag) override;
    uint8_t GetPlayFlag(uint32_t camera) override;

    // The camera an instance plays, 0 for none.
    uint32_t CameraOf(RecordMan::IBinPlaybackInst* instance) const;
    // True from a successful OpenCamera until CloseCamera, whether or not anything is playing.
    bool IsOpen(uint32_t camera) const;

    // Raised only for open cameras.
    void OnLocalMediaData(const BinFrame* frame) override;
    void OnLocalPlayFinish(uint32_t camera) override;
    void OnLocalSearchTime(uint32_t camera, const TimeValue* start, const TimeValue* end) override;
    void OnLocalSearchDay(uint32_t camera, const uint32_t* days, int count) override;
    void OnLocalSearchHour(uint32_t camera, uint32_t day, const uint8_t* hours) override;
    void OnLocalSearchMinu(uint32_t camera, uint32_t day, int hour, const uint8_t* minutes) override;

private:
    // The open camera's playback instance, null when it is not open.
    RecordMan::IBinPlaybackInst* Open(uint32_t camera) const;

    CPBLocalCameraManage* m_cameras;
    // The two maps mirror each other: each open camera has one entry in both, added by OpenCamera
    // and erased by CloseCamera. A change to one without the other would lose callbacks or leave a
    // released instance reachable.
    std::map<RecordMan::IBinPlaybackInst*, uint32_t> m_cameraOf;
    std::map<uint32_t, RecordMan::IBinPlaybackInst*> m_instanceOf;
};

}  // namespace PBLocalMan
