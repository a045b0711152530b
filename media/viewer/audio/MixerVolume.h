#pragma once
// Speaker and microphone volumes over the mixer: each finds its volume control once, keeps the
// mixer open with a hidden window as callback, and reports changes made elsewhere to its sinks.
#include <memory>
#include <vector>

#include "base/SinkTable.h"
#include "media/viewer/audio/IAudioVolume.h"
#include "platform/audio/mmsystem.h"
#include "platform/windowclass.h"

class CAudioVolume : public IAudioVolume {
public:
    void GetVolumeRange(uint32_t* minimum, uint32_t* maximum) override;
    void Register(IVolumeSink* sink) override { m_sinks.Add(sink); }
    void Unregister(IVolumeSink* sink) override { m_sinks.Deactivate(sink); }
    virtual ~CAudioVolume() = default;

protected:
    void Notify(uint32_t percent) {
        m_sinks.Walk([percent](IVolumeSink* sink) { sink->OnVolume(percent); });
    }

private:
    zelk::CSinkTable<IVolumeSink> m_sinks;
};

// The wave-output line's volume; CMixerMicVolume is the recording line's.
class CMixerAudioVolume : public CAudioVolume {
public:
    CMixerAudioVolume() : CMixerAudioVolume(false) {}
    ~CMixerAudioVolume() override;
    uint32_t GetVolume() override { return m_percent; }
    bool SetVolume(uint32_t percent) override;

    uint32_t ToPercent(DWORD raw) const;
    DWORD FromPercent(uint32_t percent) const;
    void OnControlChange(DWORD controlId);

protected:
    explicit CMixerAudioVolume(bool microphone);

private:
    static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool InitializeWaveOut();
    bool InitializeMic();
    // Opens the hidden window and the mixer with it as callback.
    bool OpenMixer(UINT mixerId);
    bool FindControl(DWORD lineId, const char* step);
    bool FindMicControl(const MIXERLINEW& destination);
    void Finish();
    void Uninitialize();
    // The control's values for every channel, in the detail buffer.
    MIXERCONTROLDETAILS Details();
    DWORD GetDeviceVolume();
    bool SetDeviceVolume(DWORD raw);
    // True on success; the microphone volume traces each failing step.
    bool Ok(MMRESULT result, const char* step) const;
    HMIXEROBJ Object() const { return reinterpret_cast<HMIXEROBJ>(m_mixer); }

    const bool m_microphone;
    zplat::CWindowClassUse m_class;
    uint32_t m_percent = 50;
    DWORD m_minimum = 0;
    DWORD m_maximum = 100;
    DWORD m_controlId = 0;
    DWORD m_channels = 0;
    HMIXER m_mixer = nullptr;
    std::vector<MIXERCONTROLDETAILS_UNSIGNED> m_details;
    HWND m_window = nullptr;
};

class CMixerMicVolume final : public CMixerAudioVolume {
public:
    CMixerMicVolume() : CMixerAudioVolume(true) {}
};

// Owns one wave-output and one microphone volume, each made on first request.
class CAudioVolumeProxy {
public:
    IAudioVolume* WaveOut();
    IAudioVolume* Mic();

private:
    std::unique_ptr<CMixerAudioVolume> m_waveOut;
    std::unique_ptr<CMixerMicVolume> m_mic;
};
