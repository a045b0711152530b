#pragma once
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "media/record/IBinPlaybackManage.h"
#include "storage/storvex.h"

namespace RecordMan {

// The value the storage player takes for a speed code; false for a code it has no value for.
bool StorageSpeed(int code, int32_t& value);
// A stored frame as a frame record. The camera is `camera` when not 0, else the camera number the
// packet carries. False for a frame code outside the table or seconds that cannot be broken down.
bool FromStorageFrame(const QSTFrame& stored, uint32_t camera, BinFrame& frame);

class CBinPlaybackInst : public IBinPlaybackInst, public IPlaybackSink {
public:
    // Throws when no camera key is usable or the player cannot be made.
    CBinPlaybackInst(const uint32_t* cameras, int count, const wchar_t* const* folders, int folderCount,
                     IBinPlaybackManageSink* owner);
    virtual ~CBinPlaybackInst();
    CBinPlaybackInst(const CBinPlaybackInst&) = delete;
    CBinPlaybackInst& operator=(const CBinPlaybackInst&) = delete;

    bool Play(const PlayRequest* request) override;
    bool PlayEx(const PlayRequest* request, int delivery) override;
    void Stop() override;
    bool Pause() override;
    bool Resume() override;
    bool Seek(const TimeValue* time) override;
    bool NextFrame() override;
    bool IsPaused() override;
    bool IsPlaying() override;
    TimeValue GetPlayTime() override;
    bool SetPlaySpeed(int speed) override;
    int GetPlaySpeed() override;
    bool SetPlayType(int type) override;
    int GetPlayType() override;
    bool SetPlayFlag(uint8_t flag) override;
    uint8_t GetPlayFlag() override;
    int ReadFrame(BinFrame* frame, bool keyOnly) override;

    void OnPlaybackData(IPlayback* player, QSTFrame* frame) override;
    void OnPlaybackFinish(IPlayback* player) override;
    void OnPlaybackError(IPlayback* player, const QSTErrorInfo* error) override;

    // Destroys the instance now, or when its report in progress returns.
    void Release();

private:
    class ReportScope;
    uint32_t OnlyCamera() const { return m_cameras.size() == 1 ? *m_cameras.begin() : 0; }

    bool m_playing = false;
    bool m_paused = false;
    int m_speed = 1;
    int m_playType = 1;
    int m_delivery = 2;
    uint8_t m_playFlag = 0;
    IPlayback* m_player = nullptr;
    uint32_t m_positionSeconds = 0;
    int32_t m_positionExtra = 0;
    IBinPlaybackManageSink* m_owner;
    std::set<uint32_t> m_cameras;
    std::unique_ptr<uint8_t[]> m_pullBuffer;
    int m_reporting = 0;
    bool m_releaseRequested = false;
};

class CBinPlaybackManage : public IBinPlaybackManage, public zelk::IZelkObservable<IBinPlaybackManageSink> {
public:
    CBinPlaybackManage();
    virtual ~CBinPlaybackManage();

    bool Register(IBinPlaybackManageSink* sink) override;
    bool Unregister(IBinPlaybackManageSink* sink) override;
    bool SetPlaybackPath(const wchar_t* const* folders, int count) override;
    IBinPlaybackInst* CreatePlaybackInst(const uint32_t* cameras, int count) override;
    bool ReleasePlaybackInst(IBinPlaybackInst* instance) override;

    // The instances' reports, raised to the registered sinks.
    void OnPlaybackMediaData(IBinPlaybackInst* instance, const BinFrame* frame) override;
    void OnPlaybackFinish(IBinPlaybackInst* instance) override;
    void OnPlaybackError(IBinPlaybackInst* instance, int code) override;

private:
    std::vector<std::wstring> m_folders;
    std::set<CBinPlaybackInst*> m_instances;
};

}  // namespace RecordMan
