#pragma once
// Helpers of the storage tests: a scratch folder, record files made by hand, and a reader of the
// record file layout that shares no code with the writer.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/TextConv.h"
#include "storage/cfgfiles.h"
#include "storage/dump.h"
#include "storage/searchfunc.h"

namespace storvex_test {

// The tests' reference moment: 2024-01-01 12:00:00 UTC, a Monday.
constexpr int32_t kNoon = 1704110400;
// The camera the tests record when one camera is enough.
constexpr uint32_t kCamera = 0x2a;
// Simulated volumes give their space in bytes.
constexpr uint64_t kMB = 1048576;

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/storvex-test-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A storage root: the folder with its separator.
    std::wstring Root(const std::string& sub = "") const {
        std::filesystem::create_directories(path_ + "/" + sub);
        return Utf8ToWide(path_ + "/" + sub + (sub.empty() ? "" : "/"));
    }
    std::string Path() const { return path_; }

private:
    std::string path_;
};

inline std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

struct ParsedRecord {
    uint32_t kind;
    uint32_t milliseconds;
    uint32_t offset;
    std::vector<uint8_t> packet;
};

struct ParsedFile {
    bool ok = false;
    uint16_t headerLength = 0;
    uint8_t closed = 0;
    uint8_t mask = 0;
    uint8_t version = 0;
    uint32_t count = 0;
    std::vector<std::pair<uint32_t, uint32_t>> index;  // milliseconds, offset
    std::vector<ParsedRecord> records;
    bool zeroPadding = true;
};

inline ParsedFile ParseRecordFile(const std::string& path) {
    ParsedFile f;
    std::vector<uint8_t> b = ReadAll(path);
    if (b.size() < 1200) {
        return f;
    }
    f.headerLength = uint16_t(b[0] | b[1] << 8);
    f.closed = b[2];
    f.mask = b[3];
    f.version = b[4];
    f.count = U32(b, 5);
    for (uint32_t i = 0; i < f.count && i < 148; ++i) {
        f.index.emplace_back(U32(b, 9 + 8 * i), U32(b, 13 + 8 * i));
    }
    for (size_t i = 9 + 8 * size_t(f.count); i < 1200; ++i) {
        f.zeroPadding = f.zeroPadding && b[i] == 0;
    }
    size_t at = 1200;
    while (at + 12 <= b.size()) {
        ParsedRecord r{U32(b, at), U32(b, at + 8), uint32_t(at), {}};
        uint32_t length = U32(b, at + 4);
        if (at + 12 + length > b.size()) {
            return f;
        }
        r.packet.assign(b.begin() + long(at) + 12, b.begin() + long(at + 12 + length));
        f.records.push_back(r);
        at += 12 + length;
    }
    f.ok = at == b.size();
    return f;
}

// A closed record file made by hand: a 1,200-byte header and `bytes` of body.
inline std::string MakeRecordFile(const std::string& root, uint32_t camera, int64_t minute, int mask = 0,
                                  size_t bytes = 0) {
    char folder[128];
    std::snprintf(folder, sizeof folder, "XBRQ%08x/%lld/%lld", camera, (long long)(minute / 10000),
                  (long long)(minute / 100));
    std::filesystem::create_directories(root + folder);
    char name[64];
    std::snprintf(name, sizeof name, "/%lld%02d.bin", (long long)minute, mask);
    std::string path = root + folder + name;
    std::vector<uint8_t> content(1200 + bytes, 0);
    content[0] = 0xB0;
    content[1] = 0x04;
    content[2] = 1;
    content[3] = uint8_t(mask);
    content[4] = 1;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), long(content.size()));
    return path;
}

// One packet of a hand-made record file.
struct TestPacket {
    uint32_t milliseconds;  // within the minute
    std::vector<uint8_t> bytes;
    uint32_t kind = 1;
};

// A media packet: type, key flag (0 = key frame), big-endian sequence, then a 10-byte media data
// header (length, 0, seconds, microseconds) unless the type is 0x11, then `payload` filler bytes.
inline std::vector<uint8_t> MakePacket(uint8_t type, uint8_t flag, uint16_t seq, size_t payload = 16) {
    // The packet head, then the media data header's length byte; the rest of that header stays zero.
    const uint8_t head[18] = {type, flag, uint8_t(seq >> 8), uint8_t(seq), 0, 0, 0, 0, 10};
    const size_t headLength = type == 0x11 ? 8 : sizeof head;
    std::vector<uint8_t> p(headLength + payload, 0x5A);
    std::copy_n(head, headLength, p.begin());
    return p;
}

struct FileShape {
    int mask = 0;
    bool shortHeader = false;       // the legacy 4-byte header without index
    int64_t announcedEntries = -1;  // index count written into the header (-1: the real count)
    int64_t badOffset = -1;         // an extra index entry pointing here
};

// A closed record file written byte by byte: key video frames (flag 0) enter the index.
inline std::string WriteRecordFile(const std::string& root, uint32_t camera, int64_t minute,
                                   const std::vector<TestPacket>& packets, const FileShape& shape = {}) {
    std::string path = MakeRecordFile(root, camera, minute, shape.mask);
    std::vector<uint8_t> out(shape.shortHeader ? 4 : 1200, 0);
    std::vector<std::pair<uint32_t, uint32_t>> index;
    std::vector<uint8_t> body;
    for (const TestPacket& p : packets) {
        uint32_t offset = uint32_t(out.size() + body.size());
        uint8_t type = p.bytes.empty() ? 0 : p.bytes[0];
        bool video = type == 0x11 || (type >> 4) == 3 || (type >> 4) == 5 || (type >> 4) == 6 ||
                     (type >> 4) == 7 || (type >> 4) == 0xA || (type >> 4) >= 0xE;
        if (video && p.bytes.size() > 1 && p.bytes[1] == 0) {
            index.emplace_back(p.milliseconds, offset);
        }
        for (uint32_t v : {p.kind, uint32_t(p.bytes.size()), p.milliseconds}) {
            for (int i = 0; i < 4; ++i) {
                body.push_back(uint8_t(v >> (8 * i)));
            }
        }
        body.insert(body.end(), p.bytes.begin(), p.bytes.end());
    }
    if (shape.badOffset >= 0) {
        index.emplace_back(0, uint32_t(shape.badOffset));
    }
    out[0] = shape.shortHeader ? 4 : 0xB0;
    out[1] = shape.shortHeader ? 0 : 0x04;
    out[2] = 1;
    out[3] = uint8_t(shape.mask);
    if (!shape.shortHeader) {
        out[4] = 1;
        uint32_t count =
            shape.announcedEntries >= 0 ? uint32_t(shape.announcedEntries) : uint32_t(index.size());
        for (int i = 0; i < 4; ++i) {
            out[5 + i] = uint8_t(count >> (8 * i));
        }
        for (size_t e = 0; e < index.size() && 9 + 8 * e + 8 <= 1200; ++e) {
            for (int i = 0; i < 4; ++i) {
                out[9 + 8 * e + i] = uint8_t(index[e].first >> (8 * i));
                out[13 + 8 * e + i] = uint8_t(index[e].second >> (8 * i));
            }
        }
    }
    out.insert(out.end(), body.begin(), body.end());
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(out.data()), long(out.size()));
    return path;
}

// Record files (closed names) below a folder, sorted.
inline std::vector<std::string> ListFiles(const std::string& folder, const std::string& suffix = ".bin") {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (it->is_regular_file() && name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            out.push_back(it->path().string());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Every file below a folder, with its size.
inline std::map<std::string, uintmax_t> FileSizes(const std::string& folder) {
    std::map<std::string, uintmax_t> sizes;
    for (const std::string& path : ListFiles(folder, "")) {
        sizes[path] = std::filesystem::file_size(path);
    }
    return sizes;
}

// The closed record files below a folder, without the ones still open.
inline std::vector<std::string> ClosedFiles(const std::string& folder) {
    std::vector<std::string> files = ListFiles(folder);
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const std::string& file) {
                                   return file.size() >= 5 && file.compare(file.size() - 5, 5, "_.bin") == 0;
                               }),
                files.end());
    return files;
}

// Runs a walk of the store and says whether it ended within a second. One that does not end has
// no safe way to be stopped: the test run ends there.
inline void EndsWithinASecond(const char* what, const std::function<void()>& walk) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    std::thread([walk, done] {
        walk();
        done->set_value();
    }).detach();
    if (ended.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
        std::fprintf(stderr, "%s did not end within a second\n", what);
        std::_Exit(1);
    }
}

// Another process of the program: runs `act`, tells it is done and lives on until told to end (or
// until the test ends). Started before this process uses the library, which it does not share.
class OtherProcess {
public:
    explicit OtherProcess(const std::function<void()>& act) {
        if (pipe(ready_) != 0 || pipe(done_) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(ready_[0]);
            close(done_[1]);
            act();
            char byte = 0;
            bool told = write(ready_[1], &byte, 1) == 1 && read(done_[0], &byte, 1) >= 0;
            _exit(told ? 0 : 1);
        }
        close(ready_[1]);
        close(done_[0]);
        pollfd told{ready_[0], POLLIN, 0};
        char byte = 0;
        acted_ = pid_ > 0 && poll(&told, 1, 60000) == 1 && read(ready_[0], &byte, 1) == 1;
    }
    ~OtherProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            End();
        }
    }
    bool Acted() const { return acted_; }
    // True when it ended by itself once told.
    bool End() {
        close(done_[1]);
        close(ready_[0]);
        int status = -1;
        bool ended = pid_ > 0 && waitpid(pid_, &status, 0) == pid_ && status == 0;
        pid_ = -1;
        return ended;
    }

private:
    int ready_[2] = {-1, -1};
    int done_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool acted_ = false;
};

// Every way a search reads the store: the cameras, their names, first and last times, days, hours,
// minutes and leftovers.
inline void WalkAsTheSearchDoes(const std::wstring& root) {
    Storvex::CSearchFunc* walker = Storvex::CSearchFunc::GetInstance();
    for (uint32_t camera : walker->ListCameras(root)) {
        Storvex::CCameraCfgParser names(root, camera);
        int64_t first = 0;
        int64_t last = 0;
        walker->GetFirstTime(root, camera, first);
        walker->GetLastTime(root, camera, last);
        for (int64_t day : walker->ListRecordedFolders(root, camera, 0, Storvex::kDayFolder)) {
            for (int64_t hour : walker->ListFolders(root, camera, day, Storvex::kHourFolder, 2)) {
                std::set<std::wstring> files;
                walker->ListHourFiles(root, camera, hour, 2, files);
                walker->ListLeftoverFiles(root, camera, hour);
            }
        }
    }
}

// A writer of the camera records one video packet at each of the times (seconds), as a camera's
// does, and stops.
inline void RecordVideoAt(const std::wstring& root, uint32_t camera, const char* name,
                          std::initializer_list<int32_t> times) {
    QSTRecordParam param{};
    param.mode = QST_MODE_FLAGS;
    param.rate = 100;
    Storvex::CDump writer(camera, name);
    writer.SetRoot(root);
    writer.Start(param);
    for (const int32_t second : times) {
        const std::vector<uint8_t> packet = MakePacket(0x50, 0, 1);
        writer.InputData(packet.data(), uint32_t(packet.size()), {second, 0});
    }
    writer.Stop();
}

}  // namespace storvex_test
