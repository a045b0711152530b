// The live-view tree over the real kernels: model order, groups that come and go with their
// cameras, local groups, server images, the Play budget, closing, tooltips and found devices.
#include <cstdlib>

#include "base/TextConv.h"

#include "app/dialogs/media/RightRealTimeHelper.h"
#include "app/dialogs/media/tests/MediaFixture.h"
#include "platform/ui/tooltip.h"

namespace mediatest {
namespace {

class LiveTree : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        helper = std::make_unique<CRightRealTimeHelper>(&tree);
        tree.SetSink(helper.get());
    }
    void TearDown() override {
        tree.SetSink(nullptr);
        helper.reset();
        MediaTest::TearDown();
    }
    std::unique_ptr<CRightRealTimeHelper> helper;
};

TEST_F(LiveTree, LocalRootFirstThenServersWithChildServersGroupsAndCamerasInModelOrder) {
    locator.localGroups.groups = {{1, L"Hall"}};
    helper->Init();
    LoginServer(10);
    LoginServer(11, 10);
    AddGroup(20, 10, L"Yard");
    AddCamera(31, 10, L"Gate");
    AddCamera(30, 10, L"Door", 20);
    LoginServer(12);
    const std::vector<std::string> expected{
        "tree 0 root 14 ",      "tree 1 localgroup 21 Hall", "tree 0 server 2 127.0.0.1:0",
        "tree 1 server 2 ",     "tree 1 group 5 Yard",       "tree 2 camera 6 Door",
        "tree 1 camera 6 Gate", "tree 0 server 2 "};
    const auto lines = Listing();
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        // Server texts come from the login records of the tree; compare the shape.
        EXPECT_EQ(lines[i].substr(0, 14), expected[i].substr(0, 14)) << i;
    }
    EXPECT_EQ(helper->GetSelectedServer(), 10u);  // the first server added while nothing was selected
}

TEST_F(LiveTree, GroupComesWithItsFirstShownCameraAndGoesBottomUp) {
    helper->Init();
    LoginServer(10);
    AddGroup(20, 10, L"Outer");
    AddGroup(21, 10, L"Inner", 20);
    locator.show.rtFilter = L"door";
    AddCamera(30, 10, L"Gate", 21);
    EXPECT_EQ(helper->FindGroupItem(20), nullptr);  // filtered out: no group item
    AddCamera(31, 10, L"Front Door", 21);
    ASSERT_NE(helper->FindGroupItem(21), nullptr);
    ASSERT_NE(helper->FindGroupItem(20), nullptr);
    cameras.Remove(31);
    EXPECT_EQ(helper->FindGroupItem(21), nullptr);
    EXPECT_EQ(helper->FindGroupItem(20), nullptr);
    EXPECT_NE(helper->FindServerItem(10), nullptr);
}

TEST_F(LiveTree, ConnectingServerShowsImageThreeAlsoInStateFF01) {
    helper->Init();
    for (const auto& [state, image] :
         std::vector<std::pair<int32_t, int>>{{1, 3}, {0xFF01, 3}, {5, 2}, {7, 4}}) {
        servers.SetState(10, state);
        if (!helper->FindServerItem(10)) {
            LoginServer(10, 0, state);
        }
        int shown = -1;
        int selected = -1;
        tree.GetItemImage(helper->FindServerItem(10), shown, selected);
        EXPECT_EQ(shown, image) << state;
    }
}

TEST_F(LiveTree, LocalGroupsComeBeforeUngroupedLocalCamerasAndAnEmptyGroupStays) {
    locator.localServer.local = 50;
    locator.localGroups.groups = {{1, L"A"}, {2, L"Empty"}};
    locator.localGroups.members = {{1, {60}}, {0, {61}}};
    helper->Init();
    LoginServer(50);
    AddCamera(61, 50, L"Loose");
    AddCamera(60, 50, L"Grouped");
    const std::vector<std::string> expected{"tree 0 root 14 ", "tree 1 localgroup 21 A",
                                            "tree 2 camera 6 Grouped", "tree 1 localgroup 21 Empty",
                                            "tree 1 camera 6 Loose"};
    EXPECT_EQ(Listing(), expected);
    EXPECT_EQ(helper->FindServerItem(50), nullptr);  // a local server has no item of its own
    cameras.Remove(60);
    EXPECT_NE(helper->FindLocalGroupItem(1), nullptr);
}

TEST_F(LiveTree, PlayOnAServerOpensAsManyCamerasAsTheLayoutHasWindowsInTreeOrder) {
    helper->Init();
    LoginServer(10);
    for (uint32_t c = 31; c <= 36; ++c) {
        AddCamera(c, 10, L"Cam");
    }
    helper->PlayServer(10, true);
    EXPECT_EQ(WindowCameras(), (std::vector<uint32_t>{31, 32, 33, 34}));
    int image = -1;
    int selected = -1;
    // Shown as playing once the media streams, as its window shows the picture.
    cameras.cameras[31].media = 1;
    cameraKernel->OnCameraMediaStateChange(31);
    tree.GetItemImage(helper->FindCameraItem(31), image, selected);
    EXPECT_EQ(image, 7);
    tree.GetItemImage(helper->FindCameraItem(35), image, selected);
    EXPECT_EQ(image, 6);
}

// A shown camera's image follows what its window says: "Disconnected" or a stream still starting
// is not playing, and the camera shows as one in no window would: plain while it is online, unable
// to be viewed while it is not.
TEST_F(LiveTree, AShownCameraPlaysInTheTreeOnlyWhileItsWindowShowsThePicture) {
    helper->Init();
    LoginServer(10);
    AddCamera(31, 10, L"Cam");
    helper->PlayServer(10, true);
    ASSERT_EQ(WindowCameras().front(), 31u);
    const struct {
        uint32_t state, media;
        int image;
    } steps[] = {{1, 7, 6}, {1, 1, 7}, {2, 1, 8}, {1, 4, 7}, {4, 0, 8}, {1, 0, 6}};
    for (const auto& step : steps) {
        cameras.cameras[31].state = step.state;
        cameras.cameras[31].media = step.media;
        cameraKernel->OnCameraStateChange(31);
        int image = -1;
        int selected = -1;
        tree.GetItemImage(helper->FindCameraItem(31), image, selected);
        EXPECT_EQ(image, step.image) << step.state << " " << step.media;
    }
}

TEST_F(LiveTree, AShownCameraIsRefreshedAndCountsAgainstTheBudget) {
    helper->Init();
    LoginServer(10);
    for (uint32_t c = 31; c <= 36; ++c) {
        AddCamera(c, 10, L"Cam");
    }
    helper->PlayCamera(33, true, false);
    helper->PlayServer(10, true);
    // 33 took one of the four: 31, 32, 33 (refreshed), 34.
    EXPECT_EQ(locator.videoCameras.GetIndex(35), -1);
    EXPECT_GE(locator.videoCameras.GetIndex(34), 0);
}

TEST_F(LiveTree, AppendNeverEvictsAndCloseOnAGroupClosesFilteredCamerasToo) {
    helper->Init();
    LoginServer(10);
    AddGroup(20, 10, L"G");
    for (uint32_t c = 31; c <= 35; ++c) {
        AddCamera(c, 10, L"Cam", 20);
    }
    helper->AppendGroup(20);
    // Nothing is evicted: the fifth camera needs a free window (the layout may grow for it).
    const auto shown = WindowCameras();
    EXPECT_EQ(std::vector<uint32_t>(shown.begin(), shown.begin() + 4),
              (std::vector<uint32_t>{31, 32, 33, 34}));
    locator.show.rtFilter = L"nothing matches";
    helper->CloseGroup(20);
    EXPECT_EQ(WindowCameras(), std::vector<uint32_t>(size_t(locator.layout.GetLayout()), 0));
}

TEST_F(LiveTree, ToolTipIsAnOwnedCopyNamedByTheItem) {
    tree.EnableToolTips(TRUE);  // as the panel does: the framework's tip exists from now on
    helper->Init();
    LoginServer(10);
    AddCamera(31, 10, L"Gate");
    RECT rect{};
    ASSERT_TRUE(tree.GetItemRect(helper->FindCameraItem(31), &rect, TRUE));
    TOOLINFOW info{};
    const INT_PTR id = helper->OnTreeToolHitTest(CPoint(rect.left + 2, rect.top + 2), &info);
    ASSERT_EQ(id, reinterpret_cast<INT_PTR>(helper->FindCameraItem(31)));
    EXPECT_EQ(info.uId, UINT_PTR(id));
    EXPECT_EQ(info.uFlags, UINT(TTF_TRANSPARENT));
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_NE(std::wstring(info.lpszText).find(L"Gate"), std::wstring::npos);
    free(info.lpszText);  // the window layer frees it likewise
    // The framework's tip is styled for the trees: no prefixes, 800 pixels, black on red.
    CToolTipCtrl* framework = zui::GetFrameworkToolTip();
    ASSERT_NE(framework, nullptr);
    EXPECT_TRUE(framework->GetStyle() & TTS_NOPREFIX);
    EXPECT_EQ(framework->GetMaxTipWidth(), 800);
    EXPECT_EQ(framework->GetTipBkColor(), RGB(255, 25, 25));
    EXPECT_EQ(framework->GetTipTextColor(), RGB(0, 0, 0));
    TOOLINFOW none{};
    EXPECT_EQ(helper->OnTreeToolHitTest(CPoint(290, 390), &none), -1);
}

}  // namespace
}  // namespace mediatest

namespace mediatest {
namespace {

struct DiskCase {
    const char* what;
    uint32_t version;
    std::vector<uint32_t> health;
    size_t diskLines;  // after the name line (the test server has no type line)
    bool blinks;
};

class DiskLines : public LiveTree, public ::testing::WithParamInterface<DiskCase> {};

TEST_P(DiskLines, OnlyDisksAtEightyOrBelowGetALineAndMakeTheServerBlink) {
    const DiskCase& c = GetParam();
    helper->Init();
    ServerMan::ServerDeviceInfo info;
    info.version = c.version;
    info.main = 2;
    info.sub = 1;
    for (size_t i = 0; i < c.health.size(); ++i) {
        info.entries.push_back({uint32_t(i + 1), c.health[i]});
    }
    servers.deviceInfo[10] = info;
    LoginServer(10);
    RECT rect{};
    ASSERT_TRUE(tree.GetItemRect(helper->FindServerItem(10), &rect, TRUE));
    TOOLINFOW tool{};
    ASSERT_GE(helper->OnTreeToolHitTest(CPoint(rect.left + 2, rect.top + 2), &tool), 0);
    std::string tip = WideToUtf8(tool.lpszText);
    free(tool.lpszText);
    std::vector<std::string> lines;
    for (size_t start = 0, end = 0; end != std::string::npos; start = end + 2) {
        end = tip.find("\r\n", start);
        lines.push_back(tip.substr(start, end == std::string::npos ? end : end - start));
    }
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(lines.size() - 1, c.diskLines) << c.what;
    helper->OnBlinkServers();  // phase on
    int image = -1;
    int selected = -1;
    tree.GetItemImage(helper->FindServerItem(10), image, selected);
    EXPECT_EQ(image == 23, c.blinks) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Health, DiskLines,
                         ::testing::Values(DiskCase{"two need care", 1, {90, 35, 70}, 2, true},
                                           DiskCase{"all good", 1, {95, 90, 85}, 1, false},
                                           DiskCase{
                                               "edges 80 and 40 count, 81 is good", 1, {80, 40, 81}, 2, true},
                                           DiskCase{"another kind of record", 3, {10}, 0, false}));

}  // namespace
}  // namespace mediatest
