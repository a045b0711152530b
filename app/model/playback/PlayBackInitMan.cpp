/*
 * Counts the users of each camera's playback medium, so the first open and the last close reach
 * the media kernel; opens in between pass through only when a reopen is asked for.
 */
#include "app/model/playback/PlayBackInitMan.h"

#include "app/model/playback/IPBMediaKernelMan.h"

bool CPlayBackInitMan::OpenMedia(uint32_t camera, uint32_t mediaType, bool reopen) {
    auto it = m_counts.find(camera);
    if (it == m_counts.end()) {
        m_mediaKernelMan->OpenMedia(camera, mediaType);
        m_counts[camera] = 1;
        return true;
    }
    if (reopen)
        m_mediaKernelMan->OpenMedia(camera, mediaType);
    ++it->second;
    return true;
}

bool CPlayBackInitMan::CloseMedia(uint32_t camera) {
    auto it = m_counts.find(camera);
    if (it == m_counts.end())
        return true;
    // After two opens the first close only leaves a count of 1; the second erases the entry and
    // closes the medium.
    if (--it->second <= 0) {
        m_counts.erase(it);
        m_mediaKernelMan->CloseMedia(camera);
    }
    return true;
}
