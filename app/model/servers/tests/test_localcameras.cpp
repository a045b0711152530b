// The local recordings' cameras: the library's events re-raised, the list in name order.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/model/servers/CameraLocalMan.h"
#include "app/model/servers/tests/ServersFixture.h"

namespace servers_test {
namespace {

// The library's camera manage: cameras with names, and the one sink it reports to.
struct FakeLocalCameras : PBLocalMan::IPBLocalCameraManage {
    std::map<uint32_t, std::wstring> names;
    PBLocalMan::IPBLocalCameraManageSink* sink = nullptr;
    bool Register(PBLocalMan::IPBLocalCameraManageSink* s) override {
        // There is room for a single sink, so a second registration would take the place of the
        // first.
        sink = s;
        return true;
    }
    bool Unregister(PBLocalMan::IPBLocalCameraManageSink* s) override {
        const bool was = sink == s;
        sink = nullptr;
        return was;
    }
    int GetCameraCount() override { return static_cast<int>(names.size()); }
    bool HasCamera(uint32_t camera) override { return names.count(camera) != 0; }
    // The walks report no cameras, so the manager can learn of them only through append events.
    uint32_t GetFirstCamera() override { return 0; }
    uint32_t GetNextCamera(uint32_t) override { return 0; }
    uint32_t GetPrevCamera(uint32_t) override { return 0; }
    // Null for a camera the library lacks; otherwise the pointer is good only until that name is
    // changed or erased.
    const wchar_t* GetCameraName(uint32_t camera) override {
        auto it = names.find(camera);
        return it != names.end() ? it->second.c_str() : nullptr;
    }
    void Add(uint32_t camera, const wchar_t* name) {
        // The name goes in before the event, because the manager ignores an append for a camera
        // the library does not have.
        names[camera] = name;
        sink->OnLocalCameraAppend(camera);
    }
};

struct LocalEvents : ICameraLocalAppendExSink,
                     ICameraLocalAppendSink,
                     ICameraLocalPreRemoveSink,
                     ICameraLocalRemoveSink,
                     ICameraLocalRenameSink {
    // One log for all five sinks shows their order too, such as AppendEx before Append.
    EventLog log;
    void OnCameraLocalAppendEx(uint32_t c) override { log.Add("AppendEx", c); }
    void OnCameraLocalAppend(uint32_t c) override { log.Add("Append", c); }
    void OnCameraLocalPreRemove(uint32_t c) override { log.Add("PreRemove", c); }
    void OnCameraLocalRemove(uint32_t c) override { log.Add("Remove", c); }
    void OnCameraLocalRename(uint32_t c) override { log.Add("Rename", c); }
};

class LocalCamerasTest : public ::testing::Test {
protected:
    void SetUp() override {
        man = std::make_unique<CCameraLocalMan>(&library);
        man->Register<ICameraLocalAppendExSink>(&events);
        man->Register<ICameraLocalAppendSink>(&events);
        man->Register<ICameraLocalPreRemoveSink>(&events);
        man->Register<ICameraLocalRemoveSink>(&events);
        man->Register<ICameraLocalRenameSink>(&events);
    }
    std::vector<uint32_t> Forwards() {
        std::vector<uint32_t> keys;
        // The limit of 20 keeps a damaged order that loops from hanging the test.
        for (uint32_t c = man->GetFirstLocalCamera(); c != 0 && keys.size() < 20;
             c = man->GetNextLocalCamera(c))
            keys.push_back(c);
        return keys;
    }
    // Walks from the last camera and puts each key in front, so the result is in forward order and
    // compares directly with Forwards.
    std::vector<uint32_t> Backwards() {
        std::vector<uint32_t> keys;
        for (uint32_t c = man->GetLastLocalCamera(); c != 0 && keys.size() < 20;
             c = man->GetPreviousLocalCamera(c))
            keys.insert(keys.begin(), c);
        return keys;
    }
    FakeLocalCameras library;
    LocalEvents events;
    // Declared last and so destroyed first, while the library and the listener it was given still
    // exist.
    std::unique_ptr<CCameraLocalMan> man;
};

TEST_F(LocalCamerasTest, NameOrderWithKeysForEqualNamesAndNoNameFirst) {
    library.Add(4, L"Door");
    library.Add(2, L"door");
    library.Add(9, L"Alley");
    library.Add(3, L"Door");
    library.names[8] = L"";
    library.sink->OnLocalCameraAppend(8);
    // The empty name of 8 comes first, then Alley. The two cameras named Door go by key, 3 before
    // 4, and door follows although its key 2 is the lowest, so letter case counts before the key.
    EXPECT_EQ(Forwards(), (std::vector<uint32_t>{8, 9, 3, 4, 2}));
    EXPECT_EQ(Backwards(), Forwards());
    EXPECT_EQ(events.log.lines[0], "AppendEx:4");
    EXPECT_EQ(events.log.lines[1], "Append:4");
    EXPECT_EQ(man->GetLocalCameraCount(), 5u);
    // Gives the key back even though camera 7 is not listed, unlike the walk on the next line.
    EXPECT_EQ(man->GetLocalCameraID(7), 7u);
    EXPECT_EQ(man->GetNextLocalCamera(7), 0u);  // not listed
    EXPECT_EQ(man->GetLocalCameraName(0), L"");

    // An append of a camera the library does not have is ignored.
    events.log.lines.clear();
    library.sink->OnLocalCameraAppend(30);
    library.sink->OnLocalCameraAppend(0);
    EXPECT_TRUE(events.log.lines.empty());
    EXPECT_EQ(Forwards().size(), 5u);
}

TEST_F(LocalCamerasTest, RemoveOnlyWhenGoneAndRenameMovesTheCamera) {
    library.Add(1, L"Beta");
    library.Add(2, L"Zeta");
    library.Add(3, L"Gamma");
    events.log.lines.clear();

    library.sink->OnLocalCameraPreRemove(1);
    library.sink->OnLocalCameraRemove(1);  // still in the library: nothing
    EXPECT_EQ(events.log.lines, (std::vector<std::string>{"PreRemove:1"}));
    EXPECT_TRUE(man->IsLocalCameraValid(1));
    // CheckLocalCamera gives the key back while the library has the camera and 0 once it is gone.
    EXPECT_EQ(man->CheckLocalCamera(1), 1u);
    library.names.erase(1);
    library.sink->OnLocalCameraRemove(1);
    EXPECT_EQ(events.log.lines.back(), "Remove:1");
    EXPECT_EQ(man->CheckLocalCamera(1), 0u);
    EXPECT_EQ(Forwards(), (std::vector<uint32_t>{3, 2}));

    // The library's name is given at once; the place changes with the rename event.
    library.names[2] = L"Alpha";
    EXPECT_EQ(man->GetLocalCameraName(2), L"Alpha");
    EXPECT_EQ(Forwards(), (std::vector<uint32_t>{3, 2}));
    library.sink->OnLocalCameraRename(2);
    EXPECT_EQ(events.log.lines.back(), "Rename:2");
    // Alpha now sorts before Gamma. Walking both ways shows that the two directions agree on the
    // new place.
    EXPECT_EQ(Forwards(), (std::vector<uint32_t>{2, 3}));
    EXPECT_EQ(Backwards(), (std::vector<uint32_t>{2, 3}));
}

}  // namespace
}  // namespace servers_test
