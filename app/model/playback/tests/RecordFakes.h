/*
 * The fakes stand in for three recording modules and a camera kernel, so a test can check which
 * calls were made without recording anything. FakeBin, FakeAVI and FakeLOC each hold a reference
 * to a ModuleLog; given the same one, their calls land in a single list in the order they were
 * made. A test puts a module's name in refused to make its open or start call fail, drives the
 * code under test, then takes the lines and compares them. Many calls that are not logged just
 * answer a constant. RecordKernel supplies the quality and top server answers.
 */
#pragma once
// Record modules that log every call in one list and refuse a camera when told to; a camera kernel
// over the in-memory server tree with qualities and top servers of the tests' choosing.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/model/servers/CameraKernelMan.h"
#include "base/TextConv.h"
#include "media/record/IAVIRecordManage.h"
#include "media/record/IBinRecordManage.h"
#include "mediakit/IPlayRecordLOC.h"

namespace playback_test {

// The fakes keep a reference to this object, so it must outlive them. A line is the module, the
// action and then the arguments parted by spaces; changing a format changes the text a test has to
// expect.
struct ModuleLog {
    std::vector<std::string> lines;
    std::set<std::string> refused;  // "bin", "avi", "loc": the module refuses to open a camera
    void Add(const std::string& line) { lines.push_back(line); }
    // Hands the lines over and leaves the list empty, so the next check sees just the calls made
    // since this one.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

// Null turns into an empty string before any conversion, so SetCameraName(5, nullptr) on FakeBin
// logs "bin name 5 " with its trailing space.
inline std::string Narrow(const wchar_t* text) {
    return text == nullptr ? "" : WideToUtf8(text);
}

struct FakeBin : RecordMan::IBinRecordManage {
    explicit FakeBin(ModuleLog& log) : log(log) {}
    ModuleLog& log;
    void InitStorage() override {}
    void UninitStorage() override {}
    std::set<RecordMan::IBinRecordManageSink*> sinks;
    // The set refuses a sink it already holds and answers false, so a sink registered twice still
    // gets each error once.
    bool Register(RecordMan::IBinRecordManageSink* sink) override { return sinks.insert(sink).second; }
    bool Unregister(RecordMan::IBinRecordManageSink* sink) override { return sinks.erase(sink) != 0; }
    // A writer's status as the storage library reports it.
    void WriterError(uint32_t mediaHandle, int code) {
        // The loop walks a copy, so a sink may register or unregister inside OnWriterError without
        // breaking the iteration. A sink removed midway is still called in this pass and must stay
        // alive until it ends.
        for (RecordMan::IBinRecordManageSink* sink : std::set<RecordMan::IBinRecordManageSink*>(sinks))
            sink->OnWriterError(mediaHandle, code);
    }
    bool SetManagePath(const wchar_t* const* paths, int count) override {
        // The first folder is read without looking at count, so a caller must pass at least one
        // path. Three folders led by /rec give "bin path 3 /rec".
        log.Add("bin path " + std::to_string(count) + " " + Narrow(paths[0]));
        return true;
    }
    int GetManagePathCount() override { return 0; }
    const wchar_t* GetManagePath(int) override { return nullptr; }
    bool SetReserveSize(int) override { return true; }
    int GetReserveSize() override { return 0; }
    bool SetCameraRecordFlags(uint32_t, int) override { return true; }
    bool SetRecordFlags(int flags) override {
        log.Add("bin flags " + std::to_string(flags));
        return true;
    }
    int GetCameraRecordFlags(uint32_t) override { return 0; }
    int GetRecordFlags() override { return 0; }
    bool SetCameraRecordAudio(uint32_t, bool) override { return true; }
    bool SetRecordAudio(bool audio) override {
        log.Add("bin audio " + std::to_string(audio));
        return true;
    }
    bool GetCameraRecordAudio(uint32_t) override { return false; }
    bool GetRecordAudio() override { return false; }
    // The value for a single camera is accepted and dropped; GetCameraRecordPolicy answers the
    // last SetRecordPolicy value whichever camera is asked, even one never added.
    bool SetCameraRecordPolicy(uint32_t, int) override { return true; }
    int policy = 0;  // the last one set; every camera's writer follows it
    bool SetRecordPolicy(int value) override {
        log.Add("bin policy " + std::to_string(value));
        policy = value;
        return true;
    }
    int GetCameraRecordPolicy(uint32_t) override { return policy; }
    int GetRecordPolicy() override { return 0; }
    bool SetCameraKeepHours(uint32_t, int) override { return true; }
    bool SetKeepHours(int hours) override {
        log.Add("bin hours " + std::to_string(hours));
        return true;
    }
    int GetCameraKeepHours(uint32_t) override { return 0; }
    int GetKeepHours() override { return 0; }
    void RemoveCamera(uint32_t camera) override { log.Add("bin remove " + std::to_string(camera)); }
    void RemoveAllCameras() override {}
    bool SetCameraName(uint32_t camera, const wchar_t* name) override {
        log.Add("bin name " + std::to_string(camera) + " " + Narrow(name));
        return true;
    }
    bool AddCamera(uint32_t camera, const wchar_t* name) override {
        log.Add("bin add " + std::to_string(camera) + " " + Narrow(name));
        // The line is added before the answer, so a refused camera still shows up as "bin add".
        // The set is looked up on each call, so a test can refuse a camera first and let it in
        // later.
        return log.refused.count("bin") == 0;
    }
    bool IsCameraRecording(uint32_t) override { return false; }
    bool InputData(const RecordMan::BinFrame* frame, uint16_t rate) override {
        // The line holds the frame type and the rate but no camera, so bin writes of two cameras
        // look alike; the AVI and LOC fakes do log the camera.
        log.Add("bin write " + std::to_string(frame->frameType) + " " + std::to_string(rate));
        return true;
    }
    bool DeleteRecords(uint32_t, const TimeValue*, const TimeValue*) override { return false; }
    bool StatTime(uint32_t) override { return false; }
    bool StatSize(uint32_t) override { return false; }
    bool StatNewestTime(uint32_t) override { return false; }
};

struct FakeAVI : RecordMan::IAVIRecordManage {
    explicit FakeAVI(ModuleLog& log) : log(log) {}
    ModuleLog& log;
    bool SetRecordPath(const wchar_t* folder) override {
        log.Add("avi path " + Narrow(folder));
        return true;
    }
    const wchar_t* GetRecordPath() override { return L""; }
    int StopRecord(uint32_t camera) override {
        log.Add("avi stop " + std::to_string(camera));
        return 1;
    }
    void StopAllRecords() override {}
    bool SetCameraName(uint32_t camera, const wchar_t* name) override {
        log.Add("avi name " + std::to_string(camera) + " " + Narrow(name));
        return true;
    }
    // Arguments are logged in signature order: camera 5, key 50, name Hall, flag 1, 10 minutes and
    // 200 megabytes give "avi start 5 50 Hall 1 10 200". The uint8_t flag is widened to int by
    // to_string, so it prints as a number and not as a character.
    bool StartRecordEx(uint32_t camera, uint32_t mediaKey, const wchar_t* name, uint8_t flag, int minutes,
                       int megabytes) override {
        log.Add("avi start " + std::to_string(camera) + " " + std::to_string(mediaKey) + " " + Narrow(name) +
                " " + std::to_string(flag) + " " + std::to_string(minutes) + " " + std::to_string(megabytes));
        return log.refused.count("avi") == 0;
    }
    bool StartRecord(uint32_t, uint32_t, const wchar_t*) override { return false; }
    bool IsRecording(uint32_t) override { return false; }
    bool InputData(uint32_t camera, const RecordMan::BinFrame* frame, uint32_t rate) override {
        log.Add("avi write " + std::to_string(camera) + " " + std::to_string(frame->frameType) + " " +
                std::to_string(rate));
        return true;
    }
    bool SetCameraTexts(uint32_t, const wchar_t*, const wchar_t*, const wchar_t*) override { return true; }
    // One error value serves every camera; a test sets the field to have it reported.
    int GetRecordError(uint32_t) override { return error; }
    int error = 0;
};

struct FakeLOC : IPlayRecordLOC {
    explicit FakeLOC(ModuleLog& log) : log(log) {}
    ModuleLog& log;
    bool SetRecordPath(const wchar_t* folder) override {
        log.Add("loc path " + Narrow(folder));
        return true;
    }
    const wchar_t* GetRecordPath() override { return L""; }
    void StopRecord(uint32_t camera) override { log.Add("loc stop " + std::to_string(camera)); }
    void StopAllRecords() override {}
    bool SetCameraName(uint32_t camera, const wchar_t* name) override {
        log.Add("loc name " + std::to_string(camera) + " " + Narrow(name));
        return true;
    }
    bool StartRecord(uint32_t camera, uint32_t mediaHandle, const wchar_t* name) override {
        log.Add("loc start " + std::to_string(camera) + " " + std::to_string(mediaHandle) + " " +
                Narrow(name));
        return log.refused.count("loc") == 0;
    }
    bool IsRecording(uint32_t) override { return false; }
    bool InputData(uint32_t camera, const MediaFrame* frame) override {
        // This interface passes no rate, so the line ends with the frame type, as in "loc write 5
        // 2", one number shorter than the AVI line.
        log.Add("loc write " + std::to_string(camera) + " " + std::to_string(frame->type));
        return true;
    }
};

// Stream quality: bit rate 11, 25 frames; recorded quality: bit rate 22, 12 frames.
struct RecordKernel : CCameraKernelMan {
    using CCameraKernelMan::CCameraKernelMan;
    std::map<uint32_t, uint32_t> topServers;
    CameraQualityInfo GetQuality(uint32_t) override { return {11, 0, 25}; }
    // The answer differs from GetQuality in bit rate and frame rate, so a value seen later tells
    // which of the two was asked.
    CameraQualityInfo GetRecordQuality(uint32_t) override { return {22, 0, 12}; }
    // Indexing adds a missing camera with 0, so a camera the test never set answers 0 and even a
    // lookup can grow the map.
    uint32_t GetTopServerFromCamera(uint32_t camera) override { return topServers[camera]; }
};

}  // namespace playback_test
