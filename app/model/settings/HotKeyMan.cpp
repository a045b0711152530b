/*
 * Keeps up to nine hot keys in a map by id and registers them with the platform on a hidden
 * window. The constructor creates that window first, then loads the stored list and offers each
 * valid record; a press comes back through WindowProc and OnHotKey to the sinks. Changes stay in
 * memory until SaveHotKeys, which the destructor also calls.
 */
#include "app/model/settings/HotKeyMan.h"

#include "platform/ui/hotkey.h"

namespace {

LONG volatile g_classRefs = 0;

// Control with these keys belongs to editing everywhere in the program.
constexpr int kReservedControlKeys[] = {'Z', 'Y', 'C', 'V', 'X', 'A', 'S', 'F'};

}  // namespace

CHotKeyMan::CHotKeyMan(IRegisterMan* registerMan, IModuleConfigMan* moduleConfigMan)
    : m_registerMan(registerMan), m_moduleConfigMan(moduleConfigMan) {
    m_window =
        std::make_unique<CHiddenWindow>(&CHotKeyMan::WindowProc, L"optivra-11 hotkey", &g_classRefs, this);
    for (HotKeyInfo info : m_registerMan->GetHotKeyList()) {
        // Only the Alt (1), Control (2) and Shift (4) bits are kept, so a stored 0x4003 becomes 3,
        // Alt with Control.
        info.modifiers &= 7;
        // A repeated id keeps its first record; the later one is never offered to the platform.
        if (!IsValidHotKey(info) || m_entries.count(info.id) != 0)
            continue;
        // With the firmware-update module off, id 6 is kept but not registered, so the next save
        // still writes it.
        const bool offered = info.id != 6 || m_moduleConfigMan->GetImageUpdate();
        m_entries[info.id] = Entry{info, offered && Offer(info)};
    }
}

CHotKeyMan::~CHotKeyMan() {
    // Saving must come first, since the loop below empties the map and a later save would store an
    // empty list.
    SaveHotKeys();
    while (!m_entries.empty())
        RemoveHotKey(m_entries.begin()->first);
    // The window goes last because UnregisterHotKey needs its handle.
    m_window.reset();
}

void CHotKeyMan::OnHotKey(int id) {
    Notify(zelk::COperator<IHotKeySink, &IHotKeySink::OnHotKey, int>(id));
}

bool CHotKeyMan::SaveHotKeys() {
    std::vector<HotKeyInfo> list;
    for (const auto& [id, entry] : m_entries)
        list.push_back(entry.info);
    return m_registerMan->SetHotKeyList(list);
}

bool CHotKeyMan::HasHotKey(int id) {
    return m_entries.count(id) != 0;
}

bool CHotKeyMan::IsHotKeyRegistered(int id) {
    const auto it = m_entries.find(id);
    return it != m_entries.end() && it->second.registered;
}

HotKeyInfo CHotKeyMan::GetHotKey(int id) {
    const auto it = m_entries.find(id);
    return it != m_entries.end() ? it->second.info : HotKeyInfo{};
}

bool CHotKeyMan::SetHotKey(HotKeyInfo info) {
    if (!IsValidHotKey(info))
        return false;
    const auto it = m_entries.find(info.id);
    if (it == m_entries.end()) {
        if (!Offer(info))
            return false;
        m_entries[info.id] = Entry{info, true};
        return true;
    }
    Entry& entry = it->second;
    // An unchanged combination that is not registered yet is offered again, so a repeated call
    // serves as a retry.
    const bool same = entry.info.modifiers == info.modifiers && entry.info.virtualKey == info.virtualKey;
    if (same && entry.registered)
        return true;
    // Registering under the same id replaces the previous combination, which is then free again.
    if (!Offer(info))
        return false;
    // The record changes only after the platform has accepted, so a refusal leaves the old one
    // readable.
    entry.info = info;
    entry.registered = true;
    return true;
}

bool CHotKeyMan::RemoveHotKey(int id) {
    if (IsHotKeyRegistered(id) && GetWindow() != nullptr)
        UnregisterHotKey(GetWindow(), id);
    // Erasing an absent id does nothing, and the result is still true.
    m_entries.erase(id);
    return true;
}

bool CHotKeyMan::IsHotKeySuspended() {
    return m_suspended;
}

void CHotKeyMan::SetHotKeySuspended(bool suspended) {
    m_suspended = suspended;
}

bool CHotKeyMan::IsValidHotKey(const HotKeyInfo& info) {
    if (info.id < 1 || info.id > 9 || (info.modifiers & 7) == 0)
        return false;
    const int key = info.virtualKey;
    // Key codes of letters are the upper-case ASCII ones; 'a' (0x61) is refused.
    if (!((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')))
        return false;
    // The match is exact: Control+C is refused, while Control+Shift+C (2 + 4 = 6) passes.
    if (info.modifiers == MOD_CONTROL) {
        for (int reserved : kReservedControlKeys) {
            if (key == reserved)
                return false;
        }
    }
    return true;
}

bool CHotKeyMan::Offer(const HotKeyInfo& info) {
    return GetWindow() != nullptr &&
           RegisterHotKey(GetWindow(), info.id, UINT(info.modifiers), UINT(info.virtualKey));
}

LRESULT CALLBACK CHotKeyMan::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_HOTKEY) {
        if (auto* self = CHiddenWindow::GetOwner<CHotKeyMan>(hwnd)) {
            if (wParam >= 1 && wParam <= 9)
                self->OnHotKey(int(wParam));
            return 1;
        }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
