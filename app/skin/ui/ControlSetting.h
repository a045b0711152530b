#pragma once
// One way to skin any child control: place it, give it its text, font, pictures, background,
// border colour and tooltip. The process-wide dispatcher picks the behaviour by the control's
// skinned class; the Load operations read the control's entry (dialog id, control id) from the
// control-layout service and resolve it through the language, font and skin services.
#include <string>

#include "app/skin/NVRFont.h"
#include "platform/ui/wnd.h"

class CZkWTipCtrl;

namespace zelk {

// The font roles by name, from the role table.
namespace role {
#define ZELK_FONT_ROLE_ID(name, id, size, weight) constexpr FontRole name = id;
ZELK_FONT_ROLES(ZELK_FONT_ROLE_ID)
#undef ZELK_FONT_ROLE_ID
}  // namespace role

class IControlSetting {
public:
    virtual void SetRect(CWnd* control, RECT rect) = 0;
    virtual void LoadRect(CWnd* control, uint32_t dialogID) = 0;
    virtual void SetText(CWnd* control, std::wstring text, UINT format) = 0;
    virtual void LoadText(CWnd* control, uint32_t dialogID, UINT format) = 0;
    virtual void LoadFont(CWnd* control, FontRole role) = 0;
    virtual void SetFont(CWnd* control, CFont* font) = 0;
    virtual void SetBorderColor(CWnd* control, COLORREF colour) = 0;
    virtual void SetPicture(CWnd* control, HBITMAP bitmap, int columns, int rows) = 0;
    virtual void LoadPicture(CWnd* control, uint32_t dialogID, int columns, int rows) = 0;
    virtual void SetSecondPicture(CWnd* control, HBITMAP bitmap) = 0;
    virtual void LoadSecondPicture(CWnd* control, uint32_t dialogID) = 0;
    virtual void SetBackground(CWnd* control, HBITMAP bitmap) = 0;
    virtual void LoadTips(CZkWTipCtrl* tips, CWnd* control, uint32_t dialogID) = 0;
    virtual void SetTips(CZkWTipCtrl* tips, CWnd* control, std::wstring text) = 0;

protected:
    ~IControlSetting() = default;
};

IControlSetting* GetControlSetting();

// The kind whose behaviour the dispatcher gives a control, in the order the kinds are tried.
enum class ControlKind { ButtonST, Static, ExRadio, ExCheckBox, Edit, Slider, ComboBox, Other };
ControlKind KindOfControl(CWnd* control);

}  // namespace zelk
