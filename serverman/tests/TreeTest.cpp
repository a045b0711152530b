// The tree's links, the facade's keys and re-sorting, and the observers' table.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "serverman/ServerManInstImp.h"
#include "serverman/camera/CameraItemNormal.h"
#include "serverman/tests/QuietSinks.h"

namespace ServerMan {
namespace {

// Key 0 stands for the root as a parent and for the end of the list as a sibling. The limit of 100
// keys makes a looped sibling chain fail the comparison instead of hanging the test.
std::vector<uint32_t> TopServers(IServerManTree& tree) {
    std::vector<uint32_t> keys;
    for (uint32_t k = tree.GetFirstChildServerFromServer(0); k != 0 && keys.size() < 100;
         k = tree.GetNextSibServer(k))
        keys.push_back(k);
    return keys;
}

// Same walk as TopServers, but over the cameras directly in one group; those in subgroups are not
// collected.
std::vector<uint32_t> CamerasOfGroup(IServerManTree& tree, uint32_t group) {
    std::vector<uint32_t> keys;
    for (uint32_t k = tree.GetFirstChildCameraFromGroup(group); k != 0 && keys.size() < 100;
         k = tree.GetNextSibCamera(k))
        keys.push_back(k);
    return keys;
}

// Keys that are not in the tree are answered with 0 or false, so callers may ask without checking
// first.
TEST(ServerManTree, EmptyTreeAnswersZero) {
    CServerManTree tree;
    EXPECT_EQ(tree.GetServerCount(), 0u);
    EXPECT_EQ(tree.GetGroupCount(), 0u);
    EXPECT_EQ(tree.GetCameraCount(), 0u);
    EXPECT_EQ(tree.GetFirstChildServerFromServer(0), 0u);
    EXPECT_FALSE(tree.HasCamera(3));
    EXPECT_EQ(tree.GetParentServerFromCamera(3), 0u);
}

// AddServer without a predecessor appends, which builds 1, 2, 3. Server 4 then goes to the front
// for 0, behind the named sibling for 2 or 3, and to the end when the predecessor 99 does not
// exist.
TEST(ServerManTree, InsertsAfterPredecessorAndRemovesFromLists) {
    struct Case {
        uint32_t after;  // 0: front
        std::vector<uint32_t> expected;
    } cases[] = {{0, {4, 1, 2, 3}}, {2, {1, 2, 4, 3}}, {3, {1, 2, 3, 4}}, {99, {1, 2, 3, 4}}};
    for (const Case& c : cases) {
        CServerManTree tree;
        for (uint32_t k = 1; k <= 3; ++k)
            tree.AddServer(k, 0);
        tree.AddServer(4, 0, c.after);
        EXPECT_EQ(TopServers(tree), c.expected) << "after " << c.after;
    }
    CServerManTree tree;
    for (uint32_t k = 1; k <= 3; ++k)
        tree.AddServer(k, 0);
    // Taking out the middle server must join its neighbours in both directions, hence the check of
    // 3's previous link. Removing the first one must also move the parent's first-child link.
    tree.RemoveServer(2);
    EXPECT_EQ(TopServers(tree), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(tree.GetPrevSibServer(3), 1u);
    tree.RemoveServer(1);
    EXPECT_EQ(tree.GetFirstChildServerFromServer(0), 3u);
    EXPECT_EQ(tree.GetPrevSibServer(3), 0u);
}

TEST(ServerManTree, ParentsTopServersAndMoves) {
    CServerManTree tree;
    tree.AddServer(5, 0);
    tree.AddServer(6, 5);
    tree.AddServer(7, 6);
    // A server directly under the root has no top server above it and gets 0, while 7 climbs
    // through 6 to 5.
    EXPECT_EQ(tree.GetTopServer(5), 0u);
    EXPECT_EQ(tree.GetTopServer(7), 5u);
    tree.AddServer(8, 0);
    tree.AddGroupToServer(1, 7);
    tree.AddGroup(2, 1);
    tree.AddCamera(10, 2);
    tree.AddCamera(11, 2);
    // The server is found by climbing: camera 10, group 2, group 1, server 7. Moving group 1
    // therefore changes the answer for the cameras below without touching them.
    EXPECT_EQ(tree.GetParentServerFromCamera(10), 7u);
    tree.MoveGroupToServer(1, 8);
    EXPECT_EQ(tree.GetParentServerFromCamera(10), 8u);
    // Predecessor 0 means the front here too, so 11 passes 10 inside the same group.
    tree.MoveCamera(11, 2, 0);
    EXPECT_EQ(CamerasOfGroup(tree, 2), (std::vector<uint32_t>{11, 10}));
    // A group cannot move below itself; the branch stays where it was.
    tree.MoveGroup(1, 2);
    EXPECT_EQ(tree.GetParentServerFromGroup(1), 8u);
    EXPECT_EQ(tree.GetParentServerFromCamera(10), 8u);
    // Adding under a missing parent is ignored.
    tree.AddCamera(12, 99);
    EXPECT_FALSE(tree.HasCamera(12));
}

// Several sinks share one log, and the tag tells which of them was called. The log pointer must be
// set before an event arrives, since it is used unchecked; onState may stay empty. The tag is
// written before onState runs, so nested events are logged after the one that caused them.
struct RecordingSink : QuietCameraSink {
    std::vector<uint32_t>* log = nullptr;
    uint32_t tag = 0;
    std::function<void()> onState;
    void OnCameraStateChange(uint32_t) override {
        log->push_back(tag);
        if (onState)
            onState();
    }
};

TEST(ServerManObservable, CallsInAddressOrderAndToleratesChangesInsideCallbacks) {
    std::vector<uint32_t> log;
    // Elements of an array have ascending addresses, so address order equals tag order and the
    // expected logs are predictable.
    RecordingSink sinks[3];
    for (uint32_t i = 0; i < 3; ++i) {
        sinks[i].log = &log;
        sinks[i].tag = i;
    }
    CCameraManageObservable observable;
    observable.Register(&sinks[2]);
    observable.Register(&sinks[0]);
    // Registering a sink twice or passing null adds nothing: the event below logs 0 and 2 once
    // each, although 2 was registered first.
    observable.Register(&sinks[0]);
    observable.Register(nullptr);
    observable.OnCameraStateChange(7);
    EXPECT_EQ(log, (std::vector<uint32_t>{0, 2}));
    // Camera key 0 is not passed on, so the log keeps its two entries.
    observable.OnCameraStateChange(0);
    EXPECT_EQ(log.size(), 2u);

    // The first sink drops the third (higher address) and itself, and raises again from inside.
    log.clear();
    observable.Register(&sinks[1]);
    bool nested = false;
    sinks[0].onState = [&] {
        if (nested)
            return;
        nested = true;
        observable.Unregister(&sinks[2]);
        observable.Unregister(&sinks[0]);
        observable.OnCameraStateChange(8);
    };
    // The log grows like this: sink 0 writes 0 and removes sinks 2 and 0, the nested event 8
    // reaches sink 1, then the outer event 7 goes on to sink 1 as well. Sink 2 is gone before its
    // turn, so a removed sink must not be called even by an event already under way.
    observable.OnCameraStateChange(7);
    EXPECT_EQ(log, (std::vector<uint32_t>{0, 1, 1}));
    log.clear();
    observable.OnCameraStateChange(7);
    EXPECT_EQ(log, (std::vector<uint32_t>{1}));
    EXPECT_FALSE(observable.Unregister(nullptr));
    RecordingSink stranger;
    // Unregister reports whether it removed something, so null and a sink that was not registered
    // both give false.
    EXPECT_FALSE(observable.Unregister(&stranger));
    EXPECT_TRUE(observable.Unregister(&sinks[1]));
}

TEST(ServerManObservable, PlaybackAndAlarmGuards) {
    struct Sink : IMediaPlaybackSink {
        int dates = 0;
        int minutes = 0;
        void OnPlaybackGetRecTime(uint32_t, const TimeValue*, const TimeValue*) override {}
        void OnPlaybackGetRecDate(uint32_t, const uint32_t*, uint32_t) override { ++dates; }
        void OnPlaybackGetRecHour(uint32_t, uint32_t, const uint8_t*) override {}
        void OnPlaybackGetRecMinu(uint32_t, uint32_t, uint32_t, const uint8_t*) override { ++minutes; }
        void OnPlaybackFinish(uint32_t) override {}
    } sink;
    CMediaPlaybackObservable observable;
    observable.Register(&sink);
    uint8_t flags[60] = {};
    // A null date array with a count of 3 is dropped, but null with a count of 0 is delivered as
    // an empty answer, so dates ends at 1. Hour 0 is valid and must not be filtered like a zero
    // key.
    observable.OnPlaybackGetRecDate(1, nullptr, 3);
    observable.OnPlaybackGetRecDate(1, nullptr, 0);
    observable.OnPlaybackGetRecMinu(1, 20240105, 0, flags);
    EXPECT_EQ(sink.dates, 1);
    EXPECT_EQ(sink.minutes, 1);

    struct AlarmSink : IAlarmManageSink {
        int memos = 0;
        int items = 0;
        void OnAlarmReserved(uint32_t, const AlarmMemoRecord*) override { ++memos; }
        void OnAlarmLogItem(uint32_t, const AlarmLogItem*) override { ++items; }
    } alarms;
    CAlarmManageObservable alarmObservable;
    alarmObservable.Register(&alarms);
    AlarmMemoRecord memo;
    // The guards differ by event: this default memo is held back despite its nonzero key, while
    // the log item gets through with key 0 and a null pointer. Handlers of OnAlarmLogItem must
    // therefore expect null.
    alarmObservable.OnAlarmReserved(1, &memo);
    alarmObservable.OnAlarmLogItem(0, nullptr);
    EXPECT_EQ(alarms.memos, 0);
    EXPECT_EQ(alarms.items, 1);
}

TEST(ServerManInst, KeysStartAtOneAndIdKeysUseTheId) {
    IServerManInst* inst = CreateServerManInst();
    ASSERT_NE(inst, nullptr);
    // Servers, groups and cameras count separately, each from 1, and this kind of instance ignores
    // the id passed in, such as 5. Key 0 is not handed out, which leaves it free to mean no item.
    EXPECT_EQ(inst->NewServerKey(kNoItemId), 1u);
    EXPECT_EQ(inst->NewServerKey(kNoItemId), 2u);
    EXPECT_EQ(inst->NewGroupKey(5), 1u);
    EXPECT_EQ(inst->NewCameraKey(5), 1u);
    EXPECT_EQ(inst->GetServerItem(0), nullptr);
    EXPECT_EQ(inst->GetCameraItem(0), nullptr);
    EXPECT_TRUE(ReleaseServerManInst(inst));
    EXPECT_FALSE(ReleaseServerManInst(nullptr));

    IServerManInst* byId = CreateServerManInstForID();
    // In an instance made for ids the camera key is the id itself, but server keys are still
    // counted from 1.
    EXPECT_EQ(byId->NewCameraKey(1234), 1234u);
    EXPECT_EQ(byId->NewServerKey(1234), 1u);
    ReleaseServerManInst(byId);
}

// Sets up group 1 under server 1; the equal keys do not clash because each kind has its own key
// space. AddCamera fills the group in call order, without sorting.
class ResortTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_inst = static_cast<CServerManInst*>(CreateServerManInst());
        m_inst->GetServerManTree()->AddServer(1, 0);
        m_inst->GetServerManTree()->AddGroupToServer(1, 1);
    }
    void TearDown() override {
        // Each camera leaves the tree and the instance before its object is destroyed, and the
        // group and server follow from the inside out. The instance goes last because the cameras
        // were built with it.
        for (auto& camera : m_cameras) {
            m_inst->GetServerManTree()->RemoveCamera(camera->GetCameraKey());
            m_inst->Sink()->OnCameraRemove(camera->GetCameraKey());
        }
        m_cameras.clear();
        m_inst->GetServerManTree()->RemoveGroup(1);
        m_inst->GetServerManTree()->RemoveServer(1);
        ReleaseServerManInst(m_inst);
    }
    uint32_t AddCamera(const wchar_t* name) {
        uint32_t key = m_inst->NewCameraKey(0);
        m_cameras.push_back(
            std::make_unique<CCameraItemNormal>(key, key, 0, name, L"", m_inst, nullptr, nullptr));
        m_inst->GetServerManTree()->AddCamera(key, 1);
        // The instance receives a raw pointer while m_cameras keeps ownership. Growing the vector
        // moves the unique_ptrs but not the cameras, so earlier pointers stay valid.
        m_inst->Sink()->OnCameraAppend(m_cameras.back().get());
        return key;
    }

    CServerManInst* m_inst = nullptr;
    std::vector<std::unique_ptr<CCameraItemNormal>> m_cameras;
};

TEST_F(ResortTest, MovesACameraBetweenItsSiblingsOnlyWhenNeeded) {
    uint32_t a = AddCamera(L"Alpha");
    // A camera without siblings has nowhere to move, so the answer is false.
    EXPECT_FALSE(m_inst->ResortCamera(a));
    uint32_t c = AddCamera(L"Gamma");
    uint32_t b = AddCamera(L"Beta");
    // The group holds Alpha, Gamma, Beta at this point; Beta is moved in front of Gamma. A second
    // call finds it in place and returns false, so the result tells whether the order changed.
    EXPECT_TRUE(m_inst->ResortCamera(b));
    EXPECT_EQ(CamerasOfGroup(*m_inst->GetServerManTree(), 1), (std::vector<uint32_t>{a, b, c}));
    EXPECT_FALSE(m_inst->ResortCamera(b));
    // A name that belongs after every sibling leaves the camera where it is.
    m_cameras[0]->SetCameraName(L"Zulu", 1);
    EXPECT_FALSE(m_inst->ResortCamera(a));
    // An unknown key is refused in the same way as a move that is not needed.
    EXPECT_FALSE(m_inst->ResortCamera(999));
}

}  // namespace
}  // namespace ServerMan
