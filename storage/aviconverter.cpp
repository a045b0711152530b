/*
 * Turns the recordings of several cameras over a time range into AVI files. CAVIConverter is the
 * caller's side: it checks the range, keeps its own state and posts messages through CComManager.
 * CAVIConverterProc takes them in OnMessage, opens one CConverter per camera and starts a thread
 * whose Run works through the cameras one after another, packet by packet. A CConverter reads
 * packets from its CGraber and feeds them to the AVI writer, beginning files at key frames.
 * Progress and errors go back as result records to OnTaskResult, which calls the sink. While Run
 * is going, the message side steers it through state_ alone.
 */
#include "storage/aviconverter.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>

#include "base/TextConv.h"
#include "platform/byteorder.h"
#include "storage/cfgfiles.h"
#include "storage/comanager.h"
#include "storage/diskmanager.h"
#include "storage/mediapacket.h"
#include "storage/ringbuffer.h"
#include "storage/searchfunc.h"
#include "storage/timekeys.h"

namespace Storvex {

namespace {

// ConvertNext gives up with QST_ERROR_DEST_FULL once free space is down to this value: 5 MB left
// ends the conversion, 6 MB lets it go on.
constexpr uint64_t kMinFreeMB = 5;
constexpr int32_t kDefaultMaxSizeMB = 2000;
// Used when splitMinutes is below 0; 65535 seconds are 18 hours, 12 minutes and 15 seconds.
constexpr int32_t kDefaultMaxSeconds = 65535;

// The writer's codec of a video type byte; 0 for types that cannot start a file.
int CodecOf(uint8_t type) {
    // The high four bits alone choose the codec, so 0x61 and 0x65 both give H.264. A result of 0
    // makes Feed fail with QST_ERROR_CONVERT when such a key frame would have to begin a file.
    switch (type >> 4) {
        case 0x5:
            return IZelkAVIEX::kCodecMpeg4;
        case 0x6:
            return IZelkAVIEX::kCodecH264;
        case 0x7:
            return IZelkAVIEX::kCodecMjpeg;
        case 0xA:
            return IZelkAVIEX::kCodecQbtl;
        case 0xE:
        case 0xF:
            return IZelkAVIEX::kCodecH264SubHeader;
        default:
            return 0;
    }
}

// The writer's audio kind of an audio type byte; -1 for audio that is not converted.
int AudioKindOf(uint8_t type) {
    // The whole byte has to match. A type ending in 3 gives the kind of its partner ending in 1
    // plus 10: 0x21 is 1, 0x23 is 11.
    switch (type) {
        case 0x81:
            return 0;
        case 0x21:
            return 1;
        case 0x41:
            return 2;
        case 0x83:
            return 10;
        case 0x23:
            return 11;
        case 0x43:
            return 12;
        default:
            return -1;
    }
}

}  // namespace

CAVIConverter::~CAVIConverter() {
    // The worker converts on a thread of its own and does not notice this object going away, so it
    // has to be told to stop.
    if (state_ != kConvertStopped) {
        Stop();
    }
}

bool CAVIConverter::Post(int32_t code) {
    auto message = std::make_unique<TaskMessage>();
    message->taskId = GetId();
    message->code = code;
    // OnMessage reads the range of a start message back from the same slots, 0 and 2; both sides
    // must change together.
    message->SetTime(0, range_.start);
    message->SetTime(2, range_.end);
    return CComManager::Instance()->PostMessage(std::move(message));
}

bool CAVIConverter::Start(const QSTTimeRange* range) {
    // Neither a finish nor an error resets state_ in OnTaskResult, so a further Start needs a Stop
    // before it.
    if (state_ != kConvertStopped) {
        return false;
    }
    state_ = kConvertRunning;
    // A null range, a negative time or a start after the end is refused, and the sink hears of it
    // inside this call. Equal start and end pass; Run counts them as one second.
    if (range == nullptr || range->start.sec < 0 || range->end.sec < 0 ||
        TimeGreater(range->start, range->end)) {
        QSTErrorInfo error{};
        error.code = QST_ERROR_BAD_RANGE;
        sink_->OnConvertError(this, &error);
        return false;
    }
    range_ = *range;
    return Post(kMsgConvertStart);
}

bool CAVIConverter::Stop() {
    if (state_ == kConvertStopped) {
        return false;
    }
    state_ = kConvertStopped;
    return Post(kMsgConvertStop);
}

bool CAVIConverter::Pause() {
    if (state_ == kConvertPaused) {
        return false;
    }
    state_ = kConvertPaused;
    return Post(kMsgConvertPause);
}

bool CAVIConverter::Resume() {
    if (state_ != kConvertPaused) {
        return false;
    }
    state_ = kConvertRunning;
    return Post(kMsgConvertResume);
}

// The error is looked at first, then the percentage. Run holds its running reports to 99 at most,
// so 100 can serve as the sign of a complete conversion.
void CAVIConverter::OnTaskResult(const ResultRecord& record) {
    if (record.error.code != 0) {
        sink_->OnConvertError(this, &record.error);
    } else if (record.values[0] == 100) {
        sink_->OnConvertFinish(this);
    } else {
        sink_->OnConvertProgress(this, record.values[0]);
    }
}

CConverter::CConverter(const std::vector<std::wstring>* roots, const ConvertSettings* settings,
                       uint32_t camera, const std::wstring& name)
    : roots_(roots), settings_(settings), camera_(camera), name_(name) {}

CConverter::~CConverter() {
    ReleaseAVI();
}

// avi_ is cleared before the writer is released: should the release call back into OnAVISplit, the
// nested call finds null and does nothing. Calling this with no file open is harmless for the same
// reason.
void CConverter::ReleaseAVI() {
    if (avi_ != nullptr) {
        IZelkAVIEX* process = avi_;
        avi_ = nullptr;
        ReleaseAVIProcess(process);
    }
}

// Leaves avi_ null, which is how Feed learns that the file ended during InputVideo. The next key
// frame then opens a new one.
void CConverter::OnAVISplit() {
    ReleaseAVI();
}

bool CConverter::Open(const QSTTimeRange& range) {
    ReleaseAVI();
    error_ = 0;
    unread_ = 0;
    files_ = 0;
    reader_ = std::make_unique<CGraber>(camera_, roots_);
    if (!reader_->Open(1, 1, range.start, range.end, range.start)) {
        // A reader that fails without a code counts as having no record, so Error() is not 0 after
        // a failed Open.
        error_ = reader_->GetError().code != 0 ? reader_->GetError().code : QST_ERROR_NO_RECORD;
        reader_.reset();
        return false;
    }
    reader_->SetAudio(true);
    // The range's last group of pictures may run on into the next minute's file. Its frames up to
    // the next key frame belong here: the next minute's conversion begins at that key frame, so
    // consecutive conversions together hold every frame.
    nextMinute_ = range.end.sec - range.end.sec % 60 + 60;
    reader_->SetEnd({nextMinute_, 0});
    return true;
}

int32_t CConverter::OpenAVI(int64_t seconds, int codec) {
    std::tm fields{};
    if (!SecondsToTm(seconds, fields)) {
        return QST_ERROR_CONVERT;
    }
    // The camera name becomes one path component of the destination folder, nothing more.
    std::wstring name = name_.empty() ? std::wstring() : CameraFileName(WideToUtf8(name_));
    // A camera without a usable name is named by its number: 0x1a gives "Cam0000001a", which with
    // its zero takes 12 of the 16 places.
    if (name.empty()) {
        wchar_t fallback[16];
        std::swprintf(fallback, 16, L"Cam%08x", camera_);
        name = fallback;
    }
    wchar_t stamp[32];
    // The fields are printed without adding the 1900 and 1 that the C library's std::tm calls for,
    // so the stamp relies on SecondsToTm filling in calendar values.
    std::swprintf(stamp, 32, L"_%04d%02d%02d%02d%02d%02d.avi", fields.tm_year, fields.tm_mon, fields.tm_mday,
                  fields.tm_hour, fields.tm_min, fields.tm_sec);
    std::wstring folder = settings_->destination;
    // "/out//" becomes "/out", while the size test keeps a lone "/" from shrinking to an empty
    // folder.
    while (folder.size() > 1 && (folder.back() == L'/' || folder.back() == L'\\')) {
        folder.pop_back();
    }
    std::wstring path = folder + L"/" + name + stamp;
    avi_ = CreateAVIProcess(this);
    if (avi_ == nullptr) {
        return QST_ERROR_CONVERT;
    }
    if (!avi_->Open(path.c_str(), name_.c_str(), settings_->standard != 0, codec, -1, -1, -1)) {
        ReleaseAVI();
        // The folder passed the caller's check and yet takes no file: told as such while it has
        // taken none of this camera's.
        return files_ == 0 ? QST_ERROR_CREATE_FILE : QST_ERROR_CONVERT;
    }
    ++files_;
    // Only negative settings get the defaults; 0 is passed to the writer as it stands. A
    // splitMinutes of 15 becomes 900 seconds.
    avi_->SetMaxFileSize(settings_->maxSizeMB < 0 ? kDefaultMaxSizeMB : settings_->maxSizeMB);
    avi_->SetMaxDuration(settings_->splitMinutes < 0 ? kDefaultMaxSeconds : settings_->splitMinutes * 60);
    return 0;
}

// A packet has an 8-byte header: type, key byte (0 marks a key frame) and a big-endian sequence
// number in bytes 2 and 3; the payload follows. Shorter packets are passed over as a success, and
// false is returned only when a file could not be begun.
bool CConverter::Feed(const uint8_t* packet, uint32_t length, StorTime time) {
    if (length < 8) {
        return true;
    }
    uint8_t type = packet[0];
    if (IsVideoPacketType(type)) {
        uint8_t key = packet[1];
        uint16_t sequence = zplat::LoadBE16(packet + 2);
        // A split ends the file at this frame; when it is a key frame it begins the next file, so
        // nothing between the two files is lost.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (avi_ == nullptr) {
                // Frames that arrive with no file open are dropped until a key frame comes,
                // because the others depend on frames the new file would not hold.
                if (key != 0) {
                    return true;
                }
                int codec = CodecOf(type);
                error_ = codec == 0 ? QST_ERROR_CONVERT : OpenAVI(time.sec, codec);
                if (error_ != 0) {
                    return false;
                }
            }
            // A refusal with avi_ still set loses just this frame. A refusal with avi_ null means
            // OnAVISplit ran during the call, so the loop goes round again and offers the frame to
            // a new file if it is a key frame.
            if (avi_->InputVideo(packet + 8, static_cast<int>(length - 8), sequence, key) ||
                avi_ != nullptr) {
                return true;
            }
        }
        return true;
    }
    int kind = AudioKindOf(type);
    // Audio cannot open a file: what comes before the first key frame, or between a split and the
    // next one, is dropped.
    if (kind >= 0 && avi_ != nullptr) {
        avi_->InputAudio(packet + 8, static_cast<int>(length - 8), zplat::LoadBE16(packet + 2), kind);
    }
    return true;
}

bool CConverter::ConvertNext(uint8_t* buffer, uint32_t capacity, int32_t& length, StorTime& time,
                             bool& newFile) {
    if (!reader_) {
        error_ = QST_ERROR_CONVERT;
        return false;
    }
    length = reader_->ReadForward(buffer, capacity, time, newFile);
    // With nextMinute_ at 180, a dependent frame at 181 is still converted, but a key frame at 180
    // ends the range. The length tests come before the bytes they guard.
    if (length > 0 && time.sec >= nextMinute_ && IsVideoPacketType(buffer[0]) && length >= 2 &&
        buffer[1] == 0) {
        length = 0;  // the next minute's first key frame: the range is done
    }
    if (length == 0) {
        ReleaseAVI();
        return true;
    }
    if (length < 0) {
        // The reader has moved past the minute it could not read: the rest converts, and the end
        // reports the loss.
        unread_ = reader_->GetError().code;
        return true;
    }
    if (!Feed(buffer, static_cast<uint32_t>(length), time)) {
        ReleaseAVI();
        return false;
    }
    uint64_t freeMB = 0;
    uint64_t totalMB = 0;
    // Checked after each packet that was fed. When the free space cannot be determined, the
    // conversion goes on.
    if (CSearchFunc::GetDiskSpace(settings_->destination, freeMB, totalMB) && freeMB <= kMinFreeMB) {
        error_ = QST_ERROR_DEST_FULL;
        ReleaseAVI();
        return false;
    }
    return true;
}

CAVIConverterProc::CAVIConverterProc(const std::vector<std::wstring>& roots,
                                     const std::vector<std::pair<uint32_t, std::string>>& cameras,
                                     ConvertSettings settings)
    : roots_(roots), settings_(std::move(settings)), buffer_(new uint8_t[kPopCapacity]) {
    if (roots_.empty()) {
        CDiskManager::Instance()->GetRoots(roots_);
    }
    std::set<uint32_t> kept;
    for (const auto& camera : cameras) {
        kept.insert(camera.first);
    }
    CSearchFunc::GetInstance()->FilterCamerasOnRoots(kept, roots_);
    for (const auto& [camera, name] : cameras) {
        // A camera listed twice keeps the name of its first entry. The converters hold pointers to
        // roots_ and settings_, which are declared ahead of them and so outlive them.
        if (kept.count(camera) != 0 && converters_.count(camera) == 0) {
            converters_[camera] = std::make_unique<CConverter>(&roots_, &settings_, camera, Utf8ToWide(name));
        }
    }
}

CAVIConverterProc::~CAVIConverterProc() {
    // Run uses the members through this, so the thread must be joined before they are destroyed.
    StopThread();
}

void CAVIConverterProc::SetState(int32_t state) {
    {
        // Taking the lock keeps the change from falling between Run's test of state_ and its going
        // to sleep, where the wake-up would be lost.
        std::lock_guard<std::mutex> guard(stateLock_);
        state_ = state;
    }
    stateChanged_.notify_all();
}

void CAVIConverterProc::StopThread() {
    // The state has to change before the join, or a paused Run would wait on and the join would
    // never return. Run sees it after the packet in hand.
    SetState(kConvertStopped);
    if (thread_.joinable()) {
        thread_.join();
    }
}

void CAVIConverterProc::OnMessage(std::unique_ptr<TaskMessage> message) {
    switch (message->code) {
        case kMsgConvertStart: {
            if (state_ != kConvertStopped) {
                return;
            }
            // Assigning to a std::thread that is still joinable ends the program, so it is joined
            // before a new one is stored.
            if (thread_.joinable()) {
                thread_.join();  // the previous conversion has ended
            }
            SetState(kConvertRunning);
            range_ = {message->Time(0), message->Time(2)};
            // One camera that cannot be opened ends the start with its error. No AVI file exists
            // at that point, since Feed creates them later.
            for (auto& [camera, converter] : converters_) {
                if (!converter->Open(range_)) {
                    Report(kMsgConvertStart, converter->Error());
                    return;
                }
            }
            thread_ = std::thread(&CAVIConverterProc::Run, this);
            break;
        }
        case kMsgConvertStop:
            if (state_ != kConvertStopped) {
                StopThread();
            }
            break;
        case kMsgConvertPause:
            if (state_ == kConvertRunning) {
                SetState(kConvertPaused);
            }
            break;
        // Resuming only from a pause keeps a late message from reviving a stopped conversion.
        case kMsgConvertResume:
            if (state_ == kConvertPaused) {
                SetState(kConvertRunning);
            }
            break;
        default:
            break;
    }
}

void CAVIConverterProc::PostProgress(int32_t percent) {
    CComManager* manager = CComManager::Existing();
    if (manager == nullptr) {
        return;
    }
    auto record = std::make_unique<ResultRecord>();
    record->values[0] = percent;
    record->progress = percent != 100;  // the end is never refused
    record->message = std::make_unique<TaskMessage>();
    record->message->taskId = GetId();
    record->message->code = kMsgConvertStart;
    manager->PostResult(std::move(record));
}

void CAVIConverterProc::Run() {
    // A range under one second counts as one; products in 64 bits.
    int64_t range = std::max<int64_t>(int64_t(range_.end.sec) - range_.start.sec, 1);
    int64_t cameras = static_cast<int64_t>(converters_.size());
    int64_t done = 0;
    int64_t last = 0;
    for (auto& [camera, converter] : converters_) {
        for (;;) {
            {
                // A paused conversion waits here; Stop and Resume wake it.
                std::unique_lock<std::mutex> lock(stateLock_);
                stateChanged_.wait(lock, [this] { return state_ != kConvertPaused; });
            }
            if (state_ == kConvertStopped) {
                converter->ReleaseAVI();
                return;
            }
            int32_t length = 0;
            StorTime time{0, 0};
            bool newFile = false;
            bool ok = false;
            // An exception leaving the thread's function would end the program, so a parser
            // failure becomes an error report here.
            try {
                ok = converter->ConvertNext(buffer_.get(), kPopCapacity, length, time, newFile);
            } catch (const CParserException&) {
                converter->ReleaseAVI();
                Report(kMsgConvertStart, QST_ERROR_PARSE);
                return;
            }
            if (!ok) {
                converter->ReleaseAVI();
                Report(kMsgConvertStart, converter->Error());
                return;
            }
            // Progress is worked out only when the reader enters a new file. With 120 seconds and
            // 2 cameras, 60 seconds into the second one, it is 60 * 100 / 240 + 100 / 2 = 75.
            if (newFile) {
                // Packets of a last minute file may lie past the end: 100 is only the end's.
                int64_t percent =
                    (int64_t(time.sec) - range_.start.sec) * 100 / (range * cameras) + done / cameras;
                percent = std::clamp<int64_t>(percent, 0, 99);
                // Reports only rise, and 0 is not sent because last starts there.
                if (percent > last) {
                    PostProgress(static_cast<int32_t>(percent));
                    last = percent;
                }
            }
            if (length == 0) {
                converter->ReleaseAVI();
                done += 100;
                break;
            }
        }
    }
    // A minute passed over is told only after the other material has been converted. The first
    // camera with a loss gives the code, and the sink then gets an error in place of the finish.
    for (auto& [camera, converter] : converters_) {
        if (converter->Unread() != 0) {
            Report(kMsgConvertStart, converter->Unread());
            return;
        }
    }
    PostProgress(100);
}

}  // namespace Storvex
