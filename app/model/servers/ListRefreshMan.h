/*
 * Declares the refresher: lists register under a key, and one timer per key with a pending request
 * drives the repaint.
 */
#pragma once
// One repaint per burst of refresh requests (see IListRefreshMan.h).
#include <cstdint>
#include <map>
#include <set>

#include "app/config/RegisterMan.h"
#include "app/model/live/IWindowTimerMan.h"
#include "app/model/servers/IListRefreshMan.h"

class CListRefreshMan : public IListRefreshMan, public IWindowTimerSink, public ISingletonBase {
public:
    explicit CListRefreshMan(IWindowTimerMan* timers) : m_timers(timers) {}
    virtual ~CListRefreshMan();
    CListRefreshMan(const CListRefreshMan&) = delete;
    CListRefreshMan& operator=(const CListRefreshMan&) = delete;

    void RegisterList(uintptr_t key, CWnd* control) override;
    void UnregisterList(uintptr_t key, CWnd* control) override;
    void RequestRefresh(uintptr_t key) override;
    void OnWindowTimer(uint32_t timerId) override;

private:
    bool IsRegistered(uintptr_t key, CWnd* control) const;

    // Not owned, yet the destructor uses it, so the timer manager must outlive this object.
    IWindowTimerMan* m_timers;
    // A key is present only while it has at least one control.
    std::map<uintptr_t, std::set<CWnd*>> m_windows;
    std::map<uintptr_t, uint32_t> m_pending;    // key -> timer id
    std::map<uint32_t, uintptr_t> m_timerKeys;  // timer id -> key
};
