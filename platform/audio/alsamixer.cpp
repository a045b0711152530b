/*
 * Presents the volumes of ALSA's "default" mixer as a Windows-style tree of destination lines,
 * source lines and volume controls. AlsaMixer::Open loads the simple elements, Bound ties them to
 * fixed control ids, and layout, reads and writes then go through that table. Each binding
 * remembers the values last seen, and event handling reports a control when its current values
 * differ from them. Volumes stay in the element's own raw units from end to end; nothing is
 * scaled.
 */
#include "platform/audio/internal/alsamixer.h"

#include "platform/audio/internal/devicestream.h"
#include "platform/audio/mmsystem.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include <map>

namespace zplat::audio {
namespace {

enum : DWORD { kWaveOutControl = 1, kCaptureControl = 3, kMicControl = 4 };

// One control id's element, direction and raw range. The element belongs to the mixer handle and
// is valid only while that is open.
struct Binding {
    snd_mixer_elem_t* elem = nullptr;
    bool capture = false;
    DWORD channels = 0;
    long minimum = 0;
    long maximum = 0;
    std::vector<DWORD> last;
};

// Only index 0 is looked up, so a second element of the same name is not found. The id lives on
// the stack (alloca): it needs no free and must not leave this function. Null means no such
// element, which Bind accepts.
snd_mixer_elem_t* FindElement(snd_mixer_t* mixer, const char* name) {
    snd_mixer_selem_id_t* id = nullptr;
    snd_mixer_selem_id_alloca(&id);
    snd_mixer_selem_id_set_index(id, 0);
    snd_mixer_selem_id_set_name(id, name);
    return snd_mixer_find_selem(mixer, id);
}

// A volume of the element in the direction asked; false when it has none or a negative range.
bool Bind(snd_mixer_elem_t* elem, bool capture, Binding* binding) {
    if (elem == nullptr ||
        !(capture ? snd_mixer_selem_has_capture_volume(elem) : snd_mixer_selem_has_playback_volume(elem)))
        return false;
    long minimum = 0, maximum = 0;
    if (capture)
        snd_mixer_selem_get_capture_volume_range(elem, &minimum, &maximum);
    else
        snd_mixer_selem_get_playback_volume_range(elem, &minimum, &maximum);
    // Range and values travel as DWORD, where a minimum of -10 would turn into 4294967286.
    if (minimum < 0 || maximum < minimum)
        return false;
    // Anything not mono counts as two channels, so a surround element is handled by its front left
    // and right alone. The binding is written only here, on success.
    bool mono = capture ? snd_mixer_selem_is_capture_mono(elem) : snd_mixer_selem_is_playback_mono(elem);
    *binding = {elem, capture, mono ? 1u : 2u, minimum, maximum, {}};
    return true;
}

snd_mixer_selem_channel_id_t Channel(const Binding& binding, DWORD index) {
    if (binding.channels == 1)
        return SND_MIXER_SCHN_MONO;
    return index == 0 ? SND_MIXER_SCHN_FRONT_LEFT : SND_MIXER_SCHN_FRONT_RIGHT;
}

class CardMixer final : public AlsaMixer {
public:
    // Takes over the handle: from here on the destructor closes it.
    explicit CardMixer(snd_mixer_t* mixer) : m_mixer(mixer) {}
    ~CardMixer() override { snd_mixer_close(m_mixer); }

    // Must run once before the other methods, which find nothing in an empty table. "PCM" is tried
    // only when "Master" has no usable volume, and "Mic" prefers its capture volume to its
    // playback volume.
    bool Bound() {
        Binding binding;
        if (Bind(FindElement(m_mixer, "Master"), false, &binding) ||
            Bind(FindElement(m_mixer, "PCM"), false, &binding))
            m_bindings[kWaveOutControl] = binding;
        if (Bind(FindElement(m_mixer, "Capture"), true, &binding))
            m_bindings[kCaptureControl] = binding;
        snd_mixer_elem_t* mic = FindElement(m_mixer, "Mic");
        if (Bind(mic, true, &binding) || Bind(mic, false, &binding))
            m_bindings[kMicControl] = binding;
        // Records the starting values, so that the first HandleEvents does not report every
        // control as changed.
        for (auto& [id, bound] : m_bindings)
            ReadElement(bound, &bound.last);
        return !m_bindings.empty();
    }

    MixerLayout Layout() const override {
        MixerLayout layout;
        auto line = [this](DWORD type, DWORD control, DWORD fallbackChannels) {
            MixerLineModel model;
            model.componentType = type;
            auto it = m_bindings.find(control);
            model.channels = it != m_bindings.end() ? it->second.channels : fallbackChannels;
            // The value comes from the first channel as last recorded; the element is not read
            // again here.
            if (it != m_bindings.end())
                model.controls.push_back({control, MIXERCONTROL_CONTROLTYPE_VOLUME,
                                          static_cast<DWORD>(it->second.minimum),
                                          static_cast<DWORD>(it->second.maximum),
                                          it->second.last.empty() ? 0 : it->second.last[0]});
            return model;
        };
        // No binding has id 0, so the speaker line gets no volume control of its own and two
        // channels. It is there even when only capture elements were bound.
        MixerLineModel speakers = line(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, 0, 2);
        if (m_bindings.count(kWaveOutControl) != 0)
            speakers.sources.push_back(line(MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, kWaveOutControl, 2));
        layout.destinations.push_back(speakers);
        // A microphone alone is enough for the wave-in line, which then has no control itself and
        // falls back to two channels.
        if (m_bindings.count(kCaptureControl) != 0 || m_bindings.count(kMicControl) != 0) {
            MixerLineModel waveIn = line(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, kCaptureControl, 2);
            if (m_bindings.count(kMicControl) != 0)
                waveIn.sources.push_back(line(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, kMicControl, 1));
            layout.destinations.push_back(waveIn);
        }
        return layout;
    }

    // Leaves the recorded values alone, so a change first seen here is still reported by
    // HandleEvents.
    bool Read(DWORD controlId, std::vector<DWORD>* values) override {
        auto it = m_bindings.find(controlId);
        return it != m_bindings.end() && ReadElement(it->second, values);
    }

    bool Write(DWORD controlId, const std::vector<DWORD>& values) override {
        auto it = m_bindings.find(controlId);
        if (it == m_bindings.end() || values.empty())
            return false;
        Binding& binding = it->second;
        for (DWORD c = 0; c < binding.channels; ++c) {
            // With fewer values than channels the last one is repeated: {40} sets both sides of a
            // stereo element to 40. Surplus values are ignored.
            long value = static_cast<long>(values[std::min<size_t>(c, values.size() - 1)]);
            int r = binding.capture
                        ? snd_mixer_selem_set_capture_volume(binding.elem, Channel(binding, c), value)
                        : snd_mixer_selem_set_playback_volume(binding.elem, Channel(binding, c), value);
            if (r < 0)
                return false;
        }
        // Our own write is no change from elsewhere, but still reaches the windows as on Windows.
        ReadElement(binding, &binding.last);
        return true;
    }

    std::vector<std::pair<int, short>> Descriptors() override {
        std::vector<std::pair<int, short>> out;
        int count = snd_mixer_poll_descriptors_count(m_mixer);
        if (count <= 0)
            return out;
        std::vector<pollfd> fds(static_cast<size_t>(count));
        count = snd_mixer_poll_descriptors(m_mixer, fds.data(), static_cast<unsigned>(count));
        // Uses the count actually filled in; a negative error code leaves the list empty.
        for (int i = 0; i < count; ++i)
            out.emplace_back(fds[i].fd, fds[i].events);
        return out;
    }

    // The pending events are handled first, since that brings the elements' values up to date for
    // the comparison. With {30, 30} recorded and {30, 45} read, the id is returned and {30, 45}
    // recorded, so a second call returns nothing. An event that leaves the volumes as they were
    // yields no id.
    std::vector<DWORD> HandleEvents() override {
        snd_mixer_handle_events(m_mixer);
        std::vector<DWORD> changed;
        for (auto& [id, binding] : m_bindings) {
            std::vector<DWORD> now;
            if (ReadElement(binding, &now) && now != binding.last) {
                binding.last = now;
                changed.push_back(id);
            }
        }
        return changed;
    }

private:
    // Sizes the result to the channel count before reading, so after a failure the channels not
    // read are 0. Values below the minimum are raised to it; as Bind refuses negative minimums,
    // the cast to DWORD cannot wrap.
    static bool ReadElement(const Binding& binding, std::vector<DWORD>* values) {
        values->assign(binding.channels, 0);
        for (DWORD c = 0; c < binding.channels; ++c) {
            long value = 0;
            int r = binding.capture
                        ? snd_mixer_selem_get_capture_volume(binding.elem, Channel(binding, c), &value)
                        : snd_mixer_selem_get_playback_volume(binding.elem, Channel(binding, c), &value);
            if (r < 0)
                return false;
            (*values)[c] = static_cast<DWORD>(std::max(value, binding.minimum));
        }
        return true;
    }

    snd_mixer_t* m_mixer;
    std::map<DWORD, Binding> m_bindings;
};

}  // namespace

std::unique_ptr<AlsaMixer> AlsaMixer::Open() {
    RouteAlsaErrorsToTrace();
    snd_mixer_t* mixer = nullptr;
    if (snd_mixer_open(&mixer, 0) < 0)
        return nullptr;
    // The order matters: attach names the card, register sets up the simple elements, and load
    // fills in those that FindElement searches.
    if (snd_mixer_attach(mixer, "default") < 0 || snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 ||
        snd_mixer_load(mixer) < 0) {
        snd_mixer_close(mixer);
        return nullptr;
    }
    auto card = std::make_unique<CardMixer>(mixer);
    // No close by hand here: card already owns the handle and closes it on return.
    if (!card->Bound())
        return nullptr;
    return card;
}

}  // namespace zplat::audio
