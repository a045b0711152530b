/*
 * Lets a test drive the active-camera panels by filling plain maps and flags, then reading back
 * the vectors in which calls were noted. PanelTest installs PanelLocator as the global locator,
 * and the locator hands out pointers to its own members, so the code under test reaches the same
 * objects the test edits. Input flows from the maps through the getters, and output collects in
 * members such as sent, sets, adjusts and parts. Answers come back when the test calls Raise or
 * Activate, and Pump then serves what was posted. The global pointer has to be cleared before the
 * fixture goes, because the locator is part of it.
 */
#pragma once
// What the active-camera pages and popups talk to, faked: camera states, qualities and lists, the
// capability facts, the online commands (noted in order, answers raised by the test), local
// servers, the picture store and sessions, all behind the road locator with its real PTZ speeds.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/core/tests/RoadLocator.h"
#include "app/model/servers/tests/NullCameraExInfo.h"
#include "app/model/servers/tests/NullOnlineCmdKernel.h"
#include "app/skin/ui/Balloon.h"
#include "platform/winmsg.h"

namespace paneltest {

// Most lookups here use operator[], so a camera the test did not list reads as zeros or a default
// record and needs no set-up.
struct Cameras : coretest::FakeCameraKernel {
    std::map<uint32_t, uint32_t> states;
    std::map<uint32_t, CameraQualityInfo> quality, recordQuality;
    CameraResList resolutions, frameRates;
    std::map<std::pair<uint32_t, uint32_t>, std::pair<uint32_t, uint32_t>>
        bitRates;                                            // (res, fps) -> (high, low)
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> byId;  // (id, server) -> camera
    // Changes asked for, in call order. SetQuality does not touch the quality map, so GetQuality
    // goes on returning what the test put there.
    std::vector<std::pair<uint32_t, CameraQualityInfo>> sets;
    std::map<uint32_t, uint32_t> zoomMax;
    // The count check is needed because an unlisted camera has to read as 1, while operator[]
    // alone would give 0.
    uint32_t GetCameraState(uint32_t camera) override { return states.count(camera) ? states[camera] : 1; }
    CameraQualityInfo GetQuality(uint32_t camera) override { return quality[camera]; }
    CameraQualityInfo GetRecordQuality(uint32_t camera) override { return recordQuality[camera]; }
    CameraResList GetRESList(uint32_t) override { return resolutions; }
    CameraResList GetFrameRateList(uint32_t) override { return frameRates; }
    // The camera is ignored: one table serves all cameras. With bitRates[{2, 30}] = {4000, 500},
    // this call answers 4000 and GetBitRateLow answers 500; a pair that is not listed gives 0 for
    // both.
    uint32_t GetBitRateHigh(uint32_t, uint32_t res, uint32_t fps) override {
        return bitRates[{res, fps}].first;
    }
    uint32_t GetBitRateLow(uint32_t, uint32_t res, uint32_t fps) override {
        return bitRates[{res, fps}].second;
    }
    // The key is the pair of id and server, so the same id may stand for different cameras on two
    // servers. An unknown pair gives 0.
    uint32_t GetCameraKeyFromIDEx(uint32_t id, uint32_t server) override {
        const auto it = byId.find({id, server});
        return it == byId.end() ? 0 : it->second;
    }
    bool SetQuality(uint32_t camera, const CameraQualityInfo& q) override {
        sets.emplace_back(camera, q);
        return true;
    }
    // Answers from zoomMax, so a test that needs a certain value from this call sets it there;
    // unlisted cameras give 0.
    uint32_t GetCameraTypeEx(uint32_t camera) override { return zoomMax[camera]; }
};

// Everything starts false, so a camera has no capability until the test grants it. The flags are
// independent: setting pan or tilt does not set ptz, which answers a query of its own.
struct Caps {
    bool pan = false, tilt = false, zoom = false, iris = false, focus = false, preset = false, ptz = false;
    bool settable = false, thermal = false;
};

struct ExInfo : NullCameraExInfo {
    std::map<uint32_t, Caps> caps;
    bool GetPTZExInfo(uint32_t c) override { return caps[c].ptz; }
    bool GetPCapaInfo(uint32_t c) override { return caps[c].pan; }
    bool GetTCapaInfo(uint32_t c) override { return caps[c].tilt; }
    bool GetZCapaInfo(uint32_t c) override { return caps[c].zoom; }
    bool GetIrisCapaInfo(uint32_t c) override { return caps[c].iris; }
    bool GetFocusCapaInfo(uint32_t c) override { return caps[c].focus; }
    bool GetPresetCapaInfo(uint32_t c) override { return caps[c].preset; }
    bool GetQualitySettable(uint32_t c) override { return caps[c].settable; }
    bool GetTmalCapaInfo(uint32_t c) override { return caps[c].thermal; }
};

// Every command as a line: "ptz camera code pan tilt", "preset camera code number", "pos camera
// mode mask", "autoscan camera", "schedule camera".
struct Commands : NullOnlineCmdKernel {
    std::vector<std::string> sent;
    // The one place where sent grows, so commands of different kinds stay in the order in which
    // they were issued.
    void Note(const std::string& line) { sent.push_back(line); }
    // PTZControl(7, 3, 0, -5) is noted as "ptz 7 3 0 -5". The true result tells the caller that
    // the command went out; no answer follows until the test raises one.
    bool PTZControl(uint32_t camera, int code, int pan, int tilt) override {
        Note("ptz " + std::to_string(camera) + " " + std::to_string(code) + " " + std::to_string(pan) + " " +
             std::to_string(tilt));
        return true;
    }
    // A null preset is allowed and is noted as number -1, which keeps it apart from preset 0.
    bool PresetCommand(uint32_t camera, int code, const PresetInfo* preset) override {
        Note("preset " + std::to_string(camera) + " " + std::to_string(code) + " " +
             std::to_string(preset ? preset->number : -1));
        return true;
    }
    // Only the mask of the position is noted, so a test cannot check the coordinates through sent.
    // The position must not be null.
    bool PTZPosControl(uint32_t camera, int mode, const PTZPosInfo* position) override {
        Note("pos " + std::to_string(camera) + " " + std::to_string(mode) + " " +
             std::to_string(position->mask));
        return true;
    }
    bool QueryAutoScan(uint32_t camera) override {
        Note("autoscan " + std::to_string(camera));
        return true;
    }
    bool QueryPresetSchedule(uint32_t camera) override {
        Note("schedule " + std::to_string(camera));
        return true;
    }
    // Raises an answer to every registered sink of its kind.
    template <class Sink, auto Method, class... Args>
    void Raise(Args... args) {
        // Sink and Method are named by the test, while Args are deduced from the values passed: a
        // plain 7 travels as int and not as uint32_t, so pass the type the sink method expects.
        Notify(zelk::COperator<Sink, Method, Args...>(args...));
    }
};

// The order of list is the order of the walk, and handle 0 means that there is no server, so do
// not list a server under 0.
struct LocalServers : coretest::FakeLocalServer {
    std::vector<std::pair<uint32_t, int>> list;  // handle, id
    uint32_t GetFirstLocalServer() override { return list.empty() ? 0 : list.front().first; }
    // With handles 3 and 5 listed, 3 leads to 5 and 5 leads to 0. An unknown handle gives 0 too.
    // Writing the bound as i + 1 < size keeps an empty list from wrapping below zero.
    uint32_t GetNextLocalServer(uint32_t server) override {
        for (size_t i = 0; i + 1 < list.size(); ++i) {
            if (list[i].first == server)
                return list[i + 1].first;
        }
        return 0;
    }
    // An unknown handle returns the info as it was constructed. The loop does not stop at a match,
    // so with a handle listed twice the later id wins.
    LocalServerInfo GetLocalServerInfoByHandle(uint32_t server) override {
        LocalServerInfo info;
        for (const auto& [handle, id] : list) {
            if (handle == server)
                info.id = id;
        }
        return info;
    }
    bool IsLocalServerHandle(uint32_t server) override {
        for (const auto& entry : list) {
            if (entry.first == server)
                return true;
        }
        return false;
    }
};

struct Pictures : coretest::LogBCHS {
    std::map<uint32_t, std::vector<int>> values;
    void GetBCHS(uint32_t camera, int* b, int* c, int* h, int* s) override {
        std::vector<int>& v = values[camera];
        // Gives a camera without stored values four zeros before they are read. As v is a
        // reference, the zeros stay in the map, and a vector the test left too short is filled up
        // the same way.
        v.resize(4);
        *b = v[0], *c = v[1], *h = v[2], *s = v[3];
    }
    void SetBCHS(uint32_t camera, int b, int c, int h, int s) override { values[camera] = {b, c, h, s}; }
};

// Picture adjustments and parts as they are applied; a snapshot writes the picture the test gives
// (none: the save fails) and notes the path.
struct PictureSessions : coretest::Sessions {
    std::vector<std::vector<int>> adjusts;
    // Parts set are collected here, while GetVideoPart answers from the separate member part.
    // Setting a part therefore does not change what is read back unless the test updates part
    // itself.
    std::vector<CRect> parts;
    RECT part{};
    std::vector<std::wstring> snapshots;
    std::function<bool(const std::wstring&)> writeSnapshot;
    void SetImageAdjust(uint32_t camera, int b, int c, int h, int s) override {
        adjusts.push_back({int(camera), b, c, h, s});
    }
    bool SetVideoPart(uint32_t, const RECT& r) override {
        parts.push_back(r);
        return true;
    }
    RECT GetVideoPart(uint32_t) override { return part; }
    bool SaveSnapshot(uint32_t, const std::wstring& path, HWND) override {
        snapshots.push_back(path);
        // An empty std::function throws when called, so it is tested first. The path has been
        // noted by then, which lets a test see failed attempts as well.
        return writeSnapshot && writeSnapshot(path);
    }
};

// Replaces six managers of the road locator and inherits the rest. The pointers handed out stay
// valid as long as this object lives.
struct PanelLocator : coretest::RoadLocator {
    Cameras cameraKernel;
    ExInfo exInfo;
    Commands commands;
    LocalServers locals;
    Pictures pictures;
    PictureSessions pictureSessions;
    ICameraKernelMan* GetCameraKernelMan() override { return &cameraKernel; }
    ICameraExInfoMan* GetCameraExInfoMan() override { return &exInfo; }
    IOnlineCmdKernelMan* GetOnlineCmdKernelMan() override { return &commands; }
    ILocalServerMan* GetLocalServerMan() override { return &locals; }
    IBCHSMan* GetBCHSMan() override { return &pictures; }
    IVideoSessionMan* GetVideoSessionMan() override { return &pictureSessions; }
};

// Serves posted messages, due timers and Qt's events a few rounds.
inline void Pump() {
    // A served message may queue a Qt event and the other way round, so one pass is not enough.
    // The fixed count also ends the loop when something keeps posting to itself; a longer chain
    // needs another Pump.
    for (int i = 0; i < 5; ++i) {
        zplat::PumpPending();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

inline std::wstring BalloonText() {
    CExBalloonTipW* balloon = GetBalloonMessage();
    // The handle is checked first because asking for visibility needs a created window. A hidden
    // balloon counts as no text, even if it still holds its last one.
    return balloon->GetSafeHwnd() && balloon->IsWindowVisible() ? balloon->GetText() : std::wstring();
}

// The locator installed for one test; camera 7 online under server 3 (type 2, a camera of kind 0)
// and active.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallInitializeMan(&locator);
        locator.playMode.mode = 1;
        AddCamera(7, 3, 2);
        locator.active.camera = 7;
        locator.active.index = 0;
    }
    // The balloon is reached through a global function, so one left showing would turn up in the
    // next test's BalloonText.
    void TearDown() override {
        HideBalloonMessage();
        InstallInitializeMan(nullptr);
    }
    // The server becomes both the direct and the top server, so the tree has one level. Adding a
    // second camera to the same server with another serverType changes the type for the first one
    // too.
    void AddCamera(uint32_t camera, uint32_t server, int serverType, uint32_t type = 0) {
        locator.cameraKernel.cameras[camera].server = server;
        locator.cameraKernel.cameras[camera].top = server;
        locator.cameraKernel.cameras[camera].type = type;
        locator.servers.servers[server].type = serverType;
    }
    // The camera is stored before the sinks are told, so a sink that asks for the active camera
    // sees the new one. The active index is left as it was.
    void Activate(uint32_t camera) {
        locator.active.camera = camera;
        locator.active.Notify(zelk::COperator<IActiveCameraSink, &IActiveCameraSink::OnActiveCamera>());
    }
    // Returned by reference, so a test can clear the list between two steps and check the second
    // alone.
    std::vector<std::string>& Sent() { return locator.commands.sent; }

    PanelLocator locator;
};

}  // namespace paneltest
