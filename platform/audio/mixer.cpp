// The wave mapper's format check and the mixer: one mixer device over the card's simple mixer, or
// a software model whose layout tests and tools set. Control changes are posted as
// MM_MIXM_CONTROL_CHANGE to the callback windows of its open handles.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/audio/audiotest.h"
#include "platform/audio/internal/alsamixer.h"
#include "platform/audio/internal/audiostate.h"
#include "platform/audio/mmsystem.h"
#include "platform/internal/fdwatch.h"
#include "platform/thread.h"
#include "platform/winmsg.h"

namespace zplat::audio {
namespace {

// A control's description with its current volume. Rebuild gives `values` at least one entry, and
// the details calls rely on that when they index with size() - 1.
struct ControlState {
    MixerControlModel model;
    std::vector<DWORD> values;  // one per channel
};

// `window` is null for a handle opened without CALLBACK_WINDOW. `thread` is the thread that called
// mixerOpen; UnwatchCard compares it with the watching thread.
struct OpenHandle {
    HWND window;
    DWORD thread;
};

// The one state behind the mixer functions. `lock` guards its fields, and the helpers that take a
// MixerState& expect the caller to hold it already. The mutex is not recursive, so a function that
// locks, such as mixerGetNumDevs, must not be called while it is held.
struct MixerState {
    std::mutex lock;
    MixerLayout layout = DefaultMixerLayout();
    std::map<DWORD, ControlState> controls;
    std::map<uintptr_t, OpenHandle> handles;  // open mixer handles and their callback windows
    // Counts up from 1, so a handle is not null and a closed handle's number is not handed out
    // again.
    uintptr_t nextHandle = 1;
    // Counts the mixerSetControlDetails calls that passed the checks, including one whose write to
    // the card then fails. SetSoftwareMixer sets it back to 0.
    int setCalls = 0;
    // The card's mixer, when there is one and the software model was not asked for; its
    // descriptors are watched on the thread of the first callback window.
    std::unique_ptr<AlsaMixer> card;
    // Thread id of the watcher; 0 means the card is not being watched.
    DWORD watchingThread = 0;
    std::vector<int> watchedFds;

    // Flattens the layout into `controls`, keyed by control id, and sets each channel back to the
    // model's starting value. Ids must be unique across the whole layout, since a later line's
    // control replaces an earlier one with the same id. A line with 0 channels still gets one
    // value. The default layout gives four entries: ids 1 to 3 with two values, id 4 with one.
    void Rebuild() {
        controls.clear();
        auto add = [this](const MixerLineModel& line) {
            for (const MixerControlModel& control : line.controls)
                controls[control.id] = {control,
                                        std::vector<DWORD>(std::max<DWORD>(line.channels, 1), control.value)};
        };
        for (const MixerLineModel& destination : layout.destinations) {
            add(destination);
            for (const MixerLineModel& source : destination.sources)
                add(source);
        }
    }
};
// Builds the state on first use; the static's initialization lets just one thread do it. The
// object is not destroyed at exit, so late callers still find it.
MixerState& Mixer() {
    static MixerState* state = [] {
        auto* s = new MixerState;
        if (!SilentOnly())
            s->card = AlsaMixer::Open();
        // The card's layout has to replace the default one before Rebuild, which derives the
        // controls from it.
        if (s->card != nullptr)
            s->layout = s->card->Layout();
        s->Rebuild();
        return s;
    }();
    return *state;
}

// Line ids: destination index in the high word, source index + 1 in the low word (0: the
// destination itself).
DWORD LineId(DWORD destination, DWORD source) {
    // `source` is already the index + 1 here: LineId(1, 1) is 0x10001, the first source of the
    // second destination.
    return (destination << 16) | source;
}
// Undoes LineId. With the default layout 0x10001 gives destination 1, source 0, the microphone;
// 0x10002 is past the last source and gives null. The pointer leads into `layout`, so it is good
// only while the lock is held.
const MixerLineModel* LineById(const MixerLayout& layout, DWORD id) {
    DWORD d = id >> 16;
    DWORD s = id & 0xFFFF;
    if (d >= layout.destinations.size())
        return nullptr;
    const MixerLineModel& destination = layout.destinations[d];
    if (s == 0)
        return &destination;
    // `s` is at least 1 here, so the subtraction cannot wrap.
    return s - 1 < destination.sources.size() ? &destination.sources[s - 1] : nullptr;
}

// `source` is the zero-based index; the + 1 for the line id happens here. The indexes come by
// value because callers pass fields of the same struct that is being overwritten. For the default
// microphone (destination 1, source 0) the id becomes 0x10001, with no connections and one
// control. cbStruct and dwUser keep what the caller put there.
void FillLine(MIXERLINEW* out, const MixerLineModel& line, DWORD destination, DWORD source, bool isSource) {
    out->dwDestination = destination;
    out->dwSource = isSource ? source : 0;
    out->dwLineID = LineId(destination, isSource ? source + 1 : 0);
    out->fdwLine = 0;
    out->dwComponentType = line.componentType;
    out->cChannels = line.channels;
    out->cConnections = isSource ? 0 : static_cast<DWORD>(line.sources.size());
    out->cControls = static_cast<DWORD>(line.controls.size());
    std::memset(out->szName, 0, sizeof out->szName);
}

// A mixer handle is a number from nextHandle, not an address; it is looked up and not
// dereferenced.
bool ValidHandle(MixerState& m, HMIXEROBJ object) {
    return m.handles.count(reinterpret_cast<uintptr_t>(object)) != 0;
}

// Tells every open handle's window about a control change.
void Broadcast(MixerState& m, DWORD controlId) {
    // Messages are posted, not sent, so a window that calls back into the mixer does so later,
    // without meeting the lock held here.
    for (const auto& [handle, open] : m.handles)
        if (open.window != nullptr)
            PostMessageW(open.window, MM_MIXM_CONTROL_CHANGE, static_cast<WPARAM>(handle),
                         static_cast<LPARAM>(controlId));
}

// The card changed: runs from the watching thread's message loop.
void OnCardEvents() {
    MixerState& m = Mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    // SetSoftwareMixer may have dropped the card since the watch was set up.
    if (m.card == nullptr)
        return;
    for (DWORD controlId : m.card->HandleEvents()) {
        auto it = m.controls.find(controlId);
        // Refreshes the stored values before the windows hear of the change, because
        // mixerGetControlDetailsW answers from them and does not ask the card.
        if (it != m.controls.end())
            m.card->Read(controlId, &it->second.values);
        Broadcast(m, controlId);
    }
}

void WatchCard(MixerState& m) {
    // The first thread to open a handle with a callback window becomes the watcher; later opens
    // change nothing while it is set.
    if (m.card == nullptr || m.watchingThread != 0)
        return;
    m.watchingThread = GetCurrentThreadId();
    for (const auto& [fd, events] : m.card->Descriptors()) {
        // Keeps just the descriptors that were accepted, so that unwatching undoes exactly those.
        if (zplat::WatchFd(fd, static_cast<uint32_t>(events), [](uint32_t) { OnCardEvents(); }))
            m.watchedFds.push_back(fd);
    }
}

// Stops watching once the watching thread has no callback window left.
void UnwatchCard(MixerState& m) {
    // A close on any other thread leaves the watch as it is.
    if (m.watchingThread == 0 || m.watchingThread != GetCurrentThreadId())
        return;
    // Another callback window opened by this thread still needs the card's events.
    for (const auto& [handle, open] : m.handles)
        if (open.window != nullptr && open.thread == m.watchingThread)
            return;
    for (int fd : m.watchedFds)
        zplat::UnwatchFd(fd);
    m.watchedFds.clear();
    m.watchingThread = 0;
}

// Accepts 8 or 16 bit PCM whose block size fits its other fields: 16 bits with 2 channels needs
// nBlockAlign 16 * 2 / 8 = 4. nAvgBytesPerSec and cbSize are not looked at.
MMRESULT CheckWaveFormat(LPCWAVEFORMATEX f) {
    if (f == nullptr || f->wFormatTag != WAVE_FORMAT_PCM ||
        (f->wBitsPerSample != 8 && f->wBitsPerSample != 16) || f->nChannels == 0 || f->nSamplesPerSec == 0 ||
        f->nBlockAlign != f->wBitsPerSample * f->nChannels / 8)
        return WAVERR_BADFORMAT;
    return MMSYSERR_NOERROR;
}

// The mapper's handles are only tickets to find the mixer; they carry nothing.
struct WaveHandle {};

}  // namespace

// Two destinations with one source each; the line ids come out as 0 and 1 for the speakers and
// wave-out, 0x10000 and 0x10001 for wave-in and the microphone. Volumes run from 0 to 65535 and
// start at about three quarters.
MixerLayout DefaultMixerLayout() {
    MixerLayout layout;
    MixerLineModel speakers;
    speakers.componentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    speakers.channels = 2;
    speakers.controls.push_back({1, MIXERCONTROL_CONTROLTYPE_VOLUME, 0, 65535, 49151});
    MixerLineModel waveOut;
    waveOut.componentType = MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT;
    waveOut.channels = 2;
    waveOut.controls.push_back({2, MIXERCONTROL_CONTROLTYPE_VOLUME, 0, 65535, 49151});
    // push_back copies, so a line must have its controls and sources before it is added to its
    // parent.
    speakers.sources.push_back(waveOut);
    layout.destinations.push_back(speakers);
    MixerLineModel waveIn;
    waveIn.componentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    waveIn.channels = 2;
    waveIn.controls.push_back({3, MIXERCONTROL_CONTROLTYPE_VOLUME, 0, 65535, 49151});
    MixerLineModel microphone;
    microphone.componentType = MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE;
    microphone.channels = 1;
    microphone.controls.push_back({4, MIXERCONTROL_CONTROLTYPE_VOLUME, 0, 65535, 49151});
    waveIn.sources.push_back(microphone);
    layout.destinations.push_back(waveIn);
    return layout;
}

// Replaces the card, if any, with a software model. Open handles stay valid and see the new
// layout, with the controls at their starting values; no change message is posted.
void SetSoftwareMixer(const MixerLayout& layout) {
    MixerState& m = Mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    // The descriptors came from the card, so watching ends before the card is destroyed.
    for (int fd : m.watchedFds)
        zplat::UnwatchFd(fd);
    m.watchedFds.clear();
    m.watchingThread = 0;
    m.card.reset();
    m.layout = layout;
    m.setCalls = 0;
    m.Rebuild();
}

// Plays the part of a change made outside the mixer calls: it sets all channels to one value and
// tells the windows, but does not count in MixerSetCalls. The value is used as given, without the
// clamping that mixerSetControlDetails does. False for an unknown id.
bool MoveMixerControl(DWORD controlId, DWORD value) {
    MixerState& m = Mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    auto it = m.controls.find(controlId);
    if (it == m.controls.end())
        return false;
    std::fill(it->second.values.begin(), it->second.values.end(), value);
    if (m.card != nullptr)
        m.card->Write(controlId, it->second.values);
    Broadcast(m, controlId);
    return true;
}

std::vector<DWORD> MixerControlValues(DWORD controlId) {
    MixerState& m = Mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    auto it = m.controls.find(controlId);
    // A copy of the stored values; empty for an unknown id.
    return it == m.controls.end() ? std::vector<DWORD>() : it->second.values;
}

int MixerSetCalls() {
    MixerState& m = Mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.setCalls;
}

}  // namespace zplat::audio

using namespace zplat::audio;

namespace {

template <class Handle>
MMRESULT OpenMapper(Handle* handle, LPCWAVEFORMATEX format, const char* step) {
    // `*handle` is written only on success. Each successful open allocates a ticket that
    // CloseMapper must free.
    if (handle == nullptr)
        return MMSYSERR_INVALPARAM;
    if (StepFails(step))
        return MMSYSERR_ERROR;
    MMRESULT r = CheckWaveFormat(format);
    if (r == MMSYSERR_NOERROR)
        *handle = reinterpret_cast<Handle>(new WaveHandle);
    return r;
}

template <class Handle>
MMRESULT CloseMapper(Handle handle, const char* step) {
    if (handle == nullptr)
        return MMSYSERR_INVALHANDLE;
    // The ticket is freed before the test hook is asked, so the handle is gone even when the close
    // reports an error.
    delete reinterpret_cast<WaveHandle*>(handle);
    return StepFails(step) ? MMSYSERR_ERROR : MMSYSERR_NOERROR;
}

}  // namespace

// The device id, callback, instance and flags are ignored; just the format decides.
MMRESULT waveOutOpen(HWAVEOUT* waveOut, UINT, LPCWAVEFORMATEX format, DWORD_PTR, DWORD_PTR, DWORD) {
    return OpenMapper(waveOut, format, "waveOutOpen");
}

MMRESULT waveOutClose(HWAVEOUT waveOut) {
    return CloseMapper(waveOut, "waveOutClose");
}

MMRESULT waveInOpen(HWAVEIN* waveIn, UINT, LPCWAVEFORMATEX format, DWORD_PTR, DWORD_PTR, DWORD) {
    return OpenMapper(waveIn, format, "waveInOpen");
}

MMRESULT waveInClose(HWAVEIN waveIn) {
    return CloseMapper(waveIn, "waveInClose");
}

UINT mixerGetNumDevs() {
    MixerState& m = Mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    return m.layout.destinations.empty() ? 0 : 1;
}

MMRESULT mixerGetID(HMIXEROBJ object, UINT* mixerId, DWORD) {
    // The object is only checked for null and the flags are ignored, so wave handles and mixer
    // handles alike lead to mixer 0.
    if (mixerId == nullptr || object == nullptr)
        return MMSYSERR_INVALPARAM;
    // The hook is asked first, so the step counts even when there is no mixer device. No lock is
    // held here because mixerGetNumDevs takes it.
    if (StepFails("mixerGetID") || mixerGetNumDevs() == 0)
        return MMSYSERR_NODRIVER;
    *mixerId = 0;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerOpen(HMIXER* mixer, UINT mixerId, DWORD_PTR callback, DWORD_PTR, DWORD flags) {
    if (mixer == nullptr)
        return MMSYSERR_INVALPARAM;
    if (StepFails("mixerOpen"))
        return MMSYSERR_ERROR;
    MixerState& m = Mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    // Device 0 is the only one, and it exists only while the layout has a destination.
    if (mixerId != 0 || m.layout.destinations.empty())
        return MMSYSERR_BADDEVICEID;
    uintptr_t handle = m.nextHandle++;
    // Without CALLBACK_WINDOW the callback value is not read as a window, and Broadcast skips the
    // handle.
    HWND window = (flags & CALLBACK_WINDOW) ? reinterpret_cast<HWND>(callback) : nullptr;
    m.handles[handle] = {window, GetCurrentThreadId()};
    // Must run on the opening thread, as WatchCard records the current thread as the watcher.
    if (window != nullptr)
        WatchCard(m);
    *mixer = reinterpret_cast<HMIXER>(handle);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER mixer) {
    MixerState& m = Mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    // The handle goes first, so that UnwatchCard no longer counts its window.
    if (m.handles.erase(reinterpret_cast<uintptr_t>(mixer)) == 0)
        return MMSYSERR_INVALHANDLE;
    UnwatchCard(m);
    return MMSYSERR_NOERROR;
}

// The struct is both question and answer: the destination, source or component type is read from
// it, then FillLine overwrites it. On an error it is left as it was.
MMRESULT mixerGetLineInfoW(HMIXEROBJ object, MIXERLINEW* line, DWORD flags) {
    if (line == nullptr)
        return MMSYSERR_INVALPARAM;
    if (StepFails("mixerGetLineInfo"))
        return MMSYSERR_ERROR;
    MixerState& m = Mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    if (!ValidHandle(m, object))
        return MMSYSERR_INVALHANDLE;
    const std::vector<MixerLineModel>& destinations = m.layout.destinations;
    // The low four bits choose the query; the high bits name the kind of object and do not matter
    // here. For example 0x80000003 & 0xF is 3, a search by component type.
    switch (flags & 0xF) {
        case MIXER_GETLINEINFOF_DESTINATION:
            if (line->dwDestination >= destinations.size())
                return MIXERR_INVALLINE;
            FillLine(line, destinations[line->dwDestination], line->dwDestination, 0, false);
            return MMSYSERR_NOERROR;
        case MIXER_GETLINEINFOF_SOURCE: {
            if (line->dwDestination >= destinations.size())
                return MIXERR_INVALLINE;
            const MixerLineModel& destination = destinations[line->dwDestination];
            if (line->dwSource >= destination.sources.size())
                return MIXERR_INVALLINE;
            FillLine(line, destination.sources[line->dwSource], line->dwDestination, line->dwSource, true);
            return MMSYSERR_NOERROR;
        }
        // Looks at each destination and then its sources before the next destination; the first
        // match wins. In the default layout the microphone type passes over the speakers, wave-out
        // and wave-in and is found at d = 1, s = 0.
        case MIXER_GETLINEINFOF_COMPONENTTYPE:
            for (DWORD d = 0; d < destinations.size(); ++d) {
                if (destinations[d].componentType == line->dwComponentType) {
                    FillLine(line, destinations[d], d, 0, false);
                    return MMSYSERR_NOERROR;
                }
                for (DWORD s = 0; s < destinations[d].sources.size(); ++s) {
                    if (destinations[d].sources[s].componentType == line->dwComponentType) {
                        FillLine(line, destinations[d].sources[s], d, s, true);
                        return MMSYSERR_NOERROR;
                    }
                }
            }
            return MIXERR_INVALLINE;
        default:
            return MMSYSERR_INVALFLAG;
    }
}

MMRESULT mixerGetLineControlsW(HMIXEROBJ object, MIXERLINECONTROLSW* controls, DWORD flags) {
    // At least one element is required because a match writes exactly one MIXERCONTROLW to
    // pamxctrl.
    if (controls == nullptr || controls->pamxctrl == nullptr || controls->cControls < 1)
        return MMSYSERR_INVALPARAM;
    if (StepFails("mixerGetLineControls"))
        return MMSYSERR_ERROR;
    if ((flags & 0xF) != MIXER_GETLINECONTROLSF_ONEBYTYPE)
        return MMSYSERR_INVALFLAG;
    MixerState& m = Mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    if (!ValidHandle(m, object))
        return MMSYSERR_INVALHANDLE;
    // dwLineID is the id that mixerGetLineInfoW filled in.
    const MixerLineModel* line = LineById(m.layout, controls->dwLineID);
    if (line == nullptr)
        return MIXERR_INVALLINE;
    // The first control of the wanted type is the answer; further ones on the same line are not
    // reported.
    for (const MixerControlModel& control : line->controls) {
        if (control.type != controls->dwControlType)
            continue;
        MIXERCONTROLW* out = controls->pamxctrl;
        // Clears the fields not set below, so the name comes back empty.
        std::memset(out, 0, sizeof *out);
        out->cbStruct = sizeof *out;
        out->dwControlID = control.id;
        out->dwControlType = control.type;
        out->Bounds.dwMinimum = control.minimum;
        out->Bounds.dwMaximum = control.maximum;
        return MMSYSERR_NOERROR;
    }
    return MIXERR_INVALCONTROL;
}

namespace {

// Checks a details call and runs `use` on its control under the mixer's lock; answers its result.
template <class Use>
MMRESULT WithControl(HMIXEROBJ object, MIXERCONTROLDETAILS* details, const char* step, Use use) {
    // cChannels must not be 0, since mixerSetControlDetails indexes with cChannels - 1.
    if (details == nullptr || details->paDetails == nullptr || details->cChannels == 0)
        return MMSYSERR_INVALPARAM;
    if (StepFails(step))
        return MMSYSERR_ERROR;
    MixerState& m = Mixer();
    std::lock_guard<std::mutex> guard(m.lock);
    if (!ValidHandle(m, object))
        return MMSYSERR_INVALHANDLE;
    auto it = m.controls.find(details->dwControlID);
    if (it == m.controls.end())
        return MIXERR_INVALCONTROL;
    // `use` runs with the lock held, so it may use the helpers that take `m`, but not the
    // functions that lock for themselves.
    return use(m, it->second);
}

}  // namespace

MMRESULT mixerGetControlDetailsW(HMIXEROBJ object, MIXERCONTROLDETAILS* details, DWORD) {
    return WithControl(
        object, details, "mixerGetControlDetails", [details](MixerState&, ControlState& control) {
            auto* out = static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails);
            // Writes cChannels entries, so paDetails must have room for them. Channels beyond the
            // control's own repeat its last value: asking a stereo control for four gives left,
            // right, right, right.
            for (DWORD c = 0; c < details->cChannels; ++c)
                out[c].dwValue = control.values[std::min<size_t>(c, control.values.size() - 1)];
            return MMSYSERR_NOERROR;
        });
}

MMRESULT mixerSetControlDetails(HMIXEROBJ object, MIXERCONTROLDETAILS* details, DWORD) {
    return WithControl(
        object, details, "mixerSetControlDetails", [details](MixerState& m, ControlState& control) {
            ++m.setCalls;
            const auto* in = static_cast<const MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails);
            const MixerControlModel& model = control.model;
            // Runs over the control's channels, not the caller's: one value given to a stereo
            // control sets both sides, and surplus values are ignored. Each is clamped to the
            // model's range, so 70000 becomes 65535 on a default control.
            for (size_t c = 0; c < control.values.size(); ++c)
                control.values[c] = std::max(
                    model.minimum,
                    std::min(in[std::min<size_t>(c, details->cChannels - 1)].dwValue, model.maximum));
            // When the card refuses the values the call fails and no message is posted.
            if (m.card != nullptr && !m.card->Write(details->dwControlID, control.values))
                return MMSYSERR_ERROR;
            // Goes to the caller's own window too, so a program also receives a message for each
            // change it makes itself.
            Broadcast(m, details->dwControlID);
            return MMSYSERR_NOERROR;
        });
}
