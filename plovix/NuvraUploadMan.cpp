/*
 * Runs snapshot uploads through a plug-in library that is loaded once per process and counted by
 * the managers using it. StartUpload takes its manager's one reference on the first call, queues a
 * job and starts its thread. Run calls the plug-in on that thread, then sets done for
 * CollectFinishedUploads and finished for the destructor. CollectFinishedUploads joins the
 * finished threads and fires the event for the successful ones. The binding's lock covers the
 * module, the function and the count.
 */
#include "plovix/NuvraUploadMan.h"

#include <cwchar>
#include <mutex>
#include <system_error>

#include "platform/dynlib.h"
#include "plovix/ManFactory.h"
#include "plovix/Plovix.h"

namespace plovix {

namespace {

using UploadFunction = int (*)(const wchar_t* path, const wchar_t* text, wchar_t* answer, int* size);

// The plug-in, shared by every control of the process.
struct Binding {
    std::mutex lock;
    HMODULE module = nullptr;
    UploadFunction upload = nullptr;
    int count = 0;
};

Binding& Plugin() {
    // Built on the first call; a local static is initialised once even when several threads ask
    // together.
    static Binding binding;
    return binding;
}

// The reference count afterwards; 0 when the plug-in is not available.
int AcquirePlugin() {
    Binding& binding = Plugin();
    std::lock_guard<std::mutex> guard(binding.lock);
    // Only the step from 0 to 1 loads. A library without the function is freed at once and the
    // count returns to 0 below, so a later call tries again.
    if (binding.count++ == 0 && !binding.module) {
        binding.module = LoadLibraryW(kUploadLibrary);
        if (binding.module) {
            binding.upload = zplat::ProcAddress<UploadFunction>(binding.module, kUploadFunction);
            if (!binding.upload) {
                FreeLibrary(binding.module);
                binding.module = nullptr;
            }
        }
    }
    if (!binding.module) {
        binding.count = 0;
    }
    return binding.count;
}

void ReleasePlugin() {
    Binding& binding = Plugin();
    std::lock_guard<std::mutex> guard(binding.lock);
    if (--binding.count <= 0 && binding.module) {
        FreeLibrary(binding.module);
        binding.module = nullptr;
        binding.upload = nullptr;
    }
}

UploadFunction UploadCall() {
    Binding& binding = Plugin();
    std::lock_guard<std::mutex> guard(binding.lock);
    return binding.upload;
}

}  // namespace

CNuvraUploadMan::~CNuvraUploadMan() {
    // One deadline serves the whole loop: with three stuck uploads closing takes about 2 seconds,
    // not 6.
    const auto deadline = std::chrono::steady_clock::now() + kUploadCloseWait;
    bool abandoned = false;
    for (auto& job : jobs_) {
        std::unique_lock<std::mutex> guard(job->lock);
        if (job->returned.wait_until(guard, deadline, [&job] { return job->finished; })) {
            guard.unlock();
            job->thread.join();
        } else {
            guard.unlock();
            job->thread.detach();
            abandoned = true;
        }
    }
    jobs_.clear();
    // The plug-in cannot be unloaded under a call that still runs.
    if (bound_ && !abandoned) {
        ReleasePlugin();
    }
}

void CNuvraUploadMan::Run(const std::shared_ptr<Job>& job) {
    // This manager holds a reference, so the function stays loaded while the call runs.
    std::wstring answer(kUploadAnswerSize, L'\0');
    int size = kUploadAnswerSize;
    const UploadFunction upload = UploadCall();
    const int result = upload ? upload(job->path.c_str(), job->text.c_str(), answer.data(), &size) : -1;
    // The plug-in's text ends at its first NUL, and never past the buffer.
    answer.resize(wcsnlen(answer.data(), kUploadAnswerSize));
    job->answer = std::move(answer);
    job->succeeded = upload && result == 0;
    // The exchange publishes answer and succeeded, written just before, to the collecting thread,
    // which exchanges done back to 0.
    job->done.exchange(1);
    std::lock_guard<std::mutex> guard(job->lock);
    job->finished = true;
    job->returned.notify_all();
}

bool CNuvraUploadMan::StartUpload(uint32_t camera, int32_t type, const std::wstring& path,
                                  const std::wstring& text) {
    if (!bound_) {
        if (AcquirePlugin() < 1) {
            return false;
        }
        bound_ = true;
    }
    auto job = std::make_shared<Job>();
    job->camera = camera;
    job->type = type;
    job->path = path;
    job->text = text;
    // The job is listed before its thread starts. If no thread starts, that same entry is the last
    // one and is taken off again.
    jobs_.push_back(job);
    try {
        job->thread = std::thread(&CNuvraUploadMan::Run, job);
    } catch (const std::system_error&) {
        jobs_.pop_back();
        return false;
    }
    return true;
}

void CNuvraUploadMan::CollectFinishedUploads() {
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        Job& job = **it;
        if (job.done.exchange(0) == 0) {
            ++it;
            continue;
        }
        // done is set shortly before Run ends, so this join is brief; a thread must be joined
        // before its job is destroyed.
        job.thread.join();
        if (job.succeeded) {
            control_.Events().Fire_EventCameraSnapshot3(static_cast<LONG>(job.camera), job.type,
                                                        job.answer.c_str());
        }
        it = jobs_.erase(it);
    }
}

INuvraUploadMan* CreateNuvraUploadMan(CPlovix& control) {
    return NewMan<CNuvraUploadMan>(control);
}

int ReleaseNuvraUploadMan(INuvraUploadMan* man) {
    return DeleteMan<CNuvraUploadMan>(man);
}

}  // namespace plovix
