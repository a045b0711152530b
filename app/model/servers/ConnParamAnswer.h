#pragma once
// The answer to a request for a camera's connection-server parameters. The tree keeps the parameters
// it negotiated, so answering means raising the camera kernel's event for the camera; the event is
// posted, so the asker sees it after its call has returned, once per request.
#include <cstdint>

#include "app/util/HiddenWindow.h"

class ICameraKernelMan;

class CConnParamAnswer {
public:
    explicit CConnParamAnswer(ICameraKernelMan* kernel);
    CConnParamAnswer(const CConnParamAnswer&) = delete;
    CConnParamAnswer& operator=(const CConnParamAnswer&) = delete;

    // False when the answer cannot be queued (no window, or the thread's queue is full).
    bool Post(uint32_t camera);

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    ICameraKernelMan* m_kernel;
    static inline LONG volatile s_classRefs = 0;
    CHiddenWindow m_window;
};
