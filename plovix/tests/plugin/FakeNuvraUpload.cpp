// A stand-in for the snapshot-upload plug-in, built for tests only: it answers "<picture file name>
// <text>" and 0, or fails for a text that starts with "fail". Two calls whose texts start with "pair"
// meet inside the plug-in (so they must run at the same time), and "pair 2" returns only after
// "pair 1" has. For a text that starts with "fill" it fills the whole answer buffer, with no NUL; for
// one that starts with "hang" it returns only after five seconds, as a plug-in stuck on the network.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cwchar>
#include <string>
#include <thread>

namespace {

std::atomic<int> g_pairsInside{0};
std::atomic<bool> g_firstPairDone{false};

// Waits at most five seconds for the condition.
template <class Condition>
bool WaitFor(Condition condition) {
    for (int i = 0; i < 5000 && !condition(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int Nuvra_Snapshot_UploadW(const wchar_t* path,
                                                                             const wchar_t* text,
                                                                             wchar_t* answer, int* size) {
    const std::wstring note(text ? text : L"");
    if (note.rfind(L"fail", 0) == 0 || !path || !answer || !size || *size <= 0) {
        return 1;
    }
    if (note.rfind(L"hang", 0) == 0) {
        WaitFor([] { return false; });
        return 4;
    }
    if (note.rfind(L"fill", 0) == 0) {
        std::fill(answer, answer + *size, L'x');
        return 0;
    }
    if (note.rfind(L"pair", 0) == 0) {
        ++g_pairsInside;
        if (!WaitFor([] { return g_pairsInside.load() >= 2; })) {
            return 2;
        }
        if (note == L"pair 2" && !WaitFor([] { return g_firstPairDone.load(); })) {
            return 3;
        }
    }
    std::wstring file(path);
    const size_t slash = file.find_last_of(L"/\\");
    if (slash != std::wstring::npos) {
        file.erase(0, slash + 1);
    }
    const std::wstring result = file + L" " + note;
    std::wcsncpy(answer, result.c_str(), static_cast<size_t>(*size) - 1);
    if (note == L"pair 1") {
        g_firstPairDone = true;
    }
    return 0;
}
