#pragma once
// The program's own message box: a text, a title, OK and optionally Cancel; the box grows to fit a
// long text. The result is IDOK for OK and IDCANCEL otherwise.
#include <string>

#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"

class CDlgMessageBox : public CDialogPopup {
public:
    CDlgMessageBox(const std::wstring& text, const std::wstring& title, BOOL showCancel, CWnd* parent);
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void DrawBackground(CDC* dc) override;
    void DrawContent(CDC* dc) override;
    // Replaces the text and repaints when it differs.
    void SetText(const std::wstring& text);
    const std::wstring& GetText() const { return m_text; }

    // Widens the box step by step until the text fits, the height stops changing for five steps or
    // the box would reach the width of the work area; the work area is the main monitor's.
    void FitText(const RECT& workArea);

private:
    void PlaceButtons(int widthGained, int heightGained, int oldWidth, int newWidth);

    std::wstring m_text;
    std::wstring m_title;
    BOOL m_showCancel;
    CZkButtonST m_ok;
    CZkButtonST m_cancel;
    CZkButtonST m_close;
    CRect m_client;
    int m_marginLeft = 0;
    int m_marginTop = 0;
    int m_marginRight = 0;
    int m_marginBottom = 0;
};
