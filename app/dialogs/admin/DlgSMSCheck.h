#pragma once
// The second factor of a server login: the operator has a code sent by short message, waits out a
// countdown before asking again, and types the code; the owner hears once per check whether it was
// verified or cancelled. Made once, modeless, and shown and hidden for each check.
#include <memory>
#include <set>

#include "app/dialogs/admin/SMSCheckPopup.h"
#include "app/dialogs/media/SMSSendCheck.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkStatic.h"

class CDlgSMSCheck : public CDialogPopup, public ISMSCheckPopup {
public:
    static constexpr UINT_PTR kStatusTimer = 1;
    static constexpr UINT_PTR kCountdownTimer = 2;
    // Seconds before another code may be asked for, after a send and after failed ones.
    static constexpr int kCountdown = 120;
    static constexpr int kSenderFailureWait = 30;
    static constexpr int kLibraryFailureWait = 60;

    // The countdown after a failed send: bits 16 to 23 of the result are the sender's own failures,
    // bits 0 to 15 the library's send code; a failed send may be asked for again sooner.
    static int WaitAfterResult(int countdown, uint32_t result);

    CDlgSMSCheck(CSMSCheckSink* owner, CWnd* parent);
    ~CDlgSMSCheck() override;

    void CreatePopup() override;
    void StartCheck(uint32_t server, const ServerItemText& info) override;
    void EndCheck() override;
    uint32_t GetCheckServer() const override { return checkServer; }

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;
    void OnGetCode();

private:
    void CountdownStep();
    void StatusStep();
    void EndAndReport(int cancelled);

    CSMSCheckSink* checkOwner;
    uint32_t checkServer = 0;
    ServerItemText checkInfo;
    std::unique_ptr<CSMSSendCheck> checkSender;
    // Senders of earlier checks, kept until none of their sends is running.
    std::set<std::unique_ptr<CSMSSendCheck>> releasingSenders;
    int codeCountdown = 0;

    CZkStaticText m_codeLabel;
    CZkStaticText m_status;
    CZkEditBase m_code;
    CZkButtonST m_getCode;
    CZkButtonST m_ok;
    CZkButtonST m_cancel;
    CZkButtonST m_close;
};
