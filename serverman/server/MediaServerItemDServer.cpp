#include "serverman/server/MediaServerItemDServer.h"

#include <algorithm>
#include <vector>

#include "serverman/ServerManInstImp.h"
#include "serverman/camera/CameraItemDServer.h"
#include "serverman/server/DServerItem.h"
#include "serverman/server/DServerResolver.h"

namespace ServerMan {

std::unique_ptr<CMediaServerItemDServer> CMediaServerItemDServer::Open(
    const ServerConn::MSConnRequest& record, ServerConn::IDServer* dserver, CDServerItemHelper* resolver,
    int32_t kind) {
    auto item = std::make_unique<CMediaServerItemDServer>(resolver, kind);
    item->m_handle = item->m_server->GetMSCommand()->OpenFromDServer(&record, dserver, 0);
    if (item->m_handle == 0)
        return nullptr;
    item->m_param.SetFromDirectoryDirect(record);
    return item;
}

std::unique_ptr<CMediaServerItemDServer> CMediaServerItemDServer::Open(
    const ServerConn::MSConnPairRequest& record, ServerConn::IDServer* dserver, CDServerItemHelper* resolver,
    int32_t kind) {
    auto item = std::make_unique<CMediaServerItemDServer>(resolver, kind);
    item->m_handle = item->m_server->GetMSCommand()->OpenFromDServer2(&record, dserver, 0);
    if (item->m_handle == 0)
        return nullptr;
    item->m_param.SetFromDirectoryRelay(record);
    return item;
}

CMediaServerItemDServer::CMediaServerItemDServer(CDServerItemHelper* resolver, int32_t kind)
    : m_kind(kind), m_resolver(resolver) {
    m_server = ServerConn::CreateMediaServer(this, this, this, this);
}

CMediaServerItemDServer::~CMediaServerItemDServer() {
    if (m_handle != 0)
        m_server->GetMSCommand()->Close(m_handle);
    ServerConn::DestroyMediaServer(m_server);
    m_cameras.clear();
}

CCameraItemDServer2* CMediaServerItemDServer::Camera(uint32_t cameraId) {
    auto it = m_cameras.find(cameraId);
    return it == m_cameras.end() ? nullptr : it->second;
}

void CMediaServerItemDServer::AttachCamera(CCameraItemDServer2* camera) {
    m_cameras.emplace(camera->GetCameraID(), camera);
    camera->AttachMediaServer(m_kind, m_server, m_param.GetParam());
    if (m_connected && m_listed) {
        camera->AttachCommandHandle(m_handle);
        camera->RefreshAfterList();
    }
}

void CMediaServerItemDServer::DetachCamera(uint32_t cameraId, uint32_t reason) {
    CCameraItemDServer2* camera = Camera(cameraId);
    if (camera == nullptr)
        return;
    if (camera->HasCommandConn())
        camera->DetachCommandHandle(reason);
    else
        camera->SetCameraState(reason);
    camera->DetachMediaServer();
    m_cameras.erase(cameraId);
}

void CMediaServerItemDServer::SendAlarmEnable() {
    if (m_connected)
        m_server->GetMSCommand()->Request102(m_handle, m_resolver->Owner()->GetAlarmEnable());
}

void CMediaServerItemDServer::SendAlarmList() {
    if (!m_connected)
        return;
    IServerItem* owner = m_resolver->Owner();
    const AlarmEntry* list = owner->GetAlarmList();
    std::vector<ServerConn::MSWordPair> copy;
    for (uint32_t i = 0; list != nullptr && i < owner->GetAlarmListCount(); ++i)
        copy.push_back({list[i].first, list[i].second});
    m_server->GetMSCommand()->Request43(m_handle, static_cast<uint32_t>(copy.size()), copy.data());
}

// The resolver deletes this object later; nothing here touches it after the report.
void CMediaServerItemDServer::Lost(int32_t reason) {
    m_connected = false;
    m_listed = false;
    m_handle = 0;
    m_resolver->OnMediaServerLost(this, reason);
}

void CMediaServerItemDServer::OnConnect(int32_t handle, int32_t result) {
    if (handle == m_handle && result != 0)
        Lost(4);
}

void CMediaServerItemDServer::OnLogin(int32_t handle, int32_t result) {
    if (handle != m_handle)
        return;
    if (result != 0) {
        Lost(4);
        return;
    }
    m_connected = true;
    m_listed = false;
    m_server->GetMSCommand()->GetCameraList(m_handle);
}

void CMediaServerItemDServer::OnDisconnect(int32_t handle, int32_t) {
    if (handle == m_handle)
        Lost(2);
}

void CMediaServerItemDServer::OnCameraList(int32_t handle, int32_t status, uint32_t,
                                           const ServerConn::MSGroupRecord*, uint32_t cameraCount,
                                           const ServerConn::MSCameraRecord* cameras,
                                           const ServerConn::MSCameraDetail* details) {
    if (handle != m_handle || status != 0)
        return;
    m_listed = true;
    for (auto& [id, camera] : m_cameras)
        if (!camera->HasCommandConn())
            camera->AttachCommandHandle(m_handle);
    SendAlarmEnable();
    SendAlarmList();
    for (uint32_t i = 0; cameras != nullptr && i < cameraCount; ++i) {
        CCameraItemDServer2* camera = Camera(cameras[i].cameraId);
        if (camera == nullptr)
            continue;
        camera->RefreshAfterList();
        if (details != nullptr)
            camera->ApplyQuality(details[i].qualityWord, details[i].quality1, details[i].quality2,
                                 details[i].state);
    }
}

void CMediaServerItemDServer::OnCameraQuality(int32_t, int32_t status, uint32_t cameraId,
                                              const ServerConn::MSCameraStatus* record) {
    CCameraItemDServer2* camera = Camera(cameraId);
    if (status == 0 && camera != nullptr && record != nullptr)
        camera->ApplyQuality(record->qualityWord, record->quality1, record->quality2, record->state);
}

void CMediaServerItemDServer::OnRecordQuality(int32_t, int32_t status, uint32_t cameraId,
                                              const ServerConn::MSRecordQuality* record) {
    CCameraItemDServer2* camera = Camera(cameraId);
    if (status == 0 && camera != nullptr && record != nullptr)
        camera->ApplyRecordQuality(record->qualityWord, record->quality1, record->quality2);
}

void CMediaServerItemDServer::OnRecordTime(int32_t, int32_t status, uint32_t count,
                                           const ServerConn::MSRecordSpan* records) {
    for (uint32_t i = 0; status == 0 && records != nullptr && i < count; ++i)
        if (CCameraItemDServer2* camera = Camera(records[i].cameraId))
            camera->OnRecordTime(records[i].first, records[i].second);
}

void CMediaServerItemDServer::OnRecordDate(int32_t, int32_t status, uint32_t cameraId, uint32_t count,
                                           const uint32_t* days) {
    CCameraItemDServer2* camera = Camera(cameraId);
    if (status == 0 && camera != nullptr)
        camera->OnRecordDate(count, days);
}

void CMediaServerItemDServer::OnRecordHour(int32_t, int32_t status, uint32_t cameraId, uint32_t word,
                                           const uint8_t* hours) {
    CCameraItemDServer2* camera = Camera(cameraId);
    if (status == 0 && camera != nullptr)
        camera->OnRecordHour(word, hours);
}

void CMediaServerItemDServer::OnRecordMinute(int32_t, int32_t status, uint32_t cameraId, uint32_t first,
                                             uint32_t second, const uint8_t* minutes) {
    CCameraItemDServer2* camera = Camera(cameraId);
    if (status == 0 && camera != nullptr)
        camera->OnRecordMinute(first, second, minutes);
}

void CMediaServerItemDServer::OnAlarmMemo(int32_t, const ServerConn::MSAlarmMemo* record) {
    if (record == nullptr)
        return;
    AlarmMemoRecord copy;
    std::copy(record->words.begin(), record->words.end(), copy.words);
    copy.words[5] = record->memoLength;
    m_resolver->Owner()->RelayAlarmMemo(&copy);
}

void CMediaServerItemDServer::OnLogItem(int32_t, uint32_t count, const ServerConn::MSLogItem* records) {
    for (uint32_t i = 0; records != nullptr && i < count; ++i) {
        AlarmLogItem item;
        for (size_t w = 0; w < records[i].words.size(); ++w)
            item.words[w] = records[i].words[w];
        item.words[6] = records[i].word7;
        item.words[7] = records[i].word8;
        m_resolver->Owner()->RelayLogItem(&item);
    }
}

void CMediaServerItemDServer::OnCameraMSExInfo(int32_t, int32_t status, uint32_t count,
                                               const ServerConn::MSCameraExInfo* records) {
    for (uint32_t i = 0; status == 0 && records != nullptr && i < count; ++i) {
        CCameraItemDServer2* camera = Camera(records[i].cameraId);
        if (camera == nullptr)
            continue;
        uint8_t bytes[16] = {};
        std::copy(std::begin(records[i].flags), std::end(records[i].flags), bytes + 4);
        camera->ApplyMSExInfo(bytes, sizeof(bytes));
    }
}

void CMediaServerItemDServer::OnUpdateImage(int32_t, int32_t status, uint32_t first, uint32_t second,
                                            uint8_t result) {
    if (status != 0)
        return;
    CCameraItemDServer2* camera = Camera(first);
    if (camera == nullptr)
        camera = Camera(second);
    if (camera == nullptr)
        return;
    ServerConn::MSWordPair reply{first, second};
    camera->OnUpdateImage(result, &reply);
}

void CMediaServerItemDServer::OnPresetSchedule(int32_t, uint32_t cameraId, int32_t status,
                                               const ServerConn::MSPresetSchedule* record) {
    if (CCameraItemDServer2* camera = Camera(cameraId))
        camera->OnPresetSchedule(status, record);
}

void CMediaServerItemDServer::OnAnalyzeResult(int32_t, const ServerConn::MSWordPair* record) {
    if (record == nullptr)
        return;
    AnalyzeResult swapped{record->second, record->first};
    m_resolver->Owner()->RelayAnalyzeResult(&swapped);
}

void CMediaServerItemDServer::OnCameraDebugInfo(int32_t, int32_t status, uint32_t cameraId,
                                                const char* text) {
    CCameraItemDServer2* camera = Camera(cameraId);
    if (status == 0 && camera != nullptr)
        camera->ApplyDebugInfo(text);
}

void CMediaServerItemDServer::OnMediaConnect(int32_t, uint32_t cameraId, int32_t result) {
    if (CCameraItemDServer2* camera = Camera(cameraId))
        camera->OnMediaConnect(result == 0);
}

void CMediaServerItemDServer::OnMediaDisconnect(int32_t, uint32_t cameraId, int32_t) {
    if (CCameraItemDServer2* camera = Camera(cameraId))
        camera->OnMediaDisconnect();
}

void CMediaServerItemDServer::OnResetBuffer(int32_t, uint32_t cameraId, uint32_t value, int32_t status) {
    CCameraItemDServer2* camera = Camera(cameraId);
    if (status == 0 && camera != nullptr)
        camera->OnResetBuffer(value);
}

void CMediaServerItemDServer::OnResponse51(int32_t, uint32_t cameraId, int32_t status) {
    if (CCameraItemDServer2* camera = Camera(cameraId))
        camera->OnPlayAnswer(status);
}

void CMediaServerItemDServer::OnResponse97(int32_t handle, uint32_t cameraId, int32_t status) {
    OnResponse51(handle, cameraId, status);
}

void CMediaServerItemDServer::OnPlaybackFinish(int32_t, uint32_t cameraId) {
    if (CCameraItemDServer2* camera = Camera(cameraId))
        camera->OnPlaybackFinished();
}

void CMediaServerItemDServer::OnResponse61(int32_t, uint32_t cameraId, int32_t status) {
    if (CCameraItemDServer2* camera = Camera(cameraId))
        camera->OnSpeedAnswer(status);
}

void CMediaServerItemDServer::OnResponse63(int32_t, uint32_t cameraId, int32_t status) {
    if (CCameraItemDServer2* camera = Camera(cameraId))
        camera->OnModeAnswer(status);
}

int32_t CMediaServerItemDServer::GetMediaState(int32_t, uint32_t cameraId) {
    CCameraItemDServer2* camera = Camera(cameraId);
    return camera == nullptr ? 0 : static_cast<int32_t>(camera->GetMediaKind());
}

void CMediaServerItemDServer::OnMediaData(int32_t, uint32_t cameraId,
                                          const ServerConn::MediaFrameInfo* frame) {
    CCameraItemDServer2* camera = Camera(cameraId);
    if (camera != nullptr && frame != nullptr)
        camera->OnMediaData(*frame);
}

void CMediaServerItemDServer::OnCameraType(int32_t, uint32_t cameraId, int32_t error,
                                           const ServerConn::OnlineCameraTypeInfo* info) {
    CCameraItemDServer2* camera = Camera(cameraId);
    if (error != 0 || camera == nullptr || info == nullptr)
        return;
    uint8_t flags[20] = {info->kindA, info->bit1, info->kindB};
    std::copy(std::begin(info->bits3to18), std::end(info->bits3to18), flags + 3);
    flags[19] = info->p4Bit16;
    camera->ApplyCameraType(flags, info->low, info->high, info->p2High);
}

void CMediaServerItemDServer::OnVideoMode(int32_t, uint32_t cameraId, int32_t error,
                                          const ServerConn::OnlineVideoModeInfo* info) {
    CCameraItemDServer2* camera = Camera(cameraId);
    if (error == 0 && camera != nullptr && info != nullptr)
        camera->ApplyVideoMode(info->p2Nibbles);
}

void CMediaServerItemDServer::OnCommand257(int32_t, uint32_t cameraId, int32_t error, uint32_t value) {
    CCameraItemDServer2* camera = Camera(cameraId);
    if (error == 0 && camera != nullptr)
        camera->ApplyOnlineParam(value);
}

void CMediaServerItemDServer::OnQueryAutoScan(int32_t, uint32_t cameraId, int32_t error, uint32_t value) {
    CCameraItemDServer2* camera = Camera(cameraId);
    if (error == 0 && camera != nullptr)
        m_resolver->Owner()->Facade()->Sink()->OnOnlineQueryAutoScan(camera->GetCameraKey(),
                                                                     value != 0 ? 1 : 0);
}

void CMediaServerItemDServer::OnGetControlDO(int32_t, uint32_t cameraId, int32_t error,
                                             const ServerConn::OnlineControlDO* info) {
    CCameraItemDServer2* camera = Camera(cameraId);
    if (error != 0 || camera == nullptr || info == nullptr)
        return;
    ControlDO copy{info->enabled, info->interval};
    m_resolver->Owner()->Facade()->Sink()->OnOnlineGetControlDO(camera->GetCameraKey(), &copy);
}

void CMediaServerItemDServer::OnImageVersion(int32_t, uint32_t cameraId, int32_t error,
                                             const ServerConn::OnlineImageVersion* info) {
    CCameraItemDServer2* camera = Camera(cameraId);
    if (error == 0 && camera != nullptr && info != nullptr)
        camera->ApplyImageVersion(info->p1, info->p2, info->p3);
}

void CMediaServerItemDServer::OnSDRecordStatus(int32_t, uint32_t cameraId, int32_t error,
                                               const ServerConn::OnlineSDRecordStatus* info) {
    CCameraItemDServer2* camera = Camera(cameraId);
    if (error != 0 || camera == nullptr || info == nullptr)
        return;
    SDRecordStatus copy{info->p1, info->p2};
    m_resolver->Owner()->Facade()->Sink()->OnOnlineGetSDRecordStatus(camera->GetCameraKey(), &copy);
}

void CMediaServerItemDServer::OnGetPreset(int32_t, uint32_t cameraId, int32_t error, uint8_t maxCount,
                                          uint16_t count, const ServerConn::OnlinePresetEntry* entries) {
    CCameraItemDServer2* camera = Camera(cameraId);
    if (error != 0 || camera == nullptr)
        return;
    std::vector<PresetValue> kept;
    for (uint16_t i = 0; entries != nullptr && i < count; ++i)
        if (entries[i].id <= maxCount)
            kept.push_back({entries[i].id, 0});
    m_resolver->Owner()->Facade()->Sink()->OnOnlineGetPreset(camera->GetCameraKey(), maxCount,
                                                             static_cast<uint32_t>(kept.size()), kept.data());
}

void CMediaServerItemDServer::OnPTZOPos(int32_t, uint32_t cameraId, int32_t error,
                                        const ServerConn::OnlinePTZPos* position) {
    CCameraItemDServer2* camera = Camera(cameraId);
    if (error != 0 || camera == nullptr || position == nullptr || (position->mask & 0x7) == 0)
        return;
    PTZPosition copy;
    copy.mask = position->mask & 0x7;
    copy.pan = (copy.mask & 0x1) ? position->value1 : 0;
    copy.tilt = (copy.mask & 0x2) ? position->value2 : 0;
    copy.zoom = (copy.mask & 0x4) ? position->value3 : 0;
    m_resolver->Owner()->Facade()->Sink()->OnOnlineGetPTZOPos(camera->GetCameraKey(), &copy);
}

void CMediaServerItemDServer::OnOnlineCommand(int32_t, uint32_t cameraId,
                                              const ServerConn::OnlineCommandParam* command) {
    CCameraItemDServer2* camera = Camera(cameraId);
    if (camera == nullptr || command == nullptr)
        return;
    OnlineCommandRecord copy{
        command->classCode, command->word, {command->p1, command->p2, command->p3, command->p4}};
    camera->OnOnlineCommandReply(copy);
}

void CMediaServerItemDServer::OnMailInfo(int32_t, uint32_t cameraId, int32_t,
                                         const ServerConn::IntraMailInfo* info) {
    CCameraItemDServer2* camera = Camera(cameraId);
    if (camera != nullptr && info != nullptr)
        camera->OnMailInfo(*info);
}

void CMediaServerItemDServer::OnNTPInfo(int32_t, uint32_t cameraId, int32_t,
                                        const ServerConn::IntraNTPInfo* info) {
    CCameraItemDServer2* camera = Camera(cameraId);
    if (camera != nullptr && info != nullptr)
        m_resolver->Owner()->Facade()->Sink()->OnIntraGetNTPInfo(camera->GetCameraKey(), info);
}

void CMediaServerItemDServer::OnTMALInfo(int32_t, uint32_t cameraId, int32_t,
                                         const ServerConn::IntraTMALInfo* info) {
    CCameraItemDServer2* camera = Camera(cameraId);
    if (camera != nullptr && info != nullptr)
        m_resolver->Owner()->Facade()->Sink()->OnIntraCtlTMALInfo(camera->GetCameraKey(), info);
}

void CMediaServerItemDServer::OnLinuxTestCmd(int32_t, uint32_t cameraId, int32_t,
                                             const ServerConn::IntraTestCommand* info) {
    CCameraItemDServer2* camera = Camera(cameraId);
    if (camera != nullptr && info != nullptr)
        m_resolver->Owner()->Facade()->Sink()->OnIntraGetLinuxTestCmd(camera->GetCameraKey(), info);
}

}  // namespace ServerMan
