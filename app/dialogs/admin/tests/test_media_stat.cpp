// The local statistics window: rows for the cameras shown, added on a first event and kept.
#include <QImage>

#include "app/dialogs/admin/DlgMediaStat.h"
#include "app/dialogs/admin/tests/AdminFixture.h"
#include "app/model/live/VideoCameraMan.h"
#include "app/text/LangText.h"

namespace {

using admintest::AdminFixture;

// Rates are the test's; events reach the sinks.
struct Stats : IMediaStatMan {
    // Lookups go through operator[], so a camera whose rate was not set reads as 0 and gains an
    // entry.
    std::map<uint32_t, int> fps, bps, totalFps, totalBps;
    void AddCamera(uint32_t, uint32_t) override {}
    void RemoveCamera(uint32_t) override {}
    void ResetCamera(uint32_t) override {}
    void CountFrame(uint32_t, const MediaFrame*) override {}
    int GetFPS(uint32_t camera) override { return fps[camera]; }
    int GetBPS(uint32_t camera) override { return bps[camera]; }
    int GetTotalFPS(uint32_t camera) override { return totalFps[camera]; }
    int GetTotalBPS(uint32_t camera) override { return totalBps[camera]; }
    // The event carries just the camera number. The rate is read back through the matching getter,
    // so a test sets the map before it raises the event.
    void OnStatFPS(uint32_t camera) override {
        Notify(zelk::COperator<IStatFPSSink, &IStatFPSSink::OnStatFPS, uint32_t>(camera));
    }
    void OnStatBPS(uint32_t camera) override {
        Notify(zelk::COperator<IStatBPSSink, &IStatBPSSink::OnStatBPS, uint32_t>(camera));
    }
    void OnStatTotalFPS(uint32_t camera) override {
        Notify(zelk::COperator<IStatTotalFPSSink, &IStatTotalFPSSink::OnStatTotalFPS, uint32_t>(camera));
    }
    void OnStatTotalBPS(uint32_t camera) override {
        Notify(zelk::COperator<IStatTotalBPSSink, &IStatTotalBPSSink::OnStatTotalBPS, uint32_t>(camera));
    }
};

// Hands the dialog the objects held here, so a test can change what the dialog reads while it is
// open. The getters return pointers into this object and are valid only as long as it lives.
struct StatLocator : admintest::AdminLocator {
    using AdminLocator::AdminLocator;
    Stats stats;
    CVideoCameraMan windows;
    coretest::FakePlayMode playMode;
    coretest::FakeCameraLocal local;
    IMediaStatMan* GetMediaStatMan() override { return &stats; }
    IVideoCameraMan* GetVideoCameraMan() override { return &windows; }
    IPlayModeMan* GetPlayModeMan() override { return &playMode; }
    ICameraLocalMan* GetCameraLocalMan() override { return &local; }
};

class MediaStatDialog : public AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        stat_ = std::make_unique<StatLocator>(Utf8ToWide((root_ / "program").string()));
        // This passes a plain pointer and stat_ keeps the ownership, so the locator has to be
        // uninstalled before stat_ is reset.
        InstallInitializeMan(stat_.get());
        stat_->cameras.cameras[7].name = L"Gate";
        stat_->cameras.cameras[8].name = L"Yard";
        stat_->cameras.cameras[9].name = L"Dock";
    }
    void TearDown() override {
        // The locator's stores write into the run's folder as they go: gone before it is removed.
        InstallInitializeMan(nullptr);
        stat_.reset();
        AdminFixture::TearDown();
    }
    // Columns 0 to 4 are the name, frame rate, byte rate, total frame rate and total byte rate. A
    // cell not filled yet reads as an empty string.
    std::vector<std::wstring> Row(CDlgMediaStat& dialog, int row) {
        std::vector<std::wstring> texts;
        for (int column = 0; column < 5; ++column)
            texts.push_back(dialog.GetList().GetItemText(row, column));
        return texts;
    }
    std::unique_ptr<StatLocator> stat_;
};

TEST_F(MediaStatDialog, RowsForTheCamerasShownThenOnFirstEventsAndNeverRemoved) {
    Stats& stats = stat_->stats;
    // Camera 8 goes in first, under the higher position 2. Row 0 is expected to be camera 8, so
    // the rows are sorted neither by position nor by camera number.
    stat_->windows.AppendCamera(2, 8);
    stat_->windows.AppendCamera(0, 7);
    stats.fps[8] = 2500;
    stats.bps[8] = 102400 * 100;
    stats.totalFps[8] = 2450;
    stats.totalBps[8] = 51200;
    CDlgMediaStat dialog(nullptr);
    const std::wstring file = Utf8ToWide((root_ / "stat.png").string());
    RunModal(dialog, [&] {
        // No event has been raised yet, so these two rows come from the camera windows alone.
        EXPECT_EQ(dialog.GetList().GetItemCount(), 2);
        // The four rates differ and the expected texts come from the same formatters, so this
        // checks which rate lands in which column, not the wording.
        EXPECT_EQ(Row(dialog, 0),
                  (std::vector<std::wstring>{L"Yard", FormatFpsText(2500), FormatByteRateText(102400 * 100),
                                             FormatFpsText(2450), FormatByteRateText(51200)}));
        EXPECT_EQ(dialog.GetList().GetItemText(1, 0), L"Gate");
        // A camera opened later gets its row on its first event, at the end.
        stats.fps[9] = 1200;
        stats.OnStatFPS(9);
        EXPECT_EQ(dialog.GetList().GetItemCount(), 3);
        // An event fills its own column. The other three stay empty instead of showing a zero
        // rate.
        EXPECT_EQ(Row(dialog, 2), (std::vector<std::wstring>{L"Dock", FormatFpsText(1200), L"", L"", L""}));
        stats.bps[9] = 300;
        stats.OnStatBPS(9);
        EXPECT_EQ(dialog.GetList().GetItemText(2, 2), FormatByteRateText(300));
        // Closing a camera keeps its row.
        stat_->windows.RemoveCamera(0);
        // Camera 7 has left the windows but its row is still there, so the event must neither add
        // a second row nor drop the first.
        stats.OnStatTotalFPS(7);
        EXPECT_EQ(dialog.GetList().GetItemCount(), 3);
        // The picture needs a live window, so it is taken before OnCancel.
        EXPECT_TRUE(zui::SaveWindowPng(dialog.m_hWnd, file));
        dialog.OnCancel();
    });
    // The dialog object is still in scope with its window closed. The call has no assertion and
    // just has to return.
    stats.OnStatFPS(10);  // closed: heard by nobody
    const QImage image(QString::fromStdWString(file));
    // A horizontal dialog unit is a quarter of the average character width and a vertical one an
    // eighth of the height. With a 6 by 13 font, 300 by 160 units give 450 by 260 pixels.
    EXPECT_EQ(image.width(), 300 * 3 / 2);
    EXPECT_EQ(image.height(), 160 * 13 / 8);
}

TEST_F(MediaStatDialog, LocalPlaybackNamesTheLocalCameraAndAnEmptyAreaStartsEmpty) {
    // Camera 7 has a name in both lists, "Gate" and "Recorded gate", so the text in the row tells
    // which list was asked in this mode.
    stat_->playMode.mode = 4;
    stat_->local.names[7] = L"Recorded gate";
    CDlgMediaStat dialog(nullptr);
    RunModal(dialog, [&] {
        // No camera window was appended, so there is nothing to list until the first event.
        EXPECT_EQ(dialog.GetList().GetItemCount(), 0);
        stat_->stats.OnStatFPS(7);
        EXPECT_EQ(dialog.GetList().GetItemText(0, 0), L"Recorded gate");
        dialog.OnCancel();
    });
}

}  // namespace
