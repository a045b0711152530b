#pragma once
// Snapshot uploads through the outside upload plug-in, one thread per upload so the page's thread
// never waits for the network; finished uploads are collected on the page's thread and reported.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace plovix {

class CPlovix;

// The plug-in in the program folder and its upload function.
constexpr wchar_t kUploadLibrary[] = L"libNuvraSnapshotUpload.so";
constexpr char kUploadFunction[] = "Nuvra_Snapshot_UploadW";
// The plug-in's answer buffer, in characters.
constexpr int kUploadAnswerSize = 4096;
// How long closing the control waits for running uploads: the page's thread must not hang on a
// plug-in that never returns.
constexpr std::chrono::milliseconds kUploadCloseWait{2000};

class INuvraUploadMan {
public:
    // False when the plug-in is not there or no thread could be started.
    virtual bool StartUpload(uint32_t camera, int32_t type, const std::wstring& path,
                             const std::wstring& text) = 0;
    // Reports the finished successful uploads in start order and forgets every finished one.
    virtual void CollectFinishedUploads() = 0;
    virtual ~INuvraUploadMan() = default;
};

class CNuvraUploadMan final : public INuvraUploadMan {
public:
    explicit CNuvraUploadMan(CPlovix& control) : control_(control) {}
    // Waits up to kUploadCloseWait for the running uploads. An upload still running then is left
    // to finish on its own, and the plug-in stays loaded under it.
    ~CNuvraUploadMan() override;
    CNuvraUploadMan(const CNuvraUploadMan&) = delete;
    CNuvraUploadMan& operator=(const CNuvraUploadMan&) = delete;

    bool StartUpload(uint32_t camera, int32_t type, const std::wstring& path,
                     const std::wstring& text) override;
    void CollectFinishedUploads() override;
    // Uploads started and not yet collected.
    size_t PendingUploads() const { return jobs_.size(); }

private:
    struct Job {
        uint32_t camera = 0;
        int32_t type = 0;
        std::wstring path;
        std::wstring text;
        std::wstring answer;
        bool succeeded = false;
        std::atomic<int> done{0};
        std::thread thread;
        // Set once the call has returned; what closing waits for.
        std::mutex lock;
        std::condition_variable returned;
        bool finished = false;
    };
    // The job is shared with its thread, which may outlive this manager.
    static void Run(const std::shared_ptr<Job>& job);

    CPlovix& control_;
    std::list<std::shared_ptr<Job>> jobs_;
    bool bound_ = false;
};

INuvraUploadMan* CreateNuvraUploadMan(CPlovix& control);
int ReleaseNuvraUploadMan(INuvraUploadMan* man);

}  // namespace plovix
