#include "plovix/Plovix.h"

#include <iomanip>
#include <sstream>

#include "app/util/VersionInfo.h"
#include "platform/dynlib.h"
#include "plovix/PlovixIds.h"

namespace plovix {

zcom::ModuleLock& Module() {
    static zcom::ModuleLock module;
    return module;
}

CPlovix::CPlovix()
    : version_(GetFileVersionTextW(zplat::ModuleOfAddress(reinterpret_cast<const void*>(&Module)))),
      events_(*this, DIID__IPlovixEvents),
      proxy_(events_) {}

CPlovix::~CPlovix() {
    events_.UnadviseAll();
}

const zcom::DispTable& CPlovix::Table() {
    static const zcom::DispTable table({
        {1,
         L"GetVersion",
         VT_BSTR,
         {},
         L"method GetVersion",
         [](void* o, VARIANT*, VARIANT* r) {
             r->vt = VT_BSTR;
             return static_cast<CPlovix*>(o)->GetVersion(&r->bstrVal);
         }},
    });
    return table;
}

void* CPlovix::Cast(REFIID riid) {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IPlovix) {
        return static_cast<IDispatch*>(this);
    }
    if (riid == IID_IConnectionPointContainer) {
        return static_cast<IConnectionPointContainer*>(this);
    }
    return nullptr;
}

HRESULT CPlovix::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
    if (!point) {
        return E_POINTER;
    }
    *point = nullptr;
    if (riid != DIID__IPlovixEvents) {
        return CONNECT_E_NOCONNECTION;
    }
    *point = &events_;
    events_.AddRef();
    return S_OK;
}

HRESULT CPlovix::GetVersion(BSTR* pszVersion) {
    if (!pszVersion) {
        return E_POINTER;
    }
    *pszVersion = SysAllocString(version_.c_str());
    return S_OK;
}

bool IsValidLayoutCount(int count) {
    switch (count) {
        case 1:
        case 4:
        case 6:
        case 8:
        case 9:
        case 16:
        case 20:
        case 24:
        case 25:
        case 28:
        case 36:
        case 49:
        case 64:
            return true;
        default:
            return false;
    }
}

bool IsValidGridSide(int side) {
    return side >= 1 && side <= 8;
}

int NextLayoutCount(int count) {
    static const unsigned kLayouts[] = {1, 4, 6, 8, 9, 16, 20, 24, 25, 28, 36, 49, 64};
    for (unsigned layout : kLayouts) {
        if (static_cast<unsigned>(count) < layout) {
            return static_cast<int>(layout);
        }
    }
    return 0;
}

namespace {

template <class T>
std::wstring FormatNumber(T value, wchar_t fill, int width, int base, int precision) {
    std::wostringstream out;
    out << std::setfill(fill) << std::setw(width) << std::setbase(base);
    if (precision != 0) {
        out << std::setprecision(precision) << std::fixed;
    }
    out << value;
    return out.str();
}

}  // namespace

std::wstring NumberToText(uint32_t value, wchar_t fill, int width, int base, int precision) {
    return FormatNumber(value, fill, width, base, precision);
}

std::wstring IntToText(int value, wchar_t fill, int width, int base, int precision) {
    return FormatNumber(value, fill, width, base, precision);
}

std::wstring LongToText(LONG value, wchar_t fill, int width, int base, int precision) {
    return FormatNumber(value, fill, width, base, precision);
}

}  // namespace plovix
