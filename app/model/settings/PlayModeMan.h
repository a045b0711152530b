/*
 * Declares the play mode holder, which keeps the mode in memory and uses a settings store that it
 * does not own.
 */
#pragma once
#include "app/config/RegisterMan.h"
#include "app/model/settings/IPlayModeMan.h"

class CPlayModeMan : public IPlayModeMan, public ISingletonBase {
public:
    explicit CPlayModeMan(IRegisterMan* registerMan);
    ~CPlayModeMan() override;

    void OnPlayMode() override;
    void OnPrePlayMode() override;
    void SetPlayMode(int mode) override;
    int GetPlayMode() override;

private:
    int m_playMode = 1;
    IRegisterMan* m_registerMan;
};
