#pragma once
// The camera-type table: a name per camera type code.
#include <string>

class ICameraTypeMan {
public:
    // The name stored for exactly that code (compared as unsigned 32-bit); empty when none.
    virtual std::wstring GetCameraTypeName(int type) = 0;
    virtual ~ICameraTypeMan() = default;
};
