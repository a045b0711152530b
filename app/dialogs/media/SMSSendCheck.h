#pragma once
// The client side of a server login's second factor: verification codes sent by short message
// through the outside library libSMS.so (program folder), each send on its own worker thread so the
// interface never waits for the library. Without the library every request fails with 0x30000.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sync.h"

// Start failure codes of a request; otherwise the result is what the library's send returned.
enum : int32_t {
    SMS_RESULT_NO_VALUE = 0x10000,
    SMS_RESULT_NO_TEXT = 0x20000,
    SMS_RESULT_NO_LIBRARY = 0x30000,
    SMS_RESULT_NO_SESSION = 0x40000,
    SMS_RESULT_NO_THREAD = 0x50000,
};

// The file the library binding loads on its first use ("libSMS.so", from the program folder).
// Tests point it at a stand-in; it takes effect at the next load, when nothing holds the binding.
void SetSMSLibraryFile(const std::wstring& file);

// One send request: opens a library session and sends the text on a worker thread.
class CSMSSendCheckImp {
public:
    CSMSSendCheckImp(uint32_t value, const std::string& text);
    // Waits a short while for the send; a send that still hangs is left to end the session by
    // itself, and the library stays loaded for it.
    virtual ~CSMSSendCheckImp();
    CSMSSendCheckImp(const CSMSSendCheckImp&) = delete;
    CSMSSendCheckImp& operator=(const CSMSSendCheckImp&) = delete;

    bool IsBusy();
    int32_t GetResult();
    // True only for a sent request (not busy, result 0) whose session accepts the code.
    bool CheckCode(const char* code);

private:
    // What the worker shares with the request; the last of the two to let go frees it.
    struct State {
        State();
        ~State();
        CRITICAL_SECTION lock{};
        std::string text;
        uint32_t session = 0;
        bool busy = false;
        bool abandoned = false;
        int32_t result = -1;
    };
    static DWORD WorkerThread(LPVOID state);

    std::shared_ptr<State> state_;
    HANDLE worker_ = nullptr;
};

class CSMSSendCheck {
public:
    // A null text counts as empty.
    CSMSSendCheck(uint32_t value, const char* text);
    // Waits for each request's worker at most a short while, so never destroy it on a worker thread.
    virtual ~CSMSSendCheck();
    CSMSSendCheck(const CSMSSendCheck&) = delete;
    CSMSSendCheck& operator=(const CSMSSendCheck&) = delete;

    // Adds a request whether or not it could start; its result tells.
    void Send();
    // -1 without requests; else 1 when any request is busy, 0 when none is.
    int IsAnySending();
    // -1 without requests; else the newest request's busy flag.
    int IsLastSending();
    // -1 without requests; else the newest request's result.
    int GetLastResult();
    // Only the newest request's code is accepted, and only once that request was sent.
    bool CheckCode(const char* code);

private:
    uint32_t value_;
    std::string text_;
    std::vector<std::unique_ptr<CSMSSendCheckImp>> requests_;
};
