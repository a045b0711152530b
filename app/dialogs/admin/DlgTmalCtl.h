#pragma once
// The measurement settings of a thermal camera: the temperature range of interest or its automatic
// adjustment, the distance of the conversion, the temperature alarm and the palette. Works on the
// camera active when it is made.
#include <optional>
#include <string>

#include "app/model/servers/ICameraKernelMan.h"
#include "platform/ui/dialog.h"

// Tenths of the number the text holds: a decimal number that uses the text up but for trailing
// blanks, times ten and cut toward zero. None for any other text, the empty one included, and for a
// number outside the 32-bit range.
std::optional<int32_t> ParseTenths(const std::wstring& text);
// Tenths as the dialog shows them: one decimal, a point whatever the locale.
std::wstring FormatTenths(int32_t tenths);

class CDlgTmalCtl : public CDialog, public ICameraCtlTMALInfoSink {
public:
    explicit CDlgTmalCtl(CWnd* parent);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    void OnCameraCtlTMALInfo(uint32_t camera, const void* record) override;

    bool IsLoaded() const { return m_loaded; }

private:
    void UpdateEnabling();
    void Query();
    void Send();
    // The radio of the group that is ticked, counted from 0; -1 when none is.
    int TickedRadio(int first, int count) const;
    void TickRadio(int first, int count, int ticked);
    bool IsTicked(int id) const;

    uint32_t m_camera;
    bool m_loaded = false;
};
