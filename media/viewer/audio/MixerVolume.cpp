/*
 * Reads and sets the volume of one mixer line in percent and passes on changes that the mixer
 * reports. Construction goes from the wave mapper to its mixer, opens that with a hidden window as
 * callback, and looks for a volume control whose id, range and channel count serve later calls. If
 * a step fails, the object still exists without a mixer: GetVolume answers the initial 50 and
 * SetVolume returns false. Change messages arrive through the message loop of the thread that made
 * the object.
 */
#include "media/viewer/audio/MixerVolume.h"

#include <algorithm>

#include "media/viewer/audio/AudioDevice.h"
#include "platform/winmsg.h"

namespace {

// The mapper is opened only to find its mixer: 16-bit mono PCM at 22,050 Hz.
constexpr WAVEFORMATEX kMapperFormat = {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};

// The mixer functions check cbStruct, so it has to be set before a line is passed to them.
MIXERLINEW EmptyLine() {
    MIXERLINEW line{};
    line.cbStruct = sizeof line;
    return line;
}

}  // namespace

void CAudioVolume::GetVolumeRange(uint32_t* minimum, uint32_t* maximum) {
    if (minimum != nullptr)
        *minimum = 0;
    if (maximum != nullptr)
        *maximum = 100;
}

CMixerAudioVolume::CMixerAudioVolume(bool microphone)
    : m_microphone(microphone),
      m_class(&CMixerAudioVolume::WindowProc,
              microphone ? L"zelkaudio wave input volume" : L"zelkaudio wave output volume") {
    if (!(microphone ? InitializeMic() : InitializeWaveOut()))
        Uninitialize();
}

CMixerAudioVolume::~CMixerAudioVolume() {
    Uninitialize();
}

bool CMixerAudioVolume::Ok(MMRESULT result, const char* step) const {
    if (result == MMSYSERR_NOERROR)
        return true;
    if (m_microphone)
        WaveErrorTrace(static_cast<HRESULT>(result), step);
    return false;
}

bool CMixerAudioVolume::InitializeWaveOut() {
    if (mixerGetNumDevs() == 0)
        return false;
    HWAVEOUT waveOut = nullptr;
    if (waveOutOpen(&waveOut, WAVE_MAPPER, &kMapperFormat, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR)
        return false;
    UINT mixerId = 0;
    bool found = mixerGetID(reinterpret_cast<HMIXEROBJ>(waveOut), &mixerId, MIXER_OBJECTF_HWAVEOUT) ==
                 MMSYSERR_NOERROR;
    // waveOutClose stands first in the condition so that the handle is closed even when no mixer
    // id was found.
    if (waveOutClose(waveOut) != MMSYSERR_NOERROR || !found || !OpenMixer(mixerId))
        return false;
    MIXERLINEW line = EmptyLine();
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
    if (mixerGetLineInfoW(Object(), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) !=
        MMSYSERR_NOERROR)
        return false;
    m_channels = line.cChannels;
    if (!FindControl(line.dwLineID, nullptr))
        return false;
    Finish();
    return true;
}

bool CMixerAudioVolume::InitializeMic() {
    if (mixerGetNumDevs() == 0)
        return false;
    HWAVEIN waveIn = nullptr;
    if (!Ok(waveInOpen(&waveIn, WAVE_MAPPER, &kMapperFormat, 0, 0, CALLBACK_NULL), "Initialize::waveInOpen"))
        return false;
    UINT mixerId = 0;
    if (!Ok(mixerGetID(reinterpret_cast<HMIXEROBJ>(waveIn), &mixerId, MIXER_OBJECTF_HWAVEIN),
            "Initialize::mixerGetID")) {
        Ok(waveInClose(waveIn), "Initialize::waveInClose");
        return false;
    }
    if (!Ok(waveInClose(waveIn), "Initialize::waveInClose") || !OpenMixer(mixerId))
        return false;
    MIXERLINEW destination = EmptyLine();
    destination.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    if (!Ok(mixerGetLineInfoW(Object(), &destination,
                              MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE),
            "Initialize::mixerGetLineInfo") ||
        !FindMicControl(destination))
        return false;
    Finish();
    return true;
}

// The window comes first because mixerOpen needs its handle, and its user data is set before
// mixerOpen so that the first change message already finds this object. When a later step fails,
// the constructor's call to Uninitialize closes whatever was opened here.
bool CMixerAudioVolume::OpenMixer(UINT mixerId) {
    m_window = CreateWindowExW(0, m_class.Name().c_str(), L"", WS_POPUP | WS_DISABLED, 0, 0, 10, 10, nullptr,
                               nullptr, nullptr, nullptr);
    if (m_window == nullptr)
        return false;
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return Ok(mixerOpen(&m_mixer, mixerId, reinterpret_cast<DWORD_PTR>(m_window), 0, CALLBACK_WINDOW),
              "Initialize::mixerOpen");
}

// The line's volume control; `step` names the call for the trace (none: not traced).
bool CMixerAudioVolume::FindControl(DWORD lineId, const char* step) {
    MIXERCONTROLW control{};
    control.cbStruct = sizeof control;
    MIXERLINECONTROLSW query{};
    query.cbStruct = sizeof query;
    query.dwLineID = lineId;
    query.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    query.cControls = 1;
    query.cbmxctrl = sizeof control;
    query.pamxctrl = &control;
    MMRESULT result =
        mixerGetLineControlsW(Object(), &query, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE);
    if (step != nullptr ? !Ok(result, step) : result != MMSYSERR_NOERROR)
        return false;
    // The fields are written only on success, so a failed try in FindMicControl leaves nothing
    // behind for the next one.
    m_controlId = control.dwControlID;
    m_minimum = control.Bounds.dwMinimum;
    m_maximum = control.Bounds.dwMaximum;
    return true;
}

// A microphone source of the recording destination, else the destination's own control, else the
// first source that has one.
bool CMixerAudioVolume::FindMicControl(const MIXERLINEW& destination) {
    auto source = [&](DWORD index, const char* step, MIXERLINEW* line) {
        *line = EmptyLine();
        // A query by source takes both the destination and the source index as input, and the
        // answer overwrites the structure, so it is filled afresh for each index.
        line->dwDestination = destination.dwDestination;
        line->dwSource = index;
        return Ok(mixerGetLineInfoW(Object(), line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE), step);
    };
    for (DWORD i = 0; i < destination.cConnections; ++i) {
        MIXERLINEW line;
        if (source(i, "Initialize::for1::mixerGetLineInfo", &line) &&
            line.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE &&
            FindControl(line.dwLineID, "Initialize::for1::mixerGetLineControls")) {
            // The channel count must come from the line that owns the control found, because
            // Details passes it along with that control's id.
            m_channels = line.cChannels;
            return true;
        }
    }
    if (FindControl(destination.dwLineID, "Initialize::for3::mixerGetLineControls")) {
        m_channels = destination.cChannels;
        return true;
    }
    for (DWORD i = 0; i < destination.cConnections; ++i) {
        MIXERLINEW line;
        if (source(i, "Initialize::for3::mixerGetLineInfo", &line) &&
            FindControl(line.dwLineID, "Initialize::for3::mixerGetLineControls")) {
            m_channels = line.cChannels;
            return true;
        }
    }
    return false;
}

// The buffer must be sized before the first read, since GetDeviceVolume answers the minimum while
// it is empty. It holds one value per channel, as the mixer fills that many: two for a stereo
// line.
void CMixerAudioVolume::Finish() {
    m_details.assign(std::max<DWORD>(m_channels, 1), MIXERCONTROLDETAILS_UNSIGNED{0});
    m_percent = ToPercent(GetDeviceVolume());
}

// Serves both a half-finished construction and the destructor, hence the null checks. The mixer is
// closed before the window it reports to is destroyed, and the user data is cleared first so that
// messages sent during destruction no longer reach this object.
void CMixerAudioVolume::Uninitialize() {
    if (m_mixer != nullptr)
        mixerClose(m_mixer);
    m_mixer = nullptr;
    m_details.clear();
    if (m_window != nullptr) {
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        DestroyWindow(m_window);
    }
    m_window = nullptr;
}

// An empty range would divide by zero and gives a fixed 25 instead. Otherwise the fraction is cut
// off: in a range of 0 to 65535, a raw 16383 is 24.99 percent and becomes 24.
uint32_t CMixerAudioVolume::ToPercent(DWORD raw) const {
    if (m_maximum == m_minimum)
        return 25;
    return static_cast<uint32_t>((static_cast<double>(raw) - m_minimum) /
                                 (static_cast<double>(m_maximum) - m_minimum) * 100);
}

// Doubles keep a wide range from overflowing in the product. In a range of 0 to 65535, 50 percent
// is 32767.5 and becomes 32767. The caller has to keep percent within 100.
DWORD CMixerAudioVolume::FromPercent(uint32_t percent) const {
    return static_cast<DWORD>((static_cast<double>(m_maximum) - m_minimum) * percent * 0.01 + m_minimum);
}

// cbDetails is the size of one channel's value, not of the whole buffer. The result points into
// m_details and is valid only until that is resized or cleared.
MIXERCONTROLDETAILS CMixerAudioVolume::Details() {
    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof details;
    details.dwControlID = m_controlId;
    details.cChannels = m_channels;
    details.cbDetails = sizeof(MIXERCONTROLDETAILS_UNSIGNED);
    details.paDetails = m_details.data();
    return details;
}

DWORD CMixerAudioVolume::GetDeviceVolume() {
    if (m_mixer == nullptr || m_details.empty() || m_channels == 0)
        return m_minimum;
    MIXERCONTROLDETAILS details = Details();
    if (!Ok(mixerGetControlDetailsW(Object(), &details,
                                    MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE),
            "GetDeviceVolume::mixerGetControlDetails"))
        return m_minimum;
    // The first channel stands for the whole line. The inner max keeps the upper bound from
    // falling below the lower one, which std::clamp requires.
    return std::clamp(m_details[0].dwValue, m_minimum, std::max(m_minimum, m_maximum));
}

bool CMixerAudioVolume::SetDeviceVolume(DWORD raw) {
    if (m_mixer == nullptr || m_details.empty() || m_channels == 0)
        return false;
    // Each channel gets the same value, so a balance set elsewhere is levelled out.
    for (MIXERCONTROLDETAILS_UNSIGNED& value : m_details)
        value.dwValue = raw;
    MIXERCONTROLDETAILS details = Details();
    return Ok(
        mixerSetControlDetails(Object(), &details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE),
        "SetDeviceVolume::mixerSetControlDetails");
}

// Values above 100 are refused, not clamped. The new percentage is stored only once the device has
// taken it, and as asked for, without reading it back through the rounding conversions. Sinks are
// not called from here; they hear of changes through OnControlChange.
bool CMixerAudioVolume::SetVolume(uint32_t percent) {
    if (m_mixer == nullptr || percent > 100)
        return false;
    if (percent == m_percent)
        return true;
    if (!SetDeviceVolume(FromPercent(percent)))
        return false;
    m_percent = percent;
    return true;
}

void CMixerAudioVolume::OnControlChange(DWORD controlId) {
    if (m_mixer == nullptr || controlId != m_controlId)
        return;
    DWORD raw = GetDeviceVolume();
    if (raw < m_minimum || raw > m_maximum)
        return;
    // Stored before the sinks run, so that a sink calling GetVolume sees the new value.
    m_percent = ToPercent(raw);
    Notify(m_percent);
}

LRESULT CMixerAudioVolume::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == MM_MIXM_CONTROL_CHANGE) {
        // The pointer is null while the window is being created and again once Uninitialize has
        // cleared it. The message's lParam carries the control id.
        if (auto* self = reinterpret_cast<CMixerAudioVolume*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
            self->OnControlChange(static_cast<DWORD>(lParam));
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

IAudioVolume* CAudioVolumeProxy::WaveOut() {
    if (m_waveOut == nullptr)
        m_waveOut = std::make_unique<CMixerAudioVolume>();
    return m_waveOut.get();
}

IAudioVolume* CAudioVolumeProxy::Mic() {
    if (m_mic == nullptr)
        m_mic = std::make_unique<CMixerMicVolume>();
    return m_mic.get();
}

IAudioVolume* CreateWaveOutVolume() {
    return new CMixerAudioVolume;
}

IAudioVolume* CreateMicVolume() {
    return new CMixerMicVolume;
}

// The cast turns null into null, which delete accepts, and the answer is then false. Deletion goes
// through CAudioVolume because its destructor is virtual, while the interface declares none.
bool ReleaseAudioVolume(IAudioVolume* volume) {
    auto* owned = dynamic_cast<CAudioVolume*>(volume);
    delete owned;
    return owned != nullptr;
}

// The proxy keeps ownership: passing this pointer to ReleaseAudioVolume would delete the volume a
// second time at the end of the program. The first caller's thread owns the hidden window and has
// to run a message loop for change events.
IAudioVolume* GetWaveOutVolume() {
    static CAudioVolumeProxy proxy;
    return proxy.WaveOut();
}

IAudioVolume* GetMicVolume() {
    static CAudioVolumeProxy proxy;
    return proxy.Mic();
}
