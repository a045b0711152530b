/*
 * Carries a camera key through a posted message to a hidden window, whose procedure raises the
 * kernel's event when the creating thread dispatches it, so answers need a message loop there.
 */
#include "app/model/servers/ConnParamAnswer.h"

#include "app/model/servers/ICameraKernelMan.h"

namespace {

constexpr UINT WM_APP_CONN_PARAM = WM_APP + 1;

}  // namespace

CConnParamAnswer::CConnParamAnswer(ICameraKernelMan* kernel)
    : m_kernel(kernel), m_window(&Procedure, L"connparam", &s_classRefs, this) {}

bool CConnParamAnswer::Post(uint32_t camera) {
    return m_window.GetHandle() != nullptr &&
           PostMessageW(m_window.GetHandle(), WM_APP_CONN_PARAM, camera, 0) != FALSE;
}

LRESULT CALLBACK CConnParamAnswer::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = CHiddenWindow::GetOwner<CConnParamAnswer>(window);
    // Other messages, and those that find no owner, get the default handling.
    if (self != nullptr && message == WM_APP_CONN_PARAM) {
        const auto camera = static_cast<uint32_t>(wParam);
        // A camera that went while the answer waited has nobody left to hear about it.
        if (self->m_kernel->HasCamera(camera))
            self->m_kernel->OnCameraConnServerParam(camera);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
