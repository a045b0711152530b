#pragma once
// The operator's preset layouts: up to 32 numbered arrangements of cameras in the windows of a
// split layout, stored again after every change.
#include "app/config/SettingRecords.h"
#include "base/ZelkObservable.h"

// Show the preset layout of this number; 0 leaves preset mode.
struct IPresetLayoutEnableSink {
    virtual void OnPresetLayoutEnable(int number) = 0;
};
struct IPresetLayoutAutoEnableSink {
    virtual void OnPresetLayoutAutoEnable() = 0;
};
struct IPresetLayoutInsertSink {
    virtual void OnPresetLayoutInsert(int id) = 0;
};
// 0 when every preset layout was removed.
struct IPresetLayoutRemoveSink {
    virtual void OnPresetLayoutRemove(int number) = 0;
};
// A camera was closed while the shown preset layout stays shown.
struct IPresetLayoutCameraKeySink {
    virtual void OnPresetLayoutCameraKey(uint32_t camera) = 0;
};

class IPresetLayoutMan : public zelk::IZelkObservable<IPresetLayoutEnableSink>,
                         public zelk::IZelkObservable<IPresetLayoutAutoEnableSink>,
                         public zelk::IZelkObservable<IPresetLayoutInsertSink>,
                         public zelk::IZelkObservable<IPresetLayoutRemoveSink>,
                         public zelk::IZelkObservable<IPresetLayoutCameraKeySink> {
public:
    ~IPresetLayoutMan() override = default;
    virtual bool SelectPresetLayout(int number) = 0;
    // Adds or replaces the record under its id, as given.
    virtual void InsertPresetLayout(const PresetLayoutInfo& info) = 0;
    // 0 removes every preset layout.
    virtual void RemovePresetLayout(int number) = 0;
    virtual void NotifyCameraKey(uint32_t camera) = 0;
    virtual bool HasPresetLayout(int number) = 0;
    // For a stored id only.
    virtual PresetLayoutInfo& GetPresetLayout(PresetLayoutInfo& out, int number) = 0;
    // 0 when none is stored.
    virtual int GetFirstPresetLayout() = 0;
    // The next higher stored id, 0 after the highest.
    virtual int GetNextPresetLayout(int number) = 0;
    // False when unchanged.
    virtual bool SetAutoEnable(bool on) = 0;
    virtual bool GetAutoEnable() = 0;
};
