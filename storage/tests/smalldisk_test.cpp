// Recording onto a real small file system: the free space the disk manager reads is the volume's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "storage/comanager.h"
#include "base/DiskPresence.h"
#include "storage/diskmanager.h"
#include "storage/dump.h"
#include "storage/tests/pumpuntil.h"
#include "storage/tests/storetest.h"
#include "storage/timekeys.h"
#include "tests/SmallDisk.h"

using namespace Storvex;
using storvex_test::ClosedFiles;
using storvex_test::kNoon;

namespace {

constexpr int kPacketsPerMinute = 4;

// What happens to the cameras at minute `at` of a recording.
enum class Event {
    kNone,
    kLateStart,    // the last two cameras start only then
    kRateRise,     // the first camera starts again at the rate `until`
    kReserveRise,  // the reserve becomes `until` MB
    kRestart,      // the program stops cleanly and starts again
    kKill,         // the program is killed (SIGKILL) inside that minute and started again
    kClockBack,    // the clock is set back `until` hours
    kReader,       // a player holds the store's oldest minute open until minute `until`
    kRootGone,     // the first root, the current one, goes for good with its folder
    kReadOnly,     // the program stops, starts again on the disk mounted read-only, writable at `until`
    kUnplugged,    // the store is a disk of its own, pulled out, and plugged in again at `until`
};

constexpr int kWhole = -1;  // another program's file that takes all the room there is

struct CyclingCase {
    const char* name;
    int cameras;
    int32_t rate;  // each camera asks room for max(1, rate × 60 / 4096) MB
    int minuteKiB;
    int diskMiB;  // of each root
    int roots;
    int minutes;
    Event event;
    int at;
    int32_t until;
    int foreignMiB;  // another program's file, written before minute `foreignAt`, or kWhole
    int foreignAt;
    int foreignGoneAt;  // the minute before which that file is removed again
    // The file leaves no room beside the 100 MB for the minutes the cameras keep while they
    // write: they wait as for a full disk until it goes, and no minute is deleted for it.
    bool leavesNoRoom = false;
};

// The packet time of a minute of the recording.
int32_t MinuteSeconds(const CyclingCase& c, int minute) {
    const bool back = c.event == Event::kClockBack && minute >= c.at;
    return kNoon + minute * 60 - (back ? c.until * 3600 : 0);
}

// The minutes in which the cameras may wait for room or for a root, and whether only as a full
// disk; from the end of them on, every camera records every minute. No wait says "too small".
struct Waits {
    int from = 0;
    int to = 0;
    bool fullOnly = false;
};
Waits WaitsOf(const CyclingCase& c) {
    if (c.foreignMiB == kWhole || c.leavesNoRoom) {
        return {c.foreignAt, c.foreignGoneAt, true};
    }
    switch (c.event) {
        case Event::kRootGone:
            return {c.at, c.at + 2, false};
        case Event::kReadOnly:
        case Event::kUnplugged:
            return {c.at, c.until + 3, false};
        default:
            return {};
    }
}

// Each camera records its minute in four packets, a key frame every fifteen seconds, the cameras'
// packets interleaved as they come: the store holds a few minutes of each above the room it keeps
// free, and cycles from there on.
class Cameras {
public:
    Cameras(const CyclingCase& c, const std::vector<std::wstring>& roots) : case_(c) {
        CDiskManager::Instance()->SetManagePath(roots);
        for (int i = 0; i < c.cameras; ++i) {
            dumps_.push_back(std::make_unique<CDump>(Id(i), "Camera"));
        }
        active_.assign(size_t(c.cameras), false);
        const int late = c.event == Event::kLateStart ? 2 : 0;
        for (int i = 0; i < c.cameras - late; ++i) {
            Start(i, c.rate);
        }
    }
    ~Cameras() { StopAll(); }

    static uint32_t Id(int index) { return uint32_t(index + 1); }

    void Start(int index, int32_t rate) {
        QSTRecordParam param{};
        param.mode = QST_MODE_FLAGS;
        param.rate = rate;
        dumps_[size_t(index)]->SetRoot(CDiskManager::Instance()->GetCurrentRoot());
        dumps_[size_t(index)]->Start(param);
        active_[size_t(index)] = true;
    }
    void Stop(int index) { dumps_[size_t(index)]->Stop(); }
    void StopAll() {
        for (auto& dump : dumps_) {
            dump->Stop();
        }
    }

    // The event of minute `at`, before the minute is recorded.
    void Apply(int minute) {
        if (minute != case_.at) {
            return;
        }
        if (case_.event == Event::kLateStart) {
            Start(case_.cameras - 1, case_.rate);
            Start(case_.cameras - 2, case_.rate);
        } else if (case_.event == Event::kRateRise) {
            Stop(0);
            Start(0, case_.until);
        } else if (case_.event == Event::kReserveRise) {
            CDiskManager::Instance()->SetReserveSize(case_.until);
        } else if (case_.event == Event::kUnplugged) {
            for (auto& dump : dumps_) {
                dump->SetCameraName("Renamed while the disk is out");
            }
        }
    }

    // The minute's four packets from `first` until `packets`.
    void Record(int minute, int packets = kPacketsPerMinute, int first = 0) {
        if (first == 0) {
            Apply(minute);
        }
        const size_t payload = (size_t(case_.minuteKiB) * 1024 - 1200) / kPacketsPerMinute - 12 - 18;
        for (int k = first; k < packets; ++k) {
            std::vector<uint8_t> packet =
                storvex_test::MakePacket(0x50, 0, uint16_t(minute * 4 + k), payload);
            for (int i = 0; i < case_.cameras; ++i) {
                CDump& dump = *dumps_[size_t(i)];
                if (active_[size_t(i)] &&
                    !dump.InputData(packet.data(), uint32_t(packet.size()),
                                    StorTime{MinuteSeconds(case_, minute) + k * 15, 0})) {
                    failures.push_back({minute, i, dump.Error()});
                }
            }
        }
    }
    bool Active(int index) const { return active_[size_t(index)]; }

    struct Failure {
        int minute;
        int camera;
        int32_t error;
    };
    std::vector<Failure> failures;

private:
    const CyclingCase& case_;
    std::vector<std::unique_ptr<CDump>> dumps_;
    std::vector<bool> active_;
};

std::ostream& operator<<(std::ostream& out, const Cameras::Failure& f) {
    return out << "minute " << f.minute << " camera " << f.camera << " status " << f.error;
}

// The closed file of a camera's minute, as the writer names a minute without events.
std::string MinuteFile(const std::string& store, int index, int32_t seconds) {
    const int64_t key = SecondsToKey(seconds);
    char path[128];
    std::snprintf(path, sizeof path, "XBRQ%08x/%lld/%lld/%lld00.bin", Cameras::Id(index),
                  static_cast<long long>(key / 10000), static_cast<long long>(key / 100),
                  static_cast<long long>(key));
    return store + "/" + path;
}

// Each camera's closed minutes below a root, by minute key.
std::vector<std::vector<int64_t>> MinuteKeys(const std::string& store, int cameras) {
    std::vector<std::vector<int64_t>> keys(static_cast<size_t>(cameras));
    for (int i = 0; i < cameras; ++i) {
        char folder[16];
        std::snprintf(folder, sizeof folder, "XBRQ%08x", Cameras::Id(i));
        for (const std::string& file : ClosedFiles(store + "/" + folder)) {
            keys[size_t(i)].push_back(
                std::stoll(std::filesystem::path(file).filename().string().substr(0, 12)));
        }
        std::sort(keys[size_t(i)].begin(), keys[size_t(i)].end());
    }
    return keys;
}

// Up to `mebibytes` (or until the disk is full), as another program writes.
void WriteForeignFile(const std::string& path, int mebibytes) {
    std::ofstream out(path, std::ios::binary);
    const std::string block(1048576, 'x');
    for (int i = 0; i < (mebibytes == kWhole ? 1024 : mebibytes) && out; ++i) {
        out.write(block.data(), std::streamsize(block.size()));
    }
}

// A cycling store never stops by itself: whatever raises its own target, restarts it, sets the
// clock back, holds its oldest minute open or takes some of its room, the newest minute of every
// camera is stored and nothing is refused. Only a disk another program takes whole refuses
// minutes, as a full disk, and keeps every minute it holds until the room is back; then the
// cameras record again by themselves.
void RecordCase(const CyclingCase& c, const zelk_test::SmallDisk& disk) {
    std::vector<std::string> stores{disk.Folder() + "/store"};
    if (c.roots == 2) {
        stores.push_back(disk.Folder() + "/second");
        ASSERT_TRUE(disk.MountBeside(stores[1], c.diskMiB * 1024));
    }
    std::vector<std::wstring> roots;
    for (const std::string& store : stores) {
        std::filesystem::create_directories(store);
        roots.push_back(Utf8ToWide(store + "/"));
    }
    // The store's own disk, plugged in at the store's folder.
    const std::string plugged = disk.Folder() + "/plugged";
    if (c.event == Event::kUnplugged) {
        ASSERT_TRUE(disk.MountBeside(plugged, c.diskMiB * 1024));
        ASSERT_TRUE(disk.Bind(plugged, stores[0]));
    }
    const std::string& store = stores[0];
    const std::string foreign = disk.Folder() + "/foreign.bin";
    std::vector<std::string> before;  // the store's minutes when the other program's file came
    auto grow = [&] {
        before = ClosedFiles(store);
        WriteForeignFile(foreign, c.foreignMiB);
    };

    std::vector<Cameras::Failure> failures;
    int first = 0;
    if (c.event == Event::kKill) {
        // The program up to the kill is a process of its own; it says whether it recorded every
        // minute, then is killed with the minute `at` open.
        int told[2];
        ASSERT_EQ(pipe(told), 0);
        pid_t program = fork();
        ASSERT_NE(program, -1);
        if (program == 0) {
            alarm(60);  // never outlives the test
            Cameras cameras(c, roots);
            for (int minute = 0; minute < c.at; ++minute) {
                cameras.Record(minute);
            }
            cameras.Record(c.at, kPacketsPerMinute / 2);
            const char recorded = cameras.failures.empty() ? 'y' : 'n';
            if (write(told[1], &recorded, 1) == 1) {
                for (;;) {
                    pause();
                }
            }
            _exit(1);
        }
        close(told[1]);
        pollfd answer{told[0], POLLIN, 0};
        char recorded = 0;
        const bool answered = poll(&answer, 1, 60000) == 1 && read(told[0], &recorded, 1) == 1;
        kill(program, SIGKILL);
        waitpid(program, nullptr, 0);
        close(told[0]);
        ASSERT_TRUE(answered);
        EXPECT_EQ(recorded, 'y');
        EXPECT_FALSE(storvex_test::ListFiles(store, "_.bin").empty());  // the minute it was writing
        first = c.at + 1;
    } else if (c.event == Event::kRestart || c.event == Event::kReadOnly) {
        Cameras cameras(c, roots);
        for (int minute = 0; minute < c.at; ++minute) {
            cameras.Record(minute);
        }
        cameras.StopAll();
        failures = cameras.failures;
        CDiskManager::Destroy();
        first = c.at;
        if (c.event == Event::kReadOnly) {
            ASSERT_TRUE(disk.MakeReadOnly());
        }
    }

    if (c.foreignMiB != 0 && c.foreignAt == first) {
        grow();  // before the program starts
    }
    int reader = -1;
    const bool partial = c.foreignMiB != 0 && c.foreignMiB != kWhole && !c.leavesNoRoom;
    size_t fewest = SIZE_MAX;  // the store's minutes while another program's file is there
    auto cameras = std::make_unique<Cameras>(c, roots);
    for (int minute = first; minute < c.minutes; ++minute) {
        if (c.foreignMiB != 0 && minute == c.foreignAt && minute != first) {
            grow();
        }
        if (c.event == Event::kRootGone && minute == c.at) {
            ASSERT_EQ(CDiskManager::Instance()->GetCurrentRoot(), roots[0]);
            std::filesystem::remove_all(stores[0]);
        }
        if (c.event == Event::kUnplugged && minute == c.at) {
            ASSERT_TRUE(disk.Detach(stores[0]));
        }
        if (c.event == Event::kUnplugged && minute == c.until) {
            EXPECT_TRUE(std::filesystem::is_empty(stores[0])) << "written beneath the disk";
            ASSERT_TRUE(disk.Bind(plugged, stores[0]));
        }
        if (c.event == Event::kReadOnly && minute == c.until) {
            ASSERT_TRUE(disk.MakeWritable());
        }
        if (c.foreignMiB != 0 && minute == c.foreignGoneAt) {
            if (c.foreignMiB == kWhole || c.leavesNoRoom) {
                const std::vector<std::string> now = ClosedFiles(store);
                for (const std::string& file : before) {
                    EXPECT_TRUE(std::find(now.begin(), now.end(), file) != now.end())
                        << file << " was deleted";
                }
            }
            std::filesystem::remove(foreign);
        }
        if (c.event == Event::kReader && minute == c.at) {
            std::vector<std::string> held = ClosedFiles(store);
            ASSERT_FALSE(held.empty());
            reader = open(std::min_element(held.begin(), held.end())->c_str(), O_RDONLY);
            ASSERT_GE(reader, 0);
        }
        if (c.event == Event::kReader && minute == c.until) {
            close(reader);
        }
        cameras->Record(minute);
        if (partial && minute >= c.foreignAt && minute < c.foreignGoneAt) {
            fewest = std::min(fewest, ClosedFiles(store).size());
        }
    }
    cameras->StopAll();
    failures.insert(failures.end(), cameras->failures.begin(), cameras->failures.end());

    // The cameras waited only where the row says, never for a disk too small.
    const Waits waits = WaitsOf(c);
    size_t waited = 0;
    for (const Cameras::Failure& failure : failures) {
        const bool expected = failure.minute >= waits.from && failure.minute < waits.to;
        EXPECT_TRUE(expected && (waits.fullOnly ? failure.error == QST_STATUS_DISK_FULL
                                                : failure.error != QST_STATUS_DISK_TOO_SMALL))
            << failure;
        waited += expected ? 1 : 0;
    }
    if (waits.fullOnly) {
        EXPECT_GT(waited, 0u);
    }
    if (partial) {
        // No more minutes go than the file takes the room of, beside one minute of each camera.
        const size_t pays = (size_t(c.foreignMiB) * 1024 + size_t(c.minuteKiB) - 1) / size_t(c.minuteKiB);
        EXPECT_LE(before.size(), fewest + pays + size_t(c.cameras)) << "minutes lost to the file";
    }
    if (c.event == Event::kClockBack) {
        // What was recorded after the step is kept, up to the newest minute, before anything named
        // later: those go first.
        const int64_t newest = SecondsToKey(MinuteSeconds(c, c.minutes - 1));
        for (const std::vector<int64_t>& keys : MinuteKeys(store, c.cameras)) {
            ASSERT_FALSE(keys.empty());
            EXPECT_EQ(keys.back(), newest);
            EXPECT_EQ(MinuteKeyToSeconds(keys.back()) - MinuteKeyToSeconds(keys.front()),
                      uint64_t(keys.size() - 1) * 60)
                << "minutes missing between " << keys.front() << " and " << keys.back();
        }
    }
    for (int i = 0; i < c.cameras; ++i) {
        const int32_t newest = MinuteSeconds(c, c.minutes - 1);
        EXPECT_TRUE(std::any_of(
            stores.begin(), stores.end(),
            [&](const std::string& root) { return std::filesystem::exists(MinuteFile(root, i, newest)); }))
            << "camera " << i;
    }
    EXPECT_FALSE(std::filesystem::exists(MinuteFile(store, 0, kNoon)));  // the store did cycle
    if (c.event == Event::kUnplugged) {
        // With its minutes closed nothing of the disk is held open: it can be unmounted while the
        // program runs, and what the program saves as it ends goes nowhere beneath it.
        EXPECT_TRUE(disk.Unmount(stores[0]));
    }
    cameras.reset();
    CDiskManager::Destroy();
    if (c.roots == 2) {
        EXPECT_TRUE(disk.Unmount(stores[1]));
    }
    if (c.event == Event::kUnplugged) {
        EXPECT_TRUE(std::filesystem::is_empty(stores[0])) << "written beneath the disk";
        EXPECT_TRUE(disk.Unmount(plugged));
    }
}

// Disk sizes: the store's target (the reservations, at least 100 MB, and the reserve) and a few
// rounds of every camera's minutes above it.
const CyclingCase kCyclingCases[] = {
    {"OneCamera", 1, 100, 1024, 104, 1, 12, Event::kNone, 0, 0, 0, 0, 0},
    {"FourCameras", 4, 2048, 256, 124, 1, 12, Event::kNone, 0, 0, 0, 0, 0},
    {"SixteenCameras", 16, 512, 64, 116, 1, 10, Event::kNone, 0, 0, 0, 0, 0},
    {"SixtyFourCameras", 64, 140, 64, 141, 1, 8, Event::kNone, 0, 0, 0, 0, 0},
    // 98 MB reserved until two more cameras take it to 112, with the disk full.
    {"TwoCamerasStartingLate", 16, 512, 64, 116, 1, 26, Event::kLateStart, 20, 0, 0, 0, 0},
    {"ARateRise", 4, 2048, 256, 130, 1, 18, Event::kRateRise, 12, 2458, 0, 0, 0},
    {"AReserveRise", 4, 2048, 256, 130, 1, 18, Event::kReserveRise, 12, 6, 0, 0, 0},
    {"ARestartAfterACleanStop", 4, 100, 1024, 113, 1, 12, Event::kRestart, 6, 0, 0, 0, 0},
    {"ARestartAfterAKill", 4, 100, 1024, 113, 1, 12, Event::kKill, 6, 0, 0, 0, 0},
    // The store wraps from one root to the other and back again, many times.
    {"TwoRoots", 4, 100, 256, 104, 2, 150, Event::kNone, 0, 0, 0, 0, 0},
    {"TheClockBackAnHour", 4, 100, 1024, 113, 1, 40, Event::kClockBack, 12, 1, 0, 0, 0},
    {"TheClockBackADay", 4, 100, 1024, 113, 1, 16, Event::kClockBack, 6, 24, 0, 0, 0},
    // Deleting the held minute frees nothing until the player lets it go.
    {"AReaderHoldingTheOldestMinute", 4, 100, 1024, 113, 1, 16, Event::kReader, 6, 12, 0, 0, 0},
    {"AnotherProgramGrowing", 4, 100, 1024, 113, 1, 12, Event::kNone, 0, 0, 5, 6, 12},
    {"AStoreCopiedToADiskThatHoldsOtherFiles", 4, 512, 1024, 113, 1, 16, Event::kRestart, 8, 0, 5, 8, 16},
    // Room above the 120 MB the cameras reserve for less than three minutes of all of them: each
    // keeps the minute it closed while it writes the next.
    {"EightFastCamerasWithLittleRoom", 8, 1024, 1536, 150, 1, 20, Event::kLateStart, 8, 0, 0, 0, 0},
    {"ADiskFullAtStart", 4, 100, 1024, 113, 1, 10, Event::kNone, 0, 0, kWhole, 0, 4},
    {"ADiskTakenWhole", 4, 100, 1024, 113, 1, 14, Event::kNone, 0, 0, kWhole, 6, 9},
    // A fifth of the disk: the store makes the room from its own minutes, and only so many; on a
    // disk where it cannot, it keeps them and waits.
    {"AnotherFileOfAFifthOfTheDisk", 4, 100, 1024, 150, 1, 30, Event::kNone, 0, 0, 30, 20, 30},
    {"AnotherFileOfAFifthOfADiskWithoutRoomForIt", 4, 100, 1024, 130, 1, 28, Event::kNone, 0, 0, 26, 20, 24,
     true},
    {"ARestartAfterAnotherProgramGrew", 4, 100, 1024, 113, 1, 14, Event::kRestart, 8, 0, 4, 8, 14},
    {"ARestartAfterAnotherProgramTookTheRoom", 4, 100, 1024, 113, 1, 14, Event::kRestart, 8, 0, 13, 8, 11,
     true},
    {"TheCurrentOfTwoRootsGone", 4, 100, 256, 113, 2, 12, Event::kRootGone, 6, 0, 0, 0, 0},
    {"ADiskReadOnlyAtStart", 4, 100, 1024, 113, 1, 16, Event::kReadOnly, 6, 10, 0, 0, 0},
    {"ADiskPulledOutAndPluggedInAgain", 4, 100, 1024, 113, 1, 16, Event::kUnplugged, 6, 10, 0, 0, 0},
};

// One small disk, given each case's size in turn.
TEST(CyclingOnASmallDisk, KeepsTheNewestMinuteOfEveryCamera) {
    zelk_test::SmallDisk disk(150 * 1024);
    if (!disk.Ready()) {
        return;
    }
    for (const CyclingCase& c : kCyclingCases) {
        SCOPED_TRACE(c.name);
        disk.Clear();
        ASSERT_TRUE(disk.Resize(c.diskMiB * 1024));
        RecordCase(c, disk);
    }
}

// What each recorder tells of its disk, and the minutes that stay: one camera to a recorder, as the
// program runs them, through the library's API.
enum class Trouble {
    kMinuteLeft,     // the oldest minute is made one the disk will not let go at minute `at`
    kKeepingCamera,  // the first camera is set not to cycle
    kReadOnly,       // Record off at `at`, the disk mounted read-only, Record on; writable at `until`
    kSound,          // the cameras send sound with their pictures
    kOffline,        // the first camera sends nothing from minute `at` until minute `until`
};

struct TroubleCase {
    const char* name;
    int cameras;
    int minuteKiB;
    int diskMiB;
    int minutes;
    Trouble trouble;
    int at;
    int until;
    int foreignAt;  // another program's file takes the disk whole from this minute (0: never) ...
    int foreignGoneAt;
    std::vector<std::vector<int32_t>> told;  // each camera's statuses but the every-root-full notice
};

struct StatusSink : IRecordSink {
    void OnRecordStatus(IRecord*, const QSTErrorInfo* status) override {
        if (status->code != QST_STATUS_ALL_FULL) {
            codes.push_back(status->code);
        }
    }
    std::vector<int32_t> codes;
};

class Recorders {
public:
    Recorders(const TroubleCase& c, zplat::VirtualClock& clock)
        : case_(c), clock_(clock), sinks_(size_t(c.cameras)) {
        for (int i = 0; i < c.cameras; ++i) {
            QSTCameraEntry entry{};
            entry.cameraId = Cameras::Id(i);
            std::snprintf(entry.name, sizeof entry.name, "Camera %d", i);
            recorders_.push_back(QST_CreateIRecordEx(&entry, 1, &sinks_[size_t(i)]));
            recorders_.back()->SetCycleRecord(c.trouble == Trouble::kKeepingCamera && i == 0 ? 0 : 1);
        }
        Start();
    }
    ~Recorders() {
        for (IRecordEx* recorder : recorders_) {
            QST_DelIRecord(recorder);
        }
    }

    void Start() {
        QSTRecordParam param{};
        param.mode = QST_MODE_FLAGS;
        param.schedule[0] = case_.trouble == Trouble::kSound ? QST_FLAG_AUDIO : 0;
        param.rate = 100;
        for (IRecordEx* recorder : recorders_) {
            recorder->StartEx(&param);
        }
    }
    void Stop() {
        for (IRecordEx* recorder : recorders_) {
            recorder->Stop();
        }
        Drain();
    }

    // The minute's four pictures of each camera (each with its sound, when the cameras send it),
    // all written, then the store's minute tick.
    void Record(int minute) {
        const size_t payload = (size_t(case_.minuteKiB) * 1024 - 1200) / kPacketsPerMinute - 12 - 18;
        const bool away = case_.trouble == Trouble::kOffline && minute >= case_.at && minute < case_.until;
        for (int k = 0; k < kPacketsPerMinute; ++k) {
            const int32_t seconds = kNoon + minute * 60 + k * 15;
            const std::vector<uint8_t> picture =
                storvex_test::MakePacket(0x50, 0, uint16_t(minute * 4 + k), payload);
            const std::vector<uint8_t> sound =
                storvex_test::MakePacket(0x80, 0, uint16_t(minute * 4 + k), 160);
            for (int i = away ? 1 : 0; i < case_.cameras; ++i) {
                Feed(i, picture, 1, seconds);
                if (case_.trouble == Trouble::kSound) {
                    Feed(i, sound, 0, seconds);
                }
            }
            Drain();
        }
        clock_.Advance(60000);
        Drain();
    }

    // Every status told by now.
    void Deliver() {
        Drain();
        storvex_test::PumpUntil(clock_, [] { return false; }, {50, 5, 20, true});
    }
    const std::vector<int32_t>& Told(int index) const { return sinks_[size_t(index)].codes; }

private:
    void Feed(int index, const std::vector<uint8_t>& packet, uint32_t frameType, int32_t seconds) {
        QSTInputData input{};
        input.data = packet.data();
        input.length = uint32_t(packet.size());
        input.sec = seconds;
        input.cameraId = Cameras::Id(index);
        input.frameType = frameType;
        EXPECT_TRUE(recorders_[size_t(index)]->InputData(&input));
    }
    void Drain() {
        storvex_test::PumpUntil(clock_, [] { return CComManager::Existing()->IsIdle(); },
                                {INT32_MAX, 30, 0, false});
    }

    const TroubleCase& case_;
    zplat::VirtualClock& clock_;
    std::vector<StatusSink> sinks_;
    std::vector<IRecordEx*> recorders_;
};

// The minutes of a camera below the store.
std::vector<std::string> CameraMinutes(const std::string& store, int index) {
    char folder[16];
    std::snprintf(folder, sizeof folder, "XBRQ%08x", Cameras::Id(index));
    return ClosedFiles(store + "/" + folder);
}

// A file the disk will not let go, as `chattr +i` makes it; where that cannot be set (a file system
// or a user namespace without it), a mount over the file itself, which the disk will not unlink
// either. Undone by Release.
class HeldFile {
public:
    HeldFile(const zelk_test::SmallDisk& disk, const std::string& path) : disk_(disk), path_(path) {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        immutable_ = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                     (flags |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
        if (fd >= 0) {
            close(fd);
        }
        mounted_ = !immutable_ && disk.Bind(path, path);
    }
    ~HeldFile() { Release(); }
    bool Held() const { return immutable_ || mounted_; }
    void Release() {
        if (immutable_) {
            const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
            int flags = 0;
            if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0) {
                close(fd);
            }
        } else if (mounted_) {
            disk_.Unmount(path_);
        }
        immutable_ = mounted_ = false;
    }

private:
    const zelk_test::SmallDisk& disk_;
    std::string path_;
    bool immutable_ = false;
    bool mounted_ = false;
};

void RecordTrouble(const TroubleCase& c, const zelk_test::SmallDisk& disk) {
    const std::string store = disk.Folder() + "/store";
    std::filesystem::create_directories(store);
    zplat::VirtualClock clock(1000);
    ASSERT_TRUE(QST_InitQSTModule());
    const std::wstring root = Utf8ToWide(store + "/");
    const wchar_t* roots[] = {root.c_str()};
    QST_SetManagePath(roots, 1);
    const std::string foreign = disk.Folder() + "/foreign.bin";
    std::unique_ptr<HeldFile> held;
    std::vector<std::string> before;  // the store's minutes as the trouble began
    std::vector<std::string> kept;    // the keeping camera's minutes as it stopped
    {
        Recorders recorders(c, clock);
        for (int minute = 0; minute < c.minutes; ++minute) {
            if (c.foreignAt != 0 && minute == c.foreignAt) {
                WriteForeignFile(foreign, kWhole);
            }
            if (c.foreignAt != 0 && minute == c.foreignGoneAt) {
                std::filesystem::remove(foreign);
            }
            if (minute == c.at && c.trouble == Trouble::kMinuteLeft) {
                before = ClosedFiles(store);
                ASSERT_FALSE(before.empty());
                held = std::make_unique<HeldFile>(disk, before.front());
                ASSERT_TRUE(held->Held());
            }
            if (minute == c.at && c.trouble == Trouble::kReadOnly) {
                recorders.Stop();
                before = ClosedFiles(store);
                ASSERT_TRUE(disk.MakeReadOnly());
                recorders.Start();
            }
            if (minute == c.until && c.trouble == Trouble::kReadOnly) {
                ASSERT_TRUE(disk.MakeWritable());
            }
            recorders.Record(minute);
            if (c.trouble == Trouble::kKeepingCamera && kept.empty() && !recorders.Told(0).empty()) {
                kept = CameraMinutes(store, 0);
            }
        }
        recorders.Stop();
        recorders.Deliver();
        for (int i = 0; i < c.cameras; ++i) {
            EXPECT_EQ(recorders.Told(i), c.told[size_t(i)]) << "camera " << i;
        }
    }
    QST_UninitQSTModule();

    const std::vector<std::string> now = ClosedFiles(store);
    for (const std::string& file : before) {
        // The minute left on the disk and, on a disk that could not be written, every minute.
        EXPECT_TRUE(std::find(now.begin(), now.end(), file) != now.end()) << file << " is gone";
        if (c.trouble == Trouble::kMinuteLeft) {
            break;
        }
    }
    if (c.trouble == Trouble::kKeepingCamera) {
        EXPECT_FALSE(kept.empty());
        EXPECT_EQ(CameraMinutes(store, 0), kept);
    }
    // Every other camera records its last minute; the cycling ones did cycle.
    const int32_t last = kNoon + (c.minutes - 1) * 60;
    for (int i = c.trouble == Trouble::kKeepingCamera ? 1 : 0; i < c.cameras; ++i) {
        EXPECT_TRUE(std::filesystem::exists(MinuteFile(store, i, last))) << "camera " << i;
    }
    if (c.trouble == Trouble::kMinuteLeft || c.trouble == Trouble::kKeepingCamera) {
        EXPECT_FALSE(std::filesystem::exists(MinuteFile(store, c.cameras - 1, kNoon + 60)));
    }
    held.reset();
}

constexpr int32_t kLeft = QST_STATUS_MINUTE_LEFT;
constexpr int32_t kGoesOn = QST_STATUS_NOT_FULL;
constexpr int32_t kFull = QST_STATUS_DISK_FULL;
constexpr int32_t kReadOnly = QST_STATUS_READ_ONLY;

const TroubleCase kTroubleCases[] = {
    // The camera cycles on past it, and the store says once that it left it there.
    {"AnOldestMinuteThatCannotBeRemoved", 1, 1024, 113, 24, Trouble::kMinuteLeft, 2, 0, 0, 0, {{kLeft}}},
    // It stops when full, as it was set to, and keeps its minutes; the others' cycling takes none.
    {"AKeepingCameraBesideCyclingOnes",
     4,
     1024,
     113,
     16,
     Trouble::kKeepingCamera,
     0,
     0,
     0,
     0,
     {{kFull}, {}, {}, {}}},
    {"ADiskMadeReadOnly",
     2,
     1024,
     130,
     10,
     Trouble::kReadOnly,
     3,
     6,
     0,
     0,
     {{kReadOnly, kGoesOn}, {kReadOnly, kGoesOn}}},
    // The sound that comes while no minute is open is no failed write.
    {"ACameraWithSoundWaitingForRoom", 1, 1024, 113, 12, Trouble::kSound, 0, 0, 4, 8, {{kFull, kGoesOn}}},
    // Back online still without room, it is said to wait again, and once to go on.
    {"ACameraOfflineAndBackWhileItWaits",
     1,
     1024,
     113,
     16,
     Trouble::kOffline,
     5,
     8,
     3,
     11,
     {{kFull, kFull, kGoesOn}}},
};

// One small disk, given each case's size in turn.
TEST(RecordersOnASmallDisk, TellTheTrueReasonOnceAndKeepWhatTheyShould) {
    zelk_test::SmallDisk disk(150 * 1024);
    if (!disk.Ready()) {
        return;
    }
    for (const TroubleCase& c : kTroubleCases) {
        SCOPED_TRACE(c.name);
        disk.Clear();
        ASSERT_TRUE(disk.Resize(c.diskMiB * 1024));
        RecordTrouble(c, disk);
    }
}

// The store's disk is one the file system table names or a removable one, plugged in at its
// mount point from a disk beside (bound there), so that it can be pulled out and plugged in again.
struct AbsentDiskCase {
    const char* name;
    bool removable;  // mounted below the removable disks' parent; else named in the file system table
    bool beneath;    // a folder for the store is there beneath the disk, made by another program
    int pulledAt;    // the minute the disk is pulled out after its first packet; -1: absent at the start
    bool restart;    // recording is stopped and started again right after the disk was pulled out
    int backAt;      // the minute the disk is plugged in (again) after its first packet
    int minutes;
};

const AbsentDiskCase kAbsentDiskCases[] = {
    {"ANamedDiskAbsentWhenRecordingStarts", false, false, -1, false, 3, 5},
    {"ARemovableDiskAbsentWhenRecordingStartsWithAFolderBeneath", true, true, -1, false, 3, 5},
    {"ADiskPulledWhileRecordingThenRecordingStartedAgain", false, true, 2, true, 4, 6},
};

// Nothing is made or written beneath a disk that is not there: the cameras wait, saying so, and
// record on the disk from the packet after it is plugged in, the rest of that minute included.
TEST(RecordingOnADiskThatIsNotThere, WritesNothingBeneathAndGoesOnWhenItIsBack) {
    // Beneath, the store would find room as on a system disk.
    zelk_test::SmallDisk disk(150 * 1024);
    if (!disk.Ready()) {
        return;
    }
    for (const AbsentDiskCase& a : kAbsentDiskCases) {
        SCOPED_TRACE(a.name);
        disk.Clear();
        const std::string point = disk.Folder() + (a.removable ? "/media/user/REC" : "/usbdisk");
        const std::string fstab = disk.Folder() + "/fstab";
        std::ofstream(fstab) << (a.removable ? "" : "LABEL=REC " + point + " ext4 defaults,nofail 0 2\n");
        const DiskPresenceSources sources{fstab, "/proc/self/mounts", {disk.Folder() + "/media"}};
        SetDiskPresenceSources(&sources);
        std::filesystem::create_directories(point);
        const std::string plugged = disk.Folder() + "/plugged";
        ASSERT_TRUE(disk.MountBeside(plugged, 150 * 1024));
        const std::string store = point + "/store";
        if (a.pulledAt >= 0) {
            ASSERT_TRUE(disk.Bind(plugged, point));
        } else if (a.beneath) {
            std::filesystem::create_directories(store);
        }
        const CyclingCase c{a.name, 2, 100, 64, 150, 1, a.minutes, Event::kNone, 0, 0, 0, 0, 0};
        std::map<std::string, uintmax_t> beneath = storvex_test::FileSizes(point);
        auto cameras = std::make_unique<Cameras>(c, std::vector<std::wstring>{Utf8ToWide(store + "/")});
        for (int minute = 0; minute < a.minutes; ++minute) {
            if (minute == a.pulledAt) {
                cameras->Record(minute, 1);
                ASSERT_TRUE(disk.Detach(point));
                if (a.beneath) {
                    std::filesystem::create_directories(store);
                }
                beneath = storvex_test::FileSizes(point);
                if (a.restart) {
                    cameras->StopAll();
                    for (int i = 0; i < c.cameras; ++i) {
                        cameras->Start(i, c.rate);
                    }
                }
                cameras->Record(minute, kPacketsPerMinute, 1);
            } else if (minute == a.backAt) {
                cameras->Record(minute, 1);
                EXPECT_EQ(storvex_test::FileSizes(point), beneath) << "written beneath the disk";
                EXPECT_TRUE(a.beneath || std::filesystem::is_empty(point)) << "made beneath the disk";
                ASSERT_TRUE(disk.Bind(plugged, point));
                cameras->Record(minute, kPacketsPerMinute, 1);
            } else {
                cameras->Record(minute);
            }
        }
        cameras->StopAll();
        const std::vector<Cameras::Failure> failures = cameras->failures;
        cameras.reset();
        CDiskManager::Destroy();
        SetDiskPresenceSources(nullptr);
        // The cameras waited, for their disk, only while it was not there: from the packet after it
        // went to the first packet of the minute it came back in; every other minute is on the disk,
        // the one it went in too (closed when the store took the disk again).
        const int from = std::max(a.pulledAt, 0);
        int refusedAtTheReturn = 0;
        for (const Cameras::Failure& failure : failures) {
            EXPECT_TRUE(failure.minute >= from && failure.minute <= a.backAt &&
                        failure.error == QST_STATUS_DISK_ABSENT)
                << failure;
            refusedAtTheReturn += failure.minute == a.backAt ? 1 : 0;
        }
        EXPECT_EQ(refusedAtTheReturn, c.cameras);
        for (int i = 0; i < c.cameras; ++i) {
            for (int minute = 0; minute < a.minutes; ++minute) {
                EXPECT_EQ(
                    std::filesystem::exists(MinuteFile(plugged + "/store", i, MinuteSeconds(c, minute))),
                    minute <= a.pulledAt || minute >= a.backAt)
                    << "camera " << i << " minute " << minute;
            }
        }
        EXPECT_TRUE(disk.Unmount(point));
        EXPECT_EQ(storvex_test::FileSizes(point), beneath) << "written beneath the disk";
        EXPECT_TRUE(disk.Unmount(plugged));
    }
}

}  // namespace
