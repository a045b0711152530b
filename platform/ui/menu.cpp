/*
 * Keeps Win32-style menus as plain trees in memory and turns one into a Qt menu just while it is
 * being shown. A menu handle is the address of its data, and the handle functions look it up in a
 * set of live menus before using it. Items come from XML resources or from the append and insert
 * calls, and Find then locates them by position or command id for reading and changing. The CMenu
 * methods forward to the handle functions and add ownership. Tracking a menu yields a chosen id,
 * which is returned or posted to the owner window as WM_COMMAND.
 */
#include "platform/ui/menu.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QXmlStreamReader>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/uiloop.h"

namespace {

struct MenuData;
// One entry of a menu. Separators and sub-menus are excluded from lookup by id, so their id field
// does not identify them.
struct MenuItem {
    UINT id = 0;
    std::wstring text;
    UINT flags = 0;  // MF_CHECKED, MF_GRAYED, MF_DISABLED, MF_SEPARATOR, MF_POPUP
    // Set for a sub-menu entry. Destroying the containing menu destroys this one too, while
    // RemoveMenu lets it go alive.
    MenuData* popup = nullptr;
};
struct MenuData {
    std::vector<MenuItem> items;
};

// The live menus. The set is allocated once and not freed, so menu objects destroyed during
// program exit can still use it.
std::unordered_set<MenuData*>& Menus() {
    static auto* menus = new std::unordered_set<MenuData*>;
    return *menus;
}
// Holds the CMenu objects made by CMenu::FromHandle, one per handle. An entry lasts until its menu
// is destroyed.
std::unordered_map<HMENU, std::unique_ptr<CMenu>>& MenuWrappers() {
    static auto* wrappers = new std::unordered_map<HMENU, std::unique_ptr<CMenu>>;
    return *wrappers;
}
// While set, it supplies the chosen id in TrackPopupMenu and no Qt menu is shown.
std::function<UINT(HMENU, UINT, int, int)> gTrackHook;

// Turns a handle into its data, or null when the handle is null or not a live menu. The value is
// only compared with the set, not dereferenced, so a stale handle can be tested.
MenuData* M(HMENU menu) {
    auto* data = reinterpret_cast<MenuData*>(menu);
    return Menus().count(data) ? data : nullptr;
}
HMENU H(MenuData* data) {
    return reinterpret_cast<HMENU>(data);
}
HMENU NewMenu() {
    auto* data = new MenuData;
    Menus().insert(data);
    return H(data);
}

// Frees a menu, its sub-menus and their wrappers. The menu leaves the live set before the
// recursion, so a second visit to the same address returns without touching it.
void Destroy(MenuData* data) {
    if (!Menus().erase(data)) {
        return;
    }
    for (MenuItem& item : data->items) {
        if (item.popup) {
            Destroy(item.popup);
        }
    }
    auto it = MenuWrappers().find(H(data));
    if (it != MenuWrappers().end()) {
        // Erasing the wrapper runs ~CMenu, which tries to destroy the menu it holds. Clearing the
        // handle first makes that call do nothing.
        it->second->m_hMenu = nullptr;
        MenuWrappers().erase(it);
    }
    delete data;
}

// The item an id or position names; by command the search goes through sub-menus too.
MenuItem* Find(MenuData* data, UINT item, UINT flags, MenuData** owner = nullptr, size_t* index = nullptr) {
    // Owner and index are written only on success, so callers can preset defaults. The result
    // points into the items vector and is good only until that vector changes.
    if (!data) {
        return nullptr;
    }
    if (flags & MF_BYPOSITION) {
        if (item >= data->items.size()) {
            return nullptr;
        }
        if (owner)
            *owner = data;
        if (index)
            *index = item;
        return &data->items[item];
    }
    // Depth-first search in item order: the first match wins, and a sub-menu is searched before
    // the items that follow it.
    for (size_t i = 0; i < data->items.size(); ++i) {
        MenuItem& m = data->items[i];
        if (!(m.flags & (MF_POPUP | MF_SEPARATOR)) && m.id == item) {
            if (owner)
                *owner = data;
            if (index)
                *index = i;
            return &m;
        }
        if (m.popup) {
            if (MenuItem* found = Find(m.popup, item, flags, owner, index)) {
                return found;
            }
        }
    }
    return nullptr;
}

// Builds an item from the API arguments. Only the state and kind bits are kept, so a lookup flag
// such as MF_BYPOSITION is not stored. Callers check a sub-menu handle beforehand, since a dead
// one would become a null popup here.
MenuItem MakeItem(UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
    MenuItem item;
    item.flags = flags & (MF_CHECKED | MF_GRAYED | MF_DISABLED | MF_SEPARATOR | MF_POPUP);
    if (flags & MF_POPUP) {
        item.popup = M(reinterpret_cast<HMENU>(idOrPopup));
        item.id = static_cast<UINT>(-1);
    } else {
        item.id = static_cast<UINT>(idOrPopup);
    }
    if (text && !(flags & MF_SEPARATOR)) {
        item.text = text;
    }
    return item;
}

// Reads the children of the current element into a menu, recursing for pop-ups. An unknown element
// name fails the whole load.
bool ReadItems(QXmlStreamReader& xml, MenuData* data) {
    while (xml.readNextStartElement()) {
        const auto attrs = xml.attributes();
        MenuItem item;
        item.text = attrs.value(QLatin1String("text")).toString().toStdWString();
        if (attrs.value(QLatin1String("checked")) == QLatin1String("1"))
            item.flags |= MF_CHECKED;
        if (attrs.value(QLatin1String("grayed")) == QLatin1String("1"))
            item.flags |= MF_GRAYED;
        if (xml.name() == QLatin1String("popup")) {
            item.flags |= MF_POPUP;
            item.id = static_cast<UINT>(-1);
            item.popup = M(NewMenu());
            // The item is added before its children are read, so that if they fail, destroying the
            // root menu frees this sub-menu as well.
            data->items.push_back(item);
            if (!ReadItems(xml, item.popup)) {
                return false;
            }
            // The recursive call has already consumed the pop-up's end tag; skipping an element
            // here would lose what follows.
            continue;
        }
        if (xml.name() == QLatin1String("separator")) {
            item.flags |= MF_SEPARATOR;
        } else if (xml.name() == QLatin1String("item")) {
            // A missing or non-numeric id becomes 0, which TrackPopupMenu cannot tell from no
            // choice.
            item.id = attrs.value(QLatin1String("id")).toUInt();
        } else {
            return false;
        }
        data->items.push_back(item);
        xml.skipCurrentElement();
    }
    // The loop also stops on malformed XML, so a normal end has to be told apart from an error.
    return !xml.hasError();
}

// Copies a menu tree into Qt objects. The parent QMenu owns the sub-menus, and each action carries
// its command id as data for TrackPopupMenu to read back.
void Build(QMenu* qmenu, MenuData* data) {
    for (const MenuItem& item : data->items) {
        if (item.flags & MF_SEPARATOR) {
            qmenu->addSeparator();
            continue;
        }
        const QString text = QString::fromStdWString(item.text);
        if (item.popup) {
            QMenu* sub = qmenu->addMenu(text);
            sub->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
            Build(sub, item.popup);
            continue;
        }
        QAction* action = qmenu->addAction(text);
        action->setData(item.id);
        action->setCheckable(item.flags & MF_CHECKED);
        action->setChecked(item.flags & MF_CHECKED);
        action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
    }
}

}  // namespace

namespace zui {
// Installs the hook, replacing an earlier one; an empty function brings the Qt menu back.
void SetMenuTrackHook(std::function<UINT(HMENU, UINT, int, int)> hook) {
    gTrackHook = std::move(hook);
}
}  // namespace zui

HMENU CreatePopupMenu() {
    return NewMenu();
}
HMENU CreateMenu() {
    return NewMenu();
}
BOOL DestroyMenu(HMENU menu) {
    MenuData* data = M(menu);
    if (!data) {
        return FALSE;
    }
    Destroy(data);
    return TRUE;
}

// Loads a menu by integer id only, so id 128 reads menu_128.xml; a string name gives null. The
// caller owns the result.
HMENU LoadMenuW(HINSTANCE, LPCWSTR name) {
    if (!IS_INTRESOURCE(name)) {
        return nullptr;
    }
    const UINT id = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
    QFile file(QString::fromStdWString(zui::ResourcePath(L"menu_" + std::to_wstring(id) + L".xml")));
    if (!file.open(QIODevice::ReadOnly)) {
        return nullptr;
    }
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("menu")) {
        return nullptr;
    }
    HMENU menu = NewMenu();
    if (!ReadItems(xml, M(menu))) {
        // Frees the part of the tree that was read before the error.
        DestroyMenu(menu);
        return nullptr;
    }
    return menu;
}

HMENU GetSubMenu(HMENU menu, int position) {
    MenuData* data = M(menu);
    if (!data || position < 0 || position >= static_cast<int>(data->items.size())) {
        return nullptr;
    }
    return data->items[position].popup ? H(data->items[position].popup) : nullptr;
}
int GetMenuItemCount(HMENU menu) {
    MenuData* data = M(menu);
    return data ? static_cast<int>(data->items.size()) : -1;
}
UINT GetMenuItemID(HMENU menu, int position) {
    MenuData* data = M(menu);
    if (!data || position < 0 || position >= static_cast<int>(data->items.size())) {
        return static_cast<UINT>(-1);
    }
    const MenuItem& item = data->items[position];
    // A sub-menu answers -1, the same as a bad position, and a separator answers 0.
    return item.popup ? static_cast<UINT>(-1) : (item.flags & MF_SEPARATOR) ? 0 : item.id;
}
// Returns -1 when nothing matches. For a sub-menu of 3 items with only MF_POPUP (0x10) set, the
// result is (3 << 8) | 0x10 = 0x310.
UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    MenuItem* m = Find(M(menu), item, flags);
    if (!m) {
        return static_cast<UINT>(-1);
    }
    // A pop-up answers its item count in the high byte.
    return m->popup ? ((static_cast<UINT>(m->popup->items.size()) << 8) | (m->flags & 0xFF)) : m->flags;
}
// Appending a sub-menu hands it over: it is destroyed along with this menu.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
    MenuData* data = M(menu);
    if (!data || ((flags & MF_POPUP) && !M(reinterpret_cast<HMENU>(idOrPopup)))) {
        return FALSE;
    }
    data->items.push_back(MakeItem(flags, idOrPopup, text));
    return TRUE;
}
// Inserts before the item found. By command that item may sit in a sub-menu, and the new one then
// goes there too. Position -1 appends to the menu itself.
BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
    MenuData* data = M(menu);
    if (!data || ((flags & MF_POPUP) && !M(reinterpret_cast<HMENU>(idOrPopup)))) {
        return FALSE;
    }
    MenuData* owner = data;
    size_t index = data->items.size();
    if (position != static_cast<UINT>(-1) && !Find(data, position, flags, &owner, &index)) {
        // An unknown command id fails, but a position past the end does not: position 9 in a menu
        // of 4 items inserts at index 4.
        if (!(flags & MF_BYPOSITION)) {
            return FALSE;
        }
        index = data->items.size();  // past the end: appended
    }
    owner->items.insert(owner->items.begin() + static_cast<std::ptrdiff_t>(index),
                        MakeItem(flags, idOrPopup, text));
    return TRUE;
}
// Replaces the whole item, so a check mark or grayed state is lost unless the flags pass it again.
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
    MenuItem* item = Find(M(menu), position, flags);
    if (!item || ((flags & MF_POPUP) && !M(reinterpret_cast<HMENU>(idOrPopup)))) {
        return FALSE;
    }
    MenuData* oldPopup = item->popup;
    *item = MakeItem(flags, idOrPopup, text);
    // The old sub-menu is destroyed unless the same handle was passed back in, as when only the
    // text changes.
    if (oldPopup && oldPopup != item->popup) {
        Destroy(oldPopup);
    }
    return TRUE;
}
// Takes the item out but leaves its sub-menu alive, so the caller must keep that handle and
// destroy it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    MenuData* owner = nullptr;
    size_t index = 0;
    if (!Find(M(menu), position, flags, &owner, &index)) {
        return FALSE;
    }
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    return TRUE;
}
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    MenuData* owner = nullptr;
    size_t index = 0;
    MenuItem* item = Find(M(menu), position, flags, &owner, &index);
    if (!item) {
        return FALSE;
    }
    // Read before the erase, which invalidates the item pointer.
    MenuData* popup = item->popup;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    if (popup) {
        Destroy(popup);  // deleting destroys the sub-menu, removing does not
    }
    return TRUE;
}
// The check argument carries both the lookup mode and the new state. Returns the earlier
// MF_CHECKED bit, or -1 when the item is not found.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
    MenuItem* m = Find(M(menu), item, check);
    if (!m) {
        return static_cast<DWORD>(-1);
    }
    const DWORD old = m->flags & MF_CHECKED;
    m->flags = (m->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}
// Works like CheckMenuItem for the two disabling bits. Enabling a grayed item returns MF_GRAYED
// (1) and clears both bits.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    MenuItem* m = Find(M(menu), item, enable);
    if (!m) {
        return -1;
    }
    const BOOL old = static_cast<BOOL>(m->flags & (MF_GRAYED | MF_DISABLED));
    m->flags = (m->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

// Shows the menu at a screen point and waits for a choice. Returns the id with TPM_RETURNCMD,
// otherwise whether something was chosen.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    MenuData* data = M(menu);
    CWnd* ownerWnd = CWnd::FromHandle(owner);
    if (!data || !ownerWnd) {
        return FALSE;
    }
    UINT chosen = 0;
    if (gTrackHook) {
        chosen = gTrackHook(menu, flags, x, y);
    } else {
        QMenu qmenu(ownerWnd->GetWidget());
        Build(&qmenu, data);
        QPoint at(x, y);
        // The size is needed before showing, to shift the corner. With x = 500 and a width of 120,
        // right alignment starts at 380 and centering at 440.
        const QSize size = qmenu.sizeHint();
        if (flags & TPM_RIGHTALIGN)
            at.rx() -= size.width();
        if (flags & TPM_CENTERALIGN)
            at.rx() -= size.width() / 2;
        if (flags & TPM_BOTTOMALIGN)
            at.ry() -= size.height();
        zui::CModalScope modal(&qmenu);
        // A dismissed menu gives a null action and leaves chosen at 0. The id is read while qmenu,
        // which owns the action, still exists.
        if (QAction* action = qmenu.exec(at)) {
            chosen = action->data().toUInt();
        }
    }
    if (flags & TPM_RETURNCMD) {
        return static_cast<BOOL>(chosen);
    }
    if (chosen && !(flags & TPM_NONOTIFY)) {
        // The choice arrives after the menu is gone, as a posted command.
        ownerWnd->PostMessage(WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    }
    return chosen ? TRUE : FALSE;
}

// Destroys the menu still held; call Detach first to keep it alive.
CMenu::~CMenu() {
    DestroyMenu();
}
// Returns the same wrapper for a handle on each call until the menu is destroyed, so don't keep
// the pointer longer. Dead handles are refused before the lookup, which would otherwise add an
// entry for them.
CMenu* CMenu::FromHandle(HMENU menu) {
    if (!M(menu)) {
        return nullptr;
    }
    auto& slot = MenuWrappers()[menu];
    if (!slot) {
        slot = std::make_unique<CMenu>();
        slot->m_hMenu = menu;
    }
    return slot.get();
}
// Takes ownership of a live menu; fails if this object already holds one.
BOOL CMenu::Attach(HMENU menu) {
    if (m_hMenu || !M(menu)) {
        return FALSE;
    }
    m_hMenu = menu;
    return TRUE;
}
HMENU CMenu::Detach() {
    HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    return menu;
}
BOOL CMenu::LoadMenu(UINT id) {
    // The test on m_hMenu comes first so that a menu already held is not overwritten and leaked.
    return !m_hMenu && (m_hMenu = ::LoadMenuW(nullptr, MAKEINTRESOURCEW(id))) != nullptr;
}
BOOL CMenu::CreateMenu() {
    return !m_hMenu && (m_hMenu = ::CreateMenu()) != nullptr;
}
BOOL CMenu::CreatePopupMenu() {
    return !m_hMenu && (m_hMenu = ::CreatePopupMenu()) != nullptr;
}
BOOL CMenu::DestroyMenu() {
    // A wrapper from FromHandle does not own its menu.
    auto wrapper = MenuWrappers().find(m_hMenu);
    if (!m_hMenu || (wrapper != MenuWrappers().end() && wrapper->second.get() == this)) {
        return FALSE;
    }
    // Detach empties this object before the menu goes, so no dead handle stays behind.
    return ::DestroyMenu(Detach());
}
CMenu* CMenu::GetSubMenu(int position) const {
    return FromHandle(::GetSubMenu(m_hMenu, position));
}
UINT CMenu::GetMenuItemCount() const {
    // The -1 for a dead handle becomes the largest UINT here.
    return static_cast<UINT>(::GetMenuItemCount(m_hMenu));
}
UINT CMenu::GetMenuItemID(int position) const {
    return ::GetMenuItemID(m_hMenu, position);
}
UINT CMenu::GetMenuState(UINT item, UINT flags) const {
    return ::GetMenuState(m_hMenu, item, flags);
}
// A missing item clears the text and returns 0, just like an item with empty text.
int CMenu::GetMenuString(UINT item, std::wstring& text, UINT flags) const {
    MenuItem* m = Find(M(m_hMenu), item, flags);
    text = m ? m->text : std::wstring();
    return static_cast<int>(text.size());
}
BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
    return ::AppendMenuW(m_hMenu, flags, idOrPopup, text);
}
BOOL CMenu::InsertMenu(UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
    return ::InsertMenuW(m_hMenu, position, flags, idOrPopup, text);
}
BOOL CMenu::ModifyMenu(UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
    return ::ModifyMenuW(m_hMenu, position, flags, idOrPopup, text);
}
BOOL CMenu::DeleteMenu(UINT position, UINT flags) {
    return ::DeleteMenu(m_hMenu, position, flags);
}
BOOL CMenu::RemoveMenu(UINT position, UINT flags) {
    return ::RemoveMenu(m_hMenu, position, flags);
}
UINT CMenu::CheckMenuItem(UINT item, UINT check) {
    return ::CheckMenuItem(m_hMenu, item, check);
}
UINT CMenu::EnableMenuItem(UINT item, UINT enable) {
    return static_cast<UINT>(::EnableMenuItem(m_hMenu, item, enable));
}
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, const RECT* rect) {
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect);
}

namespace {
// System menus by window, filled on the first GetSystemMenu call for each.
std::unordered_map<HWND, HMENU>& SystemMenus() {
    static auto* menus = new std::unordered_map<HWND, HMENU>;
    return *menus;
}
}  // namespace

namespace zui::detail {
// Called when a window is destroyed.
void DropSystemMenu(HWND hwnd) {
    auto it = SystemMenus().find(hwnd);
    if (it != SystemMenus().end()) {
        DestroyMenu(it->second);
        SystemMenus().erase(it);
    }
}
}  // namespace zui::detail

// Returns the window's own copy of the system menu, so changes to it persist between calls.
// Reverting drops that copy and returns null; the next call builds the default items again.
HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    if (!IsWindow(hwnd)) {
        return nullptr;
    }
    if (revert) {
        zui::detail::DropSystemMenu(hwnd);
        return nullptr;
    }
    // The reference stays valid while the menu is filled, because the calls below do not touch
    // this map.
    HMENU& menu = SystemMenus()[hwnd];
    if (!menu) {
        menu = CreatePopupMenu();
        AppendMenuW(menu, MF_STRING, SC_RESTORE, L"Restore");
        AppendMenuW(menu, MF_STRING, SC_MOVE, L"Move");
        AppendMenuW(menu, MF_STRING, SC_SIZE, L"Size");
        AppendMenuW(menu, MF_STRING, SC_MINIMIZE, L"Minimize");
        AppendMenuW(menu, MF_STRING, SC_MAXIMIZE, L"Maximize");
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, SC_CLOSE, L"Close");
    }
    return menu;
}
