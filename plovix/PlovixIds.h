#pragma once
// The identities of the control's library: class, type library and the two interfaces, used alike by
// the registration, the code and the host.
#include "platform/com/com.h"

namespace plovix {

// {3C9E5B1A-7D24-4F6B-8A13-C5E0947B2D68}
constexpr CLSID CLSID_Plovix = {0x3C9E5B1A, 0x7D24, 0x4F6B, {0x8A, 0x13, 0xC5, 0xE0, 0x94, 0x7B, 0x2D, 0x68}};
// {A41F6C07-92B8-4E35-B7D2-18F3C6A95E40}
constexpr GUID LIBID_PlovixLib = {
    0xA41F6C07, 0x92B8, 0x4E35, {0xB7, 0xD2, 0x18, 0xF3, 0xC6, 0xA9, 0x5E, 0x40}};
// {5E2B8D93-0C61-47A4-9F58-E7A1B3C42D06}
constexpr IID IID_IPlovix = {0x5E2B8D93, 0x0C61, 0x47A4, {0x9F, 0x58, 0xE7, 0xA1, 0xB3, 0xC4, 0x2D, 0x06}};
// {D07C4E28-6B19-4A83-8E6F-2A95D1B7C3F1}
constexpr IID DIID__IPlovixEvents = {
    0xD07C4E28, 0x6B19, 0x4A83, {0x8E, 0x6F, 0x2A, 0x95, 0xD1, 0xB7, 0xC3, 0xF1}};

constexpr const wchar_t* kProgId = L"Vexolt.Plovix.1";
constexpr const wchar_t* kVersionIndependentProgId = L"Vexolt.Plovix";

}  // namespace plovix
