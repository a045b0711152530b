/*
 * Sends verification texts through a library bound at run time and checks the codes users type
 * back. CSMSSendCheck holds one use of the library for its whole life, and each Send adds a
 * request that opens a session and starts a worker. Request and worker share a State whose lock
 * guards busy, result and abandoned. Those flags also settle which of the two ends the session, so
 * that it is ended once.
 */
#include "app/dialogs/media/SMSSendCheck.h"

#include "platform/dynlib.h"
#include "platform/thread.h"

namespace {

// How long closing waits for a send before leaving it to finish alone.
constexpr DWORD kSendWaitMs = 2000;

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
    // The use is counted even when loading fails, so later holders do not retry: the file is
    // loaded again only after the count has dropped back to 0.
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
    // All four functions must be found. A library lacking one stays loaded but unusable until
    // ReleaseLibrary frees it.
    lib.usable = lib.init && lib.finish && lib.send && lib.check;
}

// A send that outlives its request keeps the library loaded for the rest of the process.
void KeepLibrary() {
    ++Library().uses;
}

void ReleaseLibrary() {
    SMSLibrary& lib = Library();
    // The zero test keeps the count from going negative. With two holders the first release goes
    // from 2 to 1 and leaves the library loaded.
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

CSMSSendCheckImp::State::State() {
    InitializeCriticalSection(&lock);
}

CSMSSendCheckImp::State::~State() {
    DeleteCriticalSection(&lock);
}

CSMSSendCheckImp::CSMSSendCheckImp(uint32_t value, const std::string& text)
    : state_(std::make_shared<State>()) {
    State& state = *state_;
    state.text = text;
    SMSLibrary& lib = Library();
    // The first failing test sets the result: a zero value with an empty text gives 0x10000, not
    // 0x20000. After any of these returns worker_ is null and busy false, so the object can still
    // be queried and destroyed.
    if (value == 0) {
        state.result = SMS_RESULT_NO_VALUE;
        return;
    }
    if (state.text.empty()) {
        state.result = SMS_RESULT_NO_TEXT;
        return;
    }
    if (!lib.usable) {
        state.result = SMS_RESULT_NO_LIBRARY;
        return;
    }
    state.session = lib.init(value);
    if (state.session == 0) {
        state.result = SMS_RESULT_NO_SESSION;
        return;
    }
    // The thread parameter is a bare pointer, so the worker gets its own shared_ptr on the heap.
    // WorkerThread deletes it; if no thread starts, it must be deleted here.
    auto* shared = new std::shared_ptr<State>(state_);
    worker_ = CreateThread(nullptr, 0, &CSMSSendCheckImp::WorkerThread, shared, CREATE_SUSPENDED, nullptr);
    if (worker_ == nullptr) {
        delete shared;
        state.result = SMS_RESULT_NO_THREAD;
        return;
    }
    // Set while the thread is still suspended. Were it already running, a quick send could clear
    // busy first and this line would then leave the request busy for good.
    state.busy = true;
    ResumeThread(worker_);
}

CSMSSendCheckImp::~CSMSSendCheckImp() {
    State& state = *state_;
    if (worker_ != nullptr) {
        WaitForSingleObject(worker_, kSendWaitMs);
        CloseHandle(worker_);
    }
    // Taken under the lock, so the outcome is clear-cut: either the worker has already cleared
    // busy and the session is ended here, or the worker later finds abandoned set and ends it.
    EnterCriticalSection(&state.lock);
    // A send still running ends its own session; the library must outlive it.
    state.abandoned = state.busy;
    LeaveCriticalSection(&state.lock);
    if (state.abandoned)
        KeepLibrary();
    else if (state.session != 0)
        Library().finish(state.session);
}

DWORD CSMSSendCheckImp::WorkerThread(LPVOID param) {
    const std::unique_ptr<std::shared_ptr<State>> shared(static_cast<std::shared_ptr<State>*>(param));
    State& state = **shared;
    // Sent without the lock, so IsBusy and GetResult do not wait for the library.
    const int32_t result = Library().send(state.session, state.text.c_str());
    EnterCriticalSection(&state.lock);
    state.busy = false;
    state.result = result;
    const bool abandoned = state.abandoned;
    LeaveCriticalSection(&state.lock);
    if (abandoned)
        Library().finish(state.session);
    return 0;
}

bool CSMSSendCheckImp::IsBusy() {
    EnterCriticalSection(&state_->lock);
    const bool busy = state_->busy;
    LeaveCriticalSection(&state_->lock);
    return busy;
}

int32_t CSMSSendCheckImp::GetResult() {
    EnterCriticalSection(&state_->lock);
    const int32_t result = state_->result;
    LeaveCriticalSection(&state_->lock);
    return result;
}

bool CSMSSendCheckImp::CheckCode(const char* code) {
    State& state = *state_;
    EnterCriticalSection(&state.lock);
    // The result starts at -1 and failed starts store nonzero codes, so a request whose thread
    // never started is refused even though its session is open. An answer of 0x100 below also
    // counts as refusal, as its low byte is 0.
    const bool sent = !state.busy && state.session != 0 && state.result == 0;
    // The library answers in its low byte only.
    const bool accepted = sent && code != nullptr && (Library().check(state.session, code) & 0xFF) != 0;
    LeaveCriticalSection(&state.lock);
    return accepted;
}

CSMSSendCheck::CSMSSendCheck(uint32_t value, const char* text) : value_(value), text_(text ? text : "") {
    BindLibrary();
}

CSMSSendCheck::~CSMSSendCheck() {
    // Requests go first because their destructors call the library's finish function; left to
    // member destruction, they would run after the release. Each may wait 2000 ms, so three hung
    // sends hold this up for about 6 seconds.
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
    // -1 is also what a request holds until its worker stores a result, so it does not by itself
    // mean that nothing was sent.
    return requests_.empty() ? -1 : requests_.back()->GetResult();
}

bool CSMSSendCheck::CheckCode(const char* code) {
    // A new send retires every earlier code: a second factor that keeps old codes is none.
    return !requests_.empty() && requests_.back()->CheckCode(code);
}
