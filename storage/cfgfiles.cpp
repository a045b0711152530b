/*
 * Keeps the small tagged files stored beside the recordings: names and totals of a camera, and
 * hour entries of a day. A file is loaded whole and parsed through a bounds-checked Reader; to
 * save, a Writer builds the complete image in memory and Commit puts it in place of the old file.
 * The parsers in between hold the values and mark them changed, and their Save methods write only
 * when something is marked. Camera values are stored twice, in a file of their own and in a
 * combined one, so that loading can fall back from one to the other. A camera's latest name also
 * appears as an empty marker file in its folder.
 */
#include "storage/cfgfiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/TextConv.h"
#include "platform/clock.h"
#include "storage/searchfunc.h"
#include "storage/storeaccess.h"

namespace Storvex {

namespace {

// The most a file of each kind can hold: every name entry as a loader reads it (stamp, length byte,
// at most 64 name bytes) under a 16-bit count, and every hour entry alike. What lies beyond is
// never read.
constexpr size_t kNameEntryMax = 12 + 1 + 64;
// The 17 bytes are the tag and 8 bytes of the total size, the tag and 4 bytes of the file count,
// and the tag and 2-byte count of the names: 9 + 5 + 3.
constexpr size_t kCameraFileMax = 17 + 65535 * kNameEntryMax;
// An hour entry takes 17 bytes: a 12-byte key, a 4-byte total and a 1-byte mask.
constexpr size_t kDayFileMax = 12 + 65535 * 17;

// A cursor over a loaded file; every read is checked against the bytes left.
class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    bool More() const { return pos_ < bytes_.size(); }
    bool Take(void* dest, size_t n) {
        // pos_ never passes the end, so the subtraction cannot wrap, whereas pos_ + n could for a
        // huge n. A refused read moves nothing.
        if (n > bytes_.size() - pos_) {
            return false;
        }
        std::memcpy(dest, bytes_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    template <typename T>
    bool TakeLE(T& value) {
        uint8_t raw[sizeof(T)];
        if (!Take(raw, sizeof raw)) {
            return false;
        }
        value = 0;
        // Put together byte by byte, lowest first, so the result does not depend on the machine's
        // byte order: 0x34 0x12 gives 0x1234. The value is left untouched when too few bytes
        // remain.
        for (size_t i = 0; i < sizeof(T); ++i) {
            value |= static_cast<T>(static_cast<T>(raw[i]) << (8 * i));
        }
        return true;
    }

private:
    // Only a reference: the loaded bytes must outlive the Reader.
    const std::vector<uint8_t>& bytes_;
    size_t pos_ = 0;
};

// Collects a file image in memory. The first byte written has to be a section tag, because Commit
// holds back that byte until the rest is on file.
class Writer {
public:
    void Bytes(const void* data, size_t n) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        out_.insert(out_.end(), p, p + n);
    }
    void Byte(uint8_t v) { out_.push_back(v); }
    template <typename T>
    void LE(T value) {
        for (size_t i = 0; i < sizeof(T); ++i) {
            out_.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    }
    // Writes the image with "Z" in place of its first byte, then the real tag once the rest is
    // written, into a new file that then takes the file's name: a link the name had keeps its
    // content, and an interrupted write leaves the file as it was.
    bool Commit(const std::wstring& path) const {
        // The disk manager saves totals on the caller's thread while writers save names on the
        // worker: one file is never written by both at once.
        static std::mutex commitLock;
        std::lock_guard<std::mutex> guard(commitLock);
        return ReplaceStoreFile(
            path,
            [this](int fd) {
                // 'Z' is no tag the loaders know, so a file still carrying it is read as having no
                // content. Counting on out_.size() - 1 requires an image that is not empty.
                const uint8_t placeholder = 'Z';
                const ssize_t rest = static_cast<ssize_t>(out_.size() - 1);
                return ::pwrite(fd, &placeholder, 1, 0) == 1 &&
                       ::pwrite(fd, out_.data() + 1, out_.size() - 1, 1) == rest &&
                       ::pwrite(fd, out_.data(), 1, 0) == 1;
            },
            false);
    }

private:
    std::vector<uint8_t> out_;
};

std::string CutName(const char* raw, size_t length) {
    size_t n = strnlen(raw, length);
    // Names are held to 39 bytes, so that with the zero byte they take at most 40 in a file. The
    // search for the zero stops at the given length, since the raw field may lack one.
    return std::string(raw, n < 39 ? n : 39);
}

// Name entries: 12-byte time stamp, length byte, name with its zero byte. False when the file
// ended inside an entry.
bool ReadNames(Reader& in, std::vector<CameraName>& out) {
    uint16_t count = 0;
    if (!in.TakeLE(count)) {
        return false;
    }
    for (uint16_t i = 0; i < count; ++i) {
        char stamp[12];
        uint8_t length = 0;
        char name[64] = {};
        if (!in.Take(stamp, sizeof stamp) || !in.TakeLE(length)) {
            return false;
        }
        // The length byte can say up to 255 but the array holds 64, so no more than that is taken.
        // The array starts zeroed, which ends shorter names.
        if (!in.Take(name, length > 64 ? 64 : length)) {
            return false;
        }
        CameraName entry{std::string(stamp, strnlen(stamp, 12)), CutName(name, sizeof name)};
        // An empty name or "Unknown" carries no information and is left out, but its bytes have
        // been consumed, so the next entry is read from the right place.
        if (!entry.name.empty() && entry.name != "Unknown") {
            out.push_back(entry);
        }
    }
    return true;
}

// Relies on names of at most 39 bytes, as CutName and AddName leave them; the length byte counts
// the closing zero too, so "Gate" is stored with length 5. A 12-character stamp fills its field
// without a zero, which is why ReadNames measures it with a limit.
void WriteNames(Writer& out, const std::vector<CameraName>& names) {
    out.LE(static_cast<uint16_t>(names.size()));
    for (const CameraName& entry : names) {
        char stamp[12] = {};
        std::memcpy(stamp, entry.stamp.data(), entry.stamp.size() < 12 ? entry.stamp.size() : 12);
        out.Bytes(stamp, sizeof stamp);
        out.Byte(static_cast<uint8_t>(entry.name.size() + 1));
        out.Bytes(entry.name.c_str(), entry.name.size() + 1);
    }
}

// What one file yielded. The flags tell a value that was read from one that is merely still 0, and
// names may hold the entries ahead of a break even when namesComplete is false.
struct CameraFileContent {
    bool hasTotal = false;
    bool hasCount = false;
    uint64_t total = 0;
    uint32_t count = 0;
    bool namesComplete = false;
    std::vector<CameraName> names;
};

// Sections are read in whatever order they come. Reading ends at an unknown tag, a kind the caller
// did not allow or a section cut short, because sections carry no length to skip by; what was read
// before that point is kept.
CameraFileContent ReadCameraFile(const std::wstring& path, bool totalsAllowed, bool namesAllowed) {
    CameraFileContent content;
    std::vector<uint8_t> bytes = ReadStoreFile(path, kCameraFileMax);
    Reader in(bytes);
    while (in.More()) {
        uint8_t tag = 0;
        in.TakeLE(tag);
        if (tag == 'L' && totalsAllowed) {
            if (!in.TakeLE(content.total)) {
                break;
            }
            content.hasTotal = true;
        } else if (tag == 'T' && totalsAllowed) {
            if (!in.TakeLE(content.count)) {
                break;
            }
            content.hasCount = true;
        } else if (tag == 'N' && namesAllowed) {
            content.namesComplete = ReadNames(in, content.names);
            if (!content.namesComplete) {
                break;
            }
        } else {
            break;
        }
    }
    return content;
}

bool IsRegularEmptyFile(const std::wstring& path) {
    struct stat info {};
    return StatStoreEntry(path, info) && S_ISREG(info.st_mode) && info.st_size == 0;
}

// Year, month, day, hour and minute make 4 + 2 + 2 + 2 + 2 = 12 characters, exactly the stamp
// field of a name entry. Zero padding keeps the width: 7:05 ends in "0705".
std::string LocalMinuteStamp() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute);
    return stamp;
}

}  // namespace

// An object with an empty root touches no file: nothing is loaded here, and Save returns at once.
CCameraCfgParser::CCameraCfgParser(const std::wstring& root, uint32_t camera) : root_(root), camera_(camera) {
    if (!root_.empty()) {
        Load();
    }
}

// Changes that are still marked are written when the object goes out of scope; UpdateCameraName
// depends on this.
CCameraCfgParser::~CCameraCfgParser() {
    Save();
}

std::wstring CCameraCfgParser::FilePath(const wchar_t* name) const {
    return CameraFolderPath(root_, camera_) + L"/" + name;
}

void CCameraCfgParser::Load() {
    CameraFileContent data = ReadCameraFile(FilePath(kCameraDataCfgName), true, false);
    CameraFileContent named = ReadCameraFile(FilePath(kCameraNameCfgName), false, true);
    CameraFileContent combined = ReadCameraFile(FilePath(kCameraCfgName), true, true);

    // Size and count are taken as a pair from one file, so a total from one never meets a count
    // from the other.
    if (data.hasTotal && data.hasCount) {
        totalSize_ = data.total;
        fileCount_ = data.count;
        totalsValid_ = true;
    } else if (combined.hasTotal && combined.hasCount) {
        totalSize_ = combined.total;
        fileCount_ = combined.count;
        totalsValid_ = true;
    }
    // A complete list wins over a broken one, and among equals the names' own file wins over the
    // combined one. If its own file breaks off after 3 names but the combined list is complete,
    // the combined list is used.
    if (named.namesComplete && !named.names.empty()) {
        names_ = named.names;
    } else if (combined.namesComplete && !combined.names.empty()) {
        names_ = combined.names;
    } else if (!named.names.empty()) {
        names_ = named.names;
    } else {
        names_ = combined.names;
    }
    namesValid_ = !names_.empty();
}

bool CCameraCfgParser::GetName(size_t index, std::string& stamp, std::string& name) const {
    if (index >= names_.size()) {
        return false;
    }
    stamp = names_[index].stamp;
    name = names_[index].name;
    return true;
}

// The name is compared with the latest entry alone: after A and B, adding A again makes a third
// entry, so the list stays a history. The cuts keep stamp and name within the sizes WriteNames
// relies on.
void CCameraCfgParser::AddName(const std::string& stamp, const std::string& name) {
    if (!names_.empty() && names_.back().name == name) {
        return;
    }
    names_.push_back({stamp.substr(0, 12), name.substr(0, 39)});
    namesValid_ = true;
    namesChanged_ = true;
}

void CCameraCfgParser::SetTotals(uint64_t totalSize, uint32_t fileCount) {
    totalSize_ = totalSize;
    fileCount_ = fileCount;
    totalsValid_ = true;
    totalsChanged_ = true;
}

// The separate files are written only for the kind of value that changed, the combined file
// whenever anything did. If only the totals changed, the names' own file is left alone.
void CCameraCfgParser::Save() {
    if (root_.empty() || (!namesChanged_ && !totalsChanged_)) {
        return;
    }
    bool nameFile = true;
    bool dataFile = true;
    if (namesChanged_) {
        Writer out;
        out.Byte('N');
        WriteNames(out, names_);
        nameFile = out.Commit(FilePath(kCameraNameCfgName));
    }
    if (totalsChanged_) {
        Writer out;
        out.Byte('L');
        out.LE(totalSize_);
        out.Byte('T');
        out.LE(fileCount_);
        dataFile = out.Commit(FilePath(kCameraDataCfgName));
    }
    Writer out;
    out.Byte('L');
    out.LE(totalSize_);
    out.Byte('T');
    out.LE(fileCount_);
    out.Byte('N');
    WriteNames(out, names_);
    bool combinedFile = out.Commit(FilePath(kCameraCfgName));
    // A mark is cleared only when both copies are written. After a failure it stays, and the next
    // Save, at the latest the destructor's, tries again.
    if (nameFile && combinedFile) {
        namesChanged_ = false;
    }
    if (dataFile && combinedFile) {
        totalsChanged_ = false;
    }
}

void CDayCfgParser::SetPath(const std::wstring& dayFolder) {
    // Has to come before folder_ changes, since Save writes the pending entries to the folder that
    // folder_ names.
    Save();
    folder_ = dayFolder;
    entries_.clear();
    changed_ = false;
    reserved_ = 0;
    fileValid_ = false;
    if (folder_.empty()) {
        return;
    }
    std::vector<uint8_t> bytes = ReadStoreFile(folder_ + L"/" + kDayCfgName, kDayFileMax);
    Reader in(bytes);
    std::vector<HourEntry> read;
    while (in.More()) {
        uint8_t tag = 0;
        in.TakeLE(tag);
        if (tag == 'L') {
            if (!in.TakeLE(reserved_)) {
                break;
            }
            fileValid_ = true;
        } else if (tag == 'N') {
            uint16_t count = 0;
            if (!in.TakeLE(count)) {
                break;
            }
            bool complete = true;
            // Entries read whole before the file breaks off are kept: a count of 24 with bytes for
            // 10 gives 10.
            for (uint16_t i = 0; i < count && complete; ++i) {
                char key[12];
                HourEntry entry{};
                complete = in.Take(key, sizeof key) && in.TakeLE(entry.total) && in.TakeLE(entry.mask);
                if (complete) {
                    entry.key.assign(key, strnlen(key, sizeof key));
                    read.push_back(entry);
                }
            }
            if (!complete) {
                break;
            }
        } else {
            break;
        }
    }
    // Entries count only if the 'L' section was read as well. They wait in a separate list until
    // then, so the order of the two sections does not matter.
    if (fileValid_) {
        entries_ = std::move(read);
    }
}

// total and mask are left as they were when the key is absent, so callers must set them
// beforehand, as LoadHour does.
bool CDayCfgParser::Find(const std::string& key, uint32_t& total, uint8_t& mask) const {
    for (const HourEntry& entry : entries_) {
        if (entry.key == key) {
            total = entry.total;
            mask = entry.mask;
            return true;
        }
    }
    return false;
}

// Replaces the values of a known key rather than adding to them; the summing is done in AddFile. A
// new key goes to the end, so entries keep the order in which they first came.
void CDayCfgParser::Set(const std::string& key, uint32_t total, uint8_t mask) {
    changed_ = true;
    for (HourEntry& entry : entries_) {
        if (entry.key == key) {
            entry.total = total;
            entry.mask = mask;
            return;
        }
    }
    entries_.push_back({key.substr(0, 12), total, mask});
}

bool CDayCfgParser::Save() {
    if (!changed_ || folder_.empty()) {
        // True when there was nothing to write, false when there are changes but no folder to hold
        // them.
        return !changed_;
    }
    Writer out;
    out.Byte('L');
    out.LE(reserved_);
    out.Byte('N');
    out.LE(static_cast<uint16_t>(entries_.size()));
    for (const HourEntry& entry : entries_) {
        char key[12] = {};
        // Keys are at most 12 bytes long, cut by Set or measured on loading, so this copy stays
        // inside the field.
        std::memcpy(key, entry.key.data(), entry.key.size());
        out.Bytes(key, sizeof key);
        out.LE(entry.total);
        out.Byte(entry.mask);
    }
    if (out.Commit(folder_ + L"/" + kDayCfgName)) {
        changed_ = false;
        fileValid_ = true;
    }
    return !changed_;
}

void CDumpHelperDayCfg::SetDay(uint32_t camera, const std::wstring& root, int64_t day) {
    parser_.SetPath(DayFolderPath(root, camera, day));
}

// Starts from zero and then takes up what the day's file already holds for this hour, so files
// added later continue its sums. SetDay must have chosen the day first.
void CDumpHelperDayCfg::LoadHour(int64_t hour) {
    hour_ = static_cast<int32_t>(hour);
    total_ = 0;
    mask_ = 0;
    parser_.Find(std::to_string(hour), total_, mask_);
}

// Adds a file to the current hour and saves at once. With a total of 100 and mask 1, adding size
// 50 and mask 2 leaves 150 and 3. An hour with neither size nor mask gets no entry.
void CDumpHelperDayCfg::AddFile(uint8_t mask, uint64_t size) {
    total_ += static_cast<uint32_t>(size);
    mask_ |= mask;
    if (total_ != 0 || mask_ != 0) {
        parser_.Set(std::to_string(hour_), total_, mask_);
        parser_.Save();
    }
}

// Makes a camera name usable as a single path component: "a/b" becomes "a_b", and a zero
// character, which would cut the path short, is replaced too. "." and ".." name folders, so they
// give an empty result, which callers must take as no usable name.
std::wstring CameraFileName(const std::string& name) {
    std::wstring file = Utf8ToWide(name);
    for (wchar_t& c : file) {
        if (c == L'/' || c == L'\\' || c == 0) {
            c = L'_';
        }
    }
    return file == L"." || file == L".." ? std::wstring() : file;
}

// A name that IsStoreName recognises gets kMarkerSuffix, so the marker is not mistaken for one of
// the store's own entries.
std::wstring MarkerFileName(const std::string& name) {
    const std::wstring marker = CameraFileName(name);
    return marker.empty() || !CSearchFunc::IsStoreName(marker) ? marker : marker + kMarkerSuffix;
}

// The camera's name without the suffix, if a marker may stand under it. The result is empty when
// MarkerFileName adds nothing, as there is then no second name to look for.
std::wstring EarlierMarkerFileName(const std::string& name) {
    const std::wstring earlier = CameraFileName(name);
    // Earlier versions made no marker named as a configuration file; one named as a camera folder
    // is never taken for a marker, since a path through it would be split there.
    const bool made = earlier != MarkerFileName(name) && earlier != kCameraCfgName &&
                      earlier != kCameraDataCfgName && earlier != kCameraNameCfgName &&
                      !CSearchFunc::IsStoreFolder(kCameraFolder, earlier);
    return made ? earlier : std::wstring();
}

bool MoveEarlierMarker(const std::wstring& root, uint32_t camera) {
    CCameraCfgParser config(root, camera);
    std::string stamp;
    std::string name;
    // With no names the index wraps to a huge value, which GetName refuses, so an empty list ends
    // here.
    if (!config.GetName(config.NameCount() - 1, stamp, name)) {
        return false;
    }
    const std::wstring folder = CameraFolderPath(root, camera) + L"/";
    const std::wstring earlier = EarlierMarkerFileName(name);
    if (earlier.empty() || !IsRegularEmptyFile(folder + earlier)) {
        return false;
    }
    // If the rename fails, the marker under the plain name is removed instead; either outcome
    // counts as success, as no such marker is left.
    return RenameStoreFile(folder + earlier, folder + MarkerFileName(name)) ||
           CSearchFunc::GetInstance()->RemoveRecordFile(folder + earlier);
}

// Records a new camera name and swaps the marker file. The name itself reaches the disk when
// parser is destroyed on return, by which time MakeFolders has run for a name that has a marker.
bool UpdateCameraName(const std::wstring& root, uint32_t camera, const std::string& name) {
    if (name.empty() || name == "Unknown") {
        return false;
    }
    std::string stamp = LocalMinuteStamp();
    CCameraCfgParser parser(root, camera);
    std::wstring folder = CameraFolderPath(root, camera) + L"/";
    std::string lastName;
    std::string lastStamp;
    if (parser.NameCount() > 0 && parser.GetName(parser.NameCount() - 1, lastStamp, lastName)) {
        // A repeated name is a success without any change: the stamp of its first use stays and
        // the marker is not touched.
        if (lastName == name) {
            return true;
        }
        // Only an empty regular marker file of the camera folder itself is ever removed.
        for (const std::wstring& oldMarker : {MarkerFileName(lastName), EarlierMarkerFileName(lastName)}) {
            // Both possible marker names of the previous camera name are tried. The empty regular
            // file test protects a file with content that has the same name.
            if (!oldMarker.empty() && IsRegularEmptyFile(folder + oldMarker)) {
                CSearchFunc::GetInstance()->RemoveRecordFile(folder + oldMarker);
            }
        }
    }
    parser.AddName(stamp, name);
    std::wstring marker = MarkerFileName(name);
    if (!marker.empty()) {
        // Never truncate: a marker must not wipe a file that happens to carry the same name.
        CSearchFunc::GetInstance()->MakeFolders(root, camera, 0, kCameraFolder);
        const int fd = OpenStoreFile(folder + marker, StoreOpen::kCreate);
        if (fd >= 0) {
            ::close(fd);
        }
    }
    return true;
}

}  // namespace Storvex
