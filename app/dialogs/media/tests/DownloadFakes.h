/*
 * Puts the download dialogs on top of test-owned tables: which formats and rights a camera has,
 * what the settings remember and which jobs run. DownloadTest installs DownloadLocator and the
 * message boxes, the dialogs call through them, and the test checks the shared call log with Calls
 * or looks at the stored values. Jobs also talks back, raising an event when a job is removed. The
 * log outlives a single test, so it is cleared at both ends.
 */
#pragma once
// The road locator with what the download dialogs read: formats a camera is offered, expired and
// forbidden rights, and download choices the play settings keep.
#include <algorithm>
#include <map>
#include <set>

#include "app/core/CameraRights.h"
#include "app/core/tests/RoadLocator.h"
#include "app/dialogs/media/tests/PopupFakes.h"
#include "app/model/servers/tests/NullCameraExInfo.h"

namespace mediatest {

struct OfferedFormats : coretest::LogRecordPBDown {
    std::map<uint32_t, uint32_t> formats;  // 3 when not listed
    uint32_t flags = 0;
    // Looks up with find, so asking about a camera leaves the table unchanged. A listed 0 is
    // returned as 0 and is not replaced by the default 3.
    uint32_t GetRecordFormats(uint32_t camera, uint32_t) override {
        const auto it = formats.find(camera);
        return it == formats.end() ? 3 : it->second;
    }
    uint32_t GetRecordFlags(uint32_t) override { return flags; }
};

struct RightsInfo : NullCameraExInfo {
    std::set<uint32_t> expired, forbidden;
    bool GetPriExpired(uint32_t camera) override { return expired.count(camera) != 0; }
    bool GetPriForbidden(uint32_t camera) override { return forbidden.count(camera) != 0; }
};

// The play type and record type are written back by their setters, so a dialog opened again in the
// same test finds the choices of the previous one. The source has no setter here and changes only
// when the test assigns it.
struct DownPlaySettings : coretest::PlaySettings {
    uint32_t source = 4;
    uint32_t playType = 1;
    int recordType = 3;
    uint32_t GetPBPlaySource() override { return source; }
    void SetPBDownPlayType(int type) override { playType = uint32_t(type); }
    uint32_t GetPBDownPlayType() override { return playType; }
    uint32_t GetPBDownPlaySpeed() override { return 1; }
    void SetPBDownRecordType(int type) override { recordType = type; }
    int GetPBDownRecordType() override { return recordType; }
};

struct DownKernel : coretest::LogPBDownKernel {
    PBDownInfo request;
    bool StartDownload(uint32_t camera, const PBDownInfo* r) override {
        // Copied before the base class is called, so the test can read the request after the
        // caller's own is gone. Only the latest download is kept, and r must not be null.
        request = *r;
        return coretest::LogPBDownKernel::StartDownload(camera, r);
    }
};

// Connection and state are set apart: a camera reads as state 1 by default yet has no command
// connection until it is put into connected.
struct LinkedCameras : coretest::FakeCameraKernel {
    std::set<uint32_t> connected;
    std::map<uint32_t, uint32_t> states;
    bool HasCommandConn(uint32_t camera) override { return connected.count(camera) != 0; }
    uint32_t GetCameraState(uint32_t camera) override { return states.count(camera) ? states[camera] : 1; }
};

// Running jobs in their order, with the values the manager dialog shows; removing a job raises the
// list's event as the real list does.
struct Jobs : coretest::LogPBDown {
    // Decides both the index order and whether a camera counts as downloading. Filling percent or
    // requests alone does not make a job.
    std::vector<uint32_t> order;
    std::map<uint32_t, uint32_t> percent;
    std::map<uint32_t, PBDownInfo> requests;
    int GetCount() override { return int(order.size()); }
    // An index outside the list gives 0, negative ones included; the check comes before the cast
    // to size_t.
    uint32_t GetCamera(int index) override {
        return index >= 0 && index < GetCount() ? order[size_t(index)] : 0;
    }
    bool IsDownloading(uint32_t camera) override {
        return std::find(order.begin(), order.end(), camera) != order.end();
    }
    uint32_t GetPercent(uint32_t camera) override { return percent[camera]; }
    PBDownInfo GetRequest(uint32_t camera) override { return requests[camera]; }
    uint8_t GetState(uint32_t camera) override { return IsDownloading(camera) ? 1 : 0; }
    std::wstring GetStateText(uint32_t camera) override { return L"state " + std::to_wstring(camera); }
    void RemoveCamera(uint32_t camera) override {
        // The call is logged first, then the job leaves the list, and the event comes last, so a
        // sink that counts the jobs again already finds this one gone. The event is raised even
        // when the camera had no job.
        coretest::LogPBDown::RemoveCamera(camera);
        order.erase(std::remove(order.begin(), order.end(), camera), order.end());
        Raise<IPBDownRemoveCameraSink, &IPBDownRemoveCameraSink::OnPBDownRemoveCamera>(camera);
    }
    template <class Sink, auto Method>
    void Raise(uint32_t camera) {
        IZelkObservables::Notify<Sink>(zelk::COperator<Sink, Method, uint32_t>(camera));
    }
};

// The overrides return addresses of members, so what a test changes in them during a dialog's life
// shows at the dialog's next query.
struct DownloadLocator : coretest::RoadLocator {
    Jobs jobs;
    IPBDownMan* GetPBDownMan() override { return &jobs; }
    OfferedFormats offered;
    RightsInfo rights;
    DownPlaySettings down;
    DownKernel downKernel;
    LinkedCameras linked;
    IPBDownMediaKernelMan* GetPBDownMediaKernelMan() override { return &downKernel; }
    ICameraKernelMan* GetCameraKernelMan() override { return &linked; }
    IRecordPBDownMan* GetRecordPBDownMan() override { return &offered; }
    ICameraExInfoMan* GetCameraExInfoMan() override { return &rights; }
    IPLaySettingMan* GetPlaySettingMan() override { return &down; }
    // Cameras on top server 1, named and numbered after their keys.
    void AddCamera(uint32_t camera, const std::wstring& name) {
        // Camera 7 gets id 107, so a dialog that mixes up key and id shows a different number. The
        // top server is fixed at 1, the one whose privileges Deny changes.
        linked.cameras[camera].name = name;
        linked.cameras[camera].top = 1;
        linked.cameras[camera].id = 100 + camera;
    }
    // The top server's record denies the rights of the mask.
    void Deny(uint32_t mask) {
        // Flags and mask are set together on server 1, the top server of the cameras added above.
        // A second call replaces the mask, so pass all denied rights at once.
        servers.servers[1].privilege.flags = 1;
        servers.servers[1].privilege.mask = mask;
    }
};

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallInitializeMan(&locator);
        SetAppWindows(&boxes);
        // Drops lines that earlier tests left in the shared log, since Calls would otherwise count
        // them.
        coretest::CallLog().clear();
    }
    void TearDown() override {
        SetAppWindows(nullptr);
        InstallInitializeMan(nullptr);
        coretest::CallLog().clear();
    }
    // The log lines that start with the prefix.
    static std::vector<std::string> Calls(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& line : coretest::CallLog()) {
            // Searching backwards from position 0 can match only at the start, so a prefix found
            // later in a line does not count. An empty prefix returns the whole log.
            if (line.rfind(prefix, 0) == 0) {
                out.push_back(line);
            }
        }
        return out;
    }

    // Declared first, so the texts are loaded before the other members are built and dropped after
    // them.
    EnglishTexts texts;
    DownloadLocator locator;
    MessageBoxes boxes;
};

}  // namespace mediatest
