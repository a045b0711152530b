// The camera kernel: events filtered against the tree and re-raised in order, the upper-case
// name cache, sibling walks, lists and the alarm-log relay.
#include <gtest/gtest.h>

#include "app/model/servers/tests/ServersFixture.h"

namespace servers_test {
namespace {

// One object takes all eight events into a single log, which makes the order between different
// sinks visible.
struct KernelListener : ICameraAppendExSink,
                        ICameraAppendSink,
                        ICameraPreRemoveSink,
                        ICameraRemoveExSink,
                        ICameraRemoveSink,
                        ICameraRenameExSink,
                        ICameraRenameSink,
                        ICameraLogEventSink {
    EventLog log;
    void OnCameraAppendEx(uint32_t c) override { log.Add("AppendEx", c); }
    void OnCameraAppend(uint32_t c) override { log.Add("Append", c); }
    void OnCameraPreRemove(uint32_t c) override { log.Add("PreRemove", c); }
    void OnCameraRemoveEx(uint32_t c) override { log.Add("RemoveEx", c); }
    void OnCameraRemove(uint32_t c) override { log.Add("Remove", c); }
    void OnCameraRenameEx(uint32_t c) override { log.Add("RenameEx", c); }
    void OnCameraRename(uint32_t c) override { log.Add("Rename", c); }
    void OnCameraLogEvent(uint32_t c, uint32_t type, uint32_t bits) override {
        // Packs type and bits into the name, so type 1 with bits 1 for camera 7 reads "Log1/1:7".
        // The temporary string lives until Add has copied it.
        log.Add(("Log" + std::to_string(type) + "/" + std::to_string(bits)).c_str(), c);
    }
};

class CameraKernelTest : public ServersTest {
protected:
    // The base builds the kernel, so it must run before the registrations. Server 1 is the parent
    // of the cameras the tests add.
    void SetUp() override {
        ServersTest::SetUp();
        servers.Add(1, {0, 2, 5, 0});
        CCameraKernelMan& k = *cameraKernel;
        k.Register<ICameraAppendExSink>(&listener);
        k.Register<ICameraAppendSink>(&listener);
        k.Register<ICameraPreRemoveSink>(&listener);
        k.Register<ICameraRemoveExSink>(&listener);
        k.Register<ICameraRemoveSink>(&listener);
        k.Register<ICameraRenameExSink>(&listener);
        k.Register<ICameraRenameSink>(&listener);
        k.Register<ICameraLogEventSink>(&listener);
    }
    // Not unregistered: the base's TearDown destroys the kernel while this member still exists.
    KernelListener listener;
};

TEST_F(CameraKernelTest, AppendAndRemoveComeInOrderOnlyWhenTheTreeAgrees) {
    // 7 is the camera's key in the tree and 3 its ID on server 1; events carry the key.
    cameras.Add(7, Camera(3, 1, L"Cam-1"));
    EXPECT_EQ(listener.log.lines, (std::vector<std::string>{"AppendEx:7", "Append:7"}));
    listener.log.lines.clear();

    // Still in the tree: a removal event is not believed.
    cameras.RaiseAll([](auto* s) { s->OnCameraRemove(7); });
    EXPECT_TRUE(listener.log.lines.empty());

    cameras.Remove(7);
    // PreRemove comes first, and the Ex event precedes the plain one, as it does for append and
    // rename.
    EXPECT_EQ(listener.log.lines, (std::vector<std::string>{"PreRemove:7", "RemoveEx:7", "Remove:7"}));

    // Key 0 and unknown cameras raise nothing.
    listener.log.lines.clear();
    cameras.RaiseAll([](auto* s) {
        s->OnCameraAppend(0);
        s->OnCameraAppend(99);
        s->OnCameraRename(99);
    });
    EXPECT_TRUE(listener.log.lines.empty());
}

TEST_F(CameraKernelTest, UpperCaseNameIsCachedUntilRename) {
    std::wstring name;
    // This early miss must not leave an empty name in the cache, or the lookup after the append
    // would return it.
    EXPECT_EQ(cameraKernel->GetCameraNameEx(name, 7), L"");  // not in the tree yet
    cameras.Add(7, Camera(3, 1, L"Cam-1"));
    EXPECT_EQ(cameraKernel->GetCameraNameEx(name, 7), L"CAM-1");
    // Edits the tree without an event, so the next lookup can show that the cached name is used.
    cameras.cameras[7].name = L"door";
    EXPECT_EQ(cameraKernel->GetCameraNameEx(name, 7), L"CAM-1");
    listener.log.lines.clear();
    cameras.RaiseAll([](auto* s) { s->OnCameraRename(7); });
    EXPECT_EQ(listener.log.lines, (std::vector<std::string>{"RenameEx:7", "Rename:7"}));
    EXPECT_EQ(cameraKernel->GetCameraNameEx(name, 7), L"DOOR");
    // The plain name comes from the tree with its case kept.
    EXPECT_EQ(cameraKernel->GetCameraName(name, 7), L"door");
}

TEST_F(CameraKernelTest, SiblingWalksListsAndQuality) {
    for (uint32_t k : {5u, 6u, 8u})
        cameras.Add(k, Camera(k, 1));
    // The walk ends at the outermost sibling: 5 from 8, and 5 from itself. Key 0 gives 0.
    EXPECT_EQ(cameraKernel->GetFirstSibCamera(8), 5u);
    EXPECT_EQ(cameraKernel->GetFirstSibCamera(5), 5u);
    EXPECT_EQ(cameraKernel->GetLastSibCamera(5), 8u);
    EXPECT_EQ(cameraKernel->GetFirstSibCamera(0), 0u);
    EXPECT_EQ(serverKernel->GetLastChildCameraFromServer(1), 8u);

    EXPECT_TRUE(cameraKernel->GetRESList(5).empty());
    cameras.resCodes = {0x101, 0x2, 0xFF03};
    // The low byte of each code is what remains: 0x101 gives 1, 0x2 gives 2 and 0xFF03 gives 3.
    EXPECT_EQ(cameraKernel->GetRESList(5), (CameraResList{1, 2, 3}));
    EXPECT_EQ(cameraKernel->GetQuality(5), CameraQualityInfo{});
}

TEST_F(CameraKernelTest, TheModelChannelIsTheTypeReportsSubType) {
    FakeCamera camera = Camera(5, 1);
    camera.subType = 3;
    cameras.Add(5, camera);
    EXPECT_EQ(cameraKernel->GetCameraChannel(5), 3u);
    // No camera has key 6, so the answer is 0.
    EXPECT_EQ(cameraKernel->GetCameraChannel(6), 0u);
}

TEST_F(CameraKernelTest, AlarmLogItemsReachOnlyCamerasOfTheirServer) {
    // Server 2 exists but has no cameras, so its case below fails on the camera's owner and not on
    // an unknown server.
    servers.Add(2, {0, 2, 5, 0});
    cameras.Add(7, Camera(3, 1));
    listener.log.lines.clear();
    struct Case {
        // The first row is the one that is raised. Every other row changes one value of it: class
        // 2, bits 0, type 0, ID 0, server 2, or ID 4, which no camera has.
        uint32_t server, cls, id, type, bits;
        bool raised;
    } cases[] = {
        {1, 1, 3, 1, 0x01, true},  {1, 2, 3, 1, 0x01, false}, {1, 1, 3, 1, 0, false},
        {1, 1, 3, 0, 1, false},    {1, 1, 0, 1, 1, false},    {2, 1, 3, 1, 0x01, false},
        {1, 1, 4, 1, 0x01, false},
    };
    for (const Case& c : cases) {
        ServerMan::AlarmLogItem item;
        // The relay reads the item by word position: type in 2, bits in 3, class in 10 and camera
        // ID in 11.
        item.words[2] = c.type;
        item.words[3] = c.bits;
        item.words[10] = c.cls;
        item.words[11] = c.id;
        // Cleared per case, so the size below counts this item alone.
        listener.log.lines.clear();
        alarms.sinks.Each([&](auto* s) { s->OnAlarmLogItem(c.server, &item); });
        EXPECT_EQ(listener.log.lines.size(), c.raised ? 1u : 0u) << c.server << "/" << c.cls << "/" << c.bits;
    }
    // A null item must be ignored; getting through the call is the whole check.
    alarms.sinks.Each([](auto* s) { s->OnAlarmLogItem(1, nullptr); });
}

}  // namespace
}  // namespace servers_test
