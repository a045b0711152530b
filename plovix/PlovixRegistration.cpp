/*
 * Describes, as one tree of registry keys, what the control enters for its class, its two ProgIDs,
 * its type library and its interfaces. BuildScript turns the GUIDs into text once and reuses that
 * text wherever one key refers to another, so the cross references agree. TextValue and Fresh
 * shorten the common key shapes, and RegistrationScript hands out the finished tree.
 */
#include "plovix/PlovixRegistration.h"

#include "plovix/PlovixIds.h"

namespace plovix {

namespace {

using Key = zcom::RegKey;

Key TextValue(const std::wstring& name, const std::wstring& value) {
    return {name, Key::Normal, {{L"", value}}, {}};
}

// An empty key written fresh: an older one of that name goes first.
Key Fresh(const std::wstring& name, std::vector<Key::Value> values = {}) {
    return {name, Key::ForceRemove, std::move(values), {}};
}

std::vector<Key> BuildScript() {
    const std::wstring clsid = zcom::GuidText(CLSID_Plovix);
    const std::wstring libid = zcom::GuidText(LIBID_PlovixLib);
    const std::wstring className = L"Plovix Class";
    // Both interfaces name the same library and version, so the version here has to stay equal to
    // the "1.0" key under TypeLib below.
    auto interfaceKey = [&](const GUID& iid, const wchar_t* name) {
        return Key{zcom::GuidText(iid),
                   Key::Normal,
                   {{L"", name}},
                   {{L"TypeLib", Key::Normal, {{L"", libid}, {L"Version", L"1.0"}}, {}}}};
    };
    // CLSID, TypeLib and Interface are shared with other components, hence NoRemove on them; what
    // belongs to this control sits in the GUID keys beneath.
    return {
        {kProgId, Key::Normal, {{L"", className}}, {TextValue(L"CLSID", clsid)}},
        {kVersionIndependentProgId,
         Key::Normal,
         {{L"", className}},
         {TextValue(L"CLSID", clsid), TextValue(L"CurVer", kProgId)}},
        {L"CLSID",
         Key::NoRemove,
         {},
         {{clsid,
           Key::ForceRemove,
           {{L"", className}},
           {TextValue(L"ProgID", kProgId),
            TextValue(L"VersionIndependentProgID", kVersionIndependentProgId),
            Fresh(L"Programmable"),
            {L"InprocServer32", Key::Normal, {{L"", L"%MODULE%"}, {L"ThreadingModel", L"Apartment"}}, {}},
            Fresh(L"Control"),
            Fresh(L"Insertable"),
            Fresh(L"ToolboxBitmap32", {{L"", L"%MODULE%, 101"}}),
            {L"MiscStatus", Key::Normal, {{L"", L"0"}}, {TextValue(L"1", L"131473")}},
            TextValue(L"TypeLib", libid),
            TextValue(L"Version", L"1.0")}}}},
        {L"TypeLib",
         Key::NoRemove,
         {},
         {{libid,
           Key::Normal,
           {},
           {{L"1.0",
             Key::Normal,
             {{L"", L"Plovix 1.0 Type Library"}},
             {{L"0", Key::Normal, {}, {TextValue(L"linux64", L"%MODULE%")}}, TextValue(L"FLAGS", L"0")}}}}}},
        {L"Interface",
         Key::NoRemove,
         {},
         {interfaceKey(IID_IPlovix, L"IPlovix"), interfaceKey(DIID__IPlovixEvents, L"_IPlovixEvents")}},
    };
}

}  // namespace

const std::vector<zcom::RegKey>& RegistrationScript() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::vector<zcom::RegKey> script = BuildScript();
    return script;
}

}  // namespace plovix
