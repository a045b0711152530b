// The LAN search front: searches started and stopped, the worker let go after five idle seconds,
// a found device handed out as a local server on the default port.
#include <gtest/gtest.h>

#include <map>

#include "app/core/tests/NullInitializeMan.h"
#include "app/model/servers/CameraSearchMan.h"
#include "app/model/servers/ICameraTypeMan.h"
#include "platform/clock.h"

namespace {

using namespace CameraSearchMan;

// Does no network work: the test plays the worker by calling the sink itself, and reads the fields
// to see what the manager asked for.
class FakeSearch : public ICameraLocalSearch {
public:
    bool Search(int kind) override {
        searching = canStart;
        lastKind = kind;
        return canStart;
    }
    void Stop() override { searching = false; }
    void Close() override {
        searching = false;
        // Counted, because Close is how the manager lets the worker go, and a flag could not show
        // a second call.
        ++closes;
    }
    bool IsSearching() override { return searching; }
    int GetPercent() override { return 40; }
    // Only ID 5 exists; null for other IDs leads to the empty result the tests expect for 6.
    const CameraSearchInfo* GetCameraInfo(int id) override { return id == 5 ? &info : nullptr; }
    bool HasPassword(int id) override { return id == 5; }
    bool CheckPassword(int id, const char* password) override {
        return id == 5 && std::string(password) == "pw";
    }
    bool searching = false;
    bool canStart = true;
    int lastKind = 0;
    int closes = 0;
    // Port 80 is the device's own and differs from the port of the handed-out server, so a copied
    // port would show.
    CameraSearchInfo info{7, 5, "DEV0005", L"Door", "127.0.0.5", 80, {}};
};

// The camera-type table the model texts are read from, installed for one test.
struct TypeTable : CNullInitializeMan, ICameraTypeMan {
    std::map<uint32_t, std::wstring> names = {{0x83, L"Dome"}, {0x40000083, L"Cube"}};
    // Installs itself globally and clears that on destruction, so keep one at a time and let it
    // outlive the calls that read model names.
    TypeTable() { InstallInitializeMan(this); }
    ~TypeTable() override { InstallInitializeMan(nullptr); }
    ICameraTypeMan* GetCameraTypeMan() override { return this; }
    std::wstring GetCameraTypeName(int type) override {
        const auto it = names.find(uint32_t(type));
        return it != names.end() ? it->second : L"";
    }
};

struct FinishLog : ICameraSearchFinishSink, ICameraSearchSink {
    int finishes = 0;
    int found = 0;
    void OnCameraSearchFinish() override { ++finishes; }
    void OnCameraSearch(int id) override { found = id; }
};

TEST(CameraSearch, IdleTimeoutAndResults) {
    TypeTable types;
    // After 4999 ms the low 32 bits read 2998, and only an unsigned 32-bit difference still yields
    // 4999.
    zplat::VirtualClock clock(0xFFFFFFFFull - 2000);  // the idle wait crosses the tick's wrap
    FakeSearch search;
    ICameraLocalSearchSink* sink = nullptr;
    bool released = false;
    CameraLocalSearchFactory factory{[&](ICameraLocalSearchSink* s) -> ICameraLocalSearch* {
                                         // Keeps the manager's sink, through which the test
                                         // reports finds and the finish.
                                         sink = s;
                                         return &search;
                                     },
                                     [&](ICameraLocalSearch*) { released = true; }};
    {
        CCameraSearchMan man(factory);
        FinishLog log;
        man.Register<ICameraSearchFinishSink>(&log);
        man.Register<ICameraSearchSink>(&log);
        // Construction already closes once, so the counts below start from 1.
        EXPECT_EQ(search.closes, 1);
        int idle = -1;
        EXPECT_FALSE(man.IsSearching(&idle));
        EXPECT_EQ(idle, 0);
        // No search has run, so there is no idle time to expire and no second close.
        man.CheckSearchTimeout();
        EXPECT_EQ(search.closes, 1);

        ASSERT_TRUE(man.StartSearch());
        EXPECT_EQ(search.lastKind, 3);
        sink->OnCameraFound(5);
        EXPECT_EQ(log.found, 5);
        sink->OnSearchFinish();
        EXPECT_EQ(log.finishes, 1);
        // One millisecond short of the limit keeps the worker; the next one, at exactly 5000,
        // closes it.
        clock.Advance(4999);
        EXPECT_FALSE(man.IsSearching(&idle));
        EXPECT_EQ(idle, 4999);
        man.CheckSearchTimeout();
        EXPECT_EQ(search.closes, 1);
        clock.Advance(1);
        man.CheckSearchTimeout();
        EXPECT_EQ(search.closes, 2);
        EXPECT_FALSE(man.IsSearching(&idle));
        // Once the worker is closed the idle time reads 0 again.
        EXPECT_EQ(idle, 0);

        // Switching searches off stops a running one.
        ASSERT_TRUE(man.StartSearch());
        man.SetSearchEnabled(false);
        EXPECT_FALSE(search.searching);
        EXPECT_FALSE(man.GetSearchEnabled());

        // Results can still be read with searching switched off.
        const LocalServerInfo found = man.GetSearchResult(5);
        EXPECT_EQ(found.id, 5);
        EXPECT_EQ(found.deviceText, L"DEV0005");
        EXPECT_EQ(found.deviceValue, 7u);
        EXPECT_EQ(found.name, L"Door");
        EXPECT_EQ(found.address, L"127.0.0.5");
        EXPECT_EQ(found.port, 3478);
        EXPECT_EQ(man.GetSearchResult(6).port, 0);
        EXPECT_TRUE(man.CheckDevicePassword(5, "pw"));
        EXPECT_FALSE(man.CheckDevicePassword(5, "no"));
        // The log is destroyed before the manager, so it has to leave the sink lists first.
        man.Unregister<ICameraSearchSink>(&log);
        man.Unregister<ICameraSearchFinishSink>(&log);
    }
    // Checked outside the block, since the manager's destruction is what must have released the
    // search by now.
    EXPECT_TRUE(released);
}

TEST(CameraSearch, AFoundDeviceGetsItsModelText) {
    TypeTable types;
    FakeSearch search;
    // The search is a local of the test, declared first to outlive the manager, so the release
    // function has nothing to do.
    CCameraSearchMan man(CameraLocalSearchFactory{
        [&](ICameraLocalSearchSink*) -> ICameraLocalSearch* { return &search; }, [](ICameraLocalSearch*) {}});
    // Type, channel, then the flags in the order the search keeps them: families, 3G, ICR, D,
    // wireless, thermal.
    const struct {
        // Channel 3 with D gives "-3D", and 3G without wireless adds nothing there. The last two
        // rows both set wireless and thermal, yet read W and T; the T row also sets a family flag.
        DeviceCapabilities caps;
        std::wstring model;
    } cases[] = {
        {{0x83, 3, false, false, true, false, true, false, false}, L"Dome-3D"},
        {{0x83, 0, false, false, false, true, false, true, true}, L"DomeW(ICR)"},
        {{0x40000083, 0, false, true, true, false, false, true, true}, L"CubeT(3G)"},
    };
    for (const auto& c : cases) {
        // Changes the record the fake points to, so each result must be built from the current
        // capabilities.
        search.info.Caps = c.caps;
        EXPECT_EQ(man.GetSearchResult(5).modelText, c.model) << c.caps.CameraType;
    }
}

TEST(CameraSearch, WithoutASearchObjectNothingStarts) {
    // An empty factory yields no search object, and every call below must cope with that,
    // including a null idle pointer.
    CCameraSearchMan man(CameraLocalSearchFactory{});
    EXPECT_FALSE(man.StartSearch());
    EXPECT_FALSE(man.IsSearching(nullptr));
    EXPECT_EQ(man.GetSearchResult(5).port, 0);
    man.CheckSearchTimeout();
}

}  // namespace
