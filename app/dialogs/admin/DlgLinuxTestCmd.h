#pragma once
// The service console of one camera: once the unlock text has been typed it sends free text
// commands to the camera's device and shows each command and answer as a line. Its title tells
// ordinary users to close it.
#include <string>

#include "app/model/servers/ICameraKernelMan.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/treectrl.h"

namespace ServerConn {
struct IntraTestCommand;
}

// The command record of a text: the text in the ANSI code page, cut after the last whole character
// that fits the record's 1024 bytes.
ServerConn::IntraTestCommand MakeTestCommand(const std::wstring& text);

class CDlgLinuxTestCmd : public CDialog, public ICameraGetLinuxTestCmdSink {
public:
    CDlgLinuxTestCmd(uint32_t camera, CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // Enter: acts on the edit that has the focus.
    void OnOK() override;
    // Escape does nothing; closing the window still cancels it.
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnDestroy() override;
    void OnCameraGetLinuxTestCmd(uint32_t camera, const void* record) override;

    CTreeCtrl& GetTranscript() { return m_transcript; }
    bool IsLocked() const { return m_locked; }

private:
    void AddLine(const std::wstring& line);
    void Unlock();
    void SendCommand();

    uint32_t m_camera;
    bool m_locked = true;
    CTreeCtrl m_transcript;
    CEdit m_password;
    CEdit m_command;
};
