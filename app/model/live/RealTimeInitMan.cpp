#include "app/model/live/RealTimeInitMan.h"

bool CRealTimeInitMan::OpenMedia(uint32_t camera) {
    auto it = m_uses.find(camera);
    if (it != m_uses.end()) {
        ++it->second;
        return true;
    }
    m_kernel->OpenMedia(camera);
    m_uses[camera] = 1;
    return true;
}

// A close without its open finds no count and closes nothing.
bool CRealTimeInitMan::CloseMedia(uint32_t camera) {
    auto it = m_uses.find(camera);
    if (it == m_uses.end())
        return true;
    if (--it->second <= 0) {
        m_uses.erase(it);
        m_kernel->CloseMedia(camera);
    }
    return true;
}

bool CRealTimeInitMan::CloseUnusedMedia() {
    for (auto it = m_uses.begin(); it != m_uses.end();) {
        if (it->second == 0) {
            m_kernel->CloseMedia(it->first);
            it = m_uses.erase(it);
        } else {
            ++it;
        }
    }
    return true;
}
