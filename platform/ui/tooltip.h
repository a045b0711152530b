#pragma once
// Tool tips: tools named by window (TTF_IDISHWND) or by a number and a rectangle of a window,
// answered through the TTM_* messages; a tool with LPSTR_TEXTCALLBACKW asks its owner with
// TTN_NEEDTEXTW. Tips show when the mouse rests on a tool (TTF_SUBCLASS: no relaying needed), or at a
// tracked position (TTF_TRACK, TTM_TRACKPOSITION/TTM_TRACKACTIVATE) as balloons do. Texts with line
// breaks, or wider than TTM_SETMAXTIPWIDTH, show on several lines, in the tip's colours when it was
// given some (TTM_SETTIPBKCOLOR, TTM_SETTIPTEXTCOLOR); without TTS_NOPREFIX an ampersand marks a
// prefix and is not shown ("&&" shows one).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/wnd.h"

namespace zui::detail {
class Bridge;
}

class ZUI_API CToolTipCtrl : public CWnd {
public:
    ~CToolTipCtrl() override;
    using CWnd::Create;
    BOOL Create(CWnd* parent, DWORD style = 0);
    BOOL AddTool(CWnd* wnd, LPCWSTR text, const RECT* rect = nullptr, UINT_PTR id = 0);
    void DelTool(CWnd* wnd, UINT_PTR id = 0);
    void UpdateTipText(LPCWSTR text, CWnd* wnd, UINT_PTR id = 0);
    int GetToolCount() const;
    void Activate(BOOL activate);
    int SetMaxTipWidth(int width);
    int GetMaxTipWidth() const;
    void SetTipBkColor(COLORREF colour);
    void SetTipTextColor(COLORREF colour);
    COLORREF GetTipBkColor() const;
    COLORREF GetTipTextColor() const;
    // The text on show, empty when none is (for tests and for people reading logs).
    std::wstring GetShownText() const { return shown_; }

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Tool {
        UINT flags;
        HWND hwnd;
        UINT_PTR id;
        RECT rect;
        std::wstring text;
        bool callback;
        LPARAM data;
    };
    Tool* Find(const TOOLINFOW* info);
    QWidget* ToolWidget(const Tool& tool) const;
    std::wstring TextOf(Tool& tool);
    void Watch(Tool& tool);
    void Show(Tool& tool, POINT screen);
    void ShowText(const std::wstring& text, POINT screen, QWidget* over);
    void Hide();
    bool OnHover(QWidget* widget, POINT screen);
    friend class ToolWatcher;
    friend class zui::detail::Bridge;  // shows the framework's tips through its control

    std::vector<Tool> tools_;
    bool active_ = true;
    int maxWidth_ = -1;
    // The face and text colours once set; -1 until then (the system's tip colours).
    int64_t background_ = -1;
    int64_t foreground_ = -1;
    POINT trackAt_{0, 0};
    std::wstring shown_;
    class ToolWatcher* watcher_ = nullptr;
};

namespace zui {

// The thread's tool tip of the window framework, which shows the tips of the windows that enabled
// them (CWnd::EnableToolTips); null until the first window does.
ZUI_API CToolTipCtrl* GetFrameworkToolTip();

}  // namespace zui
