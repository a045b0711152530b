#pragma once
// The live bar's logic: a running log of server, camera, download and platform-server events in the
// bar's log list, without repeating a failure that keeps coming back, and the SMS second factor of
// server logins, one popup check at a time.
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "app/config/RegisterMan.h"
#include "app/dialogs/admin/SMSCheckPopup.h"
#include "app/model/playback/IPBDownMan.h"
#include "app/model/playback/IRecordAVIErrorSink.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IServerKernelMan.h"
#include "platform/ui/treectrl.h"

// Makes the popup that reports to the sink; null when there is none to ask with.
using SMSCheckPopupMaker = std::function<std::unique_ptr<ISMSCheckPopup>(CSMSCheckSink*)>;

class CBottomRealTimeHelper : public ISingletonBase,
                              public IServerStateChangeSink,
                              public IServerSubLoginSink,
                              public IServerSubPreLogoutSink,
                              public IServerPreLogoutSink,
                              public IServerLoginSink,
                              public IServerLogoutSink,
                              public IServerNeedSMSCheckSink,
                              public ICameraStateChangeSink,
                              public ICameraRemoveSink,
                              public ICameraPlatLoginSink,
                              public ICameraPlatLogoutSink,
                              public IPBDownAppendCameraSink,
                              public IPBDownRemoveCameraSink,
                              public IPBDownFinishCameraSink,
                              public IRecordAVIErrorSink,
                              public IRecordStorageErrorSink,
                              public IRecordNoticeSink,
                              public CSMSCheckSink {
public:
    // The log list is the bar's (not owned) and never holds more than kMaxLogLines lines.
    CBottomRealTimeHelper(CTreeCtrl* logList, const SMSCheckPopupMaker& makePopup);
    virtual ~CBottomRealTimeHelper();
    CBottomRealTimeHelper(const CBottomRealTimeHelper&) = delete;
    CBottomRealTimeHelper& operator=(const CBottomRealTimeHelper&) = delete;

    static constexpr unsigned kMaxLogLines = 150;

    // Called once from the bar's initialisation.
    void CreateSMSCheckDialog();

    void OnServerStateChange(uint32_t server) override;
    void OnServerSubLogin(uint32_t server) override;
    void OnServerSubPreLogout(uint32_t server) override;
    void OnServerPreLogout(uint32_t server) override;
    void OnServerLogin(uint32_t server) override;
    void OnServerLogout(uint32_t) override {}
    void OnServerNeedSMSCheck(uint32_t server) override;
    void OnCameraStateChange(uint32_t camera) override;
    void OnCameraRemove(uint32_t camera) override;
    void OnCameraPlatLogin(uint32_t address, uint16_t port, const wchar_t* name) override;
    void OnCameraPlatLogout(uint32_t address, uint16_t port, const wchar_t* name) override;
    void OnPBDownAppendCamera(uint32_t camera) override;
    void OnPBDownRemoveCamera(uint32_t camera) override;
    void OnPBDownFinishCamera(uint32_t camera) override;
    // The recorders tell each failure of a camera once: it is logged as it comes, except what the
    // disk answered for every camera, which its notice says once.
    void OnRecordAVIError(uint32_t camera, int error) override;
    void OnRecordStorageError(uint32_t camera, int code, bool stopped) override;
    // ... and each wait, resumption or end that the operator did not ask for.
    void OnRecordNotice(int notice) override;
    void OnSMSCheckDone(uint32_t server, int cancelled) override;

private:
    struct SMSRequest {
        uint32_t server;
        ServerItemText info;
    };

    // Registers (or unregisters) the sixteen event sinks.
    void ListenAll(bool on);
    void ServerLeaving(uint32_t server, uint32_t event);
    void LogServerEvent(uint32_t server, uint32_t code);
    void LogCameraEvent(uint32_t camera, uint32_t code);
    void LogPlatformServer(uint32_t address, uint16_t port, const wchar_t* name, const wchar_t* textKey);
    void TrimLog();
    void AppendLogLine(const std::wstring& text);
    void ProcessSMSQueue();
    void AnswerSMSCheck(uint32_t server, int result);

    std::map<uint32_t, uint32_t> m_failedServers;
    std::map<uint32_t, uint32_t> m_connectedServers;
    std::map<uint32_t, uint32_t> m_failedCameras;
    std::map<uint32_t, uint8_t> m_smsPolicy;  // 1 ask the user, 0 pass without asking
    std::list<SMSRequest> m_smsQueue;
    CTreeCtrl* m_logList;
    std::unique_ptr<ISMSCheckPopup> m_smsPopup;
};

// The server text of a platform-event server: its name, else its dotted address (the host-order
// value written byte by byte) with ":" and the port unless the port is 0; empty for address 0.
std::wstring FormatPlatformServerText(uint32_t address, uint16_t port, const wchar_t* name);
