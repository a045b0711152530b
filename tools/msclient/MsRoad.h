#pragma once
// What both of msclient's roads share: the options, the one-second tick with its time limits, the
// camera choice, the frame counts with their per-second lines and summary, and the end of the run.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "network/NetworkInterface.h"

namespace MsClient {

enum class Transport { kTcp, kUdp, kHttp };

struct ClientOptions {
    std::string host;
    uint16_t port = 0;
    std::string user;
    std::string password;
    bool directory = false;
    Transport transport = Transport::kTcp;
    int camera = 0;           // 1-based position in the printed camera list; 0 lists the cameras only
    int seconds = 5;          // of live media
    int timeoutSeconds = 20;  // for each step before the media flows
    std::string ddnsUrl;      // the DDNS query's URL prefix, for logins by DDNS name; empty: none
};

struct MediaTotals {
    uint64_t frames = 0;
    uint64_t bytes = 0;
    uint32_t codec = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t audio = 0;
};

// True for the first byte of an audio frame block.
bool IsAudioKind(uint8_t kind);

class CMsRoad : public INetTimerSink {
public:
    // Lines go to `out`, the failure message to `err`.
    CMsRoad(ClientOptions options, FILE* out, FILE* err);
    ~CMsRoad() override;
    CMsRoad(const CMsRoad&) = delete;
    CMsRoad& operator=(const CMsRoad&) = delete;

    // Runs to the end on the calling thread, which must have started networking. The exit status:
    // 0 on success, 1 on any failure.
    int Run();
    const MediaTotals& Totals() const { return m_total; }
    // Runs the thread's loop in place of the network's own (a program with windows passes Qt's);
    // the road ends it with WM_QUIT as it ends its own.
    void SetLoopRunner(std::function<int()> runner) { m_runLoop = std::move(runner); }

    // One tick a second: the report line and the time limits.
    void OnTimer(int arg, INetTimer* timer) override;

protected:
    enum class Step { kProbe, kLogin, kList, kMedia, kPlaying, kDone };

    // Starts the road; progress and failures arrive through the road's own events.
    virtual void Start() = 0;
    // Closes what the road opened, once, when the run ends.
    virtual void Stop() = 0;

    void SetStep(Step step);
    // The listed cameras are printed: true when camera `m_options.camera` (1-based) is to be
    // played; otherwise the run has ended (listing only, or no such camera).
    bool ChooseCamera(size_t cameraCount);
    // Seconds of media count from here.
    void StartPlaying();
    void CountFrame(bool audio, uint32_t bytes, uint32_t codec, uint32_t width, uint32_t height);
    void Fail(const std::string& message);
    void End(int status);

    ClientOptions m_options;
    FILE* m_out;
    FILE* m_err;
    Step m_step = Step::kProbe;

private:
    void Finish();

    int m_status = 1;
    bool m_looping = false;
    std::function<int()> m_runLoop;
    int m_stepSeconds = 0;
    int m_playedSeconds = 0;
    INetTimer* m_timer = nullptr;
    MediaTotals m_second;
    MediaTotals m_total;
};

}  // namespace MsClient
