#include "storage/recovery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "base/FileSync.h"
#include "platform/byteorder.h"
#include "storage/cfgfiles.h"
#include "storage/mediapacket.h"
#include "storage/recordfile.h"
#include "storage/searchfunc.h"
#include "storage/storeaccess.h"
#include "storage/timekeys.h"
#include "storage/trace.h"

namespace Storvex {

namespace {

bool ReadExactly(FILE* f, void* dest, size_t n) {
    return std::fread(dest, 1, n, f) == n;
}

// What a close would have written into the header, and where the last complete record ends.
struct ScannedFile {
    RecordHeader header;
    uint64_t end = kRecordHeaderSize;
    uint32_t records = 0;
};

// Walks the packet records after the header up to the first one that is torn (cut short) or
// that is no packet record. False when the file does not start with this library's header.
bool ScanRecords(FILE* f, uint64_t size, ScannedFile& out) {
    uint8_t head[kRecordHeaderSize];
    if (size < kRecordHeaderSize || !ReadExactly(f, head, sizeof head) ||
        zplat::LoadLE16(head) != kRecordHeaderSize || head[4] != kRecordVersion) {
        return false;
    }
    RecordHeader& header = out.header;
    while (size - out.end >= kPacketRecordHead) {
        // The record head and the packet's first two bytes: its type and key-frame flag.
        uint8_t record[kPacketRecordHead + 2];
        if (std::fseek(f, static_cast<long>(out.end), SEEK_SET) != 0 ||
            !ReadExactly(f, record, kPacketRecordHead)) {
            break;
        }
        uint32_t length = zplat::LoadLE32(record + 4);
        uint32_t milliseconds = zplat::LoadLE32(record + 8);
        if (zplat::LoadLE32(record) != kPacketRecordKind || length > size - out.end - kPacketRecordHead ||
            !ReadExactly(f, record + kPacketRecordHead, std::min<uint32_t>(length, 2))) {
            break;
        }
        const uint8_t* packet = record + kPacketRecordHead;
        if (length > 0 && IsVideoPacketType(packet[0])) {
            header.mask |= PacketFileMask(packet[0]);
            if (IsKeyFramePacket(packet, length) && header.count < kMaxIndexEntries) {
                header.entries[header.count++] = {milliseconds, static_cast<uint32_t>(out.end)};
            }
        }
        out.end += kPacketRecordHead + length;
        ++out.records;
    }
    header.closed = 1;
    return true;
}

// Cuts the file after its last complete record and writes the closed header.
bool CloseInPlace(FILE* f, uint64_t size, const ScannedFile& scanned) {
    uint8_t image[kRecordHeaderSize];
    EncodeRecordHeader(scanned.header, image);
    // On the disk before the closed name says the minute is complete, as at a writer's close.
    return (scanned.end == size || ::ftruncate(fileno(f), static_cast<off_t>(scanned.end)) == 0) &&
           std::fseek(f, 0, SEEK_SET) == 0 && std::fwrite(image, 1, sizeof image, f) == sizeof image &&
           std::fflush(f) == 0 && SyncFileData(fileno(f));
}

}  // namespace

bool CloseLeftoverFile(const std::wstring& root, uint32_t camera, int64_t hour, const std::wstring& name) {
    CSearchFunc* walker = CSearchFunc::GetInstance();
    std::wstring path = HourFolderPath(root, camera, hour) + L"/" + name;
    std::string native = NativePath(path);
    uint64_t size = 0;
    ScannedFile scanned;
    bool closed = false;
    // Written as a copy of its own that takes its name: the name may be one more link of a file
    // anywhere. Its size is the copy's, never the name's again.
    if (FILE* f = OpenStoreStream(path, StoreOpen::kUpdate)) {
        struct stat info {};
        size = ::fstat(fileno(f), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
        closed = ScanRecords(f, size, scanned) && CloseInPlace(f, size, scanned);
        closed = std::fclose(f) == 0 && closed;
    }
    if (!closed) {
        // Never deleted: what it holds may still be read by hand.
        bool moved = walker->RenameFile(path, path + kSetAsideSuffix);
        Trace("Leftover record file %s has no valid header, %s\n", native.c_str(),
              moved ? "set aside as .bad" : "cannot be set aside");
        return false;
    }
    Trace("Leftover record file %s closed: %u records, %llu bytes of a torn record cut\n", native.c_str(),
          scanned.records, static_cast<unsigned long long>(size - scanned.end));
    // Renamed before the hour's totals take it, so that a file left under its open name is
    // never counted twice.
    std::wstring finalPath = ClosedRecordPath(path, scanned.header.mask);
    if (finalPath.empty() || !walker->RenameFile(path, finalPath)) {
        Trace("Leftover record file %s cannot be renamed\n", native.c_str());
        return false;
    }
    SyncStoreParent(finalPath);
    CDumpHelperDayCfg day;
    day.SetDay(camera, root, hour / 100);
    day.LoadHour(hour);
    day.AddFile(scanned.header.mask, scanned.end);
    return true;
}

namespace {

RecordTally Tally(const std::wstring& root, uint32_t camera, bool closeLeftovers) {
    CSearchFunc* walker = CSearchFunc::GetInstance();
    RecordTally tally;
    for (int64_t day : walker->ListFolders(root, camera, 0, kDayFolder)) {
        for (int64_t hour : walker->ListFolders(root, camera, day, kHourFolder)) {
            std::set<std::wstring> leftovers;
            if (closeLeftovers) {
                leftovers = walker->ListLeftoverFiles(root, camera, hour);
            }
            for (const std::wstring& name : leftovers) {
                CloseLeftoverFile(root, camera, hour, name);
            }
            std::set<std::wstring> names;
            walker->ListHourFiles(root, camera, hour, 1, names);
            if (!names.empty()) {
                tally.newestSeconds = KeyToSeconds(*names.rbegin());  // days and hours come in order
            }
            for (const std::wstring& name : names) {
                const uint64_t bytes =
                    CSearchFunc::GetFileSize(HourFolderPath(root, camera, hour) + L"/" + name);
                ++tally.files;
                tally.bytes += bytes;
            }
        }
    }
    return tally;
}

}  // namespace

RecordTally CloseLeftoversAndCount(const std::wstring& root, uint32_t camera) {
    return Tally(root, camera, true);
}

RecordTally CountRecords(const std::wstring& root, uint32_t camera) {
    return Tally(root, camera, false);
}

}  // namespace Storvex
