/*
 * Shows one camera's debug text in a message box and refills it whenever that camera is reported
 * changed. The base class fits the window to a placeholder first; Refresh then swaps the text
 * without resizing, so later reports do not make the box jump.
 */
#include "app/dialogs/main/DlgDebugInfo.h"

#include "app/core/InitializeMan.h"
#include "app/text/LangText.h"

namespace {

// Eight lines of 127 blanks and a letter: the box takes its size from them before the camera's
// text arrives.
std::wstring Placeholder() {
    // Comes to 8 lines of 128 characters and 7 breaks, 1031 in all; no break follows the last
    // line, which would add an empty ninth.
    std::wstring text;
    for (int line = 0; line < 8; ++line) {
        if (line != 0)
            text += L'\n';
        text += std::wstring(127, L' ') + L'a';
    }
    return text;
}

}  // namespace

CDlgDebugInfo::CDlgDebugInfo(uint32_t camera)
    : CDlgMessageBox(Placeholder(), GetLangText(L"IDS_DEBUGINFO"), FALSE, nullptr), m_camera(camera) {}

BOOL CDlgDebugInfo::OnInitDialog() {
    // The base must run before Refresh, because it measures the text held at that moment, which
    // has to be the placeholder.
    CDlgMessageBox::OnInitDialog();
    Refresh();
    zelk::RegisterSink<ICameraRedebugInfoSink>(GetCameraKernelMan(), this);
    return TRUE;
}

void CDlgDebugInfo::Refresh() {
    ICameraKernelMan* cameras = GetCameraKernelMan();
    // An unknown camera leaves the last text standing.
    if (cameras == nullptr || !cameras->HasCamera(m_camera))
        return;
    std::wstring text;
    SetText(cameras->GetCameraDebugInfo(text, m_camera));
}

void CDlgDebugInfo::OnCameraRedebugInfo(uint32_t camera) {
    if (camera == m_camera)
        Refresh();
}

void CDlgDebugInfo::OnDestroy() {
    zelk::UnregisterSink<ICameraRedebugInfoSink>(GetCameraKernelMan(), this);
    CDlgMessageBox::OnDestroy();
}
