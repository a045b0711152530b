/*
 * Shows tool tips through Qt's QToolTip behind the message interface of the Windows control.
 * AddTool, DelTool and the other calls pack their arguments into a TTM_* message, and
 * DefWindowProc answers it by changing the tool list or the settings. An event filter on the
 * tools' widgets passes hovers to OnHover, which looks for a tool under the mouse, gets its text
 * and shows it. Create has to come before tools are added, since it makes both the filter and the
 * window that takes the messages.
 */
#include "platform/ui/tooltip.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPalette>
#include <QToolTip>
#include <QWidget>
#include <algorithm>

#include "platform/ui/bridge.h"
#include "platform/ui/gdi.h"
#include "platform/ui/gdiobjects.h"

// Holds a plain pointer back to its control, which makes the watcher in Create and deletes it in
// its destructor.
class ToolWatcher : public QObject {
public:
    explicit ToolWatcher(CToolTipCtrl* owner) : owner_(owner) {}
    // Returning true keeps the event from the widget, and for a tool tip event OnHover decides
    // that. A leave or a press just takes the tip down and still reaches the widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) {
            return false;
        }
        if (event->type() == QEvent::ToolTip) {
            const QPoint p = static_cast<QHelpEvent*>(event)->globalPos();
            return owner_->OnHover(widget, POINT{p.x(), p.y()});
        }
        if (event->type() == QEvent::Leave || event->type() == QEvent::MouseButtonPress) {
            owner_->Hide();
        }
        return false;
    }

private:
    CToolTipCtrl* owner_;
};

namespace {

// Breaks a text into lines no wider than the width, at spaces where it can.
QString Wrap(const QString& text, int width) {
    // The control's width starts at -1, meaning no limit: then just the text's own line breaks
    // count.
    if (width <= 0) {
        return text;
    }
    const QFontMetrics fm(zui::detail::DefaultGuiFont());
    QStringList out;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString current;
        for (const QString& word : line.split(QLatin1Char(' '))) {
            const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
            // A line is closed only when it already holds something, so a word wider than the
            // width gets a line to itself and is not cut. With a width of 100, a space of 4 and
            // words of 60, 50 and 30, 60 + 4 + 50 = 114 breaks before the second word, and 50 + 4
            // + 30 = 84 keeps the third beside it.
            if (!current.isEmpty() && fm.horizontalAdvance(candidate) > width) {
                out << current;
                current = word;
            } else {
                current = candidate;
            }
        }
        // Added even when empty, so a blank line in the text stays blank in the tip.
        out << current;
    }
    return out.join(QLatin1Char('\n'));
}

// The text without its prefix marks: "&x" shows "x", "&&" shows "&".
std::wstring WithoutPrefixes(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'&') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == L'&') {
            // The second mark is skipped, or the next turn would read it as a prefix of its own:
            // "A && &B" gives "A & B". A lone mark at the end adds nothing.
            out += L'&';
            ++i;
        }
    }
    return out;
}

QColor ColourOf(COLORREF colour) {
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

CToolTipCtrl* g_frameworkTip = nullptr;

}  // namespace

CToolTipCtrl* zui::GetFrameworkToolTip() {
    return g_frameworkTip;
}

namespace zui::detail {

// Made once, when the first window enables the framework's tips; it lives as long as the program.
void MakeFrameworkToolTip() {
    if (g_frameworkTip != nullptr)
        return;
    g_frameworkTip = new CToolTipCtrl;
    g_frameworkTip->Create(nullptr);
}

}  // namespace zui::detail

// Qt takes a deleted filter off the objects it watched, so the tools' widgets need no visit here.
CToolTipCtrl::~CToolTipCtrl() {
    if (m_hWnd) {
        DestroyWindow();
    }
    delete watcher_;
}

// A second call keeps the first watcher. The window has no size, as QToolTip draws the tips; it
// gives the control a handle to take messages and to name as the sender of TTN_NEEDTEXTW.
BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
    if (!watcher_) {
        watcher_ = new ToolWatcher(this);
    }
    return CWnd::CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, L"tooltips_class32", L"", WS_POPUP | style, 0, 0,
                          0, 0, parent ? parent->m_hWnd : nullptr, 0);
}

// Window and id together name a tool. The result points into tools_, so it must not be kept across
// adding or deleting a tool.
CToolTipCtrl::Tool* CToolTipCtrl::Find(const TOOLINFOW* info) {
    if (!info) {
        return nullptr;
    }
    for (Tool& t : tools_) {
        if (t.hwnd == info->hwnd && t.id == info->uId) {
            return &t;
        }
    }
    return nullptr;
}

// With TTF_IDISHWND the id is itself the handle of the tool's window, and hwnd is the window that
// gets its notifications; otherwise the tool is an area of hwnd.
QWidget* CToolTipCtrl::ToolWidget(const Tool& tool) const {
    CWnd* wnd = CWnd::FromHandle((tool.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(tool.id) : tool.hwnd);
    return wnd ? wnd->GetWidget() : nullptr;
}

void CToolTipCtrl::Watch(Tool& tool) {
    if (QWidget* w = ToolWidget(tool); w && watcher_) {
        // Several tools may lie on one widget; taking the filter off first leaves it installed
        // once, so one hover is answered once.
        w->removeEventFilter(watcher_);
        w->installEventFilter(watcher_);
    }
}

// Called at each showing, so a callback tool can give a different text every time. Without an
// owner to ask the text is empty, which ShowText turns into hiding the tip.
std::wstring CToolTipCtrl::TextOf(Tool& tool) {
    if (!tool.callback) {
        return tool.text;
    }
    // The tool's owner supplies the text now.
    NMTTDISPINFOW info{};
    info.hdr = NMHDR{m_hWnd, tool.id, TTN_NEEDTEXTW};
    info.uFlags = tool.flags;
    info.lParam = tool.data;
    CWnd* owner = CWnd::FromHandle(tool.hwnd);
    if (!owner) {
        return std::wstring();
    }
    owner->SendMessage(WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
    // The owner may point lpszText at its own text or fill szText. The callback marker and
    // resource ids are not addresses, so they must not be read as strings; szText answers then.
    if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKW && !IS_INTRESOURCE(info.lpszText)) {
        return info.lpszText;
    }
    return info.szText;
}

void CToolTipCtrl::Show(Tool& tool, POINT screen) {
    ShowText(TextOf(tool), screen, ToolWidget(tool));
}

void CToolTipCtrl::ShowText(const std::wstring& given, POINT screen, QWidget* over) {
    const std::wstring text = (GetStyle() & TTS_NOPREFIX) ? given : WithoutPrefixes(given);
    if (text.empty()) {
        Hide();
        return;
    }
    // Keeps the text without prefix marks but before wrapping, so GetShownText does not depend on
    // the font or the width.
    shown_ = text;
    QString s = QString::fromStdWString(text);
    // Wrap breaks at "\n" alone; a "\r" left in place would be measured and shown as part of the
    // line.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Qt's tips share one palette: each control puts its own colours, or the system's, in place.
    static const QPalette system = QToolTip::palette();
    // The starting point was read on the first call, before this function set a palette, so
    // colours given to one control do not stay for the next one that has none.
    QPalette palette = system;
    // Colours are held in 64 bits, so -1 stands apart from all 32-bit values; black, which is 0,
    // counts as set.
    if (background_ >= 0)
        palette.setColor(QPalette::ToolTipBase, ColourOf(static_cast<COLORREF>(background_)));
    if (foreground_ >= 0)
        palette.setColor(QPalette::ToolTipText, ColourOf(static_cast<COLORREF>(foreground_)));
    QToolTip::setPalette(palette);
    QToolTip::showText(QPoint(screen.x, screen.y + 20), Wrap(s, maxWidth_), over);
}

void CToolTipCtrl::Hide() {
    shown_.clear();
    QToolTip::hideText();
}

// Answers true whether or not a tip is shown, so Qt does not go on to show the widget's own. When
// tools overlap, the one added first wins.
bool CToolTipCtrl::OnHover(QWidget* widget, POINT screen) {
    if (!active_) {
        return true;
    }
    for (Tool& tool : tools_) {
        // Tracked tools are left to TTM_TRACKACTIVATE.
        if (tool.flags & TTF_TRACK || ToolWidget(tool) != widget) {
            continue;
        }
        CWnd* wnd = CWnd::FromWidget(widget);
        POINT client = screen;
        wnd->ScreenToClient(&client);
        // A tool that is a whole window needs no area test. The others keep their rectangle in
        // client coordinates, hence the conversion of the screen point.
        if ((tool.flags & TTF_IDISHWND) || CRect(tool.rect).PtInRect(client)) {
            Show(tool, screen);
            return true;
        }
    }
    // Still on a watched widget but off its tools: a neighbouring tool's tip must not stay.
    Hide();
    return true;
}

LRESULT CToolTipCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Points to a tool only for the messages that carry one; for the others lParam is a number, so
    // it is read only in the cases that expect it.
    auto* info = reinterpret_cast<TOOLINFOW*>(lParam);
    switch (message) {
        case TTM_ADDTOOLW: {
            // Adding the same window and id again is refused and leaves the first tool as it was.
            if (!info || Find(info)) {
                return FALSE;
            }
            const bool callback = info->lpszText == LPSTR_TEXTCALLBACKW;
            Tool tool{info->uFlags,
                      info->hwnd,
                      info->uId,
                      info->rect,
                      callback || !info->lpszText || IS_INTRESOURCE(info->lpszText) ? L"" : info->lpszText,
                      callback,
                      info->lParam};
            tools_.push_back(tool);
            Watch(tools_.back());
            return TRUE;
        }
        case TTM_DELTOOLW:
            if (Tool* t = Find(info)) {
                // The pointer's distance from the start of the vector is the tool's index; the
                // pointer is of no use after the erase.
                tools_.erase(tools_.begin() + (t - tools_.data()));
                Hide();
            }
            return 0;
        case TTM_GETTOOLCOUNT:
            return static_cast<LRESULT>(tools_.size());
        case TTM_UPDATETIPTEXTW:
            if (Tool* t = Find(info)) {
                t->callback = info->lpszText == LPSTR_TEXTCALLBACKW;
                t->text = t->callback || !info->lpszText ? L"" : info->lpszText;
            }
            return 0;
        case TTM_NEWTOOLRECTW:
            if (Tool* t = Find(info)) {
                t->rect = info->rect;
            }
            return 0;
        case TTM_GETTEXTW:
        case TTM_GETTOOLINFOW: {
            Tool* t = Find(info);
            if (!t) {
                return FALSE;
            }
            if (message == TTM_GETTOOLINFOW) {
                info->uFlags = t->flags;
                info->rect = t->rect;
                info->lParam = t->data;
            }
            if (info->lpszText && !IS_INTRESOURCE(info->lpszText) && info->lpszText != LPSTR_TEXTCALLBACKW) {
                // The buffer holds wParam characters when given, else as many as the text needs.
                const size_t room = wParam ? static_cast<size_t>(wParam) - 1 : t->text.size();
                // The terminator takes one of the wParam places: with 5 and "Delete", room is 4
                // and the caller gets "Dele". A callback tool has no stored text, so it gives an
                // empty string.
                const size_t n = std::min(room, t->text.size());
                t->text.copy(info->lpszText, n);
                info->lpszText[n] = 0;
            }
            return TRUE;
        }
        case TTM_ACTIVATE:
            active_ = wParam != 0;
            if (!active_) {
                Hide();
            }
            return 0;
        case TTM_SETMAXTIPWIDTH: {
            const int old = maxWidth_;
            maxWidth_ = static_cast<int>(lParam);
            return old;
        }
        case TTM_GETMAXTIPWIDTH:
            return maxWidth_;
        case TTM_SETTIPBKCOLOR:
            background_ = static_cast<COLORREF>(wParam);
            return 0;
        case TTM_SETTIPTEXTCOLOR:
            foreground_ = static_cast<COLORREF>(wParam);
            return 0;
        case TTM_GETTIPBKCOLOR:
            return background_ >= 0 ? static_cast<LRESULT>(background_) : GetSysColor(COLOR_INFOBK);
        case TTM_GETTIPTEXTCOLOR:
            return foreground_ >= 0 ? static_cast<LRESULT>(foreground_) : GetSysColor(COLOR_INFOTEXT);
        case TTM_TRACKPOSITION:
            // Kept for the next TTM_TRACKACTIVATE, so it is to be sent first. The macros keep the
            // sign, as screens left of or above the main one have negative coordinates.
            trackAt_ = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            return 0;
        case TTM_TRACKACTIVATE:
            if (Tool* t = Find(info)) {
                if (wParam) {
                    Show(*t, trackAt_);
                } else {
                    Hide();
                }
            }
            return 0;
        case TTM_POP:
            Hide();
            return 0;
        case TTM_SETDELAYTIME:
        case TTM_SETTITLEW:
        case TTM_UPDATE:
            return 0;
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// With a rectangle the tool is an area of the window, named by the id; without one it is the whole
// window, named by its handle under its parent, and the id is not used.
BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCWSTR text, const RECT* rect, UINT_PTR id) {
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    if (rect) {
        info.hwnd = wnd ? wnd->m_hWnd : nullptr;
        info.uId = id;
        info.rect = *rect;
        info.uFlags = TTF_SUBCLASS;
    } else {
        CWnd* parent = wnd ? wnd->GetParent() : nullptr;
        info.hwnd = parent ? parent->m_hWnd : nullptr;
        info.uId = reinterpret_cast<UINT_PTR>(wnd ? wnd->m_hWnd : nullptr);
        info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    }
    info.lpszText = const_cast<LPWSTR>(text);
    return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
}

namespace {
// Must build the same window and id pair as AddTool, or Find misses the tool. Since 0 stands for
// the whole window, an area needs another id to be reached again by DelTool or UpdateTipText.
TOOLINFOW Named(CWnd* wnd, UINT_PTR id) {
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    if (id == 0) {
        CWnd* parent = wnd ? wnd->GetParent() : nullptr;
        info.hwnd = parent ? parent->m_hWnd : nullptr;
        info.uId = reinterpret_cast<UINT_PTR>(wnd ? wnd->m_hWnd : nullptr);
    } else {
        info.hwnd = wnd ? wnd->m_hWnd : nullptr;
        info.uId = id;
    }
    return info;
}
}  // namespace

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR id) {
    TOOLINFOW info = Named(wnd, id);
    SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}
void CToolTipCtrl::UpdateTipText(LPCWSTR text, CWnd* wnd, UINT_PTR id) {
    TOOLINFOW info = Named(wnd, id);
    info.lpszText = const_cast<LPWSTR>(text);
    SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}
int CToolTipCtrl::GetToolCount() const {
    return static_cast<int>(const_cast<CToolTipCtrl*>(this)->SendMessage(TTM_GETTOOLCOUNT));
}
void CToolTipCtrl::Activate(BOOL activate) {
    SendMessage(TTM_ACTIVATE, activate);
}
// Gives back the width set before, or -1 when there was none.
int CToolTipCtrl::SetMaxTipWidth(int width) {
    return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width));
}
int CToolTipCtrl::GetMaxTipWidth() const {
    return static_cast<int>(const_cast<CToolTipCtrl*>(this)->SendMessage(TTM_GETMAXTIPWIDTH));
}
void CToolTipCtrl::SetTipBkColor(COLORREF colour) {
    SendMessage(TTM_SETTIPBKCOLOR, colour);
}
void CToolTipCtrl::SetTipTextColor(COLORREF colour) {
    SendMessage(TTM_SETTIPTEXTCOLOR, colour);
}
COLORREF CToolTipCtrl::GetTipBkColor() const {
    return static_cast<COLORREF>(const_cast<CToolTipCtrl*>(this)->SendMessage(TTM_GETTIPBKCOLOR));
}
COLORREF CToolTipCtrl::GetTipTextColor() const {
    return static_cast<COLORREF>(const_cast<CToolTipCtrl*>(this)->SendMessage(TTM_GETTIPTEXTCOLOR));
}
