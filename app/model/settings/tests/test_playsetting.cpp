// The play settings: the five kinds of setters, what is stored, and the start values.
#include <gtest/gtest.h>

#include "app/model/settings/ModuleConfigMan.h"
#include "app/model/settings/PlaySettingMan.h"
#include "app/model/settings/tests/SettingsFixture.h"

namespace settings_test {
namespace {

struct PlayEvents : IRTShowTypeSink, IRTShowFilterSink, IPlayAudioSink, IPBDownPlaySpeedSink {
    std::vector<std::string> lines;
    void OnRTShowType() override { lines.push_back("RTShowType"); }
    void OnRTShowFilter() override { lines.push_back("RTShowFilter"); }
    void OnPlayAudio() override { lines.push_back("PlayAudio"); }
    void OnPBDownPlaySpeed() override { lines.push_back("PBDownPlaySpeed"); }
};

// Make reads the start values from the store while building the manager, so a test fills the store
// first and then calls Make.
class PlaySettingTest : public SettingsTest {
protected:
    CPlaySettingMan& Make() {
        modules = std::make_unique<CModuleConfigMan>(Under("bin"));
        play = std::make_unique<CPlaySettingMan>(store_.get(), modules.get());
        play->Register<IRTShowTypeSink>(&events);
        play->Register<IRTShowFilterSink>(&events);
        play->Register<IPlayAudioSink>(&events);
        play->Register<IPBDownPlaySpeedSink>(&events);
        // Forgets the writes made while the test prepared the store, so that later checks see only
        // those of the setters.
        store_->writes.clear();
        return *play;
    }
    // The play manager was given pointers to the module switches and the store, so it is destroyed
    // before both.
    void TearDown() override {
        play.reset();
        modules.reset();
        SettingsTest::TearDown();
    }
    std::unique_ptr<CModuleConfigMan> modules;
    std::unique_ptr<CPlaySettingMan> play;
    PlayEvents events;
};

TEST_F(PlaySettingTest, StartValuesFromTheStoreWhenValid) {
    struct Case {
        // The first four numbers go into the store; the next four are what the manager must report
        // for them.
        int showOnline, showValid, recordType, rtLayout;
        // Record type 12 loses its bit 8 and becomes 4, while 0 loads as 1. Show types 7 and 3 are
        // unknown to their settings and become 0, and layout 5 falls back to 4.
        int rtShowType, pbShowType, pbDownRecordType, layout;
    } cases[] = {{2, 1, 12, 9, 2, 1, 4, 9}, {7, 3, 0, 5, 0, 0, 1, 4}, {4, 2, 3, 1, 4, 2, 3, 1}};
    for (const Case& c : cases) {
        store_->SetShowOnlineCamera(c.showOnline);
        store_->SetShowValidCamera(c.showValid);
        store_->SetPBDownRecordType(c.recordType);
        store_->SetRTLayout(c.rtLayout);
        CPlaySettingMan& p = Make();
        EXPECT_EQ(p.GetRTShowType(), c.rtShowType);
        EXPECT_EQ(p.GetPBShowType(), c.pbShowType);
        EXPECT_EQ(p.GetPBDownRecordType(), c.pbDownRecordType);
        EXPECT_EQ(p.GetRTLayout(), c.layout);
        // The test stores neither of these, so 4 and 2 are the start values in each case.
        EXPECT_EQ(p.GetPBDownPlaySpeed(), 4u);
        EXPECT_EQ(p.GetPBPlaySource(), 2u);
        EXPECT_TRUE(events.lines.empty());
    }
}

TEST_F(PlaySettingTest, SetterKinds) {
    CPlaySettingMan& p = Make();
    p.SetRTShowType(7);  // 7 means 0: no change
    EXPECT_TRUE(events.lines.empty());
    p.SetRTShowType(2);
    p.SetRTShowType(7);  // now a change back to 0, stored and raised
    EXPECT_EQ(p.GetRTShowType(), 0);
    p.SetPBShowType(3);  // as 0: nothing
    // The setter masks as loading does, 9 (binary 1001) giving 1, but it lets 0 stand where a
    // stored 0 would load as 1.
    p.SetPBDownRecordType(3);
    p.SetPBDownRecordType(9);  // masked to 1
    p.SetPBDownRecordType(0);  // kept as 0, stored, never raised
    EXPECT_EQ(p.GetPBDownRecordType(), 0);
    p.SetRTLayout(1000);  // not checked against the module switches here
    EXPECT_EQ(p.GetRTLayout(), 1000);
    // The second call brings no change, so PlayAudio appears only once among the events.
    p.SetPlayAudio(true);
    p.SetPlayAudio(true);
    // The remaining setters leave nothing in the store; of them, only the speed reaches a sink
    // registered here.
    p.SetPBDownPlaySpeed(255);
    p.SetRTVideoTime(true);
    EXPECT_TRUE(p.GetRTVideoTime());
    p.SetRTLayoutCurrent(16);
    EXPECT_EQ(p.GetRTLayoutCurrent(), 16);
    // Only show type, record type and layout are stored, each holding the value after mapping:
    // ShowOnlineCamera=0 comes from the 7.
    const std::vector<std::string> writes = {"ShowOnlineCamera=2", "ShowOnlineCamera=0", "PBDownRecordType=3",
                                             "PBDownRecordType=1", "PBDownRecordType=0", "RTLayout=1000"};
    EXPECT_EQ(store_->writes, writes);
    EXPECT_EQ(events.lines,
              (std::vector<std::string>{"RTShowType", "RTShowType", "PlayAudio", "PBDownPlaySpeed"}));
}

TEST_F(PlaySettingTest, FilterKeepsTextModeAndUpperCase) {
    CPlaySettingMan& p = Make();
    p.SetRTShowFilter(L"", 5);  // the same empty text, mode 5 means 0
    EXPECT_TRUE(events.lines.empty());
    p.SetRTShowFilter(L"Lobby-\u00e9", 1);
    p.SetRTShowFilter(L"lobby-\u00e9", 1);  // letter case alone is a change
    int mode = -1;
    EXPECT_EQ(p.GetRTShowFilterUpper(&mode), L"LOBBY-\u00c9");
    EXPECT_EQ(mode, 1);
    // The mode pointer may be null when only the text is wanted.
    EXPECT_EQ(p.GetRTShowFilter(nullptr), L"lobby-\u00e9");
    EXPECT_EQ(events.lines.size(), 2u);
    // The filter raises events but is never written to the store.
    EXPECT_TRUE(store_->writes.empty());
}

}  // namespace
}  // namespace settings_test
