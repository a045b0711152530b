// The playback source question: rows by offered sources, the choice buttons, what OK, Cancel and
// close answer, and when no question is asked at all.
#include <gtest/gtest.h>

#include <QTimer>
#include <functional>

#include "platform/ui/dialog.h"
#include "plovix/DlgPlaySourceQuery.h"
#include "plovix/LanguageMan.h"
#include "plovix/PlaySource.h"

namespace plovix {
namespace {

using Query = CDlgPlaySourceQuery;

// Holds the one modal hook the tests share and counts the questions it sees. A test installs its
// script with OnQuestion first, then opens the question, because the opening call returns only
// once the question has ended.
class PlaySourceQueryTest : public testing::Test {
protected:
    void SetUp() override { GetLanguageMan()->SetLanguage(1033); }
    // The hook captures this fixture, so it must be gone before the fixture is destroyed.
    void TearDown() override { zui::SetModalHook({}); }
    // `look` runs once a question is up and must end it; counts the questions asked.
    void OnQuestion(const std::function<void(Query&)>& look) {
        // `look` is captured by value because it runs later, when OnQuestion's parameter no longer
        // exists.
        zui::SetModalHook([this, look](CDialog* modal) {
            ++asked_;
            auto* query = dynamic_cast<Query*>(modal);
            ASSERT_NE(query, nullptr);
            // The zero timer puts `look` off until the event loop next turns, after this hook has
            // returned. Presses made there can end the question.
            QTimer::singleShot(0, [query, look] { look(*query); });
        });
    }
    // The click is sent, not posted, so its handler has finished when Press returns and the caller
    // can read the new selection at once. A failed assertion leaves only Press; the calling script
    // goes on.
    static void Press(CDialog& dialog, int id) {
        CWnd* button = dialog.GetDlgItem(id);
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->IsWindowVisible()) << id;
        ::SendMessageW(button->m_hWnd, BM_CLICK, 0, 0);
    }
    // Converts the control's screen rectangle to the dialog's client coordinates, the ones in
    // which the expected positions are written.
    static CRect Placed(CDialog& dialog, int id) {
        CRect r;
        dialog.GetDlgItem(id)->GetWindowRect(&r);
        dialog.ScreenToClient(&r);
        return r;
    }

    int asked_ = 0;
};

// A directory server camera with its server's recordings and its SD card.
const PlaySources kServerAndCard = OfferedPlaySources(4, 0x10 | 0x20 | 0x40 | 0x01, 0);

// Two rows are 25 high and 30 apart, so they fill 60 to 115. Each case starts from a new question
// with the server selected.
TEST_F(PlaySourceQueryTest, TwoSourcesAskWithTwoRowsAndAnswerTheChoice) {
    struct Case {
        const char* name;
        std::vector<int> presses;
        uint32_t answer;
    };
    const Case cases[] = {
        {"OK", {IDOK}, kPlaySourceServer},
        {"SD card, then OK", {Query::kIdSDCard, IDOK}, kPlaySourceSDCard},
        // A cancelled or closed question falls back to the default order.
        {"SD card, then Cancel", {Query::kIdSDCard, IDCANCEL}, kPlaySourceServer},
        {"close", {Query::kIdClose}, kPlaySourceServer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases run on one fixture, so the count starts again for each.
        asked_ = 0;
        OnQuestion([&c](Query& query) {
            EXPECT_EQ(query.GetSelected(), kPlaySourceServer);
            ASSERT_EQ(query.GetRows().size(), 2u);
            EXPECT_EQ(query.GetRows()[0].rect, CRect(0, 60, 280, 85));
            EXPECT_EQ(query.GetRows()[1].rect, CRect(0, 90, 280, 115));
            EXPECT_EQ(query.GetRows()[1].code, kPlaySourceSDCard);
            // Pressed in order; the last press of each case is the one that ends the question.
            for (int id : c.presses) {
                Press(query, id);
            }
        });
        EXPECT_EQ(ChoosePlaySource(kServerAndCard, true), c.answer);
        EXPECT_EQ(asked_, 1);
    }
}

TEST_F(PlaySourceQueryTest, RowsButtonsAndPicturesFollowTheOfferedSources) {
    // Four sources from one word: server 0x10 and 0x20, SD card 0x40, NAS 0x100 and 0x200, backup
    // 0x1000, 0x2000 and 0x4000. Bit 0x01 is needed by both SD card and NAS.
    PlaySources all =
        OfferedPlaySources(4, 0x10 | 0x20 | 0x40 | 0x01 | 0x100 | 0x200 | 0x1000 | 0x2000 | 0x4000, 0);
    Query query(all, nullptr);
    OnQuestion([](Query& q) {
        CRect client;
        q.GetClientRect(&client);
        EXPECT_EQ(client.Size(), CSize(280, 180));  // the background picture's size
        // Four rows are packed closer than two or three: the step is 24, equal to the row height,
        // so they touch and run from 40 to 136.
        const int tops[] = {40, 64, 88, 112};
        const uint32_t codes[] = {kPlaySourceServer, kPlaySourceBackup, kPlaySourceSDCard, kPlaySourceNAS};
        const int ids[] = {Query::kIdServer, Query::kIdBackup, Query::kIdSDCard, Query::kIdNAS};
        ASSERT_EQ(q.GetRows().size(), 4u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(q.GetRows()[i].code, codes[i]);
            EXPECT_EQ(q.GetRows()[i].rect.top, tops[i]);
            EXPECT_EQ(q.GetRows()[i].rect.Height(), 24);
            EXPECT_EQ(Placed(q, ids[i]).TopLeft(), CPoint(25, tops[i]));
            EXPECT_EQ(q.GetDlgItem(ids[i])->GetWindowText(), L"");
        }
        const CRect ok = Placed(q, IDOK);
        // OK ends at 125 and Cancel starts at 155, each 15 from 140, the middle of the 280 wide
        // client area.
        EXPECT_EQ(ok.TopLeft(), CPoint(140 - ok.Width() - 15, 145));
        EXPECT_EQ(Placed(q, IDCANCEL).TopLeft(), CPoint(155, 145));
        EXPECT_EQ(Placed(q, Query::kIdClose).right, 275);
        EXPECT_EQ(q.GetDlgItem(IDOK)->GetWindowText(), GetLanguageMan()->GetText(IDS_OK));
        // Pressing the selected source keeps it; another one takes over.
        Press(q, Query::kIdServer);
        EXPECT_EQ(q.GetSelected(), kPlaySourceServer);
        Press(q, Query::kIdNAS);
        EXPECT_EQ(q.GetSelected(), kPlaySourceNAS);
        Press(q, IDOK);
    });
    EXPECT_EQ(query.DoModal(), IDOK);
    // The choice can still be read after the dialog has closed.
    EXPECT_EQ(query.GetSelected(), kPlaySourceNAS);
}

// Three rows keep the step of 30 used for two, but start at 45 instead of 60.
TEST_F(PlaySourceQueryTest, ThreeRowsAndHiddenButtonsOfSourcesNotOffered) {
    // A media server camera: its recorder, SD card and NAS; no backup server there.
    Query query(OfferedPlaySources(2, 0, 0x400 | 0x800 | 0x08 | 0x01 | 0x20 | 0x40), nullptr);
    OnQuestion([](Query& q) {
        ASSERT_EQ(q.GetRows().size(), 3u);
        EXPECT_EQ(q.GetRows()[0].rect.top, 45);
        EXPECT_EQ(q.GetRows()[1].rect.top, 75);
        EXPECT_EQ(q.GetRows()[2].rect.top, 105);
        // The button of a source that is not offered still exists as a control and is only hidden,
        // so GetDlgItem can be used on it.
        EXPECT_FALSE(q.GetDlgItem(Query::kIdBackup)->IsWindowVisible());
        EXPECT_TRUE(q.GetDlgItem(Query::kIdNAS)->IsWindowVisible());
        Press(q, IDCANCEL);
    });
    EXPECT_EQ(query.DoModal(), IDCANCEL);
    // Cancelling leaves the dialog itself with no source. The fallback to the default order comes
    // from ChoosePlaySource, which the first test goes through.
    EXPECT_EQ(query.GetSelected(), kPlaySourceAny);
}

TEST_F(PlaySourceQueryTest, NoQuestionBelowTwoSourcesOrWithTheSwitchOff) {
    // Should a question come up after all, this ends it, so the test fails on the count instead of
    // waiting for an answer.
    OnQuestion([](Query& q) { q.EndDialog(IDCANCEL); });
    // Without 0x20 the server drops out and one source remains, which is answered without asking.
    // Server type 3 offers nothing even with all bits set, so the answer is kPlaySourceAny.
    const struct {
        const char* name;
        PlaySources offered;
        bool ask;
        uint32_t answer;
    } cases[] = {
        {"switch off", kServerAndCard, false, kPlaySourceServer},
        {"server only", OfferedPlaySources(4, 0x10 | 0x20, 0), true, kPlaySourceServer},
        {"bit 0x10 without 0x20", OfferedPlaySources(4, 0x10 | 0x40 | 0x01, 0), true, kPlaySourceSDCard},
        {"other server type", OfferedPlaySources(3, 0xFFFFFFFF, 0xFFFFFFFF), true, kPlaySourceAny},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChoosePlaySource(c.offered, c.ask), c.answer);
    }
    // The count is not reset between cases, so zero here covers all of them.
    EXPECT_EQ(asked_, 0);
}

}  // namespace
}  // namespace plovix

namespace plovix {
namespace {

TEST(PlaySourceAvailability, EverySourceNeedsAllBitsOfItsRowInTheWordOfItsServerType) {
    const struct {
        int32_t serverType;
        bool msWord;  // the media server's word rather than the directory's
        uint32_t bits;
        // A pointer to the flag under test lets one loop check every source.
        bool PlaySources::*source;
    } rows[] = {
        {4, false, 0x10 | 0x20, &PlaySources::server},
        {4, false, 0x1000 | 0x2000 | 0x4000, &PlaySources::backup},
        {4, false, 0x40 | 0x01, &PlaySources::sdCard},
        {4, false, 0x100 | 0x200 | 0x01, &PlaySources::nas},
        {2, true, 0x400 | 0x800, &PlaySources::server},
        {2, true, 0x08 | 0x01, &PlaySources::sdCard},
        {2, true, 0x20 | 0x40 | 0x01, &PlaySources::nas},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.serverType << " " << std::hex << r.bits);
        // Puts the word in the argument its server type reads and zero in the other.
        const auto offered = [&r](uint32_t word) {
            return OfferedPlaySources(r.serverType, r.msWord ? 0 : word, r.msWord ? word : 0).*r.source;
        };
        EXPECT_TRUE(offered(r.bits));
        // Removes one needed bit at a time: for the NAS row 0x301 it tries 0x300, 0x201 and 0x101.
        // The loop ends when the shift pushes the bit out of the 32-bit word and leaves 0.
        for (uint32_t bit = 1; bit != 0; bit <<= 1) {
            if (r.bits & bit) {
                EXPECT_FALSE(offered(r.bits & ~bit)) << bit;
            }
        }
        // The other server type's word does not count.
        EXPECT_FALSE(OfferedPlaySources(r.serverType, r.msWord ? r.bits : 0, r.msWord ? 0 : r.bits).*
                     r.source);
    }
    // A media server has no backup server; only type 2 labels the server row as a recorder.
    EXPECT_FALSE(OfferedPlaySources(2, 0xFFFFFFFF, 0xFFFFFFFF).backup);
    EXPECT_FALSE(OfferedPlaySources(4, 0xFFFFFFFF, 0xFFFFFFFF).recorder);
}

}  // namespace
}  // namespace plovix
