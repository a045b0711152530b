// The online-command kernel: each request reaches its tree operation with the records converted,
// and each answer reaches the windows' sinks converted, camera 0 and missing records dropped.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/model/servers/OnlineCmdKernelMan.h"
#include "base/TextConv.h"
#include "serverconn/MSRecordBodies.h"
#include "serverman/camera/CameraItem.h"
#include "serverman/onlinecmd/OnlineCmdManage.h"

namespace servers_test {
namespace {

// Notes each request by name; answers `accept`.
struct FakeOnlineManage : ServerMan::IOnlineCmdManageEx {
    // Set when the kernel registers itself; the tests raise answers through it as the tree would.
    ServerMan::IOnlineCmdManageSink* sink = nullptr;
    std::vector<std::string> calls;
    // The answer to each request, so a test can play a tree that refuses.
    bool accept = true;
    ServerMan::PTZPosition lastPosition;
    std::wstring lastPresetName;
    ServerConn::MSPresetSchedule lastSchedule;
    ServerMan::OnlineCommandRecord lastCommand;
    ServerMan::ControlDO lastControl;

    bool Note(const char* name) {
        // Noted before answering, so a refused request is still seen to have arrived.
        calls.push_back(name);
        return accept;
    }
    void Register(ServerMan::IOnlineCmdManageSink* s) override { sink = s; }
    bool Unregister(ServerMan::IOnlineCmdManageSink* s) override {
        // Compared before the pointer is cleared; the result tells whether the caller was the
        // registered sink.
        const bool was = sink == s;
        sink = nullptr;
        return was;
    }
    bool PTZControl(uint32_t, uint32_t, uint32_t, uint32_t) override { return Note("PTZControl"); }
    bool PresetControl(uint32_t, uint32_t, const ServerMan::PresetParam* preset) override {
        // Copies the text, since the record carries a bare pointer. A missing record or name is
        // kept as an empty string.
        lastPresetName = preset != nullptr && preset->name != nullptr ? preset->name : L"";
        return Note("PresetControl");
    }
    bool PTZPosControl(uint32_t, uint32_t, const ServerMan::PTZPosition* position) override {
        if (position != nullptr)
            lastPosition = *position;
        return Note("PTZPosControl");
    }
    bool PTZAreaZoom(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                     ServerMan::AreaZoomPosition* position) override {
        // The position is both input and output. It is altered even when the request is then
        // refused, which lets the area zoom test show that the kernel discards the altered values.
        position->pan += 1;
        position->changes = ServerMan::kAreaZoomPan;
        return Note("PTZAreaZoom");
    }
    bool IsAreaZoomSupported(uint32_t) override { return Note("IsAreaZoomSupported"); }
    bool Command257(uint32_t) override { return Note("Command257"); }
    bool GetSDRecordStatus(uint32_t) override { return Note("GetSDRecordStatus"); }
    bool GetSDRecordStatusEx(uint32_t) override { return Note("GetSDRecordStatusEx"); }
    bool GetImageVersion(uint32_t) override { return Note("GetImageVersion"); }
    bool GetControlDO(uint32_t) override { return Note("GetControlDO"); }
    bool SetControlDO(uint32_t, const ServerMan::ControlDO* control) override {
        // Read without a null check, so the kernel has to pass a filled record here; the schedule
        // and command requests below rely on the same.
        lastControl = *control;
        return Note("SetControlDO");
    }
    bool QueryAutoScan(uint32_t) override { return Note("QueryAutoScan"); }
    bool QueryPresetSchedule(uint32_t) override { return Note("QueryPresetSchedule"); }
    bool SetPresetSchedule(uint32_t, const ServerConn::MSPresetSchedule* schedule) override {
        lastSchedule = *schedule;
        return Note("SetPresetSchedule");
    }
    bool QueryValueLimit(uint32_t) override { return Note("QueryValueLimit"); }
    bool SetValueLimit(uint32_t, uint32_t) override { return Note("SetValueLimit"); }
    bool SendOnlineCommand(uint32_t, const ServerMan::OnlineCommandRecord* record) override {
        lastCommand = *record;
        return Note("SendOnlineCommand");
    }
};

// Records the answers of nine sink interfaces as text lines in one vector, so a test can check
// both the converted values and the order in which different sinks were called. Each line starts
// with the kind of answer and the camera, and the records are reduced to the few fields that the
// tests compare.
struct Answers : ICameraGetPresetSink,
                 ICameraGetPresetInfoSink,
                 ICameraGetPTZPosSink,
                 ICameraGetSDRecordStatusSink,
                 ICameraQueryAutoScanSink,
                 ICameraQueryPresetScheduleSink,
                 ICameraSetPresetScheduleSink,
                 ICameraQueryControlDOSink,
                 ICameraOnlineCommandSink {
    std::vector<std::string> lines;
    void Add(const std::string& line) { lines.push_back(line); }
    void OnCameraGetPreset(uint32_t c, const PresetInfo* p) override {
        // A null preset is a legal call and is written as "null"; the kernel uses it to open a
        // round of presets.
        Add("Preset:" + std::to_string(c) + ":" + (p ? std::to_string(p->number) : "null"));
    }
    void OnCameraGetPresetInfo(uint32_t c, const PresetInfoList* l) override {
        std::string numbers;
        // The name is added when there is one, so preset 4 named Gate followed by a nameless
        // preset 1 gives " 4:Gate 1".
        for (const PresetInfo& p : l->presets) {
            numbers += ' ' + std::to_string(p.number);
            if (!p.name.empty())
                numbers += ':' + WideToUtf8(p.name);
        }
        Add("PresetInfo:" + std::to_string(c) + ":" + std::to_string(l->value) + numbers);
    }
    void OnCameraGetPTZPos(uint32_t c, const PTZPosInfo* p) override {
        Add("PTZPos:" + std::to_string(c) + ":" + std::to_string(p->pan) + "/" + std::to_string(p->mask));
    }
    void OnCameraGetSDRecordStatus(uint32_t c, const SDRecordStatusInfo* s) override {
        Add("SD:" + std::to_string(c) + ":" + std::to_string(s->first) + "," + std::to_string(s->second));
    }
    void OnCameraQueryAutoScan(uint32_t c, bool on) override {
        Add("Scan:" + std::to_string(c) + ":" + (on ? "on" : "off"));
    }
    void OnCameraQueryPresetSchedule(uint32_t c, const PresetScheduleInfo* s) override {
        // Compares sizes alone: two entries and one item give "2/1".
        Add("Schedule:" + std::to_string(c) + ":" + std::to_string(s->entries.size()) + "/" +
            std::to_string(s->items.size()));
    }
    void OnCameraSetPresetSchedule(uint32_t c) override { Add("Stored:" + std::to_string(c)); }
    void OnCameraQueryControlDO(uint32_t c, bool enable, int interval) override {
        Add("DO:" + std::to_string(c) + ":" + (enable ? "on" : "off") + "," + std::to_string(interval));
    }
    void OnCameraOnlineCommand(uint32_t c, const OnlineCommandParam* a) override {
        // Index 3 is the last of the four values, so a conversion that stops early shows up here.
        Add("Command:" + std::to_string(c) + ":" + std::to_string(a->cls) + "," +
            std::to_string(a->params[3]));
    }
};

class OnlineCmdTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Building the kernel also registers it with the fake, which fills manage.sink.
        kernel = std::make_unique<COnlineCmdKernelMan>(&manage);
        // The kernel keeps its sinks by interface type, so one object has to be registered once
        // for each kind it wants to hear.
        kernel->Register<ICameraGetPresetSink>(&answers);
        kernel->Register<ICameraGetPresetInfoSink>(&answers);
        kernel->Register<ICameraGetPTZPosSink>(&answers);
        kernel->Register<ICameraGetSDRecordStatusSink>(&answers);
        kernel->Register<ICameraQueryAutoScanSink>(&answers);
        kernel->Register<ICameraQueryPresetScheduleSink>(&answers);
        kernel->Register<ICameraSetPresetScheduleSink>(&answers);
        kernel->Register<ICameraQueryControlDOSink>(&answers);
        kernel->Register<ICameraOnlineCommandSink>(&answers);
    }
    FakeOnlineManage manage;
    Answers answers;
    // Declared last, so it is destroyed first, while the fake it unregisters from and the recorder
    // it reports to still exist.
    std::unique_ptr<COnlineCmdKernelMan> kernel;
};

TEST_F(OnlineCmdTest, EachRequestReachesItsTreeOperationAndReportsItsAnswer) {
    PresetInfo preset{3, L"Door"};
    // The last two values are zoom and mask, checked below as 30 and 7.
    PTZPosInfo position{10, 20, 30, 7};
    PresetScheduleInfo schedule;
    OnlineCommandParam command{0x80000001, 2, {1, 2, 3, 4}};
    // Pairs the name of the expected tree operation with the kernel call that must reach it. The
    // two names often differ: IsImageParamType arrives as IsAreaZoomSupported, and
    // ResetSDRecordStatus as GetSDRecordStatusEx. A new kernel request needs a row here and an
    // override in the fake that notes the same name.
    const struct {
        const char* tree;
        std::function<bool(IOnlineCmdKernelMan&)> call;
    } cases[] = {
        {"PTZControl", [](IOnlineCmdKernelMan& k) { return k.PTZControl(7, 1, -5, 200); }},
        {"PresetControl", [&](IOnlineCmdKernelMan& k) { return k.PresetCommand(7, 17, &preset); }},
        {"PTZPosControl", [&](IOnlineCmdKernelMan& k) { return k.PTZPosControl(7, 2, &position); }},
        {"IsAreaZoomSupported", [](IOnlineCmdKernelMan& k) { return k.IsImageParamType(7); }},
        {"Command257", [](IOnlineCmdKernelMan& k) { return k.QueryCommand257(7); }},
        {"GetSDRecordStatus", [](IOnlineCmdKernelMan& k) { return k.QuerySDRecordStatus(7); }},
        {"GetSDRecordStatusEx", [](IOnlineCmdKernelMan& k) { return k.ResetSDRecordStatus(7); }},
        {"GetImageVersion", [](IOnlineCmdKernelMan& k) { return k.QueryImageVersion(7); }},
        {"GetControlDO", [](IOnlineCmdKernelMan& k) { return k.QueryControlDO(7); }},
        {"SetControlDO", [](IOnlineCmdKernelMan& k) { return k.SetControlDO(7, 1, 30); }},
        {"QueryAutoScan", [](IOnlineCmdKernelMan& k) { return k.QueryAutoScan(7); }},
        {"QueryPresetSchedule", [](IOnlineCmdKernelMan& k) { return k.QueryPresetSchedule(7); }},
        {"SetPresetSchedule", [&](IOnlineCmdKernelMan& k) { return k.SetPresetSchedule(7, &schedule); }},
        {"QueryValueLimit", [](IOnlineCmdKernelMan& k) { return k.QueryCommand80000200(7); }},
        {"SetValueLimit", [](IOnlineCmdKernelMan& k) { return k.SetCommand80000200(7, 4); }},
        {"SendOnlineCommand", [&](IOnlineCmdKernelMan& k) { return k.SendOnlineCommand(7, &command); }},
    };
    // Both answers are tried, because the kernel has to hand the tree's own result back to the
    // caller.
    for (bool accept : {true, false}) {
        manage.accept = accept;
        for (const auto& c : cases) {
            manage.calls.clear();
            EXPECT_EQ(c.call(*kernel), accept) << c.tree;
            // Comparing the whole list shows that the request reached one operation, once, and no
            // other.
            EXPECT_EQ(manage.calls, std::vector<std::string>{c.tree});
        }
    }
    // The fake keeps the last records it was given, so these lines check the conversion and not
    // just the routing.
    EXPECT_EQ(manage.lastPresetName, L"Door");
    EXPECT_EQ(manage.lastPosition.mask, 7u);
    EXPECT_EQ(manage.lastPosition.zoom, 30u);
    EXPECT_EQ(manage.lastControl.enable, 1);
    EXPECT_EQ(manage.lastControl.interval, 30u);
    EXPECT_EQ(manage.lastCommand.flags, 2u);
    EXPECT_EQ(manage.lastCommand.words[3], 4u);
    // Sending a request raises nothing by itself; the windows hear about it when the tree answers
    // through the sink.
    EXPECT_TRUE(answers.lines.empty());

    // A schedule the record cannot hold is refused before anything is sent.
    schedule.entries.push_back({1, std::vector<uint32_t>(256, 'x')});
    // The list still holds SendOnlineCommand from the last round of the loop and must be emptied
    // before the check that nothing was sent.
    manage.calls.clear();
    EXPECT_FALSE(kernel->SetPresetSchedule(7, &schedule));
    EXPECT_FALSE(kernel->SetPresetSchedule(7, nullptr));
    EXPECT_TRUE(manage.calls.empty());
}

TEST_F(OnlineCmdTest, AreaZoomGivesTheNewPositionOrAllZero) {
    const PTZPosInfo current{100, 50, 9, 7};
    // The fake adds 1 to pan and marks pan as the changed part. Pan goes from 100 to 101, the 50
    // and the 9 come back as given, and the mask becomes 1 instead of the 7 passed in.
    EXPECT_EQ(kernel->SetImageParam(7, 640, 480, 10, 10, 20, 20, &current), (PTZPosInfo{101, 50, 9, 1}));
    manage.accept = false;
    // The fake has raised pan to 101 here too, but a refusal has to give an all-zero position, not
    // a half-changed one.
    EXPECT_EQ(kernel->SetImageParam(7, 640, 480, 10, 10, 20, 20, &current), PTZPosInfo{});
}

TEST_F(OnlineCmdTest, AnswersAreConvertedAndRaisedCameraZeroAndMissingRecordsDropped) {
    // The second and third records have no name, so their numbers must appear bare in the list
    // line.
    const ServerMan::PresetValue presets[] = {{4, 0, L"Gate"}, {1, 0}, {9, 0}};
    manage.sink->OnOnlineGetPreset(7, 16, 3, presets);
    // One answer reaches two sinks. The preset sink hears null first, then each preset in the
    // order received, not sorted; the info sink then gets the whole list once, together with the
    // 16.
    EXPECT_EQ(answers.lines, (std::vector<std::string>{"Preset:7:null", "Preset:7:4", "Preset:7:1",
                                                       "Preset:7:9", "PresetInfo:7:16 4:Gate 1 9"}));
    answers.lines.clear();
    manage.sink->OnOnlineGetPreset(7, 16, 0, nullptr);
    // With no records the opening null is left out as well, and the empty list is still reported.
    EXPECT_EQ(answers.lines, std::vector<std::string>{"PresetInfo:7:16"});

    answers.lines.clear();
    ServerMan::PTZPosition position;
    // The upper four bits must not reach the windows: 0xF3 is 1111 0011 in binary, and the 0011
    // that remains is 3.
    position.mask = 0xF3;
    position.pan = 5;
    manage.sink->OnOnlineGetPTZOPos(7, &position);
    ServerMan::SDRecordStatus status{1, 2};
    manage.sink->OnOnlineGetSDRecordStatus(7, &status);
    // The record's number turns into a bool, so 0 must read as off and 1 as on.
    manage.sink->OnOnlineQueryAutoScan(7, 0);
    manage.sink->OnOnlineQueryAutoScan(7, 1);
    ServerMan::ControlDO control;
    control.enable = 1;
    control.interval = 15;
    manage.sink->OnOnlineGetControlDO(7, &control);
    ServerConn::MSPresetSchedule schedule;
    // These two become the entries of the converted schedule, and the single schedule below
    // becomes its item, giving 2/1.
    schedule.presets = {{1, "a"}, {2, "b"}};
    schedule.schedules = {{1, 3, 4}};
    manage.sink->OnOnlineGetPresetSchedule(7, &schedule);
    manage.sink->OnOnlineSetPresetSchedule(7);
    ServerMan::OnlineCommandRecord record;
    record.cls = 9;
    record.words[3] = 8;
    manage.sink->OnOnlineCommand(7, &record);
    EXPECT_EQ(answers.lines,
              (std::vector<std::string>{"PTZPos:7:5/3", "SD:7:1,2", "Scan:7:off", "Scan:7:on", "DO:7:on,15",
                                        "Schedule:7:2/1", "Stored:7", "Command:7:9,8"}));

    answers.lines.clear();
    // The camera 0 calls carry good records and the null calls carry a good camera, so each drop
    // has a single cause.
    manage.sink->OnOnlineGetPreset(0, 16, 3, presets);
    manage.sink->OnOnlineGetPTZOPos(0, &position);
    manage.sink->OnOnlineGetPTZOPos(7, nullptr);
    manage.sink->OnOnlineGetSDRecordStatus(7, nullptr);
    manage.sink->OnOnlineGetControlDO(7, nullptr);
    manage.sink->OnOnlineQueryAutoScan(0, 1);
    manage.sink->OnOnlineGetPresetSchedule(7, nullptr);
    manage.sink->OnOnlineSetPresetSchedule(0);
    manage.sink->OnOnlineCommand(7, nullptr);
    EXPECT_TRUE(answers.lines.empty());
}

TEST_F(OnlineCmdTest, TheSinkIsRegisteredForTheKernelsLife) {
    EXPECT_EQ(manage.sink, kernel.get());
    // Destroying the kernel must unregister it; otherwise the tree would keep a pointer to a dead
    // object and call it with the next answer.
    kernel.reset();
    EXPECT_EQ(manage.sink, nullptr);
}

}  // namespace
}  // namespace servers_test
