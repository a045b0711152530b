#include "app/dialogs/media/AVIConvertSinks.h"

#include "platform/winmsg.h"

namespace {

enum Report : WPARAM { kProgress, kFinish, kError };

}  // namespace

void IAVIConvertAVIManageSink::Post(WPARAM report, LPARAM value) {
    // A window closed meanwhile no longer takes the post: the report is dropped.
    if (const HWND window = m_window.load()) {
        PostMessageW(window, kReportMessage, report, value);
    }
}

void IAVIConvertAVIManageSink::OnConvertFinish() {
    Post(kFinish, 0);
}

void IAVIConvertAVIManageSink::OnConvertProgress(int percent) {
    Post(kProgress, percent);
}

void IAVIConvertAVIManageSink::OnConvertError(int code) {
    Post(kError, code);
}

void IAVIConvertAVIManageSink::OnReport(WPARAM report, LPARAM value) {
    switch (report) {
        case kProgress:
            OnAVIConvertProgress(int(value));
            break;
        case kFinish:
            OnAVIConvertFinish();
            break;
        case kError:
            OnAVIConvertError(int(value));
            break;
        default:
            break;
    }
}
