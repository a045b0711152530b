#pragma once
// The active video window and its camera (see IActiveCameraMan.h).
#include <cstdint>

#include "app/config/RegisterMan.h"
#include "app/model/servers/IActiveCameraMan.h"

class IPLaySettingMan;

class CActiveCameraMan : public IActiveCameraMan, public ISingletonBase {
public:
    // The play settings are kept for the listeners that come with them; nothing is asked of them.
    explicit CActiveCameraMan(IPLaySettingMan* playSetting) : m_playSetting(playSetting) {}

    void OnActiveCamera() override;
    void OnActiveIndex(int oldIndex) override;
    void SetActive(int index, uint32_t camera, bool notify) override;
    int GetActiveIndex() override { return m_index; }
    uint32_t GetActiveCamera() override { return m_camera; }

private:
    int m_index = -1;
    uint32_t m_camera = 0;
    [[maybe_unused]] IPLaySettingMan* m_playSetting;
};
