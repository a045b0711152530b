/*
 * Exercises CServerConnHelper, which holds ranked connection attempts and picks one, and the
 * timers made by CreateServerTimer. The attempt tests feed connect results and closes to a set of
 * FakeConnections, then check the pick and, through the ConnLogs, which connections were released.
 * They cover ownership too: what the set discards or still holds at its end is released, and a
 * detached connection is left to the test. The timer tests advance a virtual clock and dispatch
 * posted messages by hand, so a minute passes without real waiting.
 */
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <vector>

#include "platform/clock.h"
#include "platform/winmsg.h"
#include "serverconn/NetworkUse.h"
#include "serverconn/ServerConnHelper.h"
#include "serverconn/ServerTimer.h"
#include "serverconn/tests/FakeConnection.h"

using namespace ServerConn;

namespace {

// Networking is up on the test thread for every test here; released connections are deleted by
// the library when the last user goes.
class NetworkUser : public ::testing::Test {
protected:
    void SetUp() override { NetworkThreadAddRef(); }
    void TearDown() override { NetworkThreadRelease(); }

    // Logs outlive the connections, which the library deletes at the latest in TearDown.
    ConnLog* NewLog() { return &m_logs.emplace_back(); }

private:
    // A deque doesn't move its elements when it grows at the end, so pointers from NewLog stay
    // valid. With a vector, a later NewLog could leave earlier connections writing to freed
    // memory.
    std::deque<ConnLog> m_logs;
};

using AttemptSet = NetworkUser;

// One event in a scripted scenario. The rank names the attempt it applies to; Drop concerns the
// whole set, so its rank is ignored and given as 0.
struct Step {
    enum Kind { Add, AddNotReady, Connect, Fail, Ready, Close, Drop } kind;
    int rank;
};

// The smallest rank number is the best. A connected attempt is held back while a better one is
// pending: with 1, 2 and 3 added and 2 connected, GetBest gives null because 1 may still succeed.
// Once 1 fails, 2 wins although 3 is still pending. DropUnconnected ends the waiting by discarding
// whatever isn't both connected and ready.
TEST_F(AttemptSet, PicksTheBestRankedUsableAttempt) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int best;                    // rank GetBest gives, 0 for none
        std::vector<int> destroyed;  // ranks discarded on the way
    } cases[] = {
        {"lower rank up, better pending",
         {{Step::Add, 1}, {Step::Add, 2}, {Step::Add, 3}, {Step::Connect, 2}},
         0,
         {}},
        {"better fails",
         {{Step::Add, 1}, {Step::Add, 2}, {Step::Add, 3}, {Step::Connect, 2}, {Step::Fail, 1}},
         2,
         {1}},
        {"grace over: drop unconnected",
         {{Step::Add, 1}, {Step::Add, 3}, {Step::Connect, 3}, {Step::Drop, 0}},
         3,
         {1}},
        {"best up at once", {{Step::Add, 1}, {Step::Add, 2}, {Step::Connect, 1}}, 1, {}},
        {"connected but not ready", {{Step::AddNotReady, 1}, {Step::Connect, 1}}, 0, {}},
        {"ready later", {{Step::AddNotReady, 1}, {Step::Connect, 1}, {Step::Ready, 1}}, 1, {}},
        {"not ready is dropped", {{Step::AddNotReady, 1}, {Step::Connect, 1}, {Step::Drop, 0}}, 0, {1}},
        {"better closes", {{Step::Add, 1}, {Step::Add, 2}, {Step::Close, 1}, {Step::Connect, 2}}, 2, {1}},
        {"empty", {}, 0, {}},
        {"all fail", {{Step::Add, 1}, {Step::Add, 2}, {Step::Fail, 2}, {Step::Fail, 1}}, 0, {1, 2}},
    };
    for (const Case& c : cases) {
        std::map<int, ConnLog*> logs;
        std::map<int, INetConnection*> byRank;
        {
            // The set lives in its own scope so that its destructor has run before the logs are
            // checked again below.
            CServerConnHelper set;
            for (const Step& step : c.steps) {
                // For an Add this is null until the case below stores the new connection; for Drop
                // it merely leaves an unused null entry under rank 0.
                INetConnection* conn = byRank[step.rank];
                switch (step.kind) {
                    case Step::Add:
                    case Step::AddNotReady:
                        conn = byRank[step.rank] = new FakeConnection(logs[step.rank] = NewLog());
                        // The third argument is the initial ready state. AddNotReady passes false,
                        // and such an attempt can't be picked after connecting until MarkReady is
                        // called.
                        set.Add(conn, step.rank, step.kind == Step::Add);
                        break;
                    case Step::Connect:
                        set.OnConnectResult(conn, 0);
                        break;
                    case Step::Fail:
                        set.OnConnectResult(conn, 10061);
                        break;
                    case Step::Ready:
                        set.MarkReady(conn);
                        break;
                    case Step::Close:
                        set.OnClosed(conn, 3);
                        break;
                    case Step::Drop:
                        set.DropUnconnected();
                        break;
                }
            }
            INetConnection* best = set.GetBest();
            // The pick is compared by address, so returning some other connected attempt fails the
            // case.
            EXPECT_EQ(best, c.best == 0 ? nullptr : byRank[c.best]) << c.name;
            for (const auto& [rank, log] : logs) {
                const bool expected =
                    std::find(c.destroyed.begin(), c.destroyed.end(), rank) != c.destroyed.end();
                EXPECT_EQ(log->released, expected) << c.name << " rank " << rank;
                // Membership and release must agree: an attempt the set has released is gone from
                // it, and one it still holds has not been released.
                EXPECT_EQ(set.Contains(byRank[rank]), !expected) << c.name << " rank " << rank;
            }
            if (best != nullptr) {
                // Detach takes the winner out without disconnecting or releasing it, and from here
                // on the test owns it.
                set.Detach(best);
                EXPECT_FALSE(set.Contains(best));
            }
        }
        // The set's destruction releases the rest; the detached one is the owner's.
        for (const auto& [rank, log] : logs) {
            // With best 0 no rank matches, so every connection of that case must have been
            // released by now.
            const bool detached = c.best == rank;
            EXPECT_EQ(log->released, !detached) << c.name << " rank " << rank;
            if (detached) {
                EXPECT_EQ(log->disconnects, 0) << c.name;
                // The destructor still writes to the log, which is fine because the fixture's
                // deque outlives this loop.
                delete byRank[rank];
            }
        }
    }
}

TEST_F(AttemptSet, LookupsAndWalk) {
    CServerConnHelper set;
    EXPECT_EQ(set.GetBest(), nullptr);
    EXPECT_EQ(set.First(), nullptr);
    std::vector<INetConnection*> conns;
    for (int i = 0; i < 3; ++i) {
        conns.push_back(new FakeConnection(NewLog()));
        set.Add(conns.back(), i + 1, true);
    }
    // Never added to the set: the queries must answer false for an unknown connection.
    FakeConnection stranger;
    EXPECT_FALSE(set.IsConnected(&stranger));
    EXPECT_FALSE(set.IsReady(&stranger));
    EXPECT_FALSE(set.Contains(&stranger));
    EXPECT_EQ(set.GetByRank(2), conns[1]);
    EXPECT_EQ(set.GetByRank(4), nullptr);
    EXPECT_EQ(set.GetRank(conns[2]), 3);
    // Marks the attempt connected without going through OnConnectResult. It is ready as well
    // because it was added with true.
    set.MarkConnected(conns[0]);
    EXPECT_TRUE(set.IsConnected(conns[0]));
    EXPECT_TRUE(set.IsReady(conns[0]));
    set.SetStartTime(100);
    set.SetDeadline(5000);
    EXPECT_EQ(set.GetStartTime(), 100u);
    EXPECT_EQ(set.GetDeadline(), 5000u);

    std::vector<INetConnection*> walked;
    // First restarts the walk and Next continues it. The limit of 10 ends the loop if the walk
    // never reaches null, so the test fails on the size instead of hanging.
    for (INetConnection* c = set.First(); c != nullptr && walked.size() < 10; c = set.Next()) {
        walked.push_back(c);
    }
    EXPECT_EQ(walked.size(), 3u);
    EXPECT_EQ(set.Next(), nullptr);
}

// Two attempts may share a rank. Lookup by rank then finds the later one, yet the earlier stays in
// the set's care and is still released by Discard.
TEST_F(AttemptSet, RankTakenOverByALaterAttempt) {
    ConnLog* first = NewLog();
    auto* a = new FakeConnection(first);
    auto* b = new FakeConnection(NewLog());
    CServerConnHelper set;
    set.Add(a, 1, true);
    set.Add(b, 1, true);
    EXPECT_EQ(set.GetByRank(1), b);
    set.OnConnectResult(a, 0);
    EXPECT_EQ(set.GetBest(), nullptr);  // the rank belongs to b, which is still pending
    set.Discard(a);
    EXPECT_TRUE(first->released);
    EXPECT_EQ(set.GetByRank(1), b);  // discarding a leaves b's rank alone
    set.OnConnectResult(b, 0);
    EXPECT_EQ(set.GetBest(), b);
}

TEST_F(AttemptSet, DisconnectCallbacksFindTheAttemptGone) {
    CServerConnHelper set;
    ConnLog* logs[3] = {NewLog(), NewLog(), NewLog()};
    FakeConnection* conns[3];
    for (int i = 0; i < 3; ++i) {
        conns[i] = new FakeConnection(logs[i]);
        set.Add(conns[i], i + 1, true);
    }
    // Rank 3 is connected and ready, so DropUnconnected must keep it and remove ranks 1 and 2.
    set.OnConnectResult(conns[2], 0);
    // Discarding rank 1 makes its transport report the close of rank 2 as well, and itself again.
    conns[0]->onDisconnect = [&] {
        // Runs inside the disconnect of rank 1, so the set has to forget an attempt before
        // disconnecting it. The second close report for it must then do nothing.
        EXPECT_FALSE(set.Contains(conns[0]));
        set.OnClosed(conns[0], 3);
        // Removes rank 2 while DropUnconnected is still at work, so that function can't rely on a
        // position or list taken before the disconnect.
        set.OnClosed(conns[1], 3);
    };
    set.DropUnconnected();
    EXPECT_TRUE(logs[0]->released);
    EXPECT_TRUE(logs[1]->released);
    EXPECT_FALSE(logs[2]->released);
    EXPECT_EQ(set.GetBest(), conns[2]);
    conns[0]->onDisconnect = nullptr;  // parked until networking stops; the set goes first
}

// Stamps each firing with timeGetTime, so the tests can measure the gaps between firings.
class RecordingSink : public IServerTimerSink {
public:
    void OnTimer(IServerTimer* timer, int32_t arg) override { fired.push_back({timer, arg, timeGetTime()}); }
    struct Fire {
        IServerTimer* timer;
        int32_t arg;
        DWORD at;
    };
    std::vector<Fire> fired;
};

// Drives virtual time in 12 ms steps and dispatches what the reactor posts, until `done` or the
// time limit.
template <class Done>
void RunFor(zplat::VirtualClock& clock, uint64_t limitMs, Done done) {
    // done is checked before each step, so the run stops soon after the awaited event. The time
    // can overshoot the limit by less than one step: 130000 takes 10834 steps, which is 130008 ms.
    for (uint64_t elapsed = 0; elapsed < limitMs && !done(); elapsed += 12) {
        clock.Advance(12);
        MSG msg;
        // Drains the queue after each step so that callbacks run near their due time. The cap of
        // 1000 keeps handlers that go on posting messages from trapping the loop.
        for (int i = 0; i < 1000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            DispatchMessageW(&msg);
        }
    }
}

TEST(ServerTimer, RepeatsUntilStopped) {
    zplat::VirtualClock clock(1000);
    RecordingSink sink;
    IServerTimer* timer = CreateServerTimer(&sink);
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->IsActive());
    timer->Start(60000, 3);
    EXPECT_TRUE(timer->IsActive());
    EXPECT_EQ(timer->GetInterval(), 60000u);
    EXPECT_EQ(timer->GetArg(), 3);
    const DWORD start = timeGetTime();
    // Two periods take 120000 ms, which leaves 10000 ms of slack before the run gives up.
    RunFor(clock, 130000, [&] { return sink.fired.size() >= 2; });
    ASSERT_EQ(sink.fired.size(), 2u);
    EXPECT_EQ(sink.fired[0].timer, timer);
    EXPECT_EQ(sink.fired[0].arg, 3);
    // The unsigned difference stays right even if the millisecond counter wraps between the two
    // readings.
    EXPECT_GE(sink.fired[0].at - start, 60000u);
    EXPECT_LE(sink.fired[0].at - start, 60100u);
    // The gap may fall 100 ms short of the interval, matching how late the first firing is allowed
    // to be.
    EXPECT_GE(sink.fired[1].at - sink.fired[0].at, 59900u);
    EXPECT_TRUE(timer->IsActive());

    timer->Stop();
    EXPECT_FALSE(timer->IsActive());
    EXPECT_EQ(timer->GetInterval(), 0u);
    EXPECT_EQ(timer->GetArg(), 0);
    // Runs past a full interval with no early exit, so a stopped timer that still fired would show
    // up as a third entry.
    RunFor(clock, 70000, [] { return false; });
    EXPECT_EQ(sink.fired.size(), 2u);

    // The top bit of the interval is ignored.
    timer->Start(0x80001000u, 1);
    const DWORD restart = timeGetTime();
    RunFor(clock, 10000, [&] { return sink.fired.size() >= 3; });
    ASSERT_EQ(sink.fired.size(), 3u);
    // Without its top bit 0x80001000 is 0x1000, or 4096 ms. The firing also shows that a stopped
    // timer can be started again.
    EXPECT_GE(sink.fired[2].at - restart, 4096u);
    EXPECT_LE(sink.fired[2].at - restart, 4200u);
    EXPECT_TRUE(DestroyServerTimer(timer));
}

// DestroyServerTimer must recognise the timers it may destroy. This one lives on the stack, so
// deleting it would be an error; the call has to return false and leave it alone, and null gets
// false too.
TEST(ServerTimer, DestroyRefusesForeignTimers) {
    class Foreign : public IServerTimer {
    public:
        void Stop() override {}
        void Start(uint32_t, int32_t) override {}
        bool IsActive() override { return false; }
        uint32_t GetInterval() override { return 0; }
        int32_t GetArg() override { return 0; }
    } foreign;
    EXPECT_FALSE(DestroyServerTimer(&foreign));
    EXPECT_FALSE(DestroyServerTimer(nullptr));
}

}  // namespace
