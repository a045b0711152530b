/*
 * Builds a small in-process library for the COM tests: one object that answers calls by name or id
 * and fires an event, plus the exports a host looks up. Creation runs from DllGetClassObject
 * through a class factory, and the counter in g_module later decides whether the library may be
 * unloaded. Calls find their handler in a single static table. Registration and its removal work
 * from the same script, so both cover the same keys.
 */
#include "component.h"

#include "platform/com/atl.h"

namespace {

zcom::ModuleLock g_module;

class TestComponent : public zcom::DispatchImpl<TestComponent>, public IConnectionPointContainer {
public:
    TestComponent() : events_(*this, DIID_TestEvents) {}
    // Gives back the references the connections hold on their sinks; without it a sink would
    // outlive its use.
    ~TestComponent() { events_.UnadviseAll(); }

    // Handlers get the arguments first to last, already converted to the listed types: for Add(7,
    // 5) a[0].lVal is 7 and a[1].iVal is 5.
    static const zcom::DispTable& Table() {
        static const zcom::DispTable table({
            {kDispAdd,
             L"Add",
             VT_I4,
             {VT_I4, VT_I2},
             L"method Add",
             [](void*, VARIANT* a, VARIANT* r) {
                 r->vt = VT_I4;
                 r->lVal = a[0].lVal + a[1].iVal;
                 return S_OK;
             }},
            {kDispConcat,
             L"Concat",
             VT_BSTR,
             {VT_BSTR, VT_BSTR},
             L"method Concat",
             [](void*, VARIANT* a, VARIANT* r) {
                 // A null BSTR is a valid empty text, but std::wstring must not be built from a
                 // null pointer.
                 std::wstring text(a[0].bstrVal ? a[0].bstrVal : L"");
                 text += a[1].bstrVal ? a[1].bstrVal : L"";
                 r->vt = VT_BSTR;
                 r->bstrVal = SysAllocString(text.c_str());
                 return S_OK;
             }},
            {kDispPing,
             L"Ping",
             VT_I4,
             {VT_I4},
             L"method Ping",
             [](void* o, VARIANT* a, VARIANT* r) {
                 r->vt = VT_I4;
                 r->lVal = static_cast<TestComponent*>(o)->Ping(a[0].lVal);
                 return S_OK;
             }},
            {kDispTwice,
             L"Twice",
             VT_EMPTY,
             {VT_I4 | VT_BYREF},
             L"method Twice",
             [](void*, VARIANT* a, VARIANT*) {
                 *a[0].plVal *= 2;
                 // VT_EMPTY declares no result; the doubled number goes back through the caller's
                 // pointer.
                 return S_OK;
             }},
        });
        return table;
    }

    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override {
        if (!point) {
            return E_POINTER;
        }
        *point = nullptr;
        if (riid != DIID_TestEvents) {
            return MakeHResult(0x80040200u);  // CONNECT_E_NOCONNECTION
        }
        *point = &events_;
        // This reference belongs to the caller, who must release the point.
        events_.AddRef();
        return S_OK;
    }

protected:
    // Both bases carry an IUnknown, so IUnknown is answered through IDispatch each time, giving
    // the object one identity pointer.
    void* Cast(REFIID riid) {
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            return static_cast<IDispatch*>(this);
        }
        if (riid == IID_IConnectionPointContainer) {
            return static_cast<IConnectionPointContainer*>(this);
        }
        return nullptr;
    }

private:
    // With value 3 and sinks that add 10 and 20, inOut ends at 33 and the last sink's answer is
    // 20, so the result is 33 + 20000 = 20033.
    LONG Ping(LONG value) {
        LONG inOut = value;
        VARIANT args[3];
        for (VARIANT& arg : args) {
            VariantInit(&arg);
        }
        // Last first.
        args[0].vt = VT_I4 | VT_BYREF;
        args[0].plVal = &inOut;
        args[1].vt = VT_BSTR;
        args[1].bstrVal = SysAllocString(L"ping");
        args[2].vt = VT_I4;
        args[2].lVal = value;
        const LONG fired = events_.Fire(kDispEventPing, args, 3);
        // Only the text owns memory; args[0] borrows the local inOut.
        VariantClear(&args[1]);
        return inOut + 1000 * fired;
    }

    zcom::ConnectionPoint events_;
};

const std::vector<zcom::RegKey>& Script() {
    const std::wstring clsid = zcom::GuidText(CLSID_TestComponent);
    // CLSID is shared with other classes, hence NoRemove; the class key below it is this library's
    // own and goes entirely.
    static const std::vector<zcom::RegKey> script = {
        {TEST_COMPONENT_PROGID,
         zcom::RegKey::Normal,
         {{L"", L"Test Component"}},
         {{L"CLSID", zcom::RegKey::Normal, {{L"", clsid}}, {}}}},
        {L"CLSID",
         zcom::RegKey::NoRemove,
         {},
         {{clsid,
           zcom::RegKey::ForceRemove,
           {{L"", L"Test Component"}},
           {{L"ProgID", zcom::RegKey::Normal, {{L"", TEST_COMPONENT_PROGID}}, {}},
            {L"InprocServer32",
             zcom::RegKey::Normal,
             {{L"", L"%MODULE%"}, {L"ThreadingModel", L"Apartment"}},
             {}}}}}},
    };
    return script;
}

}  // namespace

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

TEST_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    if (clsid != CLSID_TestComponent) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return zcom::CreateObject<zcom::ClassFactory<TestComponent>>(g_module, riid, object, g_module);
}

TEST_EXPORT HRESULT DllCanUnloadNow() {
    return g_module.CanUnloadNow();
}

TEST_EXPORT HRESULT DllRegisterServer() {
    // The function's own address tells ModulePath which library to name in place of %MODULE%.
    return zcom::RegisterScript(Script(),
                                zcom::ModulePath(reinterpret_cast<const void*>(&DllRegisterServer)));
}

TEST_EXPORT HRESULT DllUnregisterServer() {
    return zcom::UnregisterScript(Script());
}
