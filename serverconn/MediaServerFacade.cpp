/*
 * Turns a handle into the connection object behind it and passes requests on. CMSCommand and
 * CMSMedia look the handle up in CMediaServer's table and call the CMediaServerImp found there; an
 * unknown handle gives 0, null or 0xFFFF instead. In the other direction, implementations report
 * to CMediaServer, which takes a failed or ended handle out of the table before it tells the
 * command sink. OpenImp builds an implementation and stores it, and RemoveImp is the way a single
 * one leaves.
 */
#include "serverconn/MediaServerFacade.h"

#include "serverconn/MediaServerFromDServer.h"
#include "serverconn/MediaServerNormalImp.h"
#include "serverconn/NetworkUse.h"

namespace ServerConn {

// Forward: the implementation's answer as 1 or 0, or 0 for a handle that is not open.
template <class Call>
int32_t CMSCommand::Forward(int32_t handle, Call call) {
    // The handle may have gone since the caller got it, for instance by a disconnect, so it is
    // looked up on each call and no implementation pointer is kept.
    CMediaServerImp* imp = m_owner->FindImp(handle);
    // && binds tighter than ?:, so this reads as (found and accepted) ? 1 : 0, and the call is
    // skipped when nothing was found.
    return imp != nullptr && call(*imp) ? 1 : 0;
}

uint16_t CMSCommand::GetProtocolVersion(int32_t handle) {
    CMediaServerImp* imp = m_owner->FindImp(handle);
    return imp != nullptr ? imp->GetProtocolVersion() : 0xFFFF;
}

int32_t CMSCommand::GetUserType(int32_t handle) {
    CMediaServerImp* imp = m_owner->FindImp(handle);
    // A caller cannot tell a handle that is not open from an implementation that itself answers 0.
    return imp != nullptr ? imp->GetUserType() : 0;
}

int32_t CMSCommand::GetConnectMode(int32_t handle) {
    CMediaServerImp* imp = m_owner->FindImp(handle);
    return imp != nullptr ? imp->GetConnectMode() : 0;
}

const ConnAddressInfo* CMSCommand::GetPeerAddress(int32_t handle) {
    CMediaServerImp* imp = m_owner->FindImp(handle);
    // This is the address of the login as a whole; CMSMedia has a method of the same name that
    // asks per camera.
    return imp != nullptr ? imp->GetPeerAddress() : nullptr;
}

const ConnAddressInfo* CMSCommand::GetLocalAddress(int32_t handle) {
    CMediaServerImp* imp = m_owner->FindImp(handle);
    return imp != nullptr ? imp->GetLocalAddress() : nullptr;
}

int32_t CMSCommand::SetExtraText(int32_t handle, const wchar_t* password) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.SetPassword(password); });
}

int32_t CMSCommand::OpenFromDServer3(const MSConnRequest* request, IDServer* dserver, MSConnPolicy policy) {
    // The namespace has to be written out: inside the class the plain name would find this method
    // and hide the free function that does the work. The two methods below need it for the same
    // reason.
    return ServerConn::OpenFromDServer3(m_owner, request, dserver, policy);
}

int32_t CMSCommand::OpenFromDServer2(const MSConnPairRequest* request, IDServer* dserver,
                                     MSConnPolicy policy) {
    return ServerConn::OpenFromDServer2(m_owner, request, dserver, policy);
}

int32_t CMSCommand::OpenFromDServer(const MSConnRequest* request, IDServer* dserver, MSConnPolicy policy) {
    return ServerConn::OpenFromDServer(m_owner, request, dserver, policy);
}

int32_t CMSCommand::Open(const MSServerRecord* server, uint8_t tunnel, uint8_t mode, uint32_t policy) {
    if (server == nullptr) {
        return 0;
    }
    // Capturing by reference is enough, because OpenImp runs the lambda before it returns.
    return m_owner->OpenImp([&](const MSImpBlock& block) {
        // Only builds the object. OpenImp takes ownership, stores it under block.handle and turns
        // an exception from the constructor into 0.
        return new CMediaServerNormalImp(block, *server, tunnel, mode, policy);
    });
}

int32_t CMSCommand::Close(int32_t handle) {
    // RemoveImp says nothing about an unknown handle, so the lookup here is what decides between 0
    // and 1.
    if (m_owner->FindImp(handle) == nullptr) {
        return 0;
    }
    // The implementation is destroyed by the time this returns. Close itself does not call the
    // command sink; the 1 below is its report.
    m_owner->RemoveImp(handle);
    return 1;
}

int32_t CMSCommand::GetCameraList(int32_t handle) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.GetCameraList(); });
}

int32_t CMSCommand::GetCameraQuality(int32_t handle, uint32_t cameraId) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.GetCameraQuality(cameraId); });
}

int32_t CMSCommand::GetRecordQuality(int32_t handle, uint32_t cameraId) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.GetRecordQuality(cameraId); });
}

int32_t CMSCommand::GetRecordTime(int32_t handle, uint32_t count, const uint32_t* cameraIds) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.GetRecordTime(count, cameraIds); });
}

int32_t CMSCommand::GetRecordDate(int32_t handle, uint32_t cameraId) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.GetRecordDate(cameraId); });
}

int32_t CMSCommand::GetRecordHour(int32_t handle, uint32_t cameraId, uint32_t day, uint32_t third) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.GetRecordHour(cameraId, day, third); });
}

int32_t CMSCommand::GetRecordMinute(int32_t handle, uint32_t first, uint32_t second, uint32_t third,
                                    uint32_t fourth) {
    return Forward(handle,
                   [&](CMediaServerImp& imp) { return imp.GetRecordMinute(first, second, third, fourth); });
}

int32_t CMSCommand::Request102(int32_t handle, uint32_t value) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.Request102(value); });
}

int32_t CMSCommand::GetCameraMSExInfo(int32_t handle, uint32_t count, const uint32_t* cameraIds) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.GetCameraMSExInfo(count, cameraIds); });
}

int32_t CMSCommand::Request106(int32_t handle, uint32_t value) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.Request106(value); });
}

int32_t CMSCommand::Request43(int32_t handle, uint32_t count, const MSWordPair* items) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.Request43(count, items); });
}

int32_t CMSCommand::UpdateImage(int32_t handle, uint32_t first, uint32_t second,
                                const MSImageUpdateRequest* record) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.UpdateImage(first, second, record); });
}

int32_t CMSCommand::SetPresetSchedule(int32_t handle, uint32_t cameraId, const MSPresetSchedule* record) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.SetPresetSchedule(cameraId, record); });
}

int32_t CMSCommand::GetDeviceInfo(int32_t handle) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.GetDeviceInfo(); });
}

int32_t CMSCommand::GetCameraDebugInfo(int32_t handle, uint32_t cameraId) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.GetCameraDebugInfo(cameraId); });
}

template <class Call>
int32_t CMSMedia::Forward(int32_t handle, Call call) {
    // The same lookup and 1-or-0 rule as CMSCommand::Forward, repeated because it works on this
    // class's own m_owner.
    CMediaServerImp* imp = m_owner->FindImp(handle);
    return imp != nullptr && call(*imp) ? 1 : 0;
}

const ConnAddressInfo* CMSMedia::GetPeerAddress(int32_t handle, uint32_t cameraId) {
    CMediaServerImp* imp = m_owner->FindImp(handle);
    return imp != nullptr ? imp->GetMediaPeerAddress(cameraId) : nullptr;
}

const ConnAddressInfo* CMSMedia::GetLocalAddress(int32_t handle, uint32_t cameraId) {
    CMediaServerImp* imp = m_owner->FindImp(handle);
    return imp != nullptr ? imp->GetMediaLocalAddress(cameraId) : nullptr;
}

int32_t CMSMedia::CheckMedia(int32_t handle, uint32_t cameraId, int32_t streamKind, uint8_t streamByte) {
    // This starts something rather than testing it: using it as a mere query would ask the
    // implementation to open the camera's media.
    return Forward(handle,
                   [&](CMediaServerImp& imp) { return imp.OpenMedia(cameraId, streamKind, streamByte); });
}

int32_t CMSMedia::CheckMedia2(int32_t handle, uint32_t cameraId) {
    // Ends the media of one camera only; the login stays in the table and its handle remains
    // usable.
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.CloseMedia(cameraId); });
}

int32_t CMSMedia::Request50(int32_t handle, uint32_t cameraId, const MSPlayRequest* play,
                            uint8_t addressFlag) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.Request50(cameraId, play, addressFlag); });
}

int32_t CMSMedia::Request50Ex(int32_t handle, uint32_t cameraId, const MSPlayRequest* play,
                              uint8_t addressFlag) {
    // Has no behaviour of its own, so a change to Request50 reaches the callers of both.
    return Request50(handle, cameraId, play, addressFlag);
}

int32_t CMSMedia::Request96(int32_t handle, uint32_t cameraId, const MSPlayRequest* play, const MSTime* third,
                            uint8_t addressFlag) {
    return Forward(handle,
                   [&](CMediaServerImp& imp) { return imp.Request96(cameraId, play, third, addressFlag); });
}

int32_t CMSMedia::Request98(int32_t handle, uint32_t cameraId, const uint32_t* values) {
    // No length goes with values, so how many words it must hold is set by the implementation's
    // Request98.
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.Request98(cameraId, values); });
}

int32_t CMSMedia::Request52(int32_t handle, uint32_t cameraId) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.Request52(cameraId); });
}

int32_t CMSMedia::Request54(int32_t handle, uint32_t cameraId) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.Request54(cameraId); });
}

int32_t CMSMedia::Request56(int32_t handle, uint32_t cameraId) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.Request56(cameraId); });
}

int32_t CMSMedia::Request66(int32_t handle, uint32_t cameraId) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.Request66(cameraId); });
}

int32_t CMSMedia::Request58(int32_t handle, uint32_t cameraId, uint32_t flag) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.Request58(cameraId, flag); });
}

int32_t CMSMedia::Request110(int32_t handle, uint32_t cameraId, uint32_t flag) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.Request110(cameraId, flag); });
}

int32_t CMSMedia::Request60(int32_t handle, uint32_t cameraId, uint32_t value) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.Request60(cameraId, value); });
}

int32_t CMSMedia::Request62(int32_t handle, uint32_t cameraId, uint32_t value) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.Request62(cameraId, value); });
}

int32_t CMSMedia::Request108(int32_t handle, uint32_t cameraId, uint32_t value) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.Request108(cameraId, value); });
}

int32_t CMSMedia::Request68(int32_t handle, uint32_t cameraId, uint32_t value) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.Request68(cameraId, value); });
}

int32_t CMSMedia::SendShortCommand(int32_t handle, uint32_t cameraId, const uint8_t* data, int32_t length) {
    // The bytes are not copied here, so data has to stay valid for the length of the call.
    return Forward(handle,
                   [&](CMediaServerImp& imp) { return imp.SendShortCommand(cameraId, data, length); });
}

int32_t CMSMedia::Request48(int32_t handle, uint32_t cameraId, uint32_t value) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.Request48(cameraId, value); });
}

int32_t CMSMedia::Request69(int32_t handle, uint32_t cameraId, uint8_t flag) {
    return Forward(handle, [&](CMediaServerImp& imp) { return imp.Request69(cameraId, flag); });
}

CMediaServer::CMediaServer(IMSCommandSink* commandSink, IMSMediaSink* mediaSink, IMSOnlineCmdSink* onlineSink,
                           IMSIntraCmdSink* intraSink) {
    // Taken before any facade exists and given back as the destructor's last step, so it covers
    // the whole life of the facades and implementations.
    NetworkThreadAddRef();
    m_command = std::make_unique<CMSCommand>(commandSink, this);
    m_media = std::make_unique<CMSMedia>(mediaSink, this);
    // These two take the owner first and the sink second, the reverse of the two facades above.
    m_online = std::make_unique<CMSOnlineCmd>(this, onlineSink);
    m_intra = std::make_unique<CMSIntraCmd>(this, intraSink);
}

CMediaServer::~CMediaServer() {
    m_command.reset();
    m_media.reset();
    m_online.reset();
    m_intra.reset();
    // Cleared by hand so that the implementations are destroyed before the network reference is
    // given back. Left to the automatic destruction of members, they would go after it.
    m_imps.clear();
    NetworkThreadRelease();
}

void CMediaServer::OnDisconnect(int32_t handle, int32_t reason) {
    // Done first, so the sink finds the handle already closed. If the implementation under this
    // handle is the caller, it is destroyed here; the lines below use only the two values passed
    // in, not the implementation.
    RemoveImp(handle);
    if (IMSCommandSink* sink = m_command->GetSink()) {
        sink->OnDisconnect(handle, reason);
    }
}

void CMediaServer::OnConnect(int32_t handle, int32_t result) {
    // Only a failure ends the handle. With 0 it stays for the login to come; with -1, say, it is
    // removed and then -1 goes to the sink.
    if (result != 0) {
        RemoveImp(handle);
    }
    if (IMSCommandSink* sink = m_command->GetSink()) {
        sink->OnConnect(handle, result);
    }
}

// Login records stop here, and the result is not looked at: a handle is dropped by OnConnect,
// OnLogin or OnDisconnect, not by this call.
void CMediaServer::OnLoginInfo(int32_t, int32_t, const DServerLoginInfo*) {}

void CMediaServer::OnLogin(int32_t handle, int32_t result) {
    // A failed login costs the handle even when OnConnect reported 0 before. Trying again takes a
    // new Open, which gives a new number.
    if (result != 0) {
        RemoveImp(handle);
    }
    if (IMSCommandSink* sink = m_command->GetSink()) {
        sink->OnLogin(handle, result);
    }
}

void CMediaServer::OnNotice(int32_t, uint32_t, uint32_t, const wchar_t*) {}

int32_t CMediaServer::OpenImp(const std::function<CMediaServerImp*(const MSImpBlock&)>& make) {
    // Counted up before anything can fail, so a failed open uses up its number: with the counter
    // at 4, if building 5 fails, the next open gets 6.
    const int32_t handle = ++m_lastHandle;
    try {
        // A local that is gone when OpenImp returns, so an implementation has to copy the fields
        // it needs and not keep a reference to the block.
        MSImpBlock block;
        block.handle = handle;
        block.facade = this;
        block.connectSink = this;
        block.commandSink = m_command->GetSink();
        block.mediaSink = m_media->GetSink();
        // Online and intra replies go to the facades, which were given the caller's sinks, while
        // the command and media sinks above are handed over directly.
        block.onlineSink = m_online.get();
        block.intraSink = m_intra.get();
        // Owned from the start: if storing it below throws, the unique_ptr deletes it. An empty
        // make counts as one that built nothing.
        std::unique_ptr<CMediaServerImp> imp(make ? make(block) : nullptr);
        if (!imp) {
            return 0;
        }
        // Only now can the handle be found. A failure reported from inside the constructor would
        // find nothing to remove, and the object would still be stored here.
        m_imps[handle] = std::move(imp);
        return handle;
    } catch (...) {
        // The exception ends here, whether it came from the constructor or from storing the
        // result, so 0 is all the caller learns.
        return 0;
    }
}

CMediaServerImp* CMediaServer::FindImp(int32_t handle) {
    const auto found = m_imps.find(handle);
    // The table keeps ownership. The pointer holds only until the handle is removed, which a
    // callback can bring about.
    return found == m_imps.end() ? nullptr : found->second.get();
}

void CMediaServer::RemoveImp(int32_t handle) {
    const auto found = m_imps.find(handle);
    // An unknown handle is ignored, so a disconnect reported after a failed login does nothing
    // more here.
    if (found == m_imps.end()) {
        return;
    }
    // Out of the table before it is deleted, so nothing finds it while its destructor runs.
    std::unique_ptr<CMediaServerImp> imp = std::move(found->second);
    // This removes an entry that is already empty. The implementation itself is destroyed when imp
    // goes out of scope, still before RemoveImp returns.
    m_imps.erase(found);
}

void CMediaServer::AddImp(int32_t handle, CMediaServerImp* imp) {
    // Takes ownership of imp. If the handle is already in the table, the implementation stored
    // there is deleted and replaced.
    m_imps[handle].reset(imp);
}

IMediaServer* CreateMediaServer(IMSCommandSink* commandSink, IMSMediaSink* mediaSink,
                                IMSOnlineCmdSink* onlineSink, IMSIntraCmdSink* intraSink) {
    try {
        return new CMediaServer(commandSink, mediaSink, onlineSink, intraSink);
    } catch (...) {
        // Callers get null instead of an exception, for example when memory runs out.
        return nullptr;
    }
}

bool DestroyMediaServer(IMediaServer* server) {
    // The cast gives null both for a null pointer and for an IMediaServer of another class; either
    // way the answer is false and nothing is deleted.
    CMediaServer* own = dynamic_cast<CMediaServer*>(server);
    if (own == nullptr) {
        return false;
    }
    delete own;
    return true;
}

}  // namespace ServerConn
