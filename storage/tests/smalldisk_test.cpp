// Recording onto a real small file system: the free space the disk manager reads is the volume's.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "storage/diskmanager.h"
#include "storage/dump.h"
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
    kRateRise,     // the first camera starts again at the rate `rise`
    kReserveRise,  // the reserve becomes `rise` MB
    kRestart,      // the program stops cleanly and starts again
    kKill,         // the program is killed (SIGKILL) inside that minute and started again
};

struct CyclingCase {
    const char* name;
    int cameras;
    int32_t rate;  // each camera asks room for max(1, rate × 60 / 4096) MB
    int minuteKiB;
    int diskMiB;
    int minutes;
    Event event;
    int at;
    int32_t rise;
    int foreignMiB;     // another program's file written at the event, before the minute after it
    int foreignGoneAt;  // the minute before which that file is removed again
};

// Each camera records its minute in four packets, a key frame every fifteen seconds, the cameras'
// packets interleaved as they come: the store holds a few minutes of each above the room it keeps
// free, and cycles from there on.
class Cameras {
public:
    Cameras(const CyclingCase& c, const std::wstring& root) : case_(c), root_(root) {
        CDiskManager::Instance()->SetManagePath({root});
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
        dumps_[size_t(index)]->SetRoot(root_);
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
            Start(0, case_.rise);
        } else if (case_.event == Event::kReserveRise) {
            CDiskManager::Instance()->SetReserveSize(case_.rise);
        }
    }

    // The first `packets` of the minute's four.
    void Record(int minute, int packets = kPacketsPerMinute) {
        Apply(minute);
        const size_t payload = (size_t(case_.minuteKiB) * 1024 - 1200) / kPacketsPerMinute - 12 - 18;
        for (int k = 0; k < packets; ++k) {
            std::vector<uint8_t> packet =
                storvex_test::MakePacket(0x50, 0, uint16_t(minute * 4 + k), payload);
            for (int i = 0; i < case_.cameras; ++i) {
                CDump& dump = *dumps_[size_t(i)];
                if (active_[size_t(i)] && !dump.InputData(packet.data(), uint32_t(packet.size()),
                                                          StorTime{kNoon + minute * 60 + k * 15, 0})) {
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
    std::wstring root_;
    std::vector<std::unique_ptr<CDump>> dumps_;
    std::vector<bool> active_;
};

std::ostream& operator<<(std::ostream& out, const Cameras::Failure& f) {
    return out << "minute " << f.minute << " camera " << f.camera << " status " << f.error;
}

// The closed file of a camera's minute, as the writer names a minute without events.
std::string MinuteFile(const std::string& store, int index, int minute) {
    const int64_t key = SecondsToKey(int64_t{kNoon} + minute * 60);
    char path[128];
    std::snprintf(path, sizeof path, "XBRQ%08x/%lld/%lld/%lld00.bin", Cameras::Id(index),
                  static_cast<long long>(key / 10000), static_cast<long long>(key / 100),
                  static_cast<long long>(key));
    return store + "/" + path;
}

void WriteForeignFile(const std::string& path, int mebibytes) {
    std::ofstream out(path, std::ios::binary);
    const std::string block(1048576, 'x');
    for (int i = 0; i < mebibytes; ++i) {
        out.write(block.data(), std::streamsize(block.size()));
    }
}

// Ordinary cycling never stops on a disk that holds only the store's files, whatever rises the
// store's own target or restarts it: the newest minute of every camera is stored. Another
// program's growth costs none of the minutes there were: the cameras report the disk full until
// its file is gone, then record again by themselves.
void RecordCase(const CyclingCase& c, const std::string& folder) {
    const std::string store = folder + "/store";
    const std::string foreign = folder + "/foreign.bin";
    std::filesystem::create_directories(store);
    const std::wstring root = Utf8ToWide(store + "/");
    int grown = c.minutes;  // the first minute recorded after the other program's file grew
    std::vector<std::string> before;
    auto grow = [&](int next) {
        if (c.foreignMiB > 0) {
            before = ClosedFiles(store);
            WriteForeignFile(foreign, c.foreignMiB);
            grown = next;
        }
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
            Cameras cameras(c, root);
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
        grow(first);
    } else if (c.event == Event::kRestart) {
        Cameras cameras(c, root);
        for (int minute = 0; minute < c.at; ++minute) {
            cameras.Record(minute);
        }
        cameras.StopAll();
        failures = cameras.failures;
        CDiskManager::Destroy();
        first = c.at;
        grow(first);
    }

    auto cameras = std::make_unique<Cameras>(c, root);
    for (int minute = first; minute < c.minutes; ++minute) {
        if (c.foreignMiB > 0 && minute == c.foreignGoneAt) {
            const std::vector<std::string> now = ClosedFiles(store);
            for (const std::string& file : before) {
                EXPECT_TRUE(std::find(now.begin(), now.end(), file) != now.end()) << file << " was deleted";
            }
            std::filesystem::remove(foreign);
        }
        cameras->Record(minute);
        if (minute == c.at && c.event == Event::kNone) {
            grow(minute + 1);
        }
    }
    cameras->StopAll();
    failures.insert(failures.end(), cameras->failures.begin(), cameras->failures.end());

    // Only the other program's file refused minutes, and then as a full disk.
    size_t full = 0;
    for (const Cameras::Failure& failure : failures) {
        const bool whileGrown = failure.minute >= grown && failure.minute < c.foreignGoneAt;
        EXPECT_TRUE(whileGrown && failure.error == QST_STATUS_DISK_FULL) << failure;
        full += whileGrown ? 1 : 0;
    }
    EXPECT_EQ(full > 0, c.foreignMiB > 0);
    for (int i = 0; i < c.cameras; ++i) {
        EXPECT_TRUE(std::filesystem::exists(MinuteFile(store, i, c.minutes - 1))) << "camera " << i;
    }
    EXPECT_FALSE(std::filesystem::exists(MinuteFile(store, 0, 0)));  // the store did cycle
}

// Disk sizes: the store's target (the reservations, at least 100 MB, and the reserve) and a few
// rounds of every camera's minutes above it.
const CyclingCase kCyclingCases[] = {
    {"OneCamera", 1, 100, 1024, 104, 12, Event::kNone, 0, 0, 0, 0},
    {"FourCameras", 4, 2048, 256, 124, 12, Event::kNone, 0, 0, 0, 0},
    {"SixteenCameras", 16, 512, 64, 116, 10, Event::kNone, 0, 0, 0, 0},
    {"SixtyFourCameras", 64, 140, 64, 141, 8, Event::kNone, 0, 0, 0, 0},
    // 98 MB reserved until two more cameras take it to 112, with the disk full.
    {"TwoCamerasStartingLate", 16, 512, 64, 116, 26, Event::kLateStart, 20, 0, 0, 0},
    {"ARateRise", 4, 2048, 256, 130, 18, Event::kRateRise, 12, 2458, 0, 0},
    {"AReserveRise", 4, 2048, 256, 130, 18, Event::kReserveRise, 12, 6, 0, 0},
    {"ARestartAfterACleanStop", 4, 100, 1024, 113, 12, Event::kRestart, 6, 0, 0, 0},
    {"ARestartAfterAKill", 4, 100, 1024, 113, 12, Event::kKill, 6, 0, 0, 0},
    {"AnotherProgramGrowingWhileRecording", 4, 100, 1024, 113, 12, Event::kNone, 6, 0, 6, 9},
    // The store holds more than the other program takes, and each camera asks more room for its
    // next minute than that.
    {"AnotherProgramGrowingWhileStopped", 1, 512, 1024, 112, 22, Event::kRestart, 16, 0, 5, 19},
    {"AnotherProgramGrowingAfterAKill", 4, 512, 256, 112, 20, Event::kKill, 14, 0, 5, 17},
};

// One small disk, given each case's size in turn.
TEST(CyclingOnASmallDisk, KeepsTheNewestMinuteOfEveryCamera) {
    zelk_test::SmallDisk disk(150 * 1024);
    if (!disk.Ready()) {
        return;
    }
    for (const CyclingCase& c : kCyclingCases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : std::filesystem::directory_iterator(disk.Folder())) {
            std::filesystem::remove_all(entry.path());
        }
        ASSERT_TRUE(disk.Resize(c.diskMiB * 1024));
        RecordCase(c, disk.Folder());
        CDiskManager::Destroy();
    }
}

}  // namespace
