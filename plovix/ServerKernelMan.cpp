/*
 * Connects the control's server tree with the page: tree callbacks arrive in the sink, which
 * brings the server list up to date where its texts depend on the change and then raises the
 * matching page event. The list keeps a ready-made state text per server, recomputed from the
 * tree's current state when that state, the camera list or the language changes. The kernel object
 * owns the tree instance that list and sink reach through it, so it has to be made first and
 * released last.
 */
#include "plovix/ServerKernelMan.h"

#include "platform/com/com.h"
#include "plovix/LanguageMan.h"
#include "plovix/ManFactory.h"
#include "plovix/Plovix.h"
#include "serverconn/Login.h"
#include "serverman/ServerManInst.h"
#include "serverman/server/ServerManage.h"

namespace plovix {

CServerKernelMan::CServerKernelMan() : inst_(ServerMan::CreateServerManInst()) {}

// The sink calls the tree through this object even in its destructor, so it must be gone before
// the instance is released.
CServerKernelMan::~CServerKernelMan() {
    ServerMan::ReleaseServerManInst(inst_);
}

ServerMan::IServerManageEx* CServerKernelMan::GetServerManage() {
    return inst_->GetServerManage();
}

ServerMan::IGroupManageEx* CServerKernelMan::GetGroupManage() {
    return inst_->GetGroupManage();
}

ServerMan::ICameraManageEx* CServerKernelMan::GetCameraManage() {
    return inst_->GetCameraManage();
}

ServerMan::IMediaManageEx* CServerKernelMan::GetMediaManage() {
    return inst_->GetMediaManage();
}

ServerMan::IOnlineCmdManageEx* CServerKernelMan::GetOnlineCmdManage() {
    return inst_->GetOnlineCmdManage();
}

// State 5 has two texts: IDS_SERVER_GETCAMLIST until the camera list has arrived,
// IDS_SERVER_CONNED afterwards. A state without a case, such as 6, returns an empty string before
// the language manager is asked.
std::wstring ServerStateText(int32_t state, bool cameraListReady) {
    uint32_t id = 0;
    switch (state) {
        case 0:
            id = IDS_SERVER_INIT;
            break;
        case 1:
            id = IDS_SERVER_CONNING;
            break;
        case 2:
            id = IDS_SERVER_WRONGUSER;
            break;
        case 3:
            id = IDS_SERVER_WRONGPASS;
            break;
        case 4:
            id = IDS_SERVER_LOGINFAIL;
            break;
        case 5:
            id = cameraListReady ? IDS_SERVER_CONNED : IDS_SERVER_GETCAMLIST;
            break;
        case 7:
            id = IDS_SERVER_CONNFAIL;
            break;
        case 10:
            id = IDS_SERVER_LOCKED;
            break;
        case 11:
            id = IDS_SERVER_EXPIRED;
            break;
        case 0xFF01:
            id = IDS_SERVER_PARSING;
            break;
        case 0xFF02:
            id = IDS_SERVER_PARSEERROR;
            break;
        default:
            return {};
    }
    return GetLanguageMan()->GetText(id);
}

void CServerListMan::UpdateStateText(uint32_t key, ServerListEntry& entry) {
    // The state is read from the tree here, not handed in by the caller, so a refresh for any
    // reason ends with the text of the present state.
    entry.stateText = ServerStateText(kernel_.GetServerManage()->GetServerState(key), entry.cameraListReady);
    control_.RepaintServerPage();
}

void CServerListMan::RefreshAllTexts() {
    for (auto& [key, entry] : servers_) {
        UpdateStateText(key, entry);
    }
}

std::wstring CServerListMan::GetStateText(uint32_t key) {
    auto found = servers_.find(key);
    return found != servers_.end() ? found->second.stateText : std::wstring();
}

void CServerListMan::OnStateChange(uint32_t key) {
    auto found = servers_.find(key);
    // A key that was never added, or is already removed, is ignored without a repaint.
    if (found != servers_.end()) {
        UpdateStateText(key, found->second);
    }
}

CServerListMan::~CServerListMan() {
    for (auto& [key, entry] : servers_) {
        // The strings are wiped while the map still owns them; the length goes in bytes, so 8
        // characters count 16 where wchar_t has two bytes.
        ServerConn::WipeSecret(entry.password.data(), entry.password.size() * sizeof(wchar_t));
    }
}

void CServerListMan::AddServer(uint32_t key, const std::wstring& server, uint16_t port,
                               const std::wstring& user, const std::wstring& password) {
    // The ready flag starts false, so a server already in state 5 shows the list as still being
    // fetched until SetCameraListReady is called.
    auto [entry, added] = servers_.emplace(key, ServerListEntry{server, port, user, password, false, {}});
    if (added) {
        UpdateStateText(key, entry->second);
    }
}

void CServerListMan::RemoveServer(uint32_t key) {
    auto found = servers_.find(key);
    if (found != servers_.end()) {
        // This has to come before the erase, which frees the string's buffer.
        ServerConn::WipeSecret(found->second.password.data(),
                               found->second.password.size() * sizeof(wchar_t));
        servers_.erase(found);
        control_.RepaintServerPage();
    }
}

void CServerListMan::SetCameraListReady(uint32_t key) {
    auto found = servers_.find(key);
    if (found != servers_.end()) {
        // Nothing in this class sets the flag back, so it holds until the entry is removed; a
        // later return to state 5 shows IDS_SERVER_CONNED at once.
        found->second.cameraListReady = true;
        UpdateStateText(key, found->second);
    }
}

CServerSinkMan::CServerSinkMan(CPlovix& control, IServerKernelMan& kernel, IServerListMan& list)
    : control_(control), kernel_(kernel), list_(list) {
    // Registration comes after the references are bound, because the callbacks use them.
    kernel_.GetServerManage()->Register(this);
}

CServerSinkMan::~CServerSinkMan() {
    // Without this the tree would keep calling a destroyed sink.
    kernel_.GetServerManage()->Unregister(this);
}

void CServerSinkMan::OnServerSubLogin(uint32_t key) {
    // The page gets a signed LONG, so a key from 0x80000000 upwards arrives there as a negative
    // number with the same bits.
    control_.Events().Fire_EventServerAppend(static_cast<LONG>(key));
}

void CServerSinkMan::OnServerSubLogout(uint32_t key) {
    control_.Events().Fire_EventServerRemove(static_cast<LONG>(key));
}

void CServerSinkMan::OnServerSubMove(uint32_t key) {
    control_.Events().Fire_EventServerMove(static_cast<LONG>(key));
}

void CServerSinkMan::OnServerStateChange(uint32_t key) {
    // The list goes first, so that a page handler asking for the state text during the event
    // already gets the new one.
    list_.OnStateChange(key);
    control_.Events().Fire_EventServerState(static_cast<LONG>(key),
                                            kernel_.GetServerManage()->GetServerState(key));
}

void CServerSinkMan::OnServerTypeChange(uint32_t key) {
    control_.Events().Fire_EventServerType(static_cast<LONG>(key),
                                           kernel_.GetServerManage()->GetServerType(key));
}

void CServerSinkMan::OnServerRename(uint32_t key) {
    const wchar_t* name = kernel_.GetServerManage()->GetServerName(key);
    // A null name is raised as an empty string, so the page gets a valid string either way.
    control_.Events().Fire_EventServerRename(static_cast<LONG>(key), name ? name : L"");
}

void CServerSinkMan::OnServerCameraList(uint32_t key) {
    list_.SetCameraListReady(key);
    control_.Events().Fire_EventCameraListReady(static_cast<LONG>(key));
}

void CServerSinkMan::OnServerNeedSMSCheck(uint32_t key) {
    // The control has no second-factor dialog: the demand is refused, so the login ends in its
    // failed-check state instead of going on unchecked.
    kernel_.GetServerManage()->AnswerServerSMSCheck(key, false);
}

IServerKernelMan* CreateServerKernelMan() {
    return NewMan<CServerKernelMan>();
}

int ReleaseServerKernelMan(IServerKernelMan* man) {
    // The interface's destructor is protected and not virtual, so deleting needs the concrete
    // class named here; it must be the one the create function used.
    return DeleteMan<CServerKernelMan>(man);
}

IServerParserMan* CreateServerParserMan() {
    return NewMan<CServerParserMan>();
}

int ReleaseServerParserMan(IServerParserMan* man) {
    return DeleteMan<CServerParserMan>(man);
}

IServerListMan* CreateServerListMan(CPlovix& control, IServerKernelMan& kernel) {
    return NewMan<CServerListMan>(control, kernel);
}

int ReleaseServerListMan(IServerListMan* man) {
    return DeleteMan<CServerListMan>(man);
}

IServerSinkMan* CreateServerSinkMan(CPlovix& control, IServerKernelMan& kernel, IServerListMan& list) {
    return NewMan<CServerSinkMan>(control, kernel, list);
}

int ReleaseServerSinkMan(IServerSinkMan* man) {
    return DeleteMan<CServerSinkMan>(man);
}

}  // namespace plovix
