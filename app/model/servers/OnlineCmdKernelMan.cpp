#include "app/model/servers/OnlineCmdKernelMan.h"

#include "serverman/onlinecmd/OnlineCmdManage.h"

bool COnlineCmdKernelMan::PTZControl(uint32_t camera, int command, int panSpeed, int tiltSpeed) {
    // Negative values are no speeds: they go as 0 rather than wrap to the largest.
    return m_manage->PTZControl(camera, static_cast<uint32_t>(command),
                                static_cast<uint32_t>(panSpeed < 0 ? 0 : panSpeed),
                                static_cast<uint32_t>(tiltSpeed < 0 ? 0 : tiltSpeed));
}

// The channel query is the camera's value-limit command (0x80000200).
bool COnlineCmdKernelMan::QueryChannelInfo(uint32_t camera) {
    return m_manage->QueryValueLimit(camera);
}
