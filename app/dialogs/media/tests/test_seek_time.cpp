// The seek-time dialog: opened on the clock, days following their month, the begin never after the
// end, and years offered up to next year.
#include "app/dialogs/media/DlgSeekTime.h"
#include "app/dialogs/media/tests/RangeLists.h"
#include "platform/clock.h"

namespace mediatest {
namespace {

using SeekUnit = CFreeTimeRange::Unit;

// Puts the seek-time dialog on a clock that stands still at a chosen moment, so each expected
// year, date and hour is fixed. A test calls Open first, changes the lists with Choose, and reads
// the outcome through Column or the dialog's GetRange.
struct SeekTime : ::testing::Test {
    // Walks the units in enum order, giving year, month, day, hour and minute of the begin lists,
    // or of the end lists when end is true.
    std::vector<int> Column(bool end) {
        std::vector<int> values;
        for (int unit = 0; unit < CFreeTimeRange::kUnits; ++unit) {
            values.push_back(SelectedValue(dialog->m_range.List(end, SeekUnit(unit))));
        }
        return values;
    }
    // Must come before any use of dialog, which is null until then. The clock is set first because
    // the dialog reads it while being built.
    void Open(int64_t wallMs) {
        clock = std::make_unique<zplat::VirtualClock>(0, wallMs);
        // Built on the clock too: what a caller reads without OK depends on the year.
        dialog = std::make_unique<CDlgSeekTime>(nullptr);
        ASSERT_TRUE(dialog->Create(CDlgSeekTime::kTemplate, nullptr));
    }
    void TearDown() override {
        // The window goes before its object does; dialog is still null if a test never got through
        // Open.
        if (dialog) {
            dialog->DestroyWindow();
        }
    }

    // Declared before dialog, so it is destroyed after it and the dialog never outlives its clock.
    std::unique_ptr<zplat::VirtualClock> clock;
    std::unique_ptr<CDlgSeekTime> dialog;
};

TEST_F(SeekTime, OpensOnTheClockAndOkReturnsTheHour) {
    Open(LocalMs(2013, 5, 24, 14, 37));
    // The 37 minutes of the clock are not taken over: begin gets minute 0 and end 59, so the range
    // spans the whole hour.
    EXPECT_EQ(Column(false), (std::vector<int>{2013, 5, 24, 14, 0}));
    EXPECT_EQ(Column(true), (std::vector<int>{2013, 5, 24, 14, 59}));
    dialog->OnOK();
    uint32_t beginDate = 0, endDate = 0;
    int beginHour = -1, beginMinute = -1, endHour = -1, endMinute = -1;
    dialog->GetRange(beginDate, beginHour, beginMinute, endDate, endHour, endMinute);
    // Dates are packed as year * 10000 + month * 100 + day: 2013, 5, 24 gives 20130524.
    EXPECT_EQ(std::vector<int>({int(beginDate), beginHour, beginMinute, int(endDate), endHour, endMinute}),
              std::vector<int>({20130524, 14, 0, 20130524, 14, 59}));
}

TEST_F(SeekTime, CancelLeavesTheFullExtentOfTheLists) {
    Open(LocalMs(2013, 5, 24, 14, 37));
    dialog->OnCancel();
    uint32_t beginDate = 0, endDate = 0;
    int beginHour = -1, beginMinute = -1, endHour = -1, endMinute = -1;
    dialog->GetRange(beginDate, beginHour, beginMinute, endDate, endHour, endMinute);
    // The selected hour is not returned here. The range runs from the first day of 2004 to the
    // last day of 2024, the last year offered in 2013.
    EXPECT_EQ(std::vector<int>({int(beginDate), beginHour, beginMinute, int(endDate), endHour, endMinute}),
              std::vector<int>({20040101, 0, 0, 20241231, 23, 59}));
}

TEST_F(SeekTime, DaysFollowTheMonthAndAKeptDayFallsToTheMonthsLast) {
    Open(LocalMs(2013, 5, 24, 14, 37));
    struct Case {
        int year, month, days;
    } cases[] = {{2012, 2, 29}, {2013, 2, 28}, {2016, 2, 29}, {2013, 4, 30}, {2013, 12, 31}};
    for (const Case& c : cases) {
        Choose(dialog->m_range.List(false, SeekUnit::kYear), c.year);
        Choose(dialog->m_range.List(false, SeekUnit::kMonth), c.month);
        EXPECT_EQ(dialog->m_range.List(false, SeekUnit::kDay).GetCount(), c.days) << c.year << "-" << c.month;
    }
    Choose(dialog->m_range.List(false, SeekUnit::kYear), 2013);
    Choose(dialog->m_range.List(false, SeekUnit::kMonth), 5);
    // May has a 31st and June does not, so the next choice must pull the day to 30.
    Choose(dialog->m_range.List(false, SeekUnit::kDay), 31);
    Choose(dialog->m_range.List(false, SeekUnit::kMonth), 6);
    EXPECT_EQ(SelectedValue(dialog->m_range.List(false, SeekUnit::kDay)), 30);
}

TEST_F(SeekTime, AnEndBeforeTheBeginMovesTheBeginDown) {
    Open(LocalMs(2013, 5, 24, 14, 37));
    // The end becomes 2010-05-24 14:59, before the begin in 2013. Taking the begin's year down to
    // 2010 is enough, as its other units already fit.
    Choose(dialog->m_range.List(true, SeekUnit::kYear), 2010);
    EXPECT_EQ(Column(false), (std::vector<int>{2010, 5, 24, 14, 0}));
    Choose(dialog->m_range.List(false, SeekUnit::kMonth), 2);
    EXPECT_EQ(dialog->m_range.List(false, SeekUnit::kDay).GetCount(), 28);
    // Equal down to the hour: an end minute below the begin takes the begin down with it.
    Choose(dialog->m_range.List(true, SeekUnit::kMonth), 2);
    Choose(dialog->m_range.List(false, SeekUnit::kMinute), 40);
    Choose(dialog->m_range.List(true, SeekUnit::kMinute), 10);
    EXPECT_EQ(Column(false), (std::vector<int>{2010, 2, 24, 14, 10}));
    // A begin after the end moves the end up.
    Choose(dialog->m_range.List(false, SeekUnit::kHour), 20);
    // The begin at 20:10 has passed the end at 14:10, so the end's hour rises to 20 and its minute
    // stays at 10.
    EXPECT_EQ(Column(true), (std::vector<int>{2010, 2, 24, 20, 10}));
}

TEST_F(SeekTime, YearsRunToNextYearUntilTheLastOf32BitTimes) {
    struct Case {
        // The last year is next year, held between 2024 and 2037: 2013 gives 2024, 2026 gives
        // 2027, and 2040 gives 2037. Signed 32-bit times run out in January 2038.
        int now, last;
    } cases[] = {{2013, 2024}, {2024, 2025}, {2026, 2027}, {2036, 2037}, {2037, 2037}, {2040, 2037}};
    for (const Case& c : cases) {
        EXPECT_EQ(CFreeTimeRange::LastYear(c.now), c.last) << c.now;
    }
    Open(LocalMs(2026, 12, 13, 23, 40));
    EXPECT_EQ(ListValues(dialog->m_range.List(false, SeekUnit::kYear)).back(), 2027);
    EXPECT_EQ(Column(false), (std::vector<int>{2026, 12, 13, 23, 0}));
    // Neither OK nor Cancel has run, yet the range already ends on the last day of the last
    // offered year.
    uint32_t beginDate = 0, endDate = 0;
    int beginHour = -1, beginMinute = -1, endHour = -1, endMinute = -1;
    dialog->GetRange(beginDate, beginHour, beginMinute, endDate, endHour, endMinute);
    EXPECT_EQ(endDate, 20271231u);
}

}  // namespace
}  // namespace mediatest
