#pragma once
// The choice of a display on a small map of the desktop: at start-up with a 30-second countdown
// (shown only with two or more displays), or from the main window's system menu to move it.
#include <map>
#include <memory>
#include <string>

#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/Screen.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkStatic.h"

class CDlgScreen : public CDialogPopup {
public:
    // Use 0: the start-up choice; 1: moving the main window.
    CDlgScreen(BOOL countdown, int use, CWnd* parent,
               const zelk::IDisplaySource& displays = zelk::SystemDisplays());
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void DrawContent(CDC* dc) override;

    // Read after DoModal: 1 accepted, 2 closed with the primary display, 3 nothing chosen.
    int GetResult() const { return m_result; }
    RECT GetChosenRect() const { return m_chosenRect; }
    int GetChosenNumber() const { return m_chosenNumber; }
    bool IsChosenPrimary() const { return m_chosenPrimary; }
    // The display's rectangle on the map, in client coordinates; empty for an unknown index.
    RECT GetMapRect(int index) const;

private:
    void LayoutScreens();
    void Select(int index);
    void StopCountdown();

    std::unique_ptr<zelk::IScreen> m_screens;
    RECT m_chosenRect{};
    int m_chosenNumber = 0;
    bool m_chosenPrimary = true;
    std::map<int, RECT> m_map;
    CPen m_blackPen;
    CPen m_redPen;
    BOOL m_countdown;
    int m_use;
    uint32_t m_startTick = 0;
    BOOL m_stopped = FALSE;
    std::wstring m_caption;
    int m_result = 3;
    CZkButtonST m_ok;
    CZkButtonST m_cancel;
    CZkButtonST m_close;
    CZkStaticText m_mapArea;
};
