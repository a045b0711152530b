#pragma once
// plovix::CDlgZoom (template 108): the optical zoom popup of a pane. It asks the camera for its zoom
// (five times, 2 s apart), shows it on the slider in hundredths (100 is 1.0 times) and ends with OK
// once the operator picked a zoom; the overlay then sends it when it differs from the camera's.
#include <cstdint>
#include <string>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"
#include "plovix/AtlBitmapButton.h"
#include "plovix/AtlBitmapSlider.h"
#include "serverman/ServerManSinks.h"

namespace plovix {

class IServerKernelMan;

// The slider's range for a camera's maximum zoom factor: 100 up to that factor times 100, or up to
// 2000 when the camera reports none.
int ZoomRangeMaximum(uint32_t maxZoom);
// A zoom in hundredths as the dialog shows it: 250 reads "2.5 times"; tenths are cut, not rounded.
std::wstring ZoomValueText(int position, const std::wstring& unit);

class CDlgZoom final : public CDialog, public ServerMan::IOnlineCmdManageSink {
public:
    static constexpr UINT kTemplateId = 108;
    static constexpr int kIdSlider = 1014;
    static constexpr UINT_PTR kQueryTimer = 101;

    // A slider position and a camera zoom of 0 open a fresh dialog; the overlay passes the previous
    // dialog's values when it opens it again after the pane moved.
    CDlgZoom(uint32_t camera, int x, int y, IServerKernelMan& kernel, int slider, int cameraZoom,
             CWnd* parent);
    ~CDlgZoom() override;

    uint32_t GetCamera() const { return camera_; }
    int GetCameraZoom() const { return cameraZoom_; }
    int GetChosenZoom() const { return chosen_; }
    // Ends the dialog from outside with Cancel; no answer is awaited any more.
    void Close();

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR id) override;
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) override;
    LRESULT OnNcHitTest(CPoint screenPoint) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    void OnPaint() override;
    void OnDestroy() override;

    void OnOnlineGetPreset(uint32_t, uint32_t, uint32_t, const ServerMan::PresetValue*) override {}
    void OnOnlineGetPTZOPos(uint32_t camera, const ServerMan::PTZPosition* position) override;
    void OnOnlineGetSDRecordStatus(uint32_t, const ServerMan::SDRecordStatus*) override {}
    void OnOnlineGetControlDO(uint32_t, const ServerMan::ControlDO*) override {}
    void OnOnlineQueryAutoScan(uint32_t, uint8_t) override {}
    void OnOnlineGetPresetSchedule(uint32_t, const void*) override {}
    void OnOnlineSetPresetSchedule(uint32_t) override {}
    void OnOnlineCommand(uint32_t, const ServerMan::OnlineCommandRecord*) override {}

private:
    void Query();
    void StopWaiting();
    // The camera's zoom is known: OK and the slider come alive at it.
    void ApplyKnownZoom(int zoom);
    void ShowValue();

    uint32_t camera_;
    int x_;
    int y_;
    IServerKernelMan& kernel_;
    const int givenSlider_;
    int cameraZoom_;
    int chosen_ = 0;
    int retries_ = 0;
    bool waiting_ = false;
    HBITMAP background_ = nullptr;
    CFont font_;
    std::wstring title_;
    std::wstring unit_;
    CAtlBitmapButton ok_;
    CAtlBitmapButton cancel_;
    CAtlBitmapSlider slider_;
};

}  // namespace plovix
