/*
 * Opens a media-server connection from a directory's answer and carries it through login, camera
 * list and loss. A successful login requests the camera list, and its arrival is the turning
 * point: waiting cameras get the command handle, the directory server's alarm settings are sent,
 * and listed cameras are refreshed. Alarm, log and analysis records are handed to the directory's
 * server item instead of to a camera. Every end of the connection passes through Lost, which
 * resets the state and then tells the resolver.
 */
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
    // The item has to exist before the open call, because the call goes through the protocol
    // object that its constructor creates.
    auto item = std::make_unique<CMediaServerItemDServer>(resolver, kind);
    item->m_handle = item->m_server->GetMSCommand()->OpenFromDServer(&record, dserver, 0);
    // Returning here destroys the item. Its destructor sees handle 0, skips Close and only gives
    // back the protocol object.
    if (item->m_handle == 0)
        return nullptr;
    item->m_param.SetFromDirectoryDirect(record);
    return item;
}

std::unique_ptr<CMediaServerItemDServer> CMediaServerItemDServer::Open(
    const ServerConn::MSConnPairRequest& record, ServerConn::IDServer* dserver, CDServerItemHelper* resolver,
    int32_t kind) {
    auto item = std::make_unique<CMediaServerItemDServer>(resolver, kind);
    // Same sequence as above for a paired record, which needs its own open call and is stored as
    // relay parameters.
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
    // Close goes through the protocol object, so it has to come before that object is destroyed.
    // Handle 0 means never opened or already lost.
    if (m_handle != 0)
        m_server->GetMSCommand()->Close(m_handle);
    ServerConn::DestroyMediaServer(m_server);
    // Drops bare pointers only: no camera is destroyed or notified here.
    m_cameras.clear();
}

CCameraItemDServer2* CMediaServerItemDServer::Camera(uint32_t cameraId) {
    auto it = m_cameras.find(cameraId);
    return it == m_cameras.end() ? nullptr : it->second;
}

CCameraItem* CMediaServerItemDServer::ReplyCamera(uint32_t cameraId) {
    return Camera(cameraId);
}

IServerManInstImpSink* CMediaServerItemDServer::ReplySink() {
    return m_resolver->Owner()->Facade()->Sink();
}

void CMediaServerItemDServer::AttachCamera(CCameraItemDServer2* camera) {
    m_cameras.emplace(camera->GetCameraID(), camera);
    camera->AttachMediaServer(m_kind, m_server, m_param.GetParam());
    // A camera that joins after the list gets its handle at once, since no further list may come.
    // One that joins earlier is served by OnCameraList.
    if (m_connected && m_listed) {
        camera->AttachCommandHandle(m_handle);
        camera->RefreshAfterList();
    }
}

void CMediaServerItemDServer::DetachCamera(uint32_t cameraId, uint32_t reason) {
    CCameraItemDServer2* camera = Camera(cameraId);
    if (camera == nullptr)
        return;
    // A camera with a command connection gets the reason through the detach; one still waiting has
    // nothing to detach, so the reason is set as its state.
    if (camera->HasCommandConn())
        camera->DetachCommandHandle(reason);
    else
        camera->SetCameraState(reason);
    camera->DetachMediaServer();
    m_cameras.erase(cameraId);
}

// Before login the call does nothing and is not queued. Nothing is lost, because OnCameraList
// sends the owner's current value.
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
    // GetAlarmList answers null for an empty list, hence the test in the loop. An empty list is
    // still sent, with count 0, so that it can replace an earlier one.
    for (uint32_t i = 0; list != nullptr && i < owner->GetAlarmListCount(); ++i)
        copy.push_back({list[i].first, list[i].second});
    m_server->GetMSCommand()->Request43(m_handle, static_cast<uint32_t>(copy.size()), copy.data());
}

// The resolver deletes this object later; nothing here touches it after the report.
void CMediaServerItemDServer::Lost(int32_t reason) {
    // Reset before the report: with handle 0 the destructor does not call Close, late replies
    // under the old handle fail the handle checks, and alarm sends stop.
    m_connected = false;
    m_listed = false;
    m_handle = 0;
    m_resolver->OnMediaServerLost(this, reason);
}

void CMediaServerItemDServer::OnConnect(int32_t handle, int32_t result) {
    // Success needs no action, as the work starts in OnLogin. A failed connect is reported with 4,
    // the same reason as a failed login.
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
    // Set by the login, not by the connect. With m_listed still false, cameras attached from now
    // on wait for the list requested below.
    m_connected = true;
    m_listed = false;
    m_server->GetMSCommand()->GetCameraList(m_handle);
}

void CMediaServerItemDServer::OnDisconnect(int32_t handle, int32_t) {
    // The protocol's own reason is ignored; the resolver is told 2 for any disconnect.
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
    // Attached cameras get the handle even if the list does not name them. The test keeps a
    // repeated list from attaching a handle twice.
    for (auto& [id, camera] : m_cameras)
        if (!camera->HasCommandConn())
            camera->AttachCommandHandle(m_handle);
    SendAlarmEnable();
    SendAlarmList();
    // Details run parallel to the camera records, so both use index i. With ids 7, 9 and 12 listed
    // and only 9 attached, the loop skips 0 and 2 and applies details[1].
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

void CMediaServerItemDServer::OnAlarmMemo(int32_t, const ServerConn::MSAlarmMemo* record) {
    if (record == nullptr)
        return;
    AlarmMemoRecord copy;
    std::copy(record->words.begin(), record->words.end(), copy.words);
    // The memo length travels in slot 5. The record is a local, so it is valid only during the
    // relay call.
    copy.words[5] = record->memoLength;
    m_resolver->Owner()->RelayAlarmMemo(&copy);
}

void CMediaServerItemDServer::OnLogItem(int32_t, uint32_t count, const ServerConn::MSLogItem* records) {
    for (uint32_t i = 0; records != nullptr && i < count; ++i) {
        const AlarmLogItem item = ToAlarmLogItem(records[i]);
        m_resolver->Owner()->RelayLogItem(&item);
    }
}

void CMediaServerItemDServer::OnAnalyzeResult(int32_t, const ServerConn::MSWordPair* record) {
    if (record == nullptr)
        return;
    // The two words change places: first 3 and second 8 are relayed as {8, 3}.
    AnalyzeResult swapped{record->second, record->first};
    m_resolver->Owner()->RelayAnalyzeResult(&swapped);
}

}  // namespace ServerMan
