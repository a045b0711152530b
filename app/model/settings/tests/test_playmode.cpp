/*
 * Checks that CPlayModeMan notifies its pre sink while the old mode still holds, then stores the
 * new mode and notifies the post sink, and does so only for a real change. ModeListener joins both
 * sinks and logs the mode and the last store write, so one log proves the order.
 */
#include <gtest/gtest.h>

#include "app/model/settings/PlayModeMan.h"
#include "app/model/settings/tests/SettingsFixture.h"

namespace settings_test {
namespace {

struct ModeListener : IPrePlayModeSink, IPlayModeSink {
    CPlayModeMan& man;
    LoggingStore& store;
    std::vector<std::string> log;
    ModeListener(CPlayModeMan& m, LoggingStore& s) : man(m), store(s) {
        static_cast<zelk::IZelkObservable<IPrePlayModeSink>&>(man).Register(this);
        static_cast<zelk::IZelkObservable<IPlayModeSink>&>(man).Register(this);
    }
    void OnPrePlayMode() override { log.push_back("pre " + std::to_string(man.GetPlayMode())); }
    void OnPlayMode() override {
        log.push_back("post " + std::to_string(man.GetPlayMode()) + " stored " + store.writes.back());
        man.SetPlayMode(man.GetPlayMode());  // entering the same mode again does nothing
    }
};

TEST_F(SettingsTest, PlayMode) {
    // The qualified call bypasses the logging override, which keeps this write out of
    // store_->writes.
    store_->CRegisterMan::SetPlayMode(4);  // the store always answers 1
    CPlayModeMan man(store_.get());
    EXPECT_EQ(man.GetPlayMode(), 1);
    ModeListener listener(man, *store_);
    man.SetPlayMode(1);
    EXPECT_TRUE(listener.log.empty());
    man.SetPlayMode(2);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"pre 1", "post 2 stored PlayMode=2"}));
    EXPECT_EQ(store_->writes, std::vector<std::string>{"PlayMode=2"});
}

}  // namespace
}  // namespace settings_test
