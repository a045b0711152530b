#pragma once
// The component model the control and its host are written against: result codes with Windows'
// values, GUIDs, length-prefixed texts (BSTR), variants, byte arrays, the interfaces a page and an
// in-process control exchange, and the host calls that find, load and release a control's library
// through the registry hive (HKEY_CLASSES_ROOT).
//
// Interfaces are C++ classes with virtual functions; one component talks to another only through
// them, so each side may be built on its own. Everything runs on the caller's thread.
#include <algorithm>
#include <string>

#include "platform/export.h"
#include "platform/wintypes.h"

using SCODE = LONG;
using DISPID = LONG;
using LCID = DWORD;
using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;
using OLECHAR = wchar_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
// A text whose length (in bytes, 32 bits) sits just before the first character; null reads as "".
using BSTR = OLECHAR*;
using SHORT = int16_t;
using CHAR = char;
using FLOAT = float;
using DOUBLE = double;

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline bool operator==(const GUID& a, const GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::equal(a.Data4, a.Data4 + 8, b.Data4);
}
inline bool operator!=(const GUID& a, const GUID& b) {
    return !(a == b);
}
inline BOOL IsEqualGUID(REFGUID a, REFGUID b) {
    return a == b ? TRUE : FALSE;
}

constexpr HRESULT MakeHResult(uint32_t value) {
    return static_cast<HRESULT>(value);
}
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#define HRESULT_FROM_WIN32(e) ((e) <= 0 ? static_cast<HRESULT>(e) : MakeHResult(0x80070000u | ((e)&0xFFFFu)))

#define S_OK MakeHResult(0x00000000u)
#define S_FALSE MakeHResult(0x00000001u)
#define E_NOTIMPL MakeHResult(0x80004001u)
#define E_NOINTERFACE MakeHResult(0x80004002u)
#define E_POINTER MakeHResult(0x80004003u)
#define E_ABORT MakeHResult(0x80004004u)
#define E_FAIL MakeHResult(0x80004005u)
#define E_UNEXPECTED MakeHResult(0x8000FFFFu)
#define E_ACCESSDENIED MakeHResult(0x80070005u)
#define E_OUTOFMEMORY MakeHResult(0x8007000Eu)
#define E_INVALIDARG MakeHResult(0x80070057u)
#define CLASS_E_NOAGGREGATION MakeHResult(0x80040110u)
#define CLASS_E_CLASSNOTAVAILABLE MakeHResult(0x80040111u)
#define REGDB_E_READREGDB MakeHResult(0x80040150u)
#define REGDB_E_WRITEREGDB MakeHResult(0x80040151u)
#define REGDB_E_CLASSNOTREG MakeHResult(0x80040154u)
#define CO_E_CLASSSTRING MakeHResult(0x800401F3u)
#define CO_E_DLLNOTFOUND MakeHResult(0x800401F8u)
#define CO_E_ERRORINDLL MakeHResult(0x800401F9u)
#define DISP_E_UNKNOWNINTERFACE MakeHResult(0x80020001u)
#define DISP_E_MEMBERNOTFOUND MakeHResult(0x80020003u)
#define DISP_E_PARAMNOTFOUND MakeHResult(0x80020004u)
#define DISP_E_TYPEMISMATCH MakeHResult(0x80020005u)
#define DISP_E_UNKNOWNNAME MakeHResult(0x80020006u)
#define DISP_E_NONAMEDARGS MakeHResult(0x80020007u)
#define DISP_E_BADVARTYPE MakeHResult(0x80020008u)
#define DISP_E_OVERFLOW MakeHResult(0x8002000Au)
#define DISP_E_BADPARAMCOUNT MakeHResult(0x8002000Eu)
#define CONNECT_E_NOCONNECTION MakeHResult(0x80040200u)
#define CONNECT_E_CANNOTCONNECT MakeHResult(0x80040202u)
#define OLE_E_NOCONNECTION MakeHResult(0x80040004u)

#define CLSCTX_INPROC_SERVER 0x1u
#define CLSCTX_ALL 0x17u
#define LOCALE_USER_DEFAULT 0x400u
#define LOCALE_SYSTEM_DEFAULT 0x800u
#define DISPATCH_METHOD 0x1u
#define DISPATCH_PROPERTYGET 0x2u
#define DISPATCH_PROPERTYPUT 0x4u
#define DISPID_UNKNOWN (-1)

#define VARIANT_TRUE static_cast<VARIANT_BOOL>(-1)
#define VARIANT_FALSE static_cast<VARIANT_BOOL>(0)

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};
// One-dimensional arrays only (the kinds the control hands out).
struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
    VARTYPE vt;
};

struct IUnknown;
struct IDispatch;

struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        LONGLONG llVal;
        ULONGLONG ullVal;
        LONG lVal;
        ULONG ulVal;
        INT intVal;
        UINT uintVal;
        SHORT iVal;
        USHORT uiVal;
        CHAR cVal;
        BYTE bVal;
        FLOAT fltVal;
        DOUBLE dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        SAFEARRAY* parray;
        LONG* plVal;
        SHORT* piVal;
        BSTR* pbstrVal;
        VARIANT_BOOL* pboolVal;
        VARIANT* pvarVal;
        void* byref;
    };
};
using VARIANTARG = VARIANT;

// Arguments come last first: rgvarg[0] is the last argument.
struct DISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    void* pfnDeferredFillIn;
    SCODE scode;
};

struct SIZEL {
    LONG cx;
    LONG cy;
};

struct ITypeInfo;

ZPLAT_API extern const IID IID_NULL;
ZPLAT_API extern const IID IID_IUnknown;
ZPLAT_API extern const IID IID_IClassFactory;
ZPLAT_API extern const IID IID_IDispatch;
ZPLAT_API extern const IID IID_IConnectionPointContainer;
ZPLAT_API extern const IID IID_IConnectionPoint;
ZPLAT_API extern const IID IID_IOleObject;
ZPLAT_API extern const IID IID_IOleClientSite;
ZPLAT_API extern const IID IID_IPersistPropertyBag;
ZPLAT_API extern const IID IID_IPropertyBag;

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
    virtual HRESULT LockServer(BOOL lock) = 0;

protected:
    ~IClassFactory() = default;
};

struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                           EXCEPINFO* exception, UINT* argError) = 0;

protected:
    ~IDispatch() = default;
};

struct IConnectionPointContainer;

struct IConnectionPoint : IUnknown {
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    // The cookie names the connection for Unadvise; it is never 0.
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;

protected:
    ~IConnectionPoint() = default;
};

struct IConnectionPointContainer : IUnknown {
    virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

// The host's side of an embedded control.
struct IOleClientSite : IUnknown {
    // The control asks to be shown (it became visible or changed its size).
    virtual HRESULT ShowObject() = 0;

protected:
    ~IOleClientSite() = default;
};

#define OLEIVERB_INPLACEACTIVATE (-5)
#define OLEIVERB_SHOW (-1)
#define OLECLOSE_NOSAVE 1u
#define DVASPECT_CONTENT 1u

// The embedding a host uses: the client site, in-place activation as a child of the host's window,
// the extent (in HIMETRIC, 0.01 mm) and closing (which destroys the control's window).
struct IOleObject : IUnknown {
    virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
    virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
    virtual HRESULT DoVerb(LONG verb, const MSG* message, IOleClientSite* site, LONG index, HWND parent,
                           const RECT* position) = 0;
    virtual HRESULT SetExtent(DWORD aspect, const SIZEL* size) = 0;
    virtual HRESULT GetExtent(DWORD aspect, SIZEL* size) = 0;
    virtual HRESULT GetMiscStatus(DWORD aspect, DWORD* status) = 0;
    virtual HRESULT Close(DWORD saveOption) = 0;

protected:
    ~IOleObject() = default;
};

struct IErrorLog;

struct IPropertyBag : IUnknown {
    virtual HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) = 0;
    virtual HRESULT Write(LPCOLESTR name, VARIANT* value) = 0;

protected:
    ~IPropertyBag() = default;
};

// The page's <param> values; the control reads its size from "_cx" and "_cy".
struct IPersistPropertyBag : IUnknown {
    virtual HRESULT InitNew() = 0;
    virtual HRESULT Load(IPropertyBag* bag, IErrorLog* log) = 0;
    virtual HRESULT Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) = 0;

protected:
    ~IPersistPropertyBag() = default;
};

// Texts. All come from one allocator; a null BSTR reads as the empty text.
ZPLAT_API BSTR SysAllocString(LPCOLESTR text);
ZPLAT_API BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
ZPLAT_API void SysFreeString(BSTR text);
ZPLAT_API UINT SysStringLen(BSTR text);
ZPLAT_API UINT SysStringByteLen(BSTR text);
ZPLAT_API LPVOID CoTaskMemAlloc(size_t size);
ZPLAT_API void CoTaskMemFree(LPVOID block);

// Variants.
ZPLAT_API void VariantInit(VARIANT* value);
ZPLAT_API HRESULT VariantClear(VARIANT* value);
ZPLAT_API HRESULT VariantCopy(VARIANT* dest, const VARIANT* source);
// Numbers convert among each other and to and from texts; a value that does not fit gives
// DISP_E_OVERFLOW and a kind with no conversion DISP_E_TYPEMISMATCH. A by-reference source is read
// through its pointer.
ZPLAT_API HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, USHORT flags, VARTYPE type);

// One-dimensional arrays.
ZPLAT_API SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG elements);
ZPLAT_API HRESULT SafeArrayDestroy(SAFEARRAY* array);
ZPLAT_API HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
ZPLAT_API HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
ZPLAT_API HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound);
ZPLAT_API HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound);

// GUID texts: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
ZPLAT_API int StringFromGUID2(REFGUID guid, LPOLESTR text, int chars);
ZPLAT_API HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
// Follows HKEY_CLASSES_ROOT\<progid>\CLSID (REGDB_E_CLASSNOTREG when missing); a "{...}" text is
// taken as the class id itself.
ZPLAT_API HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);

// Finds HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32, loads that library (LoadLibraryW rules,
// once per process) and asks its DllGetClassObject.
ZPLAT_API HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID reserved, REFIID riid,
                                   LPVOID* object);
ZPLAT_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                                   LPVOID* object);
// Unloads every library loaded by the calls above whose DllCanUnloadNow answers S_OK.
ZPLAT_API void CoFreeUnusedLibraries();

namespace zcom {

ZPLAT_API std::wstring GuidText(REFGUID guid);

}  // namespace zcom
