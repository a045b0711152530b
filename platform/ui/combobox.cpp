/*
 * Implements the Win32 combo box on top of a QComboBox. The item list and the selection live in
 * items_ and cursel_; the widget is a mirror that Sync() refills from them, and what the user
 * picks or types comes back through ConnectSignals(). Public methods such as AddString() just send
 * CB_ messages, and DefWindowProc() does the work, so a handler placed in front of it sees these
 * calls too. For owner-drawn lists the parent is asked to measure, compare, draw and release items
 * by message, and OnChildNotify() turns the first three into calls of MeasureItem(), CompareItem()
 * and DrawItem().
 */
#include <QAbstractItemView>
#include <QComboBox>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cwctype>

#include "platform/ui/controls.h"
#include "platform/ui/gdi.h"

namespace {

// Folds A to Z only. Characters from 0x80 up stay as they are, so "ÄB" becomes "Äb" and still
// differs from "äb".
std::wstring Lower(const std::wstring& s) {
    std::wstring out = s;
    for (wchar_t& c : out) {
        if (c < 0x80) {
            c = static_cast<wchar_t>(std::towlower(c));
        }
    }
    return out;
}

// Case-insensitive order of sorted lists (ASCII folding, as the program's texts need).
int CompareText(const std::wstring& a, const std::wstring& b) {
    const std::wstring la = Lower(a), lb = Lower(b);
    // Compares code units after folding, so "Zoo" sorts after "apple", and an accented letter
    // sorts after every ASCII one.
    return la < lb ? -1 : (la == lb ? 0 : 1);
}

}  // namespace

// --- Combo box ---------------------------------------------------------------------------------

class ComboDelegate : public QStyledItemDelegate {
public:
    // The delegate belongs to parent through Qt's object tree, while combo is only pointed to.
    ComboDelegate(CComboBox* combo, QObject* parent) : QStyledItemDelegate(parent), combo_(combo) {}
    // Paints one popup row by wrapping Qt's painter in a DC and sending WM_DRAWITEM to the parent;
    // Qt's own item painting is not called.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int i = index.row();
        // The row number is used as an index into items_ below, so a row outside the list is left
        // unpainted.
        if (i < 0 || i >= static_cast<int>(combo_->items_.size())) {
            return;
        }
        CDC dc;
        dc.AttachPainter(painter, combo_);
        const QRect r = option.rect;
        // RECT excludes its right and bottom edges, but QRect::right() is left + width - 1. For a
        // row at x 0 with width 100 it gives 99 where RECT needs 100, hence the sums.
        DRAWITEMSTRUCT dis{ODT_COMBOBOX,
                           static_cast<UINT>(combo_->GetDlgCtrlID()),
                           static_cast<UINT>(i),
                           ODA_DRAWENTIRE,
                           0,
                           combo_->m_hWnd,
                           dc.m_hDC,
                           RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()},
                           combo_->items_[i].data};
        if (option.state & QStyle::State_Selected)
            dis.itemState |= ODS_SELECTED;
        if (CWnd* parent = combo_->GetParent()) {
            parent->SendMessage(WM_DRAWITEM, combo_->GetDlgCtrlID(), reinterpret_cast<LPARAM>(&dis));
        }
        dc.ResetState();
    }
    // An item's own positive height wins. Otherwise GetItemHeight(0) decides: in a variable-height
    // list that is the first item's height if set, then the common itemHeight_, then 16.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int i = index.row();
        const int h = i >= 0 && i < static_cast<int>(combo_->items_.size()) && combo_->items_[i].height > 0
                          ? combo_->items_[i].height
                          : combo_->GetItemHeight(0);
        return QSize(option.rect.width(), h);
    }

private:
    // Not owned. paint() and sizeHint() read its items_ directly, so it has to be the object that
    // answers the window now; TakeOver() replaces the delegate for that reason.
    CComboBox* combo_;
};

namespace {
// Gives null when there is no widget or it is not a QComboBox, so callers test the result before
// using it.
QComboBox* ComboOf(const CWnd* wnd) {
    return qobject_cast<QComboBox*>(wnd->GetWidget());
}
}  // namespace

BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::CreateEx(0, L"ComboBox", L"", style, rect, parent, id);
}

QWidget* CComboBox::CreateWidget(QWidget* parent) {
    nativeWidget_ = true;
    auto* combo = new QComboBox(parent);
    // Tab reaches a combo box marked as a tab stop only: an owner-drawn one shows no focus.
    if (!(GetStyle() & WS_TABSTOP)) {
        combo->setFocusPolicy(Qt::ClickFocus);
    }
    // The low two style bits hold the kind: 1 is CBS_SIMPLE, 2 is CBS_DROPDOWN and 3 is
    // CBS_DROPDOWNLIST. Comparing the masked value matters, because 3 contains the bits of both
    // editable kinds.
    combo->setEditable((GetStyle() & 0x3) == CBS_DROPDOWN || (GetStyle() & 0x3) == CBS_SIMPLE);
    combo->setItemDelegate(new ComboDelegate(this, combo));
    // Has to come after setEditable(), because the edit signal is connected only if the box is
    // editable by then.
    ConnectSignals(combo);
    return combo;
}

// Runs again on the same widget in TakeOver(). The old connections captured the previous object's
// this, so they are cut first; otherwise that object would still be called and the parent would be
// notified twice.
void CComboBox::ConnectSignals(QComboBox* combo) {
    QObject::disconnect(combo, &QComboBox::activated, nullptr, nullptr);
    QObject::disconnect(combo, &QComboBox::editTextChanged, nullptr, nullptr);
    // Qt emits activated only for a choice made by the user, so setCurrentIndex() in Sync() does
    // not come back here as a selection.
    QObject::connect(combo, &QComboBox::activated, combo, [this](int index) { SelectFromUser(index); });
    if (combo->isEditable()) {
        QObject::connect(combo, &QComboBox::editTextChanged, combo, [this] {
            // Refilling the list or setting the text from code also changes the edit text.
            // syncing_ is set during that, so the parent hears CBN_EDITCHANGE only for other
            // changes, such as typing.
            if (!syncing_) {
                NotifyParentCommand(CBN_EDITCHANGE);
            }
        });
    }
}

// Moves the state over when this object starts to answer a window that another one answered
// before. The items are copied, so previous keeps its own list; if it is not a CComboBox, nothing
// is taken over.
void CComboBox::TakeOver(CWnd* previous) {
    if (auto* c = dynamic_cast<CComboBox*>(previous)) {
        items_ = c->items_;
        cursel_ = c->cursel_;
        editHeight_ = c->editHeight_;
        itemHeight_ = c->itemHeight_;
        // The delegate draws for the object that answers the window now.
        if (QComboBox* combo = ComboOf(this)) {
            delete combo->itemDelegate();
            combo->setItemDelegate(new ComboDelegate(this, combo));
            // The signals reach the object that answers the window now.
            ConnectSignals(combo);
        }
    }
}

// An owner-drawn list without CBS_HASSTRINGS stores just a data value per item and leaves the text
// empty. Inserting, searching and reading items all branch on this.
bool CComboBox::HasStrings() const {
    return !OwnerDraw() || (GetStyle() & CBS_HASSTRINGS);
}
bool CComboBox::OwnerDraw() const {
    return GetStyle() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE);
}

// Refills the widget from items_ and cursel_. Call it after both have been updated, as an index
// that does not match the list would show the wrong item.
void CComboBox::Sync() {
    QComboBox* combo = ComboOf(this);
    if (!combo) {
        return;
    }
    syncing_ = true;
    // clear() wipes the edit field too, so its text is kept here and put back if no item is
    // selected. Text typed before an item is added thus survives the refill.
    const QString edit = combo->isEditable() ? combo->currentText() : QString();
    combo->clear();
    // Row i of the widget stands for items_[i]. Items without strings still add an empty row,
    // since the delegate needs a row to draw.
    for (const Item& item : items_) {
        combo->addItem(QString::fromStdWString(item.text));
    }
    // Qt selects the first item added to an empty box by itself, so -1 has to be set explicitly as
    // well.
    combo->setCurrentIndex(cursel_);
    if (combo->isEditable() && cursel_ < 0) {
        combo->setEditText(edit);
    }
    syncing_ = false;
}

// Picking the current item again notifies nobody. cursel_ changes before the messages go out, so a
// parent that asks for the selection in its handler gets the new one. No Sync() is needed, as the
// widget already shows the choice.
void CComboBox::SelectFromUser(int index) {
    if (index == cursel_) {
        return;
    }
    cursel_ = index;
    NotifyParentCommand(CBN_SELCHANGE);
    NotifyParentCommand(CBN_SELENDOK);
}

// Adds an item and returns its index, or CB_ERR. With sorted set the given index is ignored and
// the position is searched for.
int CComboBox::Insert(int index, LPARAM value, bool sorted) {
    Item item;
    if (HasStrings()) {
        // The text is copied into the item, so the caller's buffer may go afterwards; null becomes
        // an empty text.
        item.text = value ? reinterpret_cast<LPCWSTR>(value) : L"";
    } else {
        item.data = static_cast<DWORD_PTR>(value);  // the "string" of an owner-drawn list is its data
    }
    int count = static_cast<int>(items_.size());
    if (sorted) {
        // The new item goes before the first one that sorts after it, and at the end if there is
        // none. Adding "b" to a, b, c gives orders 1, 0, -1 and so index 2: equal items keep the
        // order in which they were added.
        index = count;
        for (int i = 0; i < count; ++i) {
            int order = 0;
            if (HasStrings()) {
                order = CompareText(item.text, items_[i].text);
            } else {
                // The new item has no index yet, which -1 in the first item ID tells the parent.
                // Its answer is read like that of CompareText(): negative means the new item comes
                // first.
                COMPAREITEMSTRUCT ci{ODT_COMBOBOX,   static_cast<UINT>(GetDlgCtrlID()),
                                     m_hWnd,         static_cast<UINT>(-1),
                                     item.data,      static_cast<UINT>(i),
                                     items_[i].data, 0};
                // Without a parent to ask, the order is 1 for each item, so the new one ends up
                // last.
                CWnd* parent = GetParent();
                order = parent ? static_cast<int>(parent->SendMessage(WM_COMPAREITEM, GetDlgCtrlID(),
                                                                      reinterpret_cast<LPARAM>(&ci)))
                               : 1;
            }
            if (order < 0) {
                index = i;
                break;
            }
        }
    } else if (index < 0) {
        // A negative index appends, which is how CB_ADDSTRING gets here for unsorted lists.
        index = count;
    } else if (index > count) {
        // An index equal to count is still accepted and appends; anything beyond it is refused
        // before the list changes.
        return CB_ERR;
    }
    if (GetStyle() & CBS_OWNERDRAWVARIABLE) {
        // Asks for the height once, when the item is added. The structure starts with
        // GetItemHeight(0), so a parent that doesn't fill it in leaves a usable height.
        MEASUREITEMSTRUCT mi{ODT_COMBOBOX,
                             static_cast<UINT>(GetDlgCtrlID()),
                             static_cast<UINT>(index),
                             0,
                             static_cast<UINT>(GetItemHeight(0)),
                             item.data};
        if (CWnd* parent = GetParent()) {
            parent->SendMessage(WM_MEASUREITEM, GetDlgCtrlID(), reinterpret_cast<LPARAM>(&mi));
        }
        item.height = static_cast<int>(mi.itemHeight);
    }
    items_.insert(items_.begin() + index, item);
    // Keeps the same item selected: with cursel_ 2, an insertion at 1 makes it 3. A cursel_ of -1
    // is below any index and stays.
    if (cursel_ >= index) {
        ++cursel_;
    }
    Sync();
    return index;
}

// Returns the first item that equals text or, without exact, begins with it, ignoring ASCII case;
// CB_ERR if there is none.
int CComboBox::Find(int startAfter, LPCWSTR text, bool exact) const {
    const int count = static_cast<int>(items_.size());
    if (count == 0) {
        return CB_ERR;
    }
    // Searches from the item after startAfter to the end, then from the start around to it.
    const int first = startAfter < 0 || startAfter >= count ? 0 : startAfter + 1;
    // Null counts as empty text. A prefix search for it matches the first item looked at, an exact
    // one only an item with empty text.
    const std::wstring want = HasStrings() ? Lower(text ? text : L"") : std::wstring();
    for (int n = 0; n < count; ++n) {
        // With 5 items and startAfter 2 the order is 3, 4, 0, 1, 2, so the starting item itself is
        // tried last. With startAfter 4, first is 5 and the remainder brings it back to 0.
        const int i = (first + n) % count;
        if (!HasStrings()) {
            // Here text is not a pointer to characters but the data value itself, compared and not
            // dereferenced.
            if (items_[i].data == reinterpret_cast<DWORD_PTR>(text)) {
                return i;
            }
            continue;
        }
        const std::wstring have = Lower(items_[i].text);
        // compare() limits the length to what the item has, so an item shorter than the wanted
        // prefix simply doesn't match.
        if (exact ? have == want : have.compare(0, want.size(), want) == 0) {
            return i;
        }
    }
    return CB_ERR;
}

LRESULT CComboBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const int count = static_cast<int>(items_.size());
    // Callers pass -1 as a huge unsigned WPARAM; the signed casts turn it back into -1. For
    // messages whose wParam is not an index, index and valid go unused.
    const int index = static_cast<int>(static_cast<intptr_t>(wParam));
    const bool valid = index >= 0 && index < count;
    switch (message) {
        case CB_ADDSTRING:
            return Insert(-1, lParam, GetStyle() & CBS_SORT);
        case CB_INSERTSTRING:
            return Insert(index, lParam, false);
        case CB_DELETESTRING: {
            if (!valid) {
                return CB_ERR;
            }
            // Sent while the item is still in the list, so the owner can release what its data
            // refers to.
            if (OwnerDraw()) {
                DELETEITEMSTRUCT di{ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID()), static_cast<UINT>(index),
                                    m_hWnd, items_[index].data};
                if (CWnd* parent = GetParent()) {
                    parent->SendMessage(WM_DELETEITEM, GetDlgCtrlID(), reinterpret_cast<LPARAM>(&di));
                }
            }
            items_.erase(items_.begin() + index);
            // Deleting the selected item leaves nothing selected. Deleting one before it moves the
            // index down: cursel_ 3 becomes 2 when item 1 goes.
            if (cursel_ == index) {
                cursel_ = -1;
            } else if (cursel_ > index) {
                --cursel_;
            }
            Sync();
            return static_cast<LRESULT>(items_.size());
        }
        case CB_RESETCONTENT:
            // Goes through CB_DELETESTRING so that the owner gets WM_DELETEITEM for each item.
            // Taking the last one each time means that no remaining index shifts.
            while (!items_.empty()) {
                DefWindowProc(CB_DELETESTRING, items_.size() - 1, 0);
            }
            cursel_ = -1;
            Sync();
            return CB_OKAY;
        case CB_GETCOUNT:
            return count;
        case CB_GETCURSEL:
            return cursel_;
        case CB_SETCURSEL:
            // An index outside the list clears the selection. CB_ERR is therefore also the answer
            // when -1 was passed on purpose to clear it. The parent is not notified of a selection
            // made by message.
            cursel_ = valid ? index : -1;
            Sync();
            return valid ? index : CB_ERR;
        case CB_FINDSTRING:
            return Find(index, reinterpret_cast<LPCWSTR>(lParam), false);
        case CB_FINDSTRINGEXACT:
            return Find(index, reinterpret_cast<LPCWSTR>(lParam), true);
        case CB_SELECTSTRING: {
            // Matches by prefix. If nothing is found, the old selection stays.
            const int found = Find(index, reinterpret_cast<LPCWSTR>(lParam), false);
            if (found != CB_ERR) {
                cursel_ = found;
                Sync();
            }
            return found;
        }
        case CB_GETLBTEXTLEN:
            // This is the length without the terminator, so a caller needs room for one more
            // character. Items without strings report the size of the data value that CB_GETLBTEXT
            // writes instead.
            return valid ? static_cast<LRESULT>(HasStrings() ? items_[index].text.size() : sizeof(DWORD_PTR))
                         : CB_ERR;
        case CB_GETLBTEXT: {
            if (!valid || !lParam) {
                return CB_ERR;
            }
            if (!HasStrings()) {
                *reinterpret_cast<DWORD_PTR*>(lParam) = items_[index].data;
                return sizeof(DWORD_PTR);
            }
            auto* buffer = reinterpret_cast<LPWSTR>(lParam);
            items_[index].text.copy(buffer, items_[index].text.size());
            // copy() writes no terminator, so it is added by hand.
            buffer[items_[index].text.size()] = 0;
            return static_cast<LRESULT>(items_[index].text.size());
        }
        case CB_GETITEMDATA:
            return valid ? static_cast<LRESULT>(items_[index].data) : CB_ERR;
        case CB_SETITEMDATA:
            if (!valid) {
                return CB_ERR;
            }
            // In a list without strings this value is the item itself, so changing it also changes
            // what Find() matches.
            items_[index].data = static_cast<DWORD_PTR>(lParam);
            return TRUE;
        case CB_SETITEMHEIGHT:
            // Index -1 means the closed field, not an item. It is then enlarged at once if it is
            // lower than the new height.
            if (index == -1) {
                editHeight_ = static_cast<int>(lParam);
                KeepFaceHeight();
            } else if ((GetStyle() & CBS_OWNERDRAWVARIABLE) && valid) {
                items_[index].height = static_cast<int>(lParam);
            } else if (index >= 0 || !(GetStyle() & CBS_OWNERDRAWVARIABLE)) {
                // In a fixed-height list any index other than -1 sets the common height. In a
                // variable one, an index past the end sets the height used for items that have
                // none.
                itemHeight_ = static_cast<int>(lParam);
            }
            return CB_OKAY;
        case CB_GETITEMHEIGHT:
            if (index == -1) {
                return editHeight_ > 0 ? editHeight_ : 18;
            }
            if ((GetStyle() & CBS_OWNERDRAWVARIABLE) && valid && items_[index].height > 0) {
                return items_[index].height;
            }
            return itemHeight_ > 0 ? itemHeight_ : 16;
        case CB_SHOWDROPDOWN:
            if (QComboBox* combo = ComboOf(this)) {
                wParam ? combo->showPopup() : combo->hidePopup();
            }
            return TRUE;
        case CB_GETDROPPEDSTATE: {
            QComboBox* combo = ComboOf(this);
            return combo && combo->view() && combo->view()->isVisible();
        }
        case WM_GETTEXTLENGTH:
        case WM_GETTEXT: {
            // A drop-down list shows its selected item; the others their edit text.
            QComboBox* combo = ComboOf(this);
            std::wstring text;
            if (combo && combo->isEditable()) {
                text = combo->currentText().toStdWString();
            } else if (cursel_ >= 0 && HasStrings()) {
                text = items_[cursel_].text;
            }
            if (message == WM_GETTEXTLENGTH) {
                return static_cast<LRESULT>(text.size());
            }
            auto* buffer = reinterpret_cast<LPWSTR>(lParam);
            // Zero has to be caught here, as wParam - 1 below would wrap round to a huge count.
            if (!buffer || wParam == 0) {
                return 0;
            }
            // wParam counts the terminator too: "Hello" with wParam 4 gives "Hel", and 3 is
            // returned.
            const size_t n = std::min<size_t>(text.size(), wParam - 1);
            text.copy(buffer, n);
            buffer[n] = 0;
            return static_cast<LRESULT>(n);
        }
        case WM_SETTEXT: {
            QComboBox* combo = ComboOf(this);
            if (combo && combo->isEditable()) {
                // Text set by the program must not reach the parent as CBN_EDITCHANGE. cursel_ is
                // left as it is.
                syncing_ = true;
                combo->setEditText(QString::fromWCharArray(reinterpret_cast<LPCWSTR>(lParam)));
                syncing_ = false;
                return TRUE;
            }
            return CB_ERR;
        }
        case WM_SIZE:
            KeepFaceHeight();
            return CWnd::DefWindowProc(message, wParam, lParam);
        case WM_PAINT:
            // With a DC in wParam the standard face is painted into it (a skinned face copies it
            // from a memory DC); the window itself is left alone.
            if (wParam) {
                if (CDC* dc = CDC::FromHandle(reinterpret_cast<HDC>(wParam))) {
                    PaintFace(dc);
                }
                return 0;
            }
            if (OwnerDraw()) {
                CPaintDC dc(this);
                PaintFace(&dc);
                return 0;
            }
            return CWnd::DefWindowProc(message, wParam, lParam);
        default:
            return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// Raises a drop-down box to the height set for its closed field and never lowers it: with
// editHeight_ 24 a window of 20 becomes 24, while one of 30 stays. If the resize brings another
// WM_SIZE, the height then fits and it stops there. Simple boxes, whose list is part of the
// window, are left alone.
void CComboBox::KeepFaceHeight() {
    const bool dropDown = (GetStyle() & 3) != CBS_SIMPLE;
    CRect r;
    GetWindowRect(&r);
    if (dropDown && editHeight_ > 0 && r.Height() < editHeight_) {
        SetWindowPos(static_cast<HWND>(nullptr), 0, 0, r.Width(), editHeight_, SWP_NOMOVE | SWP_NOZORDER);
    }
}

void CComboBox::PaintFace(CDC* dc) {
    if (OwnerDraw()) {
        PaintClosed(*dc);
        return;
    }
    // The widget's own look as its style draws it; an edit field paints itself over it.
    QComboBox* combo = ComboOf(this);
    QPainter* painter = dc->GetPainter();
    if (!combo || !painter) {
        return;
    }
    QStyleOptionComboBox option;
    // initFrom() fills in only what all widgets share, such as rectangle, state and palette. The
    // combo box fields are set by hand, because QComboBox's own initialiser is protected.
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.currentText = combo->currentText();
    option.subControls = QStyle::SC_All;
    combo->style()->drawComplexControl(QStyle::CC_ComboBox, &option, painter, combo);
    combo->style()->drawControl(QStyle::CE_ComboBoxLabel, &option, painter, combo);
}

void CComboBox::PaintClosed(CDC& dc) {
    // The selection field of an owner-drawn combo box is drawn by its owner, then the arrow.
    CRect r;
    GetClientRect(&r);
    dc.FillSolidRect(&r, GetSysColor(COLOR_WINDOW));
    const int arrow = ::GetSystemMetrics(SM_CXVSCROLL);
    // Leaves one pixel for the frame and the arrow's width at the right. With a client area of 100
    // by 20 and an arrow of 17, the field spans x 1 to 82 and the button 83 to 100.
    CRect field(r.left + 1, r.top + 1, r.right - arrow - 1, r.bottom - 1);
    // With nothing selected the item ID is -1 as unsigned and the data 0, which the owner has to
    // expect. ODS_COMBOBOXEDIT tells it that this is the closed field and not a row of the list.
    DRAWITEMSTRUCT dis{ODT_COMBOBOX,
                       static_cast<UINT>(GetDlgCtrlID()),
                       static_cast<UINT>(cursel_),
                       ODA_DRAWENTIRE,
                       ODS_COMBOBOXEDIT,
                       m_hWnd,
                       dc.m_hDC,
                       field,
                       cursel_ >= 0 ? items_[cursel_].data : 0};
    if (!IsWindowEnabled())
        dis.itemState |= ODS_DISABLED;
    if (CWnd* parent = GetParent()) {
        parent->SendMessage(WM_DRAWITEM, GetDlgCtrlID(), reinterpret_cast<LPARAM>(&dis));
    }
    // The frame and button come after the owner's drawing, so they cover anything it painted
    // outside its field.
    CBrush frame(GetSysColor(COLOR_3DDKSHADOW));
    dc.FrameRect(&r, &frame);
    CRect button(r.right - arrow, r.top, r.right, r.bottom);
    dc.FillSolidRect(&button, GetSysColor(COLOR_BTNFACE));
    dc.FrameRect(&button, &frame);
    // A triangle pointing down. For a button from x 83 to 100 and 20 high, the corners are (87,
    // 8), (96, 8) and (91, 12).
    const POINT tri[] = {{button.left + 4, button.top + button.Height() / 2 - 2},
                         {button.right - 4, button.top + button.Height() / 2 - 2},
                         {button.left + button.Width() / 2, button.top + button.Height() / 2 + 2}};
    CBrush black(0);
    CBrush* old = dc.SelectObject(&black);
    dc.Polygon(tri, 3);
    // The old brush goes back before the local one is destroyed, so the DC isn't left holding a
    // dead brush.
    dc.SelectObject(old);
}

// The cast is needed because SendMessage() is not const; the default handling of this query
// changes nothing.
int CComboBox::GetCount() const {
    return static_cast<int>(const_cast<CComboBox*>(this)->SendMessage(CB_GETCOUNT));
}
int CComboBox::GetCurSel() const {
    return static_cast<int>(const_cast<CComboBox*>(this)->SendMessage(CB_GETCURSEL));
}
int CComboBox::SetCurSel(int select) {
    return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(select)));
}
// For a list without strings, pass the item's data value cast to a pointer.
int CComboBox::AddString(LPCWSTR text) {
    return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}
int CComboBox::InsertString(int index, LPCWSTR text) {
    return static_cast<int>(
        SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}
// Returns the number of items left, or CB_ERR for an index outside the list.
int CComboBox::DeleteString(UINT index) {
    return static_cast<int>(SendMessage(CB_DELETESTRING, index));
}
void CComboBox::ResetContent() {
    SendMessage(CB_RESETCONTENT);
}
int CComboBox::FindString(int startAfter, LPCWSTR text) const {
    return static_cast<int>(const_cast<CComboBox*>(this)->SendMessage(
        CB_FINDSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}
int CComboBox::FindStringExact(int startAfter, LPCWSTR text) const {
    return static_cast<int>(const_cast<CComboBox*>(this)->SendMessage(
        CB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}
int CComboBox::SelectString(int startAfter, LPCWSTR text) {
    return static_cast<int>(
        SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text)));
}
// Asks for the length first, then reads into a buffer with one extra character for the terminator.
// On a bad index text is emptied and CB_ERR returned.
int CComboBox::GetLBText(int index, std::wstring& text) const {
    auto* self = const_cast<CComboBox*>(this);
    const LRESULT length = self->SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index));
    if (length == CB_ERR) {
        text.clear();
        return CB_ERR;
    }
    std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT copied =
        self->SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    // Cuts off the terminator. A CB_ERR of -1 is raised to 0, as it would otherwise turn into an
    // enormous size.
    buffer.resize(static_cast<size_t>(std::max<LRESULT>(copied, 0)));
    text = buffer;
    return static_cast<int>(copied);
}
int CComboBox::GetLBTextLen(int index) const {
    return static_cast<int>(
        const_cast<CComboBox*>(this)->SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(index)));
}
DWORD_PTR CComboBox::GetItemData(int index) const {
    return static_cast<DWORD_PTR>(
        const_cast<CComboBox*>(this)->SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
}
int CComboBox::SetItemData(int index, DWORD_PTR data) {
    return static_cast<int>(
        SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}
int CComboBox::SetItemHeight(int index, UINT height) {
    return static_cast<int>(SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(index), height));
}
int CComboBox::GetItemHeight(int index) const {
    return static_cast<int>(
        const_cast<CComboBox*>(this)->SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(index)));
}
void CComboBox::ShowDropDown(BOOL show) {
    SendMessage(CB_SHOWDROPDOWN, show);
}
BOOL CComboBox::GetDroppedState() const {
    return static_cast<BOOL>(const_cast<CComboBox*>(this)->SendMessage(CB_GETDROPPEDSTATE));
}
void CComboBox::DrawItem(DRAWITEMSTRUCT*) {}
void CComboBox::MeasureItem(MEASUREITEMSTRUCT*) {}
// An answer of 0 counts as equal in Insert(), which then puts the new item at the end.
int CComboBox::CompareItem(COMPAREITEMSTRUCT*) {
    return 0;
}
// Returns TRUE for a message handled here and FALSE for others, among them WM_DELETEITEM.
BOOL CComboBox::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
    switch (message) {
        case WM_DRAWITEM:
            DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
            break;
        case WM_MEASUREITEM:
            MeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
            break;
        case WM_COMPAREITEM:
            // The order is the whole point of this message, so without a place to store it no
            // comparison is made. It returns directly, because the shared ending below would
            // overwrite the order with TRUE.
            if (result) {
                *result = CompareItem(reinterpret_cast<COMPAREITEMSTRUCT*>(lParam));
            }
            return TRUE;
        default:
            return FALSE;
    }
    if (result) {
        *result = TRUE;
    }
    return TRUE;
}
