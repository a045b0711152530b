// The group kernel: walks, cameras anywhere below a group or server, the upper-case name cache and
// the group events filtered against the tree.
#include <gtest/gtest.h>

#include "app/model/servers/tests/ServersFixture.h"

namespace servers_test {
namespace {

struct GroupListener : IGroupRemoveSink, IGroupPreRemoveSink, IGroupRenameSink {
    EventLog log;
    void OnGroupRemove(uint32_t g) override { log.Add("Remove", g); }
    void OnGroupPreRemove(uint32_t g) override { log.Add("PreRemove", g); }
    void OnGroupRename(uint32_t g) override { log.Add("Rename", g); }
};

class GroupKernelTest : public ServersTest {
protected:
    void SetUp() override {
        ServersTest::SetUp();
        servers.Add(1, {0, 2, 5, 0});
        servers.Add(2, {1, 2, 5, 0});  // below server 1
        // Server 1: groups 10, 11 (11 holds 12, which holds 13); a camera only in group 13.
        groups.Add(10, {1, 0, L"lobby"});
        groups.Add(11, {1, 0, L"Yard"});
        groups.Add(12, {1, 11, L"gate"});
        groups.Add(13, {1, 12, L"post"});
    }
};

TEST_F(GroupKernelTest, WalksAndCamerasBelow) {
    EXPECT_EQ(groupKernel->GetFirstSibGroup(10), 10u);
    EXPECT_EQ(groupKernel->GetFirstSibGroup(11), 10u);
    EXPECT_EQ(groupKernel->GetLastSibGroup(10), 11u);
    EXPECT_EQ(groupKernel->GetFirstSibGroup(0), 0u);
    EXPECT_EQ(serverKernel->GetLastChildGroupFromServer(1), 11u);
    EXPECT_FALSE(groupKernel->GroupHasCameras(11));
    EXPECT_FALSE(serverKernel->HasCameras(1));

    cameras.Add(7, Camera(3, 1, L"deep", 13));
    EXPECT_TRUE(groupKernel->GroupHasCameras(11));
    EXPECT_FALSE(groupKernel->GroupHasCameras(10));
    EXPECT_TRUE(serverKernel->HasCameras(1));
    EXPECT_FALSE(serverKernel->HasCameras(2));
    cameras.Add(8, Camera(4, 2));
    EXPECT_TRUE(serverKernel->HasCameras(2));
    EXPECT_EQ(groupKernel->GetLastChildCameraFromGroup(13), 7u);
}

TEST_F(GroupKernelTest, NamesAndEvents) {
    GroupListener listener;
    groupKernel->Register<IGroupRemoveSink>(&listener);
    groupKernel->Register<IGroupPreRemoveSink>(&listener);
    groupKernel->Register<IGroupRenameSink>(&listener);
    EXPECT_EQ(groupKernel->GetGroupNameEx(11), L"YARD");
    groups.groups[11].name = L"garden";
    EXPECT_EQ(groupKernel->GetGroupNameEx(11), L"YARD");
    groups.RaiseAll([](auto* s) { s->OnGroupRename(11); });
    EXPECT_EQ(groupKernel->GetGroupNameEx(11), L"GARDEN");

    // A removal the tree has not done yet, and a pre-removal of a group already gone, say nothing.
    groups.RaiseAll([](auto* s) {
        s->OnGroupRemove(10);
        s->OnGroupPreRemove(99);
        s->OnGroupRename(0);
    });
    EXPECT_EQ(listener.log.lines, (std::vector<std::string>{"Rename:11"}));
    groups.groups.erase(10);
    groups.RaiseAll([](auto* s) { s->OnGroupRemove(10); });
    EXPECT_EQ(listener.log.lines.back(), "Remove:10");
    groupKernel->Unregister<IGroupRenameSink>(&listener);
    groupKernel->Unregister<IGroupPreRemoveSink>(&listener);
    groupKernel->Unregister<IGroupRemoveSink>(&listener);
}

}  // namespace
}  // namespace servers_test
