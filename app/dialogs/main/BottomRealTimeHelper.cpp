/*
 * Turns events of the server, camera, download and record managers into lines of a bounded log,
 * and decides which SMS checks of server logins reach the user. State handlers filter repeats with
 * maps of the last logged state, and each line ends in AppendLogLine. The SMS side rests on
 * m_smsPolicy: a server has an entry from login to logout, and its value says whether to ask.
 * Requests that need the user wait in m_smsQueue; ProcessSMSQueue shows one at a time and runs
 * whenever a request is queued, a check is done or a server leaves.
 */
#include "app/dialogs/main/BottomRealTimeHelper.h"

#include <map>

#include "app/core/DisplayNames.h"
#include "app/core/InitializeMan.h"
#include "app/core/TimeText.h"
#include "app/model/playback/RecordMan.h"
#include "app/text/StateText.h"
#include "app/text/LangText.h"
#include "media/record/IBinRecordManage.h"

namespace {

constexpr uint32_t kEventLogin = 0xFF000001;
constexpr uint32_t kEventLogout = 0xFF000002;
constexpr uint32_t kEventSubLogin = 0xFF000003;
constexpr uint32_t kEventSubLogout = 0xFF000004;
// These share numbers with the server codes above: 0xFF000002 is a logout for a server but a
// started download for a camera. A code has its meaning only together with LogServerEvent or
// LogCameraEvent.
constexpr uint32_t kDownloadStarted = 0xFF000002;
constexpr uint32_t kDownloadFinished = 0xFF000003;
constexpr uint32_t kDownloadStopped = 0xFF000004;

constexpr uint32_t kServerConnecting = 1;
constexpr uint32_t kServerConnected = 5;
constexpr uint32_t kServerDisconnected = 6;
constexpr uint32_t kServerResolving = 0xFF01;

// Leaves out 1, 5, 6 and 0xFF01: connecting, connected, disconnected and resolving are no
// failures.
bool IsServerFailure(uint32_t state) {
    return (state >= 2 && state <= 4) || (state >= 7 && state <= 12) || state == 0xFF02;
}

}  // namespace

std::wstring FormatPlatformServerText(uint32_t address, uint16_t port, const wchar_t* name) {
    if (name != nullptr && *name != L'\0') {
        return name;
    }
    if (address == 0) {
        return std::wstring();
    }
    std::wstring text = std::to_wstring(address >> 24) + L"." + std::to_wstring((address >> 16) & 0xFF) +
                        L"." + std::to_wstring((address >> 8) & 0xFF) + L"." +
                        std::to_wstring(address & 0xFF);
    if (port != 0) {
        text += L":" + std::to_wstring(port);
    }
    return text;
}

// The maker gets this object before the constructor body runs; m_smsPopup is declared last, so the
// maps and the queue already exist by then. An empty maker leaves the popup null, and checks that
// would need the user are answered with 0.
CBottomRealTimeHelper::CBottomRealTimeHelper(CTreeCtrl* logList, const SMSCheckPopupMaker& makePopup)
    : m_logList(logList), m_smsPopup(makePopup ? makePopup(this) : nullptr) {
    ListenAll(true);
}

CBottomRealTimeHelper::~CBottomRealTimeHelper() {
    // The popup has this object as its sink, so it goes first, while the maps and the queue still
    // exist.
    m_smsPopup.reset();
    ListenAll(false);
}

void CBottomRealTimeHelper::ListenAll(bool on) {
    IServerKernelMan* servers = GetServerKernelMan();
    zelk::ListenSink<IServerStateChangeSink>(servers, this, on);
    zelk::ListenSink<IServerSubLoginSink>(servers, this, on);
    zelk::ListenSink<IServerSubPreLogoutSink>(servers, this, on);
    zelk::ListenSink<IServerPreLogoutSink>(servers, this, on);
    zelk::ListenSink<IServerLoginSink>(servers, this, on);
    zelk::ListenSink<IServerLogoutSink>(servers, this, on);
    zelk::ListenSink<IServerNeedSMSCheckSink>(servers, this, on);
    ICameraKernelMan* cameras = GetCameraKernelMan();
    zelk::ListenSink<ICameraStateChangeSink>(cameras, this, on);
    zelk::ListenSink<ICameraRemoveSink>(cameras, this, on);
    zelk::ListenSink<ICameraPlatLoginSink>(cameras, this, on);
    zelk::ListenSink<ICameraPlatLogoutSink>(cameras, this, on);
    IPBDownMan* downloads = GetPBDownMan();
    zelk::ListenSink<IPBDownAppendCameraSink>(downloads, this, on);
    zelk::ListenSink<IPBDownRemoveCameraSink>(downloads, this, on);
    zelk::ListenSink<IPBDownFinishCameraSink>(downloads, this, on);
    zelk::ListenSink<IRecordAVIErrorSink>(GetRecordMan(), this, on);
    zelk::ListenSink<IRecordStorageErrorSink>(GetRecordMan(), this, on);
    zelk::ListenSink<IRecordNoticeSink>(GetRecordMan(), this, on);
}

void CBottomRealTimeHelper::CreateSMSCheckDialog() {
    if (m_smsPopup) {
        m_smsPopup->CreatePopup();
    }
}

// A server is in at most one of the two maps, as entering one erases it from the other. From a
// fresh start the states 3, 1, 3, 6 give one line, since the retry, the same failure and the
// disconnect after it are skipped; a following 4 is logged as a different failure, and then 5 as
// the connection.
void CBottomRealTimeHelper::OnServerStateChange(uint32_t server) {
    const uint32_t state = static_cast<uint32_t>(GetServerKernelMan()->GetServerState(server));
    const auto policy = m_smsPolicy.find(server);
    if (state == kServerConnected && policy != m_smsPolicy.end()) {
        policy->second = 0;  // a reconnect needs no new code
    }
    const bool failed = m_failedServers.count(server) != 0;
    const bool connected = m_connectedServers.count(server) != 0;
    if (IsServerFailure(state)) {
        const auto it = m_failedServers.find(server);
        if (it != m_failedServers.end() && it->second == state) {
            return;
        }
        m_connectedServers.erase(server);
        m_failedServers[server] = state;
    } else if (state == kServerConnected) {
        if (connected) {
            return;
        }
        m_failedServers.erase(server);
        m_connectedServers[server] = state;
    } else if (state == kServerDisconnected) {
        if (failed) {
            return;
        }
        m_connectedServers.erase(server);
    } else if (failed || connected) {
        // Connecting, resolving or anything else after a logged failure or connection: a retry.
        return;
    }
    LogServerEvent(server, state);
}

void CBottomRealTimeHelper::OnServerLogin(uint32_t server) {
    LogServerEvent(server, kEventLogin);
    // An existing entry is left alone by emplace, so a server already at 0 is not set back to
    // asking.
    m_smsPolicy.emplace(server, 1);
}

void CBottomRealTimeHelper::OnServerSubLogin(uint32_t server) {
    LogServerEvent(server, kEventSubLogin);
    m_smsPolicy.emplace(server, 0);
}

void CBottomRealTimeHelper::OnServerPreLogout(uint32_t server) {
    ServerLeaving(server, kEventLogout);
}

void CBottomRealTimeHelper::OnServerSubPreLogout(uint32_t server) {
    ServerLeaving(server, kEventSubLogout);
}

// The policy entry must be gone before ProcessSMSQueue runs: its absence is what ends a check
// shown for this server and drops its waiting requests. Clearing both state maps lets the next
// failure or connection be logged afresh.
void CBottomRealTimeHelper::ServerLeaving(uint32_t server, uint32_t event) {
    m_connectedServers.erase(server);
    m_failedServers.erase(server);
    LogServerEvent(server, event);
    m_smsPolicy.erase(server);
    ProcessSMSQueue();
}

// Result 1 passes the check and 0 refuses it. Only a server with policy 1, and a popup to ask
// with, gets into the queue.
void CBottomRealTimeHelper::OnServerNeedSMSCheck(uint32_t server) {
    const auto policy = m_smsPolicy.find(server);
    if (policy == m_smsPolicy.end()) {
        AnswerSMSCheck(server, 0);  // no login of ours asked for it
    } else if (policy->second == 0) {
        AnswerSMSCheck(server, 1);
    } else if (!m_smsPopup) {
        AnswerSMSCheck(server, 0);  // nothing to ask the user with
    } else {
        m_smsQueue.push_back({server, GetServerKernelMan()->GetServerSMSCheckInfo(server)});
        ProcessSMSQueue();
    }
}

// A confirmed check turns the policy to 0, so later checks of this login pass without asking; a
// cancelled one leaves it as it was. If the server left meanwhile, no answer is sent, but the
// queue still moves on.
void CBottomRealTimeHelper::OnSMSCheckDone(uint32_t server, int cancelled) {
    m_smsPopup->EndCheck();
    const auto policy = m_smsPolicy.find(server);
    if (policy != m_smsPolicy.end()) {
        if (cancelled == 0) {
            policy->second = 0;
        }
        AnswerSMSCheck(server, cancelled == 0 ? 1 : 0);
    }
    ProcessSMSQueue();
}

void CBottomRealTimeHelper::ProcessSMSQueue() {
    if (!m_smsPopup) {
        return;
    }
    const uint32_t shown = m_smsPopup->GetCheckServer();
    if (shown != 0 && m_smsPolicy.count(shown) != 0) {
        return;
    }
    m_smsPopup->EndCheck();
    // A request whose server logged out while it waited has nobody to answer: skip it.
    while (!m_smsQueue.empty()) {
        // With servers 7, 8 and 9 waiting and 7 logged out, 7 is dropped, 8 is shown and 9 stays
        // queued for a later call.
        SMSRequest next = std::move(m_smsQueue.front());
        m_smsQueue.pop_front();
        if (m_smsPolicy.count(next.server) != 0) {
            m_smsPopup->StartCheck(next.server, next.info);
            return;
        }
    }
}

void CBottomRealTimeHelper::AnswerSMSCheck(uint32_t server, int result) {
    GetServerKernelMan()->SetServerSMSCheckResult(server, result);
}

// Remembers the last logged failure of a camera: states 4, 4 give one line, 4, 6, 4 give three,
// and 4, 1, 4 give two because 1 clears the memory. Values outside 1 to 9 change nothing.
void CBottomRealTimeHelper::OnCameraStateChange(uint32_t camera) {
    const uint32_t state = GetCameraKernelMan()->GetCameraState(camera);
    if (state == 1) {
        m_failedCameras.erase(camera);
        return;
    }
    if (state < 2 || state > 9) {
        return;
    }
    const auto it = m_failedCameras.find(camera);
    if (it != m_failedCameras.end() && it->second == state) {
        return;
    }
    m_failedCameras[camera] = state;
    LogCameraEvent(camera, state);
}

void CBottomRealTimeHelper::OnCameraRemove(uint32_t camera) {
    m_failedCameras.erase(camera);
}

void CBottomRealTimeHelper::OnCameraPlatLogin(uint32_t address, uint16_t port, const wchar_t* name) {
    LogPlatformServer(address, port, name, L"IDS_ALARMPLAT_LOGIN");
}

void CBottomRealTimeHelper::OnCameraPlatLogout(uint32_t address, uint16_t port, const wchar_t* name) {
    LogPlatformServer(address, port, name, L"IDS_ALARMPLAT_LOGOUT");
}

void CBottomRealTimeHelper::OnPBDownAppendCamera(uint32_t camera) {
    LogCameraEvent(camera, kDownloadStarted);
}

void CBottomRealTimeHelper::OnPBDownRemoveCamera(uint32_t camera) {
    LogCameraEvent(camera, kDownloadStopped);
}

void CBottomRealTimeHelper::OnPBDownFinishCamera(uint32_t camera) {
    LogCameraEvent(camera, kDownloadFinished);
}

void CBottomRealTimeHelper::OnRecordAVIError(uint32_t camera, int error) {
    AppendLogLine(FormatCameraTextLine(std::wstring(), camera, GetAVIRecordErrorText(error)));
}

// What the store answered (no root, no room, a read-only disk, a minute it holds in full) the
// notices say once.
void CBottomRealTimeHelper::OnRecordStorageError(uint32_t camera, int code, bool stopped) {
    if (code == RecordMan::kWriterFailed)
        AppendLogLine(FormatCameraTextLine(std::wstring(), camera, GetStorageRecordErrorText(code, stopped)));
}

void CBottomRealTimeHelper::OnRecordNotice(int notice) {
    static const std::map<int, const wchar_t*> kKeys = {
        {kRecordPausedFull, L"IDS_RECORD_PAUSED"},
        {kRecordGoesOn, L"IDS_RECORD_GOESON"},
        {kRecordPausedSmall, L"IDS_RECORD_PAUSEDSMALL"},
        {kRecordPausedNoRoot, L"IDS_RECORD_PAUSEDNOROOT"},
        {kRecordStoppedFull, L"IDS_RECORD_DISKFULL"},
        {kRecordStoppedSmall, L"IDS_RECORD_DISKSMALL"},
        {kRecordWaitsForLive, L"IDS_RECORD_WAITSLIVE"},
        {kRecordGoesOnLive, L"IDS_RECORD_GOESONLIVE"},
        {kRecordPausedReadOnly, L"IDS_RECORD_PAUSEDREADONLY"},
        {kRecordMinuteLeft, L"IDS_RECORD_MINUTELEFT"},
        {kRecordMinuteKept, L"IDS_RECORD_WAITSMINUTE"},
        {kRecordPausedAbsent, L"IDS_RECORD_PAUSEDABSENT"},
    };
    // A notice that is not in the table adds no line.
    const auto key = kKeys.find(notice);
    if (key != kKeys.end())
        AppendLogLine(GetNowDateTimeText() + L"  " + GetLangText(key->second));
}

void CBottomRealTimeHelper::LogServerEvent(uint32_t server, uint32_t code) {
    AppendLogLine(FormatServerEventLine(server, code));
}

void CBottomRealTimeHelper::LogCameraEvent(uint32_t camera, uint32_t code) {
    AppendLogLine(FormatCameraEventLine(camera, code));
}

// The platform server's name comes from the network: it only ever fills the text's placeholder.
void CBottomRealTimeHelper::LogPlatformServer(uint32_t address, uint16_t port, const wchar_t* name,
                                              const wchar_t* textKey) {
    const std::wstring server = FormatPlatformServerText(address, port, name);
    if (!server.empty()) {
        AppendLogLine(GetNowDateTimeText() + L"  " + FormatLangText1(textKey, server));
    }
}

// Makes room for one more line: at 150 it deletes one, so the insert that follows reaches the
// limit without passing it. Lines are added last at root level, so the root item is the oldest.
void CBottomRealTimeHelper::TrimLog() {
    while (m_logList->GetCount() >= kMaxLogLines) {
        m_logList->DeleteItem(m_logList->GetRootItem());
    }
}

void CBottomRealTimeHelper::AppendLogLine(const std::wstring& text) {
    // While the list has no window, lines are dropped, not kept for later.
    if (m_logList->GetSafeHwnd() == nullptr) {
        return;
    }
    TrimLog();
    HTREEITEM line = m_logList->InsertItem(text.c_str(), 0, 0, TVI_ROOT, TVI_LAST);
    m_logList->SelectItem(line);
}
