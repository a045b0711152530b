#pragma once
// The video area: the pane in which the video windows of the current split layout are drawn and the
// cameras' render sessions live. It registers itself as the application's video window, answers the
// camera-tree panels' drag queries and saves a picture of itself.
#include <cstdint>
#include <string>

#include "app/skin/ui/DialogBase.h"

class CDlgVideo : public CDialogChild {
public:
    explicit CDlgVideo(CWnd* parent);
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    void DoDataExchange(CDataExchange*) override {}
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void DrawBackground(CDC* dc) override;
    void DrawContent(CDC* dc) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The window index under the cursor that would take a camera dragged in play mode `mode` by the
    // process `pid`; -1 when refused.
    int AcceptsDroppedCamera(int mode, WPARAM pid, uint32_t camera);
    // 1 when the window under the cursor would take the camera.
    LRESULT OnDragQuery(int mode, WPARAM pid, LPARAM camera);
    // Saves a picture of the whole area as BMP; 1 on success.
    LRESULT OnSaveAreaPicture(const wchar_t* path);

private:
    // Paints the area's background and, with `picture`, in a form fit for a saved picture.
    void PaintArea(CDC* dc, bool picture);
};
