#pragma once
// A page's event sink for tests: records each event's id and its arguments as given (last first).
#include <functional>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "plovix/Plovix.h"
#include "plovix/PlovixIds.h"

namespace plovix_test {

// Records each event's id and its arguments as given (last first).
class EventLog final : public IDispatch {
public:
    HRESULT QueryInterface(REFIID riid, void** object) override {
        *object = riid == IID_IUnknown || riid == IID_IDispatch ? static_cast<IDispatch*>(this) : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override {
        std::wstring line = std::to_wstring(id);
        for (UINT i = 0; i < params->cArgs; ++i) {
            const VARIANT& arg = params->rgvarg[i];
            line += L" ";
            if (arg.vt == VT_BSTR) {
                line += arg.bstrVal;
            } else if (arg.vt == VT_I2) {
                line += L"s" + std::to_wstring(arg.iVal);
            } else if (arg.vt == (VT_I4 | VT_BYREF)) {
                line += L"&" + std::to_wstring(*arg.plVal);
                *arg.plVal = byRefAnswer;
            } else {
                line += std::to_wstring(arg.lVal);
            }
        }
        lines.push_back(line);
        if (heard) {
            heard(line);
        }
        result->vt = VT_I4;
        result->lVal = -7;
        return S_OK;
    }
    std::vector<std::wstring> lines;
    // What the page does on hearing an event, after it is logged.
    std::function<void(const std::wstring&)> heard;
    // What the page answers through an in-out argument.
    LONG byRefAnswer = 1;
};

// A control without a window whose events go to the log; the caller releases it.
inline plovix::CPlovix* NewControl(EventLog& log) {
    IDispatch* control = nullptr;
    zcom::CreateObject<plovix::CPlovix>(plovix::Module(), IID_IDispatch, reinterpret_cast<void**>(&control));
    auto* plovixControl = static_cast<plovix::CPlovix*>(control);
    IConnectionPoint* point = nullptr;
    plovixControl->FindConnectionPoint(plovix::DIID__IPlovixEvents, &point);
    DWORD cookie = 0;
    point->Advise(&log, &cookie);
    point->Release();
    return plovixControl;
}

}  // namespace plovix_test
