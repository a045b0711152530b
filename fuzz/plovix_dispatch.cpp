// A page driving the control: calls by id and by name, with arguments of any kind the page may
// pass, against a fresh control embedded in a page window. Calls that reach outside the process (a
// login to a named host, the file manager, the serial port) are left out; any dialog a call opens
// is cancelled at once.
#include <cwctype>
#include <set>

#include "fuzz/FuzzSupport.h"
#include "platform/registry.h"
#include "platform/ui/dialog.h"
#include "platform/ui/wnd.h"
#include "platform/winmsg.h"
#include "plovix/Plovix.h"

#include <QApplication>

namespace {

// LeftOut, Call and the seeds share this table, so a member's index in the seed bytes means the
// same member when Call reads it.
const zcom::DispTable& Table() {
    return plovix::CPlovix::Table();
}

// The ids are looked up by name once, on the first call, and so follow the table if its numbering
// changes. The comparison is exact: a name has to be spelled as the table spells it, and one that
// is not found there excludes nothing.
bool LeftOut(DISPID id) {
    static const std::set<DISPID> ids = [] {
        std::set<DISPID> found;
        for (const wchar_t* name :
             {L"Login", L"LoginEx", L"ViewRecordDirecotry", L"ViewSnapshotDirectory", L"SwitchKeyboardPTZ"}) {
            for (const zcom::DispMember& m : Table().Members()) {
                if (std::wstring(m.name) == name) {
                    found.insert(m.id);
                }
            }
        }
        return found;
    }();
    return ids.count(id) != 0;
}

// Offscreen, silent, and with settings of its own: before the application exists.
bool PrivateEnvironment() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("OPTIVRA_AUDIO", "silent", 1);
    ::setenv("XDG_CONFIG_HOME", (FuzzScratch() + "/xdg").c_str(), 1);
    zplat::SetRegistryFolder(FuzzScratch() + "/registry");
    // The result exists so that Page can run this function as the initializer of a member.
    return true;
}

struct Page {
    Page() {
        // The cancel is posted rather than sent, so it waits in the queue until the dialog's own
        // loop takes it. Without these hooks a dialog would wait for a user who is not there.
        zui::SetModalHook(
            [](CDialog* dialog) { ::PostMessageW(dialog->GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0); });
        zui::SetMessageBoxHook([](const std::wstring&, const std::wstring&, UINT) { return IDCANCEL; });
        zui::SetPickerHook([](const std::string&, const std::wstring&, std::wstring*) { return false; });
        window.CreateEx(0, L"FuzzPage", L"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 360, nullptr, 0);
    }
    // Members are initialized in the order they are declared. This one has to stay ahead of the
    // application, because Qt reads its platform setting when the application is constructed. The
    // window comes last, as it needs the application.
    bool environment = PrivateEnvironment();
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // members and not locals of the constructor.
    int argc = 1;
    char name[8] = "fuzz";
    char* argv[2] = {name, nullptr};
    QApplication application{argc, argv};
    CWnd window;
};

Page& ThePage() {
    static Page* page = new Page;  // lives to the process's end, with the application
    return *page;
}

// Two bytes make one character, low byte first: 0x41, 0x00 gives "A". An odd byte at the end is
// dropped.
std::wstring Text(const FuzzBytes& bytes) {
    std::wstring text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        text.push_back(static_cast<wchar_t>(bytes[i] | bytes[i + 1] << 8));
    }
    return text;
}

// One argument as a page may pass it; by-reference ones point into `referents`, which outlive the call.
struct Referents {
    // Each argument index has a slot of its own, so two by-reference arguments of one call do not
    // share a target. All slots start null or empty, which lets Call free them whether they were
    // used or not.
    LONG number[8] = {};
    BSTR text[8] = {};
    VARIANT inner[8] = {};
};

// Takes one kind byte and four value bytes even where the kind ignores the value; the string kinds
// then take their characters as well. The seed builders Long and String have to keep to this
// layout.
VARIANT Argument(FuzzInput& in, Referents& referents, int index) {
    VARIANT v;
    VariantInit(&v);
    const uint8_t kind = in.U8();
    const uint32_t value = in.U32();
    switch (kind % 14) {
        case 0:
            break;
        case 1:
            v.vt = VT_NULL;
            break;
        case 2:
            v.vt = VT_I2;
            v.iVal = static_cast<SHORT>(value);
            break;
        case 3:
            v.vt = VT_I4;
            v.lVal = static_cast<LONG>(value);
            break;
        case 4:
            v.vt = VT_R8;
            v.dblVal = static_cast<int32_t>(value) / 7.0;
            break;
        case 5:
        case 6:
            v.vt = VT_BSTR;
            // At most 63 characters, or 126 bytes, are taken. A zero character among them ends the
            // string early, because it is passed on through c_str().
            v.bstrVal = SysAllocString(Text(in.Take(value % 64 * 2)).c_str());
            break;
        case 7:
            v.vt = VT_BOOL;
            v.boolVal = (value & 1) != 0 ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case 8:
            v.vt = VT_UI4;
            v.ulVal = value;
            break;
        case 9:
            v.vt = VT_I8;
            // The shift of 0 to 32 reaches beyond 32 bits: 65 % 33 is 32, so 65 becomes 65 << 32.
            v.llVal = static_cast<int64_t>(value) << (value % 33);
            break;
        case 10:
            v.vt = VT_I4 | VT_BYREF;
            referents.number[index] = static_cast<LONG>(value);
            // With the top bit set the argument is marked by-reference but points nowhere.
            v.plVal = (value & 0x80000000u) != 0 ? nullptr : &referents.number[index];
            break;
        case 11:
            v.vt = VT_BSTR | VT_BYREF;
            // The string starts as null; whatever the call stores here is freed at the end of
            // Call.
            v.pbstrVal = &referents.text[index];
            break;
        case 12:
            v.vt = VT_VARIANT | VT_BYREF;
            referents.inner[index].vt = VT_I4;
            referents.inner[index].lVal = static_cast<LONG>(value);
            v.pvarVal = &referents.inner[index];
            break;
        default:
            v.vt = static_cast<VARTYPE>(value & 0xFFFF);  // any kind at all, its value zero
            // With a zero value a string or object kind holds null, so clearing it later does not
            // follow an address made from input bytes.
            v.llVal = 0;
            break;
    }
    return v;
}

void Call(IDispatch* control, FuzzInput& in) {
    // The low two bits choose how the id is found, bit 2 a property read instead of a method call,
    // and bit 3 a null result pointer. The seeds use 2: a listed name, called as a method, with a
    // result.
    const uint8_t how = in.U8();
    DISPID id = DISPID_UNKNOWN;
    const auto& members = Table().Members();
    if ((how & 3) == 0) {
        // Going through int16_t makes negative ids possible: 0xFFFF becomes -1.
        id = static_cast<DISPID>(static_cast<int16_t>(in.U16()));  // any id
    } else if ((how & 3) == 1) {
        std::wstring name = Text(in.Take(in.U8() % 64 * 2));  // any name
        LPOLESTR names[] = {name.data()};
        // The return value is ignored on purpose: with an unknown name the call below still goes
        // ahead with the id as it then stands.
        control->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    } else {
        std::wstring name = members[in.U8() % members.size()].name;
        if ((how & 3) == 3) {
            for (wchar_t& c : name) {  // the names match in any letter case
                c = static_cast<wchar_t>((in.U8() & 1) != 0 ? std::towupper(c) : std::towlower(c));
            }
        }
        LPOLESTR names[] = {name.data()};
        if (FAILED(control->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) {
            std::abort();  // every listed name is known
        }
    }
    // Tested on the id, so a member is caught whether it was reached by number or by name. The
    // argument bytes are not skipped; they are read as the start of the next call.
    if (LeftOut(id)) {
        return;
    }
    Referents referents;
    VARIANT args[8];
    // Zero to six arguments, within the eight slots of args and Referents.
    const UINT count = in.U8() % 7;
    for (UINT i = 0; i < count; ++i) {
        // By the IDispatch convention args[0] is the last parameter. The seed that passes 3 and
        // then 7 therefore has 7 as its first parameter.
        args[i] = Argument(in, referents, static_cast<int>(i));
    }
    DISPPARAMS params{count != 0 ? args : nullptr, nullptr, count, 0};
    VARIANT result;
    VariantInit(&result);
    UINT argError = 0;
    const WORD flags = (how & 4) != 0 ? DISPATCH_PROPERTYGET : DISPATCH_METHOD;
    control->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, (how & 8) != 0 ? nullptr : &result,
                    nullptr, &argError);
    VariantClear(&result);
    for (UINT i = 0; i < count; ++i) {
        VariantClear(&args[i]);
    }
    // VariantClear on a by-reference argument leaves its target alone, so the targets are released
    // here, after the arguments that point to them.
    for (int i = 0; i < 8; ++i) {
        SysFreeString(referents.text[i]);
        VariantClear(&referents.inner[i]);
    }
    // Messages posted by this call are handled before the next one, while the control still
    // exists.
    zplat::PumpPending();
}

FuzzBytes Named(const wchar_t* name, std::initializer_list<FuzzBytes> args) {
    FuzzBytes bytes{2};
    const auto& members = Table().Members();
    for (size_t i = 0; i < members.size(); ++i) {
        // The name must be in the table exactly once. If it were missing, no index would be
        // written and Call would take the argument count for one.
        if (std::wstring(members[i].name) == name) {
            bytes.push_back(static_cast<uint8_t>(i));
        }
    }
    bytes.push_back(static_cast<uint8_t>(args.size()));
    for (const FuzzBytes& a : args) {
        bytes.insert(bytes.end(), a.begin(), a.end());
    }
    return bytes;
}

// Kind 3 and the value with its high byte first: 1033 becomes 3, 0, 0, 4, 9.
FuzzBytes Long(int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    return {3, static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
            static_cast<uint8_t>(v)};
}

FuzzBytes String(const std::string& text) {
    FuzzBytes bytes{5, 0, 0, 0, static_cast<uint8_t>(text.size())};
    for (char c : text) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(0);
    }
    return bytes;
}

// Nothing separates the calls. Each has to be exactly as long as what Call reads, or the ones
// after it shift.
FuzzBytes Calls(std::initializer_list<FuzzBytes> calls) {
    FuzzBytes bytes;
    for (const FuzzBytes& c : calls) {
        bytes.insert(bytes.end(), c.begin(), c.end());
    }
    return bytes;
}

}  // namespace

std::vector<FuzzBytes> MakeSeeds() {
    return {Calls({Named(L"GetVersion", {}), Named(L"SetLayout", {Long(9)}), Named(L"GetLayout", {})}),
            Calls({Named(L"SetDDNSURL", {String("http://ddns.example/")}), Named(L"GetDDNSURL", {}),
                   Named(L"SetLanguage", {Long(1033)})}),
            Calls({Named(L"Play", {Long(1)}), Named(L"SetPlaySpeed", {Long(4)}),
                   Named(L"GetCameraKeyFromSerial", {String("ZK0000ABC1DEF")})}),
            Calls({Named(L"SetLimitTime", {Long(2000000000)}), Named(L"GetRESName", {Long(3), Long(7)})})};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Comes before the control is created, so that the private settings and the application are in
    // place by then.
    Page& page = ThePage();
    IDispatch* control = nullptr;
    if (FAILED(zcom::CreateObject<plovix::CPlovix>(plovix::Module(), IID_IDispatch,
                                                   reinterpret_cast<void**>(&control)))) {
        return 0;
    }
    // The cast from the interface holds because the object was created as a CPlovix just above.
    auto* plovixControl = static_cast<plovix::CPlovix*>(control);
    const RECT place{0, 0, 480, 360};
    // Activates the control inside the page window, over the window's full 480 by 360.
    plovixControl->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, page.window.GetSafeHwnd(), &place);
    FuzzInput in(data, size);
    // The limit of 32 calls bounds the time spent on a long input.
    for (int calls = 0; calls < 32 && !in.Empty(); ++calls) {
        Call(control, in);
    }
    plovixControl->Close(0);
    control->Release();
    // Handles what closing and releasing posted, so that it does not run during the next input,
    // which shares this page and thread.
    zplat::PumpPending();
    return 0;
}
