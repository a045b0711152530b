#pragma once
// What DllRegisterServer writes below HKEY_CLASSES_ROOT and DllUnregisterServer removes: the two
// ProgIDs, the class key (written anew each time) and the type library with its two interfaces.
#include <vector>

#include "platform/com/atl.h"

namespace plovix {

const std::vector<zcom::RegKey>& RegistrationScript();

}  // namespace plovix
