#pragma once
// The small binary configuration files beside the record files: per camera its name history
// and space totals, per day the byte total and event mask of each recorded hour. Each file is
// written whole as a new file with "Z" as its first byte, replaced by the real tag last, which
// then takes the file's name: an interrupted write leaves the file as it was.
#include <cstdint>
#include <string>
#include <vector>

namespace Storvex {

constexpr const wchar_t* kCameraCfgName = L"dvr_xbrq.cfg";
constexpr const wchar_t* kCameraDataCfgName = L"dvr_xbrq.data.cfg";
constexpr const wchar_t* kCameraNameCfgName = L"dvr_xbrq.name.cfg";
constexpr const wchar_t* kDayCfgName = L"dvr_xbrq_d.cfg";

struct CameraName {
    std::string stamp;  // YYYYMMDDHHMM of the local time the name came into use
    std::string name;   // UTF-8, at most 39 bytes
};

class CCameraCfgParser {
public:
    CCameraCfgParser(const std::wstring& root, uint32_t camera);
    virtual ~CCameraCfgParser();
    CCameraCfgParser(const CCameraCfgParser&) = delete;
    CCameraCfgParser& operator=(const CCameraCfgParser&) = delete;

    bool IsValid() const { return namesValid_ && totalsValid_; }
    bool NamesValid() const { return namesValid_; }
    bool TotalsValid() const { return totalsValid_; }
    size_t NameCount() const { return names_.size(); }
    bool GetName(size_t index, std::string& stamp, std::string& name) const;
    void AddName(const std::string& stamp, const std::string& name);
    uint64_t TotalSize() const { return totalSize_; }
    uint32_t FileCount() const { return fileCount_; }
    void SetTotals(uint64_t totalSize, uint32_t fileCount);
    // Writes what changed; the destructor calls it too.
    void Save();

private:
    std::wstring FilePath(const wchar_t* name) const;
    void Load();

    bool namesValid_ = false;
    bool totalsValid_ = false;
    std::wstring root_;
    uint32_t camera_;
    uint64_t totalSize_ = 0;
    uint32_t fileCount_ = 0;
    bool namesChanged_ = false;
    bool totalsChanged_ = false;
    std::vector<CameraName> names_;
};

struct HourEntry {
    std::string key;  // YYYYMMDDHH as stored in the file's 12 bytes
    uint32_t total;
    uint8_t mask;
};

class CDayCfgParser {
public:
    CDayCfgParser() = default;
    explicit CDayCfgParser(const std::wstring& dayFolder) { SetPath(dayFolder); }
    virtual ~CDayCfgParser() { Save(); }
    CDayCfgParser(const CDayCfgParser&) = delete;
    CDayCfgParser& operator=(const CDayCfgParser&) = delete;

    void SetPath(const std::wstring& dayFolder);
    bool Find(const std::string& key, uint32_t& total, uint8_t& mask) const;
    void Set(const std::string& key, uint32_t total, uint8_t mask);
    // True when nothing remains unsaved.
    bool Save();
    bool IsValid() const { return fileValid_; }
    const std::vector<HourEntry>& Entries() const { return entries_; }

private:
    std::wstring folder_;
    std::vector<HourEntry> entries_;
    bool changed_ = false;
    uint64_t reserved_ = 0;
    bool fileValid_ = false;
};

// The running totals of the hour a record-file writer is in.
class CDumpHelperDayCfg {
public:
    void SetDay(uint32_t camera, const std::wstring& root, int64_t day);
    void LoadHour(int64_t hour);
    void AddFile(uint8_t mask, uint64_t size);

private:
    uint8_t mask_ = 0;
    uint32_t total_ = 0;
    int32_t hour_ = -1;
    CDayCfgParser parser_;
};

// Records a camera's name in its camera files and keeps an empty marker file named after it in
// the camera folder. Refuses an empty name and "Unknown".
bool UpdateCameraName(const std::wstring& root, uint32_t camera, const std::string& name);

// A camera name as one file name: "/", "\" and zero characters become "_"; empty for "." and "..".
std::wstring CameraFileName(const std::string& name);

// Added to a camera name that has the form of one of the store's own entries (a day, an hour, a
// minute, a configuration file) to name its marker file.
constexpr const wchar_t* kMarkerSuffix = L" (camera)";

// The marker file name of a camera name: its file name, with kMarkerSuffix where the store could
// take that name for one of its own entries; empty when none can be made.
std::wstring MarkerFileName(const std::string& name);
// The marker name an earlier version gave a camera name that has the form of a store entry, where a
// store may still hold it; empty where that is the present name or none was made.
std::wstring EarlierMarkerFileName(const std::string& name);
// An empty marker file of the camera's present name, named as an earlier version named it, takes
// its present name (or goes, where that is taken). True when it was moved.
bool MoveEarlierMarker(const std::wstring& root, uint32_t camera);

}  // namespace Storvex
