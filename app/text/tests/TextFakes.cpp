// Stand-ins for the application core and the model managers that the text functions use.
#include "TextFakes.h"

#include "app/core/DeviceKind.h"
#include "app/core/InitializeMan.h"
#include "app/core/LangID.h"
#include "app/model/servers/CameraKernelMan.h"
#include "app/model/servers/ICameraTypeMan.h"
#include "app/model/servers/tests/FakeServerTree.h"
#include "app/model/settings/IHotKeyMan.h"

namespace textfake {
int langID = 1033;
int deviceClass = 1;
std::map<unsigned, std::wstring> typeNames;
std::map<unsigned, unsigned> resolutionKinds;
std::map<int, HotKey> hotKeys;
}  // namespace textfake

namespace {

// The real kernel over a tree whose cameras know the test's resolution kinds.
class FakeResolutionTree : public servers_test::FakeCameraManage {
public:
    uint32_t GetRESName(uint32_t, uint32_t resolution) override {
        const auto it = textfake::resolutionKinds.find(resolution);
        return it == textfake::resolutionKinds.end() ? 0 : it->second;
    }
};

class FakeCameraTypes : public ICameraTypeMan {
public:
    std::wstring GetCameraTypeName(int type) override {
        const auto it = textfake::typeNames.find(unsigned(type));
        return it == textfake::typeNames.end() ? std::wstring() : it->second;
    }
};

class FakeHotKeys : public IHotKeyMan {
public:
    bool HasHotKey(int id) override { return textfake::hotKeys.count(id) != 0; }
    HotKeyInfo GetHotKey(int id) override { return textfake::hotKeys.at(id).info; }
    bool IsHotKeyRegistered(int id) override { return textfake::hotKeys.at(id).registered; }
    void OnHotKey(int) override {}
    bool SaveHotKeys() override { return false; }
    bool SetHotKey(HotKeyInfo) override { return false; }
    bool RemoveHotKey(int) override { return false; }
    bool IsHotKeySuspended() override { return false; }
    void SetHotKeySuspended(bool) override {}
};

}  // namespace

int GetLangID() {
    return textfake::langID;
}

int GetDeviceIDKindClass(const std::wstring&) {
    return textfake::deviceClass;
}

ICameraKernelMan* GetCameraKernelMan() {
    static FakeResolutionTree cameras;
    static servers_test::FakeAlarmManage alarms;
    static servers_test::FakeIntraManage intra;
    static CCameraKernelMan kernel(&cameras, &alarms, &intra);
    return &kernel;
}

ICameraTypeMan* GetCameraTypeMan() {
    static FakeCameraTypes types;
    return &types;
}

IHotKeyMan* GetHotKeyMan() {
    static FakeHotKeys hotKeys;
    return &hotKeys;
}
