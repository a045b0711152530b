/*
 * Records one camera by driving a storage recorder that exists only between Start and Stop.
 * Settings may be changed at any time: name, policy and keep hours reach a live recorder directly,
 * while flags, audio and rate are start parameters and go through Restart. A null m_recorder means
 * not recording, and a failed Restart leaves the writer in that state. Status reports from the
 * recorder go back to the owner as writer codes.
 */
#include "media/record/BinRecordWriter.h"

#include "media/record/BinRecordManage.h"

namespace RecordMan {

namespace {

// Bit 0 is outside the mask because Restart sets it itself.
constexpr int kFlagMask = 0x5E;
// Used from Start on, and whenever a caller passes rate 0.
constexpr uint16_t kDefaultRate = 512;

// The statuses the operator has to be told apart; the rest are failed writes.
int WriterCode(int32_t status) {
    switch (status) {
        case QST_STATUS_DISK_FULL:
            return kWriterStorageFull;
        case QST_STATUS_NO_ROOT:
            return kWriterNoRoot;
        case QST_STATUS_DISK_ABSENT:
            return kWriterDiskAbsent;
        case QST_STATUS_DISK_TOO_SMALL:
            return kWriterDiskTooSmall;
        case QST_STATUS_MINUTE_KEPT:
            return kWriterMinuteKept;
        case QST_STATUS_NOT_FULL:
            return kWriterResumed;
        case QST_STATUS_READ_ONLY:
            return kWriterReadOnly;
        case QST_STATUS_MINUTE_LEFT:
            return kWriterMinuteLeft;
        default:
            return kWriterFailed;
    }
}

}  // namespace

// Turns 0 into 720 and accepts 1 to 17520 hours, which is 730 days; -1 and 17521 are refused and
// leave `normalized` untouched.
bool NormalizeKeepHours(int hours, int& normalized) {
    if (hours == 0)
        hours = 720;
    if (hours < 1 || hours > 17520)
        return false;
    normalized = hours;
    return true;
}

bool IsRecordPolicy(int policy) {
    return policy == kRecordPolicyKeep || policy == kRecordPolicyCycle;
}

CBinRecordWriter::CBinRecordWriter(CBinRecordManage* owner, uint32_t camera)
    : m_owner(owner), m_camera(camera) {}

// Stop does nothing without a recorder, so destroying a writer that was already stopped is fine.
CBinRecordWriter::~CBinRecordWriter() {
    Stop();
}

QSTCameraEntry CBinRecordWriter::CameraEntry() const {
    QSTCameraEntry entry{};
    entry.cameraId = m_camera;
    FillNameField(m_name, entry.name);
    return entry;
}

void CBinRecordWriter::SetName(const wchar_t* name) {
    m_name = name != nullptr ? name : L"";
    if (m_recorder != nullptr) {
        const QSTCameraEntry entry = CameraEntry();
        m_recorder->SetCameraList(&entry, 1);
    }
}

bool CBinRecordWriter::SetFlags(int flags) {
    // Masked before the comparison, so that a change in ignored bits causes no restart: 0x13 after
    // 0x12 is still 0x12.
    flags &= kFlagMask;
    if (flags != m_flags) {
        m_flags = flags;
        // Without a recorder this does nothing, and the stored flags wait for the next Start.
        Restart();
    }
    return true;
}

bool CBinRecordWriter::SetAudio(bool audio) {
    if (audio != m_audio) {
        m_audio = audio;
        Restart();
    }
    return true;
}

bool CBinRecordWriter::SetPolicy(int policy) {
    if (!IsRecordPolicy(policy))
        return false;
    if (policy == m_policy)
        return true;
    m_policy = policy;
    if (m_recorder != nullptr)
        m_recorder->SetCycleRecord(policy == kRecordPolicyCycle);
    return true;
}

bool CBinRecordWriter::SetKeepHours(int hours) {
    if (!NormalizeKeepHours(hours, hours))
        return false;
    if (hours != m_keepHours) {
        m_keepHours = hours;
        if (m_recorder != nullptr)
            m_recorder->SetKeepHours(hours);
    }
    return true;
}

bool CBinRecordWriter::Start() {
    if (m_recorder != nullptr)
        return true;
    const QSTCameraEntry entry = CameraEntry();
    m_recorder = QST_CreateIRecord(&entry, 1, this);
    if (m_recorder == nullptr)
        return false;
    m_recorder->SetKeepHours(m_keepHours);
    m_recorder->SetCycleRecord(m_policy == kRecordPolicyCycle);
    // Set before Restart, which copies m_rate into the start parameters.
    m_rate = kDefaultRate;
    return Restart();
}

void CBinRecordWriter::Stop() {
    if (m_recorder == nullptr)
        return;
    m_recorder->Stop();
    QST_DelIRecord(m_recorder);
    m_recorder = nullptr;
    m_rate = 0;
}

// Stops the recorder and starts it with the current flags, audio and rate.
bool CBinRecordWriter::Restart() {
    if (m_recorder == nullptr)
        return false;
    m_recorder->Stop();
    QSTStartParam param{};
    param.mode = QST_MODE_FLAGS;
    // With flags 0x12 and no audio this gives 0x13. The other schedule entries stay zero.
    param.schedule[0] = static_cast<uint8_t>((m_flags & kFlagMask) | (m_audio ? QST_FLAG_AUDIO : 0) | 1);
    param.rate = m_rate;
    if (!m_recorder->Start(&param)) {
        // The recorder is dropped so that later frames are refused and a new Start can build
        // another one.
        QST_DelIRecord(m_recorder);
        m_recorder = nullptr;
        m_rate = 0;
    }
    return m_recorder != nullptr;
}

bool CBinRecordWriter::InputData(const BinFrame* frame, uint16_t rate) {
    if (m_recorder == nullptr || frame == nullptr || frame->camera != m_camera)
        return false;
    const int32_t code = ToStorageFrameCode(frame->frameType);
    uint32_t seconds = 0;
    if (code < 0 || !TimeValueSeconds(frame->time, seconds))
        return false;
    // The rate is looked at only on a video frame with index 0, so a restart falls just before
    // such a frame. At 512, a rate of 0 changes nothing, while 1024 restarts and this frame is the
    // first one the restarted recorder gets.
    if (IsStorageVideoCode(code) && frame->index == 0) {
        if (rate == 0)
            rate = kDefaultRate;
        if (rate != m_rate) {
            m_rate = rate;
            if (!Restart())
                return false;
        }
    }
    // The library reads the rest of the frame from the packet's own header.
    QSTInputData input{};
    input.data = frame->packet;
    input.length = frame->packetLength;
    input.sec = static_cast<int32_t>(seconds);
    input.usec = frame->time.extra;
    input.cameraId = frame->camera;
    input.frameType = static_cast<uint32_t>(code);
    return m_recorder->InputData(&input);
}

void CBinRecordWriter::OnRecordStatus(IRecord*, const QSTErrorInfo* status) {
    // The store says every root full as a cycling store starts deleting its oldest minutes to make
    // room: recording goes on, so that is no writer's error. A refused next file (disk full) pauses
    // a cycling recording, and "room again" says that it goes on: the owner hears both.
    if (status == nullptr || status->code == QST_STATUS_ALL_FULL)
        return;
    // Not only failures take this path: QST_STATUS_NOT_FULL arrives at the sinks as
    // kWriterResumed.
    m_owner->NotifyWriterError(m_camera, WriterCode(status->code));
}

}  // namespace RecordMan
