#pragma once
// The cruise schedule a PTZ camera keeps: ten points (0 the default) each visiting presets in order,
// daily time ranges each running one of the points 1 to 9, and an enable flag. Edited here, sent
// whole on OK; the camera's confirmation closes the dialog.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/model/servers/IActiveCameraMan.h"
#include "app/model/servers/ICameraKernelMan.h"
#include "app/model/servers/IOnlineCmdKernelMan.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/TimeEdit.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkStatic.h"
#include "platform/ui/listctrl.h"

struct PresetSchedulePoint {
    int id = 0;
    std::vector<int> presets;  // in cruise order
};

// Times are hour * 256 + minute.
struct PresetScheduleRange {
    int point = 0;
    int start = 0;
    int end = 0;
};

class CDlgPresetSchedule : public CDialogPopup,
                           public ICameraSetPresetScheduleSink,
                           public ICameraGetPresetInfoSink,
                           public ICameraQueryPresetScheduleSink,
                           public IActiveCameraSink,
                           public ICameraStateChangeSink {
public:
    static constexpr UINT kTemplate = 171;
    static constexpr int kPoints = 10;
    // Point sizes and preset numbers travel to the camera as single bytes.
    static constexpr int kMostPresets = 255;

    CDlgPresetSchedule(uint32_t camera, CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnDestroy() override;
    void OnOK() override;
    void DrawContent(CDC* dc) override;

    void OnCameraSetPresetSchedule(uint32_t camera) override;
    void OnCameraGetPresetInfo(uint32_t camera, const PresetInfoList* list) override;
    void OnCameraQueryPresetSchedule(uint32_t camera, const PresetScheduleInfo* schedule) override;
    void OnActiveCamera() override;
    void OnCameraStateChange(uint32_t camera) override;

    void OnAddPreset();
    void OnDeletePreset();
    void OnAddRange();
    void OnDeleteRange();
    void ShowPointPresets(int point);
    void UpdateButtons();
    // What OK sends.
    PresetScheduleInfo BuildSchedule() const;
    std::wstring GetPresetText(int number) const;
    static std::wstring FormatTimeRange(int start, int end);
    static bool IsRangeFree(const std::vector<PresetScheduleRange>& ranges, int start, int end);

    const std::vector<PresetSchedulePoint>& Points() const { return m_points; }
    const std::vector<PresetScheduleRange>& Ranges() const { return m_ranges; }

    CExCheckBox m_enable;
    CZkWComboBox m_presetCombo;
    CZkWComboBox m_pointCombo;
    CListCtrl m_pointList;
    CListCtrl m_presetList;
    CListCtrl m_rangeList;
    CTimeEdit m_startTime;
    CTimeEdit m_endTime;

private:
    void FillPoints();
    void ApplyPoints(const PresetScheduleInfo& schedule);
    void ApplyTimeRanges(const PresetScheduleInfo& schedule);
    void AddRangeItem(int index, const PresetScheduleRange& range);
    void SendPresetQuery();
    // The point selected in the point list; null without a selection.
    PresetSchedulePoint* SelectedPoint();
    static int SelectedIndex(const CListCtrl& list);
    static void SelectOnly(CListCtrl& list, int index);
    static std::wstring PointText(int point);

    uint32_t m_camera;
    std::vector<PresetSchedulePoint> m_points;
    std::vector<PresetScheduleRange> m_ranges;
    std::map<int, std::wstring> m_names;
    CZkStaticText m_label;
    CEdit m_startEdit;
    CEdit m_endEdit;
    CZkButtonST m_buttons[7];
};
