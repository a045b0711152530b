/*
 * Creates the control object that matches a Win32 window class name.
 */
#include <cwctype>
#include <functional>
#include <map>

#include "platform/ui/controls.h"
#include "platform/ui/headertab.h"
#include "platform/ui/listctrl.h"
#include "platform/ui/treectrl.h"

namespace zui::detail {

CWnd* MakeControl(const std::wstring& className) {
    // Keys have to be lower case, because the name is folded before the lookup. The table is built
    // on the first call.
    static const std::map<std::wstring, std::function<CWnd*()>> makers = {
        {L"button", [] { return new CButton; }},
        {L"static", [] { return new CStatic; }},
        {L"edit", [] { return new CEdit; }},
        {L"combobox", [] { return new CComboBox; }},
        {L"msctls_trackbar32", [] { return new CSliderCtrl; }},
        {L"msctls_progress32", [] { return new CProgressCtrl; }},
        {L"syslistview32", [] { return new CListCtrl; }},
        {L"systreeview32", [] { return new CTreeCtrl; }},
        {L"sysheader32", [] { return new CHeaderCtrl; }},
        {L"systabcontrol32", [] { return new CTabCtrl; }},
        {L"scrollbar", [] { return new CScrollBar; }},
    };
    std::wstring name;
    for (wchar_t c : className) {
        // Folds ASCII only, so "Button" and "BUTTON" both find "button".
        name += static_cast<wchar_t>(c < 0x80 ? std::towlower(c) : c);
    }
    auto it = makers.find(name);
    // An unknown class gets a plain CWnd rather than null.
    return it == makers.end() ? new CWnd : it->second();
}

}  // namespace zui::detail
