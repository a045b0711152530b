#pragma once
// Helpers for writing an in-process component on top of com.h: the library's lock count, reference
// counted objects, the class factory, dispatch from one member table, connection points and the
// registration writer.
#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/com.h"
#include "platform/registry.h"

namespace zcom {

// The library's count of live objects and server locks: DllCanUnloadNow answers S_OK at 0.
class ModuleLock {
public:
    void Lock() { ++count_; }
    void Unlock() { --count_; }
    LONG Count() const { return count_; }
    HRESULT CanUnloadNow() const { return count_ == 0 ? S_OK : S_FALSE; }

private:
    std::atomic<LONG> count_{0};
};

// A reference-counted object of class T, holding a lock on its library while it lives. T derives
// from its interfaces and answers void* Cast(REFIID) with the interface pointer or null (IUnknown
// included); this class supplies IUnknown's three functions for all of them.
template <class T>
class ComObject final : public T {
public:
    template <class... Args>
    explicit ComObject(ModuleLock& module, Args&&... args) : T(std::forward<Args>(args)...), module_(module) {
        module_.Lock();
    }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT QueryInterface(REFIID riid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        *object = this->Cast(riid);
        if (!*object) {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        const ULONG left = --refs_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

private:
    ~ComObject() { module_.Unlock(); }

    ModuleLock& module_;
    std::atomic<ULONG> refs_{0};
};

// Creates a ComObject<T> and answers the interface asked for; a creation that fails deletes it.
template <class T, class... Args>
HRESULT CreateObject(ModuleLock& module, REFIID riid, void** object, Args&&... args) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    auto* created = new ComObject<T>(module, std::forward<Args>(args)...);
    created->AddRef();
    const HRESULT hr = created->QueryInterface(riid, object);
    created->Release();
    return hr;
}

// The class factory of T: aggregation is refused (CLASS_E_NOAGGREGATION), LockServer counts on the
// library's lock.
template <class T>
class ClassFactory : public IClassFactory {
public:
    explicit ClassFactory(ModuleLock& module) : module_(module) {}

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        *object = nullptr;
        if (outer) {
            return CLASS_E_NOAGGREGATION;
        }
        return CreateObject<T>(module_, riid, object);
    }
    HRESULT LockServer(BOOL lock) override {
        lock ? module_.Lock() : module_.Unlock();
        return S_OK;
    }

protected:
    void* Cast(REFIID riid) {
        return riid == IID_IUnknown || riid == IID_IClassFactory ? static_cast<IClassFactory*>(this)
                                                                 : nullptr;
    }

private:
    ModuleLock& module_;
};

// One member of a dispatch interface: its id, name, result and argument kinds (in declaration
// order; VT_EMPTY as result: none), its help text, and for a method the function that runs it with
// the arguments converted to their declared kinds.
struct DispMember {
    using Call = HRESULT (*)(void* object, VARIANT* args, VARIANT* result);
    DISPID id;
    const wchar_t* name;
    VARTYPE result;
    std::vector<VARTYPE> args;
    const wchar_t* help;
    Call call = nullptr;
};

// A dispatch interface's members: the one table that dispatch, events, registration and listings
// read.
class ZPLAT_API DispTable {
public:
    explicit DispTable(std::vector<DispMember> members);

    const std::vector<DispMember>& Members() const { return members_; }
    const DispMember* Find(DISPID id) const;
    // Names are matched without regard to case; an unknown one gives DISP_E_UNKNOWNNAME with
    // DISPID_UNKNOWN in its place.
    HRESULT IdsOfNames(LPOLESTR* names, UINT count, DISPID* ids) const;
    // IDispatch::Invoke against the table for the object: the arguments (last first) are converted
    // to the declared kinds (a by-reference one must be of its kind and not null); a member with a
    // result needs a result variant (E_POINTER).
    HRESULT Invoke(void* object, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                   UINT* argError) const;

private:
    std::vector<DispMember> members_;
};

// IDispatch over a DispTable; T provides static const DispTable& Table().
template <class T, class Interface = IDispatch>
class DispatchImpl : public Interface {
public:
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (!count) {
            return E_POINTER;
        }
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) {
            *info = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return T::Table().IdsOfNames(names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT* argError) override {
        return T::Table().Invoke(static_cast<T*>(this), id, flags, params, result, argError);
    }
};

// One outgoing interface's connection point: sinks in connection order, each in its own place
// (an Unadvise leaves the place empty; the cookie is the place's number, from 1).
class ZPLAT_API ConnectionPoint final : public IConnectionPoint {
public:
    ConnectionPoint(IConnectionPointContainer& container, REFIID iid);
    ~ConnectionPoint();
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    // Lives as long as its container: the references go to it.
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    // The sink must answer the outgoing interface's id (or IID_IDispatch).
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;

    REFIID Iid() const { return iid_; }
    // Calls every connected sink's Invoke in connection order with the arguments (last first) and
    // answers the 32-bit value of the last result (0 when nobody is connected or none was given).
    LONG Fire(DISPID id, VARIANT* argsLastFirst, UINT count);
    // Drops every connection (the object goes away).
    void UnadviseAll();

private:
    IConnectionPointContainer& container_;
    IID iid_;
    std::vector<IDispatch*> sinks_;
};

// A key of a registration script below HKEY_CLASSES_ROOT. "%MODULE%" in a value becomes the
// library's path. Registering writes the key (a ForceRemove key is removed first, with what is
// below it); unregistering removes a key with everything below it, except a NoRemove key, of which
// only the listed subkeys are removed.
struct RegKey {
    enum Mode { Normal, NoRemove, ForceRemove };
    struct Value {
        std::wstring name;  // empty: the default value
        std::wstring data;
    };
    std::wstring name;
    Mode mode = Normal;
    std::vector<Value> values;
    std::vector<RegKey> subkeys;
};

ZPLAT_API HRESULT RegisterScript(const std::vector<RegKey>& script, const std::wstring& modulePath);
ZPLAT_API HRESULT UnregisterScript(const std::vector<RegKey>& script);
// Removes a key below parent with every key and value below it; a missing key is no error.
ZPLAT_API LONG DeleteKeyTree(HKEY parent, const std::wstring& name);

// The path of the library holding the address (for "%MODULE%").
ZPLAT_API std::wstring ModulePath(const void* address);

}  // namespace zcom
