/*
 * Checks the commands that open dialogs: the play modes they act in, the arguments they pass, and
 * how they leave and restore full screen. DialogWindows takes the place of the real windows, notes
 * each requested dialog in `opened` and lets it end at once. It also owns a hidden window that
 * plays the video area, so a snapshot command sends its save message there. The fixture connects
 * both before a test runs, and the tests then read `opened` to see what a command did.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "RoadLocator.h"
#include "app/core/AppWindows.h"
#include "app/core/WindowCommands.h"
#include "app/util/HiddenWindow.h"
#include "platform/winmsg.h"

namespace {

struct Opened {
    AppDialog kind;
    AppDialogArgs args;
    bool fullScreenWhileOpen;
};

// The windows as the commands see them: every dialog asked for is noted and runs at once, and the
// video area saves its picture when `saves` says so.
class DialogWindows : public IAppWindows {
public:
    // The hidden window receives `this` as its owner, which is how the static Procedure finds its
    // way back to the object.
    explicit DialogWindows(ITelvaneMan& telvane)
        : m_telvane(telvane), m_videoArea(&Procedure, L"optivra-test video area", &s_classRefs, this) {}
    int ChooseDisplay(RECT&, int&) override { return 3; }
    INT_PTR RunMainWindow(const RECT&) override { return 0; }
    HWND GetMainWindow() override { return nullptr; }
    int RunMessageBox(const std::wstring&, const std::wstring&, BOOL) override { return IDOK; }
    std::unique_ptr<CDialog> MakeDialog(AppDialog kind, const AppDialogArgs& args) override {
        struct Dialog : CDialog {
            DialogWindows* owner = nullptr;
            INT_PTR DoModal() override {
                // Writes to the newest entry, so the flag is right only because a dialog runs
                // before the next one is made.
                owner->opened.back().fullScreenWhileOpen = owner->m_telvane.IsFullScreen();
                return IDOK;
            }
        };
        // Noted when the dialog is made, not when it runs; the false is replaced once DoModal is
        // called.
        opened.push_back({kind, args, false});
        auto dialog = std::make_unique<Dialog>();
        dialog->owner = this;
        return dialog;
    }
    HWND VideoArea() const { return m_videoArea.GetHandle(); }

    std::vector<Opened> opened;
    bool saves = true;
    std::wstring savedPath;

private:
    static LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        // The message carries the target path as a pointer in lParam. The text is copied into
        // savedPath, and a nonzero result tells the sender that the picture was saved.
        if (message == WM_APP_SAVE_VIDEO_AREA) {
            auto* self = CHiddenWindow::GetOwner<DialogWindows>(window);
            self->savedPath = reinterpret_cast<const wchar_t*>(lParam);
            return self->saves ? 1 : 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    static inline LONG volatile s_classRefs = 0;
    ITelvaneMan& m_telvane;
    // Declared last and so destroyed first, while the members that its procedure writes to still
    // exist.
    CHiddenWindow m_videoArea;
};

class DialogCommands : public coretest::RoadTest {
protected:
    // The base class has already built locator_, and windows_ exists before this body runs, so the
    // window handle passed on is valid.
    DialogCommands() {
        SetAppWindows(&windows_);
        locator_.telvane.SetVideoWnd(windows_.VideoArea());
    }
    // Unhooks the windows before windows_ is destroyed. The loop then deletes the parent folder of
    // each noted path, not just the file.
    ~DialogCommands() override {
        SetAppWindows(nullptr);
        // Snapshots asked for made the run's private folder.
        for (const Opened& dialog : windows_.opened)
            if (!dialog.args.path.empty())
                std::filesystem::remove_all(std::filesystem::path(dialog.args.path).parent_path());
    }
    DialogWindows windows_{locator_.telvane};
};

TEST_F(DialogCommands, DialogLeavesFullScreenAndReturnsToIt) {
    locator_.telvane.SetFullScreen(true, false);
    ShowCameraInfo(3);
    ASSERT_EQ(windows_.opened.size(), 1u);
    EXPECT_EQ(windows_.opened[0].kind, AppDialog::kCameraInfo);
    EXPECT_EQ(windows_.opened[0].args.subject, 3u);
    // The flag was taken inside DoModal, so it shows the state while the dialog was open; the next
    // check shows the state after it closed.
    EXPECT_FALSE(windows_.opened[0].fullScreenWhileOpen);
    EXPECT_TRUE(locator_.telvane.IsFullScreen());
    // Without full screen before, none after.
    locator_.telvane.SetFullScreen(false, false);
    ShowServerInfo(8);
    EXPECT_FALSE(locator_.telvane.IsFullScreen());
}

TEST_F(DialogCommands, EachDialogInItsPlayModesOnly) {
    using Command = void (*)(uint32_t);
    const struct {
        Command command;
        AppDialog kind;
        std::vector<int> modes;
    } rows[] = {{ShowCameraInfo, AppDialog::kCameraInfo, {1, 2}},
                {ShowCameraDebugInfo, AppDialog::kDebugInfo, {1, 2}},
                {ShowServerInfo, AppDialog::kServerInfo, {1, 2}},
                {ShowSDCardStatus, AppDialog::kSDCardStatus, {1, 2}},
                {ShowControlDO, AppDialog::kControlDO, {1, 2}},
                {ShowIntranetTunnel, AppDialog::kIntranetTunnel, {1, 2}},
                {ShowLinuxTestCmd, AppDialog::kLinuxTestCmd, {1, 2}},
                {ShowAudioRestrain, AppDialog::kAudioRestrain, {1}}};
    for (const auto& row : rows) {
        // Mode 4 is in no row, so it checks the refusal for all the commands, and mode 2 does so
        // for ShowAudioRestrain.
        for (int mode : {1, 2, 4}) {
            locator_.playMode.mode = mode;
            // Cleared for each mode, so the count belongs to this one command call.
            windows_.opened.clear();
            row.command(5);
            const bool acts = std::find(row.modes.begin(), row.modes.end(), mode) != row.modes.end();
            // An assertion rather than an expectation, because the next lines index the first
            // entry.
            ASSERT_EQ(windows_.opened.size(), acts ? 1u : 0u) << int(row.kind) << " mode " << mode;
            if (acts) {
                EXPECT_EQ(windows_.opened[0].kind, row.kind);
            }
        }
    }
}

TEST_F(DialogCommands, DownloadDialogsForOneOrSeveralCameras) {
    ShowCameraDownloadBatch({4, 5}, L"T");  // live view: nothing
    locator_.playMode.mode = 2;
    // Even in the right mode an empty list opens nothing.
    ShowCameraDownloadBatch({}, L"T");
    EXPECT_TRUE(windows_.opened.empty());
    ShowCameraDownloadBatch({4}, L"T");
    // The cameras go in as 5, 4 and are expected back as 4, 5, so the batch command puts them in
    // order. A single camera gets the plain download dialog with its id as the subject instead.
    ShowCameraDownloadBatch({5, 4}, L"T");
    ASSERT_EQ(windows_.opened.size(), 2u);
    EXPECT_EQ(windows_.opened[0].kind, AppDialog::kCameraDownload);
    EXPECT_EQ(windows_.opened[0].args.subject, 4u);
    EXPECT_EQ(windows_.opened[1].kind, AppDialog::kCameraDownloadBatch);
    EXPECT_EQ(windows_.opened[1].args.cameras, (std::vector<uint32_t>{4, 5}));
    EXPECT_EQ(windows_.opened[1].args.title, L"T");
}

TEST_F(DialogCommands, VideoAreaSnapshotOnlyWhenSaved) {
    // The hidden window now answers 0, so the command must not open a dialog for a picture that
    // was never written.
    windows_.saves = false;
    SnapshotVideoArea();
    EXPECT_TRUE(windows_.opened.empty());
    windows_.saves = true;
    SnapshotVideoArea();
    ASSERT_EQ(windows_.opened.size(), 1u);
    EXPECT_EQ(windows_.opened[0].args.kind, 1);
    EXPECT_EQ(windows_.opened[0].args.path, windows_.savedPath);
    const std::filesystem::path folder = std::filesystem::path(windows_.savedPath).parent_path();
    // Masking with perms::all drops the set-id and sticky bits. What remains must be access for
    // the owner and nobody else.
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST_F(DialogCommands, CameraSnapshotNeedsItsRightAndAShownSession) {
    // Saving always succeeds here, so the command's own checks are the only thing that can stop a
    // snapshot.
    struct Saving : coretest::Sessions {
        bool SaveSnapshot(uint32_t, const std::wstring&, HWND) override { return true; }
    };
    // A separate locator is needed to put the saving sessions in place; the fixture's windows stay
    // installed and keep noting dialogs.
    struct Locator : coretest::RoadLocator {
        Saving saving;
        IVideoSessionMan* GetVideoSessionMan() override { return &saving; }
    } locator;
    locator.layout.SetLayout(4, false);
    InstallInitializeMan(&locator);
    SnapshotCamera(6);  // not shown
    // The session is shown from here on, so the next refusal can come only from the privilege
    // record.
    locator.saving.shown = {6};
    locator.servers.servers[0].privilege = {1, 4, 0};  // snapshots refused
    SnapshotCamera(6);
    EXPECT_TRUE(windows_.opened.empty());
    // The refusing record is still in place, so a dialog now proves that mode 4 does not consult
    // it.
    locator.playMode.mode = 4;  // local playback asks no right
    SnapshotCamera(6);
    ASSERT_EQ(windows_.opened.size(), 1u);
    EXPECT_EQ(windows_.opened[0].args.kind, 0);
    locator.playMode.mode = 1;
    // An all-zero record refuses nothing, so in mode 1 the active camera can be saved. Its dialog
    // is the second entry, after the one from mode 4.
    locator.servers.servers[0].privilege = {};
    locator.active.camera = 6;
    SnapshotActiveCamera();
    EXPECT_EQ(windows_.opened.size(), 2u);
}

}  // namespace
