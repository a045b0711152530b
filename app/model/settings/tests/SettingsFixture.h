/*
 * Gives each test a settings manager over a working store in a temporary folder. SetUp makes the
 * folders and the LoggingStore; Open then builds the manager on the store's present content, so a
 * second Open acts like a program restart. LoggingStore records the writes it overrides as text
 * and passes on all but SetAutoRun. FakeTelvane and FakeDDNS supply the default folders and the
 * URL that the test chooses, and should be changed before Open if the manager's constructor is to
 * see them.
 */
#pragma once
// A settings store in a fresh program folder, with a log of the writes the tests look at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/config/RegisterMan.h"
#include "app/model/live/TelvaneMan.h"
#include "app/model/settings/ConfigSettingMan.h"
#include "base/TextConv.h"
#include "platform/registry.h"

namespace settings_test {

namespace fs = std::filesystem;

class LoggingStore : public CRegisterMan {
public:
    using CRegisterMan::CRegisterMan;
    std::vector<std::string> writes;
    // The answer SetAutoRun gives; set it to false to play a system that refuses the entry.
    bool autoRunWritable = true;

    // Log returns true, so the && leads on to the real write and the result is the base class's.
    bool SetBufferType(int v) override { return Log("BufferType", v) && CRegisterMan::SetBufferType(v); }
    bool SetLoginPort(int v) override { return Log("LoginPort", v) && CRegisterMan::SetLoginPort(v); }
    bool SetRecordPath(const std::wstring& t) override {
        writes.push_back("RecordPath=" + WideToUtf8(t));
        return CRegisterMan::SetRecordPath(t);
    }
    bool SetPBLocalPathList(const std::vector<std::wstring>& f) override {
        // Only the number of folders is logged: two folders give "PBLocalPath#2".
        writes.push_back("PBLocalPath#" + std::to_string(f.size()));
        return CRegisterMan::SetPBLocalPathList(f);
    }
    bool SetShowOnlineCamera(int v) override {
        return Log("ShowOnlineCamera", v) && CRegisterMan::SetShowOnlineCamera(v);
    }
    bool SetPBDownRecordType(int v) override {
        return Log("PBDownRecordType", v) && CRegisterMan::SetPBDownRecordType(v);
    }
    bool SetRTLayout(int v) override { return Log("RTLayout", v) && CRegisterMan::SetRTLayout(v); }
    bool SetServerList(const std::vector<ServerLoginInfo>& logins) override {
        writes.push_back("ServerList#" + std::to_string(logins.size()));
        return CRegisterMan::SetServerList(logins);
    }
    bool SetPlanShutDown(int mode, int time) override {
        writes.push_back("PlanShutDown=" + std::to_string(mode) + "," + std::to_string(time));
        return CRegisterMan::SetPlanShutDown(mode, time);
    }
    bool SetAlarmPlat(int v) override { return Log("AlarmPlat", v) && CRegisterMan::SetAlarmPlat(v); }
    bool SetAlarmPlatPort(int v) override {
        return Log("AlarmPlatPort", v) && CRegisterMan::SetAlarmPlatPort(v);
    }
    bool SetSessionMode(int v) override { return Log("SessionMode", v) && CRegisterMan::SetSessionMode(v); }
    bool SetPlayMode(int v) override { return Log("PlayMode", v) && CRegisterMan::SetPlayMode(v); }
    // Does not call the base class, so a test run leaves the machine's autostart alone.
    bool SetAutoRun(int v) override { return Log("AutoRun", v) && autoRunWritable; }
    bool ClearLocalCameraPass() override {
        writes.emplace_back("ClearLocalCameraPass");
        return CRegisterMan::ClearLocalCameraPass();
    }

private:
    bool Log(const char* key, int value) {
        writes.push_back(std::string(key) + "=" + std::to_string(value));
        return true;
    }
};

struct FakeTelvane : CTelvaneMan {
    std::wstring drive;  // empty: no usable drive
    // Without a drive the result is empty and not a bare tail, which would be a path from the
    // root.
    std::wstring Folder(const wchar_t* tail) { return drive.empty() ? std::wstring() : drive + tail; }
    std::wstring GetDefaultSnapshotDir(bool) override { return Folder(L"/Optivra/Snapshot"); }
    std::wstring GetDefaultTransAVIDir(bool) override { return Folder(L"/Optivra/TransAVI"); }
    std::wstring GetDefaultRecordDir(bool) override { return Folder(L"/Optivra/Record"); }
    std::wstring GetDefaultAutoRecordDir(bool) override { return Folder(L"/Optivra/AutoRecord"); }
};

struct FakeDDNS : IDDNSURLMan {
    std::optional<std::wstring> url;
    bool GetDDNSURL(std::wstring& out) override {
        // Without a URL, out keeps what the caller had in it.
        if (url)
            out = *url;
        return url.has_value();
    }
};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of each other's folders.
        root_ = fs::temp_directory_path() / ("settings_" + std::to_string(::getpid()));
        // Tests of one process share the name, so leftovers are removed first.
        fs::remove_all(root_);
        fs::create_directories(root_ / "bin");
        // Set before the store is made, so that its constructor already finds the test's registry
        // folder.
        zplat::SetRegistryFolder((root_ / "registry").string());
        ScreenIndex = 0;
        telvane_.drive = Wide(root_ / "drive");
        store_ = std::make_unique<LoggingStore>(Wide(root_ / "bin"));
    }
    void TearDown() override {
        // The manager holds a raw pointer to the store and has to go first.
        man_.reset();
        store_.reset();
        zplat::SetRegistryFolder("");
        fs::remove_all(root_);
    }
    static std::wstring Wide(const fs::path& p) { return Utf8ToWide(p.string()); }
    std::wstring Under(const char* name) const { return Wide(root_ / name); }

    // Builds the manager over the store as it stands; the write log starts empty.
    CConfigSettingMan& Open() {
        // Assigning alone would build the new manager while the old one still lives; the reset
        // keeps the two from overlapping.
        man_.reset();
        man_ = std::make_unique<CConfigSettingMan>(&telvane_, store_.get(), &ddns_);
        // Drops what the constructor wrote, leaving only writes caused by the test.
        store_->writes.clear();
        return *man_;
    }

    fs::path root_;
    FakeTelvane telvane_;
    FakeDDNS ddns_;
    std::unique_ptr<LoggingStore> store_;
    std::unique_ptr<CConfigSettingMan> man_;
};

}  // namespace settings_test
