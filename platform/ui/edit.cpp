/*
 * Presents Qt's two text widgets as one Windows-style edit control. CreateWidget picks
 * QPlainTextEdit for ES_MULTILINE and QLineEdit otherwise, and DefWindowProc later tells them
 * apart by the widget's type, passing multi-line messages to MultiLineProc. The setters and
 * getters only send messages to the control itself, so a method call and a message from elsewhere
 * take the same path. In the other direction ConnectSignals turns Qt's signals into EN_
 * notifications for the parent, and setting_ mutes them while the control changes its own text.
 */
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QValidator>
#include <algorithm>

#include "platform/ui/controls.h"

// --- Edit --------------------------------------------------------------------------------------

namespace {

// Limits what the user types (length, digits) without touching text set by the program, as the
// edit control does.
class EditValidator : public QValidator {
public:
    EditValidator(QObject* parent) : QValidator(parent) {}
    // QLineEdit drops an edit whose result is Invalid: with limit 5 a sixth character is refused.
    // Empty input passes, so the field can be cleared even when only digits are allowed.
    State validate(QString& input, int&) const override {
        if (limit >= 0 && input.size() > limit) {
            return Invalid;
        }
        if (digitsOnly) {
            for (QChar c : input) {
                if (!c.isDigit()) {
                    return Invalid;
                }
            }
        }
        return Acceptable;
    }
    // A single-line edit keeps its limit here, with the widget, while a multi-line edit keeps it
    // in the CEdit's limit_. A negative value would turn the check off.
    int limit = 30000;
    bool digitsOnly = false;
};

// Answers null for the other kind of widget, which is how callers find out which kind they have.
QLineEdit* LineOf(const CWnd* wnd) {
    return qobject_cast<QLineEdit*>(wnd->GetWidget());
}

QPlainTextEdit* TextOf(const CWnd* wnd) {
    return qobject_cast<QPlainTextEdit*>(wnd->GetWidget());
}

// Multi-line edits speak CR LF; Qt keeps LF.
QString FromWindows(LPARAM text) {
    QString s = QString::fromWCharArray(text ? reinterpret_cast<LPCWSTR>(text) : L"");
    return s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}
// Each line break adds one character, so "a\nb" has length 3 in Qt and 4 for the program.
std::wstring ToWindows(QString text) {
    return text.replace(QLatin1Char('\n'), QLatin1String("\r\n")).toStdWString();
}

// The count includes the terminating zero: "hello" with count 4 copies "hel" and answers 3.
LRESULT CopyOut(const std::wstring& text, WPARAM count, LPARAM buffer) {
    auto* out = reinterpret_cast<LPWSTR>(buffer);
    if (!out || count == 0) {
        return 0;
    }
    const size_t n = std::min<size_t>(text.size(), count - 1);
    text.copy(out, n);
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

}  // namespace

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::CreateEx(0, L"Edit", L"", style, rect, parent, id);
}

QWidget* CEdit::CreateWidget(QWidget* parent) {
    nativeWidget_ = true;
    // The widget's class, frame and wrapping are decided here alone; ApplyStyle does not revisit
    // them when style bits change later.
    if (GetStyle() & ES_MULTILINE) {
        auto* text = new QPlainTextEdit(parent);
        text->setFrameShape((GetExStyle() & WS_EX_CLIENTEDGE || GetStyle() & WS_BORDER) ? QFrame::StyledPanel
                                                                                        : QFrame::NoFrame);
        text->setLineWrapMode((GetStyle() & ES_AUTOHSCROLL) ? QPlainTextEdit::NoWrap
                                                            : QPlainTextEdit::WidgetWidth);
        ConnectSignals(text);
        return text;
    }
    auto* line = new QLineEdit(parent);
    line->setFrame(GetExStyle() & WS_EX_CLIENTEDGE || GetStyle() & WS_BORDER);
    // An edit fills its whole rectangle, as on Windows: so the caret's blink repaints the edit alone,
    // never the windows under it, whose paint may draw a whole skin picture.
    line->setAutoFillBackground(true);
    // Every QLineEdit made here needs this validator, since ApplyStyle and DefWindowProc cast to
    // EditValidator without checking. The line edit is its parent and deletes it.
    line->setValidator(new EditValidator(line));
    ConnectSignals(line);
    return line;
}

void CEdit::ConnectSignals(QWidget* widget) {
    if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
        // The lambdas capture this but live as long as the widget, which can outlast its CEdit.
        // Old connections must go first, or after TakeOver they would call into the previous
        // object and notify twice.
        QObject::disconnect(text, &QPlainTextEdit::textChanged, nullptr, nullptr);
        QObject::connect(text, &QPlainTextEdit::textChanged, text, [this] {
            QPlainTextEdit* t = TextOf(this);
            if (setting_ || !t) {
                return;
            }
            // The limit binds typing: what goes beyond it is taken back.
            if (t->document()->characterCount() - 1 > limit_) {
                // The undo emits textChanged again, and setting_ makes that nested call return at
                // once. The count above includes the separator that ends the document, hence the
                // minus one: six characters under limit 5 give 7 - 1 = 6, and the parent hears
                // EN_MAXTEXT instead of EN_CHANGE.
                setting_ = true;
                t->undo();
                setting_ = false;
                NotifyParentCommand(EN_MAXTEXT);
                return;
            }
            NotifyParentCommand(EN_CHANGE);
        });
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        QObject::disconnect(line, &QLineEdit::textChanged, nullptr, nullptr);
        QObject::disconnect(line, &QLineEdit::textEdited, nullptr, nullptr);
        QObject::connect(line, &QLineEdit::textChanged, line, [this] {
            if (!setting_) {
                NotifyParentCommand(EN_CHANGE);
            }
        });
        // Qt does not emit textEdited for setText, so this one needs no setting_ check.
        QObject::connect(line, &QLineEdit::textEdited, line, [this] { NotifyParentCommand(EN_UPDATE); });
    }
}

// A control made by a template and then subclassed: the old object goes, its widget stays.
void CEdit::TakeOver(CWnd* previous) {
    // Only limit_ has to be copied, because a single-line limit stays in the widget's validator.
    // The widget must already belong to this object, as ConnectSignals is given GetWidget().
    if (auto* e = dynamic_cast<CEdit*>(previous)) {
        limit_ = e->limit_;
        ConnectSignals(GetWidget());
    }
}

// Brings the live widget in line with the current style bits. It runs on WM_CREATE and again after
// a message changes a bit; a multi-line edit takes only ES_READONLY from it.
void CEdit::ApplyStyle() {
    const DWORD style = GetStyle();
    if (QPlainTextEdit* text = TextOf(this)) {
        text->setReadOnly(style & ES_READONLY);
        return;
    }
    QLineEdit* line = LineOf(this);
    if (!line) {
        return;
    }
    line->setReadOnly(style & ES_READONLY);
    line->setEchoMode((style & ES_PASSWORD) ? QLineEdit::Password : QLineEdit::Normal);
    // ES_CENTER wins when ES_RIGHT is set as well.
    line->setAlignment((style & ES_CENTER)  ? Qt::AlignHCenter
                       : (style & ES_RIGHT) ? Qt::AlignRight
                                            : Qt::AlignLeft);
    static_cast<EditValidator*>(const_cast<QValidator*>(line->validator()))->digitsOnly = style & ES_NUMBER;
}

void CEdit::SetLimitText(UINT max) {
    SendMessage(EM_LIMITTEXT, max);
}
UINT CEdit::GetLimitText() const {
    return static_cast<UINT>(const_cast<CEdit*>(this)->SendMessage(EM_GETLIMITTEXT));
}
// A negative start removes the selection and a negative end means the end of the text, so
// SetSel(0, -1) selects everything.
void CEdit::SetSel(int start, int end, BOOL noScroll) {
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
    (void)noScroll;
}
void CEdit::GetSel(int& start, int& end) const {
    // EM_GETSEL writes through DWORD pointers, so the values land in locals before becoming the
    // caller's ints.
    DWORD s = 0, e = 0;
    const_cast<CEdit*>(this)->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s),
                                          reinterpret_cast<LPARAM>(&e));
    start = static_cast<int>(s);
    end = static_cast<int>(e);
}
void CEdit::ReplaceSel(LPCWSTR text, BOOL canUndo) {
    SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text));
}
BOOL CEdit::SetReadOnly(BOOL readOnly) {
    return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly));
}
void CEdit::SetPasswordChar(WCHAR ch) {
    SendMessage(EM_SETPASSWORDCHAR, ch);
}

// DefWindowProc calls this only once TextOf has found a widget, so text is used without a null
// check.
LRESULT CEdit::MultiLineProc(UINT message, WPARAM wParam, LPARAM lParam) {
    QPlainTextEdit* text = TextOf(this);
    switch (message) {
        case WM_CREATE:
            ApplyStyle();
            return 0;
        case WM_SETTEXT: {
            const QString value = FromWindows(lParam);
            // Compared before the text is replaced, because setting_ silences the signal that
            // would otherwise report the change. EN_CHANGE is then sent by hand, once, and not at
            // all when the text stays the same.
            const bool changed = value != text->toPlainText();
            setting_ = true;
            text->setPlainText(value);
            setting_ = false;
            CWnd::DefWindowProc(message, wParam, lParam);
            if (changed) {
                NotifyParentCommand(EN_CHANGE);
            }
            return TRUE;
        }
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(ToWindows(text->toPlainText()).size());
        case WM_GETTEXT:
            return CopyOut(ToWindows(text->toPlainText()), wParam, lParam);
        case EM_LIMITTEXT:
            // The cap keeps the value within int, as limit_ is compared with a signed character
            // count.
            limit_ = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE));
            return 0;
        case EM_GETLIMITTEXT:
            return limit_;
        case EM_SETSEL: {
            // Positions count CR LF as two characters, as the program sees the text.
            const QString plain = text->toPlainText();
            // Walks the text until the program's position is used up. In "a\nb" position 3 becomes
            // 2, just before the b; position 2, between CR and LF, also becomes 2, so a caret
            // never splits a line break.
            auto toQt = [&](int windowsPos) {
                int qt = 0;
                for (int w = 0; qt < plain.size() && w < windowsPos; ++qt) {
                    w += plain[qt] == QLatin1Char('\n') ? 2 : 1;
                }
                return qt;
            };
            int start = static_cast<int>(static_cast<intptr_t>(wParam));
            int end = static_cast<int>(lParam);
            QTextCursor cursor = text->textCursor();
            if (start < 0) {
                cursor.clearSelection();
                text->setTextCursor(cursor);
                return 0;
            }
            // The length is measured with CR LF because start and end are still the program's
            // positions here.
            const int length = static_cast<int>(ToWindows(plain).size());
            if (end < 0 || end > length)
                end = length;
            // A start beyond the text ends up as the larger value after the swap, and toQt stops
            // at the end of the text: with length 4, a selection of 9 to 10 becomes an empty one
            // at the end.
            if (start > end)
                std::swap(start, end);
            // The first call sets the anchor and the second moves only the caret; without
            // KeepAnchor the selection would collapse.
            cursor.setPosition(toQt(start));
            cursor.setPosition(toQt(end), QTextCursor::KeepAnchor);
            text->setTextCursor(cursor);
            return 0;
        }
        case EM_GETSEL: {
            const QTextCursor cursor = text->textCursor();
            const QString plain = text->toPlainText();
            // Reverses toQt by adding one for each line break before the position: 2 in "a\nb"
            // becomes 2 + 1 = 3.
            auto toWindows = [&](int qtPos) {
                return qtPos + static_cast<int>(plain.left(qtPos).count(QLatin1Char('\n')));
            };
            const int start = toWindows(cursor.selectionStart()), end = toWindows(cursor.selectionEnd());
            if (wParam)
                *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
            if (lParam)
                *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
            // The packed answer has 16 bits for each end, so positions above 65535 come back whole
            // only through the pointers.
            return MAKELONG(start, end);
        }
        case EM_REPLACESEL:
            // Replaces the selection, or inserts at the caret. setting_ stays off, so the
            // textChanged handler applies the limit and notifies the parent as it does for typing.
            text->insertPlainText(FromWindows(lParam));
            return 0;
        case EM_SETREADONLY:
            // The style bits change first because ApplyStyle reads them back through GetStyle.
            SetStyleBits(wParam ? (GetStyle() | ES_READONLY) : (GetStyle() & ~ES_READONLY));
            ApplyStyle();
            return TRUE;
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// A CEdit with neither kind of widget falls through to the base class, so messages can arrive
// before the widget exists.
LRESULT CEdit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (TextOf(this)) {
        return MultiLineProc(message, wParam, lParam);
    }
    QLineEdit* line = LineOf(this);
    if (!line) {
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
    auto* validator = static_cast<EditValidator*>(const_cast<QValidator*>(line->validator()));
    switch (message) {
        case WM_CREATE:
            ApplyStyle();
            return 0;
        case WM_SETTEXT: {
            // EN_CHANGE follows a change by the program too.
            const QString text = QString::fromWCharArray(lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"");
            const bool changed = text != line->text();
            setting_ = true;
            line->setText(text);
            setting_ = false;
            CWnd::DefWindowProc(message, wParam, lParam);
            if (changed) {
                NotifyParentCommand(EN_CHANGE);
            }
            return TRUE;
        }
        case WM_GETTEXTLENGTH:
            // Counts the same converted string that WM_GETTEXT copies, so a buffer of this length
            // plus one holds all of it.
            return line->text().toStdWString().size();
        case WM_GETTEXT:
            return CopyOut(line->text().toStdWString(), wParam, lParam);
        case EM_LIMITTEXT:
            // 0 means as much as an edit control can hold.
            validator->limit =
                wParam == 0 ? 0x7FFFFFFE : static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE));
            return 0;
        case EM_GETLIMITTEXT:
            return validator->limit;
        case EM_SETSEL: {
            const int length = static_cast<int>(line->text().size());
            int start = static_cast<int>(static_cast<intptr_t>(wParam));
            int end = static_cast<int>(lParam);
            if (start < 0) {
                line->deselect();
                return 0;
            }
            if (end < 0 || end > length)
                end = length;
            // Unlike the multi-line case no later step clips start, so it is done before the swap:
            // with length 5, a selection of 9 to 7 becomes 5 to 5, which just puts the caret at
            // the end.
            start = std::min(start, length);
            if (start > end)
                std::swap(start, end);
            line->setSelection(start, end - start);
            return 0;
        }
        case EM_GETSEL: {
            // QLineEdit reports -1 as the selection start when nothing is selected, so the caret
            // position then serves as both ends.
            int start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
            int end = line->hasSelectedText() ? line->selectionEnd() : start;
            if (wParam)
                *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
            if (lParam)
                *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
            return MAKELONG(start, end);
        }
        case EM_REPLACESEL:
            // insert replaces the selection and submits the result to the validator, so the length
            // and digit rules hold here, unlike for WM_SETTEXT.
            line->insert(QString::fromWCharArray(lParam ? reinterpret_cast<LPCWSTR>(lParam) : L""));
            return 0;
        case EM_SETREADONLY:
            SetStyleBits(wParam ? (GetStyle() | ES_READONLY) : (GetStyle() & ~ES_READONLY));
            ApplyStyle();
            return TRUE;
        case EM_SETPASSWORDCHAR:
            // Only zero or non-zero matters: any character switches to Qt's password display with
            // its own mask, and zero shows the text again.
            SetStyleBits(wParam ? (GetStyle() | ES_PASSWORD) : (GetStyle() & ~ES_PASSWORD));
            ApplyStyle();
            return 0;
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}
