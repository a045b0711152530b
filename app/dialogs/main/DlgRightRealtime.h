#pragma once
// The live-view right panel: the camera tree with its show-type and name-search buttons, the
// context menus of the tree's items, dragging cameras onto the video area and back, and the button
// that hides the other panels. The tree logic builds the items and carries out the commands.
#include <cstdint>
#include <memory>

#include "app/dialogs/main/RealTimeHelper.h"
#include "app/dialogs/media/RightRealTimeHelper.h"
#include "app/model/servers/IPLaySettingMan.h"
#include "app/model/settings/IConfigSettingMan.h"
#include "app/skin/ui/ColumnTreeCtrl.h"
#include "app/dialogs/main/CameraTreePanel.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkStatic.h"

class CDlgRightRealtime : public CCameraTreePanel,
                          public IRTShowTypeSink,
                          public IRTShowFilterSink,
                          public IAlarmPlatEnableSink,
                          public IAlarmMotionEnableSink,
                          public IHideControlSink {
public:
    static constexpr UINT kTemplate = 138;

    explicit CDlgRightRealtime(CWnd* parent);
    ~CDlgRightRealtime() override;

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;

    void OnRTShowType() override;
    void OnRTShowFilter() override;
    void OnAlarmPlatEnable() override;
    void OnAlarmMotionEnable() override;
    void OnHideControl() override;

    CRightRealTimeHelper& TreeLogic() { return *m_treeLogic; }

private:
    // The tree commands of the context menus; false for any other command.
    bool OnTreeCommand(UINT id);
    void OnImageUpdate(uint32_t server, uint32_t group, uint32_t camera);
    void OnLocalServerRefresh();

    std::unique_ptr<CRightRealTimeHelper> m_treeLogic;
    // The live view's logic from the live streams to the video windows lives as long as the panel.
    std::unique_ptr<CRealTimeHelper> m_realTime;
};
