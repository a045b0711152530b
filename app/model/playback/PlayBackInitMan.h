/*
 * Declares the use count per camera that stands between the users of a playback medium and the
 * media kernel.
 */
#pragma once
#include <map>

#include "app/config/RegisterMan.h"
#include "app/model/playback/IPlayBackInitMan.h"

class IPBMediaKernelMan;

class CPlayBackInitMan : public ISingletonBase, public IPlayBackInitMan {
public:
    explicit CPlayBackInitMan(IPBMediaKernelMan* mediaKernelMan) : m_mediaKernelMan(mediaKernelMan) {}
    // Closes nothing: the users close what they opened.
    ~CPlayBackInitMan() override = default;

    bool OpenMedia(uint32_t camera, uint32_t mediaType, bool reopen) override;
    bool CloseMedia(uint32_t camera) override;

private:
    IPBMediaKernelMan* m_mediaKernelMan;
    // A camera has an entry only while its count is 1 or more.
    std::map<uint32_t, int32_t> m_counts;
};
