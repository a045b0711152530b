#include "app/model/live/VideoBufferMan.h"

#include "app/core/MediaConversions.h"

bool SpeedFactor(int code, double& factor) {
    static const std::map<int, double> kFactors = {
        {1, 1.0},  {2, 2.0},   {4, 4.0},     {6, 6.0},    {8, 8.0},     {12, 12.0},  {16, 16.0},
        {34, 0.5}, {36, 0.25}, {38, 0.1667}, {40, 0.125}, {44, 0.0833}, {48, 0.0625}};
    auto it = kFactors.find(code);
    if (it == kFactors.end())
        return false;
    factor = it->second;
    return true;
}

CVideoBufferMan::CVideoBufferMan() : m_buffers(BufferMan::CreateBufferManage()) {
    m_buffers->Register(this);
}

CVideoBufferMan::~CVideoBufferMan() {
    m_buffers->Unregister(this);
    BufferMan::ReleaseBufferManage(m_buffers);
}

void CVideoBufferMan::OnBufMediaData(uint32_t camera, const MediaFrame* frame) {
    Notify(
        zelk::COperator<IBufMediaDataSink, &IBufMediaDataSink::OnBufMediaData, uint32_t, const MediaFrame*>(
            camera, frame));
}

bool CVideoBufferMan::HasBuffer(uint32_t camera) const {
    auto it = m_cameras.find(camera);
    return it != m_cameras.end() && it->second.size != 0;
}

void CVideoBufferMan::AddCamera(uint32_t camera, uint32_t media, uint32_t size) {
    m_cameras.emplace(camera, CameraRecord{size, media});
    if (size != 0)
        m_buffers->AddCamera(Key(camera), media, size);
}

void CVideoBufferMan::RemoveCamera(uint32_t camera) {
    if (HasBuffer(camera))
        m_buffers->RemoveCamera(Key(camera));
    m_cameras.erase(camera);
}

bool CVideoBufferMan::SetBufferSize(uint32_t camera, uint32_t size) {
    auto it = m_cameras.find(camera);
    if (it == m_cameras.end())
        return false;
    CameraRecord& record = it->second;
    bool result = false;
    if (size != 0)
        result = record.size != 0 ? m_buffers->SetCameraBufferSize(Key(camera), size)
                                  : m_buffers->AddCamera(Key(camera), record.media, size);
    else if (record.size != 0)
        result = m_buffers->RemoveCamera(Key(camera));
    record.size = size;
    return result;
}

void CVideoBufferMan::ResetBuffer(uint32_t camera) {
    m_buffers->ClearCamera(Key(camera));
}

int CVideoBufferMan::GetFillPercent(uint32_t camera) {
    return HasBuffer(camera) ? static_cast<int>(m_buffers->GetCameraFillPercent(Key(camera))) : 0;
}

bool CVideoBufferMan::IsEmpty(uint32_t camera) {
    return HasBuffer(camera) && m_buffers->IsCameraEmpty(Key(camera));
}

bool CVideoBufferMan::IsReady(uint32_t camera) {
    return HasBuffer(camera) && m_buffers->IsCameraBuffered(Key(camera));
}

void CVideoBufferMan::StartPlay(uint32_t camera) {
    m_buffers->StartCamera(Key(camera));
}

void CVideoBufferMan::StopPlay(uint32_t camera) {
    m_buffers->StopCamera(Key(camera));
}

// An unknown code would give the factor 0.0, which stalls the pacing for good: it is refused.
bool CVideoBufferMan::SetSpeed(uint32_t camera, int code) {
    double factor = 0.0;
    if (!SpeedFactor(code, factor))
        return false;
    return m_buffers->SetCameraSpeed(Key(camera), factor);
}

bool CVideoBufferMan::IsPlaying(uint32_t camera) {
    return HasBuffer(camera) && m_buffers->IsCameraStarted(Key(camera));
}

bool CVideoBufferMan::PushFrame(uint32_t camera, const MediaFrame* frame) {
    auto it = m_cameras.find(camera);
    if (frame == nullptr || it == m_cameras.end() || frame->mediaHandle != it->second.media)
        return false;
    const BufferMan::BufferFrame record = ToBufferMediaFrame(*frame);
    return m_buffers->InputData(Key(camera), &record);
}

MediaFrame* CVideoBufferMan::GetHeadFrameInfo(MediaFrame* out, uint32_t camera) {
    const BufferMan::BufferFrame* frame =
        HasBuffer(camera) ? m_buffers->PopCameraFrame(Key(camera)) : nullptr;
    *out = frame == nullptr ? MediaFrame{} : FromServerManMediaFrame(*frame);
    return out;
}

MediaFrame* CVideoBufferMan::GetTailFrameInfo(MediaFrame* out, uint32_t camera) {
    const BufferMan::BufferFrame* frame =
        HasBuffer(camera) ? m_buffers->PeekCameraFrame(Key(camera)) : nullptr;
    *out = frame == nullptr ? MediaFrame{} : FromServerManMediaFrame(*frame);
    return out;
}

void CVideoBufferMan::OnBufferMediaData(int camera, const BufferMan::BufferFrame* frame) {
    const uint32_t key = static_cast<uint32_t>(camera);
    auto it = m_cameras.find(key);
    if (frame == nullptr || it == m_cameras.end() || frame->mediaHandle != it->second.media)
        return;
    const MediaFrame media = FromServerManMediaFrame(*frame);
    OnBufMediaData(key, &media);
}
