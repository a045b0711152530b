#include "app/dialogs/media/SMSSendCheck.h"

#include "platform/dynlib.h"
#include "platform/thread.h"

namespace {

using SMSInitFn = uint32_t (*)(uint32_t);
using SMSFinishFn = void (*)(uint32_t);
using SendShortMsgFn = int (*)(uint32_t, const char*);
using CheckRandNoFn = int (*)(uint32_t, const char*);

// One per process; touched only from the interface thread.
struct SMSLibrary {
    std::wstring file = L"libSMS.so";
    int uses = 0;
    HMODULE module = nullptr;
    SMSInitFn init = nullptr;
    SMSFinishFn finish = nullptr;
    SendShortMsgFn send = nullptr;
    CheckRandNoFn check = nullptr;
    bool usable = false;
};

SMSLibrary& Library() {
    static SMSLibrary library;
    return library;
}

void BindLibrary() {
    SMSLibrary& lib = Library();
    if (lib.uses++ > 0) {
        return;
    }
    lib.module = LoadLibraryW(lib.file.c_str());
    if (lib.module == nullptr) {
        return;
    }
    lib.init = zplat::ProcAddress<SMSInitFn>(lib.module, "SMSInit");
    lib.finish = zplat::ProcAddress<SMSFinishFn>(lib.module, "SMSFinish");
    lib.send = zplat::ProcAddress<SendShortMsgFn>(lib.module, "SendShortMsg");
    lib.check = zplat::ProcAddress<CheckRandNoFn>(lib.module, "CheckRandNo");
    lib.usable = lib.init && lib.finish && lib.send && lib.check;
}

void ReleaseLibrary() {
    SMSLibrary& lib = Library();
    if (lib.uses == 0 || --lib.uses > 0) {
        return;
    }
    lib.usable = false;
    lib.init = nullptr;
    lib.finish = nullptr;
    lib.send = nullptr;
    lib.check = nullptr;
    if (lib.module != nullptr) {
        FreeLibrary(lib.module);
        lib.module = nullptr;
    }
}

}  // namespace

void SetSMSLibraryFile(const std::wstring& file) {
    Library().file = file;
}

CSMSSendCheckImp::CSMSSendCheckImp(uint32_t value, const std::string& text) : text_(text) {
    InitializeCriticalSection(&lock_);
    SMSLibrary& lib = Library();
    if (value == 0) {
        result_ = SMS_RESULT_NO_VALUE;
        return;
    }
    if (text_.empty()) {
        result_ = SMS_RESULT_NO_TEXT;
        return;
    }
    if (!lib.usable) {
        result_ = SMS_RESULT_NO_LIBRARY;
        return;
    }
    session_ = lib.init(value);
    if (session_ == 0) {
        result_ = SMS_RESULT_NO_SESSION;
        return;
    }
    worker_ = CreateThread(nullptr, 0, &CSMSSendCheckImp::WorkerThread, this, CREATE_SUSPENDED, nullptr);
    if (worker_ == nullptr) {
        result_ = SMS_RESULT_NO_THREAD;
        return;
    }
    busy_ = true;
    ResumeThread(worker_);
}

CSMSSendCheckImp::~CSMSSendCheckImp() {
    if (worker_ != nullptr) {
        WaitForSingleObject(worker_, INFINITE);
        CloseHandle(worker_);
    }
    if (session_ != 0) {
        Library().finish(session_);
    }
    DeleteCriticalSection(&lock_);
}

DWORD CSMSSendCheckImp::WorkerThread(LPVOID self) {
    auto* request = static_cast<CSMSSendCheckImp*>(self);
    const int32_t result = Library().send(request->session_, request->text_.c_str());
    EnterCriticalSection(&request->lock_);
    request->busy_ = false;
    request->result_ = result;
    LeaveCriticalSection(&request->lock_);
    return 0;
}

bool CSMSSendCheckImp::IsBusy() {
    EnterCriticalSection(&lock_);
    const bool busy = busy_;
    LeaveCriticalSection(&lock_);
    return busy;
}

int32_t CSMSSendCheckImp::GetResult() {
    EnterCriticalSection(&lock_);
    const int32_t result = result_;
    LeaveCriticalSection(&lock_);
    return result;
}

bool CSMSSendCheckImp::CheckCode(const char* code) {
    EnterCriticalSection(&lock_);
    const bool sent = !busy_ && session_ != 0 && result_ == 0;
    // The library answers in its low byte only.
    const bool accepted = sent && code != nullptr && (Library().check(session_, code) & 0xFF) != 0;
    LeaveCriticalSection(&lock_);
    return accepted;
}

CSMSSendCheck::CSMSSendCheck(uint32_t value, const char* text) : value_(value), text_(text ? text : "") {
    BindLibrary();
}

CSMSSendCheck::~CSMSSendCheck() {
    requests_.clear();
    ReleaseLibrary();
}

void CSMSSendCheck::Send() {
    requests_.push_back(std::make_unique<CSMSSendCheckImp>(value_, text_));
}

int CSMSSendCheck::IsAnySending() {
    if (requests_.empty()) {
        return -1;
    }
    for (const auto& request : requests_) {
        if (request->IsBusy()) {
            return 1;
        }
    }
    return 0;
}

int CSMSSendCheck::IsLastSending() {
    return requests_.empty() ? -1 : (requests_.back()->IsBusy() ? 1 : 0);
}

int CSMSSendCheck::GetLastResult() {
    return requests_.empty() ? -1 : requests_.back()->GetResult();
}

bool CSMSSendCheck::CheckCode(const char* code) {
    for (const auto& request : requests_) {
        if (request->CheckCode(code)) {
            return true;
        }
    }
    return false;
}
