// A disabled skinned control takes no click: the mouse as Qt delivers it reaches neither the control
// nor, through it, the dialog.
#include <QCoreApplication>
#include <QMouseEvent>
#include <functional>

#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkSliderCtrl.h"
#include "app/skin/ui/ZkStatic.h"
#include "app/skin/ui/tests/skinui_test.h"

using skinuitest::Attach;
using skinuitest::RecordingParent;

namespace {

constexpr UINT kControlId = 1401;

// A click at three quarters of the control's width, pressed and released by the mouse.
void MouseClick(CWnd* control) {
    QWidget* face = control->GetWidget();
    const QPoint at(face->width() * 3 / 4, face->height() / 2);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, face->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(face, &event);
    }
}

TEST(DisabledControls, TakeNoClickAndTakeItAgainOnceEnabled) {
    // Each control as a dialog attaches it, and what an enabled one tells its parent of a click.
    const struct {
        const char* name;
        std::function<CWnd*(RecordingParent&)> make;
        UINT told;
    } cases[] = {
        {"slider",
         [](RecordingParent& parent) {
             auto* slider = new CZkSliderCtrl;
             Attach<CStatic>(*slider, &parent, 0, CRect(0, 0, 110, 20), kControlId);
             return slider;
         },
         UM_SLIDER_POSCHANGING},
        {"volume bar",
         [](RecordingParent& parent) {
             auto* volume = new CZkStaticVolume;
             Attach<CStatic>(*volume, &parent, 0, CRect(0, 0, 100, 12), kControlId);
             volume->SetValue(0);
             return volume;
         },
         UM_SLIDER_POSCHANGING},
        {"PTZ button",
         [](RecordingParent& parent) {
             auto* bar = new CZkButtonBar;
             Attach<CButton>(*bar, &parent, BS_PUSHBUTTON, CRect(0, 0, 40, 30), kControlId);
             return bar;
         },
         UM_BUTTON_LBUTTONDOWN},
        {"check box",
         [](RecordingParent& parent) {
             auto* box = new CZkCheckBox;
             Attach<CButton>(*box, &parent, BS_AUTOCHECKBOX, CRect(0, 0, 20, 20), kControlId);
             return box;
         },
         WM_COMMAND},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingParent parent;
        std::unique_ptr<CWnd> control(c.make(parent));
        control->EnableWindow(FALSE);
        MouseClick(control.get());
        EXPECT_TRUE(parent.sent.empty());
        EXPECT_EQ(::GetCapture(), nullptr);

        control->EnableWindow(TRUE);
        MouseClick(control.get());
        ASSERT_FALSE(parent.sent.empty());
        EXPECT_EQ(parent.sent.front().message, c.told);
        ::ReleaseCapture();
    }
}

}  // namespace
