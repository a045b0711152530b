// Apart from the other state texts: only the camera model needs the camera-type table and the
// device kinds.
#include "app/core/DeviceKind.h"
#include "app/core/InitializeMan.h"
#include "app/model/servers/ICameraTypeMan.h"
#include "app/text/LangKeys.h"
#include "app/text/LangText.h"
#include "app/text/StateText.h"
#include "base/TextConv.h"

// Looks the name up by the full code, then without bits 20 to 27, then by family, and falls back
// to the unknown text. Suffixes are then added in a fixed order.
std::wstring GetCameraModelText(uint32_t typeCode, uint32_t variant, bool has3G, bool wireless, bool dInt,
                                bool icr, bool thermal, const std::wstring& serial) {
    const uint32_t base = typeCode & 0xF00FFFFF;
    const bool family31 = (typeCode & 0x80000000) != 0;
    const bool family30 = (typeCode & 0x40000000) != 0;
    const bool suffixD = base == 0x40000002 && GetDeviceIDKindClass(serial) == 4;
    ICameraTypeMan* types = GetCameraTypeMan();
    std::wstring name = types->GetCameraTypeName(int(typeCode));
    if (name.empty() && (family31 || family30)) {
        // The cleared bits hold the variant: 0x40300002 is looked up as 0x40000002 with variant 3,
        // replacing the caller's value.
        variant = (typeCode >> 20) & 0xFF;
        name = types->GetCameraTypeName(int(base));
    }
    if (name.empty() && family31) {
        name = types->GetCameraTypeName(int(0x80000000u));
    } else if (name.empty() && family30) {
        name = types->GetCameraTypeName(0x40000000);
    }
    if (name.empty()) {
        name = GetLangText(IDS_CAMERATYPE_UNKOWN);
    }
    // These codes override any name found and drop the variant, but the suffixes below still
    // apply.
    if (base == 0x8000001C || base == 0x4000001C) {
        name = L"ONVIF";
        variant = 0;
    }
    if (suffixD) {
        name += L"D";
    }
    if (family30 && thermal) {
        name += L"T";
    }
    // The 3G mark takes the place of the wireless one.
    if ((family31 || family30) && has3G) {
        name += L"(3G)";
    } else if (wireless) {
        name += L"W";
    }
    if (variant != 0 || dInt) {
        // One hyphen serves both parts: variant 5 with dInt gives "-5D", dInt alone "-D".
        name += L"-";
        if (variant != 0) {
            name += FormatNumberW(int32_t(variant), 1, L'0', 10);
        }
        if (dInt) {
            name += L"D";
        }
    }
    if (icr) {
        name += L"(ICR)";
    }
    return name;
}
