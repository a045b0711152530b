// The information trees: the item model, and items shown and hidden in a column tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dialogs/media/CameraInfoHelper.h"
#include "app/dialogs/media/ServerInfoHelper.h"
#include "app/dialogs/testing/TreeListing.h"
#include "app/skin/ui/tests/skinui_test.h"
#include "base/TextConv.h"

namespace {

class InfoTree : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &parent, 2720));
        info.InitColumns(L"Key", L"Value");
    }
    // "depth name=value" per node in display order.
    std::vector<std::string> Listing() { return ListColumnTree(tree); }
    // The children of the parent (0: the top level) in model order.
    static std::vector<uint32_t> Children(CInfoHelper& model, uint32_t parent, uint32_t first) {
        std::vector<uint32_t> ids;
        for (uint32_t id = first; id != 0 && ids.size() < 1000; id = model.GetItem(id).nextSibling) {
            EXPECT_EQ(model.GetItem(id).parent, parent);
            ids.push_back(id);
        }
        return ids;
    }
    // A group 0x100 with members 0x101..0x103, and a second group 0x200.
    void AddGroups() {
        ASSERT_TRUE(info.AddItem(0, 0x100));
        ASSERT_TRUE(info.AddItem(0x100, 0x101));
        ASSERT_TRUE(info.AddItem(0x100, 0x102));
        ASSERT_TRUE(info.AddItem(0x100, 0x103));
        ASSERT_TRUE(info.AddItem(0, 0x200));
    }

    skinuitest::RecordingParent parent{400, 300};
    CColumnTreeCtrl tree;
    CInfoHelper info{&tree};
};

TEST_F(InfoTree, AddItemLinksSiblingsAndChildren) {
    AddGroups();
    const InfoItem group = info.GetItem(0x100);
    EXPECT_EQ(group.firstChild, 0x101u);
    EXPECT_EQ(group.lastChild, 0x103u);
    EXPECT_EQ(group.nextSibling, 0x200u);
    const InfoItem middle = info.GetItem(0x102);
    EXPECT_EQ(middle.parent, 0x100u);
    EXPECT_EQ(middle.prevSibling, 0x101u);
    EXPECT_EQ(middle.nextSibling, 0x103u);
    EXPECT_EQ(info.GetLastChild(0), 0x200u);
    EXPECT_EQ(info.GetItem(0x999).id, 0u);  // no item: an empty record
}

TEST_F(InfoTree, RefusedAddItemsLeaveTheModelIntact) {
    AddGroups();
    const std::vector<uint32_t> ids = {0x100, 0x101, 0x102, 0x103, 0x200};
    std::vector<InfoItem> before;
    for (uint32_t id : ids) {
        before.push_back(info.GetItem(id));
    }
    // A duplicate under its own child would otherwise link a cycle.
    const struct {
        uint32_t parent, id;
    } refused[] = {{0x103, 0x100}, {0, 0x101}, {0x200, 0x102}, {0x100, 0}, {0x777, 0x300}};
    for (const auto& r : refused) {
        EXPECT_FALSE(info.AddItem(r.parent, r.id)) << std::hex << r.parent << " " << r.id;
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        const InfoItem now = info.GetItem(ids[i]);
        EXPECT_EQ(now.parent, before[i].parent);
        EXPECT_EQ(now.prevSibling, before[i].prevSibling);
        EXPECT_EQ(now.nextSibling, before[i].nextSibling);
        EXPECT_EQ(now.firstChild, before[i].firstChild);
        EXPECT_EQ(now.lastChild, before[i].lastChild);
    }
    EXPECT_EQ(info.GetLastChild(0), 0x200u);
    info.ShowItem(0x100, L"g", L"");
    info.ShowItem(0x101, L"a", L"1");
    info.HideItem(0x100);
    EXPECT_FALSE(info.IsItemShown(0x101));
    EXPECT_TRUE(Listing().empty());
}

TEST_F(InfoTree, ShowOrderDoesNotChangeAddOrder) {
    AddGroups();
    info.ShowItem(0x200, L"second", L"");
    info.ShowItem(0x100, L"group", L"");
    info.ShowItem(0x103, L"c", L"3");
    info.ShowItem(0x102, L"b", L"2");
    info.ShowItem(0x101, L"a", L"1");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"0 group=", "1 a=1", "1 b=2", "1 c=3", "0 second="}));
}

TEST_F(InfoTree, ChildShownBeforeItsParentStaysAtTheTopLevel) {
    AddGroups();
    info.ShowItem(0x102, L"b", L"2");
    info.ShowItem(0x100, L"group", L"");
    info.ShowItem(0x103, L"c", L"3");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"0 group=", "1 c=3", "0 b=2"}));
    // Hiding the group takes every member off, the one at the top level too.
    info.HideItem(0x100);
    EXPECT_TRUE(Listing().empty());
    for (uint32_t id : {0x100u, 0x102u, 0x103u}) {
        EXPECT_FALSE(info.IsItemShown(id)) << std::hex << id;
    }
    info.ShowItem(0x100, L"group", L"");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"0 group="}));
}

TEST_F(InfoTree, ValuesFollowOnlyShownItemsAndClearKeepsTheModel) {
    AddGroups();
    info.SetItemValue(0x200, L"lost");
    info.ShowItem(0x200, L"second", L"");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"0 second="}));
    info.SetItemValue(0x200, L"now");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"0 second=now"}));
    info.HideItem(0x101);  // not shown: nothing
    info.ShowItem(0x100, L"group", L"");
    info.ClearTree();
    EXPECT_TRUE(Listing().empty());
    EXPECT_FALSE(info.IsItemShown(0x100));
    EXPECT_FALSE(info.IsItemShown(0x200));
    info.ShowItem(0x100, L"group", L"x");
    EXPECT_EQ(Listing(), (std::vector<std::string>{"0 group=x"}));
    EXPECT_EQ(info.GetItem(0x100).lastChild, 0x103u);
}

TEST_F(InfoTree, CameraInfoStructure) {
    CColumnTreeCtrl cameraTree;
    ASSERT_TRUE(cameraTree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &parent, 2721));
    CCameraInfoHelper helper(&cameraTree);
    helper.Fill();
    CInfoHelper& model = helper.GetInfoHelper();
    EXPECT_EQ(Children(model, 0, 0x100),
              (std::vector<uint32_t>{0x100, 0x200, 0x300, 0x400, 0x800, 0x900, 0x901, 0xA00, 0xE00, 0x1200,
                                     0x3B00, 0x2F00, 0x4200, 0x4320, 0x1500, 0x2300, 0x2900}));
    EXPECT_EQ(Children(model, 0x1500, model.GetItem(0x1500).firstChild).size(), 70u);
    EXPECT_EQ(model.GetItem(0x4320).firstChild, 0x4321u);
    EXPECT_EQ(model.GetLastChild(0x4320), 0x4328u);
    EXPECT_EQ(model.GetLastChild(0x1500), 0x221Au);
    EXPECT_EQ(cameraTree.GetHeaderCtrl().GetItemCount(), 2);
    EXPECT_EQ(cameraTree.GetTreeCtrl().GetStyle() & 0x1007u, 0x1007u);
}

TEST_F(InfoTree, ServerInfoStructureAndOrder) {
    CColumnTreeCtrl serverTree;
    ASSERT_TRUE(serverTree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &parent, 2722));
    CServerInfoHelper helper(&serverTree);
    helper.Fill();
    CInfoHelper& model = helper.GetInfoHelper();
    EXPECT_EQ(Children(model, 0, 1),
              (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 21, 22, 23, 32, 5376, 8968}));
    EXPECT_EQ(Children(model, 32, 33), (std::vector<uint32_t>{33, 34, 35, 36, 37, 38, 39, 40}));
    const std::vector<uint32_t> device = Children(model, 5376, model.GetItem(5376).firstChild);
    ASSERT_EQ(device.size(), 52u);
    EXPECT_EQ(device.front(), 5392u);
    EXPECT_EQ(device[33], 6192u);
    EXPECT_EQ(device.back(), 8728u);
    EXPECT_EQ(Children(model, 8968, 8969), (std::vector<uint32_t>{8969, 8970, 8971, 8972, 8973}));
    EXPECT_EQ(serverTree.GetHeaderCtrl().GetItemCount(), 2);
    EXPECT_EQ(serverTree.GetTreeCtrl().GetCount(), 0u);

    model.ShowItem(23, L"Port", L"8000");
    model.ShowItem(21, L"User", L"admin");
    model.ShowItem(8968, L"Connection", L"");
    model.ShowItem(8970, L"Port", L"6001");
    model.ShowItem(8969, L"IP", L"10.0.0.5");
    CTreeCtrl& tree = serverTree.GetTreeCtrl();
    HTREEITEM first = tree.GetRootItem();
    EXPECT_EQ(serverTree.GetItemText(first, 0), L"User");
    EXPECT_EQ(serverTree.GetItemText(tree.GetNextSiblingItem(first), 0), L"Port");
    HTREEITEM connection = tree.GetNextSiblingItem(tree.GetNextSiblingItem(first));
    EXPECT_EQ(serverTree.GetItemText(tree.GetChildItem(connection), 1), L"10.0.0.5");
}

}  // namespace
