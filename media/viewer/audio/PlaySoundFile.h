#pragma once
// Each loaded sound has a graph of its own; a 500 ms window timer polls them all and reports the
// finished ones after the walk, so a sink may start or stop sounds from its call.
#include <map>
#include <stdexcept>

#include "media/viewer/audio/IZelkPlaySoundFile.h"
#include "platform/audio/dshow.h"
#include "platform/windowclass.h"

class CPlaySoundFile {
public:
    // Loads the file; throws std::runtime_error when it cannot be played.
    CPlaySoundFile(const std::wstring& file, uint32_t repeatMs, HWND window, UINT message, LONG_PTR param);
    ~CPlaySoundFile();
    CPlaySoundFile(const CPlaySoundFile&) = delete;
    CPlaySoundFile& operator=(const CPlaySoundFile&) = delete;

    void Play();
    void Rewind();
    void Restart();
    // 0 once the sound is over.
    int Update();
    bool IsFinished();
    uint32_t GetDuration() const { return static_cast<uint32_t>((m_stop - m_start) / 10000); }
    uint32_t Repeat() const { return m_repeat; }
    void SetRepeat(uint32_t repeatMs) { m_repeat = repeatMs; }
    const std::wstring& File() const { return m_file; }

private:
    bool Load();
    void Unload();
    void StopAndWait();
    void SeekToStart();
    LONGLONG Position();

    DWORD m_startTick = 0;
    LONGLONG m_start = 0;
    LONGLONG m_stop = 0;
    uint32_t m_repeat = 0;
    std::wstring m_file;
    HWND m_window = nullptr;
    UINT m_message = 0;
    LONG_PTR m_param = 0;
    IMediaControl* m_control = nullptr;
    IMediaSeeking* m_seeking = nullptr;
    IMediaEventEx* m_event = nullptr;
    IGraphBuilder* m_graph = nullptr;
};

class CPlaySoundFileManager final : public IZelkPlaySoundFile {
public:
    CPlaySoundFileManager();
    SoundId PlayFile(const std::wstring& file, uint32_t repeatMs, IPlaySoundSink* sink) override;
    void Stop(SoundId sound) override;
    uint32_t GetRepeat(SoundId sound) override;
    uint32_t GetDuration(SoundId sound) override;
    std::wstring GetFile(SoundId sound) override;
    int Replay(SoundId sound) override;
    int IsFinished(SoundId sound) override;
    SoundId FindFile(const std::wstring& file) override;
    void StopAll() override;
    long Release() override;
    virtual ~CPlaySoundFileManager();

private:
    static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    CPlaySoundFile* Find(SoundId sound);
    CPlaySoundFile* FindByFile(const std::wstring& file);
    void OnTimer();
    // Runs the poll timer exactly while a sound is loaded.
    void PollWhileLoaded();

    std::map<CPlaySoundFile*, IPlaySoundSink*> m_sounds;
    zplat::CWindowClassUse m_class;
    HWND m_window = nullptr;
    bool m_polling = false;
    long m_refs = 1;
};
