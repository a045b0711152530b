/*
 * Plays sound files through DirectShow, with one filter graph per file, and keeps the sounds in a
 * map to their sinks. A timer on a hidden window polls every 500 ms while sounds are loaded; each
 * poll stops or loops them and tells a sink once that its sound has finished. A finished sound
 * stays loaded, and its id valid, until Stop, StopAll or the manager's end. The thread that
 * creates the manager must run a message loop, or nothing repeats and no finish is told.
 */
#include "media/viewer/audio/PlaySoundFile.h"

#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/winmsg.h"

namespace {
// Names are kept in buffers of 260 characters; a longer one would play another file.
constexpr size_t kMaxPath = 260;
constexpr UINT kGraphMessage = 0x8001;
constexpr UINT_PTR kPollTimer = 0;
constexpr UINT kPollMs = 500;
constexpr int kStopTries = 20;
}  // namespace

CPlaySoundFile::CPlaySoundFile(const std::wstring& file, uint32_t repeatMs, HWND window, UINT message,
                               LONG_PTR param)
    : m_repeat(repeatMs), m_file(file), m_window(window), m_message(message), m_param(param) {
    // The destructor does not run when a constructor throws, so whatever Load had acquired is
    // released here.
    if (!Load()) {
        Unload();
        throw std::runtime_error("sound file cannot be played");
    }
}

CPlaySoundFile::~CPlaySoundFile() {
    Unload();
}

bool CPlaySoundFile::Load() {
    Unload();
    // Comparing with S_OK also turns away success codes that report a file rendered only in part.
    // The longest name accepted has 259 characters, leaving one for the terminator.
    if (CreateFilterGraph(&m_graph) != S_OK || m_file.size() >= kMaxPath ||
        m_graph->RenderFile(m_file.c_str(), nullptr) != S_OK)
        return false;
    if (m_graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_control)) != S_OK ||
        m_graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_seeking)) != S_OK)
        return false;
    if (m_window != nullptr && m_message != 0) {
        if (m_graph->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&m_event)) != S_OK)
            return false;
        m_event->SetNotifyWindow(reinterpret_cast<OAHWND>(m_window), static_cast<LONG>(m_message), m_param);
    }
    return m_seeking->GetCurrentPosition(&m_start) == S_OK && m_seeking->GetStopPosition(&m_stop) == S_OK;
}

// Playback stops before anything is released, and the notification window is detached before its
// interface goes. The null checks allow for a Load that failed halfway.
void CPlaySoundFile::Unload() {
    StopAndWait();
    if (m_event != nullptr) {
        m_event->SetNotifyWindow(0, 0, 0);
        m_event->Release();
    }
    m_event = nullptr;
    if (m_seeking != nullptr)
        m_seeking->Release();
    m_seeking = nullptr;
    if (m_control != nullptr)
        m_control->Release();
    m_control = nullptr;
    if (m_graph != nullptr)
        m_graph->Release();
    m_graph = nullptr;
}

void CPlaySoundFile::StopAndWait() {
    if (m_control == nullptr)
        return;
    HRESULT hr = m_control->Stop();
    for (int call = 1; hr == S_FALSE; ++call) {
        if (call == kStopTries)
            return;
        Sleep(10 * call);
        hr = m_control->Stop();
    }
    for (int call = 0; call < kStopTries; ++call) {
        OAFilterState state = State_Running;
        if (m_control->GetState(10 * call, &state) == S_OK && state == State_Stopped)
            return;
        Sleep(10 * (call + 1));
    }
}

void CPlaySoundFile::SeekToStart() {
    LONGLONG start = m_start;
    m_seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
}

LONGLONG CPlaySoundFile::Position() {
    LONGLONG position = 0;
    m_seeking->GetCurrentPosition(&position);
    return position;
}

void CPlaySoundFile::Play() {
    if (m_control == nullptr)
        return;
    m_startTick = GetTickCount();
    SeekToStart();
    m_control->Run();
}

void CPlaySoundFile::Rewind() {
    m_startTick = GetTickCount();
    SeekToStart();
}

// The start time is renewed first, or Update would find an old repeat period expired and stop the
// sound. A sound still playing is not taken back to its start.
void CPlaySoundFile::Restart() {
    m_startTick = GetTickCount();
    if (Update() == 0)
        Play();
}

// Returns 1 while playback goes on and 0 once it is over. Looping happens here, so it depends on
// the poll: a 3-second file with a repeat of 10000 ms restarts at the first poll that finds it at
// its end, and is cut off at the first poll after 10 seconds. A graph that reaches its end keeps
// running until told to stop.
int CPlaySoundFile::Update() {
    if (m_repeat != 0 && GetTickCount() - m_startTick > m_repeat) {
        m_control->Stop();
        return 0;
    }
    OAFilterState state = State_Stopped;
    m_control->GetState(INFINITE, &state);
    bool running = state == State_Running;
    if (m_repeat == 0 && !running)
        return 0;
    if (Position() >= m_stop) {
        m_control->Stop();
        running = false;
    } else if (running) {
        return 1;
    }
    if (m_repeat == 0)
        return 0;
    SeekToStart();
    m_control->Run();
    return 1;
}

// A repeated sound is finished by time alone, wherever its position is. A sound played once is
// judged by position, which works after Update has stopped it because Update does not rewind it.
bool CPlaySoundFile::IsFinished() {
    if (m_repeat != 0)
        return GetTickCount() - m_startTick > m_repeat;
    return Position() >= m_stop;
}

CPlaySoundFileManager::CPlaySoundFileManager()
    : m_class(&CPlaySoundFileManager::WindowProc, L"zelkvideo play sound file") {
    m_window = CreateWindowExW(0, m_class.Name().c_str(), L"", WS_POPUP | WS_DISABLED, 0, 0, 10, 10, nullptr,
                               nullptr, nullptr, nullptr);
    // Without a window sounds can still be started, but the poll never runs.
    if (m_window != nullptr) {
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
}

CPlaySoundFileManager::~CPlaySoundFileManager() {
    StopAll();
    if (m_window != nullptr && IsWindow(m_window)) {
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
}

// The id is only compared as a key and not dereferenced before it is found, so an unknown one
// gives null.
CPlaySoundFile* CPlaySoundFileManager::Find(SoundId sound) {
    auto it = m_sounds.find(reinterpret_cast<CPlaySoundFile*>(sound));
    return it == m_sounds.end() ? nullptr : it->first;
}

CPlaySoundFile* CPlaySoundFileManager::FindByFile(const std::wstring& file) {
    for (const auto& [sound, sink] : m_sounds)
        if (sound->File() == file)
            return sound;
    return nullptr;
}

SoundId CPlaySoundFileManager::PlayFile(const std::wstring& file, uint32_t repeatMs, IPlaySoundSink* sink) {
    // A file already loaded is started again under the same id, and the new repeat time and sink
    // replace the old ones. Names must match exactly, including case.
    if (CPlaySoundFile* sound = FindByFile(file)) {
        sound->SetRepeat(repeatMs);
        sound->Rewind();
        m_sounds[sound] = sink;
        sound->Play();
        PollWhileLoaded();
        return reinterpret_cast<SoundId>(sound);
    }
    if (file.size() >= kMaxPath)
        return 0;
    CPlaySoundFile* sound = nullptr;
    try {
        sound = sink != nullptr ? new CPlaySoundFile(file, repeatMs, m_window, kGraphMessage,
                                                     reinterpret_cast<LONG_PTR>(sink))
                                : new CPlaySoundFile(file, repeatMs, nullptr, 0, 0);
    } catch (const std::exception&) {
        return 0;
    }
    m_sounds[sound] = sink;
    sound->Play();
    PollWhileLoaded();
    return reinterpret_cast<SoundId>(sound);
}

void CPlaySoundFileManager::Stop(SoundId sound) {
    if (CPlaySoundFile* found = Find(sound)) {
        m_sounds.erase(found);
        delete found;
        PollWhileLoaded();
    }
}

uint32_t CPlaySoundFileManager::GetRepeat(SoundId sound) {
    CPlaySoundFile* found = Find(sound);
    return found != nullptr ? found->Repeat() : 0;
}

uint32_t CPlaySoundFileManager::GetDuration(SoundId sound) {
    CPlaySoundFile* found = Find(sound);
    return found != nullptr ? found->GetDuration() : 0;
}

std::wstring CPlaySoundFileManager::GetFile(SoundId sound) {
    CPlaySoundFile* found = Find(sound);
    return found != nullptr ? found->File() : std::wstring();
}

int CPlaySoundFileManager::Replay(SoundId sound) {
    CPlaySoundFile* found = Find(sound);
    if (found == nullptr)
        return 0;
    // The sink is not set again, so a finish already told is not told a second time after a
    // replay; PlayFile sets it anew.
    found->Restart();
    return 1;
}

int CPlaySoundFileManager::IsFinished(SoundId sound) {
    CPlaySoundFile* found = Find(sound);
    return found != nullptr && found->IsFinished() ? 1 : 0;
}

SoundId CPlaySoundFileManager::FindFile(const std::wstring& file) {
    return reinterpret_cast<SoundId>(FindByFile(file));
}

void CPlaySoundFileManager::StopAll() {
    // The map is emptied before the sounds are deleted, so no lookup can meet one that is half
    // gone. Their sinks are not told.
    std::map<CPlaySoundFile*, IPlaySoundSink*> sounds;
    sounds.swap(m_sounds);
    for (const auto& [sound, sink] : sounds)
        delete sound;
    PollWhileLoaded();
}

void CPlaySoundFileManager::PollWhileLoaded() {
    // Without a loaded sound the poll would find nothing to do.
    const bool wanted = m_window != nullptr && !m_sounds.empty();
    // Setting a running timer again would restart its countdown, so it is touched only when the
    // need for it changes.
    if (wanted == m_polling)
        return;
    m_polling = wanted;
    if (wanted)
        SetTimer(m_window, kPollTimer, kPollMs, nullptr);
    else
        KillTimer(m_window, kPollTimer);
}

long CPlaySoundFileManager::Release() {
    long left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

LRESULT CPlaySoundFileManager::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER) {
        if (auto* self = reinterpret_cast<CPlaySoundFileManager*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
            self->OnTimer();
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

void CPlaySoundFileManager::OnTimer() {
    // Sinks are called after the loop because they may call PlayFile or Stop, which change the map
    // being walked. File names are copied since a sound may be gone by then. Clearing the sink
    // makes the report happen once, although the sound stays in the map.
    std::vector<std::pair<IPlaySoundSink*, std::wstring>> finished;
    for (auto& [sound, sink] : m_sounds) {
        sound->Update();
        if (sound->IsFinished() && sink != nullptr) {
            finished.emplace_back(sink, sound->File());
            sink = nullptr;
        }
    }
    for (const auto& [sink, file] : finished)
        sink->OnPlaySoundComplete(file);
}

IZelkPlaySoundFile* CreatePlaySoundFile() {
    return new CPlaySoundFileManager;
}
