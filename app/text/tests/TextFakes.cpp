// Stand-ins for the model managers that the text functions use.
#include "TextFakes.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/core/LangID.h"
#include "app/core/tests/NullInitializeMan.h"
#include "app/model/servers/CameraKernelMan.h"
#include "app/model/servers/ICameraTypeMan.h"
#include "app/model/servers/tests/FakeServerTree.h"
#include "app/model/settings/IHotKeyMan.h"

namespace textfake {
// The fakes read these maps at each call, so a test can change them while the managers stay
// installed. Contents last across tests until they are replaced or cleared.
std::map<unsigned, std::wstring> typeNames;
std::map<unsigned, unsigned> resolutionKinds;
std::map<int, HotKey> hotKeys;

void SetLangID(int id) {
    // Writes only the first id, the current language, and leaves the second as it was.
    CorrectLanguageIDs([id](int& current, int&) { current = id; });
}
}  // namespace textfake

namespace {

// The real kernel over a tree whose cameras know the test's resolution kinds.
class FakeResolutionTree : public servers_test::FakeCameraManage {
public:
    // Goes by the resolution alone and ignores the camera. An unlisted resolution gives 0, which
    // has no name and so shows as unknown.
    uint32_t GetRESName(uint32_t, uint32_t resolution) override {
        const auto it = textfake::resolutionKinds.find(resolution);
        return it == textfake::resolutionKinds.end() ? 0 : it->second;
    }
};

class FakeCameraTypes : public ICameraTypeMan {
public:
    std::wstring GetCameraTypeName(int type) override {
        // The type arrives signed while the map is keyed unsigned; the cast turns a negative value
        // back into a key such as 0x80000000.
        const auto it = textfake::typeNames.find(unsigned(type));
        return it == textfake::typeNames.end() ? std::wstring() : it->second;
    }
};

class FakeHotKeys : public IHotKeyMan {
public:
    bool HasHotKey(int id) override { return textfake::hotKeys.count(id) != 0; }
    // at() throws for an id that is not in the map, so HasHotKey must be asked first, as
    // GetHotKeyText does.
    HotKeyInfo GetHotKey(int id) override { return textfake::hotKeys.at(id).info; }
    bool IsHotKeyRegistered(int id) override { return textfake::hotKeys.at(id).registered; }
    void OnHotKey(int) override {}
    bool SaveHotKeys() override { return false; }
    bool SetHotKey(HotKeyInfo) override { return false; }
    bool RemoveHotKey(int) override { return false; }
    bool IsHotKeySuspended() override { return false; }
    void SetHotKeySuspended(bool) override {}
};

// The real camera kernel over a tree whose cameras know the test's resolution kinds.
struct TextLocator : CNullInitializeMan {
    FakeResolutionTree cameras;
    servers_test::FakeAlarmManage alarms;
    servers_test::FakeIntraManage intra;
    // Declared after the three fakes it points to: members are built in order and destroyed in
    // reverse, so the fakes exist for the kernel's whole life.
    CCameraKernelMan kernel{&cameras, &alarms, &intra};
    FakeCameraTypes types;
    FakeHotKeys hotKeys;
    ICameraKernelMan* GetCameraKernelMan() override { return &kernel; }
    ICameraTypeMan* GetCameraTypeMan() override { return &types; }
    IHotKeyMan* GetHotKeyMan() override { return &hotKeys; }
};

class TextEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        textfake::SetLangID(1033);
        locator_ = std::make_unique<TextLocator>();
        InstallInitializeMan(locator_.get());
    }
    void TearDown() override {
        // Uninstalled before it is destroyed, so the application is not left with a pointer to a
        // dead locator.
        InstallInitializeMan(nullptr);
        locator_.reset();
    }

private:
    std::unique_ptr<TextLocator> locator_;
};
// The variable exists to make the registration run during static initialization, before the tests
// start. GoogleTest takes ownership of the environment, so nothing here deletes it.
const auto* const kTextEnvironment = ::testing::AddGlobalTestEnvironment(new TextEnvironment);

}  // namespace
