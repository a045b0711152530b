/*
 * Checks the text, variant, array and GUID calls directly, then drives a real component library
 * through registration, creation, calls, events and unloading. The component tests share a fixture
 * that points the registry at a scratch folder, registers the library there and creates one object
 * through its program id. That order matters, since registration must land in the scratch folder
 * and creation reads what registration wrote. Reference and object counts are compared with their
 * starting values, so a release too few or too many shows up.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "component/component.h"
#include "platform/com/atl.h"
#include "platform/codepage.h"
#include "platform/dynlib.h"
#include "platform/registry.h"

namespace fs = std::filesystem;

namespace {

TEST(Bstr, LengthPrefixedAndNullReadsAsEmpty) {
    // The explicit length carries the text past its embedded null; counting up to the first null
    // would give 2 instead of 5.
    BSTR text = SysAllocStringLen(L"ab\0cd", 5);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 5u);
    EXPECT_EQ(SysStringByteLen(text), 5u * sizeof(wchar_t));
    // The terminator follows the five counted characters and is not part of the length.
    EXPECT_EQ(text[5], L'\0');
    SysFreeString(text);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    // Null stays null rather than becoming an allocated empty text, and freeing it does nothing.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    SysFreeString(nullptr);
}

TEST(Variant, ChangeTypeConvertsAndRefusesOverflow) {
    struct Case {
        VARIANT in;
        VARTYPE to;
        HRESULT hr;
        LONGLONG value;
    };
    VARIANT i4{};
    i4.vt = VT_I4;
    i4.lVal = 40000;
    VARIANT small{};
    small.vt = VT_I4;
    small.lVal = -5;
    VARIANT real{};
    real.vt = VT_R8;
    real.dblVal = 2.6;
    // 40000 is above a signed short's 32767 but within an unsigned one's 65535; -5 has no unsigned
    // form; 2.6 must round to 3, where cutting off the fraction would give 2.
    const Case cases[] = {
        {i4, VT_I2, DISP_E_OVERFLOW, 0}, {i4, VT_UI2, S_OK, 40000}, {small, VT_UI4, DISP_E_OVERFLOW, 0},
        {small, VT_I2, S_OK, -5},        {real, VT_I4, S_OK, 3},
    };
    for (const Case& c : cases) {
        VARIANT out;
        VariantInit(&out);
        EXPECT_EQ(VariantChangeType(&out, &c.in, 0, c.to), c.hr) << c.in.vt << "->" << c.to;
        if (SUCCEEDED(c.hr)) {
            VARIANT wide;
            VariantInit(&wide);
            // Each target type fills a different union member, so the result is widened to 64 bits
            // and one comparison serves all of them.
            ASSERT_EQ(VariantChangeType(&wide, &out, 0, VT_I8), S_OK);
            EXPECT_EQ(wide.llVal, c.value);
        }
    }
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(L"-12");
    VARIANT number;
    VariantInit(&number);
    ASSERT_EQ(VariantChangeType(&number, &text, 0, VT_I4), S_OK);
    EXPECT_EQ(number.lVal, -12);
    VARIANT back;
    VariantInit(&back);
    ASSERT_EQ(VariantChangeType(&back, &number, 0, VT_BSTR), S_OK);
    EXPECT_STREQ(back.bstrVal, L"-12");
    VariantClear(&back);
    // Frees just the text and keeps vt as VT_BSTR, so the variant can take the next text directly.
    SysFreeString(text.bstrVal);
    text.bstrVal = SysAllocString(L"x1");
    // A text that is no number counts as a kind mismatch, not as an overflow.
    EXPECT_EQ(VariantChangeType(&number, &text, 0, VT_I4), DISP_E_TYPEMISMATCH);
    VariantClear(&text);
}

// An object that lives exactly as long as its references; the lock counts the live ones.
struct Inert : IUnknown {
    // Offers no interface, as the conversions need an object only for its reference count.
    void* Cast(REFIID) { return nullptr; }
};
zcom::ModuleLock g_inertObjects;

// Builds the same value in each kind, as far as the kind can hold it. The caller owns the result
// and must clear it, since a text or an object may be inside.
VARIANT SevenAs(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    if (vt == VT_BSTR) {
        v.bstrVal = SysAllocString(L"7");
    } else if (vt == VT_UNKNOWN) {
        v.punkVal = new zcom::ComObject<Inert>(g_inertObjects);
        // The new object starts without references; this one belongs to the variant, and clearing
        // the variant destroys the object.
        v.punkVal->AddRef();
    } else if (vt == VT_R4) {
        v.fltVal = 7;
    } else if (vt == VT_R8) {
        v.dblVal = 7;
    } else if (vt == VT_BOOL) {
        // A true VARIANT_BOOL is -1, with all bits set, so this kind cannot carry a 7.
        v.boolVal = VARIANT_TRUE;
    } else if (vt != VT_EMPTY && vt != VT_NULL) {
        v.llVal = 7;  // little-endian: every integer width reads 7
    }
    return v;
}

// The value as text, or its kind for what has none.
std::wstring Shown(const VARIANT& v) {
    // These two are shown by kind number, so VT_UNKNOWN gives "vt13" and VT_NULL gives "vt1".
    if (v.vt == VT_UNKNOWN || v.vt == VT_NULL) {
        return L"vt" + std::to_wstring(v.vt);
    }
    VARIANT text;
    VariantInit(&text);
    if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR))) {
        return L"?";
    }
    const std::wstring shown = text.bstrVal ? text.bstrVal : L"";
    VariantClear(&text);
    return shown;
}

// A page may convert an argument onto itself: the result is what a separate destination gets, and
// the old value is released exactly once (ASan and LSan watch for more and for less).
TEST(Variant, ChangeTypeOntoItselfForEveryPair) {
    // 18 kinds, tried in both roles, make 324 pairs, including each kind onto itself.
    const VARTYPE kinds[] = {VT_EMPTY, VT_NULL, VT_I1,   VT_UI1,   VT_I2,   VT_UI2,
                             VT_I4,    VT_INT,  VT_UI4,  VT_UINT,  VT_I8,   VT_UI8,
                             VT_R4,    VT_R8,   VT_BOOL, VT_ERROR, VT_BSTR, VT_UNKNOWN};
    for (VARTYPE from : kinds) {
        for (VARTYPE to : kinds) {
            VARIANT source = SevenAs(from);
            VARIANT apart;
            VariantInit(&apart);
            // The separate conversion has to run first, because the one in place overwrites its
            // source.
            const HRESULT expected = VariantChangeType(&apart, &source, 0, to);
            VARIANT& same = source;
            EXPECT_EQ(VariantChangeType(&same, &same, 0, to), expected) << from << "->" << to;
            // When the conversion is refused, only the result codes are compared; both variants
            // are still cleared below, so a refusal must leave them in a state that can be
            // cleared.
            if (SUCCEEDED(expected)) {
                EXPECT_EQ(same.vt, apart.vt) << from << "->" << to;
                EXPECT_EQ(Shown(same), Shown(apart)) << from << "->" << to;
            }
            VariantClear(&apart);
            VariantClear(&source);
        }
    }
    // Each pair starting from VT_UNKNOWN created an object; zero means that none was left alive by
    // a refused or finished conversion.
    EXPECT_EQ(g_inertObjects.Count(), 0);
}

TEST(SafeArray, ByteVectorCopiesWithItsVariant) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_I1, 0, 3);
    ASSERT_NE(array, nullptr);
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(array, &data), S_OK);
    // Marks the last of the three elements, so a copy that stopped short would be noticed.
    static_cast<char*>(data)[2] = 7;
    ASSERT_EQ(SafeArrayUnaccessData(array), S_OK);
    LONG upper = 0;
    ASSERT_EQ(SafeArrayGetUBound(array, 1, &upper), S_OK);
    // The upper bound is the last valid index, not the count: 0 + 3 - 1 = 2.
    EXPECT_EQ(upper, 2);
    VARIANT value;
    VariantInit(&value);
    // From here the variant owns the array, so clearing it frees the array and no SafeArrayDestroy
    // is needed.
    value.vt = VT_ARRAY | VT_I1;
    value.parray = array;
    VARIANT copy;
    VariantInit(&copy);
    ASSERT_EQ(VariantCopy(&copy, &value), S_OK);
    // The copy must have its own array; with a shared one the two clears below would free it
    // twice.
    ASSERT_NE(copy.parray, array);
    EXPECT_EQ(static_cast<char*>(copy.parray->pvData)[2], 7);
    VariantClear(&copy);
    VariantClear(&value);
}

TEST(Guid, TextRoundTrip) {
    const std::wstring text = zcom::GuidText(CLSID_TestComponent);
    EXPECT_EQ(text, L"{6F1C2E30-8A4B-4D51-9E07-3B2A1C5D7E91}");
    CLSID back{};
    ASSERT_EQ(CLSIDFromString(text.c_str(), &back), S_OK);
    EXPECT_EQ(back, CLSID_TestComponent);
    // The last group has 11 digits instead of 12, and a text of the wrong length must be refused.
    EXPECT_EQ(CLSIDFromString(L"{6F1C2E30-8A4B-4D51-9E07-3B2A1C5D7E9}", &back), CO_E_CLASSSTRING);
}

// A sink that records every event's id and arguments (as given, last first) and adds its mark to
// the in-out argument.
class Sink final : public IDispatch {
public:
    // Keeps a reference to the log, which must therefore outlive the sink; sinks sharing one log
    // show the order in which they were called.
    Sink(std::vector<std::wstring>& log, LONG mark) : log_(log), mark_(mark) {}
    HRESULT QueryInterface(REFIID riid, void** object) override {
        // Answers the event interface's id with its IDispatch, because events arrive through
        // Invoke.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID_TestEvents) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    // Never deletes, as the sinks live on the test's stack.
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override {
        EXPECT_EQ(lcid, LOCALE_USER_DEFAULT);
        EXPECT_EQ(flags, DISPATCH_METHOD);
        EXPECT_EQ(params->cArgs, 3u);
        EXPECT_EQ(params->rgvarg[0].vt, VT_I4 | VT_BYREF);
        EXPECT_EQ(params->rgvarg[1].vt, VT_BSTR);
        // Gives entries such as "10:1:3:ping": mark, event id, value, text. The value is the first
        // argument, so it sits at index 2.
        log_.push_back(std::to_wstring(mark_) + L":" + std::to_wstring(id) + L":" +
                       std::to_wstring(params->rgvarg[2].lVal) + L":" + params->rgvarg[1].bstrVal);
        *params->rgvarg[0].plVal += mark_;
        result->vt = VT_I4;
        // Answering with the mark lets a test tell which sink's result the firing passed on.
        result->lVal = mark_;
        return S_OK;
    }
    // Starts at 1 for the test's own hold, so a count of 1 again means that every connection has
    // let go.
    ULONG refs = 1;

private:
    std::vector<std::wstring>& log_;
    LONG mark_;
};

class Component : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // registry.
        folder_ = fs::temp_directory_path() / ("com_test_" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        // Must come before the library registers itself, or the keys would be written outside the
        // scratch folder.
        zplat::SetRegistryFolder(folder_.string());
        // The fixture's own load keeps the exports callable even after CoFreeUnusedLibraries drops
        // the load made for creating objects.
        library_ = LoadLibraryW(zplat::Utf8ToWide(ZELK_COM_TEST_COMPONENT).c_str());
        ASSERT_NE(library_, nullptr);
        canUnloadNow_ = zplat::ProcAddress<HRESULT (*)()>(library_, "DllCanUnloadNow");
        auto reg = zplat::ProcAddress<HRESULT (*)()>(library_, "DllRegisterServer");
        ASSERT_NE(canUnloadNow_, nullptr);
        ASSERT_NE(reg, nullptr);
        ASSERT_EQ(reg(), S_OK);
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(TEST_COMPONENT_PROGID, &clsid), S_OK);
        ASSERT_EQ(clsid, CLSID_TestComponent);
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                   reinterpret_cast<void**>(&dispatch_)),
                  S_OK);
    }
    void TearDown() override {
        // Tests that release the object themselves set the pointer to null, which keeps this from
        // releasing it twice.
        if (dispatch_) {
            dispatch_->Release();
        }
        // Comes after the release, because a library with a live object refuses to be unloaded.
        CoFreeUnusedLibraries();
        if (library_) {
            FreeLibrary(library_);
        }
        zplat::SetRegistryFolder("");
        fs::remove_all(folder_);
    }

    DISPID Id(const wchar_t* name) {
        DISPID id = 0;
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
        return id;
    }
    // Copying the vector copies the variants bit by bit, so texts and pointers inside still belong
    // to the caller, who clears them after the call.
    HRESULT Call(DISPID id, std::vector<VARIANT> lastFirst, VARIANT* result) {
        DISPPARAMS params{lastFirst.data(), nullptr, static_cast<UINT>(lastFirst.size()), 0};
        return dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result, nullptr,
                                 nullptr);
    }
    static VARIANT Long(LONG value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = value;
        return v;
    }

    fs::path folder_;
    HMODULE library_ = nullptr;
    HRESULT (*canUnloadNow_)() = nullptr;
    IDispatch* dispatch_ = nullptr;
};

TEST_F(Component, CalledByNameAndIdWithArgumentsLastFirst) {
    // Names are matched without regard to case: the table spells them Add and Concat.
    EXPECT_EQ(Id(L"add"), kDispAdd);
    EXPECT_EQ(Id(L"CONCAT"), kDispConcat);
    VARIANT result;
    VariantInit(&result);
    // Add(7, 5): 5 is at index 0.
    ASSERT_EQ(Call(kDispAdd, {Long(5), Long(7)}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 12);

    VARIANT texts[2];
    VariantInit(&texts[0]);
    VariantInit(&texts[1]);
    texts[0].vt = texts[1].vt = VT_BSTR;
    // Index 0 is the last argument, so this is Concat's second text.
    texts[0].bstrVal = SysAllocString(L"second");
    texts[1].bstrVal = nullptr;  // null reads as ""
    ASSERT_EQ(Call(kDispConcat, {texts[0], texts[1]}, &result), S_OK);
    EXPECT_STREQ(result.bstrVal, L"second");
    VariantClear(&result);
    VariantClear(&texts[0]);

    LPOLESTR unknown[] = {const_cast<LPOLESTR>(L"Nope")};
    DISPID id = 0;
    EXPECT_EQ(dispatch_->GetIDsOfNames(IID_NULL, unknown, 1, LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
    // A failed lookup also overwrites the id, here from 0 to -1.
    EXPECT_EQ(id, DISPID_UNKNOWN);
}

TEST_F(Component, RefusesBadArguments) {
    VARIANT result;
    VariantInit(&result);
    // 40000 is at index 0 and so is Add's second argument, a short, which ends at 32767.
    EXPECT_EQ(Call(kDispAdd, {Long(40000), Long(1)}, &result), DISP_E_OVERFLOW);
    // Add returns a value and so needs a place for it, unlike Twice, which is called with a null
    // result below.
    EXPECT_EQ(Call(kDispAdd, {Long(1), Long(1)}, nullptr), E_POINTER);
    EXPECT_EQ(Call(kDispAdd, {Long(1)}, &result), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(Call(99, {}, &result), DISP_E_MEMBERNOTFOUND);
    VARIANT nullRef;
    VariantInit(&nullRef);
    nullRef.vt = VT_I4 | VT_BYREF;
    // Twice's handler follows the pointer without looking at it, so the refusal has to come before
    // the handler runs.
    EXPECT_EQ(Call(kDispTwice, {nullRef}, nullptr), E_POINTER);
}

TEST_F(Component, InOutArgumentComesBack) {
    LONG value = 21;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_I4 | VT_BYREF;
    ref.plVal = &value;
    EXPECT_EQ(Call(kDispTwice, {ref}, nullptr), S_OK);
    EXPECT_EQ(value, 42);
}

TEST_F(Component, SinksGetEventsInConnectionOrder) {
    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(dispatch_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
              S_OK);
    IConnectionPoint* point = nullptr;
    ASSERT_EQ(container->FindConnectionPoint(DIID_TestEvents, &point), S_OK);
    // The point is a member of the component, which dispatch_ still keeps alive, so the container
    // is no longer needed.
    container->Release();

    VARIANT result;
    VariantInit(&result);
    // Nobody connected: the firing answers 0 and the in-out value is untouched.
    ASSERT_EQ(Call(kDispPing, {Long(3)}, &result), S_OK);
    EXPECT_EQ(result.lVal, 3);

    std::vector<std::wstring> log;
    Sink first(log, 10);
    Sink second(log, 20);
    DWORD cookies[2] = {};
    ASSERT_EQ(point->Advise(&first, &cookies[0]), S_OK);
    ASSERT_EQ(point->Advise(&second, &cookies[1]), S_OK);
    EXPECT_NE(cookies[0], cookies[1]);
    ASSERT_EQ(Call(kDispPing, {Long(3)}, &result), S_OK);
    EXPECT_EQ(log, (std::vector<std::wstring>{L"10:1:3:ping", L"20:1:3:ping"}));
    // Both marks were added to the in-out value; the firing answers the last sink's result.
    EXPECT_EQ(result.lVal, 3 + 10 + 20 + 1000 * 20);

    EXPECT_EQ(point->Unadvise(cookies[0]), S_OK);
    // The first call ended the connection, so its cookie no longer names anything.
    EXPECT_EQ(point->Unadvise(cookies[0]), CONNECT_E_NOCONNECTION);
    log.clear();
    ASSERT_EQ(Call(kDispPing, {Long(4)}, &result), S_OK);
    EXPECT_EQ(log, (std::vector<std::wstring>{L"20:1:4:ping"}));
    // Released before the component, since the point lives inside it.
    point->Release();
    dispatch_->Release();
    dispatch_ = nullptr;
    // The object dropped its connections as it went.
    EXPECT_EQ(first.refs, 1u);
    EXPECT_EQ(second.refs, 1u);
}

TEST_F(Component, CanUnloadOnlyWithoutObjectsOrLocks) {
    // The object made in SetUp is still alive and holds the library.
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
    dispatch_->Release();
    dispatch_ = nullptr;
    EXPECT_EQ(canUnloadNow_(), S_OK);

    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_TestComponent, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    factory->Release();
    // The factory is gone, but its server lock still counts.
    EXPECT_EQ(canUnloadNow_(), S_FALSE);
    CoFreeUnusedLibraries();  // keeps the locked library
    ASSERT_EQ(CoGetClassObject(CLSID_TestComponent, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    // Any non-null outer asks for aggregation, so the factory's own pointer serves as one; the
    // call must be refused.
    EXPECT_EQ(factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IUnknown,
                                      reinterpret_cast<void**>(&dispatch_)),
              CLASS_E_NOAGGREGATION);
    // The lock was taken through the earlier factory and is given back through this one: the count
    // belongs to the library, not to a factory.
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);
    factory->Release();
    EXPECT_EQ(canUnloadNow_(), S_OK);
}

TEST_F(Component, RegistrationWrittenOnceAndRemovedKeepingClsid) {
    auto reg = zplat::ProcAddress<HRESULT (*)()>(library_, "DllRegisterServer");
    auto unreg = zplat::ProcAddress<HRESULT (*)()>(library_, "DllUnregisterServer");
    // SetUp has already registered the library, so this second run must leave the same keys and no
    // duplicates.
    ASSERT_EQ(reg(), S_OK);
    const std::wstring classKey = L"CLSID\\" + zcom::GuidText(CLSID_TestComponent);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, classKey.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD subkeys = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    // The two are ProgID and InprocServer32.
    EXPECT_EQ(subkeys, 2u);
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, (classKey + L"\\InprocServer32").c_str(), 0, KEY_READ, &key),
              ERROR_SUCCESS);
    wchar_t path[1024];
    // The registry call takes the buffer size in bytes, not in characters.
    DWORD bytes = sizeof(path);
    ASSERT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<LPBYTE>(path), &bytes),
              ERROR_SUCCESS);
    // The stored path is the resolved one, so the expected path is made canonical before
    // comparing.
    EXPECT_EQ(fs::path(path), fs::canonical(ZELK_COM_TEST_COMPONENT));
    RegCloseKey(key);

    ASSERT_EQ(unreg(), S_OK);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, classKey.c_str(), 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, TEST_COMPONENT_PROGID, 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    // The shared CLSID key has to survive, as other classes register beneath it.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L"CLSID", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(TEST_COMPONENT_PROGID, &clsid), REGDB_E_CLASSNOTREG);
}

}  // namespace
