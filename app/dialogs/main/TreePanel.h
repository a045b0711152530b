#pragma once
// What the three right-hand panels share around their camera tree: the tree's foot follows the
// panel's height, the background keeps its top and bottom rows round the tree, a camera is dragged
// out of the tree onto the video area and one dragged back onto the tree closes its window, Esc
// reaches the main window and the tree stays registered for refreshes.
#include <cstdint>

#include "app/model/settings/IConfigSettingMan.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "platform/ui/gdi.h"
#include "platform/ui/treectrl.h"

class CSkinPicture;

class CTreePanel : public CDialogChild {
public:
    // The panel's play mode, the drag messages its tree sends to the video area, the colour of a
    // panel without background picture and its switch that stretches the tree over the other panes.
    struct Rules {
        int playMode;
        UINT dragQuery;
        UINT drop;
        COLORREF blank;
        bool (IConfigSettingMan::*getHidden)();
        void (IConfigSettingMan::*setHidden)(bool);
    };

    void OnCancel() override;
    // The tree's click, right click, double click and selection go to the panel's handlers.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void DrawBackground(CDC* dc) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnShowWindow(BOOL show, UINT status) override;

    // A camera a video window drags out of process `pid` is taken here: the panel's play mode, a
    // camera, this process and the cursor over the tree.
    bool AcceptsDroppedCamera(WPARAM pid, LPARAM camera);

protected:
    CTreePanel(UINT templateId, CWnd* parent, Rules rules, CTreeCtrl* tree);

    // The camera a drag out of the tree carries, and closing the window of one dropped on it.
    virtual uint32_t DraggedCamera() = 0;
    virtual void CloseDroppedCamera(uint32_t camera) = 0;
    // The click, right-click and double-click answers are 1 when they hit an item or showed a menu.
    virtual LRESULT OnTreeClick() = 0;
    virtual LRESULT OnTreeRightClick() = 0;
    virtual LRESULT OnTreeDoubleClick() = 0;
    virtual void OnTreeSelChanged() = 0;

    // At the end of the panel's initialisation: the layout stored and the tree registered.
    void FinishInit();
    // The tree's periodic refresh (timer id and period) runs only while the panel shows: a hidden
    // tree has nothing to redraw. Showing the panel refreshes it at once.
    void RefreshWhileShown(UINT_PTR timer, UINT period);
    // The tree item under the cursor, when it is hit on its icon, label or state icon.
    HTREEITEM ItemAtCursor(CPoint* screen) const;
    void StartDrag();
    void PopUpUnder(CWnd* button, void (*show)(int x, int y, CWnd* owner));
    bool InPlayMode() const;
    // The stretch button: row 0 (restore) while the other panes are hidden, row 1 (stretch) while
    // they show; a click asks for the other state.
    void ShowHideControl(CZkButtonST& button);
    void OnHideControlButton(CZkButtonST& button);

private:
    void LayoutTree();
    bool CursorOnTree() const;
    bool PassToTree(UINT message, UINT flags);
    void UpdateDragCursor();
    LRESULT SendDragMessage(UINT message, bool parentOfPanel);
    // The tree's rows of the background, stretched once per picture, rows and size: each repaint of
    // a blinking tree item repaints the panel below it, and a copy costs far less than a rescale.
    bool KeepStretched(CDC* dc, const CSkinPicture& picture, const CRect& source, CSize size);

    Rules m_rules;
    CTreeCtrl* m_panelTree;
    CRect m_savedClient;
    UINT_PTR m_refreshTimer = 0;
    UINT m_refreshPeriod = 0;
    CBitmap m_stretched;
    const unsigned char* m_stretchedFrom = nullptr;
    CRect m_stretchedSource;
};
