/*
 * Passes audio frames of the active camera to one of two sessions and keeps their volumes in step.
 * The constructor registers for setting and camera changes and opens the sessions; later changes
 * close and reopen both through RestartSessions. Volume is read from the live session but written
 * to both, and SetVolume announces a change through OnVolume. The mixer and either session may be
 * null, so their uses are guarded.
 */
#include "app/model/settings/AudioVolumeMan.h"

CAudioVolumeMan::CAudioVolumeMan(IPLaySettingMan* playSettingMan, IActiveCameraMan* activeCameraMan,
                                 ViewerMan::AudioParts parts)
    : m_playSettingMan(playSettingMan), m_activeCameraMan(activeCameraMan), m_parts(parts) {
    m_playSettingMan->zelk::IZelkObservable<IPlayAudioSink>::Register(this);
    m_activeCameraMan->Register<IActiveCameraSink>(this);
    m_mixerVolume = m_parts.createVolume();
    if (m_mixerVolume != nullptr)
        m_mixerVolume->Register(this);
    m_live = m_parts.createSession();
    m_playback = m_parts.createSession();
    if (m_live != nullptr)
        m_live->Open();
    if (m_playback != nullptr)
        m_playback->Open();
    if (m_mixerVolume != nullptr)
        m_mixerVolume->Open();
}

// The mixer is unregistered before it is closed, so closing can't call back into this object. What
// the create functions in m_parts returned goes back through the matching release functions.
CAudioVolumeMan::~CAudioVolumeMan() {
    if (m_mixerVolume != nullptr) {
        m_mixerVolume->Unregister(this);
        m_mixerVolume->Close();
        m_parts.releaseVolume(m_mixerVolume);
    }
    for (ViewerMan::IAudioSession* session : {m_live, m_playback}) {
        if (session != nullptr) {
            session->Close();
            m_parts.releaseSession(session);
        }
    }
    m_playSettingMan->zelk::IZelkObservable<IPlayAudioSink>::Unregister(this);
    m_activeCameraMan->Unregister<IActiveCameraSink>(this);
}

// Returns false when the frame isn't played, which includes audio being off or another camera
// being active.
bool CAudioVolumeMan::PlayAudioFrame(uint32_t camera, const MediaFrame* frame) {
    if (frame == nullptr || !m_playSettingMan->GetPlayAudio() ||
        camera != m_activeCameraMan->GetActiveCamera())
        return false;
    const int liveCodec = ViewerMan::LiveAudioStreamType(frame->type);
    // A codec of 0 means the session has no use for this frame type. Such a frame, or one arriving
    // while the live session isn't ready, is tried on the playback session with that session's own
    // codec.
    if (m_live != nullptr && m_live->IsReady() && liveCodec != 0)
        return m_live->InputAudioData(liveCodec, frame->data, frame->size);
    if (m_playback == nullptr || !m_playback->IsReady())
        return false;
    const int playbackCodec = ViewerMan::PlaybackAudioStreamType(frame->type);
    return playbackCodec != 0 && m_playback->InputAudioData(playbackCodec, frame->data, frame->size);
}

void CAudioVolumeMan::OnVolume() {
    Notify(zelk::COperator<IVolumeSink, &IVolumeSink::OnVolume>());
}

// 0 stands for "no live session ready", here and in the two getters below.
int CAudioVolumeMan::GetVolumeMin() {
    return m_live != nullptr && m_live->IsReady() ? int(m_live->GetMinVolume()) : 0;
}

int CAudioVolumeMan::GetVolumeMax() {
    return m_live != nullptr && m_live->IsReady() ? int(m_live->GetMaxVolume()) : 0;
}

int CAudioVolumeMan::GetVolume() {
    return m_live != nullptr && m_live->IsReady() ? int(m_live->GetVolume()) : 0;
}

void CAudioVolumeMan::SetVolume(int volume) {
    // An unchanged volume returns early, so observers aren't notified for nothing.
    if (volume == GetVolume())
        return;
    for (ViewerMan::IAudioSession* session : {m_live, m_playback}) {
        if (session != nullptr)
            session->SetVolume(uint32_t(volume));
    }
    OnVolume();
}

void CAudioVolumeMan::OnAudioVolume(uint32_t) {}

void CAudioVolumeMan::OnPlayAudio() {
    // Switching audio off needs no restart, because PlayAudioFrame then refuses further frames.
    if (m_playSettingMan->GetPlayAudio())
        RestartSessions();
}

void CAudioVolumeMan::OnActiveCamera() {
    if (m_activeCameraMan->GetActiveCamera() != 0)
        RestartSessions();
}

// Drops whatever audio of the previous camera or setting was still queued.
void CAudioVolumeMan::RestartSessions() {
    for (ViewerMan::IAudioSession* session : {m_live, m_playback}) {
        if (session != nullptr)
            session->Close();
    }
    for (ViewerMan::IAudioSession* session : {m_live, m_playback}) {
        if (session != nullptr)
            session->Open();
    }
}
