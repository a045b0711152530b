// The control's model root: every manager built once and reachable for the root's whole life, the
// root and each manager released only by the function of its own class.
#include <gtest/gtest.h>

#include <set>

#include "plovix/Plovix.h"
#include "plovix/PlovixMan.h"
#include "plovix/tests/EventLog.h"
#include "plovix/tests/FakeMedia.h"

namespace plovix {
namespace {

class PlovixManTest : public testing::Test {
protected:
    PlovixManTest() : control_(plovix_test::NewControl(log_)) {}
    ~PlovixManTest() override { static_cast<IDispatch*>(control_)->Release(); }

    plovix_test::EventLog log_;
    CPlovix* control_;
};

std::set<const void*> Managers(IPlovixMan& root) {
    return {root.GetServerKernelMan(), root.GetServerParserMan(),     root.GetServerListMan(),
            root.GetVideoActiveMan(),  root.GetVideoSessionMan(),     root.GetVideoPlayModeMan(),
            root.GetVideoLayoutMan(),  root.GetVideoRectMan(),        root.GetVideoCameraMan(),
            root.GetVideoTextMan(),    root.GetVideoBCHSMan(),        root.GetVideoPTZPosMan(),
            root.GetKeyboardPTZMan(),  root.GetVideoCameraStateMan(), root.GetAudioVolumeMan(),
            root.GetMicVolumeMan(),    root.GetBufferSizeMan(),       root.GetMediaStatMan(),
            root.GetAVIRecordMan(),    root.GetPlayerBufferMan(),     root.GetRecordTimeMan(),
            root.GetTimeLimitMan(),    root.GetMediaSinkMan(),        root.GetNuvraUploadMan()};
}

// Each manager is built after what it is handed (a constructor that used a peer not yet built
// would crash) and released before it (a sink unregistering from a freed server tree, or the player
// buffers clearing the sink of freed buffer sizes, is a use after free the sanitizer reports).
TEST_F(PlovixManTest, RootBuildsEveryManagerOnceAndReleasesThemAll) {
    IPlovixMan* root = CreatePlovixMan(*control_);
    ASSERT_NE(root, nullptr);
    const std::set<const void*> managers = Managers(*root);
    EXPECT_EQ(managers.size(), 24u);
    EXPECT_EQ(managers.count(nullptr), 0u);
    EXPECT_EQ(Managers(*root), managers);
    // The managers work together: the calendar the active pane reaches is the root's own.
    root->GetVideoPlayModeMan()->SetPlayMode(2);
    root->GetVideoActiveMan()->SetActive(3, 7);
    EXPECT_EQ(root->GetVideoActiveMan()->GetActivePane(), 3);
    EXPECT_EQ(DestroyPlovixMan(root), 1);
}

class ForeignRoot final : public IPlovixMan {
public:
    IServerKernelMan* GetServerKernelMan() override { return nullptr; }
    IServerParserMan* GetServerParserMan() override { return nullptr; }
    IServerListMan* GetServerListMan() override { return nullptr; }
    IVideoActiveMan* GetVideoActiveMan() override { return nullptr; }
    IVideoSessionMan* GetVideoSessionMan() override { return nullptr; }
    IVideoPlayModeMan* GetVideoPlayModeMan() override { return nullptr; }
    IVideoLayoutMan* GetVideoLayoutMan() override { return nullptr; }
    IVideoRectMan* GetVideoRectMan() override { return nullptr; }
    IVideoCameraMan* GetVideoCameraMan() override { return nullptr; }
    IVideoTextMan* GetVideoTextMan() override { return nullptr; }
    IVideoBCHSMan* GetVideoBCHSMan() override { return nullptr; }
    IVideoPTZPosMan* GetVideoPTZPosMan() override { return nullptr; }
    IKeyboardPTZMan* GetKeyboardPTZMan() override { return nullptr; }
    IVideoCameraStateMan* GetVideoCameraStateMan() override { return nullptr; }
    IAudioVolumeMan* GetAudioVolumeMan() override { return nullptr; }
    IMicVolumeMan* GetMicVolumeMan() override { return nullptr; }
    IBufferSizeMan* GetBufferSizeMan() override { return nullptr; }
    IMediaStatMan* GetMediaStatMan() override { return nullptr; }
    IAVIRecordMan* GetAVIRecordMan() override { return nullptr; }
    IPlayerBufferMan* GetPlayerBufferMan() override { return nullptr; }
    IRecordTimeMan* GetRecordTimeMan() override { return nullptr; }
    ITimeLimitMan* GetTimeLimitMan() override { return nullptr; }
    IMediaSinkMan* GetMediaSinkMan() override { return nullptr; }
    INuvraUploadMan* GetNuvraUploadMan() override { return nullptr; }
};

class ForeignSink final : public IServerSinkMan,
                          public ICameraSinkMan,
                          public IGroupSinkMan,
                          public IOnlineSinkMan {
public:
    void Idle() override {}
};

class ForeignStats final : public IMediaStatMan {
public:
    void AddCamera(uint32_t, uint32_t) override {}
    void RemoveCamera(uint32_t) override {}
    void ResetCamera(uint32_t) override {}
    void CountFrame(uint32_t, const ServerMan::MediaFrameRecord&) override {}
    void SetEnable(bool) override {}
    bool IsEnable() const override { return false; }
    uint32_t GetFPS(uint32_t) const override { return 0; }
    uint32_t GetBPS(uint32_t) const override { return 0; }
    uint32_t GetTotalFPS(uint32_t) const override { return 0; }
    uint32_t GetTotalBPS(uint32_t) const override { return 0; }
    void OnTimer() override {}
};

// An object of another class, or none, is refused and left alone (the foreign objects live on the
// stack: freeing one would be reported).
TEST_F(PlovixManTest, ReleasesRefuseNullAndObjectsOfAnotherClass) {
    ForeignRoot root;
    EXPECT_EQ(DestroyPlovixMan(nullptr), 0);
    EXPECT_EQ(DestroyPlovixMan(&root), 0);
    ForeignSink sink;
    FakeKernel kernel;
    ForeignStats stats;
    EXPECT_EQ(ReleaseServerSinkMan(&sink), 0);
    EXPECT_EQ(ReleaseCameraSinkMan(&sink), 0);
    EXPECT_EQ(ReleaseGroupSinkMan(&sink), 0);
    EXPECT_EQ(ReleaseOnlineSinkMan(&sink), 0);
    EXPECT_EQ(ReleaseServerKernelMan(&kernel), 0);
    EXPECT_EQ(ReleaseMediaStatMan(&stats), 0);
    const int nulls[] = {ReleaseServerKernelMan(nullptr),     ReleaseServerParserMan(nullptr),
                         ReleaseServerListMan(nullptr),       ReleaseServerSinkMan(nullptr),
                         ReleaseVideoActiveMan(nullptr),      ReleaseVideoSessionMan(nullptr),
                         ReleaseVideoPlayModeMan(nullptr),    ReleaseVideoLayoutMan(nullptr),
                         ReleaseVideoRectMan(nullptr),        ReleaseVideoCameraMan(nullptr),
                         ReleaseVideoTextMan(nullptr),        ReleaseVideoBCHSMan(nullptr),
                         ReleaseVideoPTZPosMan(nullptr),      ReleaseKeyboardPTZMan(nullptr),
                         ReleaseVideoCameraStateMan(nullptr), ReleaseAudioVolumeMan(nullptr),
                         ReleaseMicVolumeMan(nullptr),        ReleaseBufferSizeMan(nullptr),
                         ReleaseMediaStatMan(nullptr),        ReleaseAVIRecordMan(nullptr),
                         ReleasePlayerBufferMan(nullptr),     ReleaseRecordTimeMan(nullptr),
                         ReleaseRecordDateMan(nullptr),       ReleaseTimeLimitMan(nullptr),
                         ReleaseGroupSinkMan(nullptr),        ReleaseCameraSinkMan(nullptr),
                         ReleaseMediaSinkMan(nullptr),        ReleaseOnlineSinkMan(nullptr),
                         ReleaseNuvraUploadMan(nullptr)};
    for (int released : nulls) {
        EXPECT_EQ(released, 0);
    }
}

// A manager made by its creation function is freed by its own release (a leak or a double free
// would be reported).
TEST_F(PlovixManTest, EachReleaseFreesWhatItsCreationMade) {
    IMediaStatMan* stats = CreateMediaStatMan();
    IRecordDateMan* dates = CreateRecordDateMan();
    IServerKernelMan* kernel = CreateServerKernelMan();
    ASSERT_TRUE(stats && dates && kernel);
    IServerListMan* list = CreateServerListMan(*control_, *kernel);
    ASSERT_NE(list, nullptr);
    IServerSinkMan* sink = CreateServerSinkMan(*control_, *kernel, *list);
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(ReleaseMediaStatMan(stats), 1);
    EXPECT_EQ(ReleaseRecordDateMan(dates), 1);
    EXPECT_EQ(ReleaseServerSinkMan(sink), 1);
    EXPECT_EQ(ReleaseServerListMan(list), 1);
    EXPECT_EQ(ReleaseServerKernelMan(kernel), 1);
}

}  // namespace
}  // namespace plovix
