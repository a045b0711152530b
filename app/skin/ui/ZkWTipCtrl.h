#pragma once
// The tooltip every skinned dialog and control embeds: tools registered with the wide messages and
// named either by window (number 0: owned by the window's parent; number -1: owned by the window
// itself) or by a number and a rectangle of a window.
#include <string>

#include "platform/ui/tooltip.h"

class CZkWTipCtrl : public CToolTipCtrl {
public:
    static constexpr UINT_PTR kSelfTool = static_cast<UINT_PTR>(-1);

    BOOL AddTool(CWnd* control, const std::wstring& text);
    BOOL AddWindowTool(CWnd* wnd, const std::wstring& text);
    BOOL AddTool(CWnd* wnd, const std::wstring& text, const RECT& rect, UINT_PTR number);
    void UpdateTipText(const std::wstring& text, CWnd* wnd, UINT_PTR number);
    void DelTool(CWnd* wnd, UINT_PTR number);
    // The tool's whole text, however long; false when the tool is unknown.
    BOOL GetText(std::wstring& text, CWnd* wnd, UINT_PTR number);
    static void FillInToolInfo(TOOLINFOW& info, CWnd* wnd, UINT_PTR number);

private:
    BOOL AddToolInfo(TOOLINFOW& info, const std::wstring& text);
};
