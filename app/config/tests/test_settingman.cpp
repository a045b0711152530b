/*
 * Checks the settings store through an XML document held in memory. Each test loads a store from
 * text, calls its getters and setters, and looks at the document as child names or as printed text
 * to see what was written. Reload feeds the printed text to a new store, so a value checked after
 * it has survived as XML and not just in the old object. Refused keys, odd number texts and list
 * entries with bad ids are covered along with the plain round trips.
 */
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

#include "app/config/ConfigerSettingMan.h"

namespace {

// A settings element over a document parsed from text, loaded as the store loads it.
class SettingElement : public ::testing::Test {
protected:
    void LoadFrom(const char* xml) {
        // Parse adds to what the document already holds, so the tree of an earlier load has to go
        // first.
        document_.Clear();
        document_.Parse(xml);
        man_ = std::make_unique<CConfigerSettingMan>(nullptr, &document_);
        document_.Clear();
        man_->Load();
    }
    // The element's children, in document order.
    std::vector<std::string> ChildNames() {
        std::vector<std::string> names;
        const TiXmlElement* settings = document_.FirstChildElement("localsettings");
        // A document without the settings element gives an empty list, the same as an element
        // without children. Comments are passed over, as the walk goes from element to element.
        for (const TiXmlElement* e = settings ? settings->FirstChildElement() : nullptr; e;
             e = e->NextSiblingElement()) {
            names.push_back(e->ValueStr());
        }
        return names;
    }
    std::string Print() {
        TiXmlPrinter printer;
        document_.Accept(&printer);
        return printer.Str();
    }
    // Reloads the document from its own printed text, as a restart does.
    void Reload() {
        // The text must be taken first, because loading clears the document it is printed from.
        const std::string text = Print();
        // The old store was built over this document, so it goes before the document is cleared.
        man_.reset();
        LoadFrom(text.c_str());
    }

    // Declared before the store so that it outlives it: members are destroyed in reverse order.
    TiXmlDocument document_;
    std::unique_ptr<CConfigerSettingMan> man_;
};

TEST_F(SettingElement, LoadKeepsFirstKnownElementsInKeyOrder) {
    LoadFrom(
        "<localsettings><loginserver value=\"x\"/><LoginServer value=\"first\"/><Zzz/>"
        "<LoginServer value=\"second\"/><AlarmAudio value=\"1\"/><AVIDestPath value=\"d\"/>"
        "<PBLocalPath/><!-- note --></localsettings>");
    // Seven elements shrink to four. "loginserver" differs in case and "Zzz" is unknown, so both
    // go, and the second LoginServer loses to the first. The order is by character code, which
    // puts "AVIDestPath" before "AlarmAudio", as V sorts before l.
    EXPECT_EQ(ChildNames(),
              (std::vector<std::string>{"AVIDestPath", "AlarmAudio", "LoginServer", "PBLocalPath"}));
    EXPECT_EQ(man_->GetLoginServer(), L"first");
    ASSERT_TRUE(man_->SetLoginUser(L"u"));
    // Sorting belongs to loading: a key set later is added at the end, although LoginUser would
    // sort before PBLocalPath.
    EXPECT_EQ(ChildNames().back(), "LoginUser");
}

TEST_F(SettingElement, MissingElementIsCreatedAndUnknownKeysRefused) {
    LoadFrom("<localgroups/>");
    EXPECT_EQ(document_.LastChild()->ValueStr(), "localsettings");
    int value = 5;
    // A missing number is reported by the result and leaves the caller's variable alone; a missing
    // text has no such sign and comes back empty.
    EXPECT_FALSE(man_->GetLoginPort(value));
    EXPECT_EQ(value, 5);
    EXPECT_EQ(man_->GetLoginServer(), L"");
    // Keys the store doesn't accept for these calls are refused, and no empty element may be left
    // behind by the attempt.
    EXPECT_FALSE(man_->SetIntValue(L"CameraConfig", 1));
    EXPECT_FALSE(man_->SetStringList(L"Nothing", L"_x", {}));
    EXPECT_TRUE(ChildNames().empty());
}

TEST_F(SettingElement, IntegerTextForms) {
    LoadFrom(
        "<localsettings><LoginPort value=\"12ab\"/><BufferType value=\"abc\"/><RTLayout/>"
        "<SnapShotType value=\"4294967295\"/><Lock value=\"  -7\"/></localsettings>");
    // The leading number counts and the rest is ignored, so "12ab" gives 12. Text without a number
    // and an element without a value both give 0, still as a successful read. 4294967295 wraps to
    // -1, and leading blanks are skipped.
    const struct {
        const wchar_t* key;
        int expected;
    } cases[] = {
        {L"LoginPort", 12}, {L"BufferType", 0}, {L"RTLayout", 0}, {L"SnapShotType", -1}, {L"Lock", -7}};
    for (const auto& c : cases) {
        int value = 99;
        EXPECT_TRUE(man_->GetIntValue(c.key, value)) << c.key;
        EXPECT_EQ(value, c.expected) << c.key;
    }
    ASSERT_TRUE(man_->SetAutoPageTime(-1));
    // Numbers are written unsigned, so -1 becomes 4294967295, the very text that the SnapShotType
    // case reads back as -1.
    EXPECT_NE(Print().find("<AutoPageTime value=\"4294967295\""), std::string::npos);
}

TEST_F(SettingElement, FixedReads) {
    LoadFrom("<localsettings/>");
    // These sets succeed, but the reads below don't return what was set: the connect type reads as
    // missing, play mode 7 as 1 and source 7 as 2.
    ASSERT_TRUE(man_->SetConnectType(2));
    ASSERT_TRUE(man_->SetPlayMode(7));
    ASSERT_TRUE(man_->SetPBSource(7));
    int value = 0;
    EXPECT_FALSE(man_->GetConnectType(value));
    const struct {
        bool (CConfigerSettingMan::*get)(int&) const;
        int expected;
    } cases[] = {{&CConfigerSettingMan::GetDirectShow, 1},    {&CConfigerSettingMan::GetDigitalZoom, 1},
                 {&CConfigerSettingMan::GetPBLayout, 1},      {&CConfigerSettingMan::GetPBLocalLayout, 1},
                 {&CConfigerSettingMan::GetPlayMode, 1},      {&CConfigerSettingMan::GetPBSource, 2},
                 {&CConfigerSettingMan::GetPBPlayType, 1},    {&CConfigerSettingMan::GetPBLocalPlayType, 1},
                 {&CConfigerSettingMan::GetPBDownPlayType, 1}};
    for (const auto& c : cases) {
        // None of the cases expects 0, so a getter that answers true without filling the value is
        // caught.
        value = 0;
        EXPECT_TRUE((man_.get()->*c.get)(value));
        EXPECT_EQ(value, c.expected);
    }
}

TEST_F(SettingElement, PairsNeedBothValues) {
    LoadFrom("<localsettings><PlanShutDown value=\"1\"/></localsettings>");
    int mode = 0;
    int time = 0;
    // Half a pair counts as none: the element for the mode is there, the one for the time is not.
    EXPECT_FALSE(man_->GetPlanShutDown(mode, time));
    ASSERT_TRUE(man_->SetPlanShutDown(2, 1800));
    EXPECT_TRUE(man_->GetPlanShutDown(mode, time));
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(time, 1800);
}

TEST_F(SettingElement, ListsSkipBadEntriesAndKeepTheFirstId) {
    LoadFrom(
        "<localsettings><PBLocalPath><PBLocalPath_path value=\"c\" id=\"3\"/><PBLocalPath_path value=\"z\" "
        "id=\"0\"/>"
        "<PBLocalPath_path value=\"a\" id=\"1\"/><PBLocalPath_path value=\"d\" id=\"3\"/>"
        "<other value=\"q\" id=\"2\"/><PBLocalPath_path value=\"n\"/></PBLocalPath></localsettings>");
    // The entries of a list are named by the key plus the suffix, here PBLocalPath_path.
    const auto list = man_->GetStringList(L"PBLocalPath", L"_path");
    // Two of six entries remain. "z" has id 0, "d" repeats id 3 after "c", "other" is not an entry
    // name, and "n" has no id.
    EXPECT_EQ(list, (std::map<int, std::wstring>{{1, L"a"}, {3, L"c"}}));
    EXPECT_EQ(man_->GetPBLocalPathList(), (std::vector<std::wstring>{L"a", L"c"}));
    // Written lists are numbered from 1 and replace the old entries, so "C" gets id 3 and neither
    // "a" nor "c" comes back.
    ASSERT_TRUE(man_->SetPBLocalPathList({L"A", L"B", L"C"}));
    EXPECT_NE(Print().find("<PBLocalPath_path value=\"C\" id=\"3\""), std::string::npos);
    EXPECT_EQ(man_->GetPBLocalPathList(), (std::vector<std::wstring>{L"A", L"B", L"C"}));
}

TEST_F(SettingElement, RemembersLoginsAndHotKeys) {
    LoadFrom("<localsettings/>");
    // The rows hold the edges: ports 0 and 65535, a name outside ASCII, and an empty user and
    // password, which must not make a row disappear.
    const std::vector<ServerLoginInfo> logins = {
        {L"10.0.0.1", 8000, L"admin", L"0a1b", true, false, true},
        {L"cam.example", 65535, L"\u738b", L"", false, true, false},
        {L"h", 0, L"", L"2c", false, false, false},
    };
    ASSERT_TRUE(man_->SetServerList(logins));
    Reload();
    const auto back = man_->GetServerList();
    ASSERT_EQ(back.size(), logins.size());
    for (size_t i = 0; i < logins.size(); ++i) {
        EXPECT_EQ(back[i].server, logins[i].server);
        EXPECT_EQ(back[i].port, logins[i].port);
        EXPECT_EQ(back[i].user, logins[i].user);
        EXPECT_EQ(back[i].password, logins[i].password);
        EXPECT_EQ(std::tie(back[i].first, back[i].second, back[i].third),
                  std::tie(logins[i].first, logins[i].second, logins[i].third));
    }
    // The three flags of a login share one number. The first login has the first and third set and
    // is stored as 5, which is 1 + 4.
    EXPECT_NE(Print().find("<LoginConfig_login value=\"5\" id=\"1\""), std::string::npos);

    ASSERT_TRUE(man_->SetHotKeyList({{1, 2, 65}, {2, 5, 112}}));
    Reload();
    const auto keys = man_->GetHotKeyList();
    ASSERT_EQ(keys.size(), 2u);
    // The three fields hold different numbers, so a mix-up between them would show.
    EXPECT_EQ(std::tie(keys[1].id, keys[1].modifiers, keys[1].virtualKey), std::make_tuple(2, 5, 112));
}

TEST_F(SettingElement, CameraPasswordsSurviveAReload) {
    LoadFrom("<localsettings/>");
    ASSERT_TRUE(man_->SetLocalCameraPass(7, L"0a1b"));
    ASSERT_TRUE(man_->SetLocalCameraPass(12, L"2c3d"));
    Reload();
    // Passwords are found by camera id, not by position: 7 and 12 are far apart, and 8 between
    // them gives empty text, just as 7 does after the clear.
    EXPECT_EQ(man_->GetLocalCameraPass(7), L"0a1b");
    EXPECT_EQ(man_->GetLocalCameraPass(12), L"2c3d");
    EXPECT_EQ(man_->GetLocalCameraPass(8), L"");
    ASSERT_TRUE(man_->ClearLocalCameraPass());
    EXPECT_EQ(man_->GetLocalCameraPass(7), L"");
}

TEST_F(SettingElement, PresetLayouts) {
    LoadFrom("<localsettings/>");
    std::vector<PresetLayoutInfo> layouts = {
        {1, L"Front", 4, true, {{11, 99, L"Gate", 0}, {12, 98, L"Yard", 3}}},
        {2, L"Back", 1, false, {}},
    };
    ASSERT_TRUE(man_->SetPresetLayoutList(layouts));
    Reload();
    const auto back = man_->GetPresetLayoutList();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].name, L"Front");
    EXPECT_TRUE(back[0].check);
    ASSERT_EQ(back[0].cameras.size(), 2u);
    EXPECT_EQ(back[0].cameras[1].cameraName, L"Yard");
    EXPECT_EQ(back[0].cameras[1].windowIndex, 3);
    // The camera key is not kept: 98 was set and 0 comes back.
    EXPECT_EQ(back[0].cameras[1].cameraKey, 0);
    EXPECT_TRUE(back[1].cameras.empty());
    // A layout without cameras still gets its list element, left empty.
    EXPECT_NE(Print().find("<PresetLayout_2_ID />"), std::string::npos);

    // A layout id without camera lists is refused before anything is written.
    const std::string before = Print();
    layouts.push_back({65, L"Bad", 1, false, {{5, 0, L"x", 0}}});
    // This change is to a good layout ahead of the bad one. Writing row by row would have stored
    // it before reaching 65, and the printed text would differ.
    layouts[0].name = L"Changed";
    EXPECT_FALSE(man_->SetPresetLayoutList(layouts));
    EXPECT_EQ(Print(), before);
}

TEST_F(SettingElement, CameraIdZeroIsDroppedOnReading) {
    LoadFrom(
        "<localsettings><PresetLayout_ID><PresetLayout_ID_preset value=\"3\" id=\"1\"/></PresetLayout_ID>"
        "<PresetLayout_Name><PresetLayout_Name_name value=\"L\" id=\"1\"/></PresetLayout_Name>"
        "<PresetLayout_Layout><PresetLayout_Layout_layout value=\"4\" id=\"1\"/></PresetLayout_Layout>"
        "<PresetLayout_Check><PresetLayout_Check_check value=\"0\" id=\"1\"/></PresetLayout_Check>"
        "<PresetLayout_3_ID><PresetLayout_3_ID_id value=\"0\" id=\"1\"/><PresetLayout_3_ID_id value=\"9\" "
        "id=\"2\"/>"
        "</PresetLayout_3_ID><PresetLayout_3_Name><PresetLayout_3_Name_name value=\"a\" id=\"1\"/>"
        "<PresetLayout_3_Name_name value=\"b\" id=\"2\"/></PresetLayout_3_Name><PresetLayout_3_Index>"
        "<PresetLayout_3_Index_index value=\"0\" id=\"1\"/><PresetLayout_3_Index_index value=\"1\" id=\"2\"/>"
        "</PresetLayout_3_Index></localsettings>");
    // The lists run in parallel: the entries with id 1 together describe one layout, and its value
    // 3 in PresetLayout_ID picks the PresetLayout_3 lists for the cameras.
    const auto layouts = man_->GetPresetLayoutList();
    ASSERT_EQ(layouts.size(), 1u);
    // Camera entry 1 has the value 0 and is dropped with its name and index. Entry 2 stays, with
    // camera id 9.
    ASSERT_EQ(layouts[0].cameras.size(), 1u);
    EXPECT_EQ(layouts[0].cameras[0].cameraId, 9);
}

}  // namespace
