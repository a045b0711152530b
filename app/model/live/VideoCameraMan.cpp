#include "app/model/live/VideoCameraMan.h"

#include <algorithm>

void CVideoCameraMan::OnVideoIndex(int index) {
    zelk::IZelkObservable<IVideoIndexSink>::Notify(
        zelk::COperator<IVideoIndexSink, &IVideoIndexSink::OnVideoIndex, int>(index));
}

void CVideoCameraMan::OnVideoAppendCamera(uint32_t camera) {
    zelk::IZelkObservable<IVideoAppendCameraSink>::Notify(
        zelk::COperator<IVideoAppendCameraSink, &IVideoAppendCameraSink::OnVideoAppendCamera, uint32_t>(
            camera));
}

void CVideoCameraMan::OnVideoRemoveCamera(uint32_t camera) {
    zelk::IZelkObservable<IVideoRemoveCameraSink>::Notify(
        zelk::COperator<IVideoRemoveCameraSink, &IVideoRemoveCameraSink::OnVideoRemoveCamera, uint32_t>(
            camera));
}

void CVideoCameraMan::OnVideoRefreshCamera(uint32_t camera) {
    zelk::IZelkObservable<IVideoRefreshCameraSink>::Notify(
        zelk::COperator<IVideoRefreshCameraSink, &IVideoRefreshCameraSink::OnVideoRefreshCamera, uint32_t>(
            camera));
}

uint32_t CVideoCameraMan::GetCamera(int index) {
    auto it = m_windows.find(index);
    return it == m_windows.end() ? 0 : it->second;
}

int CVideoCameraMan::GetIndex(uint32_t camera) {
    auto it = m_cameras.find(camera);
    return it == m_cameras.end() ? -1 : it->second.index;
}

int CVideoCameraMan::GetCameraCount() {
    return static_cast<int>(m_order.size());
}

// Inserts never replace an entry already there.
void CVideoCameraMan::Place(int index, uint32_t camera, bool soundOn) {
    m_cameras.emplace(camera, Placement{index, soundOn});
    m_windows.emplace(index, camera);
}

bool CVideoCameraMan::Unlist(uint32_t camera) {
    auto it = std::find(m_order.begin(), m_order.end(), camera);
    if (it == m_order.end())
        return false;
    m_order.erase(it);
    return true;
}

void CVideoCameraMan::RemoveCamera(int index) {
    uint32_t camera = GetCamera(index);
    if (camera == 0)
        return;
    m_cameras.erase(camera);
    m_windows.erase(index);
    Unlist(camera);
    OnVideoIndex(index);
    OnVideoRemoveCamera(camera);
}

void CVideoCameraMan::AppendCamera(int index, uint32_t camera) {
    Place(index, camera, false);
    m_order.push_back(camera);
    OnVideoIndex(index);
    OnVideoAppendCamera(camera);
}

void CVideoCameraMan::RefreshCamera(uint32_t camera) {
    Unlist(camera);
    m_order.push_back(camera);
    OnVideoRefreshCamera(camera);
}

void CVideoCameraMan::SwapCamera(int first, int second) {
    if (first == second)
        return;
    uint32_t firstCamera = GetCamera(first);
    uint32_t secondCamera = GetCamera(second);
    if (firstCamera == secondCamera)
        return;
    bool firstSound = IsSoundOn(firstCamera);
    bool secondSound = IsSoundOn(secondCamera);
    m_cameras.erase(firstCamera);
    m_cameras.erase(secondCamera);
    m_windows.erase(first);
    m_windows.erase(second);
    if (firstCamera != 0)
        Place(second, firstCamera, firstSound);
    if (secondCamera != 0)
        Place(first, secondCamera, secondSound);
    OnVideoIndex(first);
    OnVideoIndex(second);
}

void CVideoCameraMan::UpdateIndex(int index) {
    OnVideoIndex(index);
}

void CVideoCameraMan::SetSoundOn(uint32_t camera, bool on) {
    auto it = m_cameras.find(camera);
    if (camera != 0 && it != m_cameras.end())
        it->second.soundOn = on;
}

bool CVideoCameraMan::IsSoundOn(uint32_t camera) {
    auto it = m_cameras.find(camera);
    return camera != 0 && it != m_cameras.end() && it->second.soundOn;
}

uint32_t CVideoCameraMan::GetOldestCamera() {
    return m_order.empty() ? 0 : m_order.front();
}

uint32_t CVideoCameraMan::FindCamera(uint32_t camera) {
    auto it = std::find(m_order.begin(), m_order.end(), camera);
    if (it == m_order.end() || ++it == m_order.end())
        return 0;
    return *it;
}
