#pragma once
// CPlovix: the control a page creates by its ProgID and drives through IPlovix by name or id. It
// offers the event interface as a connection point.
#include <string>

#include "platform/com/atl.h"
#include "plovix/PlovixEvents.h"

namespace plovix {

// The library's live objects and server locks (DllCanUnloadNow).
zcom::ModuleLock& Module();

class CPlovix : public zcom::DispatchImpl<CPlovix>, public IConnectionPointContainer {
public:
    CPlovix();
    ~CPlovix();
    CPlovix(const CPlovix&) = delete;
    CPlovix& operator=(const CPlovix&) = delete;

    // The methods of IPlovix: ids, names, kinds and help texts, and how each runs.
    static const zcom::DispTable& Table();

    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

    CProxy_IPlovixEvents& Events() { return proxy_; }

    // IPlovix.
    HRESULT GetVersion(BSTR* pszVersion);

protected:
    void* Cast(REFIID riid);

private:
    // The FileVersion of the library's own version information; empty without one.
    std::wstring version_;
    zcom::ConnectionPoint events_;
    CProxy_IPlovixEvents proxy_;
};

// The standard layouts' pane counts (1, 4, 6, 8, 9, 16, 20, 24, 25, 28, 36, 49, 64).
bool IsValidLayoutCount(int count);
// A custom grid's column or row count: 1 to 8.
bool IsValidGridSide(int side);
// The smallest standard layout larger than the count taken as unsigned; 0 past 64.
int NextLayoutCount(int count);

// The value as text through a wide stream with the fill, width and base; a non-zero precision also
// sets fixed-point notation. The control always passes '0', 1, 10, 0: plain decimal.
std::wstring NumberToText(uint32_t value, wchar_t fill, int width, int base, int precision);
std::wstring IntToText(int value, wchar_t fill, int width, int base, int precision);
std::wstring LongToText(LONG value, wchar_t fill, int width, int base, int precision);

}  // namespace plovix
