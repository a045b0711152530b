/*
 * Turns the replies of a media server connection into calls on one camera item or on the facade's
 * notification sink. A handler looks the camera up through ReplyCamera, checks the status and
 * record where it needs them, then either applies the reply to the item or passes it to ReplySink
 * under the camera's key. A reply whose id finds no camera is dropped without a report. The router
 * keeps no data between calls, so what a reply changes lives in the item or behind the sink.
 */
#include "serverman/server/MediaReplyRouter.h"

#include <algorithm>
#include <vector>

#include "serverman/ServerManInst.h"
#include "serverman/camera/CameraItem.h"

namespace ServerMan {

AlarmLogItem ToAlarmLogItem(const ServerConn::MSLogItem& record) {
    AlarmLogItem item;
    // Fills the leading places one to one; the fixed assignments after it reach index 14, so the
    // target array must hold at least 15 words.
    for (size_t w = 0; w < record.words.size(); ++w)
        item.words[w] = record.words[w];
    // Only lengths are written, at 6, 8, 12 and 14. A block1 of 40 elements gives words[6] = 40,
    // while words[7], its pointer place, keeps the value AlarmLogItem initializes it with.
    item.words[6] = static_cast<uint32_t>(record.block1.size());
    item.words[8] = static_cast<uint32_t>(record.block2.size());
    item.words[10] = record.word7;
    item.words[11] = record.word8;
    item.words[12] = static_cast<uint32_t>(record.block3.size());
    item.words[14] = static_cast<uint32_t>(record.block4.size());
    return item;
}

// A failed status or a null record leaves the item untouched, so it keeps the quality values it
// had before.
void CMediaReplyRouter::OnCameraQuality(int32_t, int32_t status, uint32_t cameraId,
                                        const ServerConn::MSCameraStatus* record) {
    CCameraItem* camera = ReplyCamera(cameraId);
    if (status == 0 && camera != nullptr && record != nullptr)
        camera->ApplyQuality(record->qualityWord, record->quality1, record->quality2, record->state);
}

void CMediaReplyRouter::OnRecordQuality(int32_t, int32_t status, uint32_t cameraId,
                                        const ServerConn::MSRecordQuality* record) {
    CCameraItem* camera = ReplyCamera(cameraId);
    if (status == 0 && camera != nullptr && record != nullptr)
        camera->ApplyRecordQuality(record->qualityWord, record->quality1, record->quality2);
}

void CMediaReplyRouter::OnRecordTime(int32_t, int32_t status, uint32_t count,
                                     const ServerConn::MSRecordSpan* records) {
    // Status and pointer are tested in the loop condition, so a failed or null reply runs zero
    // rounds. Each record names its own camera: one reply can serve several items, and an unknown
    // id skips just that record.
    for (uint32_t i = 0; status == 0 && records != nullptr && i < count; ++i)
        if (CCameraItem* camera = ReplyCamera(records[i].cameraId))
            camera->OnRecordTime(records[i].first, records[i].second);
}

// The days pointer goes on together with count without a null test, so the item's handler is the
// place that has to allow for null.
void CMediaReplyRouter::OnRecordDate(int32_t, int32_t status, uint32_t cameraId, uint32_t count,
                                     const uint32_t* days) {
    CCameraItem* camera = ReplyCamera(cameraId);
    if (status == 0 && camera != nullptr)
        camera->OnRecordDate(count, days);
}

void CMediaReplyRouter::OnRecordHour(int32_t, int32_t status, uint32_t cameraId, uint32_t word,
                                     const uint8_t* hours) {
    CCameraItem* camera = ReplyCamera(cameraId);
    if (status == 0 && camera != nullptr)
        camera->OnRecordHour(word, hours);
}

void CMediaReplyRouter::OnRecordMinute(int32_t, int32_t status, uint32_t cameraId, uint32_t first,
                                       uint32_t second, const uint8_t* minutes) {
    CCameraItem* camera = ReplyCamera(cameraId);
    if (status == 0 && camera != nullptr)
        camera->OnRecordMinute(first, second, minutes);
}

void CMediaReplyRouter::OnCameraMSExInfo(int32_t, int32_t status, uint32_t count,
                                         const ServerConn::MSCameraExInfo* records) {
    for (uint32_t i = 0; status == 0 && records != nullptr && i < count; ++i) {
        // Looked up per record, because the records of one reply may belong to different cameras;
        // an unknown one must not stop the rest.
        CCameraItem* camera = ReplyCamera(records[i].cameraId);
        if (camera == nullptr)
            continue;
        // The item reads the flags at their reply offsets 4 to 15.
        uint8_t bytes[16] = {};
        // The length comes from the source array. Twelve flags fill bytes 4 to 15, flags[0]
        // landing in bytes[4] and flags[11] in bytes[15], while bytes 0 to 3 stay 0. More flags
        // would need a larger buffer.
        std::copy(std::begin(records[i].flags), std::end(records[i].flags), bytes + 4);
        camera->ApplyMSExInfo(bytes, sizeof(bytes));
    }
}

void CMediaReplyRouter::OnUpdateImage(int32_t, int32_t status, uint32_t first, uint32_t second,
                                      uint8_t result) {
    if (status != 0)
        return;
    // One of the two words is the camera id; the first that names a camera of this server counts.
    CCameraItem* camera = ReplyCamera(first);
    // The second word is tried only when the first finds nothing. With words 7 and 12 and only
    // camera 12 known, camera 12 gets the reply; if both were known, camera 7 would.
    if (camera == nullptr)
        camera = ReplyCamera(second);
    if (camera == nullptr)
        return;
    // Both words are passed in their arrival order, whichever of them matched. The pair is a
    // local, so its pointer is valid only during the call.
    ServerConn::MSWordPair reply{first, second};
    camera->OnUpdateImage(result, &reply);
}

// The status is not filtered here: the item also receives failures, and the record may then be
// null.
void CMediaReplyRouter::OnPresetSchedule(int32_t, uint32_t cameraId, int32_t status,
                                         const ServerConn::MSPresetSchedule* record) {
    if (CCameraItem* camera = ReplyCamera(cameraId))
        camera->OnPresetSchedule(status, record);
}

void CMediaReplyRouter::OnCameraDebugInfo(int32_t, int32_t status, uint32_t cameraId, const char* text) {
    CCameraItem* camera = ReplyCamera(cameraId);
    if (status == 0 && camera != nullptr)
        camera->ApplyDebugInfo(text);
}

// Only result 0 counts as connected; any other value, such as -1, reaches the item as false and
// the code itself is lost.
void CMediaReplyRouter::OnMediaConnect(int32_t, uint32_t cameraId, int32_t result) {
    if (CCameraItem* camera = ReplyCamera(cameraId))
        camera->OnMediaConnect(result == 0);
}

// The reason is dropped, so the item cannot tell one kind of disconnect from another.
void CMediaReplyRouter::OnMediaDisconnect(int32_t, uint32_t cameraId, int32_t) {
    if (CCameraItem* camera = ReplyCamera(cameraId))
        camera->OnMediaDisconnect();
}

void CMediaReplyRouter::OnResetBuffer(int32_t, uint32_t cameraId, uint32_t value, int32_t status) {
    CCameraItem* camera = ReplyCamera(cameraId);
    if (status == 0 && camera != nullptr)
        camera->OnResetBuffer(value);
}

// Forwards failures as well as successes, since the item needs the status itself to learn how its
// request ended.
void CMediaReplyRouter::OnResponse51(int32_t, uint32_t cameraId, int32_t status) {
    if (CCameraItem* camera = ReplyCamera(cameraId))
        camera->OnPlayAnswer(status);
}

// Shares the path of response 51, so the item sees the same play answer for both and cannot tell
// which of them arrived.
void CMediaReplyRouter::OnResponse97(int32_t handle, uint32_t cameraId, int32_t status) {
    OnResponse51(handle, cameraId, status);
}

void CMediaReplyRouter::OnPlaybackFinish(int32_t, uint32_t cameraId) {
    if (CCameraItem* camera = ReplyCamera(cameraId))
        camera->OnPlaybackFinished();
}

void CMediaReplyRouter::OnResponse61(int32_t, uint32_t cameraId, int32_t status) {
    if (CCameraItem* camera = ReplyCamera(cameraId))
        camera->OnSpeedAnswer(status);
}

void CMediaReplyRouter::OnResponse63(int32_t, uint32_t cameraId, int32_t status) {
    if (CCameraItem* camera = ReplyCamera(cameraId))
        camera->OnModeAnswer(status);
}

// Answers a question from the connection instead of delivering a reply. An unknown camera gives 0,
// which the caller cannot tell from a media kind whose value is 0.
int32_t CMediaReplyRouter::GetMediaState(int32_t, uint32_t cameraId) {
    CCameraItem* camera = ReplyCamera(cameraId);
    return camera == nullptr ? 0 : static_cast<int32_t>(camera->GetMediaKind());
}

// The frame is handed on by reference without a copy here, and ReplyCamera runs once per frame, so
// the cost of that lookup matters.
void CMediaReplyRouter::OnMediaData(int32_t, uint32_t cameraId, const ServerConn::MediaFrameInfo* frame) {
    CCameraItem* camera = ReplyCamera(cameraId);
    if (camera != nullptr && frame != nullptr)
        camera->OnMediaData(*frame);
}

void CMediaReplyRouter::OnCameraType(int32_t, uint32_t cameraId, int32_t error,
                                     const ServerConn::OnlineCameraTypeInfo* info) {
    CCameraItem* camera = ReplyCamera(cameraId);
    if (error != 0 || camera == nullptr || info == nullptr)
        return;
    // Builds the flag array by position: places 0 to 2 here, 3 to 18 from the copy below, 19 last.
    // The item receives a bare array, so this order is the contract with ApplyCameraType.
    uint8_t flags[20] = {info->kindA, info->bit1, info->kindB};
    // Sixteen entries starting at place 3 end at place 18, which leaves exactly place 19 for the
    // assignment that follows.
    std::copy(std::begin(info->bits3to18), std::end(info->bits3to18), flags + 3);
    flags[19] = info->p4Bit16;
    camera->ApplyCameraType(flags, info->low, info->high, info->p2High);
}

void CMediaReplyRouter::OnVideoMode(int32_t, uint32_t cameraId, int32_t error,
                                    const ServerConn::OnlineVideoModeInfo* info) {
    CCameraItem* camera = ReplyCamera(cameraId);
    if (error == 0 && camera != nullptr && info != nullptr)
        camera->ApplyVideoMode(info->p2Nibbles);
}

void CMediaReplyRouter::OnCommand257(int32_t, uint32_t cameraId, int32_t error, uint32_t value) {
    CCameraItem* camera = ReplyCamera(cameraId);
    if (error == 0 && camera != nullptr)
        camera->ApplyOnlineParam(value);
}

// Goes straight to the sink; the item only supplies its key and its state is not changed. Any
// nonzero value is reported as 1, so 5 becomes 1.
void CMediaReplyRouter::OnQueryAutoScan(int32_t, uint32_t cameraId, int32_t error, uint32_t value) {
    CCameraItem* camera = ReplyCamera(cameraId);
    if (error == 0 && camera != nullptr)
        ReplySink()->OnOnlineQueryAutoScan(camera->GetCameraKey(), value != 0 ? 1 : 0);
}

void CMediaReplyRouter::OnGetControlDO(int32_t, uint32_t cameraId, int32_t error,
                                       const ServerConn::OnlineControlDO* info) {
    CCameraItem* camera = ReplyCamera(cameraId);
    if (error != 0 || camera == nullptr || info == nullptr)
        return;
    // The sink gets the address of a local copy in the facade's own type, so a receiver that wants
    // the values later must copy them during the call.
    ControlDO copy{info->enabled, info->interval};
    ReplySink()->OnOnlineGetControlDO(camera->GetCameraKey(), &copy);
}

void CMediaReplyRouter::OnImageVersion(int32_t, uint32_t cameraId, int32_t error,
                                       const ServerConn::OnlineImageVersion* info) {
    CCameraItem* camera = ReplyCamera(cameraId);
    if (error == 0 && camera != nullptr && info != nullptr)
        camera->ApplyImageVersion(info->p1, info->p2, info->p3);
}

void CMediaReplyRouter::OnSDRecordStatus(int32_t, uint32_t cameraId, int32_t error,
                                         const ServerConn::OnlineSDRecordStatus* info) {
    CCameraItem* camera = ReplyCamera(cameraId);
    if (error != 0 || camera == nullptr || info == nullptr)
        return;
    SDRecordStatus copy{info->p1, info->p2};
    ReplySink()->OnOnlineGetSDRecordStatus(camera->GetCameraKey(), &copy);
}

void CMediaReplyRouter::OnGetPreset(int32_t, uint32_t cameraId, int32_t error, uint8_t maxCount,
                                    uint16_t count, const ServerConn::OnlinePresetEntry* entries) {
    CCameraItem* camera = ReplyCamera(cameraId);
    if (error != 0 || camera == nullptr)
        return;
    std::vector<PresetValue> kept;
    // Entries with an id above maxCount are left out. With maxCount 3 and ids 1, 3 and 9, two
    // entries are kept. Null entries give an empty list.
    for (uint16_t i = 0; entries != nullptr && i < count; ++i)
        if (entries[i].id <= maxCount)
            kept.push_back({entries[i].id, 0, entries[i].name});
    // Reports the filtered size, not the count received. An empty list is still reported, so the
    // requester gets an answer; data() may then be null and must not be read.
    ReplySink()->OnOnlineGetPreset(camera->GetCameraKey(), maxCount, static_cast<uint32_t>(kept.size()),
                                   kept.data());
}

void CMediaReplyRouter::OnPTZOPos(int32_t, uint32_t cameraId, int32_t error,
                                  const ServerConn::OnlinePTZPos* position) {
    CCameraItem* camera = ReplyCamera(cameraId);
    // A position with none of the three low mask bits set carries no axis, so it is not reported.
    if (error != 0 || camera == nullptr || position == nullptr || (position->mask & 0x7) == 0)
        return;
    PTZPosition copy;
    // Higher bits are cleared before the axes are chosen. Mask 0x0D becomes 0x5: pan and zoom are
    // copied and tilt is set to 0. Receivers must consult the mask, as 0 may also be a real
    // position.
    copy.mask = position->mask & 0x7;
    copy.pan = (copy.mask & 0x1) ? position->value1 : 0;
    copy.tilt = (copy.mask & 0x2) ? position->value2 : 0;
    copy.zoom = (copy.mask & 0x4) ? position->value3 : 0;
    ReplySink()->OnOnlineGetPTZOPos(camera->GetCameraKey(), &copy);
}

// There is no error argument here, so the camera and the pointer are the only conditions. The copy
// goes to the item, not directly to the sink.
void CMediaReplyRouter::OnOnlineCommand(int32_t, uint32_t cameraId,
                                        const ServerConn::OnlineCommandParam* command) {
    CCameraItem* camera = ReplyCamera(cameraId);
    if (camera == nullptr || command == nullptr)
        return;
    OnlineCommandRecord copy{
        command->classCode, command->word, {command->p1, command->p2, command->p3, command->p4}};
    camera->OnOnlineCommandReply(copy);
}

// The status is ignored; a non-null record alone decides. Unlike the three handlers after it, this
// one passes through the item.
void CMediaReplyRouter::OnMailInfo(int32_t, uint32_t cameraId, int32_t,
                                   const ServerConn::IntraMailInfo* info) {
    if (CCameraItem* camera = ReplyCamera(cameraId))
        if (info != nullptr)
            camera->OnMailInfo(*info);
}

// Hands the connection's own record to the sink without copying it, again whatever the status
// says. The next two handlers work the same way.
void CMediaReplyRouter::OnNTPInfo(int32_t, uint32_t cameraId, int32_t, const ServerConn::IntraNTPInfo* info) {
    if (CCameraItem* camera = ReplyCamera(cameraId))
        if (info != nullptr)
            ReplySink()->OnIntraGetNTPInfo(camera->GetCameraKey(), info);
}

void CMediaReplyRouter::OnTMALInfo(int32_t, uint32_t cameraId, int32_t,
                                   const ServerConn::IntraTMALInfo* info) {
    if (CCameraItem* camera = ReplyCamera(cameraId))
        if (info != nullptr)
            ReplySink()->OnIntraCtlTMALInfo(camera->GetCameraKey(), info);
}

void CMediaReplyRouter::OnLinuxTestCmd(int32_t, uint32_t cameraId, int32_t,
                                       const ServerConn::IntraTestCommand* info) {
    if (CCameraItem* camera = ReplyCamera(cameraId))
        if (info != nullptr)
            ReplySink()->OnIntraGetLinuxTestCmd(camera->GetCameraKey(), info);
}

}  // namespace ServerMan
