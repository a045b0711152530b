// A stand-in for the SMS verification library, for tests only. Each session keeps the code that
// was accepted when its message went out. Test controls (SMSFake*) hold sends, set the results
// and the accepted code, and log the calls in order. Built also without CheckRandNo, to stand for
// an incomplete library.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#define SMSFAKE_API extern "C" __attribute__((visibility("default")))

namespace {

struct Fake {
    std::mutex mutex;
    std::condition_variable changed;
    uint32_t nextSession = 1;
    bool initFails = false;
    int sendResult = 0;
    std::string code;
    bool hold = false;
    int held = 0;  // sends waiting for a release
    std::map<uint32_t, std::string> sentCodes;
    std::string log;
};

Fake& State() {
    static Fake fake;
    return fake;
}

void Log(Fake& fake, const std::string& line) {
    fake.log += line;
    fake.log += ';';
}

}  // namespace

SMSFAKE_API uint32_t SMSInit(uint32_t value) {
    Fake& fake = State();
    std::lock_guard<std::mutex> lock(fake.mutex);
    Log(fake, "init " + std::to_string(value));
    return fake.initFails ? 0 : fake.nextSession++;
}

SMSFAKE_API void SMSFinish(uint32_t session) {
    Fake& fake = State();
    std::lock_guard<std::mutex> lock(fake.mutex);
    Log(fake, "finish " + std::to_string(session));
}

SMSFAKE_API int SendShortMsg(uint32_t session, const char* text) {
    Fake& fake = State();
    std::unique_lock<std::mutex> lock(fake.mutex);
    Log(fake, "send " + std::to_string(session) + " " + text);
    ++fake.held;
    fake.changed.notify_all();
    // Bounded, so a test that forgets the release still ends.
    fake.changed.wait_for(lock, std::chrono::seconds(20), [&] { return !fake.hold; });
    --fake.held;
    const int result = fake.sendResult;
    if (result == 0) {
        fake.sentCodes[session] = fake.code;
    }
    Log(fake, "sent " + std::to_string(session));
    return result;
}

#ifndef SMSFAKE_NO_CHECK
SMSFAKE_API int CheckRandNo(uint32_t session, const char* code) {
    Fake& fake = State();
    std::lock_guard<std::mutex> lock(fake.mutex);
    const auto found = fake.sentCodes.find(session);
    // Only the low byte carries the answer; the rest is noise the caller must ignore.
    return found != fake.sentCodes.end() && found->second == code ? 0x101 : 0x100;
}
#endif

SMSFAKE_API void SMSFakeReset() {
    Fake& fake = State();
    std::lock_guard<std::mutex> lock(fake.mutex);
    fake.initFails = false;
    fake.sendResult = 0;
    fake.code.clear();
    fake.hold = false;
    fake.sentCodes.clear();
    fake.log.clear();
    fake.changed.notify_all();
}

SMSFAKE_API void SMSFakeSetInitFails(int fails) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().initFails = fails != 0;
}

SMSFAKE_API void SMSFakeSetSendResult(int result) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().sendResult = result;
}

SMSFAKE_API void SMSFakeSetCode(const char* code) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().code = code;
}

SMSFAKE_API void SMSFakeHold(int hold) {
    Fake& fake = State();
    std::lock_guard<std::mutex> lock(fake.mutex);
    fake.hold = hold != 0;
    fake.changed.notify_all();
}

// Waits until `count` sends are held; false after `ms` milliseconds.
SMSFAKE_API int SMSFakeWaitHeld(int count, unsigned ms) {
    Fake& fake = State();
    std::unique_lock<std::mutex> lock(fake.mutex);
    return fake.changed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return fake.held >= count; }) ? 1
                                                                                                          : 0;
}

// The calls so far, each "name arguments;". Copied into the caller's buffer, cut to its size.
SMSFAKE_API void SMSFakeLog(char* buffer, unsigned size) {
    std::lock_guard<std::mutex> lock(State().mutex);
    if (size == 0) {
        return;
    }
    const std::string& log = State().log;
    const size_t n = log.size() < size - 1 ? log.size() : size - 1;
    log.copy(buffer, n);
    buffer[n] = '\0';
}
