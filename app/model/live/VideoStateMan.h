/*
 * Declares the per-camera store of playback states, whose setters raise change notifications
 * through the observable bases. Entries exist only between AddCamera and RemoveCamera, and setters
 * and getters share two helpers that pick the field through a member pointer.
 */
#pragma once
#include <map>

#include "app/config/RegisterMan.h"
#include "app/model/live/IVideoStateMan.h"
#include "app/model/settings/IPlayModeMan.h"

class CVideoStateMan : public IVideoStateMan, public ISingletonBase {
public:
    explicit CVideoStateMan(IPlayModeMan* playModeMan) : m_playModeMan(playModeMan) {}

    void OnDateState(uint32_t camera) override;
    void OnMediaPlayState(uint32_t camera) override;
    void OnBufferState(uint32_t camera) override;
    void OnPlayState(uint32_t camera) override;

    void AddCamera(uint32_t camera) override;
    void RemoveCamera(uint32_t camera) override;
    void SetDateState(uint32_t camera, int value) override;
    int GetDateState(uint32_t camera) override;
    void SetMediaPlayState(uint32_t camera, int value) override;
    int GetMediaPlayState(uint32_t camera) override;
    void SetBufferState(uint32_t camera, int value) override;
    int GetBufferState(uint32_t camera) override;
    void SetPlayState(uint32_t camera, int value) override;
    int GetPlayState(uint32_t camera) override;

private:
    // The fields must stay int, because Store and Read take an int member pointer; a state of
    // another type would need its own helper.
    struct VideoStateInfo {
        int dateState = 0;
        int mediaPlayState = 0;
        int bufferState = 0;
        int playState = 0;
    };
    // Stores the value; true when the camera is known and the value changed.
    bool Store(uint32_t camera, int VideoStateInfo::*state, int value);
    // Gives 0 for an unknown camera and does not create an entry for it.
    int Read(uint32_t camera, int VideoStateInfo::*state);

    IPlayModeMan* m_playModeMan;
    std::map<uint32_t, VideoStateInfo> m_states;
};
