// The camera list: the local servers' cameras by local group and name, then the rest of the server
// tree depth first; the local groups by name; and the events of group and camera changes.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include "app/model/servers/CameraKernelListMan.h"
#include "app/model/servers/ConfigerGroupMan.h"
#include "app/model/servers/LocalServerMan.h"
#include "app/model/servers/tests/ServersFixture.h"

namespace servers_test {
namespace {

struct ListEvents : ILocalGroupAppendSink,
                    ILocalGroupRemoveSink,
                    ILocalGroupRenameSink,
                    ILocalCameraReparentSink {
    EventLog log;
    void OnLocalGroupAppend(uint32_t g) override { log.Add("Append", g); }
    void OnLocalGroupRemove(uint32_t g) override { log.Add("Remove", g); }
    void OnLocalGroupRename(uint32_t g) override { log.Add("Rename", g); }
    void OnLocalCameraReparent(uint32_t c) override { log.Add("Reparent", c); }
};

class CameraListTest : public ServersTest {
protected:
    void SetUp() override {
        ServersTest::SetUp();
        local = std::make_unique<CLocalServerMan>(serverKernel.get());
    }
    void TearDown() override {
        if (list) {
            list->Unregister<ILocalGroupAppendSink>(&events);
            list->Unregister<ILocalGroupRemoveSink>(&events);
            list->Unregister<ILocalGroupRenameSink>(&events);
            list->Unregister<ILocalCameraReparentSink>(&events);
        }
        list.reset();
        groupMan.reset();
        local.reset();
        ServersTest::TearDown();
    }
    // The local groups of the settings document, then the list over them.
    void Open(const char* xml = "<localgroups/>") {
        document.Parse(xml);
        groupMan = std::make_unique<CConfigerGroupMan>(store_.get(), &document);
        document.Clear();
        groupMan->Load();
        list = std::make_unique<CCameraKernelListMan>(serverKernel.get(), groupKernel.get(),
                                                      cameraKernel.get(), local.get(), groupMan.get());
        list->Register<ILocalGroupAppendSink>(&events);
        list->Register<ILocalGroupRemoveSink>(&events);
        list->Register<ILocalGroupRenameSink>(&events);
        list->Register<ILocalCameraReparentSink>(&events);
    }
    uint32_t LocalServer(int id) {
        LocalServerInfo info;
        info.id = id;
        info.name = L"Device";
        info.address = L"127.0.0.2";
        info.port = 9000 + id;
        return local->LoginLocalServer(info);
    }
    std::vector<uint32_t> Forwards() {
        std::vector<uint32_t> keys;
        for (uint32_t c = list->GetFirstItem(); c != 0 && keys.size() < 50; c = list->GetNextItem(c))
            keys.push_back(c);
        return keys;
    }
    std::vector<uint32_t> Backwards() {
        std::vector<uint32_t> keys;
        for (uint32_t c = list->GetLastItem(); c != 0 && keys.size() < 50; c = list->GetPrevItem(c))
            keys.insert(keys.begin(), c);
        return keys;
    }
    std::vector<uint32_t> Groups() {
        std::vector<uint32_t> ids;
        for (uint32_t g = list->GetFirstLocalGroup(); g != 0 && ids.size() < 20;
             g = list->GetNextLocalGroup(g))
            ids.push_back(g);
        return ids;
    }
    std::vector<uint32_t> GroupCameras(uint32_t group) {
        std::vector<uint32_t> keys;
        for (uint32_t c = list->GetFirstLocalGroupCamera(group); c != 0 && keys.size() < 20;
             c = list->GetNextLocalGroupCamera(c))
            keys.push_back(c);
        return keys;
    }
    void Rename(uint32_t camera, const wchar_t* name) {
        cameras.cameras[camera].name = name;
        cameras.RaiseAll([camera](auto* s) { s->OnCameraRename(camera); });
    }

    TiXmlDocument document;
    std::unique_ptr<CLocalServerMan> local;
    std::unique_ptr<CConfigerGroupMan> groupMan;
    std::unique_ptr<CCameraKernelListMan> list;
    ListEvents events;
};

TEST_F(CameraListTest, EmptyWithoutServersAndGroups) {
    Open();
    EXPECT_EQ(list->GetFirstItem(), 0u);
    EXPECT_EQ(list->GetLastItem(), 0u);
    EXPECT_EQ(list->GetItemAt(0), 0u);
    EXPECT_EQ(list->GetItemCount(), 0u);
    EXPECT_EQ(list->GetFirstLocalGroup(), 0u);
    EXPECT_EQ(list->GetLastLocalGroup(), 0u);
    EXPECT_EQ(list->GetNextItem(0), 0u);
    EXPECT_EQ(list->GetFirstLocalGroupCamera(0), 0u);
    EXPECT_EQ(list->GetLocalGroupName(1), L"");
}

// Exact code-unit order: upper case before lower case; equal names by id; no name shows as "Group".
TEST_F(CameraListTest, GroupsInNameOrderThenId) {
    Open(
        "<localgroups><localgroup id=\"1\" name=\"b\"/><localgroup id=\"2\" name=\"A\"/>"
        "<localgroup id=\"3\" name=\"a\"/><localgroup id=\"4\" name=\"\"/><localgroup id=\"5\" name=\"b\"/>"
        "</localgroups>");
    EXPECT_EQ(Groups(), (std::vector<uint32_t>{2, 4, 3, 1, 5}));
    EXPECT_EQ(list->GetLastLocalGroup(), 5u);
    EXPECT_EQ(list->GetPreviousLocalGroup(4), 2u);
    EXPECT_EQ(list->GetPreviousLocalGroup(2), 0u);
    EXPECT_EQ(list->GetNextLocalGroup(9), 0u);
    EXPECT_EQ(list->GetLocalGroupName(4), L"Group");
    EXPECT_EQ(list->GetLocalGroupUpperName(3), L"A");
    EXPECT_EQ(list->GetLocalGroupUpperName(9), L"");

    // A new group takes its place by name, and its rename moves it.
    const int zed = groupMan->AppendGroup(L"zed");
    EXPECT_EQ(Groups().back(), static_cast<uint32_t>(zed));
    groupMan->RenameGroup(zed, L"0");
    EXPECT_EQ(Groups().front(), static_cast<uint32_t>(zed));
    groupMan->RemoveGroup(zed);
    EXPECT_EQ(Groups(), (std::vector<uint32_t>{2, 4, 3, 1, 5}));
    EXPECT_EQ(events.log.lines, (std::vector<std::string>{"Append:6", "Rename:6", "Remove:6"}));
}

// Two local servers' cameras first (grouped by group name, then ungrouped, each by name and key), then
// the other servers depth first: child servers, groups with their subgroups, the server's own cameras.
// A non-local server below a local one is not listed, from the ends or by stepping.
TEST_F(CameraListTest, LocalStretchThenTheTreeBothWays) {
    Open(
        "<localgroups><localgroup id=\"1\" name=\"Yard\"/><localgroup id=\"2\" "
        "name=\"Hall\"/></localgroups>");
    groupMan->SetCameraGroup(101, 1);
    groupMan->SetCameraGroup(102, 2);
    groupMan->SetCameraGroup(103, 2);
    const uint32_t first = LocalServer(1);
    const uint32_t second = LocalServer(2);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    cameras.Add(10, Camera(101, first, L"Gate"));    // Yard
    cameras.Add(11, Camera(102, first, L"Stairs"));  // Hall
    cameras.Add(12, Camera(103, second, L"Door"));   // Hall
    cameras.Add(13, Camera(104, first, L"Roof"));
    cameras.Add(14, Camera(105, second, L"Attic"));
    cameras.Add(15, Camera(106, first, L"Attic"));
    servers.Add(50, {first, 1, 0, 0});  // a non-local server below a local one
    cameras.Add(16, Camera(107, 50, L"Hidden"));

    servers.Add(60, {0, 1, 0, 0});
    servers.Add(61, {60, 1, 0, 0});
    groups.Add(70, {60, 0, L"G"});
    groups.Add(71, {60, 70, L"Sub"});
    cameras.Add(20, Camera(1, 60, L"own"));
    cameras.Add(21, Camera(2, 60, L"in group", 70));
    cameras.Add(22, Camera(3, 60, L"in sub", 71));
    cameras.Add(23, Camera(4, 61, L"child"));
    cameras.Add(24, Camera(5, 60, L"own too"));
    servers.Add(62, {0, 1, 0, 0});  // no cameras at all

    const std::vector<uint32_t> order{12, 11, 10, 14, 15, 13, 23, 22, 21, 20, 24};
    EXPECT_EQ(Forwards(), order);
    EXPECT_EQ(Backwards(), order);
    EXPECT_EQ(list->GetNextItem(13), 23u);
    EXPECT_EQ(list->GetPrevItem(23), 13u);
    for (uint32_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(list->GetItemAt(i), order[i]) << i;
    EXPECT_EQ(list->GetItemAt(static_cast<uint32_t>(order.size())), 0u);
    EXPECT_EQ(list->GetNextItem(16), 0u);
    EXPECT_EQ(list->GetPrevItem(16), 0u);
    EXPECT_EQ(list->GetItemCount(), 12u);

    EXPECT_EQ(GroupCameras(2), (std::vector<uint32_t>{12, 11}));
    EXPECT_EQ(GroupCameras(0), (std::vector<uint32_t>{14, 15, 13}));
    EXPECT_EQ(list->GetLastLocalGroupCamera(0), 13u);
    EXPECT_EQ(list->GetPreviousLocalGroupCamera(10), 0u);  // the group's only camera
    EXPECT_EQ(list->GetCameraLocalGroup(11), 2u);
    EXPECT_EQ(list->GetCameraLocalGroup(20), 0u);  // not listed

    // Without local cameras the list is the tree alone.
    for (uint32_t c : {10, 11, 12, 13, 14, 15, 16})
        cameras.Remove(c);
    EXPECT_EQ(Forwards(), (std::vector<uint32_t>{23, 22, 21, 20, 24}));
    EXPECT_EQ(Backwards(), (std::vector<uint32_t>{23, 22, 21, 20, 24}));
}

TEST_F(CameraListTest, GroupAndCameraChangesResortWithTheirEvents) {
    Open("<localgroups><localgroup id=\"1\" name=\"A\"/><localgroup id=\"2\" name=\"B\"/></localgroups>");
    groupMan->SetCameraGroup(7, 2);
    const uint32_t first = LocalServer(1);
    const uint32_t second = LocalServer(2);
    cameras.Add(10, Camera(7, first, L"twin"));
    cameras.Add(11, Camera(7, second, L"twin"));
    cameras.Add(12, Camera(8, first, L"solo"));
    groupMan->SetCameraGroup(8, 1);
    EXPECT_EQ(events.log.lines, (std::vector<std::string>{"Reparent:12"}));
    EXPECT_EQ(Forwards(), (std::vector<uint32_t>{12, 10, 11}));

    // A rename of group B to "0" puts it and both its cameras first, then raises once.
    events.log.lines.clear();
    groupMan->RenameGroup(2, L"0");
    EXPECT_EQ(events.log.lines, (std::vector<std::string>{"Rename:2"}));
    EXPECT_EQ(Forwards(), (std::vector<uint32_t>{10, 11, 12}));
    EXPECT_EQ(Groups(), (std::vector<uint32_t>{2, 1}));

    // Both twins move with their ID, each reported by its key.
    events.log.lines.clear();
    groupMan->SetCameraGroup(7, 1);
    EXPECT_EQ(events.log.lines, (std::vector<std::string>{"Reparent:10", "Reparent:11"}));
    EXPECT_EQ(GroupCameras(1), (std::vector<uint32_t>{12, 10, 11}));

    // Removing one twin keeps the other in its ID's moves.
    cameras.Remove(10);
    events.log.lines.clear();
    groupMan->SetCameraGroup(7, 0);
    EXPECT_EQ(events.log.lines, (std::vector<std::string>{"Reparent:11"}));
    EXPECT_EQ(GroupCameras(0), (std::vector<uint32_t>{11}));

    // A removal the kernel does not agree with changes nothing; a camera rename re-sorts.
    list->OnCameraRemoveEx(12);
    EXPECT_EQ(list->GetCameraLocalGroup(12), 1u);
    Rename(11, L"a");
    Rename(12, L"zz");
    EXPECT_EQ(Forwards(), (std::vector<uint32_t>{12, 11}));
    cameras.Add(13, Camera(9, first, L"b"));
    EXPECT_EQ(GroupCameras(0), (std::vector<uint32_t>{11, 13}));

    // A removed group's cameras are reported ungrouped first; then the group goes.
    events.log.lines.clear();
    groupMan->RemoveGroup(1);
    EXPECT_EQ(events.log.lines, (std::vector<std::string>{"Reparent:12", "Remove:1"}));
    EXPECT_EQ(GroupCameras(0), (std::vector<uint32_t>{11, 13, 12}));
    EXPECT_EQ(Groups(), (std::vector<uint32_t>{2}));
}

}  // namespace
}  // namespace servers_test
