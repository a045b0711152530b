// The local-group dialogs: the name dialog keeps an empty name open and takes spaces as they are;
// the group choice lists the top level and the local groups and answers 0 for the top level.
#include "app/dialogs/media/DlgName.h"
#include "app/dialogs/media/DlgSelGroup.h"
#include "app/dialogs/media/tests/MediaFixture.h"

namespace mediatest {
namespace {

class GroupDialogs : public MediaTest {};

TEST_F(GroupDialogs, AnEmptyNameKeepsTheDialogOpenAndSpacesAreTakenAsTheyAre) {
    CDlgName dialog(nullptr);
    dialog.m_title = L"New group";
    dialog.m_label = L"Name";
    dialog.m_name = L"Old";
    ASSERT_TRUE(dialog.Create(CDlgName::kTemplate, nullptr));
    dialog.SetDlgItemText(2589, L"");
    dialog.OnOK();
    EXPECT_TRUE(::IsWindow(dialog.GetSafeHwnd()));
    EXPECT_EQ(dialog.m_name, L"Old");
    dialog.SetDlgItemText(2589, L"   ");
    dialog.OnOK();
    EXPECT_EQ(dialog.m_name, L"   ");
    dialog.DestroyWindow();
}

TEST_F(GroupDialogs, TheTopLevelAnswersZeroAndEachLocalGroupItsId) {
    locator.localGroups.groups = {{4, L"Hall"}, {9, L"Yard"}};
    CDlgSelGroup dialog(nullptr);
    ASSERT_TRUE(dialog.Create(CDlgSelGroup::kTemplate, nullptr));
    EXPECT_EQ(ListTree(dialog.m_tree),
              (std::vector<std::string>{"tree 0 root 14 ", "tree 1 localgroup 21 Hall",
                                        "tree 1 localgroup 21 Yard"}));
    const HTREEITEM root = dialog.m_tree.GetRootItem();
    dialog.m_tree.SelectItem(dialog.m_tree.GetNextSiblingItem(dialog.m_tree.GetChildItem(root)));
    dialog.OnOK();
    EXPECT_EQ(dialog.m_group, 9u);
    dialog.m_tree.SelectItem(root);
    dialog.OnOK();
    EXPECT_EQ(dialog.m_group, 0u);
    dialog.DestroyWindow();
}

}  // namespace
}  // namespace mediatest
