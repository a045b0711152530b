// recordctl: the record managers from the command line. Times T are local wall-clock times
// "YYYY-MM-DD HH:MM:SS"; KEY is a camera key as recorded.
//
//   recordctl record --host H --port P --user U --password W --camera N --seconds S --root R [--avi DIR]
//   recordctl search --root R [--camera KEY]
//   recordctl play --root R --camera KEY [--from T --to T] [--speed CODE] [--pull]
//   recordctl convert --root R --camera KEY [--from T --to T] --out DIR
//   recordctl delete --root R --camera KEY [--from T --to T]
//   recordctl stat --root R --camera KEY
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/core/MediaConversions.h"
#include "app/util/FileTree.h"
#include "base/TextConv.h"
#include "media/record/AVIRecordManage.h"
#include "media/record/BinAVIConvertManage.h"
#include "media/record/BinPlaybackManage.h"
#include "media/record/BinRecordManage.h"
#include "media/record/BinSearchManage.h"
#include "network/NetworkInterface.h"
#include "platform/winmsg.h"
#include "tools/msclient/MsClient.h"

namespace {

using namespace RecordMan;

// One limit for a whole wait, counted from its start and not renewed by frames or progress that
// come in, so a playback, conversion or deletion has to end within it.
constexpr auto kAnswerTimeout = std::chrono::seconds(60);

// Returns the exit status 1, so that a caller can print the usage and leave in one statement.
int Usage() {
    std::fprintf(
        stderr,
        "usage: recordctl record --host H --port P --user U --password W --camera N --seconds S --root R "
        "[--avi DIR]\n"
        "       recordctl search --root R [--camera KEY]\n"
        "       recordctl play --root R --camera KEY [--from T --to T] [--speed CODE] [--pull]\n"
        "       recordctl convert --root R --camera KEY [--from T --to T] --out DIR\n"
        "       recordctl delete --root R --camera KEY [--from T --to T]\n"
        "       recordctl stat --root R --camera KEY\n"
        "Times T are local \"YYYY-MM-DD HH:MM:SS\".\n");
    return 1;
}

// Returns false so that a bool function can print and refuse in one statement. Functions that give
// an exit status write "Fail(...), 1" instead: the comma drops the false and yields 1.
bool Fail(const char* message) {
    std::fprintf(stderr, "recordctl: %s\n", message);
    return false;
}

// Values are kept under the option's name without its dashes, and a repeated option keeps its last
// value. Value gives an empty string for an absent option, which looks the same as one given
// empty; Has tells the two apart.
struct Options {
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
    bool Has(const char* name) const { return values.count(name) != 0; }
    std::string Value(const char* name) const {
        auto it = values.find(name);
        return it == values.end() ? std::string() : it->second;
    }
};

// Starts at 2, past the program and the command word. Each option but --pull takes the next word
// as its value whatever that looks like, so "--camera --root" stores "--root" under "camera".
// Unknown names are stored without complaint; a stray word, or a name at the end with no value, is
// refused.
bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 2; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "--pull") {
            options.flags.insert("pull");
        } else if (name.rfind("--", 0) == 0 && i + 1 < argc) {
            options.values[name.substr(2)] = argv[++i];
        } else {
            std::fprintf(stderr, "recordctl: unexpected argument '%s'\n", name.c_str());
            return false;
        }
    }
    return true;
}

// Runs the thread's message loop (the library's answers arrive through it) until `done` or the
// time-out; false on time-out.
bool PumpUntil(const std::function<bool()>& done) {
    // The steady clock keeps the limit right when the system's wall clock is set while waiting.
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
    for (;;) {
        // Messages are handled before the test, so done() sees what their handlers have just
        // stored. It is also tested before the deadline, so an answer that arrives in the last
        // round still counts.
        zplat::PumpPending();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Sleeps until the message queue has something, but at most 10 ms. The cap keeps done()
        // and the deadline tested when no message comes, which pulled playback needs because its
        // done() fetches the frames itself.
        pollfd fd{zplat::QueueFd(), POLLIN, 0};
        poll(&fd, 1, 10);
    }
}

// "YYYY-MM-DD HH:MM:SS" on the local wall clock as local seconds.
bool ParseTime(const std::string& text, uint32_t& seconds) {
    // The trailing %c catches anything after the seconds: "2024-01-15 08:30:00" converts six
    // fields and passes, while "2024-01-15 08:30:00x" converts seven and is refused. Missing parts
    // or an empty text give fewer than six.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second,
                    &end) != 6)
        return false;
    // The date travels as one number, year * 10000 + month * 100 + day: 2024-01-15 becomes
    // 20240115. The scan checks the form alone; whether such a date and time exist is left to the
    // conversion's result.
    return DateToLocalSeconds(static_cast<uint32_t>(year * 10000 + month * 100 + day), hour, minute, second,
                              seconds);
}

// The way back from ParseTime: 20240115 / 10000 is 2024, 20240115 / 100 % 100 is 1 and 20240115 %
// 100 is 15. Seconds that cannot be converted show as "-", so an output line keeps its place for
// the time.
std::string TimeText(uint32_t seconds) {
    uint32_t date = 0;
    int hour = 0, minute = 0, second = 0;
    if (!LocalSecondsToDate(seconds, date, hour, minute, second))
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02d:%02d:%02d", date / 10000, date / 100 % 100,
                  date % 100, hour, minute, second);
    return text;
}

// Takes a whole decimal number from 1 to 4294967295. Zero is refused because this program uses it
// for "no camera". strtoull would wrap a negative number into a large positive one, hence the test
// for the minus sign; a number too large even for it comes back as its maximum and fails the range
// test.
bool ParseKey(const std::string& text, uint32_t& key) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (text.empty() || text[0] == '-' || *end != '\0' || value == 0 || value > UINT32_MAX)
        return false;
    key = static_cast<uint32_t>(value);
    return true;
}

// The root as an absolute folder: relative ones from the working folder.
std::wstring AbsoluteFolder(const std::string& text) {
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(text, ec);
    // Normalising works on the text alone ("a/../b" becomes "b"), so the folder need not exist
    // yet. An empty result means failure, which the callers report as a missing or bad option.
    return ec ? std::wstring() : Utf8ToWide(path.lexically_normal().string());
}

// The answers of a search manager, one request at a time.
struct SearchAnswers : IBinSearchManageSink {
    void OnSearchCamera(const uint32_t* cameras, int count) override {
        // The answers are copied into the sink's own vectors, because they are read after the
        // handler has returned.
        keys.assign(cameras, cameras + count);
        answered = true;
    }
    void OnSearchTime(uint32_t, const TimeValue* start, const TimeValue* end) override {
        // Sets ranged but not answered: a range does not end a wait, since Range waits for the day
        // answer that follows it.
        from = *start;
        to = *end;
        ranged = true;
    }
    void OnSearchDay(uint32_t, const uint32_t* d, int count) override {
        days.assign(d, d + count);
        answered = true;
    }
    void OnSearchHour(uint32_t, uint32_t, const uint8_t* h) override {
        // Hours and minutes share this buffer, 24 bytes for one and 60 for the other. A caller
        // that still needs the hours while it asks for minutes must copy them first.
        bytes.assign(h, h + 24);
        answered = true;
    }
    void OnSearchMinu(uint32_t, uint32_t, int, const uint8_t* m) override {
        bytes.assign(m, m + 60);
        answered = true;
    }
    void OnSearchSize(uint32_t, uint32_t, uint32_t) override {}
    // An error ends the wait as an answer would, but makes it fail. The flag stays up until Range
    // clears it, so the waits after an error fail too.
    void OnSearchError(int) override { answered = failed = true; }
    void OnDeleterError(uint32_t, int code) override {
        // Called for a deletion that went well too: deleted says that the deletion has ended, and
        // the code says how, with 0 for success.
        deleted = true;
        deleteCode = code;
    }
    // Waits for the answer to a request that was accepted.
    bool Wait(bool asked) {
        // The request was made while the argument was evaluated, so it is already under way when
        // the flag is cleared. That loses nothing as long as answers come through the message
        // loop, which runs inside PumpUntil. A refused request returns at once instead of sitting
        // out the time-out.
        answered = false;
        const bool ok = asked && PumpUntil([&] { return answered; }) && !failed;
        answered = false;
        return ok;
    }
    std::vector<uint32_t> keys;
    std::vector<uint32_t> days;
    std::vector<uint8_t> bytes;
    TimeValue from, to;
    bool answered = false;
    bool ranged = false;
    bool failed = false;
    bool deleted = false;
    int deleteCode = 0;
};

// A search manager over one root, its answers and the camera's recorded range.
struct Searcher {
    CBinSearchManage search;
    SearchAnswers answers;
    Searcher() { search.Register(&answers); }
    // The manager holds a pointer to answers, which is destroyed before search because it is
    // declared after it. The sink has to be taken out before either goes.
    ~Searcher() { search.Unregister(&answers); }
    bool Open(const std::wstring& root) {
        const wchar_t* folders[] = {root.c_str()};
        return search.SetSearchPath(folders, 1) || Fail("--root must name a folder of recordings");
    }
    // The camera's recorded range; false when it has none. A camera without recordings gets no
    // range answer: the day answer, which always comes and comes after it, ends the wait.
    bool Range(uint32_t camera) {
        // Cleared first, so that the range or the error of an earlier request is not taken for
        // this one's.
        answers.ranged = answers.failed = false;
        // Evaluated from left to right: the time is asked, then the days, then the wait begins.
        // Swapping the two requests would let the day answer end the wait before the range is in.
        // On success the range is in answers.from and answers.to, and answers.days is filled as
        // well.
        return search.SearchTime(camera) && answers.Wait(search.SearchDay(camera)) && answers.ranged;
    }
};

// The root, the camera and the range that play, convert and delete share; the range defaults to
// everything recorded.
struct Selection {
    std::wstring root;
    uint32_t camera = 0;
    TimeValue from, to;
};

// On failure the message has already been printed, so callers just return 1. The searcher is left
// open on the root, which Delete and Convert rely on for their own requests.
bool ParseSelection(const Options& options, Searcher& searcher, Selection& selection) {
    selection.root = AbsoluteFolder(options.Value("root"));
    if (selection.root.empty() || !ParseKey(options.Value("camera"), selection.camera))
        return Fail("--root and --camera KEY are required");
    if (!searcher.Open(selection.root))
        return false;
    // One of the two is not enough: the absent one reads as an empty text, which ParseTime
    // refuses. Equal times pass. With a range given, the camera is not checked for recordings
    // here.
    if (options.Has("from") || options.Has("to")) {
        if (!ParseTime(options.Value("from"), selection.from.seconds) ||
            !ParseTime(options.Value("to"), selection.to.seconds) ||
            selection.to.seconds < selection.from.seconds)
            return Fail("--from and --to must be local \"YYYY-MM-DD HH:MM:SS\" from 1970, in order");
        return true;
    }
    if (!searcher.Range(selection.camera))
        return Fail("the camera has no recordings there");
    selection.from = searcher.answers.from;
    selection.to = searcher.answers.to;
    return true;
}

// Live frames of one camera into the record manager (and the AVI manager with --avi).
struct LiveRecorder {
    // Both managers belong to Record, which keeps them alive until the session that delivers
    // frames is gone. avi stays null without --avi.
    CBinRecordManage* record = nullptr;
    CAVIRecordManage* avi = nullptr;
    std::wstring name;
    // Zero until a frame has registered the camera with the record manager; after that, the key
    // under which everything is stored and summed up.
    uint32_t camera = 0;
    unsigned long video = 0, audio = 0, refused = 0;

    // Converts a client frame into the recorder's form and hands it to both managers. The camera
    // key is learned from the first frame, not from --camera, and the camera must be added before
    // any frame of it goes in.
    void Take(const ServerMan::MediaFrameRecord& record_) {
        const BinFrame frame = ToRecordMediaFrame(FromServerManMediaFrame(record_));
        if (camera == 0) {
            camera = frame.camera;
            if (camera == 0 || !record->AddCamera(camera, name.c_str())) {
                ++refused;
                // Back to zero, so that the next frame tries to register the camera again; this
                // one is counted as refused and dropped.
                camera = 0;
                return;
            }
            if (avi != nullptr)
                avi->StartRecordEx(camera, camera, name.c_str(), 0, 120, 2000);  // as live view records
        }
        if (avi != nullptr)
            avi->InputData(camera, &frame, 0);
        // The frame's own type is translated into the storage code just to tell video from audio
        // for the counts. An accepted frame that is not video counts as audio, and the AVI
        // manager's result does not enter the counts.
        const int32_t code = ToStorageFrameCode(frame.frameType);
        if (!record->InputData(&frame, 0))
            ++refused;
        else if (IsStorageVideoCode(code))
            ++video;
        else
            ++audio;
    }
};

// The storage library's word on the recorded camera: a full or too small disk, a root it cannot
// use or a failed write; the run says which, once, and ends as a failure.
struct RecordEvents : IBinRecordManageSink {
    void OnWriterError(uint32_t camera, int code) override {
        // Room again after the store waited for it is no failure, nor a minute it left on the disk.
        if (failed || code == kWriterResumed || code == kWriterMinuteLeft)
            return;
        std::fprintf(stderr, "recordctl: camera %u: %s\n", camera, WriterErrorText(code));
        failed = true;
    }
    // The codes for resumed recording and for a minute left on the disk do not get here, as
    // OnWriterError returns before asking. A code not listed falls to the general write failure.
    static const char* WriterErrorText(int code) {
        switch (code) {
            case kWriterStorageFull:
                return "the disk is full; recording stopped";
            case kWriterDiskTooSmall:
                return "the disk cannot hold a minute of every recorded camera at once; recording stopped";
            case kWriterNoRoot:
                return "the store has no usable root (none set, or it is gone or unreadable)";
            case kWriterDiskAbsent:
                return "the record folder's disk is not there (unplugged or not mounted)";
            case kWriterReadOnly:
                return "the disk is read-only";
            case kWriterMinuteKept:
                return "the store already holds this minute's recordings (two at most); this one is not "
                       "stored";
            default:
                return "the store could not write a record file (a folder, a file or a write failed)";
        }
    }
    void OnDeleterError(uint32_t, int) override {}
    void OnStatError(uint32_t, int) override {}
    void OnStatTime(uint32_t, int) override {}
    void OnStatSize(uint32_t, int) override {}
    void OnStatNewestTime(uint32_t, const TimeValue*) override {}
    // Read by Record for its exit status: accepted frames alone do not make a run a success, since
    // a write can fail after InputData took the frame.
    bool failed = false;
};

int Record(int argc, char** argv, const Options& options) {
    // Ours are taken out; the rest is msclient's own command line.
    std::vector<const char*> rest = {argv[0]};
    // Skips the command word and drops --root and --avi together with their values. "recordctl
    // record --host H --root R --seconds 8" is passed on as "recordctl --host H --seconds 8".
    for (int i = 2; i < argc; ++i) {
        const std::string name = argv[i];
        if ((name == "--root" || name == "--avi") && i + 1 < argc)
            ++i;
        else
            rest.push_back(argv[i]);
    }
    MsClient::ClientOptions client;
    std::string error;
    if (!MsClient::ParseArguments(static_cast<int>(rest.size()), rest.data(), client, error)) {
        std::fprintf(stderr, "recordctl: %s\n", error.c_str());
        return Usage();
    }
    const std::wstring root = AbsoluteFolder(options.Value("root"));
    // The camera number comes from the client's parsed options and the root from ours, so both are
    // checked here, before any folder is touched.
    if (client.camera == 0 || root.empty())
        return Fail("--camera N and --root R are required"), 1;

    CBinRecordManage record;
    const wchar_t* paths[] = {root.c_str()};
    if (!record.SetManagePath(paths, 1))
        return Fail("--root must name a folder that can be created"), 1;
    record.SetRecordAudio(true);
    RecordEvents events;
    record.Register(&events);
    std::unique_ptr<CAVIRecordManage> avi;
    if (options.Has("avi")) {
        avi = std::make_unique<CAVIRecordManage>();
        if (!avi->SetRecordPath(AbsoluteFolder(options.Value("avi")).c_str()))
            return Fail("--avi must name a folder that can be created"), 1;
    }
    // Declared before the session, whose frame tap refers to it, so that it outlives the last
    // frame.
    LiveRecorder live;
    live.record = &record;
    live.avi = avi.get();
    live.name = L"Camera " + std::to_wstring(client.camera);

    // The network layer has to be up before the session is built and may go down only after it is
    // destroyed; the inner block ends the session before NetworkFini.
    NetworkInit();
    int status = 1;
    {
        // msclient's own lines go to the error stream: the output is recordctl's.
        MsClient::CMsClient session(client, stderr, stderr);
        session.SetFrameTap([&](const ServerMan::MediaFrameRecord& frame) { live.Take(frame); });
        status = session.Run();
    }
    NetworkFini();
    // The session is gone by now, so no further frame can reach either manager while its
    // recordings are closed.
    if (avi)
        avi->StopAllRecords();
    record.RemoveAllCameras();
    // Taken out after the cameras are removed, so an error reported during that step still counts,
    // and before the function returns, because events is destroyed ahead of record and the manager
    // would be left with a dangling pointer.
    record.Unregister(&events);
    // Printed for failed runs too. Success needs a clean session status, at least one accepted
    // video frame and no writer error; refused frames show in the summary but do not fail the run
    // by themselves.
    std::printf("summary video=%lu audio=%lu refused=%lu camera=%u\n", live.video, live.audio, live.refused,
                live.camera);
    // The library stops with the manager, once it has written what it took.
    return status == 0 && live.video > 0 && !events.failed ? 0 : 1;
}

int Search(const Options& options) {
    Searcher searcher;
    const std::wstring root = AbsoluteFolder(options.Value("root"));
    uint32_t camera = 0;
    // Without --camera the key stays 0 and every camera is listed. A key that is given must parse,
    // so a mistyped one is not taken for "all".
    if (root.empty() || (options.Has("camera") && !ParseKey(options.Value("camera"), camera)))
        return Fail("--root R is required; --camera takes a camera key"), 1;
    if (!searcher.Open(root))
        return 1;
    CBinSearchManage& search = searcher.search;
    SearchAnswers& answers = searcher.answers;
    if (!answers.Wait(search.SearchCamera()))
        return Fail("the camera search did not answer"), 1;
    bool listed = false;
    for (uint32_t key : answers.keys) {
        if (camera == 0 || key == camera) {
            std::printf("camera %u %s\n", key, WideToUtf8(search.GetCameraName(key)).c_str());
            listed = true;
        }
    }
    // The plain listing ends here, and a store without cameras is a success with no output.
    if (camera == 0)
        return 0;
    if (!listed)
        return Fail("no such camera"), 1;
    // A listed camera may have no range; the line is then left out and the search goes on. If an
    // error was the cause, its flag is still up and the day search below fails with a message.
    if (searcher.Range(camera))
        std::printf("range %u %s %s\n", camera, TimeText(answers.from.seconds).c_str(),
                    TimeText(answers.to.seconds).c_str());
    if (!answers.Wait(search.SearchDay(camera)))
        return Fail("the day search did not answer"), 1;
    // Copied so that the loop does not depend on the sink's vector, which another day answer would
    // replace.
    const std::vector<uint32_t> days = answers.days;
    for (uint32_t day : days) {
        std::printf("day %u %u\n", camera, day);
        if (!answers.Wait(search.SearchHour(camera, day)))
            return Fail("the hour search did not answer"), 1;
        // This copy is needed: the minute answers below overwrite answers.bytes while the hours
        // are still being walked.
        const std::vector<uint8_t> hours = answers.bytes;
        for (int hour = 0; hour < 24; ++hour) {
            // Bit 0 marks an hour, and below a minute, that has recordings; the other bits are
            // ignored.
            if ((hours[static_cast<size_t>(hour)] & 1) == 0)
                continue;
            if (!answers.Wait(search.SearchMinu(camera, day, hour)))
                return Fail("the minute search did not answer"), 1;
            // Joined with commas and no spaces, so the list stays one field: marks at 3, 4 and 7
            // in hour 9 end the line with "09 3,4,7".
            std::string minutes;
            for (int minute = 0; minute < 60; ++minute) {
                if ((answers.bytes[static_cast<size_t>(minute)] & 1) == 0)
                    continue;
                if (!minutes.empty())
                    minutes += ',';
                minutes += std::to_string(minute);
            }
            std::printf("minutes %u %u %02d %s\n", camera, day, hour, minutes.c_str());
        }
    }
    return 0;
}

// Receives pushed frames; pulled ones are handed to Print by Play, so both ways print and count
// alike. A playback error is printed but does not end the wait: that takes the finish or the
// time-out.
struct PlayEvents : IBinPlaybackManageSink {
    void OnPlaybackMediaData(IBinPlaybackInst*, const BinFrame* frame) override { Print(*frame); }
    void OnPlaybackFinish(IBinPlaybackInst*) override { finished = true; }
    void OnPlaybackError(IBinPlaybackInst*, int code) override {
        std::fprintf(stderr, "recordctl: playback error %d\n", code);
    }
    void Print(const BinFrame& frame) {
        // The extra part is cut to three digits of a second: 40000 / 1000 prints as ".040". Date,
        // time and fraction make a fixed 23 characters, so the lines of a playback compare in time
        // order as plain text.
        std::printf("frame %s.%03d %u %u\n", TimeText(frame.time.seconds).c_str(), frame.time.extra / 1000,
                    frame.frameType, frame.packetLength);
        ++frames;
        (IsStorageVideoCode(ToStorageFrameCode(frame.frameType)) ? video : audio)++;
    }
    bool finished = false;
    unsigned long frames = 0, video = 0, audio = 0;
};

int Play(const Options& options) {
    Searcher searcher;
    Selection selection;
    if (!ParseSelection(options, searcher, selection))
        return 1;
    int speed = 16;
    if (options.Has("speed")) {
        const std::string text = options.Value("speed");
        char* end = nullptr;
        // The code goes into the request as typed. StorageSpeed serves here as the check that such
        // a code exists, and the value it gives is not used.
        speed = static_cast<int>(std::strtol(text.c_str(), &end, 10));
        int32_t value = 0;
        if (text.empty() || *end != '\0' || !StorageSpeed(speed, value))
            return Fail("--speed takes a speed code (1, 2, 4, 6, 8, 12, 16, 34 ... 48, 240 ... 256)"), 1;
    }
    CBinPlaybackManage playback;
    PlayEvents events;
    playback.Register(&events);
    const wchar_t* folders[] = {selection.root.c_str()};
    playback.SetPlaybackPath(folders, 1);
    IBinPlaybackInst* instance = playback.CreatePlaybackInst(&selection.camera, 1);
    PlayRequest request;
    request.speed = speed;
    request.start = selection.from;
    request.end = selection.to;
    // Playback starts at the beginning of the range.
    request.position = selection.from;
    const bool pull = options.flags.count("pull") != 0;
    // The play flag asks the player for the recorded audio too.
    bool ok = instance != nullptr && instance->SetPlayFlag(1) && instance->PlayEx(&request, pull ? 1 : 2);
    if (ok && pull) {
        int result = kReadPending;
        // Each round takes every frame that is ready. "Pending" returns false, which lets the
        // message loop run before the next try; any other result ends the wait and is judged
        // below.
        ok = PumpUntil([&] {
            for (;;) {
                BinFrame frame;
                // The frame tells ReadFrame which camera is wanted, so it is set anew for each
                // read.
                frame.camera = selection.camera;
                result = instance->ReadFrame(&frame, false);
                if (result == kReadDelivered)
                    events.Print(frame);
                else
                    return result != kReadPending;
            }
        });
        // A player that is no longer playing counts as finished too. Other results, like a
        // time-out, make the command fail.
        ok = ok && (result == kReadFinished || result == kReadNotPlaying);
    } else if (ok) {
        ok = PumpUntil([&] { return events.finished; });
    }
    // The instance may be null when it could not be created. It is released while the sink is
    // still registered and the manager alive.
    if (instance != nullptr)
        playback.ReleasePlaybackInst(instance);
    playback.Unregister(&events);
    // The counts are printed even when playback fails, so the output shows how far it came.
    std::printf("summary frames=%lu video=%lu audio=%lu\n", events.frames, events.video, events.audio);
    return ok ? 0 : (Fail("playback did not finish"), 1);
}

struct ConvertEvents : IBinAVIConvertManageSink {
    void OnConvertFinish() override { finished = true; }
    void OnConvertProgress(int percent) override { std::printf("progress %d\n", percent); }
    // Raises failed and leaves finished down: either flag ends the wait in Convert, but finished
    // alone makes it a success.
    void OnConvertError(int code) override {
        std::fprintf(stderr, "recordctl: conversion error %d\n", code);
        failed = true;
    }
    bool finished = false;
    bool failed = false;
};

// The AVI files in a folder, by full path.
std::set<std::string> AviFiles(const std::string& folder) {
    std::set<std::string> files;
    FindEntryA entry;
    HANDLE search = FindFirstFileEntryA(folder + "/*.avi", entry);
    // The first search call already delivers an entry, so it is stored before the next one is
    // asked for. A folder with no match gives an invalid handle, no pass through the loop and an
    // empty set.
    for (bool more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileEntryA(search, entry))
        files.insert(folder + "/" + entry.name);
    if (search != INVALID_HANDLE_VALUE)
        CloseFind(search);
    return files;
}

// Standard AVI streams (codec data only), so that any player reads them.
int Convert(const Options& options) {
    Searcher searcher;
    Selection selection;
    if (!ParseSelection(options, searcher, selection))
        return 1;
    const std::wstring out = AbsoluteFolder(options.Value("out"));
    if (out.empty())
        return Fail("--out DIR is required"), 1;
    // The camera's recorded name, as the search lists it.
    std::wstring name;
    // If this search fails, the name stays empty and the conversion is tried all the same.
    if (searcher.answers.Wait(searcher.search.SearchCamera()))
        name = searcher.search.GetCameraName(selection.camera);
    CBinAVIConvertManage convert;
    ConvertEvents events;
    convert.Register(&events);
    const wchar_t* sources[] = {selection.root.c_str()};
    const wchar_t* names[] = {name.c_str()};
    if (!convert.SetDestPath(out.c_str()))
        return Fail("--out must name a folder that can be created"), 1;
    // Taken after the destination is set and before the conversion starts. The files listed at the
    // end are those not in this set, so an existing file that is written over would not be
    // reported.
    const std::set<std::string> before = AviFiles(WideToUtf8(out));
    // Each step runs only if the one before it succeeded. The wait also ends with true on an
    // error, so finished has to be tested once more after it.
    bool ok = convert.SetSourcePath(sources, 1) && convert.SetCameraList(&selection.camera, names, 1) &&
              convert.StartConvertEx(&selection.from, &selection.to, 1, 0, 0) &&
              PumpUntil([&] { return events.finished || events.failed; }) && events.finished;
    // Reached after a time-out or a refused start as well, so no conversion goes on reporting to a
    // sink that is about to go.
    convert.StopConvert();
    convert.Unregister(&events);
    unsigned long files = 0;
    for (const std::string& file : AviFiles(WideToUtf8(out))) {
        if (before.count(file) == 0) {
            std::printf("file %s\n", file.c_str());
            ++files;
        }
    }
    std::printf("summary files=%lu\n", files);
    return ok ? 0 : (Fail("the conversion did not finish"), 1);
}

int Delete(const Options& options) {
    Searcher searcher;
    Selection selection;
    if (!ParseSelection(options, searcher, selection))
        return 1;
    // The end comes through OnDeleterError, whatever the outcome, so this wait tells that the
    // deletion ended and not that it worked. Without --from and --to the range covers everything
    // recorded of the camera.
    const bool ok = searcher.search.DeleteRecords(selection.camera, &selection.from, &selection.to) &&
                    PumpUntil([&] { return searcher.answers.deleted; });
    if (!ok)
        return Fail("the deletion did not end"), 1;
    // A code other than 0 means that part of the range may be gone and part still there, which is
    // why the message speaks of recordings left.
    if (searcher.answers.deleteCode != 0) {
        std::fprintf(stderr,
                     "recordctl: deletion error %d: recordings of the range are left: they could not be "
                     "removed, or another process is still recording them\n",
                     searcher.answers.deleteCode);
        return 1;
    }
    return 0;
}

struct StatEvents : IBinRecordManageSink {
    void OnWriterError(uint32_t, int) override {}
    void OnDeleterError(uint32_t, int) override {}
    void OnStatError(uint32_t, int) override { failed = true; }
    void OnStatTime(uint32_t, int value) override { minutes = value; }
    void OnStatSize(uint32_t, int value) override { kilobytes = value; }
    void OnStatNewestTime(uint32_t, const TimeValue* value) override { newest = value->seconds; }
    // -1 stands for "no answer yet", because 0 is a real answer of a camera without recordings.
    // For the newest time, 0 itself means none.
    int minutes = -1;
    int kilobytes = -1;
    uint32_t newest = 0;
    bool failed = false;
};

int Stat(const Options& options) {
    const std::wstring root = AbsoluteFolder(options.Value("root"));
    uint32_t camera = 0;
    if (root.empty() || !ParseKey(options.Value("camera"), camera))
        return Fail("--root and --camera KEY are required"), 1;
    // Statistics only read, so a root that is not already a folder is refused before the manager
    // is given it.
    if (!std::filesystem::is_directory(WideToUtf8(root)))
        return Fail("--root must name a folder of recordings"), 1;
    CBinRecordManage record;
    StatEvents events;
    record.Register(&events);
    const wchar_t* paths[] = {root.c_str()};
    // A camera without recordings has no newest time: its answer is left out, so it is asked last
    // and waited for only briefly.
    bool ok = record.SetManagePath(paths, 1) && record.StatTime(camera) && record.StatSize(camera) &&
              PumpUntil([&] { return (events.minutes >= 0 && events.kilobytes >= 0) || events.failed; }) &&
              !events.failed && record.StatNewestTime(camera);
    // With 0 minutes there is no newest time to come, so the wait ends on its first pass. Its
    // result is not used: a time that did not arrive is printed as "none".
    if (ok)
        PumpUntil([&] { return events.newest != 0 || events.failed || events.minutes == 0; });
    record.Unregister(&events);
    if (!ok)
        return Fail("the statistics did not answer"), 1;
    std::printf("stat %u minutes=%d kilobytes=%d newest=%s\n", camera, events.minutes, events.kilobytes,
                events.newest != 0 ? TimeText(events.newest).c_str() : "none");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    // Options are parsed before the command is looked at, so a malformed one gives the usage
    // whatever the command; an unknown command falls through to the last line.
    if (argc < 2 || !ParseOptions(argc, argv, options))
        return Usage();
    const std::string command = argv[1];
    // Gets the raw arguments as well, since it passes most of them on to the client's parser. They
    // have gone through ParseOptions first, so each of them has to be in the "--name value" form.
    if (command == "record")
        return Record(argc, argv, options);
    if (command == "search")
        return Search(options);
    if (command == "play")
        return Play(options);
    if (command == "convert")
        return Convert(options);
    if (command == "delete")
        return Delete(options);
    if (command == "stat")
        return Stat(options);
    return Usage();
}
