#pragma once
// What the one-camera and batch download dialogs share: the name and source fields, the motion-only
// box and the BIN and AVI boxes with their stored defaults, and the request they build.
#include <cstdint>
#include <string>

#include "app/model/playback/PBDownInfo.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkStatic.h"

class CDownloadChoices {
public:
    static constexpr uint32_t kBinFormat = 1;
    static constexpr uint32_t kAVIFormat = 2;

    void DoDataExchange(CDataExchange* dx);
    // Skins the fields and boxes, shows the name and the play source and checks the boxes as the
    // play settings say.
    void Init(CDialogBase* dialog, const std::wstring& name);
    void SetName(const std::wstring& name) { m_name.SetWindowText(name.c_str()); }
    // The checked formats.
    uint32_t Formats() const;
    // A format not offered is disabled and unchecked.
    void Offer(uint32_t formats);
    // Stores the motion-only choice and the formats as the next dialog's defaults.
    void Store() const;
    // One request for the range: second 0 of the begin to second 59 of the end.
    static PBDownInfo MakeRequest(uint32_t beginDate, int beginHour, int beginMinute, uint32_t endDate,
                                  int endHour, int endMinute);

    CExCheckBox m_motion;
    CExCheckBox m_bin;
    CExCheckBox m_avi;

private:
    CZkStaticText m_labels[3];
    CZkEditBase m_name;
    CZkEditBase m_source;
};
