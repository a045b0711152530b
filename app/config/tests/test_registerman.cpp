/*
 * Drives the settings store through its interface against a temporary folder tree and checks the
 * files it leaves there. A test plants store files or old registry values, opens the store, then
 * uses the getters or decodes the file, which is XML wrapped in Base64. Opening picks the file,
 * sets a damaged one aside, takes over registry values and saves; closing saves what has changed
 * since. The order of planting, opening and closing therefore matters throughout.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/config/LegacyRegistry.h"
#include "app/config/RegisterMan.h"
#include "app/config/ZelkRegister.h"
#include "app/config/tests/Bounded.h"
#include "app/util/Base64.h"
#include "base/TextConv.h"
#include "platform/registry.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a fresh tree with two possible store folders, one beside the program's bin
// folder and one inside it. Neither exists at the start, so a test that wants a file there plants
// it first.
class Store : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("regman_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        program_ = root_ / "prog" / "bin";
        fs::create_directories(program_);
        beside_ = root_ / "prog" / "Optivra-11Cfg";
        inside_ = program_ / "Optivra-11Cfg";
        // Both redirections must stand before a store is opened, or it could reach settings
        // outside the test's tree.
        setenv("XDG_CONFIG_HOME", (root_ / "xdg").c_str(), 1);
        zplat::SetRegistryFolder((root_ / "registry").string());
        ScreenIndex = 0;
    }
    void TearDown() override {
        // These settings outlive the fixture object, so they are undone for the next test in the
        // process.
        ScreenIndex = 0;
        zplat::SetRegistryFolder("");
        unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(root_);
    }

    // The caller owns the store. Dropping the pointer closes it and writes unsaved changes, so a
    // bare Open() statement stands for one whole start and exit.
    std::unique_ptr<CRegisterMan> Open() {
        return std::make_unique<CRegisterMan>(Utf8ToWide(program_.string()));
    }
    // The login port that the store reads when opened on its own, closed again on return.
    int OpenedLoginPort() {
        auto store = Open();
        int port = 0;
        EXPECT_TRUE(store->GetLoginPort(port));
        return port;
    }

    static std::string ReadBytes(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void WriteBytes(const fs::path& file, const std::string& bytes) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }
    static std::string Decoded(const fs::path& file) { return Base64DecodeText(ReadBytes(file)); }
    // Lists every top-level node in file order, so a declaration, comment or stray element shows
    // up as an extra name.
    static std::vector<std::string> TopLevel(const std::string& xml) {
        TiXmlDocument doc;
        doc.Parse(xml.c_str());
        std::vector<std::string> names;
        for (const TiXmlNode* n = doc.FirstChild(); n; n = n->NextSibling()) {
            names.push_back(n->ValueStr());
        }
        return names;
    }
    // The settings in an order-free form: each element of `localsettings` printed, sorted.
    static std::vector<std::string> SettingsOf(const std::string& xml) {
        TiXmlDocument doc;
        doc.Parse(xml.c_str());
        std::vector<std::string> items;
        const TiXmlElement* settings = doc.FirstChildElement("localsettings");
        for (const TiXmlElement* e = settings ? settings->FirstChildElement() : nullptr; e;
             e = e->NextSiblingElement()) {
            // Prints the element with its attributes and children, so nested lists are compared
            // too.
            TiXmlPrinter printer;
            e->Accept(&printer);
            items.push_back(printer.Str());
        }
        std::sort(items.begin(), items.end());
        return items;
    }
    // settingValue becomes the LoginPort, which tells a test which of several files was read.
    // There is no localgroups element, so a file the store has rewritten no longer matches these
    // bytes.
    static std::string StoreFile(int settingValue) {
        return Base64EncodeText("<localsettings><LoginPort value=\"" + std::to_string(settingValue) +
                                "\"/></localsettings>");
    }

    fs::path root_;
    fs::path program_;
    // The user's store folder; a file here wins over its namesake in inside_.
    fs::path beside_;
    // Installed defaults, and the home of the store itself when beside_ cannot be made.
    fs::path inside_;
};

TEST_F(Store, FirstStartWritesBothElementsInAPrivateFolder) {
    Open();
    const fs::path file = beside_ / "Optivra-11Cfg.cfg";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(TopLevel(Decoded(file)), (std::vector<std::string>{"localgroups", "localsettings"}));
    // The mask covers all the group and other bits, so one of them set on the folder or the file
    // is enough to fail.
    EXPECT_EQ(fs::status(beside_).permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
    EXPECT_EQ(fs::status(file).permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
}

// Fills one store with distinct values, closes it and compares what a second store reads from the
// file.
TEST_F(Store, EveryKeySurvivesSaveAndReload) {
    std::vector<std::pair<std::wstring, int>> numbers;
    {
        auto store = Open();
        IRegisterMan& s = *store;
        // Counts on through both tables: the 12 texts take 100 to 111, the 43 numbers 112 to 154,
        // and the pairs start at 155. A row added in the middle shifts the fixed values checked
        // later, such as 144 for AlarmAudio.
        int n = 100;
        // Texts, passwords and numbers: each slot gets its own value.
        const struct {
            bool (IRegisterMan::*set)(const std::wstring&);
            std::wstring (IRegisterMan::*get)();
        } texts[] = {
            {&IRegisterMan::SetLoginServer, &IRegisterMan::GetLoginServer},
            {&IRegisterMan::SetLoginUser, &IRegisterMan::GetLoginUser},
            {&IRegisterMan::SetLoginPass, &IRegisterMan::GetLoginPass},
            {&IRegisterMan::SetImageFTPServer, &IRegisterMan::GetImageFTPServer},
            {&IRegisterMan::SetImageFTPPath, &IRegisterMan::GetImageFTPPath},
            {&IRegisterMan::SetImageFTPUser, &IRegisterMan::GetImageFTPUser},
            {&IRegisterMan::SetImageFTPPass, &IRegisterMan::GetImageFTPPass},
            {&IRegisterMan::SetSnapShotPath, &IRegisterMan::GetSnapShotPath},
            {&IRegisterMan::SetRecordPath, &IRegisterMan::GetRecordPath},
            {&IRegisterMan::SetAutoRecordPath, &IRegisterMan::GetAutoRecordPath},
            {&IRegisterMan::SetDDNSURL, &IRegisterMan::GetDDNSURL},
            {&IRegisterMan::SetAVIDestPath, &IRegisterMan::GetAVIDestPath},
        };
        for (const auto& t : texts) {
            // The accent, angle brackets and ampersand exercise character encoding and XML
            // escaping in both directions.
            ASSERT_TRUE((s.*t.set)(L"t\u00e9xt<&>" + std::to_wstring(n++)));
        }
        const struct {
            bool (IRegisterMan::*set)(int);
        } ints[] = {
            {&IRegisterMan::SetLoginPort},          {&IRegisterMan::SetLoginSavePass},
            {&IRegisterMan::SetLoginReplace},       {&IRegisterMan::SetImageFTPPort},
            {&IRegisterMan::SetImageFTPSavePass},   {&IRegisterMan::SetImageUpdateShowCameraValid},
            {&IRegisterMan::SetConn80Port},         {&IRegisterMan::SetBufferType},
            {&IRegisterMan::SetSnapShotType},       {&IRegisterMan::SetRecordReserveDay},
            {&IRegisterMan::SetRecordPolicy},       {&IRegisterMan::SetRecordAudio},
            {&IRegisterMan::SetAutoRecordTime},     {&IRegisterMan::SetAVIStandard},
            {&IRegisterMan::SetShowOnlineCamera},   {&IRegisterMan::SetShowValidCamera},
            {&IRegisterMan::SetAutoPageTime},       {&IRegisterMan::SetDirectShowMode},
            {&IRegisterMan::SetVideoPTZCtl},        {&IRegisterMan::SetRTLayout},
            {&IRegisterMan::SetPBDownRecordType},   {&IRegisterMan::SetHideControl},
            {&IRegisterMan::SetMaximize},           {&IRegisterMan::SetFullScreen},
            {&IRegisterMan::SetPresetLayoutEnable}, {&IRegisterMan::SetLock},
            {&IRegisterMan::SetSaveCameraPass},     {&IRegisterMan::SetSessionMode},
            {&IRegisterMan::SetAlarmMotion},        {&IRegisterMan::SetAlarmPlat},
            {&IRegisterMan::SetAlarmPlatPort},      {&IRegisterMan::SetAlarmPop},
            {&IRegisterMan::SetAlarmAudio},         {&IRegisterMan::SetConnectType},
            {&IRegisterMan::SetDirectShow},         {&IRegisterMan::SetDigitalZoom},
            {&IRegisterMan::SetPBLayout},           {&IRegisterMan::SetPBLocalLayout},
            {&IRegisterMan::SetPlayMode},           {&IRegisterMan::SetPBSource},
            {&IRegisterMan::SetPBPlayType},         {&IRegisterMan::SetPBLocalPlayType},
            {&IRegisterMan::SetPBDownPlayType},
        };
        for (const auto& i : ints) {
            ASSERT_TRUE((s.*i.set)(n++));
        }
        ASSERT_TRUE(s.SetPlanShutDown(n, n + 1));
        ASSERT_TRUE(s.SetAutoSearchCamera(n + 2, n + 3));
        ASSERT_TRUE(s.SetAutoRunPelco(n + 4, n + 5));
        ASSERT_TRUE(s.SetAlarmAudioCamera(L"a.wav"));
        ASSERT_TRUE(s.SetAlarmAudioLinestate(L"b.wav"));
        ASSERT_TRUE(s.SetAlarmAudioNVRanalyze(L"c.wav"));
        ASSERT_TRUE(s.SetAlarmAudioNVRhardware(L"d.wav"));
        ASSERT_TRUE(s.SetPBLocalPathList({L"/a", L"/b"}));
        ASSERT_TRUE(s.SetAVISourPathList({L"/c"}));
        ASSERT_TRUE(s.SetServerList({{L"srv", 8000, L"admin", L"pa ss", true, true, false}}));
        ASSERT_TRUE(s.SetHotKeyList({{1, 2, 3}}));
        ASSERT_TRUE(s.SetPresetLayoutList({{4, L"L", 9, true, {{5, 0, L"cam", 1}}}}));
        ASSERT_TRUE(s.SetLocalCameraPass(7, L"cam pass"));
        // Reread through a second copy of the same table after the restart.
        std::vector<std::wstring> wanted;
        for (const auto& t : texts) {
            wanted.push_back((s.*t.get)());
        }
        // Closing writes the file, so this has to come before the second store is opened.
        store.reset();

        auto again = Open();
        IRegisterMan& r = *again;
        for (size_t i = 0; i < std::size(texts); ++i) {
            EXPECT_EQ((r.*texts[i].get)(), wanted[i]);
        }
        EXPECT_EQ(r.GetLoginPass(), wanted[2]);
        const std::string xml = Decoded(beside_ / "Optivra-11Cfg.cfg");
        // The numbers are looked for in the XML instead of through getters. Each is used once, so
        // two setters sharing an element would leave one of them missing.
        for (int value = 112; value < 112 + static_cast<int>(std::size(ints)); ++value) {
            EXPECT_NE(xml.find("value=\"" + std::to_string(value) + "\""), std::string::npos) << value;
        }
        EXPECT_EQ(xml.find("pa ss"), std::string::npos);  // passwords are stored encoded
        int a = 0;
        int b = 0;
        EXPECT_TRUE(r.GetLoginPort(a));
        EXPECT_EQ(a, 112);
        EXPECT_TRUE(r.GetAlarmAudio(a));
        EXPECT_EQ(a, 144);
        // 145 was stored, and the loop above found it in the file, yet the getter refuses to hand
        // it out.
        EXPECT_FALSE(r.GetConnectType(a));
        EXPECT_TRUE(r.GetPBSource(a));
        // A fixed answer: 151 was stored, but the getter reports 2.
        EXPECT_EQ(a, 2);
        EXPECT_TRUE(r.GetPlanShutDown(a, b));
        EXPECT_EQ(std::make_pair(a, b), std::make_pair(n, n + 1));
        EXPECT_TRUE(r.GetAutoSearchCamera(a, b));
        EXPECT_EQ(std::make_pair(a, b), std::make_pair(n + 2, n + 3));
        EXPECT_TRUE(r.GetAutoRunPelco(a, b));
        EXPECT_EQ(std::make_pair(a, b), std::make_pair(n + 4, n + 5));
        std::wstring sound;
        EXPECT_TRUE(r.GetAlarmAudioNVRhardware(sound));
        EXPECT_EQ(sound, L"d.wav");
        EXPECT_EQ(r.GetPBLocalPathList(), (std::vector<std::wstring>{L"/a", L"/b"}));
        EXPECT_EQ(r.GetAVISourPathList(), (std::vector<std::wstring>{L"/c"}));
        ASSERT_EQ(r.GetServerList().size(), 1u);
        EXPECT_EQ(r.GetServerList()[0].password, L"pa ss");
        EXPECT_TRUE(r.GetServerList()[0].second);
        ASSERT_EQ(r.GetHotKeyList().size(), 1u);
        EXPECT_EQ(r.GetHotKeyList()[0].virtualKey, 3);
        ASSERT_EQ(r.GetPresetLayoutList().size(), 1u);
        EXPECT_EQ(r.GetPresetLayoutList()[0].cameras[0].cameraName, L"cam");
        EXPECT_EQ(r.GetLocalCameraPass(7), L"cam pass");
    }
}

// A save goes through a neighbouring .tmp file, so the old file stays whole when the new one
// cannot be written.
TEST_F(Store, FailedSaveKeepsTheOldFileAndTheChange) {
    auto store = Open();
    const fs::path file = beside_ / "Optivra-11Cfg.cfg";
    const std::string before = ReadBytes(file);
    fs::create_directories(beside_ / "Optivra-11Cfg.cfg.tmp");  // the temporary file cannot be made
    ASSERT_TRUE(store->SetLoginServer(L"changed"));
    store->Save();
    EXPECT_EQ(ReadBytes(file), before);
    // The change must stay marked, or the second Save, which follows no new setter call, would
    // have nothing to write.
    EXPECT_TRUE(store->IsModified());
    fs::remove(beside_ / "Optivra-11Cfg.cfg.tmp");
    store->Save();
    EXPECT_FALSE(store->IsModified());
    EXPECT_NE(Decoded(file).find("changed"), std::string::npos);
}

TEST_F(Store, SavesOnlyAfterEffectiveChanges) {
    auto store = Open();
    const fs::path file = beside_ / "Optivra-11Cfg.cfg";
    ASSERT_TRUE(store->SetLoginServer(L"x"));
    store->Save();
    // The deleted file is the probe: it exists again only if a later Save really wrote.
    fs::remove(file);
    // Setting the value already held succeeds but does not mark the store as modified, so Save
    // skips the write.
    ASSERT_TRUE(store->SetLoginServer(L"x"));
    store->Save();
    EXPECT_FALSE(fs::exists(file));
    ASSERT_TRUE(store->SetLocalCameraPass(3, L"secret"));
    EXPECT_TRUE(store->IsModified());
    store->Save();
    EXPECT_TRUE(fs::exists(file));
    ASSERT_TRUE(store->ClearLocalCameraPass());
    EXPECT_TRUE(store->IsModified());
}

// Index 2 selects the name ending in .cfg2, index 0 the plain .cfg. When the selected file is
// missing, another one supplies the first contents and is itself left in place.
TEST_F(Store, FileChoiceByScreenIndex) {
    WriteBytes(beside_ / "Optivra-11Cfg.cfg", StoreFile(1));
    ScreenIndex = 2;
    EXPECT_EQ(OpenedLoginPort(), 1);
    EXPECT_TRUE(fs::exists(beside_ / "Optivra-11Cfg.cfg2"));
    // Equal bytes show that the source was only read; a save would have added localgroups.
    EXPECT_EQ(ReadBytes(beside_ / "Optivra-11Cfg.cfg"), StoreFile(1));

    // With both gone only .cfg7 is left, so port 7 can come from nowhere else, although index 0 is
    // selected.
    fs::remove(beside_ / "Optivra-11Cfg.cfg");
    fs::remove(beside_ / "Optivra-11Cfg.cfg2");
    WriteBytes(beside_ / "Optivra-11Cfg.cfg7", StoreFile(7));
    ScreenIndex = 0;
    EXPECT_EQ(OpenedLoginPort(), 7);
    EXPECT_TRUE(fs::exists(beside_ / "Optivra-11Cfg.cfg"));
    EXPECT_TRUE(fs::exists(beside_ / "Optivra-11Cfg.cfg7"));
}

// The program's folder holds installed defaults: copied to the user's folder when the user has no
// copy, and never changed (it may be read-only).
TEST_F(Store, FilesInsideAreCopiedBesideAndKept) {
    // Three ports tell the sources apart: 5 exists only inside and is taken over, while the 33
    // already beside must not give way to the 3 from inside.
    WriteBytes(inside_ / "Optivra-11Cfg.cfg", StoreFile(5));
    WriteBytes(inside_ / "Optivra-11Cfg.cfg3", StoreFile(3));
    WriteBytes(beside_ / "Optivra-11Cfg.cfg3", StoreFile(33));
    auto store = Open();
    int port = 0;
    EXPECT_TRUE(store->GetLoginPort(port));
    EXPECT_EQ(port, 5);
    EXPECT_EQ(ReadBytes(inside_ / "Optivra-11Cfg.cfg"), StoreFile(5));
    EXPECT_EQ(ReadBytes(inside_ / "Optivra-11Cfg.cfg3"), StoreFile(3));
    EXPECT_EQ(ReadBytes(beside_ / "Optivra-11Cfg.cfg3"), StoreFile(33));
}

// Without a folder of its own the running program keeps its store in the state folder.
TEST_F(Store, TheProgramsStoreLivesInTheStateFolder) {
    { CRegisterMan store; }
    // The path starts at XDG_CONFIG_HOME, which SetUp points into the test's tree.
    EXPECT_TRUE(fs::exists(root_ / "xdg" / "Optivra" / "Optivra-11Cfg" / "Optivra-11Cfg.cfg"));
}

TEST_F(Store, InsideFolderWhenBesideCannotBeMade) {
    // A plain file with the folder's name makes creating the folder fail, which forces the
    // fallback.
    WriteBytes(beside_, "not a folder");
    Open();
    EXPECT_TRUE(fs::exists(inside_ / "Optivra-11Cfg.cfg"));
}

TEST_F(Store, UnreadableFileIsKeptAsideAndReplaced) {
    // 60000 opening tags and no closing one. This is valid Base64, but a parser that recurses for
    // each level, as TinyXML does, could exhaust the stack, so the store has to turn it down
    // without crashing.
    std::string deep;
    for (int i = 0; i < 60000; ++i) {
        deep += "<localsettings>";
    }
    const std::string damaged[] = {"this is not base64 of xml at all!", Base64EncodeText(deep)};
    // A store damaged later is kept beside the one kept before, never over it.
    const fs::path kept[] = {beside_ / "Optivra-11Cfg.cfg.bad", beside_ / "Optivra-11Cfg.cfg.2.bad"};
    // The first pass leaves a good new store and a .bad file. The second damages that store again,
    // so its copy has to take the next free name, .2.bad.
    for (size_t i = 0; i < std::size(damaged); ++i) {
        WriteBytes(beside_ / "Optivra-11Cfg.cfg", damaged[i]);
        EXPECT_EQ(WideToUtf8(Open()->GetKeptAsidePath()), kept[i].string());
        EXPECT_EQ(TopLevel(Decoded(beside_ / "Optivra-11Cfg.cfg")),
                  (std::vector<std::string>{"localgroups", "localsettings"}));
    }
    for (size_t i = 0; i < std::size(damaged); ++i) {
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing over a million characters;
        // the index tells which file differs.
        EXPECT_TRUE(ReadBytes(kept[i]) == damaged[i]) << i;
    }
}

// A settings file that is there but no readable store (a folder, a pipe, a file larger than any
// store) is set aside unread, beside a file kept aside before; the store starts empty, says where
// the file went and saves again.
TEST_F(Store, FileThatCannotBeReadIsSetAside) {
    const fs::path file = beside_ / "Optivra-11Cfg.cfg";
    const fs::path earlier = beside_ / "Optivra-11Cfg.cfg.bad";
    const fs::path aside = beside_ / "Optivra-11Cfg.cfg.2.bad";
    const struct {
        const char* name;
        std::function<void()> make;
        fs::file_type kept;
    } cases[] = {
        {"folder", [&] { fs::create_directories(file / "inner"); }, fs::file_type::directory},
        {"pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, fs::file_type::fifo},
        {"oversized",
         [&] {
             // Begins as a valid store and is then grown to one byte past 16 MiB. If the size were
             // ignored, port 7 might be read from it; GetLoginPort has to fail below.
             WriteBytes(file, StoreFile(7));
             fs::resize_file(file, 16 * 1024 * 1024 + 1);
         },
         fs::file_type::regular},
    };
    for (const auto& c : cases) {
        fs::create_directories(beside_);
        WriteBytes(earlier, "kept before");
        c.make();
        // For the pipe, the opening itself is the test: a blocking open for reading would wait for
        // a writer that never comes.
        auto store = Open();
        EXPECT_EQ(WideToUtf8(store->GetKeptAsidePath()), aside.string()) << c.name;
        EXPECT_EQ(fs::symlink_status(aside).type(), c.kept) << c.name;
        EXPECT_EQ(ReadBytes(earlier), "kept before") << c.name;
        int port = 0;
        EXPECT_FALSE(store->GetLoginPort(port)) << c.name;
        EXPECT_EQ(TopLevel(Decoded(file)), (std::vector<std::string>{"localgroups", "localsettings"}))
            << c.name;
        // Closed before its folder is removed, so nothing written on closing is left for the next
        // row.
        store.reset();
        fs::remove_all(beside_);
    }
}

// A store read whole, or none at all, reports nothing kept aside.
TEST_F(Store, ReadableOrMissingStoreKeepsNothingAside) {
    EXPECT_EQ(Open()->GetKeptAsidePath(), L"");
    EXPECT_EQ(Open()->GetKeptAsidePath(), L"");
    EXPECT_FALSE(fs::exists(beside_ / "Optivra-11Cfg.cfg.bad"));
}

TEST_F(Store, OnlyTheTwoElementsStay) {
    // The planted file has a declaration, a foreign element and the two wanted ones in reverse
    // order. The opening alone tidies this up, as no setter is called and the file is decoded
    // while the store is still open.
    WriteBytes(beside_ / "Optivra-11Cfg.cfg",
               Base64EncodeText("<?xml version=\"1.0\"?>\r\n<other/><localsettings><LoginUser value=\"u\"/>"
                                "</localsettings><localgroups><localgroup name=\"g\"/></localgroups>"));
    auto store = Open();
    EXPECT_EQ(store->GetLoginUser(), L"u");
    const std::string xml = Decoded(beside_ / "Optivra-11Cfg.cfg");
    EXPECT_EQ(TopLevel(xml), (std::vector<std::string>{"localgroups", "localsettings"}));
    EXPECT_NE(xml.find("<localgroup name=\"g\""), std::string::npos);
}

TEST_F(Store, StartWithTheSession) {
    auto store = Open();
    int on = -1;
    // Without an autostart entry the getter returns false but still writes 0 over the -1, so false
    // means not configured, as opposed to switched off.
    EXPECT_FALSE(store->GetAutoRun(on));
    EXPECT_EQ(on, 0);
    ASSERT_TRUE(store->SetAutoRun(1));
    EXPECT_TRUE(store->GetAutoRun(on));
    EXPECT_EQ(on, 1);
    // Switching off keeps the entry and marks it hidden, which desktops treat as if it were
    // absent. The entry still exists, so the getter now returns true with 0.
    ASSERT_TRUE(store->SetAutoRun(0));
    EXPECT_TRUE(store->GetAutoRun(on));
    EXPECT_EQ(on, 0);
    const std::string entry = ReadBytes(root_ / "xdg" / "autostart" / "Optivra.desktop");
    EXPECT_NE(entry.find("Hidden=true"), std::string::npos);
}

// Plants old values for the different rules of the migration, opens the store once, then checks
// the getters, the saved file and the emptied registry. Values of the wrong type or without their
// partner stay out of the store but are removed with the rest.
TEST_F(Store, LegacyMigrationMovesValuesOnce) {
    zelk::CZelkRegister legacy(HKEY_LOCAL_MACHINE, L"Software\\Zelk\\Optivra-10");
    ASSERT_TRUE(WriteLegacyDword(L"LoginPort", 8000));
    ASSERT_TRUE(WriteLegacyString(L"LoginServer", L""));
    ASSERT_TRUE(WriteLegacyString(L"LoginUser", L"olduser"));
    ASSERT_TRUE(legacy.WriteString(L"ImageFTPPort", L"21"));  // wrong type: dropped
    ASSERT_TRUE(legacy.WriteDword(L"DirectShow", 0));         // fixed read: never copied
    ASSERT_TRUE(legacy.WriteDword(L"ConnectType", 2));
    ASSERT_TRUE(legacy.WriteDword(L"PlanShutDown", 1));  // without ShutDownTime: not copied
    // AutoRunPelco and ComIndex together make one setting, read back below as the pair (1, 3).
    ASSERT_TRUE(legacy.WriteDword(L"AutoRunPelco", 1));
    ASSERT_TRUE(legacy.WriteDword(L"ComIndex", 3));
    zelk::CZelkRegister paths(HKEY_LOCAL_MACHINE, L"Software\\Zelk\\Optivra-10\\PBLocalPath");
    // Has to vanish with the next line, because writing a list replaces what its key held.
    ASSERT_TRUE(paths.WriteString(L"stale", L"/rec/old"));
    ASSERT_TRUE(WriteLegacyStringList(L"PBLocalPath", {L"/rec/one", L"/rec/two"}));
    EXPECT_EQ(ReadLegacyStringList(L"PBLocalPath"), (std::vector<std::wstring>{L"/rec/one", L"/rec/two"}));
    const wchar_t* loginKeys[] = {L"ServerConfig", L"PortConfig", L"UserConfig", L"PassConfig",
                                  L"LoginConfig"};
    // Each login is spread over five keys under the same value name. Entry 3 gets no PassConfig,
    // so only entries 1 and 2 come through.
    for (int entry = 1; entry <= 3; ++entry) {
        const std::wstring name = std::to_wstring(entry);
        for (const wchar_t* key : loginKeys) {
            zelk::CZelkRegister sub(HKEY_LOCAL_MACHINE, std::wstring(L"Software\\Zelk\\Optivra-10\\") + key);
            const std::wstring which = key;
            if (which == L"PortConfig" || which == L"LoginConfig") {
                // Entry 2 gets port 8002. The 6 in LoginConfig is a bit mask, 2 + 4: the lowest
                // bit is clear, so first is false, while second and third are true.
                ASSERT_TRUE(sub.WriteDword(name, which == L"PortConfig" ? 8000 + entry : 6));
            } else if (!(which == L"PassConfig" && entry == 3)) {
                ASSERT_TRUE(sub.WriteString(name, which + name));
            }
        }
    }
    zelk::CZelkRegister layout0(HKEY_LOCAL_MACHINE, L"Software\\Zelk\\Optivra-10\\PresetLayout\\0");
    ASSERT_TRUE(layout0.WriteDword(L"PresetLayoutID", 1));
    ASSERT_TRUE(layout0.WriteString(L"PresetLayoutName", L"Hall"));
    ASSERT_TRUE(layout0.WriteDword(L"LayoutCount", 4));
    ASSERT_TRUE(layout0.WriteDword(L"CameraCount", 1));
    ASSERT_TRUE(layout0.WriteDword(L"Check", 1));
    ASSERT_TRUE(layout0.WriteDword(L"Index_0", 2));
    ASSERT_TRUE(layout0.WriteDword(L"CameraID_0", 77));
    ASSERT_TRUE(layout0.WriteString(L"CameraName_0", L"Door"));
    zelk::CZelkRegister layout2(HKEY_LOCAL_MACHINE, L"Software\\Zelk\\Optivra-10\\PresetLayout\\2");
    // An id without the other values makes no layout, so the list ends up with one entry.
    ASSERT_TRUE(layout2.WriteDword(L"PresetLayoutID", 2));
    zelk::CZelkRegister cameras(HKEY_LOCAL_MACHINE, L"Software\\Zelk\\Optivra-10\\LocalCamera");
    // The text is moved as it stands, without being encoded again, into an element named after the
    // camera number, LocalCamera_12.
    ASSERT_TRUE(cameras.WriteString(L"12", L"0a1b"));
    ASSERT_TRUE(cameras.WriteString(L"abc", L"2c3d"));

    std::string firstSave;
    {
        auto store = Open();
        int value = 0;
        EXPECT_TRUE(store->GetLoginPort(value));
        EXPECT_EQ(value, 8000);
        EXPECT_EQ(store->GetLoginUser(), L"olduser");
        EXPECT_EQ(store->GetLoginServer(), L"");
        EXPECT_FALSE(store->GetImageFTPPort(value));
        int mode = 0;
        int time = 0;
        EXPECT_FALSE(store->GetPlanShutDown(mode, time));
        EXPECT_TRUE(store->GetAutoRunPelco(mode, time));
        EXPECT_EQ(std::make_pair(mode, time), std::make_pair(1, 3));
        EXPECT_EQ(store->GetPBLocalPathList(), (std::vector<std::wstring>{L"/rec/one", L"/rec/two"}));
        const auto logins = store->GetServerList();
        ASSERT_EQ(logins.size(), 2u);
        EXPECT_EQ(logins[1].server, L"ServerConfig2");
        EXPECT_EQ(logins[1].port, 8002);
        EXPECT_FALSE(logins[1].first);
        EXPECT_TRUE(logins[1].second);
        EXPECT_TRUE(logins[1].third);
        const auto layouts = store->GetPresetLayoutList();
        ASSERT_EQ(layouts.size(), 1u);
        EXPECT_EQ(layouts[0].name, L"Hall");
        ASSERT_EQ(layouts[0].cameras.size(), 1u);
        EXPECT_EQ(layouts[0].cameras[0].cameraId, 77);
        // Read while the store is still open, which shows that the opening itself saves what it
        // migrated.
        firstSave = Decoded(beside_ / "Optivra-11Cfg.cfg");
        // Looked up in the file, because GetConnectType returns false even for a stored value.
        EXPECT_NE(firstSave.find("<ConnectType value=\"2\""), std::string::npos);
        // The space after the name keeps an element such as DirectShowMode from matching.
        EXPECT_EQ(firstSave.find("<DirectShow "), std::string::npos);
        EXPECT_NE(firstSave.find("<LocalCamera_12 value=\"0a1b\""), std::string::npos);
    }
    // Starts at -1 so that a count never written would show. Both counts end at zero, so the
    // values that were not taken over are deleted as well.
    int count = -1;
    EXPECT_TRUE(legacy.GetValueCount(count));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(legacy.GetSubKeyCount(count));
    EXPECT_EQ(count, 0);

    // A second start finds nothing left to move, so the settings must stay as they were.
    Open();
    EXPECT_EQ(SettingsOf(Decoded(beside_ / "Optivra-11Cfg.cfg")), SettingsOf(firstSave));
}

TEST_F(Store, LegacyValueNeverOverridesTheStore) {
    {
        auto store = Open();
        // No Save is called: leaving the block closes the store, which writes the port before the
        // registry value is planted.
        ASSERT_TRUE(store->SetLoginPort(9000));
    }
    zelk::CZelkRegister legacy(HKEY_LOCAL_MACHINE, L"Software\\Zelk\\Optivra-10");
    ASSERT_TRUE(legacy.WriteDword(L"LoginPort", 8000));
    auto store = Open();
    int port = 0;
    EXPECT_TRUE(store->GetLoginPort(port));
    EXPECT_EQ(port, 9000);
    // The losing value is removed all the same, so it cannot come back at a later start.
    EXPECT_FALSE(legacy.ReadDword(L"LoginPort", port));
}

// A corrupt camera count is no loop bound: the layout gets the cameras the key holds, at once.
TEST_F(Store, LegacyLayoutWithAbsurdCameraCount) {
    zelk::CZelkRegister layout(HKEY_LOCAL_MACHINE, L"Software\\Zelk\\Optivra-10\\PresetLayout\\0");
    ASSERT_TRUE(layout.WriteDword(L"PresetLayoutID", 1));
    ASSERT_TRUE(layout.WriteString(L"PresetLayoutName", L"Hall"));
    ASSERT_TRUE(layout.WriteDword(L"LayoutCount", 4));
    // The largest signed 32-bit value. Counting up to it would take over two billion steps, so the
    // cameras have to be found from the value names that are present.
    ASSERT_TRUE(layout.WriteDword(L"CameraCount", 0x7FFFFFFF));
    ASSERT_TRUE(layout.WriteDword(L"Check", 1));
    // Planted out of order, while the result must come sorted by number, 1 before 3. The name 03
    // is not the plain spelling of a number and adds no third camera.
    for (const wchar_t* j : {L"3", L"1", L"03"}) {
        ASSERT_TRUE(layout.WriteDword(std::wstring(L"Index_") + j, 2));
        ASSERT_TRUE(layout.WriteDword(std::wstring(L"CameraID_") + j, 70 + static_cast<int>(std::wcslen(j))));
        ASSERT_TRUE(layout.WriteString(std::wstring(L"CameraName_") + j, j));
    }
    // A failed gtest check inside the child process would not reach this one, so the outcome
    // travels in the returned bool alone.
    EXPECT_TRUE(config_test::DoneWithin(10, [this] {
        const auto layouts = Open()->GetPresetLayoutList();
        return layouts.size() == 1 && layouts[0].cameras.size() == 2 &&
               layouts[0].cameras[0].cameraName == L"1" && layouts[0].cameras[1].cameraName == L"3";
    }));
}

// Entry numbers past the range of a long read as its end, as wcstol gives them.
TEST_F(Store, LegacyLoginWithTwentyDigitNumbers) {
    const wchar_t* loginKeys[] = {L"ServerConfig", L"PortConfig", L"UserConfig", L"PassConfig",
                                  L"LoginConfig"};
    // Both lie beyond a 64-bit long and are read as its largest and smallest value. Those still
    // differ, so neither login displaces the other.
    for (const wchar_t* name : {L"99999999999999999999", L"-99999999999999999999"}) {
        for (const wchar_t* key : loginKeys) {
            zelk::CZelkRegister sub(HKEY_LOCAL_MACHINE, std::wstring(L"Software\\Zelk\\Optivra-10\\") + key);
            const std::wstring which = key;
            if (which == L"PortConfig" || which == L"LoginConfig") {
                ASSERT_TRUE(sub.WriteDword(name, 8000));
            } else {
                ASSERT_TRUE(sub.WriteString(name, which + name));
            }
        }
    }
    const auto logins = Open()->GetServerList();
    ASSERT_EQ(logins.size(), 2u);
    // Logins come in numeric order, the negative one first although it was planted last. The
    // server text shows that each value was fetched under its full original name, not under the
    // clamped number.
    EXPECT_EQ(logins[0].server, L"ServerConfig-99999999999999999999");
    EXPECT_EQ(logins[1].server, L"ServerConfig99999999999999999999");
}

}  // namespace
