#pragma once
// Small dialogs that act on one camera or one moment: suppressing alarms for a while, the LED
// command pair and picking a time of day for local playback.
#include <cstdint>

#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/TimeEdit.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkStatic.h"

// Suppresses the alarms of the camera, or of every camera, for the chosen time; 0 ends it.
class CDlgAudioRestrain : public CDialogPopup {
public:
    CDlgAudioRestrain(uint32_t camera, CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    uint32_t m_camera;
    CZkWComboBox m_duration;
    CExCheckBox m_allCameras;
    CZkStaticText m_label;
    CZkButtonST m_ok;
    CZkButtonST m_cancel;
    CZkButtonST m_close;
};

// Sends the LED command pair to the camera as it opens; its buttons only close it.
class CDlgLED : public CDialog {
public:
    static constexpr uint32_t kFirstCommand = 0x80000800;
    static constexpr uint32_t kSecondCommand = 0x80004000;

    CDlgLED(uint32_t camera, CWnd* parent);
    BOOL OnInitDialog() override;

private:
    uint32_t m_camera;
};

// A time of day within a given date: the caller sets the members, runs it and reads the time back
// after OK. The date is shown, never changed.
class CDlgSeek : public CDialog {
public:
    explicit CDlgSeek(CWnd* parent);
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;

    uint32_t m_date = 0;  // YYYYMMDD
    uint16_t m_hour = 0;
    uint16_t m_minute = 0;
    uint16_t m_second = 0;

private:
    CTimeEdit m_time;
};
