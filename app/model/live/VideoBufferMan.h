#pragma once
#include <map>

#include "app/config/RegisterMan.h"
#include "app/model/live/IVideoBufferMan.h"
#include "media/buffer/IBufferManage.h"

class CVideoBufferMan : public IVideoBufferMan, public BufferMan::IBufferManageSink, public ISingletonBase {
public:
    CVideoBufferMan();
    ~CVideoBufferMan() override;

    void OnBufMediaData(uint32_t camera, const MediaFrame* frame) override;
    void AddCamera(uint32_t camera, uint32_t media, uint32_t size) override;
    void RemoveCamera(uint32_t camera) override;
    bool SetBufferSize(uint32_t camera, uint32_t size) override;
    void ResetBuffer(uint32_t camera) override;
    int GetFillPercent(uint32_t camera) override;
    bool IsEmpty(uint32_t camera) override;
    bool IsReady(uint32_t camera) override;
    void StartPlay(uint32_t camera) override;
    void StopPlay(uint32_t camera) override;
    bool SetSpeed(uint32_t camera, int code) override;
    bool IsPlaying(uint32_t camera) override;
    bool PushFrame(uint32_t camera, const MediaFrame* frame) override;
    MediaFrame* GetHeadFrameInfo(MediaFrame* out, uint32_t camera) override;
    MediaFrame* GetTailFrameInfo(MediaFrame* out, uint32_t camera) override;

    void OnBufferMediaData(int camera, const BufferMan::BufferFrame* frame) override;

private:
    struct CameraRecord {
        uint32_t size;
        uint32_t media;
    };
    // The buffer manager names cameras by a signed key of the same bits.
    static int Key(uint32_t camera) { return static_cast<int>(camera); }
    bool HasBuffer(uint32_t camera) const;

    BufferMan::IBufferManage* m_buffers;
    std::map<uint32_t, CameraRecord> m_cameras;
};
