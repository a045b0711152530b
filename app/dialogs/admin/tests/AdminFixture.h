/*
 * Surrounds an operator dialog with everything it looks up, so that a test can run it and inspect
 * what it did. SetUp installs an AdminLocator, whose getters hand the dialogs its fakes and real
 * managers, and a RecordingWindows for message boxes. The fakes answer from public fields that the
 * test sets, append the calls they receive to public vectors, and pass events to registered sinks
 * through Notify. RunModal runs the test's body inside the dialog's own loop, and Pump serves
 * pending work in between. TearDown withdraws the installed pointers before it destroys what they
 * point to.
 */
#pragma once
// The operator dialogs' tests: a locator over fakes of the server kernel, the named-server list, the
// list refresh and the local server, and the real settings, application object and local users kept
// in a folder of the test's own; message boxes are recorded and answered by the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/config/DDNSURLMan.h"
#include "app/config/RegisterMan.h"
#include "app/core/AppWindows.h"
#include "app/core/SkinStartup.h"
#include "app/core/tests/CoreFakes.h"
#include "app/core/tests/ManagerFakes.h"
#include "app/model/live/TelvaneMan.h"
#include "app/model/servers/ICameraSearchMan.h"
#include "app/model/servers/IImageServerConfigMan.h"
#include "app/model/servers/IListRefreshMan.h"
#include "app/model/servers/ServerSettingMan.h"
#include "app/model/servers/UserConfigMan.h"
#include "app/model/servers/tests/NullOnlineCmdKernel.h"
#include "app/model/servers/tests/NullPlaySetting.h"
#include "app/model/settings/ConfigSettingMan.h"
#include "app/model/settings/HotKeyMan.h"
#include "app/skin/ui/Balloon.h"
#include "base/PathUtil.h"
#include "base/TextConv.h"
#include "platform/registry.h"
#include "serverconn/IntraCmd.h"
#include "platform/ui/dialog.h"
#include "platform/winmsg.h"

namespace admintest {

namespace fs = std::filesystem;

// Servers log in at once under new keys; states and the tree are the test's.
struct FakeServers : coretest::FakeServerKernel {
    // The arguments of one Login as the caller passed them, kept for refused logins too.
    struct LoginCall {
        ServerLoginInfo info;
        int type = 0;
        bool lan = false;
    };
    std::vector<LoginCall> logins;
    std::vector<uint32_t> logouts;
    std::vector<std::pair<uint32_t, std::wstring>> passwords;
    std::map<uint32_t, int> states;
    // Accepted logins answer 100, 101 and so on. The counter only rises, so a key is not given out
    // again after its server logged out.
    uint32_t nextKey = 100;
    // Set it to make Login answer 0; the attempt is still recorded, but no server is filed and no
    // sink is told.
    bool refuse = false;

    uint32_t Login(const ServerLoginInfo& info, int type, bool lan) override {
        logins.push_back({info, type, lan});
        if (refuse)
            return 0;
        // The server is filed before the sinks are told, so a sink that looks it up at once finds
        // it.
        servers[nextKey].login = info;
        Notify(zelk::COperator<IServerLoginSink, &IServerLoginSink::OnServerLogin, uint32_t>(nextKey));
        return nextKey++;
    }
    // The sinks are told while the server is still filed and can still read it; it is erased
    // afterwards. An unknown key is recorded, tells nobody and answers false.
    bool Logout(uint32_t server) override {
        logouts.push_back(server);
        if (servers.count(server) != 0)
            Notify(zelk::COperator<IServerPreLogoutSink, &IServerPreLogoutSink::OnServerPreLogout, uint32_t>(
                server));
        return servers.erase(server) != 0;
    }
    // Only recorded: the login filed for the server keeps the password it came with.
    bool SetServerPassword(uint32_t server, const std::wstring& password) override {
        passwords.emplace_back(server, password);
        return true;
    }
    bool HasServer(uint32_t server) override { return servers.count(server) != 0; }
    // A server whose state the test has not set answers 0.
    int GetServerState(uint32_t server) override { return states[server]; }
    // The tree is flat: the servers are children of 0, lowest key first, and any other parent has
    // none.
    uint32_t GetFirstChildServerFromServer(uint32_t parent) override {
        return parent != 0 || servers.empty() ? 0 : servers.begin()->first;
    }
    uint32_t GetNextSibServer(uint32_t server) override {
        // upper_bound needs no entry for the given key, so a walk can go on from a server that was
        // just logged out. With 100, 101 and 102 filed and 101 then erased, the one after 101 is
        // still 102.
        const auto it = servers.upper_bound(server);
        return it == servers.end() ? 0 : it->first;
    }
    // Sets the state and tells the sinks, as the kernel does.
    void ChangeState(uint32_t server, int state) {
        // The state is stored first, so a sink that asks for it during the notification reads the
        // new one.
        states[server] = state;
        OnServerStateChange(server);
    }
    void OnServerStateChange(uint32_t server) override {
        Raise<IServerStateChangeSink, &IServerStateChangeSink::OnServerStateChange>(server);
    }
    // Filled by the test; a server without an entry answers a default record.
    std::map<uint32_t, ServerConnectInfo> conns;
    ServerConnectInfo GetServerConnectInfo(uint32_t server) override { return conns[server]; }
    // Tells the sinks of that kind about the server.
    template <class Sink, auto Method>
    void Raise(uint32_t server) {
        Notify(zelk::COperator<Sink, Method, uint32_t>(server));
    }
};

// The server list in key order, both ways.
struct ServerList : coretest::FakeServerList {
    // The kernel is kept a second time under its own type, because GetPrevServer needs its map. It
    // is a reference, so the kernel must outlive this list.
    explicit ServerList(FakeServers& kernel) : coretest::FakeServerList(kernel), servers(kernel) {}
    uint32_t GetPrevServer(uint32_t server) override {
        // lower_bound finds the first key not below the given one, and the entry before it is the
        // answer. With 100 and 102 filed, 102 gives 100, 100 gives 0, and a key past the end such
        // as 200 gives 102.
        const auto it = servers.servers.lower_bound(server);
        return it == servers.servers.begin() ? 0 : std::prev(it)->first;
    }
    FakeServers& servers;
};

// The lookups search the test's entries in order and answer the first match. An unknown name or
// url gives an empty string or port 0, while an index out of range throws from at().
struct NamedServers : IServerConfigMan {
    struct Entry {
        std::wstring name, url;
        int port = 0;
    };
    std::vector<Entry> entries;
    std::wstring GetServerConfigName(int index) override { return entries.at(size_t(index)).name; }
    std::wstring GetServerConfigNameByUrl(const std::wstring& url) override {
        for (const Entry& e : entries)
            if (e.url == url)
                return e.name;
        return {};
    }
    std::wstring GetServerConfigUrl(int index) override { return entries.at(size_t(index)).url; }
    std::wstring GetServerConfigUrlByName(const std::wstring& name) override {
        for (const Entry& e : entries)
            if (e.name == name)
                return e.url;
        return {};
    }
    int GetServerConfigPort(const std::wstring& url) override {
        for (const Entry& e : entries)
            if (e.url == url)
                return e.port;
        return 0;
    }
    int GetServerConfigCount() override { return int(entries.size()); }
};

struct ImageServers : IImageServerConfigMan {
    struct Entry {
        std::wstring name, url, user, image;
        int port = 0;
    };
    std::vector<Entry> entries;
    // The pointer leads into entries and holds only until that vector changes, so the getters
    // below use it at once. Null means that no entry has the url.
    const Entry* ByUrl(const std::wstring& url) const {
        for (const Entry& e : entries)
            if (e.url == url)
                return &e;
        return nullptr;
    }
    std::wstring GetImageServerConfigName(int index) override { return entries.at(size_t(index)).name; }
    std::wstring GetImageServerConfigNameByUrl(const std::wstring& url) override {
        return ByUrl(url) ? ByUrl(url)->name : std::wstring();
    }
    std::wstring GetImageServerConfigUrl(int index) override { return entries.at(size_t(index)).url; }
    std::wstring GetImageServerConfigUrlByName(const std::wstring& name) override {
        for (const Entry& e : entries)
            if (e.name == name)
                return e.url;
        return {};
    }
    int GetImageServerConfigPort(const std::wstring& url) override {
        return ByUrl(url) ? ByUrl(url)->port : 0;
    }
    std::wstring GetImageServerConfigUser(const std::wstring& url) override {
        return ByUrl(url) ? ByUrl(url)->user : std::wstring();
    }
    std::wstring GetImageServerConfigImage(const std::wstring& url) override {
        return ByUrl(url) ? ByUrl(url)->image : std::wstring();
    }
    int GetImageServerConfigCount() override { return int(entries.size()); }
};

struct ListRefresh : IListRefreshMan {
    // Registrations less unregistrations for each key: a dialog that cleans up after itself brings
    // its count back to 0.
    std::map<uintptr_t, int> registered;
    // Counts the refresh requests for all keys together.
    int requests = 0;
    void RegisterList(uintptr_t key, CWnd*) override { ++registered[key]; }
    void UnregisterList(uintptr_t key, CWnd*) override { --registered[key]; }
    void RequestRefresh(uintptr_t) override { ++requests; }
};

// The platform-event state and count are the test's; its platform, mail and NTP events reach the
// sinks; mail and NTP queries, test commands and thermal settings are recorded.
struct Cameras : coretest::FakeCameraKernel {
    int platState = 0;
    int platServers = 0;
    std::vector<std::pair<char, uint32_t>> queries;  // 'm' mail, 'n' NTP, 't' thermal
    std::vector<std::string> commands;
    std::vector<ServerConn::IntraTMALInfo> tmalSets;
    void SendLinuxTestCmd(uint32_t, const ServerConn::IntraTestCommand* record) override {
        // The text is taken by its length field, not up to a zero byte, so the test sees exactly
        // the bytes the sender counted. The camera is not recorded.
        commands.emplace_back(reinterpret_cast<const char*>(record->text.data()), record->length);
    }
    void QueryTmalInfo(uint32_t camera) override { queries.emplace_back('t', camera); }
    void SetTmalInfo(uint32_t, const ServerConn::IntraTMALInfo* record) override {
        // The record is copied, so the test can read it after the caller's own is gone.
        tmalSets.push_back(*record);
    }
    // Tells the sinks of that kind about the camera.
    template <class Sink, auto Method, class... Args>
    void Raise(Args... args) {
        // Args are deduced from the call, so pass values of the types the sink's method takes: a
        // plain 100 goes on as int, uint32_t(100) as a camera key.
        Notify(zelk::COperator<Sink, Method, Args...>(args...));
    }
    // The state and the count are independent fields; a test that changes them calls
    // OnCameraPlatStatus itself to tell the sinks.
    int GetPlatEventState() override { return platState; }
    int GetPlatServerCount() override { return platServers; }
    void OnCameraPlatStatus() override {
        Notify(zelk::COperator<ICameraPlatStatusSink, &ICameraPlatStatusSink::OnCameraPlatStatus>());
    }
    void OnCameraPlatLogin(uint32_t address, uint16_t port, const wchar_t* name) override {
        Notify(zelk::COperator<ICameraPlatLoginSink, &ICameraPlatLoginSink::OnCameraPlatLogin, uint32_t,
                               uint16_t, const wchar_t*>(address, port, name));
    }
    void QueryMailInfo(uint32_t camera) override { queries.emplace_back('m', camera); }
    void QueryNTPInfo(uint32_t camera) override { queries.emplace_back('n', camera); }
    // The record goes on to the sinks as an untyped pointer and is not looked at here, so the test
    // must pass the structure the sink expects.
    void OnCameraGetMailInfo(uint32_t camera, const void* record) override {
        Notify(zelk::COperator<ICameraGetMailInfoSink, &ICameraGetMailInfoSink::OnCameraGetMailInfo, uint32_t,
                               const void*>(camera, record));
    }
    void OnCameraGetNTPInfo(uint32_t camera, const void* record) override {
        Notify(zelk::COperator<ICameraGetNTPInfoSink, &ICameraGetNTPInfoSink::OnCameraGetNTPInfo, uint32_t,
                               const void*>(camera, record));
    }
};

// Online commands are recorded; replies are the test's.
struct OnlineCommands : NullOnlineCmdKernel {
    std::vector<std::pair<char, uint32_t>> calls;  // 'q' SD query, 'r' SD reset, 'd' DO query
    struct PTZCall {
        uint32_t camera;
        int mode;
        PTZPosInfo position;
    };
    std::vector<PTZCall> ptz;
    std::vector<std::tuple<uint32_t, int, int>> setDO;
    std::vector<std::pair<uint32_t, OnlineCommandParam>> commands;
    // Like the other commands recorded here it answers true, so a caller sees its request
    // accepted; a reply comes only when the test calls the matching OnCamera method.
    bool QuerySDRecordStatus(uint32_t camera) override {
        calls.emplace_back('q', camera);
        return true;
    }
    bool ResetSDRecordStatus(uint32_t camera) override {
        calls.emplace_back('r', camera);
        return true;
    }
    bool PTZPosControl(uint32_t camera, int mode, const PTZPosInfo* position) override {
        // A null position is recorded as a default PTZPosInfo, so the test sees that the call was
        // made but cannot tell a null from a position of default values.
        ptz.push_back({camera, mode, position != nullptr ? *position : PTZPosInfo{}});
        return true;
    }
    bool QueryControlDO(uint32_t camera) override {
        calls.emplace_back('d', camera);
        return true;
    }
    bool SetControlDO(uint32_t camera, int enable, int interval) override {
        setDO.emplace_back(camera, enable, interval);
        return true;
    }
    bool SendOnlineCommand(uint32_t camera, const OnlineCommandParam* command) override {
        // The command is copied through the pointer, which therefore must not be null.
        commands.emplace_back(camera, *command);
        return true;
    }
    void OnCameraGetSDRecordStatus(uint32_t camera, const SDRecordStatusInfo* status) override {
        Notify(zelk::COperator<ICameraGetSDRecordStatusSink,
                               &ICameraGetSDRecordStatusSink::OnCameraGetSDRecordStatus, uint32_t,
                               const SDRecordStatusInfo*>(camera, status));
    }
    void OnCameraGetPTZPos(uint32_t camera, const PTZPosInfo* position) override {
        Notify(zelk::COperator<ICameraGetPTZPosSink, &ICameraGetPTZPosSink::OnCameraGetPTZPos, uint32_t,
                               const PTZPosInfo*>(camera, position));
    }
    void OnCameraQueryControlDO(uint32_t camera, bool enable, int interval) override {
        Notify(zelk::COperator<ICameraQueryControlDOSink, &ICameraQueryControlDOSink::OnCameraQueryControlDO,
                               uint32_t, bool, int>(camera, enable, interval));
    }
    void OnCameraOnlineCommand(uint32_t camera, const OnlineCommandParam* answer) override {
        Notify(zelk::COperator<ICameraOnlineCommandSink, &ICameraOnlineCommandSink::OnCameraOnlineCommand,
                               uint32_t, const OnlineCommandParam*>(camera, answer));
    }
};

// The play switches the private settings read and write.
struct PlaySwitches : NullPlaySetting {
    // One independent flag for each switch, all off at first; setting one has no effect on the
    // others.
    bool rtAVI = false, pbAVI = false, loc = false, rtVideoTime = false, pbVideoTime = false;
    void SetRTPlayRecordAVI(bool on) override { rtAVI = on; }
    bool GetRTPlayRecordAVI() override { return rtAVI; }
    void SetPBPlayRecordAVI(bool on) override { pbAVI = on; }
    bool GetPBPlayRecordAVI() override { return pbAVI; }
    void SetPlayRecordLOC(bool on) override { loc = on; }
    bool GetPlayRecordLOC() override { return loc; }
    void SetRTVideoTime(bool on) override { rtVideoTime = on; }
    bool GetRTVideoTime() override { return rtVideoTime; }
    void SetPBVideoTime(bool on) override { pbVideoTime = on; }
    bool GetPBVideoTime() override { return pbVideoTime; }
};

struct Sessions : coretest::LogVideoSession {
    int timeShowMode = 0;
    int options = 0;
    int GetTimeShowMode() override { return timeShowMode; }
    // The comma stores the mode and then answers true, so a setter here cannot fail;
    // SetSessionOptions works the same way.
    bool SetTimeShowMode(int mode) override { return timeShowMode = mode, true; }
    int GetSessionOptions() override { return options; }
    bool SetSessionOptions(int value) override { return options = value, true; }
};

struct ActiveCamera : coretest::LogActiveCamera {
    // The camera the dialogs will find active; it is 0 until the test sets it.
    uint32_t camera = 0;
    uint32_t GetActiveCamera() override { return camera; }
};

// Pan, tilt and zoom capabilities per camera; alarm suppressions are recorded (camera 0: all).
struct ExInfo : NullCameraExInfo {
    // The bits add up: 5 gives a camera pan and zoom without tilt. A camera with no entry has none
    // of the three.
    std::map<uint32_t, int> axes;  // bits 1 pan, 2 tilt, 4 zoom
    std::vector<std::pair<uint32_t, uint32_t>> alarmAcks;
    void SetAlarmAck(uint32_t camera, uint32_t seconds) override { alarmAcks.emplace_back(camera, seconds); }
    void SetAlarmAckAll(uint32_t seconds) override { alarmAcks.emplace_back(0, seconds); }
    bool GetPCapaInfo(uint32_t camera) override { return (axes[camera] & 1) != 0; }
    bool GetTCapaInfo(uint32_t camera) override { return (axes[camera] & 2) != 0; }
    bool GetZCapaInfo(uint32_t camera) override { return (axes[camera] & 4) != 0; }
};

// Local servers filed by device id; logins and updates are recorded.
struct LocalServers : coretest::FakeLocalServer {
    std::map<int, LocalServerInfo> filed;
    std::vector<LocalServerInfo> logins, updates;
    uint32_t LoginLocalServer(const LocalServerInfo& info) override {
        logins.push_back(info);
        filed[info.id] = info;
        // The key is derived from the device id, so device 7 answers 507. FakeServers counts from
        // 100, which lets a short test tell the two kinds of login apart.
        return 500 + static_cast<uint32_t>(info.id);
    }
    // An id that was not filed before is filed by the update as well.
    bool UpdateLocalServer(const LocalServerInfo& info) override {
        updates.push_back(info);
        filed[info.id] = info;
        return true;
    }
    bool HasLocalServer(int id) override { return filed.count(id) != 0; }
    LocalServerInfo GetLocalServerInfo(int id) override {
        // The count is tested before indexing, because filed[id] would insert an empty record and
        // make HasLocalServer answer true from then on.
        return filed.count(id) ? filed[id] : LocalServerInfo();
    }
};

// The LAN search: devices the test files, each with the password that opens it (empty: none).
struct CameraSearch : ICameraSearchMan {
    struct Device {
        LocalServerInfo info;
        std::string password;
    };
    std::map<int, Device> devices;
    bool enabled = true;
    bool searching = false;
    bool refuse = false;
    // The idle time that IsSearching reports while no search runs.
    int idleMs = 1000;
    // The counters count calls, whatever came of them: a refused start is counted too.
    int starts = 0, stops = 0, checks = 0;
    std::vector<bool> enabledCalls;
    void SetSearchEnabled(bool on) override {
        enabledCalls.push_back(on);
        enabled = on;
        // Switching off ends a running search directly; stops is not raised and no finish is
        // reported.
        if (!on)
            searching = false;
    }
    bool GetSearchEnabled() override { return enabled; }
    // Only refuse decides the result; enabled is not consulted, so a test checks the order of the
    // two calls through enabledCalls and starts.
    bool StartSearch() override {
        ++starts;
        searching = !refuse;
        return !refuse;
    }
    void StopSearch() override {
        ++stops;
        searching = false;
    }
    void CheckSearchTimeout() override {}
    bool IsSearching(int* idle) override {
        // idle may be null when the caller wants only the answer. It is 0 during a search and
        // idleMs otherwise.
        if (idle != nullptr)
            *idle = searching ? 0 : idleMs;
        return searching;
    }
    int GetSearchPercent() override { return 0; }
    LocalServerInfo GetSearchResult(int id) override {
        return devices.count(id) ? devices[id].info : LocalServerInfo();
    }
    bool HasDevicePassword(int id) override { return devices.count(id) && !devices[id].password.empty(); }
    // Each try is counted. An unknown device matches no password, and a device without one matches
    // only the empty password.
    bool CheckDevicePassword(int id, const std::string& password) override {
        ++checks;
        return devices.count(id) && devices[id].password == password;
    }
    // Files the device and reports it found, as the search does.
    void Find(int id, const std::wstring& name, const std::wstring& address, const std::string& password = "",
              uint32_t kind = 1, const std::wstring& source = L"") {
        LocalServerInfo info;
        info.id = id;
        info.deviceValue = kind;
        info.deviceText = source;
        info.name = name;
        info.modelText = L"IPC";
        info.address = address;
        info.port = 3478;
        // The device is filed before the sinks are told, so a sink can fetch it with
        // GetSearchResult at once. A second Find with the same id replaces the first, and no
        // search needs to be running.
        devices[id] = {info, password};
        OnCameraSearch(id);
    }
    void OnCameraSearch(int id) override {
        Notify(zelk::COperator<ICameraSearchSink, &ICameraSearchSink::OnCameraSearch, int>(id));
    }
    // Reaches the sinks only; GetSearchPercent goes on answering 0.
    void OnCameraSearchPercent(int percent) override {
        Notify(
            zelk::COperator<ICameraSearchPercentSink, &ICameraSearchPercentSink::OnCameraSearchPercent, int>(
                percent));
    }
    void OnCameraSearchFinish() override {
        // The flag is cleared first, so a sink that asks IsSearching during the notification
        // learns that the search is over.
        searching = false;
        Notify(zelk::COperator<ICameraSearchFinishSink, &ICameraSearchFinishSink::OnCameraSearchFinish>());
    }
};

// The module switches the test sets; every module on.
struct Modules : IModuleConfigMan {
    // The one switch a test can change; the other answers are fixed.
    bool imageUpdate = true;
    bool GetImageUpdate() override { return imageUpdate; }
    bool GetCameraReboot() override { return true; }
    bool IsRTLayoutAllowed(int) override { return true; }
    bool IsPBTeleLayoutAllowed(int) override { return true; }
    bool IsPBLocalLayoutAllowed(int) override { return true; }
    int GetVideoFull() override { return 0; }
};

// The members are built in the order they are declared, whatever the constructor's list says, and
// several take pointers or references to earlier ones: serverList to servers, config to
// registerMan, ddns and telvane, hotKeys to registerMan and modules, stored to registerMan. A
// member must stay below those it is given, which also has it destroyed before them.
struct AdminLocator : CNullInitializeMan {
    // The folder goes to the real managers that are given one: registerMan, ddns and users.
    explicit AdminLocator(const std::wstring& folder)
        : registerMan(folder), ddns(folder), config(&telvane, &registerMan, &ddns), users(folder) {}
    FakeServers servers;
    Cameras cameras;
    OnlineCommands online;
    PlaySwitches play;
    Sessions sessions;
    ActiveCamera active;
    ExInfo exInfo;
    ServerList serverList{servers};
    LocalServers localServer;
    CameraSearch search;
    NamedServers named;
    ImageServers imageServers;
    ListRefresh refresh;
    CRegisterMan registerMan;
    CDDNSURLMan ddns;
    CTelvaneMan telvane;
    CConfigSettingMan config;
    CUserConfigMan users;
    Modules modules;
    CHotKeyMan hotKeys{&registerMan, &modules};
    CServerSettingMan stored{&registerMan};
    // The getters answer addresses of members, so what a dialog obtains is valid only while the
    // locator lives. Managers without a getter here are left to CNullInitializeMan.
    IRegisterMan* GetRegisterMan() override { return &registerMan; }
    IModuleConfigMan* GetModuleConfigMan() override { return &modules; }
    IHotKeyMan* GetHotKeyMan() override { return &hotKeys; }
    IServerSettingMan* GetServerSettingMan() override { return &stored; }
    ITelvaneMan* GetTelvaneMan() override { return &telvane; }
    IServerConfigMan* GetServerConfigMan() override { return &named; }
    IImageServerConfigMan* GetImageServerConfigMan() override { return &imageServers; }
    IConfigSettingMan* GetConfigSettingMan() override { return &config; }
    IServerKernelMan* GetServerKernelMan() override { return &servers; }
    IServerKernelListMan* GetServerKernelListMan() override { return &serverList; }
    ILocalServerMan* GetLocalServerMan() override { return &localServer; }
    ICameraSearchMan* GetCameraSearchMan() override { return &search; }
    IListRefreshMan* GetListRefreshMan() override { return &refresh; }
    IUserConfigMan* GetUserConfigMan() override { return &users; }
    ICameraKernelMan* GetCameraKernelMan() override { return &cameras; }
    IOnlineCmdKernelMan* GetOnlineCmdKernelMan() override { return &online; }
    IPLaySettingMan* GetPlaySettingMan() override { return &play; }
    IVideoSessionMan* GetVideoSessionMan() override { return &sessions; }
    IActiveCameraMan* GetActiveCameraMan() override { return &active; }
    ICameraExInfoMan* GetCameraExInfoMan() override { return &exInfo; }
};

// Message boxes: each is recorded and answered with `answer`.
struct RecordingWindows : IAppWindows {
    struct Box {
        std::wstring text, caption;
        BOOL cancel = FALSE;
    };
    std::vector<Box> boxes;
    // By default questions are agreed to: the user list's delete goes through unless the test sets
    // another answer, such as IDCANCEL.
    int answer = IDOK;
    // Runs while a box is open, as the operator's other actions would.
    std::function<void()> whileOpen;
    int ChooseDisplay(RECT&, int&) override { return 3; }
    INT_PTR RunMainWindow(const RECT&) override { return 0; }
    HWND GetMainWindow() override { return nullptr; }
    int RunMessageBox(const std::wstring& text, const std::wstring& caption, BOOL showCancel) override {
        // The box is recorded before whileOpen runs, so that function can already inspect it. The
        // answer is read afterwards, so it can also change the answer.
        boxes.push_back({text, caption, showCancel});
        if (whileOpen)
            whileOpen();
        return answer;
    }
    // Code that asks the application for a dialog gets null here; tests construct the dialogs they
    // need directly.
    std::unique_ptr<CDialog> MakeDialog(AppDialog, const AppDialogArgs&) override { return nullptr; }
};

// The text of the program's balloon while it shows; empty otherwise.
inline std::wstring BalloonText() {
    CExBalloonTipW* balloon = GetBalloonMessage();
    // The window and its visibility are tested first, so a balloon that was never created or is
    // hidden again reads as empty.
    return balloon->m_hWnd != nullptr && balloon->IsWindowVisible() ? balloon->GetText() : std::wstring();
}

// Serves posted messages, due timers and Qt's events a few rounds.
inline void Pump() {
    // Handling one message may post another or start a timer, so a single round would not be
    // enough. A chain longer than five rounds needs another Pump.
    for (int i = 0; i < 5; ++i) {
        zplat::PumpPending();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

class AdminFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name make the folder its own, as in admin_4242_AddsUser,
        // so test processes running side by side do not share files.
        root_ = fs::temp_directory_path() / ("admin_" + std::to_string(getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root_ / "program");
        // The registry is redirected before the locator is built, so its managers work on the
        // test's folder from their construction on.
        zplat::SetRegistryFolder((root_ / "registry").string());
        zui::SetResourceFolder(GetModuleDirW() + L"/resources");
        int current = 1033;
        int fallback = 1033;
        InitSkinAndLanguage(GetModuleDirW(), current, fallback);
        locator_ = std::make_unique<AdminLocator>(Utf8ToWide((root_ / "program").string()));
        // From here on the global lookups, such as the GetUserConfigMan the user dialogs call,
        // reach this locator.
        InstallInitializeMan(locator_.get());
        SetAppWindows(&windows_);
    }
    void TearDown() override {
        // The pointers are withdrawn before the locator is destroyed, so nothing can look up a
        // manager that is gone. The registry stays redirected until the managers are destroyed,
        // and the folder is removed last, when nothing uses it any more.
        SetAppWindows(nullptr);
        InstallInitializeMan(nullptr);
        locator_.reset();
        UninitSkinAndLanguage();
        zplat::SetRegistryFolder("");
        fs::remove_all(root_);
    }

    // Runs the dialog modally with the body inside its loop; answers DoModal's result. A body that
    // leaves the dialog open ends it itself. A dialog that cannot be built fails the test.
    static INT_PTR RunModal(CDialog& dialog, const std::function<void()>& body) {
        // The hook reports each modal dialog shown, so the comparison keeps a nested one from
        // starting the body again. The zero timer puts the body off until the event loop runs,
        // which by then is the one inside DoModal. If neither the body nor the dialog ends it,
        // DoModal does not return.
        zui::SetModalHook([&dialog, body](CDialog* shown) {
            if (shown == &dialog)
                QTimer::singleShot(0, body);
        });
        const INT_PTR result = dialog.DoModal();
        // The hook refers to the caller's dialog and is removed before that can go out of scope.
        zui::SetModalHook({});
        EXPECT_NE(result, -1) << "the dialog's template did not build";
        return result;
    }

    // Usable between SetUp and TearDown; outside them there is no locator to refer to.
    AdminLocator& L() { return *locator_; }

    fs::path root_;
    // Held by pointer so that SetUp can build it after the folders are set and TearDown can
    // destroy it before they are reset.
    std::unique_ptr<AdminLocator> locator_;
    RecordingWindows windows_;
};

}  // namespace admintest
