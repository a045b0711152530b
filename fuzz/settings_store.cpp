// The settings store file as the program reads it at start: decoded, parsed, its groups and
// settings loaded, some read back, and saved again.
#include "app/config/RegisterMan.h"
#include "base/TextConv.h"
#include "fuzz/FuzzSupport.h"

namespace {

const std::string& StoreFile() {
    static const std::string file = FuzzScratch() + "/prog/Optivra-11Cfg/Optivra-11Cfg.cfg";
    return file;
}

}  // namespace

std::vector<FuzzBytes> MakeSeeds() {
    {
        CRegisterMan store(Utf8ToWide(FuzzProgramFolder()));
        store.SetLoginPort(5000);
        store.SetLoginServer(L"host.example");
        store.SetLoginUser(L"admin");
        store.SetLoginSavePass(1);
    }
    return {FuzzReadFile(StoreFile())};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::wstring program = Utf8ToWide(FuzzProgramFolder());
    std::filesystem::remove(StoreFile() + ".bad");
    FuzzWriteFile(StoreFile(), data, size);
    CRegisterMan store(program);
    int value = 0;
    store.GetLoginPort(value);
    store.GetLoginSavePass(value);
    store.GetConnectType(value);
    std::wstring text = store.GetLoginServer();
    store.GetAlarmAudioCamera(text);
    store.SetLoginPort(value + 1);
    return 0;
}
