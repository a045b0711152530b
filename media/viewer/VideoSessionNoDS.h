#pragma once
// The render session without DirectShow: the decoder-renderer component decodes and announces
// pictures; the session window paints the newest one, zoomed, with GDI.
#include "media/viewer/VideoSessionBase.h"
#include "media/viewer/component/PicturePaint.h"

class CVideoSessionNoDS final : public CVideoSessionBase {
public:
    CVideoSessionNoDS();
    ~CVideoSessionNoDS() override;

private:
    bool Start() override;
    void ReleaseComponents() override;
    void ApplyZoom() override;
    void Paint();
    void TakePicture();
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HBRUSH m_background = nullptr;
    HBITMAP m_bitmap = nullptr;
    IVideoRenderTarget* m_target = nullptr;
    CAroundChildren m_around;
};
