// Module switches from "ModuleCfg.ini": defaults, layout caps and the keys' own spelling.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/model/settings/ModuleConfigMan.h"
#include "base/TextConv.h"

namespace {

namespace fs = std::filesystem;

// The process id in the folder name keeps test programs running at the same time from sharing a
// configuration file.
class ModuleConfig : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("moduleconfig_" + std::to_string(::getpid()));
        fs::create_directories(folder_ / "Optivra-11Cfg");
    }
    void TearDown() override { fs::remove_all(folder_); }
    // Null content writes nothing, which stands for a missing file. The temporary stream is closed
    // at the end of its statement, so the text is on disk before the manager is built.
    CModuleConfigMan Open(const char* content) {
        if (content != nullptr)
            std::ofstream(folder_ / "Optivra-11Cfg" / "ModuleCfg.ini") << content;
        return CModuleConfigMan(Utf8ToWide(folder_.string()));
    }
    fs::path folder_;
};

TEST_F(ModuleConfig, DefaultsWithoutAFile) {
    CModuleConfigMan config = Open(nullptr);
    EXPECT_TRUE(config.GetImageUpdate());
    EXPECT_TRUE(config.GetCameraReboot());
    EXPECT_EQ(config.GetVideoFull(), 0);
    for (int n : {1, 4, 6, 8, 9, 16, 20, 24, 25, 28, 36, 49, 64})
        EXPECT_TRUE(config.IsRTLayoutAllowed(n)) << n;
    // Without a file both playback kinds stop at 16, while live view goes up to 64.
    EXPECT_TRUE(config.IsPBTeleLayoutAllowed(16));
    EXPECT_FALSE(config.IsPBTeleLayoutAllowed(20));
    EXPECT_FALSE(config.IsPBLocalLayoutAllowed(25));
    // Being below the cap is not enough: 2 and 12 are under 64 but are not among the known
    // layouts.
    for (int n : {0, 2, 12, -4, 65})
        EXPECT_FALSE(config.IsRTLayoutAllowed(n)) << n;
    EXPECT_FALSE(config.IsPBTeleLayoutAllowed(-4));
}

TEST_F(ModuleConfig, FileValues) {
    // An empty ImageUpdate means off and 2 means on. RTLayout=12 is no known layout, so the cap
    // stays 64, and VideoFull=2 falls back to 0. PBLocalLayout=4 has no effect and leaves 16,
    // whereas the spelling PBLocaLayout is read, with " 4x" giving 4.
    struct Case {
        const char* content;
        bool imageUpdate, cameraReboot;
        int rtCap, localCap, videoFull;
    } cases[] = {
        {"[Module]\nImageUpdate=\nCameraReboot=0\n", false, false, 64, 16, 0},
        {"[Module]\nImageUpdate=2\nRTLayout=12\nVideoFull=2\n", true, true, 64, 16, 0},
        {"[Module]\nRTLayout=9\nPBLocalLayout=4\nVideoFull=1\n", true, true, 9, 16, 1},
        {"[Module]\nPBLocaLayout= 4x\n", true, true, 64, 4, 0},
    };
    for (const Case& c : cases) {
        CModuleConfigMan config = Open(c.content);
        EXPECT_EQ(config.GetImageUpdate(), c.imageUpdate) << c.content;
        EXPECT_EQ(config.GetCameraReboot(), c.cameraReboot) << c.content;
        EXPECT_TRUE(config.IsRTLayoutAllowed(c.rtCap)) << c.content;
        // 16 and 9 probe from above the cap: with rtCap 9, layout 16 must be refused.
        EXPECT_EQ(config.IsRTLayoutAllowed(16), c.rtCap >= 16) << c.content;
        EXPECT_TRUE(config.IsPBLocalLayoutAllowed(c.localCap)) << c.content;
        EXPECT_EQ(config.IsPBLocalLayoutAllowed(9), c.localCap >= 9) << c.content;
        EXPECT_EQ(config.GetVideoFull(), c.videoFull) << c.content;
    }
}

}  // namespace
