#pragma once
// The AVI conversion dialog's two manager sinks. The search sink leaves the answers the dialog does
// not use empty. The conversion sink takes the reports that arrive on the storage library's worker
// threads, posts each to the dialog's window and hands it over there, on the window's own thread.
#include <atomic>

#include "media/record/IBinAVIConvertManage.h"
#include "media/record/IBinSearchManage.h"
#include "platform/wintypes.h"

class IAVIConvertSearchManageSink : public RecordMan::IBinSearchManageSink {
public:
    void OnSearchTime(uint32_t, const TimeValue*, const TimeValue*) override {}
    void OnSearchSize(uint32_t, uint32_t, uint32_t) override {}
    void OnSearchError(int) override {}
    void OnDeleterError(uint32_t, int) override {}
};

class IAVIConvertAVIManageSink : public RecordMan::IBinAVIConvertManageSink {
public:
    // The window's message that carries a report: wParam the report, lParam its value.
    static constexpr UINT kReportMessage = WM_APP + 1100;

    void OnConvertFinish() final;
    void OnConvertProgress(int percent) final;
    void OnConvertError(int code) final;

    virtual void OnAVIConvertProgress(int percent) = 0;
    virtual void OnAVIConvertFinish() = 0;
    virtual void OnAVIConvertError(int code) = 0;

protected:
    ~IAVIConvertAVIManageSink() = default;
    // Where the reports go; null drops them (before the window exists and after it is gone).
    void SetReportWindow(HWND window) { m_window.store(window); }
    // Hands a posted report to its operation.
    void OnReport(WPARAM report, LPARAM value);

private:
    void Post(WPARAM report, LPARAM value);

    std::atomic<HWND> m_window{nullptr};
};
