// The firmware update logic over the real kernels: the listed tree and its check boxes, requests
// waiting for the command connection, results and completed updates, held cameras.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/dialogs/media/ImageUpdateHelper.h"
#include "app/dialogs/main/tests/PanelLogicFixture.h"
#include "app/model/servers/tests/NullCameraExInfo.h"
#include "app/model/servers/tests/NullOnlineCmdKernel.h"
#include "app/text/LangText.h"
#include "app/text/StateText.h"
#include "base/TextConv.h"
#include "platform/trace.h"

namespace {

// Drives CImageUpdateHelper with fake cameras, servers and timers and checks what it shows and
// sends. SetUp wires the fakes into the locator, builds one server with groups and cameras, and
// creates the helper last. A test then fills the tree, checks cameras by simulated clicks, starts
// a run and feeds in events through the camera, group and server kernels. The outcome is read from
// the tree, the log tree, the recorded update requests, the call log and the recorded version
// queries.
struct UpdateFacts : NullCameraExInfo {
    std::set<uint32_t> capable;
    bool GetUpdateImageExInfo(uint32_t camera) override { return capable.count(camera) != 0; }
    bool GetRTOnlineEx(uint32_t) override { return true; }
};

// Records which cameras are asked for their version and accepts each query, so a test can tell a
// query that was made from one that was left out.
struct VersionQueries : NullOnlineCmdKernel {
    std::vector<uint32_t> asked;
    bool QueryImageVersion(uint32_t camera) override {
        asked.push_back(camera);
        return true;
    }
};

class ImageUpdate : public paneltest::PanelLogicTest {
protected:
    void SetUp() override {
        paneltest::PanelLogicTest::SetUp();
        // The locator keeps plain addresses of these members. They are set after the base has
        // prepared the locator and before the helper is created, so the helper finds them from its
        // start.
        locator.exInfo = &facts;
        locator.windowTimers = &timers;
        locator.onlineCmd = &queries;
        ASSERT_TRUE(cameraTree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 400), &parent, 2716));
        // The check boxes are switched on while the tree is still empty, so the items added later
        // all get one.
        cameraTree.GetTreeCtrl().ModifyStyle(0, TVS_CHECKBOXES | TVS_HASBUTTONS | TVS_LINESATROOT);
        cameraTree.InsertColumn(0, L"Name", 0, 150);
        cameraTree.InsertColumn(1, L"Version", 0, 150);
        ASSERT_TRUE(logTree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 100), &parent, 2717));
        // Server 1: group Hall (Door, and Old without update capability), group Yard (Gate), camera Roof.
        LoginServer(1);
        servers.names[1] = L"Main";
        AddGroup(20, 1, L"Hall");
        AddGroup(21, 1, L"Yard");
        AddCamera(11, 1, L"Door", 20);
        AddCamera(12, 1, L"Old", 20);
        AddCamera(14, 1, L"Gate", 21);
        AddCamera(13, 1, L"Roof");
        // Camera 12, Old, is left out and so cannot be updated.
        facts.capable = {11, 13, 14};
        // Door and Gate can take a request at once. Roof, 13, has no command connection, so its
        // requests have to wait.
        cameras.cameras[11].commandConn = true;
        cameras.cameras[14].commandConn = true;
        helper = std::make_unique<CImageUpdateHelper>(&cameraTree, &logTree);
    }
    void TearDown() override {
        // The tree is cleared while the kernels and windows still exist, and the helper goes
        // before the base takes them down.
        if (helper) {
            helper->ClearTree(true);
        }
        helper.reset();
        paneltest::PanelLogicTest::TearDown();
    }
    CTreeCtrl& Tree() { return cameraTree.GetTreeCtrl(); }
    // "depth name image checked" per item in display order.
    std::vector<std::string> Listing() {
        // For example, "2 Old 6+1" is an item at depth 2 with image 6 and an overlay, not checked.
        // The "+1" only says that there is an overlay, not which one.
        std::vector<std::string> lines;
        List(Tree().GetRootItem(), 0, lines);
        return lines;
    }
    // Walks one row of siblings and goes down into each item before the next, which gives the
    // order on the screen. An item without children passes null and ends the recursion.
    void List(HTREEITEM first, int depth, std::vector<std::string>& lines) {
        for (HTREEITEM item = first; item; item = Tree().GetNextSiblingItem(item)) {
            int image = 0;
            int selected = 0;
            Tree().GetItemImage(item, image, selected);
            const bool overlay = Tree().GetItemState(item, TVIS_OVERLAYMASK) != 0;
            lines.push_back(std::to_string(depth) + " " + WideToUtf8(cameraTree.GetItemText(item, 0)) + " " +
                            std::to_string(image) + (overlay ? "+1" : "") +
                            (Tree().GetCheck(item) ? " x" : ""));
            List(Tree().GetChildItem(item), depth + 1, lines);
        }
    }
    HTREEITEM Find(const std::wstring& name) { return Find(Tree().GetRootItem(), name); }
    // Searches depth first and returns the first item with this name in column 0, or null, so
    // names in the test tree have to be unique.
    HTREEITEM Find(HTREEITEM first, const std::wstring& name) {
        for (HTREEITEM item = first; item; item = Tree().GetNextSiblingItem(item)) {
            if (cameraTree.GetItemText(item, 0) == name) {
                return item;
            }
            if (HTREEITEM below = Find(Tree().GetChildItem(item), name)) {
                return below;
            }
        }
        return nullptr;
    }
    // Clicks the item's check box through the cursor, as the tree's click notice arrives.
    LRESULT ClickCheckBox(const std::wstring& name) {
        HTREEITEM item = Find(name);
        EXPECT_NE(item, nullptr) << WideToUtf8(name);
        CRect rect;
        // FALSE asks for the whole row instead of the text alone, as the check box lies to the
        // left of the text.
        Tree().GetItemRect(item, &rect, FALSE);
        // Tries the row pixel by pixel until the hit test reports the check box, so the test needs
        // no knowledge of indents or icon widths.
        for (int x = 0; x < rect.right; ++x) {
            UINT flags = 0;
            CPoint point(x, rect.CenterPoint().y);
            if (Tree().HitTest(point, &flags) == item && (flags & TVHT_ONITEMSTATEICON)) {
                // OnTreeClick is given no position and goes by the cursor, which is set in screen
                // coordinates.
                Tree().ClientToScreen(&point);
                SetCursorPos(point.x, point.y);
                LRESULT result = 0;
                helper->OnTreeClick(&result);
                return result;
            }
        }
        ADD_FAILURE() << "no check box for " << WideToUtf8(name);
        return 0;
    }
    // The log's lines without their leading time ("hh:mm:ss ").
    std::vector<std::wstring> Log() {
        std::vector<std::wstring> lines;
        for (HTREEITEM item = logTree.GetRootItem(); item; item = logTree.GetNextSiblingItem(item)) {
            // The time and its space take 9 characters. A shorter line would make substr throw, so
            // each log line must begin with a time.
            lines.push_back(logTree.GetItemText(item).substr(9));
        }
        return lines;
    }
    // Counts the log lines that match the call and the camera exactly: a question about camera 1
    // does not count a line for camera 11.
    size_t Notes(const std::string& call, int64_t camera) {
        const std::string line = call + " " + std::to_string(camera);
        return static_cast<size_t>(std::count(coretest::CallLog().begin(), coretest::CallLog().end(), line));
    }
    // The fields all differ, so two that were swapped on their way to the camera would show up.
    ImageUpdateParam Request() {
        ImageUpdateParam request;
        request.server = L"ftp.example";
        request.port = 21;
        request.ftpUser = L"loader";
        request.ftpPassword = L"s3cret-Pw";
        request.imagePath = L"/images/cam.bin";
        return request;
    }

    UpdateFacts facts;
    VersionQueries queries;
    CColumnTreeCtrl cameraTree;
    CTreeCtrl logTree;
    // Declared last and so destroyed first, before the trees and fakes it was given.
    std::unique_ptr<CImageUpdateHelper> helper;
};

TEST_F(ImageUpdate, ListsTheServerAndHoldsCamerasWithoutVersions) {
    // Only Gate knows its versions from the start, so it alone among the updatable cameras needs
    // no media connection to learn them.
    cameras.cameras[14].versions[0] = 0x00010203;
    cameras.cameras[14].versions[1] = 0x01020304;
    cameras.cameras[14].versions[2] = 1000;
    helper->FillTree(0, 1, false);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"0 Main 2", "1 Hall 5", "2 Door 6", "2 Old 6+1",
                                                   "1 Yard 5", "2 Gate 6", "1 Roof 6"}));
    // The version column shows versions[1] first and versions[0] after the slash.
    EXPECT_EQ(cameraTree.GetItemText(Find(L"Gate"), 1),
              FormatVersion3Text(0x01020304) + L"/" + FormatPackedVersionText(0x00010203));
    EXPECT_EQ(Notes("RealTimeInit.OpenMedia", 11), 1u);
    EXPECT_EQ(Notes("RealTimeInit.OpenMedia", 13), 1u);
    EXPECT_EQ(Notes("RealTimeInit.OpenMedia", 12), 0u);  // not updatable
    EXPECT_EQ(Notes("RealTimeInit.OpenMedia", 14), 0u);  // versions known

    // Changing the filter lists the server again: Old disappears, and the hold on Door from the
    // first fill is released once.
    helper->SetShowValidOnly(0, 1, true);
    EXPECT_EQ(Notes("RealTimeInit.CloseMedia", 11), 1u);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"0 Main 2", "1 Hall 5", "2 Door 6", "1 Yard 5", "2 Gate 6",
                                                   "1 Roof 6"}));
}

TEST_F(ImageUpdate, CheckingAServerChecksOnlyItsUpdatableCameras) {
    helper->FillTree(0, 1, false);
    EXPECT_FALSE(helper->HasCheckedCamera(TVI_ROOT));
    EXPECT_EQ(ClickCheckBox(L"Main"), 1);
    // The check goes down from the server to groups and cameras but passes over Old, which cannot
    // be updated.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"0 Main 2 x", "1 Hall 5 x", "2 Door 6 x", "2 Old 6+1",
                                                   "1 Yard 5 x", "2 Gate 6 x", "1 Roof 6 x"}));
    EXPECT_TRUE(helper->HasCheckedCamera(TVI_ROOT));
    // Door was the last checked camera in Hall, so Hall loses its check too. Main keeps its own
    // because Gate and Roof are still checked.
    ClickCheckBox(L"Door");
    ClickCheckBox(L"Old");  // cannot be checked: nothing changes below Hall
    EXPECT_EQ(Listing(), (std::vector<std::string>{"0 Main 2 x", "1 Hall 5", "2 Door 6", "2 Old 6+1",
                                                   "1 Yard 5 x", "2 Gate 6 x", "1 Roof 6 x"}));
    ClickCheckBox(L"Gate");
    ClickCheckBox(L"Roof");
    EXPECT_FALSE(helper->HasCheckedCamera(TVI_ROOT));
    // With no checked camera left, the check disappears from the server as well.
    EXPECT_EQ(Listing().front(), "0 Main 2");
    // A group checked by hand without cameras below it does not count.
    Tree().SetCheck(Find(L"Hall"), TRUE);
    EXPECT_FALSE(helper->HasCheckedCamera(TVI_ROOT));
}

TEST_F(ImageUpdate, RunsUseConsecutiveNumbersAndWaitForTheCommandConnection) {
    std::vector<std::wstring> traces;
    zplat::SetTraceCapture([&traces](const std::wstring& text) { traces.push_back(text); });
    helper->FillTree(0, 1, false);
    ClickCheckBox(L"Main");
    helper->StartUpdateAll(Request());
    ASSERT_EQ(cameras.updates.size(), 2u);  // Door and Gate; Roof waits for its connection
    // The start of the numbering is left open: the test takes the first number as it comes and
    // compares the later ones with it.
    const uint32_t first = cameras.updates[0].option;
    EXPECT_EQ(cameras.updates[0].camera, 11u);
    EXPECT_EQ(cameras.updates[0].server, L"ftp.example");
    EXPECT_EQ(cameras.updates[0].port, 21);
    EXPECT_EQ(cameras.updates[0].ftpUser, L"loader");
    EXPECT_EQ(cameras.updates[0].ftpPassword, L"s3cret-Pw");
    EXPECT_EQ(cameras.updates[0].imagePath, L"/images/cam.bin");
    EXPECT_EQ(cameras.updates[1].camera, 14u);
    EXPECT_EQ(cameras.updates[1].option, first);
    // Roof has no line yet, since a request is logged when it is sent and not while it waits.
    EXPECT_EQ(Log(), (std::vector<std::wstring>{L"Door " + GetLangText(L"IDS_IMAGE_UPDATING"),
                                                L"Gate " + GetLangText(L"IDS_IMAGE_UPDATING")}));

    // The connection is marked in the fake before the event is raised, so a look at the camera
    // during the event finds it connected.
    cameras.cameras[13].commandConn = true;
    cameraKernel->OnCameraCommandConn(13);
    ASSERT_EQ(cameras.updates.size(), 3u);
    EXPECT_EQ(cameras.updates[2].camera, 13u);
    // The late request carries the number of the run it was waiting for, not a new one.
    EXPECT_EQ(cameras.updates[2].option, first);
    cameraKernel->OnCameraCommandConn(13);  // sent once only
    EXPECT_EQ(cameras.updates.size(), 3u);

    // The fake still records refused requests. All three cameras are connected now, so the second
    // run adds three entries to the first three.
    cameras.refuseUpdate = true;
    helper->StartUpdateAll(Request());
    ASSERT_EQ(cameras.updates.size(), 6u);
    EXPECT_EQ(cameras.updates[3].option, first + 1);
    const std::vector<std::wstring> log = Log();
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[3], L"Door " + GetLangText(L"IDS_UPDATEIMAGE_ERROR"));
    // Gate comes last although the tree shows Roof below it: the run goes by camera number, 11,
    // 13, 14.
    EXPECT_EQ(log[5], L"Gate " + GetLangText(L"IDS_UPDATEIMAGE_ERROR"));
    // The capture writes into a local vector, so it is ended before that vector is gone.
    zplat::SetTraceCapture(nullptr);
    // The password is handed to the camera but must not appear in any trace line, whether the
    // request was sent, waiting or refused.
    for (const std::wstring& trace : traces) {
        EXPECT_EQ(trace.find(L"s3cret"), std::wstring::npos) << WideToUtf8(trace);
    }
}

TEST_F(ImageUpdate, ADroppedRequestIsNeverSent) {
    helper->FillTree(0, 1, false);
    ClickCheckBox(L"Roof");
    helper->StartUpdateAll(Request());
    EXPECT_TRUE(cameras.updates.empty());  // Roof has no command connection yet
    // The camera goes while its request is still waiting, and the request has to go with it.
    // Otherwise the connection reported next would send it.
    cameraKernel->OnCameraRemove(13);
    cameras.cameras[13].commandConn = true;
    cameraKernel->OnCameraCommandConn(13);
    EXPECT_TRUE(cameras.updates.empty());
    EXPECT_EQ(Find(L"Roof"), nullptr);
}

TEST_F(ImageUpdate, SuccessOnlyForChangedVersions) {
    // Points into the fake camera itself, so writing here changes what the next version report
    // finds.
    uint32_t* versions = cameras.cameras[11].versions;
    versions[0] = 0x00010203;
    versions[1] = 0x01020304;
    versions[2] = 1000;
    helper->FillTree(2, 11, false);
    // Success needs both result 0 and a changed, known version. In the second row 0x01020304
    // becomes 0x01020305 and two lines are logged; result 5 gets only its error line although the
    // version changed. 99 has no text of its own and shows the general error.
    const struct {
        uint32_t result;
        uint32_t newFirmware;
        const wchar_t* resultKey;
        bool success;
    } cases[] = {
        {0, 0x01020304, L"IDS_UPDATEIMAGE_NOERROR", false},  // the same versions
        {0, 0x01020305, L"IDS_UPDATEIMAGE_NOERROR", true},
        {0, 0, L"IDS_UPDATEIMAGE_NOERROR", false},  // an unknown version decides nothing
        {5, 0x01020306, L"IDS_UPDATEIMAGE_INVALIDIMAGEPATH", false},
        {99, 0x01020307, L"IDS_UPDATEIMAGE_ERROR", false},
    };
    for (const auto& c : cases) {
        // Each case begins by reporting the old version again. Without that, the new version of
        // the case before would be the one compared with.
        versions[1] = 0x01020304;
        cameraKernel->OnCameraGetImageVersion(11);
        const size_t before = Log().size();
        // The result comes first and the new version after it: only a version reported after an
        // accepted result can confirm the update.
        cameraKernel->OnCameraUpdateImage(11, nullptr, c.result);
        versions[1] = c.newFirmware;
        cameraKernel->OnCameraGetImageVersion(11);
        cameraKernel->OnCameraGetImageVersion(11);  // only the first report decides
        std::vector<std::wstring> expected = {L"Door " + GetLangText(c.resultKey)};
        if (c.success) {
            expected.push_back(L"Door " + GetLangText(L"IDS_UPDATEIMAGE_SUCCESS"));
        }
        const std::vector<std::wstring> log = Log();
        // Compares only the lines added since before was taken, as the log keeps those of the
        // earlier cases.
        EXPECT_EQ(std::vector<std::wstring>(log.begin() + static_cast<long>(before), log.end()), expected)
            << c.result << " " << std::hex << c.newFirmware;
    }
    EXPECT_EQ(GetUpdateImageResultText(5), GetLangText(L"IDS_UPDATEIMAGE_INVALIDIMAGEPATH"));
}

TEST_F(ImageUpdate, AnOfflineCameraAwaitingItsResultStaysHeld) {
    // Door and Roof are held after this, being updatable with unknown versions.
    helper->FillTree(0, 1, false);
    cameraKernel->OnCameraUpdateImage(11, nullptr, 0);  // Door accepted: its result is awaited
    for (uint32_t camera : {11u, 13u}) {
        cameras.cameras[camera].state = 3;
        cameraKernel->OnCameraStateChange(camera);
    }
    // The timers run before the counts are read, so a release that waits for a timer is counted
    // too.
    timers.TickAll();
    // Both cameras went to the same state, but Door still awaits its result and keeps its hold,
    // while Roof is released.
    EXPECT_EQ(Notes("RealTimeInit.CloseMedia", 11), 0u);
    EXPECT_EQ(Notes("RealTimeInit.CloseMedia", 13), 1u);
    cameras.cameras[13].state = 4;
    cameraKernel->OnCameraStateChange(13);  // no longer held: nothing to release
    timers.TickAll();
    EXPECT_EQ(Notes("RealTimeInit.CloseMedia", 13), 1u);
    EXPECT_TRUE(queries.asked.empty());
    cameras.cameras[11].state = 1;
    cameraKernel->OnCameraStateChange(11);
    // Back in state 1, the held camera is asked for its version, which is needed to tell whether
    // the update took effect. Roof comes back too, but is no longer held and is not asked.
    EXPECT_EQ(queries.asked, std::vector<uint32_t>{11});
    cameras.cameras[13].state = 1;
    cameraKernel->OnCameraStateChange(13);
    EXPECT_EQ(queries.asked, std::vector<uint32_t>{11});
}

TEST_F(ImageUpdate, RemovalsTakeOnlyTheirItems) {
    helper->FillTree(0, 1, false);
    ClickCheckBox(L"Main");
    // Takes Hall with Door and Old. Main stays checked because Gate and Roof are.
    groupKernel->OnGroupRemove(20);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"0 Main 2 x", "1 Yard 5 x", "2 Gate 6 x", "1 Roof 6 x"}));
    // Events of the cameras that went with the group touch nothing.
    cameraKernel->OnCameraStateChange(11);
    cameraKernel->OnCameraGetImageVersion(11);
    cameraKernel->OnCameraUpdateImage(11, nullptr, 0);
    // Even an accepted result for Door writes no line once its item is gone.
    EXPECT_TRUE(Log().empty());
    helper->StartUpdateAll(Request());
    // Gate is the only one left to send to: Door was removed, and Roof is checked but not
    // connected.
    ASSERT_EQ(cameras.updates.size(), 1u);
    EXPECT_EQ(cameras.updates[0].camera, 14u);
    servers.SetState(1, 1);
    // The server's picture follows its state, from image 2 to 3, and the check is kept.
    EXPECT_EQ(Listing().front(), "0 Main 3 x");
    serverKernel->OnServerLogout(1);
    EXPECT_TRUE(Listing().empty());
    // Gate went with its server, so this late event finds no item and has to be ignored.
    cameraKernel->OnCameraStateChange(14);
}

}  // namespace
