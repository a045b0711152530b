// Local groups in the settings document: the load keeps only valid ids in order, and every change
// reaches the document at once with its event.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include "app/model/servers/ConfigerGroupMan.h"
#include "app/model/settings/tests/SettingsFixture.h"

namespace servers_test {
namespace {

// Checks CConfigerGroupMan against a TinyXML document. The fixture parses a group list, builds a
// manager on it, empties the document and then loads, so whatever the document holds afterwards
// was written by the manager. One recorder is registered for four kinds of event and turns them
// into lines of a single vector, which lets a test compare their order across kinds. Tests then
// change groups and cameras and compare return values, printed document and recorded lines. The
// store test goes through CRegisterMan and an installed factory instead, and reads the groups back
// in a second store.
struct GroupEvents : IConfigerGroupAppendSink,
                     IConfigerGroupRemoveSink,
                     IConfigerGroupRenameSink,
                     IConfigerGroupCameraReparentSink {
    std::vector<std::string> lines;
    void OnConfigerGroupAppend(int g) override { lines.push_back("Append:" + std::to_string(g)); }
    void OnConfigerGroupRemove(int g) override { lines.push_back("Remove:" + std::to_string(g)); }
    void OnConfigerGroupRename(int g) override { lines.push_back("Rename:" + std::to_string(g)); }
    void OnConfigerGroupCameraReparent(int c) override { lines.push_back("Camera:" + std::to_string(c)); }
};

class LocalGroupsTest : public settings_test::SettingsTest {
protected:
    // Loads the groups as the store does: construct, clear the document, load.
    CConfigerGroupMan& Open(const char* xml) {
        document.Clear();
        document.Parse(xml);
        // The manager is built while the parsed text is still in the document, and loaded once it
        // has been emptied. The constructor must therefore take the groups in; a Load that looked
        // for them in the document would find nothing.
        man = std::make_unique<CConfigerGroupMan>(store_.get(), &document);
        document.Clear();
        man->Load();
        // Registered after Load, so the recorder holds events of later changes alone.
        man->Register<IConfigerGroupAppendSink>(&events);
        man->Register<IConfigerGroupRemoveSink>(&events);
        man->Register<IConfigerGroupRenameSink>(&events);
        man->Register<IConfigerGroupCameraReparentSink>(&events);
        return *man;
    }
    std::string Xml() const {
        TiXmlPrinter printer;
        // Stream printing leaves out indentation and line breaks, so the expected text can be
        // written as one run.
        printer.SetStreamPrinting();
        document.Accept(&printer);
        return printer.CStr();
    }
    std::vector<int> Groups() const {
        std::vector<int> ids;
        // Id 0 ends the walk. The limit of 20 stops a walk that runs in a circle from hanging the
        // test.
        for (int g = man->GetFirstGroupID(); g != 0 && ids.size() < 20; g = man->GetNextGroupID(g))
            ids.push_back(g);
        return ids;
    }
    TiXmlDocument document;
    std::unique_ptr<CConfigerGroupMan> man;
    GroupEvents events;
};

TEST_F(LocalGroupsTest, LoadKeepsValidIdsInOrderAndACameraInItsSmallestGroup) {
    Open(
        "<localgroups>"
        "<localgroup id=\"3\" name=\"Three\"><localcamera id=\"9\"/></localgroup>"
        "<localgroup id=\"01\"/><localgroup id=\"+1\"/><localgroup id=\"1 \"/><localgroup id=\"0\"/>"
        "<localgroup id=\"abc\"/><localgroup id=\"\"/><localgroup id=\"4294967296\"/><other/>"
        "<localgroup id=\"5\" name=\"Five\"><localcamera id=\"7\"/><localcamera id=\"2\"/></localgroup>"
        "<localgroup id=\"1\" name=\"One\"/>"
        "<localgroup id=\"2\" name=\"Two\"><localcamera id=\"07\"/><localcamera id=\"7\"/></localgroup>"
        "<localgroup id=\"3\" name=\"Again\"><localcamera id=\"8\"/></localgroup>"
        "</localgroups>");
    EXPECT_EQ(Groups(), (std::vector<int>{1, 2, 3, 5}));
    // Had "01", "+1" or "1 " counted as 1, that nameless element would have come before "One" and
    // taken its id. 4294967296 is 2^32, which would wrap to 0 in 32 bits.
    EXPECT_EQ(man->GetGroupName(3), L"Three");  // the first of two with one id
    // Group 5 lists camera 7 first in the text, yet group 2 gets it because its id is smaller.
    EXPECT_EQ(man->GetCameraGroup(7), 2);
    // Camera 8 is listed in the second group 3 alone, and a repeated group is dropped with its
    // cameras.
    EXPECT_FALSE(man->HasCamera(8));
    EXPECT_EQ(Xml(),
              "<localgroups><localgroup id=\"1\" name=\"One\" />"
              "<localgroup id=\"2\" name=\"Two\"><localcamera id=\"7\" /></localgroup>"
              "<localgroup id=\"3\" name=\"Three\"><localcamera id=\"9\" /></localgroup>"
              "<localgroup id=\"5\" name=\"Five\"><localcamera id=\"2\" /></localgroup></localgroups>");
    EXPECT_TRUE(events.lines.empty());
}

TEST_F(LocalGroupsTest, ChangesReachTheDocumentWithTheirEvents) {
    Open(
        "<localgroups><localgroup id=\"1\" name=\"A\"/>"
        "<localgroup id=\"3\" name=\"C\"><localcamera id=\"40\"/><localcamera id=\"7\"/></localgroup>"
        "</localgroups>");
    // Ids 1 and 3 are taken, so the new group fills the gap with 2 instead of taking 4.
    EXPECT_EQ(man->AppendGroup(L"Gr\u00fcn"), 2);  // a freed id is reused, the element goes last
    EXPECT_NE(Xml().find("<localgroup id=\"3\" name=\"C\"><localcamera id=\"7\" /><localcamera id=\"40\" />"
                         "</localgroup><localgroup id=\"2\" name=\"Gr\xc3\xbcn\" />"),
              std::string::npos);
    EXPECT_TRUE(man->RenameGroup(2, L"Gr\u00fcn"));  // the same name: nothing
    EXPECT_FALSE(man->RenameGroup(9, L"x"));
    EXPECT_TRUE(man->RenameGroup(1, L"B"));
    EXPECT_EQ(man->SetCameraGroup(5, 0), 0);   // in no group: nothing
    EXPECT_EQ(man->SetCameraGroup(7, 3), 3);   // already there: nothing
    // The 0 reports failure and camera 7 stays in group 3: removing that group below still raises
    // Camera:7.
    EXPECT_EQ(man->SetCameraGroup(7, 9), 0);   // unknown group
    EXPECT_EQ(man->SetCameraGroup(40, 1), 1);  // moves, last child of its new group
    EXPECT_NE(Xml().find("<localgroup id=\"1\" name=\"B\"><localcamera id=\"40\" /></localgroup>"),
              std::string::npos);
    EXPECT_EQ(man->SetCameraGroup(5, 2), 2);
    // Group 0 takes the camera out of its group, so here 0 is the success result.
    EXPECT_EQ(man->SetCameraGroup(5, 0), 0);
    // The && makes the move happen before the removal. Group 3 then holds 7 and 40, which are
    // reported in that order before Remove:3.
    EXPECT_TRUE(man->SetCameraGroup(40, 3) == 3 && man->RemoveGroup(3));
    EXPECT_FALSE(man->HasCamera(7));
    EXPECT_FALSE(man->HasCamera(40));
    EXPECT_FALSE(man->RemoveGroup(3));
    const std::vector<std::string> expected = {"Append:2",  "Rename:1", "Camera:40", "Camera:5", "Camera:5",
                                               "Camera:40", "Camera:7", "Camera:40", "Remove:3"};
    EXPECT_EQ(events.lines, expected);
    EXPECT_EQ(Xml().find("localcamera"), std::string::npos);
}

TEST_F(LocalGroupsTest, WithoutADocumentEveryChangeFails) {
    CConfigerGroupMan none(store_.get(), nullptr);
    none.Load();
    EXPECT_EQ(none.AppendGroup(L"x"), 0);
    EXPECT_FALSE(none.RemoveGroup(1));
    EXPECT_EQ(none.SetCameraGroup(1, 1), 0);
    EXPECT_EQ(none.GetFirstGroupID(), 0);
    Open("<other/>");  // a document without groups gains an empty element
    EXPECT_EQ(Xml(), "<localgroups />");
    EXPECT_EQ(man->GetFirstGroupID(), 0);
}

// The store builds the groups through the factory the root installs, and keeps them across a save.
TEST_F(LocalGroupsTest, TheStoreKeepsGroupsAcrossASave) {
    SetConfigerGroupManFactory(&CConfigerGroupMan::Create);
    {
        // The inner scope destroys the first store before the second is built, so the group has to
        // come from what Save wrote.
        CRegisterMan first(Under("bin"));
        auto* groups = dynamic_cast<IConfigerGroupMan*>(first.GetConfigerGroupMan());
        ASSERT_NE(groups, nullptr);
        const int id = groups->AppendGroup(L"Lobby");
        groups->SetCameraGroup(12, id);
        first.Save();
    }
    CRegisterMan second(Under("bin"));
    auto* groups = dynamic_cast<IConfigerGroupMan*>(second.GetConfigerGroupMan());
    // Uninstalled before the assertion below, which leaves the test at once when it fails and
    // would otherwise keep the factory set for later tests.
    SetConfigerGroupManFactory(nullptr);
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->GetGroupName(1), L"Lobby");
    EXPECT_EQ(groups->GetCameraGroup(12), 1);
}

}  // namespace
}  // namespace servers_test
