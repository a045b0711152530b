// The camera kernel's platform-event service: the platform-alarm setting starts and stops the
// event server, and the platforms' reports become the kernel's events.
#include <set>

#include "app/model/servers/CameraKernelMan.h"
#include "serverman/server/ServerManage.h"

void CCameraKernelMan::ApplyPlatSetting() {
    if (m_platMan == nullptr)
        return;
    const bool enabled = m_settings->GetAlarmPlat() != 0;
    m_platMan->Listen(enabled ? static_cast<uint16_t>(m_settings->GetAlarmPlatPort()) : 0);
}

// The first state the setting brings is kept but not reported: the sink comes after it.
void CCameraKernelMan::StartPlatEvent() {
    ApplyPlatSetting();
    if (m_platMan != nullptr)
        m_platMan->SetSink(this);
}

void CCameraKernelMan::StopPlatEvent() {
    if (m_platMan == nullptr)
        return;
    m_platMan->SetSink(nullptr);
    m_platMan->Listen(0);
}

int CCameraKernelMan::GetPlatEventState() {
    return m_platMan != nullptr ? m_platMan->GetState() : 0;
}

int CCameraKernelMan::GetPlatServerCount() {
    return m_platMan != nullptr ? m_platMan->GetLoginCount() : 0;
}

void CCameraKernelMan::OnAlarmPlatEnable() {
    ApplyPlatSetting();
}

int CCameraKernelMan::OnPlatStatus(int) {
    OnCameraPlatStatus();
    return 0;
}

int CCameraKernelMan::OnPlatLogin(uint32_t address, uint16_t port, const wchar_t* name) {
    OnCameraPlatLogin(address, port, name);
    return 0;
}

int CCameraKernelMan::OnPlatLogout(uint32_t address, uint16_t port, const wchar_t* name) {
    OnCameraPlatLogout(address, port, name);
    return 0;
}

// Each top-level server's search covers its sub-servers; a camera that several searches find is
// told once.
int CCameraKernelMan::OnPlatEvent(uint32_t eventCode, const wchar_t* serial, const wchar_t* text) {
    if (serial == nullptr || *serial == L'\0' || m_serverManage == nullptr)
        return 0;
    std::set<uint32_t> told;
    uint32_t steps = m_serverManage->GetServerCount() + 1;
    for (uint32_t server = m_serverManage->GetFirstChildServerFromServer(0); server != 0 && steps > 0;
         server = m_serverManage->GetNextSibServer(server), --steps) {
        const uint32_t camera = GetCameraKeyFromSerialEx(serial, server);
        if (camera != 0 && told.insert(camera).second)
            OnCameraPlatEvent(camera, eventCode, text != nullptr ? text : L"");
    }
    return 0;
}
