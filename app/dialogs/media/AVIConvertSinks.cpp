/*
 * Carries conversion reports from worker threads to the dialog's thread: each callback becomes a
 * posted window message, and OnReport turns it back into the matching virtual call.
 */
#include "app/dialogs/media/AVIConvertSinks.h"

#include "platform/winmsg.h"

namespace {

// These values travel as the message's wParam, so Post and OnReport must agree on them.
enum Report : WPARAM { kReportProgress, kReportFinish, kReportError };

}  // namespace

void IAVIConvertAVIManageSink::Post(WPARAM report, LPARAM value) {
    // A window closed meanwhile no longer takes the post: the report is dropped.
    if (const HWND window = m_window.load()) {
        PostMessageW(window, kReportMessage, report, value);
    }
}

void IAVIConvertAVIManageSink::OnConvertFinish() {
    Post(kReportFinish, 0);
}

void IAVIConvertAVIManageSink::OnConvertProgress(int percent) {
    Post(kReportProgress, percent);
}

void IAVIConvertAVIManageSink::OnConvertError(int code) {
    Post(kReportError, code);
}

// Runs on the window's thread; an unknown report is ignored.
void IAVIConvertAVIManageSink::OnReport(WPARAM report, LPARAM value) {
    switch (report) {
        case kReportProgress:
            OnAVIConvertProgress(int(value));
            break;
        case kReportFinish:
            OnAVIConvertFinish();
            break;
        case kReportError:
            OnAVIConvertError(int(value));
            break;
        default:
            break;
    }
}
