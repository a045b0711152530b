#pragma once
// The three kernels over an in-memory server tree, the real settings manager and a virtual clock.
#include <memory>
#include <string>
#include <vector>

#include "app/model/servers/CameraExInfoMan.h"
#include "app/model/servers/CameraKernelMan.h"
#include "app/model/servers/GroupKernelMan.h"
#include "app/model/servers/ServerKernelMan.h"
#include "app/model/servers/tests/FakeServerTree.h"
#include "app/model/settings/tests/SettingsFixture.h"
#include "platform/clock.h"

namespace servers_test {

// Records the events a test listens to, as "Name:key".
struct EventLog {
    std::vector<std::string> lines;
    void Add(const char* name, uint32_t key) {
        lines.push_back(std::string(name) + ":" + std::to_string(key));
    }
    size_t Count(const std::string& line) const {
        size_t n = 0;
        for (const auto& l : lines)
            n += l == line;
        return n;
    }
};

class ServersTest : public settings_test::SettingsTest {
protected:
    // Start near the 32-bit wrap only where a test asks for it.
    explicit ServersTest(uint64_t startTick = 1000000) : m_clock(startTick) {}

    void SetUp() override {
        settings_test::SettingsTest::SetUp();
        settings = &Open();
        servers.cameraManage = &cameras;
        servers.groupManage = &groups;
        groups.cameraManage = &cameras;
        cameraKernel = std::make_unique<CCameraKernelMan>(&cameras, &alarms, &intra, &servers);
        groupKernel = std::make_unique<CGroupKernelMan>(cameraKernel.get(), &groups);
        serverKernel = std::make_unique<CServerKernelMan>(settings, &timers, groupKernel.get(),
                                                          cameraKernel.get(), &servers, &alarms);
        exInfo = std::make_unique<CCameraExInfoMan>(serverKernel.get(), cameraKernel.get(), &timers);
    }
    void TearDown() override {
        exInfo.reset();
        serverKernel.reset();
        groupKernel.reset();
        cameraKernel.reset();
        settings_test::SettingsTest::TearDown();
    }
    // Moves the clock in whole seconds with a timer tick after each, as the window timers would.
    void Seconds(int n) {
        for (int i = 0; i < n; ++i) {
            m_clock.Advance(1000);
            timers.TickAll();
        }
    }

    zplat::VirtualClock m_clock;
    CConfigSettingMan* settings = nullptr;
    FakeCameraManage cameras;
    FakeServerManage servers;
    FakeGroupManage groups;
    FakeAlarmManage alarms;
    FakeIntraManage intra;
    FakeWindowTimers timers;
    std::unique_ptr<CCameraKernelMan> cameraKernel;
    std::unique_ptr<CGroupKernelMan> groupKernel;
    std::unique_ptr<CServerKernelMan> serverKernel;
    std::unique_ptr<CCameraExInfoMan> exInfo;
};

}  // namespace servers_test
