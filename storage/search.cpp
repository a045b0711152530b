/*
 * Answers questions about what the record store holds, in two halves joined by messages. CSearch
 * checks the arguments and posts a request; CSearchProc::OnMessage walks the folders of its roots,
 * packs the answer into bytes and posts it back together with the request. CSearch::OnTaskResult
 * then uses the request's code to choose the sink call. The roots are the state that requests
 * share: a path message replaces them for the requests handled after it. Replies are packed
 * without padding, low byte first, so a change of layout must be matched by whoever reads the
 * sink's pointer.
 */
#include "storage/search.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "platform/byteorder.h"
#include "storage/cfgfiles.h"
#include "storage/comanager.h"
#include "storage/diskmanager.h"
#include "storage/searchfunc.h"

namespace Storvex {

namespace {

// Low byte first whatever the host's order: 0x01020304 goes out as 04 03 02 01. Times reads camera
// ids packed this way with LoadLE32.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

void PutI64(std::vector<uint8_t>& out, int64_t v) {
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
    }
}

// Missing or non-digit characters give 0, which a caller cannot tell from a real "00". In
// "20240101170503.bin", position 10 gives 5 and position 12 gives 3.
int64_t TwoDigits(const std::wstring& text, size_t at) {
    if (text.size() < at + 2 || text[at] < L'0' || text[at] > L'9' || text[at + 1] < L'0' ||
        text[at + 1] > L'9') {
        return 0;
    }
    return (text[at] - L'0') * 10 + (text[at + 1] - L'0');
}

// A reply of one word followed by `size` bytes, sized up front so that the bytes are copied once.
std::vector<uint8_t> Prefixed(uint32_t word, const uint8_t* bytes, size_t size) {
    std::vector<uint8_t> result;
    result.reserve(4 + size);
    PutU32(result, word);
    result.insert(result.end(), bytes, bytes + size);
    return result;
}

}  // namespace

// Words are stored in the order given, and both OnMessage and OnTaskResult read them back by
// index, so the order in each caller is part of the protocol.
bool CSearch::Post(int32_t code, std::initializer_list<int32_t> words, std::vector<uint8_t> extra) {
    auto message = std::make_unique<TaskMessage>();
    message->taskId = GetId();
    message->code = code;
    int index = 0;
    for (int32_t word : words) {
        message->SetWord(index++, word);
    }
    message->extra = std::move(extra);
    return CComManager::Instance()->PostMessage(std::move(message));
}

// True means only that the message was posted: OnMessage sends no answer to this request, so the
// sink hears nothing.
bool CSearch::SetSearchPath(const wchar_t* const* roots, int32_t count) {
    std::vector<uint8_t> extra = PackRoots(roots, count);
    return !extra.empty() && Post(kMsgSearchPath, {}, std::move(extra));
}

bool CSearch::SearchCamera() {
    return Post(kMsgSearchCamera, {});
}

bool CSearch::SearchDay(uint32_t camera) {
    return camera != 0 && Post(kMsgSearchDay, {int32_t(camera)});
}

bool CSearch::SearchHour(uint32_t camera, uint32_t day, int32_t selector) {
    // The 0 fills the place where SearchMinu carries its hour, keeping the selector at word 3 in
    // both requests.
    return camera != 0 && CSearchFunc::IsValidDay(day) && selector >= 0 &&
           Post(kMsgSearchHour, {int32_t(camera), int32_t(day), 0, selector});
}

bool CSearch::SearchMinu(uint32_t camera, uint32_t day, int32_t hour, int32_t selector) {
    return camera != 0 && CSearchFunc::IsValidDay(day) && hour >= 0 && hour <= 24 && selector >= 0 &&
           Post(kMsgSearchMinu, {int32_t(camera), int32_t(day), hour, selector});
}

bool CSearch::SearchSize(uint32_t camera, uint32_t day) {
    return camera != 0 && CSearchFunc::IsValidDay(day) &&
           Post(kMsgSearchSize, {int32_t(camera), int32_t(day)});
}

// One zero id refuses the whole request, before anything is posted. The ids travel in the extra
// bytes, four each, and Times goes by the length of those bytes.
bool CSearch::SearchTime(const uint32_t* cameras, int32_t count) {
    if (cameras == nullptr || count <= 0) {
        return false;
    }
    std::vector<uint8_t> extra;
    for (int32_t i = 0; i < count; ++i) {
        if (cameras[i] == 0) {
            return false;
        }
        PutU32(extra, cameras[i]);
    }
    return Post(kMsgSearchTime, {count}, std::move(extra));
}

void CSearch::OnTaskResult(const ResultRecord& record) {
    if (sink_ == nullptr || !record.message) {
        return;
    }
    if (record.error.code != 0) {
        sink_->OnSearchError(this, &record.error);
        return;
    }
    const TaskMessage& request = *record.message;
    // Points into the record's own buffer, so a sink that wants the bytes after the record is gone
    // has to copy them.
    const uint8_t* result = record.data.data();
    // The hour, minute and size replies start with the camera but do not hold the day, so it is
    // taken from the request.
    uint32_t day = static_cast<uint32_t>(request.Word(1));
    switch (request.code) {
        case kMsgSearchCamera:
            sink_->OnSearchCamera(this, result);
            break;
        case kMsgSearchDay:
            sink_->OnSearchDay(this, result);
            break;
        case kMsgSearchHour:
            sink_->OnSearchHour(this, day, result);
            break;
        case kMsgSearchMinu:
            sink_->OnSearchMinu(this, day, request.Word(2), result);
            break;
        case kMsgSearchSize:
            sink_->OnSearchSize(this, day, result);
            break;
        case kMsgSearchTime:
            sink_->OnSearchTime(this, result);
            break;
        default:
            break;
    }
}

CSearchProc::CSearchProc() {
    CDiskManager::Instance()->GetRoots(roots_);
}

void CSearchProc::OnMessage(std::unique_ptr<TaskMessage> message) {
    uint32_t camera = static_cast<uint32_t>(message->Word(0));
    // Passing through uint32_t keeps the widening to 64 bits from extending a sign.
    int64_t day = static_cast<uint32_t>(message->Word(1));
    std::vector<uint8_t> result;
    switch (message->code) {
        case kMsgSearchPath:
            roots_ = UnpackRoots(message->extra);
            return;  // no answer
        case kMsgSearchCamera:
            result = Cameras();
            break;
        case kMsgSearchDay:
            result = Days(camera);
            break;
        case kMsgSearchHour:
            result = Hours(camera, day);
            break;
        case kMsgSearchMinu:
            result = Minutes(camera, day, message->Word(2));
            break;
        case kMsgSearchSize:
            result = Size(camera, day);
            break;
        case kMsgSearchTime:
            result = Times(message->extra);
            break;
        default:
            return;
    }
    auto record = std::make_unique<ResultRecord>();
    record->data = std::move(result);
    // Moved only now because the cases above still read the message; OnTaskResult needs it for the
    // code, day and hour.
    record->message = std::move(message);
    CComManager::Instance()->PostResult(std::move(record));
}

// The reply is a count, then 44 bytes per entry: the id and a 40-byte name field. Entries are made
// per root, so a camera with records on two roots appears twice and is counted twice.
std::vector<uint8_t> CSearchProc::Cameras() const {
    CSearchFunc* walker = CSearchFunc::GetInstance();
    std::vector<uint8_t> entries;
    uint32_t count = 0;
    for (const std::wstring& root : roots_) {
        for (uint32_t id : walker->ListCameras(root)) {
            CCameraCfgParser config(root, id);
            std::string stamp;
            std::string name = "Unknown";
            if (config.NameCount() > 0) {
                config.GetName(config.NameCount() - 1, stamp, name);
            }
            char field[40] = {};
            // Copying at most 39 bytes into the zeroed field leaves a terminating zero even after
            // a long name.
            std::memcpy(field, name.data(), std::min<size_t>(name.size(), 39));
            PutU32(entries, id);
            entries.insert(entries.end(), field, field + sizeof field);
            ++count;
        }
    }
    return Prefixed(count, entries.data(), entries.size());
}

// The set merges the roots, so a day recorded on several is sent once, and the keys go out in
// ascending order. A camera without recorded days gets a count of 0.
std::vector<uint8_t> CSearchProc::Days(uint32_t camera) const {
    CSearchFunc* walker = CSearchFunc::GetInstance();
    std::set<int64_t> days;
    for (const std::wstring& root : roots_) {
        if (walker->HasCamera(root, camera)) {
            std::set<int64_t> found = walker->ListRecordedFolders(root, camera, 0, kDayFolder);
            days.insert(found.begin(), found.end());
        }
    }
    std::vector<uint8_t> result;
    PutU32(result, camera);
    PutU32(result, static_cast<uint32_t>(days.size()));
    for (int64_t key : days) {
        PutU32(result, static_cast<uint32_t>(key));
    }
    return result;
}

// One byte per hour follows the camera: 0 for no records, 1 for records without a known mask,
// otherwise mask * 2 + 1. A mask of 5 gives 11, so the low bit marks a recording and the event
// bits sit above it.
std::vector<uint8_t> CSearchProc::Hours(uint32_t camera, int64_t day) const {
    CSearchFunc* walker = CSearchFunc::GetInstance();
    uint8_t hours[24] = {};
    for (const std::wstring& root : roots_) {
        if (!walker->HasDay(root, camera, day)) {
            continue;
        }
        std::set<int64_t> listed = walker->ListRecordedFolders(root, camera, day, kHourFolder);
        CDayCfgParser config(DayFolderPath(root, camera, day));
        for (int64_t hour : listed) {
            int64_t index = hour % 100;
            // Hour folders are accepted by digit count alone, so a folder named 2024010199 can be
            // listed; its index 99 would fall outside the array.
            if (index < 0 || index > 23) {
                continue;
            }
            uint32_t total = 0;
            uint8_t mask = 0;
            hours[index] = config.IsValid() && config.Find(std::to_string(hour), total, mask)
                               ? static_cast<uint8_t>(mask * 2 + 1)
                               : 1;
        }
    }
    return Prefixed(camera, hours, sizeof hours);
}

std::vector<uint8_t> CSearchProc::Minutes(uint32_t camera, int64_t day, int32_t hour) const {
    CSearchFunc* walker = CSearchFunc::GetInstance();
    // Day 20240101 and hour 17 make 2024010117, the name of the hour folder.
    int64_t hourKey = day * 100 + hour;
    std::set<std::wstring> names;
    for (const std::wstring& root : roots_) {
        if (walker->HasHour(root, camera, hourKey)) {
            walker->ListHourFiles(root, camera, hourKey, 1, names);
        }
    }
    uint8_t minutes[60] = {};
    // When a minute has several files, the last name in order decides its byte. A short name sorts
    // before one with mask digits, since '.' is below '0', so the masked name overwrites the plain
    // 1.
    for (const std::wstring& name : names) {
        int64_t minute = TwoDigits(name, 10);
        if (minute < 60) {
            // Stores written before kept a minute's further files under the mask raised by 32 or
            // 64: only the five event bits are ever reported.
            int64_t mask = TwoDigits(name, 12) % 32;
            // An 18-character name carries mask digits: 35 becomes 3 after the remainder and is
            // reported as 7. A 16-character name has none and reports 1.
            minutes[minute] = name.size() == 18 ? static_cast<uint8_t>(mask * 2 + 1) : 1;
        }
    }
    return Prefixed(camera, minutes, sizeof minutes);
}

std::vector<uint8_t> CSearchProc::Size(uint32_t camera, int64_t day) const {
    uint64_t bytes = 0;
    for (const std::wstring& root : roots_) {
        CDayCfgParser config(DayFolderPath(root, camera, day));
        // A root whose day configuration is not valid contributes an empty list, and so nothing to
        // the sum.
        for (const HourEntry& hour : config.IsValid() ? config.Entries() : std::vector<HourEntry>()) {
            bytes += hour.total;
        }
    }
    std::vector<uint8_t> result;
    PutU32(result, camera);
    // Sent in thousands, rounded down, so a total of 999 gives 0. The cap keeps a huge sum from
    // wrapping to a small number.
    PutU32(result, static_cast<uint32_t>(std::min<uint64_t>(bytes / 1000, UINT32_MAX)));
    return result;
}

// Each entry is 20 bytes: the id, then the first and last time as 64-bit seconds. A camera whose
// folder exists but yields no time is still sent, with both times 0.
std::vector<uint8_t> CSearchProc::Times(const std::vector<uint8_t>& cameras) const {
    CSearchFunc* walker = CSearchFunc::GetInstance();
    std::vector<uint8_t> entries;
    uint32_t count = 0;
    for (size_t at = 0; at + 4 <= cameras.size(); at += 4) {
        uint32_t camera = zplat::LoadLE32(cameras.data() + at);
        bool present = false;
        bool found = false;
        int64_t first = 0;
        int64_t last = 0;
        for (const std::wstring& root : roots_) {
            if (!walker->HasCamera(root, camera)) {
                continue;
            }
            present = true;
            int64_t rootFirst = 0;
            int64_t rootLast = 0;
            // These lookups also change the disk: while searching for the edge, FindEdgeTime
            // removes, without force, hour and day folders in which it found no closed record.
            if (walker->GetFirstTime(root, camera, rootFirst) &&
                walker->GetLastTime(root, camera, rootLast)) {
                // The first root with times sets both values outright; otherwise the initial 0
                // would win every min.
                first = found ? std::min(first, rootFirst) : rootFirst;
                last = found ? std::max(last, rootLast) : rootLast;
                found = true;
            }
        }
        // A camera found on no root is left out, so the reply can be shorter than the request and
        // entries must be matched by id, not by position.
        if (!present) {
            continue;
        }
        PutU32(entries, camera);
        PutI64(entries, first);
        PutI64(entries, last);
        ++count;
    }
    return Prefixed(count, entries.data(), entries.size());
}

}  // namespace Storvex
