/*
 * Declares the store of preset layouts, which sits between the register and the sinks that follow
 * layout changes. The OnPresetLayout methods raise events, while the others read or change the map
 * and call them.
 */
#pragma once
#include <map>

#include "app/config/IRegisterMan.h"
#include "app/config/RegisterMan.h"
#include "app/model/live/IPresetLayoutMan.h"
#include "app/model/settings/IModuleConfigMan.h"

class CPresetLayoutMan : public IPresetLayoutMan, public ISingletonBase {
public:
    CPresetLayoutMan(IRegisterMan* registerMan, IModuleConfigMan* moduleConfigMan);
    ~CPresetLayoutMan() override;

    void OnPresetLayoutEnable(int number) override;
    void OnPresetLayoutAutoEnable() override;
    void OnPresetLayoutInsert(int id) override;
    void OnPresetLayoutRemove(int number) override;
    void OnPresetLayoutCameraKey(uint32_t camera) override;

    bool SelectPresetLayout(int number) override;
    void InsertPresetLayout(const PresetLayoutInfo& info) override;
    void RemovePresetLayout(int number) override;
    void NotifyCameraKey(uint32_t camera) override;
    bool HasPresetLayout(int number) override;
    PresetLayoutInfo& GetPresetLayout(PresetLayoutInfo& out, int number) override;
    int GetFirstPresetLayout() override;
    int GetNextPresetLayout(int number) override;
    bool SetAutoEnable(bool on) override;
    bool GetAutoEnable() override;

private:
    void Load();
    /* Asks the module configuration about the layout, so m_moduleConfigMan must be set before Load
       runs. */
    bool IsValid(const PresetLayoutInfo& info);
    void Store();

    IRegisterMan* m_registerMan;
    IModuleConfigMan* m_moduleConfigMan;
    /* Keyed by layoutId; GetFirstPresetLayout and GetNextPresetLayout rely on the ascending order. */
    std::map<int, PresetLayoutInfo> m_layouts;
    bool m_autoEnable = false;
};
