/*
 * Runs one client session on the calling thread: a one-second timer keeps the time, the derived
 * road's Start sets the work going, and the loop turns until End. While steps are pending, a tick
 * counts towards the time limit; during play it prints a report line. All endings pass through
 * End, which acts once and calls the derived road's Stop.
 */
#include "tools/msclient/MsRoad.h"

#include "platform/winmsg.h"

namespace MsClient {

// The high half gives the family and the low half must be 1 to 4: 0x21 and 0x84 are audio, 0x25
// and 0x11 are not.
bool IsAudioKind(uint8_t kind) {
    const uint8_t low = kind & 0x0F;
    const uint8_t high = kind & 0xF0;
    return (high == 0x20 || high == 0x40 || high == 0x80) && low >= 1 && low <= 4;
}

CMsRoad::CMsRoad(ClientOptions options, FILE* out, FILE* err)
    : m_options(std::move(options)), m_out(out), m_err(err) {}

CMsRoad::~CMsRoad() {
    NetworkDestroyTimer(m_timer);
}

int CMsRoad::Run() {
    m_timer = CreateNetTimer(this);
    if (m_timer == nullptr) {
        Fail("cannot start networking");
        return m_status;
    }
    m_timer->Schedule(1000, 0);
    Start();
    // Start may already have failed, in which case entering the loop would leave nothing to end
    // it.
    if (m_step != Step::kDone) {
        m_looping = true;
        if (m_runLoop)
            m_runLoop();
        else
            NetworkRunEventLoop();
        m_looping = false;
    }
    return m_status;
}

void CMsRoad::SetStep(Step step) {
    m_step = step;
    m_stepSeconds = 0;
}

bool CMsRoad::ChooseCamera(size_t cameraCount) {
    fflush(m_out);
    if (m_options.camera == 0) {
        End(0);
        return false;
    }
    // The cast turns a negative option into a huge number, so it is refused here as well.
    if (static_cast<size_t>(m_options.camera) > cameraCount) {
        Fail("no camera " + std::to_string(m_options.camera) + " on the server (it has " +
             std::to_string(cameraCount) + ")");
        return false;
    }
    return true;
}

void CMsRoad::StartPlaying() {
    m_step = Step::kPlaying;
    m_playedSeconds = 0;
    // Scheduled anew so that the first report covers a full second from now.
    m_timer->Schedule(1000, 0);
}

void CMsRoad::CountFrame(bool audio, uint32_t bytes, uint32_t codec, uint32_t width, uint32_t height) {
    if (m_step != Step::kPlaying) {
        return;
    }
    for (MediaTotals* t : {&m_second, &m_total}) {
        if (audio) {
            ++t->audio;
            continue;
        }
        ++t->frames;
        t->bytes += bytes;
        t->codec = codec;
        // A frame without a size keeps the last known one.
        if (width > 0 && height > 0) {
            t->width = width;
            t->height = height;
        }
    }
}

void CMsRoad::OnTimer(int, INetTimer*) {
    if (m_step == Step::kDone) {
        return;
    }
    if (m_step != Step::kPlaying) {
        // SetStep clears the count, so each step gets the full limit: with 20, the twentieth tick
        // fails.
        if (++m_stepSeconds >= m_options.timeoutSeconds) {
            Fail("no answer within " + std::to_string(m_options.timeoutSeconds) + " s");
        }
        return;
    }
    ++m_playedSeconds;
    fprintf(m_out, "second %d frames=%llu bytes=%llu codec=%u width=%u height=%u audio=%llu\n",
            m_playedSeconds, static_cast<unsigned long long>(m_second.frames),
            static_cast<unsigned long long>(m_second.bytes), m_second.codec, m_second.width, m_second.height,
            static_cast<unsigned long long>(m_second.audio));
    fflush(m_out);
    m_second = MediaTotals{};
    if (m_playedSeconds >= m_options.seconds) {
        Finish();
    }
}

void CMsRoad::Finish() {
    fprintf(m_out, "summary frames=%llu bytes=%llu codec=%u width=%u height=%u audio=%llu\n",
            static_cast<unsigned long long>(m_total.frames), static_cast<unsigned long long>(m_total.bytes),
            m_total.codec, m_total.width, m_total.height, static_cast<unsigned long long>(m_total.audio));
    if (m_total.frames == 0) {
        Fail("no video frames arrived in " + std::to_string(m_options.seconds) + " s");
        return;
    }
    End(0);
}

void CMsRoad::Fail(const std::string& message) {
    if (m_step == Step::kDone) {
        return;
    }
    fprintf(m_err, "msclient: %s:%u: %s\n", m_options.host.c_str(), m_options.port, message.c_str());
    End(1);
}

void CMsRoad::End(int status) {
    if (m_step == Step::kDone) {
        return;
    }
    m_status = status;
    // Set before Stop, so that a failure reported while closing cannot enter End again.
    m_step = Step::kDone;
    fflush(m_out);
    if (m_timer != nullptr) {
        m_timer->Cancel();
    }
    Stop();
    // A quit posted with no loop running would end the thread's next loop at once.
    if (m_looping) {
        PostQuitMessage(status);
    }
}

}  // namespace MsClient
