/*
 * Builds and caches the multi-line caption for each camera from its name, connection, media and
 * playback states. Events from the camera managers and the state manager go to Update, which
 * ignores those irrelevant to the current play mode, rebuilds the text and notifies sinks only if
 * it differs. Callers read the cached copy through GetText, and only cameras passed to AddCamera
 * are tracked.
 */
#include "app/model/live/VideoTextMan.h"

#include "app/core/DisplayNames.h"
#include "app/model/playback/IPBMediaKernelMan.h"
#include "app/model/servers/ICameraLocalMan.h"
#include "app/model/settings/IPlayModeMan.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"
#include "app/text/StateText.h"

namespace {
// Play modes as GetPlayMode returns them; any other mode gives an empty caption.
constexpr int kLive = 1;
constexpr int kRemotePlayback = 2;
constexpr int kLocalPlayback = 4;
// A play state from the video state manager, not a fourth play mode.
constexpr int kPlayFinished = 3;

// Together with IsMediaFault this covers 1 to 10 without overlap. Values such as 0 or 11 satisfy
// neither test, and callers give them a fallback text.
bool IsStreaming(uint32_t media) {
    return media == 1 || media == 4 || media == 5 || media == 6;
}
bool IsMediaFault(uint32_t media) {
    return media == 2 || media == 3 || (media >= 7 && media <= 10);
}
}  // namespace

CVideoTextMan::CVideoTextMan(IPlayModeMan* playModeMan, ICameraKernelMan* cameraKernelMan,
                             ICameraLocalMan* cameraLocalMan, IPBMediaKernelMan* mediaKernelMan,
                             IVideoStateMan* videoStateMan)
    : m_playModeMan(playModeMan),
      m_cameraKernelMan(cameraKernelMan),
      m_cameraLocalMan(cameraLocalMan),
      m_mediaKernelMan(mediaKernelMan),
      m_videoStateMan(videoStateMan) {
    // The cast selects the Register overload, as this object implements several sinks of the same
    // source.
    m_cameraKernelMan->Register(static_cast<ICameraStateChangeSink*>(this));
    m_cameraKernelMan->Register(static_cast<ICameraMediaStateChangeSink*>(this));
    m_cameraKernelMan->Register(static_cast<ICameraRenameSink*>(this));
    m_cameraLocalMan->Register(static_cast<ICameraLocalRenameSink*>(this));
    m_videoStateMan->zelk::IZelkObservable<IDateStateSink>::Register(this);
    m_videoStateMan->zelk::IZelkObservable<IPlayStateSink>::Register(this);
    m_videoStateMan->zelk::IZelkObservable<IBufferStateSink>::Register(this);
}

CVideoTextMan::~CVideoTextMan() {
    // Mirrors the constructor's registrations one for one; a sink left registered would be called
    // after this object is gone. Add or drop entries in both places.
    m_cameraKernelMan->Unregister(static_cast<ICameraStateChangeSink*>(this));
    m_cameraKernelMan->Unregister(static_cast<ICameraMediaStateChangeSink*>(this));
    m_cameraKernelMan->Unregister(static_cast<ICameraRenameSink*>(this));
    m_cameraLocalMan->Unregister(static_cast<ICameraLocalRenameSink*>(this));
    m_videoStateMan->zelk::IZelkObservable<IDateStateSink>::Unregister(this);
    m_videoStateMan->zelk::IZelkObservable<IPlayStateSink>::Unregister(this);
    m_videoStateMan->zelk::IZelkObservable<IBufferStateSink>::Unregister(this);
    m_texts.clear();
}

void CVideoTextMan::OnVideoText(uint32_t camera) {
    Notify(zelk::COperator<IVideoTextSink, &IVideoTextSink::OnVideoText, uint32_t>(camera));
}

void CVideoTextMan::AddCamera(uint32_t camera) {
    // Replaces any earlier text without notifying, so whoever adds a camera must fetch the first
    // caption with GetText.
    m_texts[camera] = Build(camera);
}

void CVideoTextMan::RemoveCamera(uint32_t camera) {
    m_texts.erase(camera);
}

std::wstring CVideoTextMan::GetText(uint32_t camera) {
    auto it = m_texts.find(camera);
    // Returns the text as last built and does not look at the current mode, so a mode switch alone
    // does not refresh it.
    return it == m_texts.end() ? std::wstring() : it->second;
}

void CVideoTextMan::OnCameraStateChange(uint32_t camera) {
    Update(camera, kLive, kRemotePlayback);
}
void CVideoTextMan::OnCameraMediaStateChange(uint32_t camera) {
    Update(camera, kLive, kRemotePlayback);
}
void CVideoTextMan::OnCameraRename(uint32_t camera) {
    Update(camera, kLive, kRemotePlayback);
}
// Local names appear only in local playback, so the same mode is passed twice.
void CVideoTextMan::OnCameraLocalRename(uint32_t camera) {
    Update(camera, kLocalPlayback, kLocalPlayback);
}
void CVideoTextMan::OnDateState(uint32_t camera) {
    Update(camera, kRemotePlayback, kLocalPlayback);
}
void CVideoTextMan::OnPlayState(uint32_t camera) {
    Update(camera, kRemotePlayback, kLocalPlayback);
}
void CVideoTextMan::OnBufferState(uint32_t camera) {
    Update(camera, kLive, kRemotePlayback);
}

// Two modes are accepted because each event matters in at most two; a caller with one repeats it.
void CVideoTextMan::Update(uint32_t camera, int mode1, int mode2) {
    const int mode = m_playModeMan->GetPlayMode();
    if (mode != mode1 && mode != mode2)
        return;
    auto it = m_texts.find(camera);
    if (it == m_texts.end())
        return;
    std::wstring text = Build(camera);
    if (text == it->second)
        return;
    // Stored before the notification so that a sink calling GetText from its callback reads the
    // new caption.
    it->second = std::move(text);
    OnVideoText(camera);
}

std::wstring CVideoTextMan::Build(uint32_t camera) {
    switch (m_playModeMan->GetPlayMode()) {
        case kLive:
            return Name(camera, kLive) + L"\n" + LiveState(camera);
        // Remote playback has three lines, name, bracketed source and state, while the other two
        // modes have two.
        case kRemotePlayback:
            return Name(camera, kRemotePlayback) + L"\n[" +
                   GetPlaySourceText(m_mediaKernelMan->GetPlaySource(camera)) + L"]\n" +
                   PlaybackState(camera);
        case kLocalPlayback:
            return Name(camera, kLocalPlayback) + L"\n" + FinishOr(camera, DateText(camera));
        default:
            return {};
    }
}

std::wstring CVideoTextMan::Name(uint32_t camera, int mode) {
    if (mode != kLocalPlayback)
        return GetCameraShowName(*m_cameraKernelMan, camera);
    const std::wstring name = m_cameraLocalMan->GetLocalCameraName(camera);
    return name.empty() ? GetLangText(IDS_CAMERANAME_UNKNOWN) : name;
}

std::wstring CVideoTextMan::LiveState(uint32_t camera) {
    const uint32_t state = m_cameraKernelMan->GetCameraState(camera);
    if (state == 1) {
        const uint32_t media = m_cameraKernelMan->GetMediaState(camera);
        if (IsStreaming(media))
            return GetMediaStateText(0xFF000001);
        // A fault passes its own code on as the text key; a value outside both groups, such as 0,
        // uses the fallback key.
        return GetMediaStateText(IsMediaFault(media) ? media : 0xFF000002);
    }
    // States 2 to 9 have their own texts; 0 or 10 falls back to the generic key.
    return GetCameraStateText(state >= 2 && state <= 9 ? state : 0xFF000001);
}

std::wstring CVideoTextMan::PlaybackState(uint32_t camera) {
    const uint32_t state = m_cameraKernelMan->GetCameraState(camera);
    // Unlike in live mode, state 3 is handled like 1 here, so its media state decides the text and
    // the range check below never sees 3.
    if (state == 1 || state == 3) {
        const uint32_t media = m_cameraKernelMan->GetMediaState(camera);
        if (IsStreaming(media))
            return FinishOr(camera, DateText(camera));
        // Faults return without FinishOr, so they stay visible even when playback has finished.
        if (IsMediaFault(media))
            return GetMediaStateText(media);
        return FinishOr(camera, GetMediaStateText(0xFF000003));
    }
    if (state >= 2 && state <= 9)
        return GetCameraStateText(state);
    // Reached for state 0 or anything above 9, where a finished playback still takes precedence
    // over the fallback.
    return FinishOr(camera, GetCameraStateText(0xFF000001));
}

// Date state 0, which is also what an unknown camera reads as, takes the default branch.
std::wstring CVideoTextMan::DateText(uint32_t camera) {
    switch (m_videoStateMan->GetDateState(camera)) {
        case 1:
            return GetMediaStateText(0xFF000001);
        case 2:
            return GetPBStateText(2);
        default:
            return GetMediaStateText(0xFF000002);
    }
}

// The finished text replaces whatever the caller prepared; text is already built by then, even
// when it is discarded.
std::wstring CVideoTextMan::FinishOr(uint32_t camera, const std::wstring& text) {
    return m_videoStateMan->GetPlayState(camera) == kPlayFinished ? GetPBStateText(3) : text;
}
