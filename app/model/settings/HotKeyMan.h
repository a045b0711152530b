#pragma once
// Hot keys registered on a hidden window of the manager's own; the platform posts WM_HOTKEY to it
// while the program has the focus.
#include <map>
#include <memory>

#include "app/config/RegisterMan.h"
#include "app/util/HiddenWindow.h"
#include "app/model/settings/IHotKeyMan.h"
#include "app/model/settings/IModuleConfigMan.h"

class CHotKeyMan : public IHotKeyMan, public ISingletonBase {
public:
    CHotKeyMan(IRegisterMan* registerMan, IModuleConfigMan* moduleConfigMan);
    ~CHotKeyMan() override;

    void OnHotKey(int id) override;
    bool SaveHotKeys() override;
    bool HasHotKey(int id) override;
    bool IsHotKeyRegistered(int id) override;
    HotKeyInfo GetHotKey(int id) override;
    bool SetHotKey(HotKeyInfo info) override;
    bool RemoveHotKey(int id) override;
    bool IsHotKeySuspended() override;
    void SetHotKeySuspended(bool suspended) override;

    // The window that owns the registrations; null when it could not be created.
    HWND GetWindow() const { return m_window->GetHandle(); }
    // Ids 1 to 9, a modifier of Alt, Control or Shift, a letter or digit, and not a reserved
    // Control combination.
    static bool IsValidHotKey(const HotKeyInfo& info);

private:
    struct Entry {
        HotKeyInfo info;
        bool registered = false;
    };

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool Offer(const HotKeyInfo& info);

    IRegisterMan* m_registerMan;
    IModuleConfigMan* m_moduleConfigMan;
    std::map<int, Entry> m_entries;
    std::unique_ptr<CHiddenWindow> m_window;
    bool m_suspended = false;
};
