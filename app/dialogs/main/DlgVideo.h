#pragma once
// The video area: the pane in which the video windows of the current split layout are drawn and the
// cameras' render sessions live. A thin window: the video-window logic paints, lays out and takes
// the mouse; the area answers the video-pane commands, the camera-tree panels' drag queries and
// saves a picture of itself. It holds the live view's preset-layout logic.
#include <cstdint>
#include <memory>
#include <string>

#include "app/dialogs/main/PresetLayoutHelper.h"
#include "app/dialogs/media/TelvaneVideo.h"
#include "app/dialogs/media/VideoWindowHelper.h"
#include "app/skin/ui/DialogBase.h"

class CDlgVideo : public CDialogChild {
public:
    explicit CDlgVideo(CWnd* parent);
    ~CDlgVideo() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    // The video-pane menu's commands on the active camera.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void DoDataExchange(CDataExchange*) override {}
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void DrawBackground(CDC* dc) override;
    void DrawContent(CDC* dc) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;

    // The window index under the cursor that would take a camera dragged in play mode `mode` by the
    // process `pid`; -1 when refused.
    int AcceptsDroppedCamera(int mode, WPARAM pid, uint32_t camera);
    // 1 when the window under the cursor would take the camera.
    LRESULT OnDragQuery(int mode, WPARAM pid, LPARAM camera);
    // Opens or moves the camera into the window under the cursor; 1 when done.
    LRESULT OnLiveDrop(WPARAM pid, LPARAM camera);
    LRESULT OnRemotePlaybackDrop(WPARAM pid, LPARAM camera);
    LRESULT OnLocalPlaybackDrop(WPARAM pid, LPARAM camera);
    // Saves a picture of the whole area as BMP; 1 on success.
    LRESULT OnSaveAreaPicture(const wchar_t* path);

private:
    // The mouse as the video-window logic takes it; false lets the default handling run.
    void OnMouse(UINT message, CPoint point);
    // Shows the active camera alone over the screen, or returns it to the grid.
    void OnFullScreenCommand();
    // Live view: the active camera's stream-channel choice, with a notice on its picture.
    void OnChannelType(int index);
    // The camera's playback source differs from the current playback-source setting.
    static bool PlaySourceDiffers(uint32_t camera);

    std::unique_ptr<CTelvaneVideo> m_guard;
    std::unique_ptr<CVideoWindowHelper> m_windows;
    std::unique_ptr<CPresetLayoutHelper> m_presets;
};
