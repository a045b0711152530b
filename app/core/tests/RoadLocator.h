/*
 * Holds a wide set of managers by value in one locator, so that a test can run the real window
 * functions and then compare what they told each manager. Doubles write their calls to the shared
 * CallLog and, where later decisions depend on an answer, also keep simple state that a test can
 * set by hand. RoadTest installs the locator before the test body, sets a layout of four windows
 * and empties the log, then uninstalls it afterwards. Because there is one log, tests can check
 * the order of calls across different managers.
 */
#pragma once
// A locator over a recording fake of every manager the roads, the active-window functions and the
// window commands tell; the layout, the windows' cameras and the program state are the real ones.
#include <gtest/gtest.h>

#include <set>

#include "CoreFakes.h"
#include "ManagerFakes.h"
#include "app/model/live/LayoutMan.h"
#include "app/model/live/TelvaneMan.h"
#include "app/model/live/VideoCameraMan.h"
#include "app/model/servers/ICameraKernelListMan.h"
#include "app/model/servers/tests/NullCameraList.h"

namespace coretest {

struct NotedLayout : CLayoutMan {
    // The note is written before the real method runs, so an entry caused by the real method would
    // come after it.
    void SetLayout(int count, bool notify) override {
        Note("Layout.SetLayout", {count, notify});
        CLayoutMan::SetLayout(count, notify);
    }
};

// Changes are noted and then passed on to the real CVideoCameraMan, so the windows really hold the
// cameras that the log speaks of.
struct NotedVideoCamera : CVideoCameraMan {
    void AppendCamera(int index, uint32_t camera) override {
        Note("VideoCamera.AppendCamera", {index, camera});
        CVideoCameraMan::AppendCamera(index, camera);
    }
    void RemoveCamera(int index) override {
        Note("VideoCamera.RemoveCamera", {index});
        CVideoCameraMan::RemoveCamera(index);
    }
    void SwapCamera(int first, int second) override {
        Note("VideoCamera.SwapCamera", {first, second});
        CVideoCameraMan::SwapCamera(first, second);
    }
};

// The base writes the log entry and the fields keep the last values for the getters. Before the
// first call the index is -1 and the camera 0. A window can be active with no camera in it:
// SetActive(3, 0, true) leaves index 3 and camera 0.
struct ActiveWindow : LogActiveCamera {
    int index = -1;
    uint32_t camera = 0;
    void SetActive(int i, uint32_t c, bool notify) override {
        LogActiveCamera::SetActive(i, c, notify);
        index = i;
        camera = c;
    }
    int GetActiveIndex() override { return index; }
    uint32_t GetActiveCamera() override { return camera; }
};

struct Switches : LogModuleConfig {
    // One inclusive limit serves all three questions below: with 64, a count of 64 is allowed and
    // 65 is refused. A test can lower it to have smaller layouts refused too.
    int largest = 64;
    bool IsRTLayoutAllowed(int count) override { return count <= largest; }
    bool IsPBTeleLayoutAllowed(int count) override { return count <= largest; }
    bool IsPBLocalLayoutAllowed(int count) override { return count <= largest; }
};

struct Downloads : LogPBDown {
    // Nothing in this struct fills the set; a test inserts the cameras that should count as
    // downloading.
    std::set<uint32_t> downloading;
    bool IsDownloading(uint32_t camera) override { return downloading.count(camera) != 0; }
};

struct Sizes : LogBufferSize {
    uint32_t GetBufferSize(uint32_t) override { return 32768; }
};

struct PlaySettings : LogPlaySetting {
    // A plain field, so that a test can change the mode between two calls and compare the logs.
    int audioMode = 0;
    uint32_t GetPBPlaySource() override { return 4; }
    int GetAudioMode() override { return audioMode; }
};

struct Sessions : LogVideoSession {
    // Only full follows the calls made. A test has to fill shown itself, and ShowCameraFullScreen
    // does nothing for a camera missing from it.
    std::set<uint32_t> full, shown;
    bool IsSessionFull(uint32_t camera) override { return full.count(camera) != 0; }
    bool IsSessionShown(uint32_t camera) override { return shown.count(camera) != 0; }
    // Logs even a call that changes nothing; insert and erase both accept a camera that is already
    // present or already gone.
    void SetSessionFull(uint32_t camera, bool on) override {
        LogVideoSession::SetSessionFull(camera, on);
        if (on)
            full.insert(camera);
        else
            full.erase(camera);
    }
};

struct CameraList : NullCameraList {
    std::vector<uint32_t> order;
    // Calling front() on an empty vector is undefined, so an empty list answers 0, the value Step
    // also uses for no camera.
    uint32_t GetFirstItem() override { return order.empty() ? 0 : order.front(); }
    uint32_t GetNextItem(uint32_t camera) override { return Step(camera, 1); }
    uint32_t GetPrevItem(uint32_t camera) override { return Step(camera, -1); }
    std::map<uint32_t, uint32_t> groups;
    std::map<uint32_t, std::wstring> groupNames;
    // The subscript adds an entry for an unknown camera, so a camera without a group answers 0.
    // The name lookup below likewise answers an empty string for an unknown group.
    uint32_t GetCameraLocalGroup(uint32_t camera) override { return groups[camera]; }
    std::wstring GetLocalGroupUpperName(uint32_t group) override { return groupNames[group]; }
    // Finds the camera and moves one place either way, answering 0 past either end or for a camera
    // not in the list. With order {5, 6, 7}, a step of 1 from 6 gives 7 and from 7 gives 0. If a
    // number appears twice, its first place counts.
    uint32_t Step(uint32_t camera, int by) {
        for (size_t i = 0; i < order.size(); ++i) {
            if (order[i] == camera) {
                // A step of -1 converts to the largest size_t and the sum wraps round: index 2
                // gives 1, while index 0 gives the largest size_t, which fails the comparison
                // below. One upper bound check thus covers both ends.
                const size_t next = i + size_t(by);
                return next < order.size() ? order[next] : 0;
            }
        }
        return 0;
    }
};

struct Presets : LogPresetLayout {
    std::set<int> stored;
    bool HasPresetLayout(int number) override { return stored.count(number) != 0; }
};

// Owns its managers and hands out their addresses, so those pointers last only as long as the
// locator. Fields that tests use without a declaration here, such as cameras and playMode, come
// from FakeLocator.
struct RoadLocator : FakeLocator {
    // localTime and pbTime are of the same type; the name sets this one apart.
    RoadLocator() { localTime.name = "PBLocalTime"; }
    NotedLayout layout;
    NotedVideoCamera videoCameras;
    CTelvaneMan telvane;
    ActiveWindow active;
    Switches switches;
    Downloads downloads;
    Sizes sizes;
    PlaySettings playSettings;
    Sessions sessions;
    LogRealTimeInit realTimeInit;
    LogRecordRT recordRT;
    LogVideoState videoState;
    LogMediaStat mediaStat;
    LogVideoBuffer videoBuffer;
    LogLostSeqStat lostSeq;
    LogRTKernel rtKernel;
    Presets presets;
    CameraList cameraList;
    LogAutoRecord autoRecord;
    LogPlayBackInit playBackInit;
    LogRecordPB recordPB;
    LogPBTime pbTime;
    LogPBTime localTime;
    LogPBKernel pbKernel;
    LogPBMediaLocal pbLocal;
    LogBCHS bchs;
    LogPTZCtl ptzCtl;
    LogPTZPos ptzPos;
    LogVideoText videoText;
    LogRecordPBDown recordPBDown;
    LogPBDownKernel pbDownKernel;
    LogVideoRect videoRect;

    ILayoutMan* GetLayoutMan() override { return &layout; }
    IVideoCameraMan* GetVideoCameraMan() override { return &videoCameras; }
    ITelvaneMan* GetTelvaneMan() override { return &telvane; }
    IActiveCameraMan* GetActiveCameraMan() override { return &active; }
    IModuleConfigMan* GetModuleConfigMan() override { return &switches; }
    IPBDownMan* GetPBDownMan() override { return &downloads; }
    IBufferSizeMan* GetBufferSizeMan() override { return &sizes; }
    IPLaySettingMan* GetPlaySettingMan() override { return &playSettings; }
    IVideoSessionMan* GetVideoSessionMan() override { return &sessions; }
    IRealTimeInitMan* GetRealTimeInitMan() override { return &realTimeInit; }
    IRecordRTMan* GetRecordRTMan() override { return &recordRT; }
    IVideoStateMan* GetVideoStateMan() override { return &videoState; }
    IMediaStatMan* GetMediaStatMan() override { return &mediaStat; }
    IVideoBufferMan* GetVideoBufferMan() override { return &videoBuffer; }
    ILostSeqStatMan* GetLostSeqStatMan() override { return &lostSeq; }
    IRTMediaKernelMan* GetRTMediaKernelMan() override { return &rtKernel; }
    IPresetLayoutMan* GetPresetLayoutMan() override { return &presets; }
    IPlayBackInitMan* GetPlayBackInitMan() override { return &playBackInit; }
    IRecordPBMan* GetRecordPBMan() override { return &recordPB; }
    IPBTimeMan* GetPBTimeMan() override { return &pbTime; }
    IPBTimeMan* GetPBLocalTimeMan() override { return &localTime; }
    IPBMediaKernelMan* GetPBMediaKernelMan() override { return &pbKernel; }
    IPBMediaLocalMan* GetPBMediaLocalMan() override { return &pbLocal; }
    IBCHSMan* GetBCHSMan() override { return &bchs; }
    IVideoPTZCtlMan* GetVideoPTZCtlMan() override { return &ptzCtl; }
    IVideoPTZPosMan* GetVideoPTZPosMan() override { return &ptzPos; }
    IVideoTextMan* GetVideoTextMan() override { return &videoText; }
    IRecordPBDownMan* GetRecordPBDownMan() override { return &recordPBDown; }
    IPBDownMediaKernelMan* GetPBDownMediaKernelMan() override { return &pbDownKernel; }
    IVideoRectMan* GetVideoRectMan() override { return &videoRect; }
    ICameraKernelListMan* GetCameraKernelListMan() override { return &cameraList; }
    IAutoRecordMan* GetAutoRecordMan() override { return &autoRecord; }
};

// A test with the road locator installed, a layout of the count and an empty log.
class RoadTest : public ::testing::Test {
protected:
    RoadTest() {
        // Installed first, so that a manager lookup made while the layout is being set would find
        // this locator.
        InstallInitializeMan(&locator_);
        locator_.layout.SetLayout(4, false);
        // Cameras 1 to 80 get the ids 101 to 180, so an id is never equal to one of these camera
        // numbers.
        for (uint32_t camera = 1; camera <= 80; ++camera)
            locator_.cameras.cameras[camera].id = 100 + camera;
        // NotedLayout logs the SetLayout call above even with notify false, so the entry has to be
        // removed here.
        CallLog().clear();
    }
    ~RoadTest() override {
        // Members are destroyed after this body, so the installed pointer is dropped while
        // locator_ still exists.
        InstallInitializeMan(nullptr);
        CallLog().clear();
    }
    // Cameras 1 to n straight into windows 0 to n-1, without telling anyone.
    void Fill(int count) {
        // Naming the base class skips the override in NotedVideoCamera and its note. Fill(2) puts
        // camera 1 in window 0 and camera 2 in window 1.
        for (int index = 0; index < count; ++index)
            locator_.videoCameras.CVideoCameraMan::AppendCamera(index, uint32_t(index + 1));
        // Also drops entries made before Fill, so call it ahead of the actions whose log a test
        // compares.
        CallLog().clear();
    }
    RoadLocator locator_;
};

}  // namespace coretest
