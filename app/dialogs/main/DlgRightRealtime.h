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
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkStatic.h"

class CDlgRightRealtime : public CDialogChild,
                          public IRTShowTypeSink,
                          public IRTShowFilterSink,
                          public IAlarmPlatEnableSink,
                          public IAlarmMotionEnableSink,
                          public IHideControlSink {
public:
    static constexpr UINT kTemplate = 138;
    static constexpr UINT kTreeId = 2553;

    explicit CDlgRightRealtime(CWnd* parent);
    ~CDlgRightRealtime() override;

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // Esc asks the main window to close, as in every pane.
    void OnCancel() override;
    void DrawBackground(CDC* dc) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR id) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;

    void OnRTShowType() override;
    void OnRTShowFilter() override;
    void OnAlarmPlatEnable() override;
    void OnAlarmMotionEnable() override;
    void OnHideControl() override;

    // A camera a video window drags out of process `pid` is taken here: live view, a camera, this
    // process and the cursor over the tree.
    bool AcceptsDroppedCamera(WPARAM pid, LPARAM camera);

    CToolTipTreeCtrl& Tree() { return m_tree; }
    CRightRealTimeHelper& TreeLogic() { return *m_treeLogic; }
    bool IsSearchMode() const { return m_searchEdit.IsWindowVisible() != FALSE; }

private:
    void LayoutControls();
    // The tree item under the cursor, when it is hit on its icon, label or state icon.
    HTREEITEM ItemAtCursor(CPoint* screen) const;
    LRESULT OnTreeClick();
    LRESULT OnTreeRightClick();
    LRESULT OnTreeDoubleClick();
    LRESULT OnTreeSelChanged();
    // The drag of the selected camera: the cursor over the window below it, and the drop.
    void UpdateDragCursor();
    void DropDraggedCamera();
    LRESULT SendDragMessage(UINT message, bool parentOfPanel);
    // The tree commands of the context menus; false for any other command.
    bool OnTreeCommand(UINT id);
    void OnImageUpdate(uint32_t server, uint32_t group, uint32_t camera);
    void OnCameraPlayCommand(bool append);
    void OnLocalServerClose();
    void OnLocalServerRefresh();
    void OnAppendLocalGroup();
    void OnRenameLocalGroup();
    void OnRemoveLocalGroup();
    void OnMoveCamera();
    void EnterSearchMode(int mode);
    void LeaveSearchMode();
    void OnSearchTextChange();
    void OnHideControlsButton();
    void PopUpUnder(CWnd* button, void (*show)(int x, int y, CWnd* owner));

    CBitmap m_searchPicture;
    CZkButtonST m_searchClose;
    CZkButtonST m_search;
    CZkEditBase m_searchEdit;
    CZkButtonST m_showType;
    CZkButtonST m_hideControls;
    CZkStaticText m_title;
    CExCheckBox m_onlineOnly;
    CToolTipTreeCtrl m_tree;
    CRect m_savedClient;
    std::unique_ptr<CRightRealTimeHelper> m_treeLogic;
    // The live view's logic from the live streams to the video windows lives as long as the panel.
    std::unique_ptr<CRealTimeHelper> m_realTime;
};
