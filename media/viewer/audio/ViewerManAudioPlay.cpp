/*
 * Puts a one-sound player on top of the shared-style sound-file player, which can hold several.
 * Play, PlayRepeat and PlayFile all end in Start, which stores the file, repeat time and sound id
 * once the new sound runs. Completions come back by file name and are raised to the registered
 * sinks when the name is that of the stored file.
 */
#include "media/viewer/audio/ViewerManAudioPlay.h"

#include <new>
#include <string>

#include "base/ZelkObservable.h"
#include "media/viewer/audio/IZelkPlaySoundFile.h"

namespace ViewerMan {
namespace {

using CCompleteOperator = zelk::COperator<IAudioPlaySink, &IAudioPlaySink::OnPlayComplete, IAudioPlay*>;

class CAudioPlay final : public IAudioPlay,
                         public IPlaySoundSink,
                         public zelk::IZelkObservable<IAudioPlaySink> {
public:
    CAudioPlay() : m_player(::CreatePlaySoundFile()) {}
    bool Register(IAudioPlaySink* sink) override {
        return zelk::IZelkObservable<IAudioPlaySink>::Register(sink);
    }
    void Unregister(IAudioPlaySink* sink) override {
        zelk::IZelkObservable<IAudioPlaySink>::Unregister(sink);
    }
    bool Play() override { return Start(m_file, m_repeat); }
    bool PlayRepeat(uint32_t repeatMs) override { return Start(m_file, repeatMs); }
    bool PlayFile(const wchar_t* file, uint32_t repeatMs) override {
        return Start(file != nullptr ? std::wstring(file) : std::wstring(), repeatMs);
    }
    void Stop() override {
        if (m_sound != 0)
            m_player->StopAll();
        m_sound = 0;
    }
    uint32_t GetRepeat() override { return m_repeat; }
    const wchar_t* GetFile() override { return m_file.c_str(); }
    // From the sound-file player.
    void OnPlaySoundComplete(const std::wstring& file) override {
        if (file == m_file)
            OnPlayComplete(this);
    }
    // Raising the event.
    void OnPlayComplete(IAudioPlay* player) override { Notify(CCompleteOperator(player)); }
    virtual ~CAudioPlay() {
        m_player->StopAll();
        m_player->Release();
    }

private:
    // The file is taken by value because Play and PlayRepeat pass m_file itself, which is assigned
    // again below.
    bool Start(std::wstring file, uint32_t repeatMs) {
        if (file.empty())
            return false;
        SoundId sound = m_player->PlayFile(file, repeatMs, this);
        if (sound == 0)
            return false;
        // The old sound is stopped after the new one has started, so a failed start leaves it and
        // the stored values untouched. Equal ids mean the player gave back the same sound, which
        // must not be stopped.
        if (m_sound != 0 && m_sound != sound)
            m_player->Stop(m_sound);
        m_file = std::move(file);
        m_repeat = repeatMs;
        m_sound = sound;
        return true;
    }

    IZelkPlaySoundFile* m_player;
    std::wstring m_file;
    uint32_t m_repeat = 0;
    SoundId m_sound = 0;
};

}  // namespace

IAudioPlay* CreateAudioPlay() {
    return new (std::nothrow) CAudioPlay;
}

bool ReleaseAudioPlay(IAudioPlay* player) {
    auto* owned = dynamic_cast<CAudioPlay*>(player);
    delete owned;
    return owned != nullptr;
}

}  // namespace ViewerMan
