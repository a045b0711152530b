/*
 * Supplies the managers that menu code asks a locator for, with answers taken from public fields.
 * A test writes the fields, the code under test fetches an interface from FakeLocator, and the
 * getters read the fields back. Nearly all setters, commands and event handlers have empty bodies
 * or return a fixed value, so acting through an interface does not change what it answers next.
 * Some managers are members of the locator and are there from the start, while others are pointers
 * that stay null until a test assigns them.
 */
#pragma once
// A locator for the menu tests: every manager slot empty except those a test fills.
#include <map>
#include <set>
#include <vector>

#include "app/core/tests/CoreFakes.h"
#include "app/model/live/IPresetLayoutMan.h"
#include "app/model/live/ITelvaneMan.h"
#include "app/model/live/IVideoCameraMan.h"
#include "app/model/live/IVideoSessionMan.h"
#include "app/model/playback/IPBDownMan.h"
#include "app/model/playback/IPBMediaKernelMan.h"
#include "app/model/servers/ICameraKernelListMan.h"
#include "app/model/servers/IOnlineCmdKernelMan.h"
#include "app/model/servers/tests/NullCameraList.h"
#include "app/model/servers/tests/NullOnlineCmdKernel.h"
#include "app/model/servers/tests/NullPlaySetting.h"
#include "app/model/servers/IServerKernelListMan.h"
#include "app/model/servers/IServerSettingMan.h"
#include "app/model/settings/IAutoRecordMan.h"
#include "app/model/settings/IModuleConfigMan.h"

namespace skinuitest {

// The play settings the menus read; the rest answers nothing.
class FakePlaySetting : public NullPlaySetting {
public:
    // The value is dropped; none of the fields below follows it.
    void SetPlayAudio(bool) override {}
    int GetPlayMic() override { return mic; }
    // Play types and speeds are fixed at 1 for remote, local and download playback, so a test
    // cannot vary them through a field.
    uint32_t GetPBPlayType() override { return 1; }
    uint32_t GetPBPlaySpeed() override { return 1; }
    uint32_t GetPBLocalPlayType() override { return 1; }
    uint32_t GetPBLocalPlaySpeed() override { return 1; }
    uint32_t GetPBDownPlayType() override { return 1; }
    uint32_t GetPBDownPlaySpeed() override { return 1; }
    int GetRTShowType() override { return rtShowType; }
    int GetPBShowType() override { return pbShowType; }
    // The mode is written without a null check, so the caller must pass a valid pointer. The
    // filter text is the return value and the mode comes back beside it; the playback twin below
    // works the same way with its own pair of fields.
    std::wstring GetRTShowFilter(int* mode) override {
        *mode = rtFilterMode;
        return rtFilter;
    }
    std::wstring GetPBShowFilter(int* mode) override {
        *mode = pbFilterMode;
        return pbFilter;
    }
    // One value for the whole program, separate from FakePBMediaKernel::sources, which holds a
    // source for each camera. A test that needs the two to agree has to set both.
    uint32_t GetPBPlaySource() override { return pbSource; }
    int GetRTLayout() override { return rtLayout; }
    int GetPBLayout() override { return pbLayout; }
    int GetPBLocalLayout() override { return pbLocalLayout; }
    // The change notifications are ignored. To imitate a changed setting, a test assigns the field
    // and then lets the menu read it again.
    void OnRTPlayRecord() override {}
    void OnRTPlayRecordAVI() override {}
    void OnPBPlayRecord() override {}
    void OnPBPlayRecordAVI() override {}
    void OnPlayRecordLOC() override {}
    void OnPlayRTRealtime() override {}
    void OnPlayMic() override {}
    void OnRTShowType() override {}
    void OnRTShowFilter() override {}
    void OnPBShowType() override {}
    void OnPBShowFilter() override {}
    void OnPBPlaySource() override {}
    void OnPlayAudio() override {}
    int mic = 0;
    int rtShowType = 0;
    int pbShowType = 0;
    std::wstring rtFilter, pbFilter;
    int rtFilterMode = 0;
    int pbFilterMode = 0;
    uint32_t pbSource = 2;
    // The starting layouts are 4 for rtLayout and 1 for the two playback fields. They are not tied
    // to FakeModuleConfig: layout 4 can be current here while its rt set is empty and refuses it.
    int rtLayout = 4;
    int pbLayout = 1;
    int pbLocalLayout = 1;
};

// Module switches: each play mode offers the layouts of its set.
class FakeModuleConfig : public IModuleConfigMan {
public:
    // The only switch a test can turn; GetCameraReboot and GetVideoFull are fixed at false and 0.
    bool GetImageUpdate() override { return imageUpdate; }
    bool GetCameraReboot() override { return false; }
    // A layout is allowed only if its number is in the set of that play mode. With rt holding 1
    // and 4, layout 4 is allowed and 9 is refused, whatever pb and pbLocal contain.
    bool IsRTLayoutAllowed(int layout) override { return rt.count(layout) != 0; }
    bool IsPBTeleLayoutAllowed(int layout) override { return pb.count(layout) != 0; }
    bool IsPBLocalLayoutAllowed(int layout) override { return pbLocal.count(layout) != 0; }
    int GetVideoFull() override { return 0; }
    bool imageUpdate = false;
    // The sets start empty, so every layout is refused in every mode until a test fills them.
    std::set<int> rt, pb, pbLocal;
};

// Downloads: the cameras with a job.
class FakeDownloads : public IPBDownMan {
public:
    // Progress events leave the cameras set alone, so reporting a finished camera does not end its
    // job here.
    void OnPBDownAppendCamera(uint32_t) override {}
    void OnPBDownRemoveCamera(uint32_t) override {}
    void OnPBDownFinishCamera(uint32_t) override {}
    void OnPBDownFlowRate(uint32_t) override {}
    void OnPBDownPercent(uint32_t) override {}
    void OnPBDownTime(uint32_t) override {}
    void OnPBDownBPS(uint32_t) override {}
    void OnPBDownState(uint32_t) override {}
    void OnPBDownStateText(uint32_t) override {}
    // Appending, removing or finishing a job through the interface has no effect either. A test
    // starts or ends a job by editing cameras directly.
    void AppendCamera(uint32_t, uint32_t, const PBDownInfo*) override {}
    void RemoveCamera(uint32_t) override {}
    void FinishCamera(uint32_t) override {}
    bool IsDownloading(uint32_t camera) override { return cameras.count(camera) != 0; }
    // Counts the same set that IsDownloading searches, so the two agree: with cameras 7 and 9
    // stored the count is 2 and IsDownloading(7) is true.
    int GetCount() override { return static_cast<int>(cameras.size()); }
    // Answers 0 for any index, even when GetCount is above zero, so jobs can be looked up by
    // camera but not listed.
    uint32_t GetCamera(int) override { return 0; }
    bool CountData(uint32_t, const MediaFrame*) override { return false; }
    // The empty braces give a value-initialized result, the same for a camera with a job as for
    // one without.
    PBDownInfo GetRequest(uint32_t) override { return {}; }
    DataSizeInfo GetFlowRate(uint32_t) override { return {}; }
    uint32_t GetPercent(uint32_t) override { return 0; }
    TimeValue GetTime(uint32_t) override { return {}; }
    uint32_t GetBPS(uint32_t) override { return 0; }
    uint8_t GetState(uint32_t) override { return 0; }
    std::wstring GetStateText(uint32_t) override { return {}; }
    void SetFailText(uint32_t, const std::wstring&) override {}
    std::set<uint32_t> cameras;
};

// Preset layouts reduced to which numbers exist and whether automatic switching is on; the
// contents of a layout are not modelled.
class FakePresetLayout : public IPresetLayoutMan {
public:
    void OnPresetLayoutEnable(int) override {}
    void OnPresetLayoutAutoEnable() override {}
    void OnPresetLayoutInsert(int) override {}
    void OnPresetLayoutRemove(int) override {}
    void OnPresetLayoutCameraKey(uint32_t) override {}
    // Selecting fails even for a number in stored, and inserting or removing leaves that set as
    // the test made it.
    bool SelectPresetLayout(int) override { return false; }
    void InsertPresetLayout(const PresetLayoutInfo&) override {}
    void RemovePresetLayout(int) override {}
    void NotifyCameraKey(uint32_t) override {}
    bool HasPresetLayout(int number) override { return stored.count(number) != 0; }
    // Hands back the caller's own object untouched, so whatever it held before the call is what
    // the caller reads afterwards.
    PresetLayoutInfo& GetPresetLayout(PresetLayoutInfo& out, int) override { return out; }
    // The walk yields 0 even when stored has entries; only HasPresetLayout consults the set.
    int GetFirstPresetLayout() override { return 0; }
    int GetNextPresetLayout(int) override { return 0; }
    // Returns false and leaves automatic as it was, so GetAutoEnable reports only what the test
    // assigned.
    bool SetAutoEnable(bool) override { return false; }
    bool GetAutoEnable() override { return automatic; }
    std::set<int> stored;
    bool automatic = false;
};

// A video area that knows a single camera, the one in shown; changes made through the interface
// are ignored.
class FakeVideoCamera : public IVideoCameraMan {
public:
    void OnVideoIndex(int) override {}
    void OnVideoAppendCamera(uint32_t) override {}
    void OnVideoRemoveCamera(uint32_t) override {}
    void OnVideoRefreshCamera(uint32_t) override {}
    uint32_t GetCamera(int) override { return 0; }
    // The camera in shown sits at index 0 and any other gives -1. With shown set to 5, camera 5
    // gives 0 and camera 6 gives -1. Since shown starts as 0, asking for camera 0 gives index 0
    // until a test changes it.
    int GetIndex(uint32_t camera) override { return camera == shown ? 0 : -1; }
    // Stays 0 even when shown names a camera, so code that loops over the count finds nothing
    // while GetIndex still finds the camera.
    int GetCameraCount() override { return 0; }
    void RemoveCamera(int) override {}
    void AppendCamera(int, uint32_t) override {}
    void RefreshCamera(uint32_t) override {}
    void SwapCamera(int, int) override {}
    void UpdateIndex(int) override {}
    void SetSoundOn(uint32_t, bool) override {}
    bool IsSoundOn(uint32_t) override { return false; }
    uint32_t GetOldestCamera() override { return 0; }
    uint32_t FindCamera(uint32_t) override { return 0; }
    uint32_t shown = 0;
};

// Video windows: which cameras are shown, mirrored or flipped.
class FakeVideoSession : public IVideoSessionMan {
public:
    // Three independent sets answer these questions. A camera can be flipped or mirrored without
    // being shown, so a test that needs both must enter it in both sets.
    bool IsSessionShown(uint32_t camera) override { return shown.count(camera) != 0; }
    bool IsFlipped(uint32_t camera) override { return flipped.count(camera) != 0; }
    bool IsMirrored(uint32_t camera) override { return mirrored.count(camera) != 0; }
    void OnSessionPreDestroy(uint32_t) override {}
    void OnSessionCreate(uint32_t) override {}
    void OnSessionPreHide(uint32_t) override {}
    void OnSessionShow(uint32_t) override {}
    void OnSessionMove(uint32_t) override {}
    void OnSessionVideoPart(uint32_t) override {}
    void OnSessionPreFull(uint32_t) override {}
    void OnSessionPreUnFull(uint32_t) override {}
    void OnSessionButtonClick(uint32_t, int) override {}
    void OnSessionMediaSize(uint32_t) override {}
    void OnSessionMotion(uint32_t) override {}
    // Creating, showing or destroying a session does not touch shown; the test decides which
    // cameras have a window.
    void CreatePreviewSession(HWND, const RECT&) override {}
    void DestroyPreviewSession() override {}
    void CreateSession(uint32_t, HWND, const RECT&) override {}
    void DestroySession(uint32_t) override {}
    void SetCaptionText(uint32_t, const std::wstring&) override {}
    void SetStatusText(uint32_t, const std::wstring&) override {}
    void ShowSession(uint32_t, bool) override {}
    // In the stubs that return empty braces, a bool is false, a number 0, a handle null and a
    // rectangle all zeros. Commands such as this one therefore report failure.
    bool MoveSession(uint32_t, const RECT&) override { return {}; }
    bool SetVideoPart(uint32_t, const RECT&) override { return {}; }
    RECT GetVideoPart(uint32_t) override { return {}; }
    HWND GetSessionWnd(uint32_t) override { return {}; }
    HWND GetRenderWnd(uint32_t) override { return {}; }
    RECT GetSessionRect(uint32_t) override { return {}; }
    // Toggling does not alter flipped or mirrored, so a menu built again after the command shows
    // the same state unless the test edits the sets.
    void ToggleFlip(uint32_t) override {}
    void ToggleMirror(uint32_t) override {}
    void SetImageAdjust(uint32_t, int, int, int, int) override {}
    bool SaveSnapshot(uint32_t, const std::wstring&, HWND) override { return {}; }
    void SetSessionFull(uint32_t, bool) override {}
    bool UpdateSessionFull(uint32_t) override { return {}; }
    // False for every camera; the full state a test can set is FakeTelvane::full.
    bool IsSessionFull(uint32_t) override { return {}; }
    bool DrawFrame(uint32_t, const MediaFrame&) override { return {}; }
    LRESULT HandleNotify(WPARAM, NMHDR*, LRESULT*) override { return {}; }
    bool GetHeaderFlag4(uint32_t) override { return {}; }
    bool GetHeaderFlag5(uint32_t) override { return {}; }
    // The width and height are not written, so the caller's variables keep the values they had
    // before the call.
    void GetMediaSize(uint32_t, int&, int&) override {}
    bool GetMotion(uint32_t) override { return {}; }
    int AddSessionButton2(uint32_t, int, int, HBITMAP, int) override { return {}; }
    int AddSessionButton3(uint32_t, int, int, HBITMAP, int) override { return {}; }
    bool RemoveSessionButton(uint32_t, int) override { return {}; }
    bool ShowSessionButton(uint32_t, int, bool) override { return {}; }
    bool EnableSessionButton(uint32_t, int, bool) override { return {}; }
    bool SetSessionButtonImage(uint32_t, int, int) override { return {}; }
    bool IsSessionButtonShown(uint32_t, int) override { return {}; }
    bool IsSessionButtonEnabled(uint32_t, int) override { return {}; }
    int GetSessionButtonImage(uint32_t, int) override { return {}; }
    int GetTimeShowMode() override { return {}; }
    bool SetTimeShowMode(int) override { return {}; }
    int GetSessionOptions() override { return {}; }
    bool SetSessionOptions(int) override { return {}; }
    void CheckMotion() override {}
    // Camera ids; all three sets start empty, so no camera is shown, flipped or mirrored at first.
    std::set<uint32_t> shown, flipped, mirrored;
};

// The application object: whether one window fills the video area.
class FakeTelvane : public ITelvaneMan {
public:
    // Returns a number instead of a bool, and 0, the starting value, reads as false.
    // SetSessionFull below does not store into it.
    uint32_t IsSessionFull() override { return full; }
    void OnVideoFull() override {}
    void OnSessionFull() override {}
    std::wstring GetProductName() override { return {}; }
    std::wstring GetTitle() override { return {}; }
    std::wstring GetFileVersion() override { return {}; }
    std::wstring GetCopyright() override { return {}; }
    std::wstring GetDefaultSnapshotDir(bool) override { return {}; }
    std::wstring GetDefaultTransAVIDir(bool) override { return {}; }
    std::wstring GetDefaultRecordDir(bool) override { return {}; }
    std::wstring GetDefaultAutoRecordDir(bool) override { return {}; }
    bool GetStartFlag() override { return {}; }
    // The setters here keep nothing: after SetLoginServer(5), GetLoginServer still returns 0. The
    // same holds for the speeds, the window handle, the page and the preset layout index.
    void SetLoginServer(uint32_t) override {}
    uint32_t GetLoginServer() override { return {}; }
    void SetPanSpeed(uint32_t) override {}
    uint32_t GetPanSpeed() override { return {}; }
    uint32_t GetPanStep() override { return {}; }
    void SetTiltSpeed(uint32_t) override {}
    uint32_t GetTiltSpeed() override { return {}; }
    uint32_t GetTiltStep() override { return {}; }
    void SetVideoWnd(HWND) override {}
    HWND GetVideoWnd() override { return {}; }
    void SetFullScreen(bool, bool) override {}
    bool IsFullScreen() override { return {}; }
    bool GetFullScreenRestore() override { return {}; }
    void SetSessionFull(uint32_t, bool) override {}
    void SetPageIndex(int) override {}
    int GetPageIndex() override { return {}; }
    void SetPresetLayoutIndex(int) override {}
    int GetPresetLayoutIndex() override { return {}; }
    HIMAGELIST GetImageList() override { return {}; }
    uint32_t full = 0;
};

// Remote playback: the source each camera was opened with.
class FakePBMediaKernel : public IPBMediaKernelMan {
public:
    // Indexing the map adds a missing camera with source 0, so an unknown camera reads as 0 and
    // sources grows by one entry. A test that checks the size of the map must allow for this.
    uint32_t GetPlaySource(uint32_t camera) override { return sources[camera]; }
    void OnPBResetBuffer(uint32_t, uint32_t) override {}
    void OnPBMediaData(uint32_t, const MediaFrame*) override {}
    void OnPBSearchDate(uint32_t, const uint32_t*, uint32_t) override {}
    void OnPBSearchHour(uint32_t, uint32_t, const uint8_t*) override {}
    void OnPBSearchMinu(uint32_t, uint32_t, uint32_t, const uint8_t*) override {}
    void OnPBFinish(uint32_t) override {}
    // Every open, play and search command reports failure and leaves sources alone.
    bool OpenMedia(uint32_t, uint32_t) override { return {}; }
    bool CloseMedia(uint32_t) override { return {}; }
    bool SetStreamMode(uint32_t, uint32_t) override { return {}; }
    bool SetAudio(uint32_t, bool) override { return {}; }
    bool SetMediaBufferSize(uint32_t, uint32_t) override { return {}; }
    bool PlayDefault(uint32_t) override { return {}; }
    bool StopMedia(uint32_t) override { return {}; }
    bool PlayRange(uint32_t, const TimeValue&, const TimeValue&) override { return {}; }
    bool PlayFrom(uint32_t, const TimeValue&) override { return {}; }
    bool Pause(uint32_t) override { return {}; }
    bool Resume(uint32_t) override { return {}; }
    bool StepFrame(uint32_t) override { return {}; }
    bool SetPlayType(uint32_t, uint32_t) override { return {}; }
    bool SetPlaySpeed(uint32_t, uint32_t) override { return {}; }
    bool SearchDate(uint32_t) override { return {}; }
    bool SearchHour(uint32_t, uint32_t) override { return {}; }
    bool SearchMinute(uint32_t, uint32_t, uint32_t) override { return {}; }
    std::map<uint32_t, uint32_t> sources;
};

// Stored auto-login entries by id, matched by host, port and user.
class FakeServerSettings : public IServerSettingMan {
public:
    // The map is ordered, so the first entry is the one with the lowest id. An empty map gives 0,
    // which is also the not-found answer below, so stored ids must not be 0.
    int GetFirstServerSetting() override { return entries.empty() ? 0 : entries.begin()->first; }
    int FindServerSetting(const ServerLoginInfo& login) override {
        for (const auto& [id, entry] : entries) {
            // Server, port and user must all be equal, and no other part of the login is compared.
            // If entries 3 and 8 both match, the walk in id order returns 3.
            if (entry.server == login.server && entry.port == login.port && entry.user == login.user) {
                return id;
            }
        }
        return 0;
    }
    ServerLoginInfo GetServerSettingInfo(int id) override {
        const auto it = entries.find(id);
        // An unknown id gives a default-constructed login instead of an error. HasServerSetting
        // tells a missing entry from a blank one. The lookup uses find so that asking does not
        // create an entry.
        return it == entries.end() ? ServerLoginInfo{} : it->second;
    }
    bool HasServerSetting(int id) override { return entries.count(id) != 0; }
    // Both neighbours are 0 whatever is stored, so a walk that stops at 0 sees just the first
    // entry.
    int GetNextServerSetting(int) override { return 0; }
    int GetPrevServerSetting(int) override { return 0; }
    // Returns 0 and stores nothing; entries changes only when the test edits it.
    int AddServerSetting(const ServerLoginInfo&, bool) override { return 0; }
    void RemoveServerSetting(int) override {}
    void SetServerSetting(int, const std::wstring&) override {}
    void UpdateServerSetting(int, const std::wstring&) override {}
    void SetServerSettingFlagA(int, bool) override {}
    void SetServerSettingFlagB(int, bool) override {}
    void SaveServerSettings() override {}
    bool GetServerSettingFlagA(int) override { return false; }
    bool GetServerSettingFlagB(int) override { return false; }
    bool GetServerSettingFlagC(int) override { return false; }
    std::map<int, ServerLoginInfo> entries;
};

using coretest::FakeServerList;

// Local groups, automatic recordings and channel queries.
class FakeLists : public NullCameraList, public NullOnlineCmdKernel, public IAutoRecordMan {
public:
    // GetLastLocalGroup returns this same field, so the list has a single local group at both
    // ends, or 0 for both until a test sets one.
    uint32_t GetFirstLocalGroup() override { return firstGroup; }
    void StartAutoRecord(uint32_t, uint32_t) override {}
    void StopAutoRecord(uint32_t) override {}
    void InputMediaData(uint32_t, const MediaFrame*) override {}
    // Null even for a camera in recording, so callers must check the pointer before reading a time
    // from it.
    const TimeValue* GetAutoRecordInfo(uint32_t) override { return nullptr; }
    uint32_t GetLastLocalGroup() override { return firstGroup; }
    bool QueryCommand80000200(uint32_t camera) override {
        // Keeps each call in order, repeats included, so a test can check which cameras were
        // queried and how often. The query itself reports success for any camera.
        queried.push_back(camera);
        return true;
    }
    // Reads the recording set, which StartAutoRecord and StopAutoRecord leave unchanged.
    bool IsAutoRecording(uint32_t camera) override { return recording.count(camera) != 0; }
    uint32_t firstGroup = 0;
    std::vector<uint32_t> queried;
    std::set<uint32_t> recording;
};

// Over the core's fakes of the kernels and the play mode, with the managers the menus read.
class FakeLocator : public coretest::FakeLocator {
public:
    // These getters return whatever the test assigned, or null before that. This lets a test check
    // how a menu behaves when a manager is absent.
    IPLaySettingMan* GetPlaySettingMan() override { return playSetting; }
    IPresetLayoutMan* GetPresetLayoutMan() override { return presetLayout; }
    IVideoCameraMan* GetVideoCameraMan() override { return videoCamera; }
    IModuleConfigMan* GetModuleConfigMan() override { return moduleConfig; }
    IPBDownMan* GetPBDownMan() override { return downloads; }
    IConfigSettingMan* GetConfigSettingMan() override { return configSetting; }
    // From here on the getters return the address of a member, so the result is not null and is
    // valid only as long as the locator lives.
    IVideoSessionMan* GetVideoSessionMan() override { return &sessions; }
    ITelvaneMan* GetTelvaneMan() override { return &telvane; }
    IPBMediaKernelMan* GetPBMediaKernelMan() override { return &pbMedia; }
    IServerSettingMan* GetServerSettingMan() override { return &serverSettings; }
    IServerKernelListMan* GetServerKernelListMan() override { return &serverList; }
    // One object stands behind the camera list, the online commands and the automatic recordings.
    // Each return converts its address to the wanted base, so state set in lists is seen through
    // all three interfaces.
    ICameraKernelListMan* GetCameraKernelListMan() override { return &lists; }
    IOnlineCmdKernelMan* GetOnlineCmdKernelMan() override { return &lists; }
    IAutoRecordMan* GetAutoRecordMan() override { return &lists; }
    FakeVideoSession sessions;
    FakeTelvane telvane;
    FakePBMediaKernel pbMedia;
    FakeServerSettings serverSettings;
    // servers is inherited, and a base is built before the members, so it already exists when this
    // initializer runs.
    FakeServerList serverList{servers};
    FakeLists lists;
    // Plain pointers that the locator does not own or delete. The test keeps the objects alive for
    // as long as code may ask the locator for them.
    IPLaySettingMan* playSetting = nullptr;
    IPresetLayoutMan* presetLayout = nullptr;
    IVideoCameraMan* videoCamera = nullptr;
    IModuleConfigMan* moduleConfig = nullptr;
    IPBDownMan* downloads = nullptr;
    // This header defines no fake for this interface, so a test that needs one brings its own.
    IConfigSettingMan* configSetting = nullptr;
};

}  // namespace skinuitest
