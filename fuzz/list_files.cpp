// The list files the program reads at start: the user list and the server and image-server lists
// (INI), and the older version's settings in the registry that the settings store moves over once.
// The first byte picks which; the rest is the file.
#include "app/config/LegacyRegistry.h"
#include "app/config/RegisterMan.h"
#include "app/config/ServerConfigMan.h"
#include "app/config/UserConfigMan.h"
#include "base/TextConv.h"
#include "fuzz/FuzzSupport.h"
#include "platform/inifile.h"
#include "platform/registry.h"

using namespace ResConfigMan;

namespace {

// The path is built on the first call and kept for later ones. Migrate puts the input here and
// then points the registry at the folder around it; MakeSeeds reads the same file back after its
// registry writes.
const std::string& HiveFile() {
    static const std::string file = FuzzScratch() + "/registry/HKEY_LOCAL_MACHINE.xml";
    return file;
}

const std::string& ListFile() {
    static const std::string file = FuzzScratch() + "/UserCfg";
    return file;
}

// Only the lowest bit of the tag counts when the input is read: 0 leads to ReadLists, 1 to
// Migrate.
FuzzBytes Tagged(uint8_t tag, const FuzzBytes& file) {
    FuzzBytes bytes{tag};
    bytes.insert(bytes.end(), file.begin(), file.end());
    return bytes;
}

// The same file goes through three readers in turn, whichever of them it was written for, so a
// user list is also parsed as a server list. A null from one create call skips that reader alone.
void ReadLists(const std::wstring& path) {
    if (IUserConfigMan* users = CreateUserConfigMan(path.c_str())) {
        // Id 0 ends the walk. The step count ends it too, since ids read from a damaged file could
        // lead back to one another.
        for (int id = users->GetFirstUserId(), n = 0; id != 0 && n < 64; id = users->GetNextUserId(id), ++n) {
            users->GetUserName(id);
            users->GetUserPass(id);
            users->GetUserType(id);
        }
        users->HasUserName(L"admin");
        DestroyUserConfigMan(users);
    }
    if (IServerConfigMan* servers = CreateServerConfigMan(path.c_str())) {
        // The cap keeps a file that states a huge count to 64 rounds.
        for (unsigned i = 0; i < servers->GetCount() && i < 64; ++i) {
            servers->GetPortByUrl(servers->GetUrlAt(i));
            servers->GetUrlByName(servers->GetNameAt(i));
        }
        DestroyServerConfigMan(servers);
    }
    if (IImageServerConfigMan* images = CreateImageServerConfigMan(path.c_str())) {
        for (unsigned i = 0; i < images->GetCount() && i < 64; ++i) {
            images->GetUserByUrl(images->GetUrlAt(i));
            images->GetImageByUrl(images->GetUrlAt(i));
        }
        DestroyImageServerConfigMan(images);
    }
}

// A store without settings of its own, so that the migration copies what the hive holds.
void Migrate(const uint8_t* hive, size_t size) {
    const std::wstring program = Utf8ToWide(FuzzProgramFolder());
    // Settings saved while an earlier input ran would otherwise still be there, and the store
    // would no longer start empty.
    std::filesystem::remove_all(FuzzScratch() + "/prog/Optivra-11Cfg");
    FuzzWriteFile(HiveFile(), hive, size);
    zplat::SetRegistryFolder(FuzzScratch() + "/registry");  // forgets the hive read before
    CRegisterMan store(program);
    store.GetServerList();
    store.GetPresetLayoutList();
    // The seed hive has a LocalCamera value named 12, so this asks for a camera that the seed
    // contains.
    store.GetLocalCameraPass(12);
}

}  // namespace

std::vector<FuzzBytes> MakeSeeds() {
    const std::wstring path = Utf8ToWide(ListFile());
    IUserConfigMan* users = CreateUserConfigMan(path.c_str());
    users->AddUser(L"admin", L"0a1b2c3d", 2);
    users->AddUser(L"op", L"", 1);
    users->SetCurrentUserId(2);
    users->Save();
    DestroyUserConfigMan(users);
    const FuzzBytes userList = FuzzReadFile(ListFile());
    // The server list is written to the same path next. Without the removal its sections would be
    // added to the user list's file and the two seeds would mix.
    std::filesystem::remove(ListFile());
    // The number matches the two sections below. The second has no port or user, so lookups also
    // meet an entry with missing values.
    WritePrivateProfileStringW(L"main", L"servernum", L"2", path.c_str());
    WritePrivateProfileStringW(L"server_1", L"url", L"ftp.example", path.c_str());
    WritePrivateProfileStringW(L"server_1", L"name", L"Images", path.c_str());
    WritePrivateProfileStringW(L"server_1", L"port", L"21", path.c_str());
    WritePrivateProfileStringW(L"server_1", L"user", L"fw", path.c_str());
    WritePrivateProfileStringW(L"server_2", L"url", L"10.0.0.5", path.c_str());
    WritePrivateProfileStringW(L"server_2", L"name", L"Second", path.c_str());
    const FuzzBytes serverList = FuzzReadFile(ListFile());

    FuzzProgramFolder();
    WriteLegacyDword(L"LoginPort", 8000);
    WriteLegacyString(L"LoginUser", L"olduser");
    WriteLegacyStringList(L"PBLocalPath", {L"/rec/one", L"/rec/two"});
    zelk::CZelkRegister logins(HKEY_LOCAL_MACHINE, L"Software\\Zelk\\Optivra-10\\ServerConfig");
    logins.WriteString(L"1", L"host.example");
    zelk::CZelkRegister ports(HKEY_LOCAL_MACHINE, L"Software\\Zelk\\Optivra-10\\PortConfig");
    ports.WriteDword(L"1", 8000);
    zelk::CZelkRegister layout(HKEY_LOCAL_MACHINE, L"Software\\Zelk\\Optivra-10\\PresetLayout\\0");
    layout.WriteDword(L"PresetLayoutID", 1);
    layout.WriteString(L"PresetLayoutName", L"Hall");
    layout.WriteDword(L"LayoutCount", 4);
    // One camera goes with the one set of values ending in _0.
    layout.WriteDword(L"CameraCount", 1);
    layout.WriteDword(L"Check", 1);
    layout.WriteDword(L"Index_0", 2);
    layout.WriteDword(L"CameraID_0", 77);
    layout.WriteString(L"CameraName_0", L"Door");
    zelk::CZelkRegister cameras(HKEY_LOCAL_MACHINE, L"Software\\Zelk\\Optivra-10\\LocalCamera");
    cameras.WriteString(L"12", L"0a1b");
    // The hive is read here, after the last registry write. One server list seed is enough for
    // both server readers, as ReadLists runs them on the same file.
    return {Tagged(0, userList), Tagged(0, serverList), Tagged(1, FuzzReadFile(HiveFile()))};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input has no selector byte, and size - 1 would wrap round to a huge length.
    if (size == 0) {
        return 0;
    }
    // Every byte value picks a reader: 0 and 2 the lists, 1 and 3 the hive. An input of one byte
    // gives an empty file.
    if ((data[0] & 1) == 0) {
        FuzzWriteFile(ListFile(), data + 1, size - 1);
        ReadLists(Utf8ToWide(ListFile()));
    } else {
        Migrate(data + 1, size - 1);
    }
    return 0;
}
