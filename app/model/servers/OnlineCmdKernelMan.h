#pragma once
// The online-command kernel over the server tree's online-command manager.
#include "app/config/RegisterMan.h"
#include "app/model/servers/IOnlineCmdKernelMan.h"

namespace ServerMan {
class IOnlineCmdManageEx;
}

class COnlineCmdKernelMan final : public IOnlineCmdKernelMan, public ISingletonBase {
public:
    explicit COnlineCmdKernelMan(ServerMan::IOnlineCmdManageEx* manage) : m_manage(manage) {}

    bool PTZControl(uint32_t camera, int command, int panSpeed, int tiltSpeed) override;
    bool QueryChannelInfo(uint32_t camera) override;

private:
    ServerMan::IOnlineCmdManageEx* m_manage;
};
