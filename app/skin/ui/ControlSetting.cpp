/*
 * Skins child controls through one process-wide dispatcher, which has KindOfControl classify the
 * control on each call and forwards to the setting object for that kind. A Load operation looks up
 * the entry for the dialog and control ids, resolves it through a service and ends in the Set
 * operation of the same object, so the kinds differ only in their Set steps. Setting the text, or
 * for edits and combo boxes the place, also applies a default font, so a caller that wants another
 * font must set it afterwards.
 */
#include "app/skin/ui/ControlSetting.h"

#include "app/skin/NVRControl.h"
#include "app/skin/NVRLanguage.h"
#include "app/skin/NVRSkin.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkComboBox.h"
#include "app/skin/ui/ZkSliderCtrl.h"
#include "app/skin/ui/ZkStatic.h"
#include "app/skin/ui/ZkWTipCtrl.h"

namespace zelk {
namespace {

// Each service is taken once it exists and kept.
INVRControl* Layout() {
    static INVRControl* service = nullptr;
    return service ? service : (service = GetNVRControl());
}
INVRLanguage* Language() {
    static INVRLanguage* service = nullptr;
    return service ? service : (service = GetNVRLanguage());
}
INVRFont* Fonts() {
    static INVRFont* service = nullptr;
    return service ? service : (service = GetNVRFont());
}
INVRSkin* Skin() {
    static INVRSkin* service = nullptr;
    return service ? service : (service = GetNVRSkin());
}

uint32_t IdOf(CWnd* control) {
    return control ? static_cast<uint32_t>(control->GetDlgCtrlID()) : 0;
}

bool ControlHasWindow(CWnd* control) {
    return control && control->GetSafeHwnd();
}

// Gives null for a control without a window as well as for one of another class, so callers need a
// single test before using the result.
template <typename T>
T* As(CWnd* control) {
    return ControlHasWindow(control) ? dynamic_cast<T*>(control) : nullptr;
}

// Behaviour common to the kinds. Placing, window text, font and tooltips work here for a plain
// window; border colour, pictures and background do nothing unless a kind overrides them.
class control_setting : public IControlSetting {
public:
    // Takes a rectangle in the parent's client coordinates and settles each axis by itself. With
    // right below left the control keeps its present edges; with the two equal it moves to left
    // and keeps its width. A control at 10 to 90 that is given 30 to 30 goes to 30 to 110; given 0
    // to -1 it stays where it is.
    void SetRect(CWnd* control, RECT rect) override {
        if (!ControlHasWindow(control)) {
            return;
        }
        if (rect.right <= rect.left || rect.bottom <= rect.top) {
            // The control's own place completes what the rectangle leaves open.
            CRect current;
            // GetWindowRect answers in screen coordinates, while a child is moved in its parent's,
            // so the edges are converted before they are reused.
            control->GetWindowRect(&current);
            if (CWnd* parent = control->GetParent()) {
                parent->ScreenToClient(&current);
            }
            if (rect.right < rect.left) {
                rect.left = current.left;
                rect.right = current.right;
            } else if (rect.right == rect.left) {
                rect.right = rect.left + current.Width();
            }
            if (rect.bottom < rect.top) {
                rect.top = current.top;
                rect.bottom = current.bottom;
            } else if (rect.bottom == rect.top) {
                rect.bottom = rect.top + current.Height();
            }
        }
        // Runs even if the place is unchanged; the edit and combo box overrides also apply their
        // font in this step.
        MoveControl(control, rect);
    }
    void LoadRect(CWnd* control, uint32_t dialogID) override {
        // Without a layout service these values reach SetRect, where -1 below 0 on both axes means
        // that the control keeps its place.
        RECT rect{0, 0, -1, -1};
        if (INVRControl* layout = Layout()) {
            rect = layout->GetRect(dialogID, IdOf(control));
        }
        SetRect(control, rect);
    }
    void SetText(CWnd* control, std::wstring text, UINT) override {
        if (ControlHasWindow(control)) {
            control->SetWindowText(text);
        }
    }
    void LoadText(CWnd* control, uint32_t dialogID, UINT format) override {
        if (Layout() && Language()) {
            SetText(control, Language()->GetText(Layout()->GetTextKey(dialogID, IdOf(control))), format);
        }
    }
    void LoadFont(CWnd* control, FontRole role) override {
        if (INVRFont* fonts = Fonts()) {
            if (CFont* font = fonts->GetFont(role)) {
                SetFont(control, font);
            }
        }
    }
    void SetFont(CWnd* control, CFont* font) override {
        if (ControlHasWindow(control) && font) {
            // WM_SETFONT does not pass ownership: the control goes on using the handle, so the
            // font must outlive that use. TRUE asks for a redraw at once.
            control->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(*font)), TRUE);
        }
    }
    void SetBorderColor(CWnd*, COLORREF) override {}
    void SetPicture(CWnd*, HBITMAP, int, int) override {}
    void LoadPicture(CWnd* control, uint32_t dialogID, int columns, int rows) override {
        if (Layout() && Skin()) {
            // A null bitmap is passed on as it is; the overrides test for it and leave the
            // control's current picture alone.
            SetPicture(control, Skin()->GetBitmap(Layout()->GetPictureName(dialogID, IdOf(control))), columns,
                       rows);
        }
    }
    void SetSecondPicture(CWnd*, HBITMAP) override {}
    void LoadSecondPicture(CWnd* control, uint32_t dialogID) override {
        if (Layout() && Skin()) {
            SetSecondPicture(control,
                             Skin()->GetBitmap(Layout()->GetSecondPictureName(dialogID, IdOf(control))));
        }
    }
    void SetBackground(CWnd*, HBITMAP) override {}
    void LoadTips(CZkWTipCtrl* tips, CWnd* control, uint32_t dialogID) override {
        if (Layout() && Language()) {
            SetTips(tips, control, Language()->GetText(Layout()->GetTipsKey(dialogID, IdOf(control))));
        }
    }
    void SetTips(CZkWTipCtrl* tips, CWnd* control, std::wstring text) override {
        if (tips && control) {
            tips->AddTool(control, text);
        }
    }
    // The moving step of SetRect, which a kind can replace or extend. Open edges are already
    // filled in when it is called.
    virtual void MoveControl(CWnd* control, const RECT& rect) {
        if (ControlHasWindow(control)) {
            control->MoveWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
        }
    }

protected:
    ~control_setting() = default;
};

class generic_setting final : public control_setting {};

class buttonst_setting final : public control_setting {
public:
    void SetText(CWnd* control, std::wstring text, UINT) override {
        if (auto* button = As<CZkButtonST>(control)) {
            button->SetText(text);
        }
        // Runs after each text change, even when the cast fails, so a button meant to have another
        // role must get its font after its text.
        LoadFont(control, role::Normal_Button);
    }
    void SetPicture(CWnd* control, HBITMAP bitmap, int columns, int rows) override {
        if (auto* button = As<CZkButtonST>(control); button && bitmap) {
            button->SetPicture(bitmap, static_cast<UINT>(columns), static_cast<UINT>(rows), TRUE);
        }
    }
};

class static_setting final : public control_setting {
public:
    // Text needs a CZkStaticText, while the pictures need only a CZkStaticBasic. A basic static
    // that is not a text one gets no text here, but still the font.
    void SetText(CWnd* control, std::wstring text, UINT format) override {
        if (auto* label = As<CZkStaticText>(control)) {
            label->SetText(text, format);
        }
        LoadFont(control, role::Normal_Text);
    }
    void SetPicture(CWnd* control, HBITMAP bitmap, int columns, int rows) override {
        if (auto* basic = As<CZkStaticBasic>(control); basic && bitmap) {
            basic->SetPicture(bitmap, columns, rows, TRUE);
        }
    }
    void SetBackground(CWnd* control, HBITMAP bitmap) override {
        if (auto* basic = As<CZkStaticBasic>(control); basic && bitmap) {
            basic->SetBackground(bitmap, nullptr);
        }
    }
};

// Check boxes and radio buttons with a caption: the same steps over their own class and font.
template <typename Box, FontRole kRole>
class exbox_setting final : public control_setting {
public:
    void SetText(CWnd* control, std::wstring text, UINT) override {
        if (auto* box = As<Box>(control)) {
            box->SetText(text);
        }
        LoadFont(control, kRole);
    }
    void SetPicture(CWnd* control, HBITMAP bitmap, int columns, int rows) override {
        if (auto* box = As<Box>(control); box && bitmap) {
            box->SetPicture(bitmap, static_cast<UINT>(columns), static_cast<UINT>(rows));
        }
    }
    void SetBackground(CWnd* control, HBITMAP bitmap) override {
        if (auto* box = As<Box>(control); box && bitmap) {
            // The qualified name selects the CZkButtonBasic version, whatever Box declares under
            // the same name.
            box->CZkButtonBasic::SetBackground(bitmap);
        }
    }
};

class edit_setting final : public control_setting {
public:
    void SetBorderColor(CWnd* control, COLORREF colour) override {
        if (auto* edit = As<CZkEditBase>(control)) {
            edit->SetBorderColor(colour);
        }
    }
    // An edit gets its font together with its place, as this kind leaves SetText unchanged and
    // that sets no font.
    void MoveControl(CWnd* control, const RECT& rect) override {
        control_setting::MoveControl(control, rect);
        LoadFont(control, role::Edit);
    }
};

class combobox_setting final : public control_setting {
public:
    void SetBorderColor(CWnd* control, COLORREF colour) override {
        if (auto* combo = As<CZkComboBox>(control)) {
            combo->SetBorderColor(colour);
            combo->EnableBorder(TRUE);
        }
    }
    void SetPicture(CWnd* control, HBITMAP bitmap, int columns, int rows) override {
        if (auto* combo = As<CZkComboBox>(control); combo && bitmap) {
            combo->SetPicture(bitmap, columns, rows);
        }
    }
    // Replaces the shared move: the call goes through a CZkComboBox pointer, so a MoveWindow
    // declared by that class is the one chosen. The font follows, as for an edit.
    void MoveControl(CWnd* control, const RECT& rect) override {
        if (auto* combo = As<CZkComboBox>(control)) {
            combo->MoveWindow(rect, TRUE);
        }
        LoadFont(control, role::Combobox);
    }
};

class slider_setting final : public control_setting {
public:
    // A slider's first picture is its own background, so the column and row counts have no use
    // here.
    void SetPicture(CWnd* control, HBITMAP bitmap, int, int) override {
        if (auto* slider = As<CZkSliderCtrl>(control); slider && bitmap) {
            slider->SetBackground(bitmap);
        }
    }
    void SetSecondPicture(CWnd* control, HBITMAP bitmap) override {
        if (auto* slider = As<CZkSliderCtrl>(control); slider && bitmap) {
            slider->SetThumb(bitmap, 1, 1);
        }
    }
    void SetBackground(CWnd* control, HBITMAP bitmap) override {
        if (auto* slider = As<CZkSliderCtrl>(control); slider && bitmap) {
            slider->SetParentBackground(bitmap, nullptr);
        }
    }
};

// One object per kind can serve every control, because the settings have no data members and work
// only from their arguments. A null control is of kind Other and gets the generic setting.
control_setting& SettingOf(CWnd* control) {
    static buttonst_setting buttonst;
    static static_setting statics;
    static exbox_setting<CExRadio, role::Radio> exradio;
    static exbox_setting<CExCheckBox, role::Checkbox> excheckbox;
    static edit_setting edit;
    static slider_setting slider;
    static combobox_setting combobox;
    static generic_setting generic;
    switch (KindOfControl(control)) {
        case ControlKind::ButtonST:
            return buttonst;
        case ControlKind::Static:
            return statics;
        case ControlKind::ExRadio:
            return exradio;
        case ControlKind::ExCheckBox:
            return excheckbox;
        case ControlKind::Edit:
            return edit;
        case ControlKind::Slider:
            return slider;
        case ControlKind::ComboBox:
            return combobox;
        case ControlKind::Other:
            break;
    }
    return generic;
}

// Chooses the setting anew for each call and remembers nothing about a control. Inside a setting,
// Load calls that object's own Set directly, so the kind is worked out once per operation.
class CControlSetting final : public IControlSetting {
public:
    void SetRect(CWnd* c, RECT r) override { SettingOf(c).SetRect(c, r); }
    void LoadRect(CWnd* c, uint32_t d) override { SettingOf(c).LoadRect(c, d); }
    void SetText(CWnd* c, std::wstring t, UINT f) override { SettingOf(c).SetText(c, std::move(t), f); }
    void LoadText(CWnd* c, uint32_t d, UINT f) override { SettingOf(c).LoadText(c, d, f); }
    void LoadFont(CWnd* c, FontRole r) override { SettingOf(c).LoadFont(c, r); }
    void SetFont(CWnd* c, CFont* f) override { SettingOf(c).SetFont(c, f); }
    void SetBorderColor(CWnd* c, COLORREF k) override { SettingOf(c).SetBorderColor(c, k); }
    void SetPicture(CWnd* c, HBITMAP b, int x, int y) override { SettingOf(c).SetPicture(c, b, x, y); }
    void LoadPicture(CWnd* c, uint32_t d, int x, int y) override { SettingOf(c).LoadPicture(c, d, x, y); }
    void SetSecondPicture(CWnd* c, HBITMAP b) override { SettingOf(c).SetSecondPicture(c, b); }
    void LoadSecondPicture(CWnd* c, uint32_t d) override { SettingOf(c).LoadSecondPicture(c, d); }
    void SetBackground(CWnd* c, HBITMAP b) override { SettingOf(c).SetBackground(c, b); }
    void LoadTips(CZkWTipCtrl* t, CWnd* c, uint32_t d) override { SettingOf(c).LoadTips(t, c, d); }
    void SetTips(CZkWTipCtrl* t, CWnd* c, std::wstring s) override {
        SettingOf(c).SetTips(t, c, std::move(s));
    }
};

}  // namespace

// Goes by the object's real class, so a derived class counts as the kind of its base, and the
// first match wins. A new kind derived from one tested here must therefore be tried before it. A
// null pointer fails each cast and gives Other; no window is needed.
ControlKind KindOfControl(CWnd* control) {
    if (dynamic_cast<CZkButtonST*>(control)) {
        return ControlKind::ButtonST;
    }
    if (dynamic_cast<CZkStaticBasic*>(control)) {
        return ControlKind::Static;
    }
    if (dynamic_cast<CExRadio*>(control)) {
        return ControlKind::ExRadio;
    }
    if (dynamic_cast<CExCheckBox*>(control)) {
        return ControlKind::ExCheckBox;
    }
    if (dynamic_cast<CZkEditBase*>(control)) {
        return ControlKind::Edit;
    }
    if (dynamic_cast<CZkSliderCtrl*>(control)) {
        return ControlKind::Slider;
    }
    if (dynamic_cast<CZkComboBox*>(control)) {
        return ControlKind::ComboBox;
    }
    return ControlKind::Other;
}

// The result is not null and is shared by all callers, who must not delete it.
IControlSetting* GetControlSetting() {
    static CControlSetting dispatcher;
    return &dispatcher;
}

}  // namespace zelk
