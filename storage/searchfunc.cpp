#include "storage/searchfunc.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <map>
#include <mutex>
#include <vector>

#include "base/TextConv.h"
#include "platform/fileapi.h"
#include "platform/lasting.h"
#include "storage/cfgfiles.h"
#include "storage/diskmanager.h"
#include "storage/storeaccess.h"
#include "storage/timekeys.h"
#include "storage/trace.h"

namespace Storvex {

namespace {

std::mutex g_spaceLock;
zplat::Lasting<DiskSpaceSource> g_spaceSource;
CSearchFunc* g_instance = nullptr;
std::mutex g_openLock;
// By file system path, each with the store path it was marked by.
zplat::Lasting<std::map<std::string, std::wstring>> g_openFiles;

bool IsDigits(const std::wstring& text, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
        if (text[i] < L'0' || text[i] > L'9') {
            return false;
        }
    }
    return true;
}

// The first 12 characters are the digits of a minute that exists: a walk over minutes steps from
// the time a name reads as to the next name, and a name that reads as an earlier time than it
// sorts at ("20240101120a.bin" reads as 12:00) would bring it back.
bool IsMinuteKeyText(const std::wstring& name) {
    if (name.size() < 12 || !IsDigits(name, 0, 12)) {
        return false;
    }
    auto field = [&](size_t at) { return (name[at] - L'0') * 10 + (name[at + 1] - L'0'); };
    const int year = field(0) * 100 + field(2);
    const int month = field(4);
    if (month < 1 || month > 12) {
        return false;
    }
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    const int days[12] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int day = field(6);
    return day >= 1 && day <= days[month - 1] && field(8) <= 23 && field(10) <= 59;
}

bool IsHexDigit(wchar_t c) {
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

// Day and hour folders are named by their keys in decimal, as the keys are read back: a name of any
// other digits (hexadecimal letters, a leading zero) would name another folder once rebuilt.
bool IsKeyText(const std::wstring& name) {
    return !name.empty() && name[0] != L'0' && IsDigits(name, 0, name.size());
}

std::wstring LastComponent(const std::wstring& path) {
    size_t slash = path.rfind(L'/');
    if (slash == std::wstring::npos) {
        slash = path.rfind(L'\\');
    }
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool ReadFileByte(const std::wstring& path, off_t offset, uint8_t& value) {
    const int fd = OpenStoreFile(path, StoreOpen::kRead);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::pread(fd, &value, 1, offset) == 1;
    ::close(fd);
    return ok;
}

int64_t ParseDecimal(const std::wstring& text) {
    int64_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') {
            break;
        }
        value = value * 10 + (c - L'0');
    }
    return value;
}

// A file under an open record name is a minute that a writer is recording: one of this process,
// or one of another process, which this process cannot tell from a crash's leftover. Only on a
// root this process holds is one that none of its writers has open a leftover, and may go.
bool IsSparedOpenFile(const std::wstring& path) {
    if (!CSearchFunc::IsOpenRecordFileName(path)) {
        return false;
    }
    std::wstring root;
    uint32_t camera = 0;
    return IsFileMarkedOpen(path) || !ParseHourFilePath(path, root, camera) || !CDiskManager::HoldsRoot(root);
}

// The level of a store folder from its name: a camera, day or hour folder, 0 for any other.
int FolderLevel(const std::wstring& folder) {
    for (int kind : {kCameraFolder, kDayFolder, kHourFolder}) {
        if (CSearchFunc::IsStoreFolder(kind, folder)) {
            return kind;
        }
    }
    return 0;
}

// The names the marker file of the camera folder may have: by the camera's current name, as its
// name file says, and as an earlier version named it.
std::vector<std::wstring> CameraMarkerNames(const std::wstring& cameraFolder) {
    const size_t nameAt = cameraFolder.size() - 12;
    CCameraCfgParser config(
        cameraFolder.substr(0, nameAt),
        static_cast<uint32_t>(std::wcstoul(cameraFolder.c_str() + nameAt + 4, nullptr, 16)));
    std::string stamp;
    std::string name;
    std::vector<std::wstring> names;
    if (config.GetName(config.NameCount() - 1, stamp, name)) {
        for (std::wstring marker : {MarkerFileName(name), EarlierMarkerFileName(name)}) {
            if (!marker.empty()) {
                names.push_back(std::move(marker));
            }
        }
    }
    return names;
}

bool IsEmptyFile(const std::wstring& path) {
    struct stat st {};
    return StatStoreEntry(path, st) && S_ISREG(st.st_mode) && st.st_size == 0;
}

// Whether a name below the store folder named `folder` continues its name: an hour folder begins
// with its day's name and a minute's file with its hour's, so that the folder rebuilt from a key
// read from a name is the one the name was found in.
bool Continues(const std::wstring& folder, const std::wstring& name) {
    return name.compare(0, folder.size(), folder) == 0;
}

// The name whose replacement (kUpdate, ReplaceStoreFile) a file of this name is while it is
// written or after a write was cut short; empty for any other name.
std::wstring ReplacedName(const std::wstring& name) {
    const size_t suffix = std::wcslen(kReplacementSuffix);
    return name.size() > suffix && name.compare(name.size() - suffix, suffix, kReplacementSuffix) == 0
               ? name.substr(0, name.size() - suffix)
               : std::wstring();
}

// A configuration file of a camera folder (`level` kCameraFolder) or a day folder (kDayFolder).
bool IsConfigName(int level, const std::wstring& name) {
    return (level == kCameraFolder &&
            (name == kCameraCfgName || name == kCameraDataCfgName || name == kCameraNameCfgName)) ||
           (level == kDayFolder && name == kDayCfgName);
}

// kFile: a camera's or a day's own file, or a replacement of one of the store's files.
enum class EntryKind { kNone, kFolder, kRecord, kOpenRecord, kFile };

// The one test of what an entry of a store folder at `level` (0 a root, else its StoreFolderKind,
// named `folder`) is to the store. Every walk lists through it: a name read from the disk is never
// a path (no separator, no "." or ".."), a link is never followed, and an entry of no form of the
// store is not opened, deleted or walked into. The camera's marker file is told by ListEntries.
EntryKind StoreEntryKind(int level, const std::wstring& folder, const std::wstring& name, bool isFolder,
                         bool isFile) {
    if (name.empty() || name[0] == L'.' || name.find_first_of(L"/\\") != std::wstring::npos) {
        return EntryKind::kNone;
    }
    // Most entries are an hour's records.
    if (level == kHourFolder && isFile) {
        return !Continues(folder, name)                                ? EntryKind::kNone
               : CSearchFunc::IsRecordFileName(name, 1)                ? EntryKind::kRecord
               : CSearchFunc::IsOpenRecordFileName(name)               ? EntryKind::kOpenRecord
               : CSearchFunc::IsOpenRecordFileName(ReplacedName(name)) ? EntryKind::kFile
                                                                       : EntryKind::kNone;
    }
    if (isFolder) {
        return level < kHourFolder && CSearchFunc::IsStoreFolder(level + 1, name) &&
                       (level != kDayFolder || Continues(folder, name))
                   ? EntryKind::kFolder
                   : EntryKind::kNone;
    }
    return isFile && (IsConfigName(level, name) || IsConfigName(level, ReplacedName(name)))
               ? EntryKind::kFile
               : EntryKind::kNone;
}

struct Entry {
    std::wstring name;
    std::wstring path;
    EntryKind kind;
};

struct Listing {
    std::vector<Entry> entries;
    bool others = false;  // entries that are not the store's
};

// The store's entries of a folder at `level` (a root ends with its separator); none when it cannot
// be listed, and then, when it is there (a link, a file), it holds what is not the store's.
Listing ListEntries(const std::wstring& folder, int level) {
    Listing out;
    const std::wstring name = level == 0 ? std::wstring() : LastComponent(folder);
    const std::wstring prefix = level == 0 ? folder : folder + L"/";
    std::vector<std::wstring> markers;
    bool markerRead = false;
    const int error = ListStoreFolder(folder, [&](const char* raw, unsigned char type) {
        const std::wstring entry = Utf8ToWide(raw);
        EntryKind kind = StoreEntryKind(level, name, entry, type == DT_DIR, type == DT_REG);
        if (kind == EntryKind::kNone && level == kCameraFolder && type == DT_REG) {
            // Only the file named by the camera's current name is its marker, and only while empty.
            if (!markerRead) {
                markers = CameraMarkerNames(folder);
                markerRead = true;
            }
            kind = std::find(markers.begin(), markers.end(), entry) != markers.end() &&
                           IsEmptyFile(prefix + entry)
                       ? EntryKind::kFile
                       : EntryKind::kNone;
        }
        if (kind == EntryKind::kNone) {
            out.others = true;
            return;
        }
        out.entries.push_back({entry, prefix + entry, kind});
    });
    out.others = out.others || (error != 0 && error != ENOENT);
    return out;
}

// Whether the store folder at `level` holds, at any depth, a file whose path `wanted` answers true
// for.
template <typename Wanted>
bool HoldsFile(const std::wstring& folder, int level, const Wanted& wanted) {
    for (const Entry& entry : ListEntries(folder, level).entries) {
        if (entry.kind == EntryKind::kFolder ? HoldsFile(entry.path, level + 1, wanted)
                                             : wanted(entry.path)) {
            return true;
        }
    }
    return false;
}

// A closed record file or a minute still being recorded: a folder that holds one is not empty to
// a removal.
bool IsKeptFile(const std::wstring& path) {
    return CSearchFunc::IsRecordFileName(path, 1) || IsSparedOpenFile(path);
}

bool StatvfsSpace(const std::wstring& folder, uint64_t& freeBytes, uint64_t& totalBytes) {
    struct statvfs info {};
    if (statvfs(NativePath(folder).c_str(), &info) != 0) {
        return false;
    }
    freeBytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
    totalBytes = static_cast<uint64_t>(info.f_blocks) * info.f_frsize;
    return true;
}

}  // namespace

void SetDiskSpaceSource(DiskSpaceSource source) {
    std::lock_guard<std::mutex> guard(g_spaceLock);
    *g_spaceSource = std::move(source);
}

void MarkFileOpen(const std::wstring& path, bool open) {
    std::lock_guard<std::mutex> guard(g_openLock);
    if (open) {
        (*g_openFiles)[NativePath(path)] = path;
    } else {
        g_openFiles->erase(NativePath(path));
    }
}

bool IsFileMarkedOpen(const std::wstring& path) {
    std::lock_guard<std::mutex> guard(g_openLock);
    return g_openFiles->count(NativePath(path)) != 0;
}

uint64_t OpenFileBlockBytes(const std::wstring& root) {
    const std::string prefix = NativePath(root);
    std::lock_guard<std::mutex> guard(g_openLock);
    uint64_t bytes = 0;
    for (auto it = g_openFiles->lower_bound(prefix);
         it != g_openFiles->end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
        struct stat st {};
        if (StatStoreEntry(it->second, st) && S_ISREG(st.st_mode)) {
            bytes += WholeBlocks(static_cast<uint64_t>(st.st_size));
        }
    }
    return bytes;
}

std::string NativePath(const std::wstring& path) {
    return zplat::NativePath(path);
}

std::wstring CameraFolderPath(const std::wstring& root, uint32_t camera) {
    wchar_t name[16];
    std::swprintf(name, 16, L"XBRQ%08x", camera);
    return root + name;
}

std::wstring DayFolderPath(const std::wstring& root, uint32_t camera, int64_t day) {
    return CameraFolderPath(root, camera) + L"/" + std::to_wstring(day);
}

std::wstring HourFolderPath(const std::wstring& root, uint32_t camera, int64_t hour) {
    return DayFolderPath(root, camera, hour / 100) + L"/" + std::to_wstring(hour);
}

std::wstring ShortRecordPath(const std::wstring& openPath) {
    return openPath.substr(0, openPath.size() - 7) + L".bin";
}

std::wstring ClosedRecordPath(const std::wstring& openPath, uint8_t mask) {
    // The usual name carries the mask in two digits. A closed recording of the same minute may
    // already hold it (a late packet after an idle close, a clock step back, a restart): the new
    // file then takes the short form, whose mask readers take from the header. Any other digits
    // would read as event kinds that never happened.
    wchar_t digits[8];
    std::swprintf(digits, 8, L"%02d", mask);
    std::wstring candidates[] = {openPath.substr(0, openPath.size() - 7) + digits + L".bin",
                                 ShortRecordPath(openPath)};
    for (const std::wstring& candidate : candidates) {
        if (!CSearchFunc::IsAccessible(candidate)) {
            return candidate;
        }
    }
    return std::wstring();
}

CSearchFunc* CSearchFunc::GetInstance() {
    if (g_instance == nullptr) {
        g_instance = new CSearchFunc();
    }
    return g_instance;
}

void CSearchFunc::ReleaseInstance() {
    delete g_instance;
    g_instance = nullptr;
}

bool CSearchFunc::IsStoreFolder(int kind, const std::wstring& path) {
    const std::wstring name = LastComponent(path);
    switch (kind) {
        case kCameraFolder: {
            if (name.size() != 12) {
                return false;
            }
            for (size_t i = 0; i < 12; ++i) {
                const bool fits =
                    i < 4 ? static_cast<wchar_t>(std::towupper(name[i])) == L"XBRQ"[i] : IsHexDigit(name[i]);
                if (!fits) {
                    return false;
                }
            }
            return true;
        }
        case kDayFolder:
            return name.size() == 8 && IsKeyText(name);
        case kHourFolder:
            return name.size() == 10 && IsKeyText(name);
        default:
            return true;
    }
}

bool CSearchFunc::IsRecordFileName(const std::wstring& path, int mode) {
    std::wstring name = LastComponent(path);
    if ((name.size() != 18 && name.size() != 16) || name.compare(name.size() - 4, 4, L".bin") != 0 ||
        !IsMinuteKeyText(name) || !IsDigits(name, 12, name.size() - 4)) {
        return false;
    }
    if (mode != 2) {
        return true;
    }
    if (name.size() == 18) {
        return ParseDecimal(name.substr(12, 2)) != 0;
    }
    uint8_t mask = 0;
    return ReadFileByte(path, 3, mask) && mask != 0;
}

bool CSearchFunc::IsStoreName(const std::wstring& name) {
    const std::wstring replaced = ReplacedName(name);
    const std::wstring& own = replaced.empty() ? name : replaced;
    return IsStoreFolder(kCameraFolder, name) || IsStoreFolder(kDayFolder, name) ||
           IsStoreFolder(kHourFolder, name) || IsRecordFileName(own, 1) || IsOpenRecordFileName(own) ||
           IsConfigName(kCameraFolder, own) || IsConfigName(kDayFolder, own);
}

bool CSearchFunc::IsOpenRecordFileName(const std::wstring& path) {
    std::wstring name = LastComponent(path);
    return name.size() == 19 && name.compare(12, 7, L"00_.bin") == 0 && IsMinuteKeyText(name);
}

bool CSearchFunc::ParseRecordPath(const std::wstring& path, std::wstring& root, uint32_t& camera) {
    return IsRecordFileName(path, 1) && ParseHourFilePath(path, root, camera);
}

bool ParseHourFilePath(const std::wstring& path, std::wstring& root, uint32_t& camera) {
    // <root>XBRQxxxxxxxx/<day>/<hour>/<file>: walk three components back to the camera folder.
    size_t end = path.size();
    for (int level = 0; level < 3; ++level) {
        size_t slash = path.find_last_of(L"/\\", end - 1);
        if (slash == std::wstring::npos || slash == 0) {
            return false;
        }
        end = slash;
    }
    if (end < 12) {
        return false;
    }
    std::wstring folder = path.substr(end - 12, 12);
    if (!CSearchFunc::IsStoreFolder(kCameraFolder, folder)) {
        return false;
    }
    root = path.substr(0, end - 12);
    camera = static_cast<uint32_t>(std::wcstoul(folder.c_str() + 4, nullptr, 16));
    return true;
}

bool CSearchFunc::IsLocalRoot(const std::wstring& path) {
    return !path.empty() && path[0] == L'/';
}

bool CSearchFunc::IsValidRoot(const std::wstring& path) {
    return IsLocalRoot(path) || path.rfind(L"\\\\", 0) == 0;
}

bool CSearchFunc::IsValidDay(int64_t day) {
    int64_t century = day / 10000000;
    return century >= 1 && century <= 10 && day % 100 <= 31 && (day / 100) % 100 <= 12;
}

bool CSearchFunc::HasCamera(const std::wstring& root, uint32_t camera) const {
    return IsAccessible(CameraFolderPath(root, camera));
}

bool CSearchFunc::HasDay(const std::wstring& root, uint32_t camera, int64_t day) const {
    return IsAccessible(DayFolderPath(root, camera, day));
}

bool CSearchFunc::HasHour(const std::wstring& root, uint32_t camera, int64_t hour) const {
    return IsAccessible(HourFolderPath(root, camera, hour));
}

std::set<uint32_t> CSearchFunc::ListCameras(const std::wstring& root) const {
    std::set<uint32_t> ids;
    for (uint32_t id : ListCameraFolders(root)) {
        if (HoldsRecordFile(CameraFolderPath(root, id))) {
            ids.insert(id);
        }
    }
    return ids;
}

std::set<int64_t> CSearchFunc::ListRecordedFolders(const std::wstring& root, uint32_t camera, int64_t day,
                                                   int kind, int mode) const {
    std::set<int64_t> keys;
    for (int64_t key : ListFolders(root, camera, day, kind, mode)) {
        std::wstring folder =
            kind == kDayFolder ? DayFolderPath(root, camera, key) : HourFolderPath(root, camera, key);
        if (HoldsRecordFile(folder)) {
            keys.insert(key);
        }
    }
    return keys;
}

std::set<uint32_t> CSearchFunc::ListCameraFolders(const std::wstring& root) const {
    std::set<uint32_t> ids;
    std::wstring base = root;
    if (base.empty() || (base.back() != L'/' && base.back() != L'\\')) {
        base += L'/';
    }
    for (const Entry& entry : ListEntries(base, 0).entries) {
        if (entry.kind == EntryKind::kFolder) {
            ids.insert(static_cast<uint32_t>(std::wcstoul(entry.name.c_str() + 4, nullptr, 16)));
        }
    }
    return ids;
}

std::set<int64_t> CSearchFunc::ListFolders(const std::wstring& root, uint32_t camera, int64_t day, int kind,
                                           int mode) const {
    std::set<int64_t> keys;
    std::wstring folder =
        kind == kDayFolder ? CameraFolderPath(root, camera) : DayFolderPath(root, camera, day);
    for (const Entry& entry : ListEntries(folder, kind - 1).entries) {
        if (entry.kind == EntryKind::kFolder) {
            keys.insert(ParseDecimal(entry.name));
        }
    }
    if (mode == 2 && kind == kHourFolder && !keys.empty()) {
        // Event files only: an hour that the day configuration knows without events has none.
        CDayCfgParser config(folder);
        if (config.IsValid()) {
            for (const HourEntry& hour : config.Entries()) {
                if (hour.mask == 0) {
                    keys.erase(ParseDecimal(Utf8ToWide(hour.key)));
                }
            }
        }
    }
    return keys;
}

bool CSearchFunc::ListFoldersOnRoots(const std::vector<std::wstring>& roots, uint32_t camera, int64_t day,
                                     int kind, int mode, std::set<int64_t>& keys) const {
    for (const std::wstring& root : roots) {
        std::set<int64_t> found = ListFolders(root, camera, day, kind, mode);
        keys.insert(found.begin(), found.end());
    }
    return !keys.empty();
}

bool CSearchFunc::ListHourFilesOnRoots(const std::vector<std::wstring>& roots, uint32_t camera, int64_t hour,
                                       int mode, std::set<std::wstring>& names) const {
    for (const std::wstring& root : roots) {
        ListHourFiles(root, camera, hour, mode, names);
    }
    return !names.empty();
}

void CSearchFunc::FilterCamerasOnRoots(std::set<uint32_t>& cameras,
                                       const std::vector<std::wstring>& roots) const {
    for (auto it = cameras.begin(); it != cameras.end();) {
        bool found = false;
        for (const std::wstring& root : roots) {
            found = found || HasCamera(root, *it);
        }
        it = found ? std::next(it) : cameras.erase(it);
    }
}

void CSearchFunc::RemoveFolderOnRoots(const std::vector<std::wstring>& roots, uint32_t camera, int64_t hour,
                                      int form) const {
    for (const std::wstring& root : roots) {
        RemoveFolder(root, camera, hour, form, false);
    }
}

bool CSearchFunc::RemoveHourFiles(const std::vector<std::wstring>& roots, uint32_t camera, int64_t hour,
                                  uint8_t first, uint8_t last, bool removeFolder) const {
    Trace("Remove Files of an hour, Cameraid=%x,startmin=%d, endmin=%d\n", camera, first, last);
    if (last < first) {
        return false;
    }
    for (const std::wstring& root : roots) {
        std::wstring folder = HourFolderPath(root, camera, hour);
        if (!IsAccessible(folder)) {
            continue;
        }
        for (const Entry& entry : ListEntries(folder, kHourFolder).entries) {
            if (entry.kind != EntryKind::kRecord) {
                continue;
            }
            int64_t minute = ParseDecimal(entry.name.substr(10, 2));
            if (minute >= first && minute <= last) {
                RemoveRecordFile(entry.path);
            }
        }
        if (removeFolder) {
            RemoveStoreFolder(folder);  // only when nothing is left in it
        }
    }
    return true;
}

bool CSearchFunc::ListHourFiles(const std::wstring& root, uint32_t camera, int64_t hour, int mode,
                                std::set<std::wstring>& names) const {
    std::wstring folder = HourFolderPath(root, camera, hour);
    if (!IsAccessible(folder)) {
        return false;
    }
    for (const Entry& entry : ListEntries(folder, kHourFolder).entries) {
        if (entry.kind == EntryKind::kRecord && (mode != 2 || IsRecordFileName(entry.path, 2))) {
            names.insert(entry.name);
        }
    }
    return true;
}

std::set<std::wstring> CSearchFunc::ListLeftoverFiles(const std::wstring& root, uint32_t camera,
                                                      int64_t hour) const {
    std::set<std::wstring> names;
    for (const Entry& entry : ListEntries(HourFolderPath(root, camera, hour), kHourFolder).entries) {
        if (entry.kind == EntryKind::kOpenRecord && !IsFileMarkedOpen(entry.path)) {
            names.insert(entry.name);
        }
    }
    return names;
}

bool CSearchFunc::HoldsRecordFile(const std::wstring& folder) const {
    return HoldsFile(folder, FolderLevel(folder),
                     [](const std::wstring& path) { return IsRecordFileName(path, 1); });
}

bool CSearchFunc::FindEdgeTime(const std::wstring& root, uint32_t camera, bool newest,
                               int64_t& seconds) const {
    std::set<int64_t> days = ListFolders(root, camera, 0, kDayFolder);
    while (!days.empty()) {
        int64_t day = newest ? *days.rbegin() : *days.begin();
        std::set<int64_t> hours = ListFolders(root, camera, day, kHourFolder);
        while (!hours.empty()) {
            int64_t hour = newest ? *hours.rbegin() : *hours.begin();
            std::set<std::wstring> names;
            ListHourFiles(root, camera, hour, 1, names);
            if (!names.empty()) {
                const std::wstring& name = newest ? *names.rbegin() : *names.begin();
                seconds = static_cast<int64_t>(KeyToSeconds(name));
                return true;
            }
            // An hour without a closed record file is left over from an interrupted write. Removed
            // without force all the same: whatever it holds that the listing did not take for a
            // record (a name of another form, another hour's) keeps it and the day.
            RemoveFolder(root, camera, hour, kHourFolder, false);
            hours.erase(hour);
        }
        RemoveFolder(root, camera, day * 100, kDayFolder, false);
        days.erase(day);
    }
    return false;
}

bool CSearchFunc::GetFirstTime(const std::wstring& root, uint32_t camera, int64_t& seconds) const {
    return FindEdgeTime(root, camera, false, seconds);
}

bool CSearchFunc::GetLastTime(const std::wstring& root, uint32_t camera, int64_t& seconds) const {
    return FindEdgeTime(root, camera, true, seconds);
}

bool CSearchFunc::MakeFolders(const std::wstring& root, uint32_t camera, int64_t hour, int form) const {
    if (form < kCameraFolder || form > kHourFolder) {
        return true;
    }
    const std::wstring paths[3] = {CameraFolderPath(root, camera), DayFolderPath(root, camera, hour / 100),
                                   HourFolderPath(root, camera, hour)};
    bool made = true;
    for (int i = 0; i < form && made; ++i) {
        // A marker that an earlier version named after a camera named as this day is in its way.
        made = MakeStoreFolder(paths[i]) ||
               (i + 1 == kDayFolder && MoveEarlierMarker(root, camera) && MakeStoreFolder(paths[i]));
    }
    return made;
}

bool CSearchFunc::RemoveRecordFile(const std::wstring& path) const {
    if (IsFileMarkedOpen(path) || IsSparedOpenFile(path)) {
        return false;
    }
    const uint64_t size = GetFileSize(path);
    if (!RemoveStoreFile(path)) {
        return false;
    }
    std::wstring root;
    uint32_t camera = 0;
    if (ParseRecordPath(path, root, camera)) {
        CDiskManager::ReportFreed(root, camera, size);
    }
    return true;
}

bool CSearchFunc::RenameFile(const std::wstring& from, const std::wstring& to) const {
    return from == to || RenameStoreFile(from, to);
}

bool CSearchFunc::RemoveFolder(const std::wstring& root, uint32_t camera, int64_t hour, int form,
                               bool force) const {
    std::wstring folder;
    switch (form) {
        case kCameraFolder:
            folder = CameraFolderPath(root, camera);
            break;
        case kDayFolder:
            folder = DayFolderPath(root, camera, hour / 100);
            break;
        case kHourFolder:
            folder = HourFolderPath(root, camera, hour);
            break;
        default:
            return false;
    }
    if (!IsAccessible(folder)) {
        return false;
    }
    return RemoveDir(folder, force);
}

bool CSearchFunc::RemoveDir(const std::wstring& folder, bool force) const {
    return RemoveDir(folder, FolderLevel(folder), force);
}

bool CSearchFunc::RemoveDir(const std::wstring& folder, int level, bool force) const {
    if (level == 0) {
        return false;
    }
    // A linked store folder lists as nothing of the store's, and rmdir leaves a link.
    Listing listing = ListEntries(folder, level);
    if (listing.entries.empty()) {
        return !listing.others && RemoveStoreFolder(folder);
    }
    Trace("CSearchFunc::RemoveDir, to remove %s\n", NativePath(folder).c_str());
    if (!force && HoldsFile(folder, level, IsKeptFile)) {
        Trace("CSearchFunc::RemoveDir, not empty, remove, delete none\n");
        return false;
    }
    // Configuration files go last so an interrupted removal still describes its camera or day.
    std::vector<std::wstring> configs;
    if (level == kCameraFolder) {
        configs = {kCameraCfgName, kCameraDataCfgName, kCameraNameCfgName};
    } else if (level == kDayFolder) {
        configs = {kDayCfgName};
    }
    // An entry that is not the store's (a record set aside as unreadable among them) stays, and
    // with it the folder and its configuration.
    bool ok = !listing.others;
    for (const Entry& entry : listing.entries) {
        if (entry.kind == EntryKind::kFile &&
            std::find(configs.begin(), configs.end(), entry.name) != configs.end()) {
            continue;
        }
        bool removed = entry.kind == EntryKind::kFolder ? RemoveDir(entry.path, level + 1, force)
                                                        : RemoveRecordFile(entry.path);
        ok = ok && removed;
    }
    if (!ok) {
        return false;
    }
    for (const std::wstring& name : configs) {
        std::wstring path = folder + L"/" + name;
        if (IsAccessible(path)) {
            RemoveRecordFile(path);
        }
    }
    return RemoveStoreFolder(folder);
}

bool CSearchFunc::IsAccessible(const std::wstring& path) {
    struct stat info {};
    return StatStoreEntry(path, info);
}

uint64_t CSearchFunc::GetFileSize(const std::wstring& path) {
    struct stat info {};
    return StatStoreEntry(path, info) && S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : 0;
}

bool CSearchFunc::GetDiskSpace(const std::wstring& folder, uint64_t& freeMB, uint64_t& totalMB) {
    uint64_t freeBytes = 0;
    uint64_t totalBytes = 0;
    bool known = GetDiskBytes(folder, freeBytes, totalBytes);
    freeMB = freeBytes / 1048576u;
    totalMB = totalBytes / 1048576u;
    return known;
}

bool CSearchFunc::GetDiskBytes(const std::wstring& folder, uint64_t& freeBytes, uint64_t& totalBytes) {
    freeBytes = totalBytes = 0;
    DiskSpaceSource source;
    {
        std::lock_guard<std::mutex> guard(g_spaceLock);
        source = *g_spaceSource;
    }
    return source ? source(folder, freeBytes, totalBytes) : StatvfsSpace(folder, freeBytes, totalBytes);
}

}  // namespace Storvex
