/*
 * Holds the current play mode, starting from the stored value if that is 1, 2 or 4 and from 1
 * otherwise. A real change raises the early event, updates memory, stores the mode and raises the
 * late event, in that order; setting the current mode again does nothing.
 */
#include "app/model/settings/PlayModeMan.h"

CPlayModeMan::CPlayModeMan(IRegisterMan* registerMan) : m_registerMan(registerMan) {
    int stored = 1;
    if (m_registerMan->GetPlayMode(stored) && (stored == 1 || stored == 2 || stored == 4))
        m_playMode = stored;
}

CPlayModeMan::~CPlayModeMan() {
    m_registerMan = nullptr;
}

void CPlayModeMan::OnPlayMode() {
    zelk::IZelkObservable<IPlayModeSink>::Notify(
        zelk::COperator<IPlayModeSink, &IPlayModeSink::OnPlayMode>());
}

void CPlayModeMan::OnPrePlayMode() {
    zelk::IZelkObservable<IPrePlayModeSink>::Notify(
        zelk::COperator<IPrePlayModeSink, &IPrePlayModeSink::OnPrePlayMode>());
}

// Callers pass only the three modes, so the value is taken as given.
void CPlayModeMan::SetPlayMode(int mode) {
    if (mode == m_playMode)
        return;
    OnPrePlayMode();
    m_playMode = mode;
    m_registerMan->SetPlayMode(mode);
    OnPlayMode();
}

int CPlayModeMan::GetPlayMode() {
    return m_playMode;
}
