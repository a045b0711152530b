/*
 * Plays stored recordings back, either pushing frames to the sinks or letting the caller pull them
 * one by one. The manager keeps the folders and the set of instances; each instance owns one
 * storage player and is its sink. A pushed frame goes from the player to the instance, which
 * converts it and notes its time, then to the manager and on to the registered sinks. A sink may
 * release an instance from within such a report, so deletion waits until the report has ended.
 */
#include "media/record/BinPlaybackManage.h"

#include <algorithm>
#include <new>
#include <stdexcept>

namespace RecordMan {

namespace {

// Ties a sink method to its argument types for Notify().
template <auto Method, class... Args>
using PlaybackEvent = zelk::COperator<IBinPlaybackManageSink, Method, Args...>;

// 2 MiB (2 * 1024 * 1024), the capacity offered to the player for one pulled frame.
constexpr uint32_t kPullBufferBytes = 2097152;
constexpr int kPlaybackErrorCode = 81;

// Seconds of a time, 0 when it has none.
uint32_t SecondsOrZero(const TimeValue& time) {
    uint32_t seconds = 0;
    return TimeValueSeconds(time, seconds) ? seconds : 0;
}

// Asks whether the other time and this one, in that order, fail to form a range. How equal times
// count is therefore decided by IsOrderedRange().
bool Before(uint32_t seconds, int32_t extra, uint32_t otherSeconds, int32_t otherExtra) {
    return !IsOrderedRange(otherSeconds, otherExtra, seconds, extra);
}

}  // namespace

// Turns a speed code into the library's signed value. Codes not listed, 0 among them, are refused
// and leave `value` untouched.
bool StorageSpeed(int code, int32_t& value) {
    switch (code) {
        case 1:
        case 2:
        case 4:
        case 6:
        case 8:
        case 12:
        case 16:
        case 34:
        case 36:
        case 38:
        case 40:
        case 44:
        case 48:
            value = code;
            return true;
        case 240:
        case 244:
        case 248:
        case 250:
        case 252:
        case 254:
        case 255:
            // Read as a signed byte, these codes become negative: 240 - 256 is -16, and 255 gives
            // -1.
            value = static_cast<int8_t>(code);
            return true;
        case 256:
            value = 0;
            return true;
        default:
            return false;
    }
}

// Checks type and time before the first write, so a refused frame leaves the output unchanged.
// Payload and packet are passed as pointers; no bytes are copied.
bool FromStorageFrame(const QSTFrame& stored, uint32_t camera, BinFrame& frame) {
    const int32_t type = FromStorageFrameCode(stored.frameType);
    TimeValue time;
    // The sign is tested before the cast, which would turn -1 seconds into 4294967295.
    if (type < 0 || stored.sec < 0 || !MakeTimeValue(static_cast<uint32_t>(stored.sec), stored.usec, time))
        return false;
    frame.payload = stored.payload;
    frame.payloadLength = stored.payloadLength;
    // A nonzero `camera` wins; with 0 the key is taken from the stored timestamp field.
    frame.camera = camera != 0 ? camera : stored.timestamp;
    frame.sequence = stored.sequence;
    frame.index = stored.frameFlag;
    frame.width = static_cast<uint32_t>(stored.width);
    frame.height = static_cast<uint32_t>(stored.height);
    frame.time = time;
    frame.frameType = static_cast<uint32_t>(type);
    frame.motion = stored.eventBits;
    frame.codecFlag = stored.extended;
    frame.packet = stored.packet;
    frame.packetLength = stored.packetLength;
    return true;
}

// Marks a report in progress; a release asked for meanwhile happens when the outermost ends.
class CBinPlaybackInst::ReportScope {
public:
    explicit ReportScope(CBinPlaybackInst* inst) : m_inst(inst) { ++inst->m_reporting; }
    // The handlers declare their scope first, so it is destroyed last and no code of theirs
    // touches the instance after this delete.
    ~ReportScope() {
        if (--m_inst->m_reporting == 0 && m_inst->m_releaseRequested)
            delete m_inst;
    }
    ReportScope(const ReportScope&) = delete;
    ReportScope& operator=(const ReportScope&) = delete;

private:
    CBinPlaybackInst* m_inst;
};

// Drops zero keys and creates the player with this instance as its sink. Failure is told by
// exception, since a constructor returns nothing; CreatePlaybackInst() turns it into null.
CBinPlaybackInst::CBinPlaybackInst(const uint32_t* cameras, int count, const wchar_t* const* folders,
                                   int folderCount, IBinPlaybackManageSink* owner)
    : m_owner(owner) {
    for (int i = 0; cameras != nullptr && i < count; ++i)
        if (cameras[i] != 0)
            m_cameras.insert(cameras[i]);
    if (m_cameras.empty())
        throw std::invalid_argument("no camera to play");
    const std::vector<uint32_t> keys(m_cameras.begin(), m_cameras.end());
    m_player =
        QST_CreateIPlayback(folders, folderCount, keys.data(), static_cast<int32_t>(keys.size()), this);
    if (m_player == nullptr)
        throw std::runtime_error("no storage player");
}

CBinPlaybackInst::~CBinPlaybackInst() {
    Stop();
    QST_DelIPlayback(m_player);
}

// During a report this only leaves a mark, and ReportScope deletes the instance later. Either way
// the caller must not use the pointer afterwards.
void CBinPlaybackInst::Release() {
    if (m_reporting > 0)
        m_releaseRequested = true;
    else
        delete this;
}

// Delivery 2 is push; 1 is pull through ReadFrame().
bool CBinPlaybackInst::Play(const PlayRequest* request) {
    return PlayEx(request, 2);
}

// Stops first, so a refused request also ends what was playing. The position must not lie before
// the start and must lie before the end: in a range of 100 to 200 seconds, 150 passes while 50 and
// 250 are refused.
bool CBinPlaybackInst::PlayEx(const PlayRequest* request, int delivery) {
    Stop();
    if (request == nullptr || (delivery != 1 && delivery != 2))
        return false;
    const uint32_t start = SecondsOrZero(request->start);
    const uint32_t end = SecondsOrZero(request->end);
    const uint32_t position = SecondsOrZero(request->position);
    if (start == 0 || end == 0 || position == 0 ||
        Before(position, request->position.extra, start, request->start.extra) ||
        !Before(position, request->position.extra, end, request->end.extra))
        return false;
    // The player is stopped here: switching it to push answers whether it was paused, not whether
    // it switched, so the answer is not a failure.
    m_player->SetDeliverMode(delivery == 2 ? 1 : 0);
    int32_t speed = 0;
    if (!StorageSpeed(request->speed, speed) || (request->playType != 1 && request->playType != 2))
        return false;
    m_speed = request->speed;
    m_playType = request->playType;
    const QSTPlayParam block{m_playType,
                             speed,
                             {static_cast<int32_t>(start), request->start.extra},
                             {static_cast<int32_t>(end), request->end.extra}};
    if (!m_player->Play(&block))
        return false;
    // Set before Seek(), which refuses to work while nothing is playing. If the seek fails, Stop()
    // takes the start back.
    m_playing = true;
    if (!Seek(&request->position))
        Stop();
    // Passes on the remembered flag, so one set while stopped still applies.
    m_player->SetPlayFlag(m_playFlag);
    if (m_playing) {
        m_delivery = delivery;
        // Only pull needs the buffer; Stop() frees it.
        if (delivery == 1)
            m_pullBuffer.reset(new uint8_t[kPullBufferBytes]);
    }
    return m_playing;
}

// Clears the playing state and the position, but keeps speed, play type and flag. The player is
// stopped before its pull buffer is freed.
void CBinPlaybackInst::Stop() {
    m_playing = false;
    m_paused = false;
    m_positionSeconds = 0;
    m_positionExtra = 0;
    m_player->Stop();
    m_pullBuffer.reset();
}

// Answers whether playback is paused now, so a second call returns true without asking the player
// again.
bool CBinPlaybackInst::Pause() {
    if (m_playing && !m_paused)
        m_paused = m_player->Pause();
    return m_playing && m_paused;
}

bool CBinPlaybackInst::Resume() {
    if (m_paused)
        m_paused = !m_player->Resume();
    return m_playing && !m_paused;
}

// Seconds of 0 are refused because 0 in m_positionSeconds stands for no position.
bool CBinPlaybackInst::Seek(const TimeValue* time) {
    uint32_t seconds = 0;
    if (!m_playing || time == nullptr || !TimeValueSeconds(*time, seconds) || seconds == 0)
        return false;
    const StorTime at{static_cast<int32_t>(seconds), time->extra};
    if (!m_player->Seek(&at))
        return false;
    // Noted at once, so GetPlayTime() gives the new position before a frame arrives from there.
    m_positionSeconds = seconds;
    m_positionExtra = time->extra;
    // A paused playback is paused again after the jump, in keeping with m_paused.
    if (m_paused)
        m_player->Pause();
    return true;
}

bool CBinPlaybackInst::NextFrame() {
    return m_playing && m_player->NextFrame() > 0;
}

bool CBinPlaybackInst::IsPaused() {
    return m_paused;
}

bool CBinPlaybackInst::IsPlaying() {
    return m_playing;
}

// Gives the time of the last pushed frame or seek, or an empty TimeValue when there is none.
TimeValue CBinPlaybackInst::GetPlayTime() {
    TimeValue time;
    if (m_positionSeconds == 0 || !MakeTimeValue(m_positionSeconds, m_positionExtra, time))
        return TimeValue();
    return time;
}

// m_speed keeps the code, not the converted value, so GetPlaySpeed() returns 240 and not -16.
bool CBinPlaybackInst::SetPlaySpeed(int speed) {
    int32_t value = 0;
    if (!StorageSpeed(speed, value))
        return false;
    if (speed == m_speed)
        return true;
    m_speed = speed;
    return m_player->SetSpeed(value);
}

int CBinPlaybackInst::GetPlaySpeed() {
    return m_speed;
}

bool CBinPlaybackInst::SetPlayType(int type) {
    if (type != 1 && type != 2)
        return false;
    m_playType = type;
    return m_player->SetPlayType(type);
}

int CBinPlaybackInst::GetPlayType() {
    return m_playType;
}

bool CBinPlaybackInst::SetPlayFlag(uint8_t flag) {
    m_playFlag = flag;
    return m_player->SetPlayFlag(flag);
}

uint8_t CBinPlaybackInst::GetPlayFlag() {
    return m_playFlag;
}

// `frame` is read as well as written: its camera field picks whose frame to fetch, and it must be
// one this instance plays. Each refusal has its own code.
int CBinPlaybackInst::ReadFrame(BinFrame* frame, bool keyOnly) {
    if (!m_playing)
        return kReadNotPlaying;
    if (m_delivery != 1)
        return kReadNotPull;
    if (frame == nullptr || m_cameras.count(frame->camera) == 0)
        return kReadForeignCamera;
    QSTFrame stored{};
    // The player is handed the instance's own buffer. Whatever in the frame points into it holds
    // only until the next read or Stop().
    stored.packet = m_pullBuffer.get();
    stored.packetCapacity = kPullBufferBytes;
    const int32_t result = keyOnly ? m_player->GetNextKeyFrame(frame->camera, &stored)
                                   : m_player->GetNextFrame(frame->camera, &stored);
    switch (result) {
        case QST_FRAME_DELIVERED:
            break;
        case QST_FRAME_FINISHED:
            return kReadFinished;
        case QST_FRAME_PENDING:
            return kReadPending;
        default:
            return kReadFailed;
    }
    // Converted into a local first, so an unusable result leaves the caller's frame, and the
    // camera chosen in it, as it was.
    BinFrame read;
    if (!FromStorageFrame(stored, OnlyCamera(), read) || read.camera != frame->camera)
        return kReadUnusable;
    *frame = read;
    return kReadDelivered;
}

void CBinPlaybackInst::OnPlaybackData(IPlayback*, QSTFrame* stored) {
    ReportScope scope(this);
    BinFrame frame;
    // Reports that come after a release was asked for are dropped, as are frames of cameras this
    // instance does not play.
    if (stored == nullptr || m_releaseRequested || !FromStorageFrame(*stored, OnlyCamera(), frame) ||
        m_cameras.count(frame.camera) == 0)
        return;
    m_positionSeconds = frame.time.seconds;
    m_positionExtra = frame.time.extra;
    m_owner->OnPlaybackMediaData(this, &frame);
}

void CBinPlaybackInst::OnPlaybackFinish(IPlayback*) {
    ReportScope scope(this);
    if (m_releaseRequested)
        return;
    // Stopped before the owner is told, so a sink finds IsPlaying() false in its handler.
    Stop();
    m_owner->OnPlaybackFinish(this);
}

// Sinks get one fixed code whatever the library's details say, and the playing state is left
// unchanged.
void CBinPlaybackInst::OnPlaybackError(IPlayback*, const QSTErrorInfo*) {
    ReportScope scope(this);
    if (!m_releaseRequested)
        m_owner->OnPlaybackError(this, kPlaybackErrorCode);
}

IBinPlaybackManage* CreateBinPlaybackManage() {
    return new (std::nothrow) CBinPlaybackManage();
}

bool ReleaseBinPlaybackManage(IBinPlaybackManage* manage) {
    auto* own = dynamic_cast<CBinPlaybackManage*>(manage);
    if (own == nullptr)
        return false;
    delete own;
    return true;
}

CBinPlaybackManage::CBinPlaybackManage() {
    InitStorage();
}

// Releases the instances before UninitStorage(), as their players belong to the library.
CBinPlaybackManage::~CBinPlaybackManage() {
    for (CBinPlaybackInst* instance : m_instances)
        instance->Release();
    m_instances.clear();
    UninitStorage();
}

// Naming the base avoids a call back into this override.
bool CBinPlaybackManage::Register(IBinPlaybackManageSink* sink) {
    return zelk::IZelkObservable<IBinPlaybackManageSink>::Register(sink);
}

bool CBinPlaybackManage::Unregister(IBinPlaybackManageSink* sink) {
    return zelk::IZelkObservable<IBinPlaybackManageSink>::Unregister(sink);
}

// The folders are read when an instance is created; those already made keep the ones they were
// given. A refused list leaves the earlier one in place.
bool CBinPlaybackManage::SetPlaybackPath(const wchar_t* const* folders, int count) {
    if (folders == nullptr || count <= 0)
        return false;
    std::vector<std::wstring> kept = MakeStorageRoots(folders, count);
    if (kept.empty())
        return false;
    m_folders = std::move(kept);
    return true;
}

IBinPlaybackInst* CBinPlaybackManage::CreatePlaybackInst(const uint32_t* cameras, int count) {
    if (cameras == nullptr || count <= 0 || m_folders.empty())
        return nullptr;
    // Held in a local so that the array outlives the constructor call that reads it.
    const RootArray roots(m_folders);
    CBinPlaybackInst* instance = nullptr;
    try {
        instance = new CBinPlaybackInst(cameras, count, roots.Data(), roots.Count(), this);
    } catch (const std::exception&) {
        return nullptr;
    }
    m_instances.insert(instance);
    return instance;
}

// Compares addresses without reading through the given pointer, so null or an unknown instance
// simply gives false.
bool CBinPlaybackManage::ReleasePlaybackInst(IBinPlaybackInst* instance) {
    auto it = std::find_if(m_instances.begin(), m_instances.end(), [instance](CBinPlaybackInst* own) {
        return static_cast<IBinPlaybackInst*>(own) == instance;
    });
    if (instance == nullptr || it == m_instances.end())
        return false;
    CBinPlaybackInst* own = *it;
    // Taken out of the set before Release(), so a second request is refused even while the
    // deletion waits for a report to end.
    m_instances.erase(it);
    own->Release();
    return true;
}

// The frame is a local of the reporting instance and its data is borrowed, so a sink that needs it
// after the call must copy it.
void CBinPlaybackManage::OnPlaybackMediaData(IBinPlaybackInst* instance, const BinFrame* frame) {
    Notify(PlaybackEvent<&IBinPlaybackManageSink::OnPlaybackMediaData, IBinPlaybackInst*, const BinFrame*>(
        instance, frame));
}

void CBinPlaybackManage::OnPlaybackFinish(IBinPlaybackInst* instance) {
    Notify(PlaybackEvent<&IBinPlaybackManageSink::OnPlaybackFinish, IBinPlaybackInst*>(instance));
}

void CBinPlaybackManage::OnPlaybackError(IBinPlaybackInst* instance, int code) {
    Notify(PlaybackEvent<&IBinPlaybackManageSink::OnPlaybackError, IBinPlaybackInst*, int>(instance, code));
}

}  // namespace RecordMan
