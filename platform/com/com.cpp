/*
 * Implements the base services COM components rely on: length-prefixed strings, one-dimensional
 * arrays, variants with their conversions, GUID texts, and the creation of in-process classes. A
 * conversion reads the source into a Scalar, turns text into a number if needed, narrows it to the
 * target type, and replaces the destination last, so a failure leaves the destination as it was.
 * Creating an object goes from class id to the registry's InprocServer32 path, to the loaded
 * library, to its class factory, to the instance. Loaded libraries are shared state: one table
 * under one mutex, filled by CoGetClassObject and emptied by CoFreeUnusedLibraries.
 */
#include "platform/com/com.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <map>
#include <mutex>
#include <string>

#include "platform/dynlib.h"
#include "platform/registry.h"
#include "platform/lasting.h"

// Interface ids are compared by value, also by components built separately, so these bytes are
// part of the binary contract and must not change.
const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IConnectionPointContainer = {
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IConnectionPoint = {
    0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IOleObject = {0x00000112, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IOleClientSite = {0x00000118, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IPersistPropertyBag = {
    0x37D84F60, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
const IID IID_IPropertyBag = {0x55272A00, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};

// ---- Texts -------------------------------------------------------------------------------------

namespace {

// The byte length sits in the 32 bits just before the text; the block starts 8 bytes earlier so
// that the text keeps wchar_t's alignment.
constexpr size_t kPrefix = 8;

// Refers to the last four of the eight prefix bytes. The text must not be null and must come from
// SysAllocStringLen, since the address is computed without any check.
uint32_t& ByteLength(BSTR text) {
    return *reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(text) - sizeof(uint32_t));
}

}  // namespace

// Pairs with CoTaskMemFree. Strings and array descriptors are allocated here; array elements are
// not, they come from calloc and go back through free.
LPVOID CoTaskMemAlloc(size_t size) {
    return std::malloc(size);
}

void CoTaskMemFree(LPVOID block) {
    std::free(block);
}

// Lays out prefix, text and terminator in one block and returns a pointer to the text. With
// two-byte characters, "abc" takes 8 + 4 * 2 = 16 bytes and stores the length 6. The stored length
// leaves out the terminator and, unlike a terminator, lets a text contain null characters.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    // Keeps prefix, text and terminator together below 32 bits, so the byte length stored in the
    // prefix cannot wrap. The division comes before any multiplication for the same reason.
    if (length > (UINT_MAX - kPrefix) / sizeof(OLECHAR) - 1) {
        return nullptr;
    }
    auto* block = static_cast<char*>(CoTaskMemAlloc(kPrefix + (size_t{length} + 1) * sizeof(OLECHAR)));
    if (!block) {
        return nullptr;
    }
    auto* result = reinterpret_cast<BSTR>(block + kPrefix);
    ByteLength(result) = static_cast<uint32_t>(length * sizeof(OLECHAR));
    // A null text is a request for a zeroed buffer of the given length, to be filled in by the
    // caller.
    if (text) {
        std::wmemcpy(result, text, length);
    } else {
        std::wmemset(result, L'\0', length);
    }
    result[length] = L'\0';
    return result;
}

// Measures up to the first null character, so a text with embedded nulls needs SysAllocStringLen.
// Null in gives null out, not an empty string.
BSTR SysAllocString(LPCOLESTR text) {
    if (!text) {
        return nullptr;
    }
    return SysAllocStringLen(text, static_cast<UINT>(std::wcslen(text)));
}

void SysFreeString(BSTR text) {
    if (text) {
        // The allocation begins at the prefix, so the pointer has to be moved back before it is
        // freed.
        CoTaskMemFree(reinterpret_cast<char*>(text) - kPrefix);
    }
}

// A null string counts as an empty one, which lets callers ask for the length before testing the
// pointer.
UINT SysStringByteLen(BSTR text) {
    return text ? ByteLength(text) : 0;
}

UINT SysStringLen(BSTR text) {
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

// ---- Arrays ------------------------------------------------------------------------------------

namespace {

// Bytes per element for plain values. 0 stands for types that are not plain values, such as
// strings and interfaces: SafeArrayCreateVector refuses them, and VariantChangeType takes them as
// pointer-sized.
ULONG ElementSize(VARTYPE type) {
    switch (type) {
        case VT_I1:
        case VT_UI1:
            return 1;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
            return 2;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_R4:
        case VT_ERROR:
            return 4;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
            return 8;
        default:
            return 0;
    }
}

}  // namespace

// Makes a one-dimensional array of zeroed elements with no locks. Only types with an ElementSize
// are accepted, so no element owns anything and CopyArray and SafeArrayDestroy can treat the data
// as raw bytes.
SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG elements) {
    const ULONG size = ElementSize(type);
    if (size == 0) {
        return nullptr;
    }
    auto* array = static_cast<SAFEARRAY*>(CoTaskMemAlloc(sizeof(SAFEARRAY)));
    if (!array) {
        return nullptr;
    }
    *array = SAFEARRAY{};
    array->cDims = 1;
    array->cbElements = size;
    array->rgsabound[0] = {elements, lowerBound};
    array->vt = type;
    // An empty array still gets room for one element: calloc may answer null for zero bytes, which
    // would look like a failed allocation.
    array->pvData = std::calloc(elements ? elements : 1, size);
    if (!array->pvData) {
        CoTaskMemFree(array);
        return nullptr;
    }
    return array;
}

// Null is accepted as nothing to do. A locked array is refused and stays whole, because someone
// may still hold the pointer from SafeArrayAccessData.
HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (!array) {
        return S_OK;
    }
    if (array->cLocks) {
        return MakeHResult(0x8002000Du);  // DISP_E_ARRAYISLOCKED
    }
    std::free(array->pvData);
    CoTaskMemFree(array);
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (!array || !data) {
        return E_INVALIDARG;
    }
    // Each successful access adds a lock and needs its own SafeArrayUnaccessData; until the count
    // is back at 0 the array cannot be destroyed.
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
    if (!array || array->cLocks == 0) {
        return E_UNEXPECTED;
    }
    --array->cLocks;
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
    if (!array || !bound) {
        return E_INVALIDARG;
    }
    // Dimensions are counted from 1, and these arrays have just one.
    if (dimension != 1) {
        return MakeHResult(0x8002000Bu);  // DISP_E_BADINDEX
    }
    *bound = array->rgsabound[0].lLbound;
    return S_OK;
}

// The upper bound is inclusive: lower bound 0 with 5 elements gives 4. An empty array gives the
// lower bound minus 1, so a loop from lower to upper runs zero times.
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound) {
    const HRESULT hr = SafeArrayGetLBound(array, dimension, bound);
    if (SUCCEEDED(hr)) {
        *bound += static_cast<LONG>(array->rgsabound[0].cElements) - 1;
    }
    return hr;
}

// ---- Variants ----------------------------------------------------------------------------------

void VariantInit(VARIANT* value) {
    // Overwrites without releasing, which is right for uninitialised memory. A variant that may
    // own a string, array or reference has to go through VariantClear.
    if (value) {
        std::memset(value, 0, sizeof(VARIANT));
    }
}

// Releases what the variant owns according to its type, then leaves it empty, so clearing twice
// does no harm.
HRESULT VariantClear(VARIANT* value) {
    if (!value) {
        return E_INVALIDARG;
    }
    // A by-reference variant only points at someone else's value and has nothing to release.
    if (!(value->vt & VT_BYREF)) {
        if (value->vt & VT_ARRAY) {
            SafeArrayDestroy(value->parray);
        } else if (value->vt == VT_BSTR) {
            SysFreeString(value->bstrVal);
        } else if ((value->vt == VT_UNKNOWN || value->vt == VT_DISPATCH) && value->punkVal) {
            value->punkVal->Release();
        }
    }
    VariantInit(value);
    return S_OK;
}

namespace {

// Copies the elements as bytes into a new, unlocked array with the same lower bound. Null gives
// null, so the caller has to tell a null source from a failed allocation.
SAFEARRAY* CopyArray(SAFEARRAY* source) {
    if (!source) {
        return nullptr;
    }
    SAFEARRAY* copy =
        SafeArrayCreateVector(source->vt, source->rgsabound[0].lLbound, source->rgsabound[0].cElements);
    if (copy) {
        std::memcpy(copy->pvData, source->pvData,
                    size_t{source->cbElements} * source->rgsabound[0].cElements);
    }
    return copy;
}

}  // namespace

// Gives the destination its own string, array or reference; a by-reference source has just its
// pointer copied. When memory runs out, the destination keeps its old value.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* source) {
    if (!dest || !source) {
        return E_INVALIDARG;
    }
    if (dest == source) {
        return S_OK;
    }
    // The copy is made before the destination lets go of its value: the source may share that
    // value (a shallow alias of the destination).
    VARIANT copy = *source;
    if (!(source->vt & VT_BYREF)) {
        if (source->vt & VT_ARRAY) {
            copy.parray = CopyArray(source->parray);
            if (source->parray && !copy.parray) {
                return E_OUTOFMEMORY;
            }
        } else if (source->vt == VT_BSTR && source->bstrVal) {
            copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
            if (!copy.bstrVal) {
                return E_OUTOFMEMORY;
            }
        } else if ((source->vt == VT_UNKNOWN || source->vt == VT_DISPATCH) && source->punkVal) {
            // The new reference is taken before the destination's old one is released. If both
            // variants share a single reference, the count goes 1, 2, 1 and does not touch 0 in
            // between.
            source->punkVal->AddRef();
        }
    }
    VariantClear(dest);
    *dest = copy;
    return S_OK;
}

namespace {

// A scalar read as one of three carriers, which every conversion goes through.
struct Scalar {
    // The kind says which of s, u, r and text holds the value; the others are not to be read.
    // Separate signed and unsigned carriers keep the full range of both 64-bit types, which a
    // double could not hold exactly.
    enum Kind { Signed, Unsigned, Real, Text };
    Scalar(Kind k = Signed, int64_t sv = 0, uint64_t uv = 0, double rv = 0) : kind(k), s(sv), u(uv), r(rv) {}
    Kind kind;
    int64_t s;
    uint64_t u;
    double r;
    std::wstring text;
};

// Reads the value at p as the type vt, with any by-reference flag already removed by the caller.
// VT_EMPTY reads as 0 without touching p. VT_NULL, interfaces and arrays are no scalars and give
// false.
bool ReadScalar(VARTYPE vt, const void* p, Scalar& out) {
    switch (vt) {
        case VT_EMPTY:
            out = {Scalar::Signed};
            return true;
        case VT_I1:
            out = {Scalar::Signed, *static_cast<const int8_t*>(p)};
            return true;
        case VT_I2:
            out = {Scalar::Signed, *static_cast<const int16_t*>(p)};
            return true;
        case VT_BOOL:
            // VARIANT_TRUE is -1, so a true value converts to the number -1 and the text "-1", not
            // to 1.
            out = {Scalar::Signed, *static_cast<const VARIANT_BOOL*>(p)};
            return true;
        case VT_I4:
        case VT_INT:
        case VT_ERROR:
            out = {Scalar::Signed, *static_cast<const int32_t*>(p)};
            return true;
        case VT_I8:
            out = {Scalar::Signed, *static_cast<const int64_t*>(p)};
            return true;
        case VT_UI1:
            out = {Scalar::Unsigned, 0, *static_cast<const uint8_t*>(p)};
            return true;
        case VT_UI2:
            out = {Scalar::Unsigned, 0, *static_cast<const uint16_t*>(p)};
            return true;
        case VT_UI4:
        case VT_UINT:
            out = {Scalar::Unsigned, 0, *static_cast<const uint32_t*>(p)};
            return true;
        case VT_UI8:
            out = {Scalar::Unsigned, 0, *static_cast<const uint64_t*>(p)};
            return true;
        case VT_R4:
            out = {Scalar::Real, 0, 0, *static_cast<const float*>(p)};
            return true;
        case VT_R8:
            out = {Scalar::Real, 0, 0, *static_cast<const double*>(p)};
            return true;
        case VT_BSTR: {
            BSTR text = *static_cast<const BSTR*>(p);
            out = {Scalar::Text};
            // The length comes from the prefix, so embedded nulls are kept; a null string reads as
            // an empty text.
            out.text.assign(text ? text : L"", SysStringLen(text));
            return true;
        }
        default:
            return false;
    }
}

// Texts become numbers the way a page writes them: decimal integers, else a real number.
HRESULT TextToNumber(Scalar& value) {
    const std::wstring& t = value.text;
    if (t.empty()) {
        return DISP_E_TYPEMISMATCH;
    }
    wchar_t* end = nullptr;
    errno = 0;
    const long long s = std::wcstoll(t.c_str(), &end, 10);
    // The text is an integer only if parsing reached its end. "12" stays Signed 12; "12.5" stops
    // at the point and is parsed again as Real 12.5; "12x" fails both ways and is a type mismatch.
    if (*end == L'\0') {
        // An integer outside the signed 64-bit range is reported as overflow and not tried again
        // as a real number.
        if (errno == ERANGE) {
            return DISP_E_OVERFLOW;
        }
        value.kind = Scalar::Signed;
        value.s = s;
        return S_OK;
    }
    errno = 0;
    const double r = std::wcstod(t.c_str(), &end);
    if (*end != L'\0') {
        return DISP_E_TYPEMISMATCH;
    }
    value.kind = Scalar::Real;
    value.r = r;
    return S_OK;
}

// Converts a number to the integer type T, or reports DISP_E_OVERFLOW and leaves out untouched.
// For an 8-bit unsigned target, 300 and -1 both overflow.
template <class T>
HRESULT Narrow(const Scalar& v, T& out) {
    using L = std::numeric_limits<T>;
    switch (v.kind) {
        case Scalar::Signed:
            // The upper limit is compared as unsigned because the maximum of a 64-bit unsigned T
            // does not fit int64_t. Testing v.s > 0 first keeps negative values from turning into
            // huge ones in that comparison.
            if (v.s < static_cast<int64_t>(L::lowest()) ||
                (v.s > 0 && static_cast<uint64_t>(v.s) > static_cast<uint64_t>(L::max()))) {
                return DISP_E_OVERFLOW;
            }
            out = static_cast<T>(v.s);
            return S_OK;
        case Scalar::Unsigned:
            if (v.u > static_cast<uint64_t>(L::max())) {
                return DISP_E_OVERFLOW;
            }
            out = static_cast<T>(v.u);
            return S_OK;
        case Scalar::Real: {
            // Rounding comes before the range test, so for an 8-bit unsigned target 255.4 becomes
            // 255 and fits, while 255.6 becomes 256 and overflows. In the default rounding mode
            // halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
            const double r = std::nearbyint(v.r);
            if (!std::isfinite(r) || r < static_cast<double>(L::lowest()) ||
                r > static_cast<double>(L::max())) {
                return DISP_E_OVERFLOW;
            }
            out = static_cast<T>(r);
            return S_OK;
        }
        case Scalar::Text:
            break;
    }
    return DISP_E_TYPEMISMATCH;
}

// Expects a number: VariantChangeType has run texts through TextToNumber before it calls this.
double AsReal(const Scalar& v) {
    return v.kind == Scalar::Signed     ? static_cast<double>(v.s)
           : v.kind == Scalar::Unsigned ? static_cast<double>(v.u)
                                        : v.r;
}

std::wstring AsText(const Scalar& v) {
    switch (v.kind) {
        case Scalar::Signed:
            return std::to_wstring(v.s);
        case Scalar::Unsigned:
            return std::to_wstring(v.u);
        case Scalar::Real: {
            wchar_t buffer[64];
            // Fifteen significant digits hide binary rounding noise: 0.1 is written as "0.1" and
            // 2.0 as "2".
            std::swprintf(buffer, 64, L"%.15g", v.r);
            return buffer;
        }
        case Scalar::Text:
            break;
    }
    return v.text;
}

}  // namespace

// Converts in this order: follow references, copy if the type already matches, otherwise go
// through Scalar. The result is built in a local variant, so source and destination may be the
// same. The flags argument is ignored.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, USHORT, VARTYPE type) {
    if (!dest || !source) {
        return E_INVALIDARG;
    }
    VARTYPE from = source->vt;
    // The union's members share one address, so p fits whichever of them the type selects.
    const void* p = &source->llVal;
    if (from & VT_BYREF) {
        from = static_cast<VARTYPE>(from & ~VT_BYREF);
        p = source->byref;
        if (!p) {
            return E_POINTER;
        }
        // A reference to a whole variant starts over with the inner one, whose own type then
        // decides.
        if (from == VT_VARIANT) {
            return VariantChangeType(dest, static_cast<const VARIANT*>(p), 0, type);
        }
    }
    // A matching type needs no Scalar, so interfaces and VT_NULL, which ReadScalar refuses, can
    // pass here. Arrays are left out and end as a type mismatch.
    if (type == from && !(from & VT_ARRAY)) {
        // This variant only borrows the source's string or interface pointer. VariantCopy makes
        // the owned copy, so plain must not be cleared.
        VARIANT plain;
        VariantInit(&plain);
        plain.vt = from;
        // Copies no more than the type's own size: a reference to a VT_I2 points at two bytes, and
        // reading eight would run past them. Types without an ElementSize are held as a pointer.
        std::memcpy(&plain.llVal, p, ElementSize(from) ? ElementSize(from) : sizeof(void*));
        if (from == VT_EMPTY || from == VT_NULL) {
            plain.llVal = 0;
        }
        return VariantCopy(dest, &plain);
    }
    if (type == VT_VARIANT) {
        return DISP_E_BADVARTYPE;
    }
    Scalar value;
    if (!ReadScalar(from, p, value)) {
        return DISP_E_TYPEMISMATCH;
    }
    // Texts reach every other type by way of a number, VT_BOOL included: "0" becomes false and "1"
    // true, while "True" is a type mismatch.
    if (value.kind == Scalar::Text && type != VT_BSTR) {
        const HRESULT hr = TextToNumber(value);
        if (FAILED(hr)) {
            return hr;
        }
    }
    VARIANT result;
    VariantInit(&result);
    result.vt = type;
    HRESULT hr = S_OK;
    switch (type) {
        case VT_EMPTY:
            break;
        case VT_I1:
            hr = Narrow(value, result.cVal);
            break;
        case VT_UI1:
            hr = Narrow(value, result.bVal);
            break;
        case VT_I2:
            hr = Narrow(value, result.iVal);
            break;
        case VT_UI2:
            hr = Narrow(value, result.uiVal);
            break;
        case VT_I4:
        case VT_INT:
            hr = Narrow(value, result.lVal);
            break;
        case VT_UI4:
        case VT_UINT:
            hr = Narrow(value, result.ulVal);
            break;
        case VT_I8:
            hr = Narrow(value, result.llVal);
            break;
        case VT_UI8:
            hr = Narrow(value, result.ullVal);
            break;
        case VT_R4:
            result.fltVal = static_cast<float>(AsReal(value));
            break;
        case VT_R8:
            result.dblVal = AsReal(value);
            break;
        case VT_BOOL:
            // Tests the unrounded value, so 0.4 is true although an integer target would round it
            // to 0.
            result.boolVal = AsReal(value) != 0 ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case VT_BSTR: {
            const std::wstring text = AsText(value);
            result.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
            if (!result.bstrVal) {
                hr = E_OUTOFMEMORY;
            }
            break;
        }
        default:
            // Types that can be read are not all targets: VT_ERROR, for one, is accepted as a
            // source but lands here as a target.
            hr = DISP_E_TYPEMISMATCH;
    }
    // On failure the local result owns nothing, so returning is enough and the destination keeps
    // its value.
    if (FAILED(hr)) {
        return hr;
    }
    // The source's value was read into `value` above: the destination, the source itself included,
    // can let go of its own now.
    VariantClear(dest);
    *dest = result;
    return S_OK;
}

// ---- GUIDs -------------------------------------------------------------------------------------

namespace zcom {

// Writes 38 characters, braces included, with uppercase digits; the terminator makes 39, which
// fits the buffer. CoGetClassObject uses this form as the name of the class's registry key.
std::wstring GuidText(REFGUID g) {
    wchar_t buffer[40];
    std::swprintf(buffer, 40, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return buffer;
}

}  // namespace zcom

// Answers the characters written with the terminator, 39, or 0 with nothing written when the
// buffer is null or too short.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int chars) {
    const std::wstring t = zcom::GuidText(guid);
    if (!text || chars < static_cast<int>(t.size()) + 1) {
        return 0;
    }
    std::wmemcpy(text, t.c_str(), t.size() + 1);
    return static_cast<int>(t.size()) + 1;
}

// Accepts exactly the braced form with dashes in place and hex digits of either case. The id is
// written after the last check, so a malformed text leaves it unchanged.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
    if (!text || !clsid) {
        return E_INVALIDARG;
    }
    // An underscore stands for a hex digit; other characters must appear as they are.
    static const char kShape[] = "{________-____-____-____-____________}";
    if (std::wcslen(text) != sizeof(kShape) - 1) {
        return CO_E_CLASSSTRING;
    }
    uint8_t digits[16];
    size_t n = 0;
    for (size_t i = 0; i < sizeof(kShape) - 1; ++i) {
        const wchar_t c = text[i];
        if (kShape[i] != '_') {
            if (c != static_cast<wchar_t>(kShape[i])) {
                return CO_E_CLASSSTRING;
            }
            continue;
        }
        int v = c >= L'0' && c <= L'9'   ? c - L'0'
                : c >= L'a' && c <= L'f' ? c - L'a' + 10
                : c >= L'A' && c <= L'F' ? c - L'A' + 10
                                         : -1;
        if (v < 0) {
            return CO_E_CLASSSTRING;
        }
        // Two digits make a byte, high half first: "1F" stores 0x10, then adds 0x0F. The first
        // digit assigns rather than ORs because the array starts uninitialised.
        if (n % 2 == 0) {
            digits[n / 2] = static_cast<uint8_t>(v << 4);
        } else {
            digits[n / 2] |= static_cast<uint8_t>(v);
        }
        ++n;
    }
    // The text gives the first three fields with the highest byte first. Shifts assemble them the
    // same way on any byte order, while the last eight bytes are copied in the order written.
    clsid->Data1 =
        (uint32_t{digits[0]} << 24) | (uint32_t{digits[1]} << 16) | (uint32_t{digits[2]} << 8) | digits[3];
    clsid->Data2 = static_cast<uint16_t>((digits[4] << 8) | digits[5]);
    clsid->Data3 = static_cast<uint16_t>((digits[6] << 8) | digits[7]);
    std::memcpy(clsid->Data4, digits + 8, 8);
    return S_OK;
}

namespace {

// The default value of HKEY_CLASSES_ROOT\<path>, or false.
bool ReadClassesText(const std::wstring& path, std::wstring& text) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    DWORD type = 0;
    DWORD bytes = 0;
    // The first query gets only type and size, the second the data. If the value grows in between,
    // the second one fails and so does the read.
    bool ok = RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
              (type == REG_SZ || type == REG_EXPAND_SZ);
    if (ok) {
        // Registry text may be stored without a terminator. The extra zeroed character provides
        // one for c_str() below.
        std::wstring buffer(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        ok = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()),
                              &bytes) == ERROR_SUCCESS;
        text.assign(buffer.c_str());
    }
    RegCloseKey(key);
    return ok;
}

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, LPVOID*);
using CanUnloadNowFn = HRESULT (*)();

// The libraries loaded for classes, by path, until CoFreeUnusedLibraries finds them unused.
struct LoadedLibraries {
    // Guards byPath and is not recursive: what runs while it is held, loading a library and
    // DllCanUnloadNow included, must not come back into a function that takes it.
    std::mutex lock;
    // The key is the path as read from the registry. Each entry stands for one successful
    // LoadLibraryW, given back by one FreeLibrary.
    std::map<std::wstring, HMODULE> byPath;
};

// The table is created at the first call. The reference comes without the lock, so callers take it
// before they touch byPath.
LoadedLibraries& Libraries() {
    static zplat::Lasting<LoadedLibraries> libraries;
    return *libraries;
}

}  // namespace

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
    if (!progId || !clsid) {
        return E_INVALIDARG;
    }
    // A braced text is parsed as a class id directly and returns that parser's own error; other
    // texts are looked up in the registry.
    if (progId[0] == L'{') {
        return CLSIDFromString(progId, clsid);
    }
    std::wstring text;
    if (*progId == L'\0' || !ReadClassesText(std::wstring(progId) + L"\\CLSID", text)) {
        return REGDB_E_CLASSNOTREG;
    }
    // A malformed id in the registry is reported like a missing registration, since the name
    // passed in was not at fault.
    return FAILED(CLSIDFromString(text.c_str(), clsid)) ? REGDB_E_CLASSNOTREG : S_OK;
}

// Finds the class's library, loads it once per path and asks it for the class object. From the
// null assignment on, failures before the library is called leave the caller's pointer null.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID, REFIID riid, LPVOID* object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    // The context is a set of flags; other server kinds may be asked for too, but the in-process
    // one has to be among them.
    if (!(context & CLSCTX_INPROC_SERVER)) {
        return REGDB_E_CLASSNOTREG;
    }
    std::wstring path;
    if (!ReadClassesText(L"CLSID\\" + zcom::GuidText(clsid) + L"\\InprocServer32", path) || path.empty()) {
        return REGDB_E_CLASSNOTREG;
    }
    HMODULE module = nullptr;
    {
        LoadedLibraries& libraries = Libraries();
        // Held over both lookup and loading, so two threads asking for the same path cannot both
        // load it and lose one module reference.
        std::lock_guard<std::mutex> guard(libraries.lock);
        auto found = libraries.byPath.find(path);
        if (found != libraries.byPath.end()) {
            module = found->second;
        } else {
            module = LoadLibraryW(path.c_str());
            if (!module) {
                return CO_E_DLLNOTFOUND;
            }
            libraries.byPath.emplace(path, module);
        }
    }
    // Runs after the lock is released, so the library's DllGetClassObject may itself ask for other
    // classes.
    auto getClassObject = zplat::ProcAddress<GetClassObjectFn>(module, "DllGetClassObject");
    if (!getClassObject) {
        return CO_E_ERRORINDLL;
    }
    return getClassObject(clsid, riid, object);
}

// Uses the factory for a single object. The outer object is passed on as it is; whether
// aggregation is possible is the factory's decision.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, LPVOID* object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr =
        CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<LPVOID*>(&factory));
    if (FAILED(hr)) {
        return hr;
    }
    hr = factory->CreateInstance(outer, riid, object);
    // The factory is released whether or not creation worked. A new object does not depend on it:
    // a ComObject, for instance, holds its own lock on the library.
    factory->Release();
    return hr;
}

// Unloads the libraries that report no live objects or locks. One that does not export
// DllCanUnloadNow stays loaded.
void CoFreeUnusedLibraries() {
    LoadedLibraries& libraries = Libraries();
    std::lock_guard<std::mutex> guard(libraries.lock);
    for (auto it = libraries.byPath.begin(); it != libraries.byPath.end();) {
        auto canUnloadNow = zplat::ProcAddress<CanUnloadNowFn>(it->second, "DllCanUnloadNow");
        if (canUnloadNow && canUnloadNow() == S_OK) {
            FreeLibrary(it->second);
            // Erasing gives the next entry, so the loop advances by itself only where an entry
            // stays. A class from a removed path loads its library again on the next request.
            it = libraries.byPath.erase(it);
        } else {
            ++it;
        }
    }
}
