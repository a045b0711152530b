#pragma once
// The hot-key manager: up to nine application-wide hot keys, one per command of the main window
// (ids 1 to 9), kept in the settings store and raised as an event when pressed.
#include "app/config/SettingRecords.h"
#include "base/ZelkObservable.h"

struct IHotKeySink {
    virtual void OnHotKey(int id) = 0;
};

class IHotKeyMan : public zelk::IZelkObservable<IHotKeySink> {
public:
    // Every entry, registered or not, in ascending id.
    virtual bool SaveHotKeys() = 0;
    virtual bool HasHotKey(int id) = 0;
    // False for an id without an entry.
    virtual bool IsHotKeyRegistered(int id) = 0;
    // An all-zero record for an id without an entry.
    virtual HotKeyInfo GetHotKey(int id) = 0;
    // False, with nothing changed, for an invalid combination or one the platform refuses.
    virtual bool SetHotKey(HotKeyInfo info) = 0;
    virtual bool RemoveHotKey(int id) = 0;
    virtual bool IsHotKeySuspended() = 0;
    virtual void SetHotKeySuspended(bool suspended) = 0;
};
