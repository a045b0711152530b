#pragma once
// Repaints list and tree controls once after a burst of changes: a window registers its controls
// under a key (its own address) and asks for a refresh whenever its data changes.
#include <cstdint>

class CWnd;

class IListRefreshMan {
public:
    // A control registered twice stays once.
    virtual void RegisterList(uintptr_t key, CWnd* control) = 0;
    // The key's last control gone: the key is forgotten with its pending refresh.
    virtual void UnregisterList(uintptr_t key, CWnd* control) = 0;
    // 300 ms after the last request each visible control of the key is hidden and shown again.
    virtual void RequestRefresh(uintptr_t key) = 0;

protected:
    ~IListRefreshMan() = default;
};
