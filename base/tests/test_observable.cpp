/*
 * Checks how a raise walks its registered sinks while sinks come and go, also from inside a call.
 * Raiser is the observable and its own way in: OnTick wraps the value in a TickOperator, and
 * Notify carries it to the sinks. Each Sink counts its calls and then runs an optional hook,
 * through which a test registers, unregisters or raises in the middle of a walk. The sinks of the
 * fixture lie in one array, which fixes the address order the walk follows.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "base/ZelkObservable.h"

namespace {

struct ITickSink {
    virtual void OnTick(int value) = 0;
};

using Ticks = zelk::IZelkObservable<ITickSink>;
using TickOperator = zelk::COperator<ITickSink, &ITickSink::OnTick, int>;

// The observable side of a manager: its sink method is the raise.
struct Raiser : Ticks {
    void OnTick(int value) override { Notify(TickOperator(value)); }
};

struct Sink : ITickSink {
    int calls = 0;
    int last = 0;
    // Runs after calls and last are set, so a raise made from the hook overwrites last with the
    // inner value.
    std::function<void()> during;
    void OnTick(int value) override {
        ++calls;
        last = value;
        if (during)
            during();
    }
};

// Three sinks at ascending addresses: A, B, C.
struct ThreeSinks : ::testing::Test {
    Raiser raiser;
    Sink s[3];
    Sink& a = s[0];
    Sink& b = s[1];
    Sink& c = s[2];
    void RegisterAll() {
        for (Sink& sink : s)
            raiser.Register(&sink);
    }
};

// Registering twice still gives one call per raise and is undone by a single Unregister. The
// second Register answers true as well; only null is refused.
TEST_F(ThreeSinks, RegistrationDoesNotCount) {
    raiser.OnTick(1);  // empty: nobody
    EXPECT_TRUE(raiser.Register(&a));
    EXPECT_TRUE(raiser.Register(&a));
    raiser.OnTick(2);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.last, 2);

    raiser.Unregister(&a);
    raiser.OnTick(3);
    EXPECT_EQ(a.calls, 1);

    // Removing a stranger must leave nothing behind that hinders its later registration.
    raiser.Unregister(&b);  // never registered
    EXPECT_TRUE(raiser.Register(&b));
    raiser.Unregister(&b);
    EXPECT_TRUE(raiser.Register(&b));
    raiser.OnTick(4);
    raiser.OnTick(5);
    EXPECT_EQ(b.calls, 2);
    EXPECT_FALSE(raiser.Register(nullptr));
}

// Registered as C, A, B but called as A, B, C: the order comes from the addresses, not from the
// time of registration.
TEST_F(ThreeSinks, CalledInAddressOrder) {
    std::vector<Sink*> order;
    for (Sink& sink : s)
        sink.during = [&order, &sink] { order.push_back(&sink); };
    raiser.Register(&c);
    raiser.Register(&a);
    raiser.Register(&b);
    raiser.OnTick(1);
    EXPECT_EQ(order, (std::vector<Sink*>{&a, &b, &c}));
}

// A runs first and removes C before the walk gets there, so C misses even the raise already under
// way, while B between them is still called.
TEST_F(ThreeSinks, UnregisterLaterSinkSkipsIt) {
    RegisterAll();
    a.during = [&] { raiser.Unregister(&c); };
    raiser.OnTick(1);
    EXPECT_EQ(c.calls, 0);
    EXPECT_EQ(b.calls, 1);
    raiser.OnTick(2);
    EXPECT_EQ(c.calls, 0);
}

// A has had its call when C removes it, so its count stays at 1 from the next raise on.
TEST_F(ThreeSinks, UnregisterEarlierSinkAfterItsCall) {
    RegisterAll();
    c.during = [&] { raiser.Unregister(&a); };
    raiser.OnTick(1);
    EXPECT_EQ(a.calls, 1);
    c.during = nullptr;
    raiser.OnTick(2);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(c.calls, 2);
    // The inactive entry is reactivated, not duplicated.
    raiser.Register(&a);
    raiser.OnTick(3);
    EXPECT_EQ(a.calls, 2);
}

// B is the only sink when the raise starts, so the walk has a next entry only because B's own call
// adds one.
TEST_F(ThreeSinks, SinkRegisteredDuringCall) {
    raiser.Register(&b);
    b.during = [&] {
        raiser.Register(&a);
        raiser.Register(&c);
    };
    raiser.OnTick(1);
    EXPECT_EQ(c.calls, 1);  // higher address: same raise
    EXPECT_EQ(a.calls, 0);  // lower address: next raise
    b.during = nullptr;
    raiser.OnTick(2);
    EXPECT_EQ(a.calls, 1);
}

// Leaving and coming back within its own call neither loses B nor calls it twice: two raises, two
// calls.
TEST_F(ThreeSinks, SelfUnregisterAndRegisterStays) {
    RegisterAll();
    b.during = [&] {
        raiser.Unregister(&b);
        raiser.Register(&b);
    };
    raiser.OnTick(1);
    raiser.OnTick(2);
    EXPECT_EQ(b.calls, 2);
}

// B unregisters itself and raises again: the inner walk runs whole (A and C), keeps the entry the
// outer walk stands on, and the outer walk goes on with C.
TEST_F(ThreeSinks, RaiseInsideRaiseAfterUnregistration) {
    RegisterAll();
    b.during = [&] {
        b.during = nullptr;
        raiser.Unregister(&b);
        raiser.OnTick(2);
    };
    // The calls run A(1), B(1), then inside B A(2) and C(2), and at last C(1): two each for A and
    // C, one for B.
    raiser.OnTick(1);
    EXPECT_EQ(a.calls, 2);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(c.calls, 2);
    EXPECT_EQ(c.last, 1);  // the outer raise reached C last
    raiser.OnTick(3);
    EXPECT_EQ(b.calls, 1);
    EXPECT_EQ(c.calls, 3);
}

// Covers an active entry and an unregistered one, since the raiser may still hold both when it is
// destroyed.
TEST(Observable, DestructionCallsNobody) {
    Sink active, inactive;
    auto raiser = std::make_unique<Raiser>();
    raiser->Register(&active);
    raiser->Register(&inactive);
    raiser->Unregister(&inactive);
    raiser.reset();
    EXPECT_EQ(active.calls + inactive.calls, 0);
}

// The last argument chooses between registering and unregistering.
TEST_F(ThreeSinks, ListenSinkRegistersBothWaysAndSkipsAMissingManager) {
    zelk::ListenSink<ITickSink>(&raiser, &a, true);
    raiser.OnTick(1);
    zelk::ListenSink<ITickSink>(&raiser, &a, false);
    raiser.OnTick(2);
    EXPECT_EQ(a.calls, 1);
    // Nothing is expected afterwards: the check is that the call returns. The cast gives the null
    // pointer a manager's type.
    zelk::ListenSink<ITickSink>(static_cast<Raiser*>(nullptr), &a, true);
}

}  // namespace
