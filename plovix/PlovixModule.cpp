// The library's four exports: the class object, the unload check and the registration that a host
// reads to find the control by its ProgID.
#include "platform/com/atl.h"
#include "plovix/Plovix.h"
#include "plovix/PlovixIds.h"
#include "plovix/PlovixRegistration.h"

#define PLOVIX_EXPORT extern "C" __attribute__((visibility("default")))

PLOVIX_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    if (clsid != plovix::CLSID_Plovix) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return zcom::CreateObject<zcom::ClassFactory<plovix::CPlovix>>(plovix::Module(), riid, object,
                                                                   plovix::Module());
}

PLOVIX_EXPORT HRESULT DllCanUnloadNow() {
    return plovix::Module().CanUnloadNow();
}

PLOVIX_EXPORT HRESULT DllRegisterServer() {
    return zcom::RegisterScript(plovix::RegistrationScript(),
                                zcom::ModulePath(reinterpret_cast<const void*>(&DllRegisterServer)));
}

PLOVIX_EXPORT HRESULT DllUnregisterServer() {
    return zcom::UnregisterScript(plovix::RegistrationScript());
}
