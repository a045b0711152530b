/*
 * Turns narrow or wide trace text into one wide string and hands it to Emit, which passes it to
 * the installed capture or, failing that, to stderr when the environment allows. The capture is
 * shared by all threads and guarded by one lock.
 */
#include "platform/trace.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/codepage.h"

namespace {

std::mutex& CaptureLock() {
    // Allocated once and never destroyed, so tracing from static destructors at exit still finds a
    // live mutex.
    static auto* lock = new std::mutex;
    return *lock;
}

std::shared_ptr<zplat::TraceCapture>& Capture() {
    static auto* capture = new std::shared_ptr<zplat::TraceCapture>;
    return *capture;
}

void Emit(const std::wstring& text) {
    // This copy shares ownership, so the function outlives its call even if another thread
    // replaces it meanwhile.
    std::shared_ptr<zplat::TraceCapture> capture;
    {
        std::lock_guard<std::mutex> guard(CaptureLock());
        capture = Capture();
    }
    // Called outside the lock, so that a capture may trace or replace itself.
    if (capture) {
        (*capture)(text);
        return;
    }
    const char* enabled = std::getenv("OPTIVRA_TRACE");
    if (enabled != nullptr && std::strcmp(enabled, "1") == 0) {
        const std::string bytes = zplat::WideToUtf8(text);
        std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    }
}

}  // namespace

void OutputDebugStringA(LPCSTR text) {
    if (text == nullptr || *text == '\0') {
        return;
    }
    const int length = static_cast<int>(std::strlen(text));
    std::wstring wide(static_cast<size_t>(length), L'\0');
    // Shrinks to the count actually converted; a result of 0 leaves an empty string, which is
    // still emitted.
    wide.resize(
        static_cast<size_t>(std::max(0, MultiByteToWideChar(CP_ACP, 0, text, length, wide.data(), length))));
    Emit(wide);
}

void OutputDebugStringW(LPCWSTR text) {
    if (text == nullptr || *text == L'\0') {
        return;
    }
    Emit(text);
}

namespace zplat {

void SetTraceCapture(TraceCapture capture) {
    // An empty function becomes a null pointer, which Emit takes as no capture.
    auto next = capture ? std::make_shared<TraceCapture>(std::move(capture)) : nullptr;
    std::lock_guard<std::mutex> guard(CaptureLock());
    Capture() = std::move(next);
}

}  // namespace zplat
