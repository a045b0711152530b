/*
 * Carries the shared machinery of automation objects: calls by dispatch id through a member table,
 * events sent to connected sinks, and registry scripts. A dispatch call converts the caller's
 * arguments to their declared kinds, runs the member and clears the converted copies. A connection
 * point counts its references on its container and holds one reference to each connected sink.
 * Registration and unregistration walk the same tree of script keys under HKEY_CLASSES_ROOT and
 * stop at the first error.
 */
#include "platform/com/atl.h"

#include <cwctype>

#include "platform/dynlib.h"

namespace zcom {

namespace {

// Compares without regard to case. The loop stops where either name ends, and the last test
// succeeds only if both end there, so "Val" does not match "Value".
bool SameName(const wchar_t* a, const wchar_t* b) {
    for (; *a && *b; ++a, ++b) {
        if (std::towlower(*a) != std::towlower(*b)) {
            return false;
        }
    }
    return *a == *b;
}

// Converts one argument to its declared kind into out (by-reference kinds are passed through).
HRESULT ConvertArgument(const VARIANT& in, VARTYPE declared, VARIANT& out) {
    // A by-reference argument must have exactly the declared type, because the member works on the
    // caller's own variable and a converted copy would lose what it writes.
    if (declared & VT_BYREF) {
        if (in.vt != declared) {
            return DISP_E_TYPEMISMATCH;
        }
        if (!in.byref) {
            return E_POINTER;
        }
        // Copies only the pointer. Clearing such a variant later does not free what it points to,
        // so the caller keeps ownership.
        out = in;
        return S_OK;
    }
    if (declared == VT_VARIANT) {
        // A reference to a variant is followed one level, so the member receives the value itself,
        // as a copy of its own.
        const VARIANT* source = &in;
        if (in.vt == (VT_VARIANT | VT_BYREF)) {
            if (!in.pvarVal) {
                return E_POINTER;
            }
            source = in.pvarVal;
        }
        return VariantCopy(&out, source);
    }
    return VariantChangeType(&out, &in, 0, declared);
}

}  // namespace

DispTable::DispTable(std::vector<DispMember> members) : members_(std::move(members)) {}

// The first member with the id wins. The pointer leads into the table's own vector and is good
// only as long as the table.
const DispMember* DispTable::Find(DISPID id) const {
    for (const DispMember& member : members_) {
        if (member.id == id) {
            return &member;
        }
    }
    return nullptr;
}

HRESULT DispTable::IdsOfNames(LPOLESTR* names, UINT count, DISPID* ids) const {
    if (!names || !ids) {
        return E_POINTER;
    }
    HRESULT hr = S_OK;
    // Each slot gets a value even on failure. With more than one name the result is
    // DISP_E_UNKNOWNNAME, yet ids[0] still holds the member's id if it was found.
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        // Only the first name is a member; the others would name its arguments, which are not
        // addressable by name here.
        if (i == 0 && names[0]) {
            for (const DispMember& member : members_) {
                if (SameName(member.name, names[0])) {
                    ids[0] = member.id;
                }
            }
        }
        if (ids[i] == DISPID_UNKNOWN) {
            hr = DISP_E_UNKNOWNNAME;
        }
    }
    return hr;
}

// The checks run before anything is converted, so a refused call has touched neither the arguments
// nor result.
HRESULT DispTable::Invoke(void* object, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                          UINT* argError) const {
    const DispMember* member = Find(id);
    if (!member || !member->call) {
        return DISP_E_MEMBERNOTFOUND;
    }
    // A call that asks only for a property put is answered as if the member did not exist.
    if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) {
        return DISP_E_MEMBERNOTFOUND;
    }
    const UINT given = params ? params->cArgs : 0;
    if (params && params->cNamedArgs) {
        return DISP_E_NONAMEDARGS;
    }
    // The count must match exactly; optional arguments are not filled in.
    if (given != member->args.size()) {
        return DISP_E_BADPARAMCOUNT;
    }
    if (given && !params->rgvarg) {
        return E_POINTER;
    }
    if (member->result != VT_EMPTY && !result) {
        return E_POINTER;
    }
    std::vector<VARIANT> args(given);
    HRESULT hr = S_OK;
    // Counts the arguments converted so far, so the clean-up loop at the end clears just those and
    // stops before one that failed.
    UINT converted = 0;
    for (; converted < given; ++converted) {
        VariantInit(&args[converted]);
        // Declaration order: the first argument is the last in rgvarg.
        hr = ConvertArgument(params->rgvarg[given - 1 - converted], member->args[converted], args[converted]);
        if (FAILED(hr)) {
            // Reports the position in rgvarg, not in the declaration: if the first of three
            // arguments fails, the index is 2.
            if (argError) {
                *argError = given - 1 - converted;
            }
            break;
        }
    }
    if (SUCCEEDED(hr)) {
        VARIANT ignored;
        VariantInit(&ignored);
        VARIANT* out = result ? result : &ignored;
        // The old content of result is released here, so the caller must pass an initialized
        // variant.
        VariantClear(out);
        hr = member->call(object, args.data(), out);
        VariantClear(&ignored);
    }
    for (UINT i = 0; i < converted; ++i) {
        VariantClear(&args[i]);
    }
    return hr;
}

// The container is kept without AddRef, so it must outlive this object.
ConnectionPoint::ConnectionPoint(IConnectionPointContainer& container, REFIID iid)
    : container_(container), iid_(iid) {}

ConnectionPoint::~ConnectionPoint() {
    UnadviseAll();
}

HRESULT ConnectionPoint::QueryInterface(REFIID riid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
        *object = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// With the count on the container, a client that holds only the connection point keeps the whole
// container alive.
ULONG ConnectionPoint::AddRef() {
    return container_.AddRef();
}

ULONG ConnectionPoint::Release() {
    return container_.Release();
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid) {
        return E_POINTER;
    }
    *iid = iid_;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container) {
        return E_POINTER;
    }
    *container = &container_;
    container_.AddRef();
    return S_OK;
}

// The cookie is the place in sinks_ plus one, so 0 is never valid. Freed places are reused: after
// cookie 1 of two is dropped, the next sink gets 1 again.
HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (!sink || !cookie) {
        return E_POINTER;
    }
    *cookie = 0;
    IDispatch* dispatch = nullptr;
    // The event interface is tried first and plain IDispatch second. The pointer is used as
    // IDispatch either way, so iid_ must name an interface derived from it. The reference gained
    // here is the one sinks_ keeps.
    if (FAILED(sink->QueryInterface(iid_, reinterpret_cast<void**>(&dispatch))) &&
        FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
        return CONNECT_E_CANNOTCONNECT;
    }
    for (size_t i = 0; i < sinks_.size(); ++i) {
        if (!sinks_[i]) {
            sinks_[i] = dispatch;
            *cookie = static_cast<DWORD>(i + 1);
            return S_OK;
        }
    }
    sinks_.push_back(dispatch);
    *cookie = static_cast<DWORD>(sinks_.size());
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
    if (cookie == 0 || cookie > sinks_.size() || !sinks_[cookie - 1]) {
        return CONNECT_E_NOCONNECTION;
    }
    IDispatch* sink = sinks_[cookie - 1];
    // The place is emptied before Release, because releasing the last reference can run the sink's
    // own code, which may call back into this object.
    sinks_[cookie - 1] = nullptr;
    sink->Release();
    return S_OK;
}

// Places are emptied but not removed from the vector, so later cookies start again from the lowest
// free place.
void ConnectionPoint::UnadviseAll() {
    for (IDispatch*& sink : sinks_) {
        if (sink) {
            IDispatch* dropped = sink;
            sink = nullptr;
            dropped->Release();
        }
    }
}

LONG ConnectionPoint::Fire(DISPID id, VARIANT* argsLastFirst, UINT count) {
    VARIANT result;
    VariantInit(&result);
    // The count is taken before the first call, so a sink appended by a handler does not receive
    // the event that is under way.
    const size_t places = sinks_.size();
    for (size_t i = 0; i < places && i < sinks_.size(); ++i) {
        IDispatch* sink = sinks_[i];
        if (!sink) {
            continue;
        }
        // Keeps the sink alive through the call even if its handler unadvises itself.
        sink->AddRef();
        // Each sink starts with an empty result, so the answer of the last sink called is the one
        // returned.
        VariantClear(&result);
        DISPPARAMS params{argsLastFirst, nullptr, count, 0};
        sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
        sink->Release();
    }
    VARIANT number;
    VariantInit(&number);
    // An answer that cannot be converted to a number counts as 0.
    const LONG value = SUCCEEDED(VariantChangeType(&number, &result, 0, VT_I4)) ? number.lVal : 0;
    VariantClear(&result);
    return value;
}

// Deletes a key with all its subkeys, deepest first, because RegDeleteKeyW refuses a key that
// still has subkeys. A key that does not exist counts as deleted.
LONG DeleteKeyTree(HKEY parent, const std::wstring& name) {
    HKEY key = nullptr;
    LONG status = RegOpenKeyExW(parent, name.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (status == ERROR_FILE_NOT_FOUND) {
        return ERROR_SUCCESS;
    }
    if (status != ERROR_SUCCESS) {
        return status;
    }
    // Each pass removes the first subkey, so the walk is bounded by the count.
    DWORD subkeys = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr);
    for (DWORD i = 0; i < subkeys && status == ERROR_SUCCESS; ++i) {
        wchar_t child[256];
        // Set again on each pass, since the call overwrites it with the length of the name. Key
        // names have at most 255 characters, which leaves room for the terminator.
        DWORD chars = 256;
        status = RegEnumKeyExW(key, 0, child, &chars, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_SUCCESS) {
            status = DeleteKeyTree(key, child);
        }
    }
    // The handle is closed before the key itself is deleted. ERROR_NO_MORE_ITEMS means the subkeys
    // ran out early, which is as good as having deleted them.
    RegCloseKey(key);
    return status == ERROR_SUCCESS || status == ERROR_NO_MORE_ITEMS ? RegDeleteKeyW(parent, name.c_str())
                                                                    : status;
}

namespace {

// The search goes on behind the inserted path, so a path that itself contains %MODULE% is not
// expanded again and the loop ends.
std::wstring Substitute(std::wstring text, const std::wstring& modulePath) {
    constexpr std::wstring_view kModule = L"%MODULE%";
    for (size_t at = text.find(kModule); at != std::wstring::npos;
         at = text.find(kModule, at + modulePath.size())) {
        text.replace(at, kModule.size(), modulePath);
    }
    return text;
}

LONG WriteKey(HKEY parent, const RegKey& entry, const std::wstring& modulePath) {
    // ForceRemove clears the old tree so that no stale values or subkeys survive. In the other
    // modes the values are merged into a key that already exists.
    if (entry.mode == RegKey::ForceRemove) {
        const LONG status = DeleteKeyTree(parent, entry.name);
        if (status != ERROR_SUCCESS) {
            return status;
        }
    }
    HKEY key = nullptr;
    LONG status = RegCreateKeyExW(parent, entry.name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    for (const RegKey::Value& value : entry.values) {
        const std::wstring data = Substitute(value.data, modulePath);
        // An empty name sets the key's default value. The size is in bytes and includes the
        // terminator: three characters make 4 * sizeof(wchar_t).
        status = RegSetValueExW(key, value.name.empty() ? nullptr : value.name.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(data.c_str()),
                                static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
        if (status != ERROR_SUCCESS) {
            break;
        }
    }
    // The subkeys are created relative to this handle, so it stays open until the whole branch is
    // written.
    for (size_t i = 0; i < entry.subkeys.size() && status == ERROR_SUCCESS; ++i) {
        status = WriteKey(key, entry.subkeys[i], modulePath);
    }
    RegCloseKey(key);
    return status;
}

// A NoRemove key stays and only its listed subkeys are handled; for the other modes the whole tree
// goes, including subkeys the script does not mention.
LONG RemoveKey(HKEY parent, const RegKey& entry) {
    if (entry.mode != RegKey::NoRemove) {
        return DeleteKeyTree(parent, entry.name);
    }
    HKEY key = nullptr;
    LONG status = RegOpenKeyExW(parent, entry.name.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (status == ERROR_FILE_NOT_FOUND) {
        return ERROR_SUCCESS;
    }
    for (size_t i = 0; i < entry.subkeys.size() && status == ERROR_SUCCESS; ++i) {
        status = RemoveKey(key, entry.subkeys[i]);
    }
    // If the key could not be opened, the handle is still null, the loop above did nothing and the
    // error is passed on.
    if (key) {
        RegCloseKey(key);
    }
    return status;
}

}  // namespace

// Nothing is rolled back on failure: keys written before the error remain in the registry.
HRESULT RegisterScript(const std::vector<RegKey>& script, const std::wstring& modulePath) {
    for (const RegKey& entry : script) {
        const LONG status = WriteKey(HKEY_CLASSES_ROOT, entry, modulePath);
        if (status != ERROR_SUCCESS) {
            return HRESULT_FROM_WIN32(status);
        }
    }
    return S_OK;
}

HRESULT UnregisterScript(const std::vector<RegKey>& script) {
    for (const RegKey& entry : script) {
        const LONG status = RemoveKey(HKEY_CLASSES_ROOT, entry);
        if (status != ERROR_SUCCESS) {
            return HRESULT_FROM_WIN32(status);
        }
    }
    return S_OK;
}

// Finds the module through an address inside it. The result is empty when the lookup fails or the
// path fills the whole buffer, since it may then be cut off.
std::wstring ModulePath(const void* address) {
    wchar_t path[4096];
    const DWORD chars = GetModuleFileNameW(zplat::ModuleOfAddress(address), path, 4096);
    return chars > 0 && chars < 4096 ? std::wstring(path, chars) : std::wstring();
}

}  // namespace zcom
