// audioctl: the audio layer from the command line, on the sound card or the silent device
// (OPTIVRA_AUDIO=silent): device lists, a talk-back loop, sound files and the speaker volume.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "media/viewer/audio/ViewerManAudioCapture.h"
#include "media/viewer/audio/ViewerManAudioPlay.h"
#include "media/viewer/audio/ViewerManAudioSession.h"
#include "media/viewer/audio/ViewerManAudioVolume.h"
#include "platform/audio/audiotest.h"
#include "platform/audio/dsound.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/windowclass.h"
#include "platform/winmsg.h"

namespace {

// Returns 2, the status for a bad command line, so a caller can end with "return Usage()". A run
// that starts and then fails gives 1 instead.
int Usage() {
    std::fprintf(stderr,
                 "usage: audioctl devices\n"
                 "       audioctl loop --seconds S [--capture-from WAV] [--dump WAV] [--volume V]\n"
                 "       audioctl play FILE [--repeat MS] [--seconds S] [--dump WAV]\n"
                 "       audioctl volume [--set P]\n");
    return 2;
}

// Options after the command: "--name value" pairs and the plain arguments in order.
struct Args {
    std::map<std::string, std::string> options;
    std::vector<std::string> plain;
    // Parse clears this at the first argument it cannot place; main then prints the usage and runs
    // nothing.
    bool ok = true;

    bool Has(const char* name) const { return options.count(name) != 0; }
    // Gives the fallback when the option is absent and -1 when its text is empty, negative or not
    // wholly a decimal number, so callers need only test for a negative value. "12" gives 12,
    // while "12x" leaves `end` on the x and gives -1.
    long Number(const char* name, long fallback) const {
        auto it = options.find(name);
        if (it == options.end())
            return fallback;
        char* end = nullptr;
        long value = std::strtol(it->second.c_str(), &end, 10);
        return end != it->second.c_str() && *end == '\0' && value >= 0 ? value : -1;
    }
    std::string Text(const char* name) const {
        auto it = options.find(name);
        return it == options.end() ? std::string() : it->second;
    }
};

// Sorts the arguments from index `first` on. A known option takes the next argument as its value
// whatever that looks like, so "--dump --set" stores "--set" as the dump path. When an option is
// repeated, the last value wins.
Args Parse(int argc, char** argv, int first, const std::vector<std::string>& known) {
    Args args;
    for (int i = first; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0) {
            args.plain.push_back(arg);
            continue;
        }
        bool isKnown = false;
        for (const std::string& name : known)
            isKnown = isKnown || arg == name;
        // An option at the very end has no value to take, which counts as an error just like an
        // unknown name.
        if (!isKnown || i + 1 >= argc) {
            args.ok = false;
            return args;
        }
        // The extra step of `i` passes over the value, so the loop does not read it again as a
        // plain argument.
        args.options[arg] = argv[++i];
    }
    return args;
}

// Counts whole seconds on a window timer and ends the loop after `limit` of them (0: never).
class SecondClock {
public:
    using Tick = void (*)(void* context, int second);

    SecondClock(long limit, Tick tick, void* context)
        : m_class(&SecondClock::WindowProc, L"audioctl seconds"),
          m_limit(limit),
          m_tick(tick),
          m_context(context) {
        // The window exists only to receive the timer's messages. Its user data is set after
        // creation, so messages sent while it is being created find a null `self` and go to the
        // default handler.
        m_window = CreateWindowExW(0, m_class.Name().c_str(), L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   nullptr, nullptr);
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        SetTimer(m_window, 1, 1000, nullptr);
    }
    // The body runs before the members are destroyed, so the window is gone before m_class gives
    // up the window class it was made from.
    ~SecondClock() { DestroyWindow(m_window); }

private:
    static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<SecondClock*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (message != WM_TIMER || self == nullptr)
            return DefWindowProcW(hwnd, message, wParam, lParam);
        // Seconds are counted timer messages, not clock readings. The callback runs before the
        // limit is tested, so the last second is reported too: a limit of 3 calls it with 1, 2 and
        // 3, then posts the quit message.
        ++self->m_seconds;
        if (self->m_tick != nullptr)
            self->m_tick(self->m_context, self->m_seconds);
        if (self->m_limit > 0 && self->m_seconds >= self->m_limit)
            PostQuitMessage(0);
        return 0;
    }

    zplat::CWindowClassUse m_class;
    HWND m_window = nullptr;
    long m_limit;
    Tick m_tick;
    void* m_context;
    int m_seconds = 0;
};

// Writes what the silent device played, every output in the first output's format, in order.
bool WriteDump(const std::string& path) {
    std::vector<zplat::audio::PlayedAudio> played = zplat::audio::TakePlayedAudio();
    // Nothing was played, so there is no format to copy. An empty 8000 Hz, 16-bit mono file is
    // written so that the caller still finds a WAV at the path.
    if (played.empty())
        return zplat::audio::WriteWavFile(path, 8000, 16, 1, {});
    const zplat::audio::PlayedAudio& first = played.front();
    std::vector<uint8_t> bytes;
    // One WAV header describes one format, so outputs in another format are left out. The others
    // are joined end to end, without the pauses that lay between them.
    for (const zplat::audio::PlayedAudio& output : played)
        if (output.rate == first.rate && output.bits == first.bits && output.channels == first.channels)
            bytes.insert(bytes.end(), output.bytes.begin(), output.bytes.end());
    return zplat::audio::WriteWavFile(path, first.rate, first.bits, first.channels, bytes);
}

// `context` points to two ints: the next number to give out, and a flag that is nonzero for
// capture devices. An entry without a GUID prints -1 and uses up no number, so the first entry
// with a GUID is 0.
BOOL PrintDevice(LPGUID guid, LPCSTR description, LPCSTR module, LPVOID context) {
    int* index = static_cast<int*>(context);
    std::printf("%s %d %s%s%s\n", index[1] != 0 ? "capture" : "playback", guid == nullptr ? -1 : index[0]++,
                description, *module != '\0' ? " " : "", module);
    // TRUE asks for the next device; FALSE would end the enumeration here.
    return TRUE;
}

int Devices() {
    // Each direction has its own counter, so playback and capture numbers both start at 0.
    int playback[2] = {0, 0};
    int capture[2] = {0, 1};
    DirectSoundEnumerateA(&PrintDevice, playback);
    DirectSoundCaptureEnumerateA(&PrintDevice, capture);
    return 0;
}

// Talk-back: every delivery of the microphone goes to a session as a GSM stream.
struct Loop : ViewerMan::IAudioCaptureSink {
    // Counts the delivery for the run and for the current second, then passes it straight on.
    // `frame` holds the length of the latest delivery only, which is what the summary prints.
    void OnCaptureData(const uint8_t* data, uint32_t length) override {
        ++deliveries;
        ++secondDeliveries;
        secondBytes += length;
        frame = length;
        session->InputAudioData(1, data, length);
    }
    // Static to fit SecondClock::Tick, with the Loop as its context. Only the per-second counters
    // go back to zero; `deliveries` runs on for the summary.
    static void Second(void* context, int second) {
        auto* self = static_cast<Loop*>(context);
        std::printf("second %d deliveries=%d bytes=%d\n", second, self->secondDeliveries, self->secondBytes);
        std::fflush(stdout);
        self->secondDeliveries = 0;
        self->secondBytes = 0;
    }
    // Must be set before the capture starts, because OnCaptureData uses it unchecked.
    ViewerMan::IAudioSession* session = nullptr;
    int deliveries = 0;
    int secondDeliveries = 0;
    int secondBytes = 0;
    uint32_t frame = 0;
};

int RunLoop(const Args& args) {
    long seconds = args.Number("--seconds", -1);
    long volume = args.Number("--volume", 50);
    // A missing --seconds falls back to -1 and so fails here, which makes the option mandatory,
    // while a missing --volume becomes 50.
    if (seconds <= 0 || volume < 0 || volume > 100) {
        std::fprintf(stderr, "audioctl: loop needs --seconds above 0 and a --volume of 0 to 100\n");
        return 2;
    }
    if (args.Has("--capture-from") &&
        !zplat::audio::SetCaptureSource(zplat::Utf8ToWide(args.Text("--capture-from")))) {
        std::fprintf(stderr, "audioctl: %s is no 16-bit PCM WAV file\n", args.Text("--capture-from").c_str());
        return 1;
    }
    // Set before the session opens, so that the dump can cover the run from its first sound.
    zplat::audio::KeepPlayedAudio(args.Has("--dump"));
    Loop loop;
    loop.session = ViewerMan::CreateAudioSession();
    ViewerMan::IAudioCapture* capture = ViewerMan::CreateAudioCapture();
    int status = 0;
    // The order matters: the session is open and has its volume before the capture starts, so the
    // first delivery finds it ready. The comma expression registers the sink just before Start,
    // and the first step that fails skips the rest.
    if (loop.session == nullptr || capture == nullptr || !loop.session->Open() ||
        !loop.session->SetVolume(static_cast<uint32_t>(volume)) ||
        (capture->Register(&loop), !capture->Start())) {
        std::fprintf(stderr, "audioctl: the microphone or the speakers cannot be opened\n");
        status = 1;
    } else {
        SecondClock clock(seconds, &Loop::Second, &loop);
        zplat::RunEventLoop();
        // The capture stops first, so that no delivery reaches a closed session.
        capture->Stop();
        loop.session->Close();
        std::printf("summary deliveries=%d frame=%u\n", loop.deliveries, loop.frame);
    }
    ViewerMan::ReleaseAudioCapture(capture);
    ViewerMan::ReleaseAudioSession(loop.session);
    // A run that failed leaves no dump, and a dump that cannot be written turns a good run into
    // status 1.
    if (status == 0 && args.Has("--dump") && !WriteDump(args.Text("--dump"))) {
        std::fprintf(stderr, "audioctl: cannot write %s\n", args.Text("--dump").c_str());
        status = 1;
    }
    return status;
}

struct Completions : ViewerMan::IAudioPlaySink {
    // Prints the time since `started` and flushes at once, so that a reader on a pipe sees the
    // line while the program still runs. With stopAtFirst it also ends the event loop.
    void OnPlayComplete(ViewerMan::IAudioPlay*) override {
        ++count;
        std::printf("complete ms=%llu\n", static_cast<unsigned long long>(GetTickCount64() - started));
        std::fflush(stdout);
        if (stopAtFirst)
            PostQuitMessage(0);
    }
    uint64_t started = 0;
    int count = 0;
    bool stopAtFirst = false;
};

int RunPlay(const Args& args) {
    long repeat = args.Number("--repeat", 0);
    long seconds = args.Number("--seconds", 0);
    if (args.plain.size() != 1 || repeat < 0 || seconds < 0) {
        std::fprintf(stderr, "audioctl: play needs one FILE, a --repeat and --seconds of 0 or more\n");
        return 2;
    }
    zplat::audio::KeepPlayedAudio(args.Has("--dump"));
    ViewerMan::IAudioPlay* player = ViewerMan::CreateAudioPlay();
    Completions completions;
    // Without --seconds the run ends at the first completion.
    completions.stopAtFirst = seconds == 0;
    // Taken before PlayFile, so the printed time includes opening the file.
    completions.started = GetTickCount64();
    player->Register(&completions);
    std::wstring file = zplat::Utf8ToWide(args.plain[0]);
    int status = 0;
    if (!player->PlayFile(file.c_str(), static_cast<uint32_t>(repeat))) {
        std::fprintf(stderr, "audioctl: %s cannot be played (missing, unknown format or no audio)\n",
                     args.plain[0].c_str());
        status = 1;
    } else {
        // With a limit of 0 this clock never ends the loop and the first completion does. With
        // --seconds 5 completions are only counted, and the fifth tick ends the run.
        SecondClock clock(seconds, nullptr, nullptr);
        zplat::RunEventLoop();
        player->Stop();
        std::printf("summary completions=%d\n", completions.count);
    }
    ViewerMan::ReleaseAudioPlay(player);
    if (status == 0 && args.Has("--dump") && !WriteDump(args.Text("--dump"))) {
        std::fprintf(stderr, "audioctl: cannot write %s\n", args.Text("--dump").c_str());
        status = 1;
    }
    return status;
}

// Opens the mixer, sets the volume if asked and prints what the mixer then reports. The fallback
// of 0 for --set is never applied, because the option's presence is tested before the value is
// used.
int RunVolume(const Args& args) {
    long set = args.Number("--set", 0);
    ViewerMan::IAudioVolume* volume = ViewerMan::CreateAudioVolume();
    int status = 0;
    if (volume == nullptr || !volume->Open()) {
        std::fprintf(stderr, "audioctl: no mixer for the speakers\n");
        status = 1;
    } else if (args.Has("--set") && (set < 0 || !volume->SetVolume(static_cast<uint32_t>(set)))) {
        // Reached for text that is no number as well as for a value SetVolume refuses. Both end
        // with 1, not with the usage status.
        std::fprintf(stderr, "audioctl: the volume must be %u to %u\n", volume->GetMinVolume(),
                     volume->GetMaxVolume());
        status = 1;
    } else {
        // The volume is read back from the mixer instead of repeating the argument.
        std::printf("volume %u range %u..%u\n", volume->GetVolume(), volume->GetMinVolume(),
                    volume->GetMaxVolume());
    }
    ViewerMan::ReleaseAudioVolume(volume);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage();
    std::string command = argv[1];
    if (command == "devices" && argc == 2)
        return Devices();
    if (command == "loop") {
        Args args = Parse(argc, argv, 2, {"--seconds", "--capture-from", "--dump", "--volume"});
        // Plain arguments are refused here and for "volume"; "play" lets them through, because
        // RunPlay itself checks that there is exactly one.
        return args.ok && args.plain.empty() ? RunLoop(args) : Usage();
    }
    if (command == "play") {
        Args args = Parse(argc, argv, 2, {"--repeat", "--seconds", "--dump"});
        return args.ok ? RunPlay(args) : Usage();
    }
    if (command == "volume") {
        Args args = Parse(argc, argv, 2, {"--set"});
        return args.ok && args.plain.empty() ? RunVolume(args) : Usage();
    }
    return Usage();
}
