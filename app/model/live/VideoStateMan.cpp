/*
 * Keeps four integer states for each known camera and tells observers when one of three of them
 * changes. A setter passes a pointer to the wanted field to Store, and only a real change leads on
 * to the matching On method, which notifies the sinks. A camera must be added first, since values
 * for unknown cameras are dropped.
 */
#include "app/model/live/VideoStateMan.h"

void CVideoStateMan::OnDateState(uint32_t camera) {
    // The base is named because the class has one observable per sink type, and each has its own
    // Notify.
    zelk::IZelkObservable<IDateStateSink>::Notify(
        zelk::COperator<IDateStateSink, &IDateStateSink::OnDateState, uint32_t>(camera));
}

// A changed media play state is stored but announced to nobody; readers have to poll
// GetMediaPlayState.
void CVideoStateMan::OnMediaPlayState(uint32_t) {}

void CVideoStateMan::OnBufferState(uint32_t camera) {
    zelk::IZelkObservable<IBufferStateSink>::Notify(
        zelk::COperator<IBufferStateSink, &IBufferStateSink::OnBufferState, uint32_t>(camera));
}

void CVideoStateMan::OnPlayState(uint32_t camera) {
    zelk::IZelkObservable<IPlayStateSink>::Notify(
        zelk::COperator<IPlayStateSink, &IPlayStateSink::OnPlayState, uint32_t>(camera));
}

void CVideoStateMan::AddCamera(uint32_t camera) {
    // emplace leaves an existing entry alone, so adding a camera twice keeps its states; removing
    // it first resets them to 0.
    m_states.emplace(camera, VideoStateInfo{});
}

void CVideoStateMan::RemoveCamera(uint32_t camera) {
    m_states.erase(camera);
}

bool CVideoStateMan::Store(uint32_t camera, int VideoStateInfo::*state, int value) {
    auto it = m_states.find(camera);
    if (it == m_states.end() || it->second.*state == value)
        return false;
    // Written before the setter notifies, so a sink that reads the state back gets the new value.
    it->second.*state = value;
    return true;
}

int CVideoStateMan::Read(uint32_t camera, int VideoStateInfo::*state) {
    auto it = m_states.find(camera);
    // 0 is also the initial value, so callers cannot tell an unknown camera from an untouched one.
    return it == m_states.end() ? 0 : it->second.*state;
}

void CVideoStateMan::SetDateState(uint32_t camera, int value) {
    if (Store(camera, &VideoStateInfo::dateState, value))
        OnDateState(camera);
}
int CVideoStateMan::GetDateState(uint32_t camera) {
    return Read(camera, &VideoStateInfo::dateState);
}
void CVideoStateMan::SetMediaPlayState(uint32_t camera, int value) {
    if (Store(camera, &VideoStateInfo::mediaPlayState, value))
        OnMediaPlayState(camera);
}
int CVideoStateMan::GetMediaPlayState(uint32_t camera) {
    return Read(camera, &VideoStateInfo::mediaPlayState);
}
void CVideoStateMan::SetBufferState(uint32_t camera, int value) {
    if (Store(camera, &VideoStateInfo::bufferState, value))
        OnBufferState(camera);
}
int CVideoStateMan::GetBufferState(uint32_t camera) {
    return Read(camera, &VideoStateInfo::bufferState);
}
void CVideoStateMan::SetPlayState(uint32_t camera, int value) {
    if (Store(camera, &VideoStateInfo::playState, value))
        OnPlayState(camera);
}
int CVideoStateMan::GetPlayState(uint32_t camera) {
    return Read(camera, &VideoStateInfo::playState);
}
