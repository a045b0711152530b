#pragma once
// AVI conversion: the recordings of several cameras over a time range become AVI files in a
// destination folder, one series per camera, written by a thread of each started conversion.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "mediakit/IZelkAVIEX.h"
#include "storage/graber.h"
#include "storage/storvex.h"
#include "storage/task.h"

namespace Storvex {

// States of a conversion, front and worker side alike.
enum : int32_t { kConvertRunning = 23, kConvertStopped = 24, kConvertPaused = 25 };

class CAVIConverter : public IAVIConverter, public CTask {
public:
    explicit CAVIConverter(IAVIConverterSink* sink) : sink_(sink) {}
    ~CAVIConverter() override;

    bool Start(const QSTTimeRange* range) override;
    bool Stop() override;
    bool Pause() override;
    bool Resume() override;
    void OnTaskResult(const ResultRecord& record) override;

private:
    bool Post(int32_t code);

    IAVIConverterSink* sink_;
    int32_t state_ = kConvertStopped;
    QSTTimeRange range_{};
};

// Settings of a conversion that every camera shares.
struct ConvertSettings {
    std::wstring destination;
    uint8_t standard = 0;
    int32_t splitMinutes = -1;  // below 0: no limit given
    int32_t maxSizeMB = -1;     // below 0: no limit given
};

// One camera's conversion: its reader and the AVI file being written.
class CConverter : public IZelkAVISink {
public:
    CConverter(const std::vector<std::wstring>* roots, const ConvertSettings* settings, uint32_t camera,
               const std::wstring& name);
    virtual ~CConverter();
    CConverter(const CConverter&) = delete;
    CConverter& operator=(const CConverter&) = delete;

    bool Open(const QSTTimeRange& range);
    // One packet: false on a failure (see Error); `length` 0 when the range is done, -1 when a
    // minute could not be read and was passed over (see Unread).
    bool ConvertNext(uint8_t* buffer, uint32_t capacity, int32_t& length, StorTime& time, bool& newFile);
    void ReleaseAVI();
    // Why Open or ConvertNext failed, as the sink is told.
    int32_t Error() const { return error_; }
    // The reader's code for the last minute passed over unread; 0 when none was.
    int32_t Unread() const { return unread_; }

    void OnAVISplit() override;
    void OnAVIReserved() override {}

private:
    bool Feed(const uint8_t* packet, uint32_t length, StorTime time);
    // 0, or why no file was begun.
    int32_t OpenAVI(int64_t seconds, int codec);

    const std::vector<std::wstring>* roots_;
    const ConvertSettings* settings_;
    uint32_t camera_;
    std::wstring name_;
    std::unique_ptr<CGraber> reader_;
    int32_t error_ = 0;
    int32_t unread_ = 0;
    int files_ = 0;           // AVI files begun since Open
    int32_t nextMinute_ = 0;  // the first second after the range's last minute
    IZelkAVIEX* avi_ = nullptr;
};

class CAVIConverterProc : public CTaskProc {
public:
    // cameras: (id, UTF-8 name or empty) as the caller listed them. No roots: the disk manager's.
    CAVIConverterProc(const std::vector<std::wstring>& roots,
                      const std::vector<std::pair<uint32_t, std::string>>& cameras, ConvertSettings settings);
    ~CAVIConverterProc() override;

    void OnMessage(std::unique_ptr<TaskMessage> message) override;
    int32_t State() const { return state_.load(); }
    size_t CameraCount() const { return converters_.size(); }

private:
    void SetState(int32_t state);
    void StopThread();
    void Run();
    void PostProgress(int32_t percent);

    std::vector<std::wstring> roots_;
    ConvertSettings settings_;
    std::map<uint32_t, std::unique_ptr<CConverter>> converters_;
    std::atomic<int32_t> state_{kConvertStopped};
    QSTTimeRange range_{};
    std::thread thread_;
    std::mutex stateLock_;
    std::condition_variable stateChanged_;
    std::unique_ptr<uint8_t[]> buffer_;
};

}  // namespace Storvex
