/*
 * Builds a small program folder on disk and checks that dialogs and controls take their size,
 * place and pictures from it. SkinFixture writes dialog templates, a control layout and bitmaps,
 * then points the shared resource, resolution, skin and control objects at them; the dialogs
 * created afterwards look up their id there. Dialog 900 has a full layout entry, 901 has one for
 * its title strip alone and 902 has none, which covers the skinned and the fallback paths. The
 * last test needs no folder and checks the control setting by itself.
 */
#include <QImage>
#include <filesystem>
#include <fstream>

#include "app/skin/NVRControl.h"
#include "app/skin/NVRPath.h"
#include "app/skin/NVRSkin.h"
#include "app/skin/SkinPicture.h"
#include "app/skin/ui/ControlSetting.h"
#include "app/skin/ui/DialogBase.h"
#include "app/skin/ui/ZkButton.h"
#include "app/skin/ui/ZkSliderCtrl.h"
#include "app/skin/ui/ZkStatic.h"
#include "app/skin/ui/tests/skinui_fakes.h"
#include "app/skin/ui/tests/skinui_test.h"

using skinuitest::Grab;
using skinuitest::PixelAt;
using skinuitest::Point;

namespace {

// One colour per column shows which button state was drawn, one per row shows the check state, and
// the two background halves show which part of the picture lies under a point.
constexpr COLORREF kButtonCells[4] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(200, 200, 0)};
constexpr COLORREF kCheckRows[2] = {RGB(10, 100, 10), RGB(100, 10, 100)};
constexpr COLORREF kBackLeft = RGB(40, 80, 120);
constexpr COLORREF kBackRight = RGB(120, 80, 40);

// A program folder of its own: templates, a control layout and skin pictures.
class SkinFixture : public ::testing::Test {
protected:
    // The files must exist before the shared objects are pointed at them, and the layout is loaded
    // last, after the sizes and the skin path are set. The process id in the folder's name keeps
    // test processes running at the same time apart.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("zelk_skinui_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_ / "resources");
        std::filesystem::create_directories(dir_ / "skin");
        Write("resources/dialog_900.xml",
              "<dialog id=\"900\" caption=\"\" style=\"WS_POPUP\" x=\"20\" y=\"16\" width=\"100\" "
              "height=\"60\">"
              "<control id=\"1\" class=\"Button\" text=\"\" style=\"BS_PUSHBUTTON\" x=\"2\" y=\"2\" "
              "width=\"10\""
              " height=\"8\"/><control id=\"2\" class=\"Button\" text=\"\" style=\"BS_AUTOCHECKBOX\" x=\"2\""
              " y=\"20\" width=\"10\" height=\"8\"/><control id=\"3\" class=\"Static\" text=\"\" x=\"2\""
              " y=\"40\" width=\"10\" height=\"8\"/></dialog>");
        Write("resources/dialog_901.xml",
              "<dialog id=\"901\" caption=\"\" style=\"WS_POPUP\" x=\"0\" y=\"0\" width=\"100\" "
              "height=\"80\"/>");
        // Templates use dialog units, which come out here as 1.5 pixels across and 1.625 down: 40
        // by 40 units become 60 by 65 pixels.
        Write("resources/dialog_902.xml",
              "<dialog id=\"902\" caption=\"\" style=\"WS_CHILD\" x=\"20\" y=\"16\" width=\"40\" "
              "height=\"40\"/>");
        // Layout values are pixels. Button 1 has no width or height on purpose, so that its size
        // has to come from its picture.
        Write(
            "layout.xml",
            "<module id=\"900\"><dialog id=\"900\" pic=\"back.bmp\" x=\"300\" y=\"300\" width=\"200\""
            " height=\"150\"/><button id=\"1\" x=\"10\" y=\"30\" pic=\"button.bmp\"/>"
            "<button id=\"2\" x=\"10\" y=\"60\" width=\"60\" height=\"14\" pic=\"check.bmp\"/>"
            "<static id=\"3\" x=\"90\" y=\"100\" width=\"40\" height=\"20\"/></module>"
            "<module id=\"901\"><static id=\"1001\" x=\"20\" y=\"5\" width=\"60\" height=\"20\"/></module>");
        CBitmap button;
        skinuitest::MakeCells(&button, 4, 1, 24, 16,
                              {kButtonCells[0], kButtonCells[1], kButtonCells[2], kButtonCells[3]});
        Save(&button, "skin/button.bmp");
        CBitmap check;
        skinuitest::MakeCells(&check, 4, 2, 12, 12,
                              {kCheckRows[0], kCheckRows[0], kCheckRows[0], kCheckRows[0], kCheckRows[1],
                               kCheckRows[1], kCheckRows[1], kCheckRows[1]});
        Save(&check, "skin/check.bmp");
        CBitmap back;
        skinuitest::MakeCells(&back, 2, 1, 100, 150, {kBackLeft, kBackRight});
        Save(&back, "skin/back.bmp");

        zui::SetResourceFolder(Wide("resources"));
        // Equal design and actual sizes make the scale 1, so the layout's numbers can be compared
        // with window rectangles unchanged.
        zelk::GetResolution()->SetDesignSize(1000, 1000);
        zelk::GetResolution()->SetActualSize(1000, 1000);
        zelk::GetNVRSkin()->SetSkinPath(Wide("skin"));
        ASSERT_TRUE(zelk::GetNVRControl()->LoadResourceFile(Wide("layout.xml")));
    }
    // The control and skin objects are shared by the whole process and outlive the test, so they
    // are set anew before the folder they refer to is removed.
    void TearDown() override {
        zelk::GetNVRControl()->LoadResourceFile(L"");
        zelk::GetNVRSkin()->SetSkinPath(L"");
        std::filesystem::remove_all(dir_);
    }
    std::wstring Wide(const std::string& name) const { return (dir_ / name).wstring(); }
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before anything reads it.
    void Write(const std::string& name, const std::string& text) const { std::ofstream(dir_ / name) << text; }
    void Save(CBitmap* bitmap, const std::string& name) const {
        CSkinPicture picture;
        ASSERT_TRUE(picture.CopyFromBitmapObject(bitmap));
        ASSERT_TRUE(picture.SaveFile(Wide(name), 0));
    }
    std::filesystem::path dir_;
};

class SkinnedPopup : public CDialogPopup {
public:
    SkinnedPopup() : CDialogPopup(900, nullptr) {}
    void DoDataExchange(CDataExchange* dx) override {
        DDX_Control(dx, 1, button);
        DDX_Control(dx, 2, check);
        DDX_Control(dx, 3, label);
    }
    // The base call comes first because it runs the data exchange that binds the three members to
    // their windows; the Skin calls then work on attached controls. The numbers passed are the
    // columns and rows of each picture.
    BOOL OnInitDialog() override {
        CDialogPopup::OnInitDialog();
        SkinButton(&button, 4, 1);
        SkinCheckBox(&check, 4, 2);
        SkinStatic(&label);
        return TRUE;
    }
    CZkButtonST button;
    CExCheckBox check;
    CZkStaticText label;
};

using SkinnedDialog = SkinFixture;

TEST_F(SkinnedDialog, ControlsOfEachKindTakeTheirPictures) {
    SkinnedPopup popup;
    ASSERT_TRUE(popup.Create(900, nullptr));
    CRect window;
    popup.GetWindowRect(&window);
    // The layout gives the size only: the template's place (20, 16 in dialog units) stays.
    EXPECT_EQ(window.Size(), CSize(200, 150));
    EXPECT_EQ(window.TopLeft(), CPoint(30, 26));

    const QImage face = Grab(&popup);
    EXPECT_EQ(PixelAt(face, 5, 140), kBackLeft);
    EXPECT_EQ(PixelAt(face, 150, 5), kBackRight);
    const CRect button = popup.GetControlRect(&popup.button);
    // The layout places the corner at (10, 30) and the 24 by 16 cell gives the rest: 10 + 24 = 34
    // and 30 + 16 = 46.
    EXPECT_EQ(button, CRect(10, 30, 34, 46));  // one cell's size
    EXPECT_EQ(PixelAt(face, 20, 38), kButtonCells[0]);

    const CRect check = popup.GetControlRect(&popup.check);
    // Here the layout's own 60 by 14 wins over the 12 by 12 cell.
    EXPECT_EQ(check, CRect(10, 60, 70, 74));
    // The point is 4 pixels right and 7 down inside the check box, so it falls on the drawn cell.
    EXPECT_EQ(PixelAt(Grab(&popup), 14, 67), kCheckRows[0]);
    popup.check.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(4, 4));
    popup.check.SendMessage(WM_LBUTTONUP, 0, Point(4, 4));
    EXPECT_EQ(popup.check.m_nCheck, 1u);
    EXPECT_EQ(PixelAt(Grab(&popup), 14, 67), kCheckRows[1]);
    // Beside the box the parent's background shows through.
    EXPECT_EQ(PixelAt(Grab(&popup), 50, 67), kBackLeft);

    // The label straddles both halves of the background and shows each.
    EXPECT_EQ(popup.GetControlRect(&popup.label), CRect(90, 100, 130, 120));
    const QImage label = Grab(&popup.label);
    // The background changes colour at x = 100 and the label starts at 90, so its x of 2 lies over
    // 92 on the left half and 30 over 120 on the right.
    EXPECT_EQ(PixelAt(label, 2, 10), kBackLeft);
    EXPECT_EQ(PixelAt(label, 30, 10), kBackRight);
    popup.DestroyWindow();
}

TEST_F(SkinnedDialog, UnskinnedPopupShowsItsStripAndDragsByIt) {
    CDialogPopup popup(901, nullptr);
    ASSERT_TRUE(popup.Create(901, nullptr));
    // The title rectangle is static 1001 from the layout. The drag area spans the full client
    // width, 100 units * 1.5 = 150, and reaches from the top down to the title's lower edge at 25.
    EXPECT_EQ(popup.GetTitleRect(), CRect(20, 5, 80, 25));
    EXPECT_EQ(popup.GetDragArea(), CRect(0, 0, 150, 25));
    const QImage face = Grab(&popup);
    // Without a picture the popup paints plain colours: red beside the title, black in the title
    // rectangle and white below the strip.
    EXPECT_EQ(PixelAt(face, 5, 10), RGB(255, 0, 0));
    EXPECT_EQ(PixelAt(face, 30, 10), RGB(0, 0, 0));
    EXPECT_EQ(PixelAt(face, 30, 60), RGB(255, 255, 255));
    CPoint strip(100, 10), below(100, 60);
    popup.ClientToScreen(&strip);
    popup.ClientToScreen(&below);
    // WM_NCHITTEST takes screen coordinates, hence the conversion. HTCAPTION lets Windows drag the
    // window by that point; x = 100 is right of the title's 80, so the whole strip counts, not
    // just the title.
    EXPECT_EQ(popup.SendMessage(WM_NCHITTEST, 0, Point(strip.x, strip.y)), HTCAPTION);
    EXPECT_EQ(popup.SendMessage(WM_NCHITTEST, 0, Point(below.x, below.y)), HTCLIENT);
    popup.DestroyWindow();
}

TEST_F(SkinnedDialog, PaneWithoutAnEntryMovesToTheCornerAndKeepsEnterAndEsc) {
    skinuitest::RecordingParent parent(300, 200);
    CDialogChild pane(902, &parent);
    ASSERT_TRUE(pane.Create(902, &parent));
    const CRect r = pane.GetWindowRectInClient();
    CRect inParent;
    pane.GetWindowRect(&inParent);
    parent.ScreenToClient(&inParent);
    // With no layout entry the pane leaves the template's place for the parent's corner and keeps
    // the template's size.
    EXPECT_EQ(inParent, CRect(0, 0, 60, 65));
    EXPECT_EQ(r.Size(), CSize(60, 65));
    // The default dialog handling would end the dialog on these two commands; a pane embedded in a
    // parent has to survive them.
    pane.SendMessage(WM_COMMAND, IDOK);
    pane.SendMessage(WM_COMMAND, IDCANCEL);
    EXPECT_TRUE(::IsWindow(pane.m_hWnd));
    EXPECT_EQ(PixelAt(Grab(&pane), 10, 10), RGB(255, 255, 255));
    pane.ShowBalloonTip(&pane, L"hint", FALSE);
    ASSERT_EQ(skinuitest::App().balloons.size(), 1u);
    CRect screen = pane.GetWindowScreenRect();
    // The balloon is centred horizontally on the control it is shown for, in screen coordinates.
    EXPECT_EQ(skinuitest::App().balloons[0].x, (screen.left + screen.right) / 2);
    pane.DestroyWindow();
}

TEST(ControlSetting, SetRectCompletesFromTheControlAndKindsFollowTheClass) {
    skinuitest::RecordingParent parent;
    CStatic plain;
    plain.Create(L"", WS_CHILD | WS_VISIBLE, CRect(5, 6, 35, 26), &parent, 7);
    zelk::IControlSetting* setting = zelk::GetControlSetting();
    // Equal edges mean no width and no height, so the control keeps its own 30 by 20 and only the
    // corner moves, to (10, 20).
    setting->SetRect(&plain, RECT{10, 20, 10, 20});
    CRect r;
    plain.GetWindowRect(&r);
    parent.ScreenToClient(&r);
    EXPECT_EQ(r, CRect(10, 20, 40, 40));
    // Right and bottom edges of -1 leave the control as it is, position included.
    setting->SetRect(&plain, RECT{0, 0, -1, -1});
    plain.GetWindowRect(&r);
    parent.ScreenToClient(&r);
    EXPECT_EQ(r, CRect(10, 20, 40, 40));
    setting->SetRect(nullptr, RECT{0, 0, 5, 5});  // nothing to move

    CZkStaticVolume volume;
    CZkStaticText label;
    CZkButtonBar bar;
    CZkSliderCtrl slider;
    CZkCheckBox box;
    CExRadio radio;
    // The kind follows from the C++ class alone: none of these controls has a window yet.
    // CZkCheckBox has no kind of its own and counts as Other, as does a null pointer.
    EXPECT_EQ(zelk::KindOfControl(&volume), zelk::ControlKind::Static);
    EXPECT_EQ(zelk::KindOfControl(&label), zelk::ControlKind::Static);
    EXPECT_EQ(zelk::KindOfControl(&bar), zelk::ControlKind::ButtonST);
    EXPECT_EQ(zelk::KindOfControl(&slider), zelk::ControlKind::Slider);
    EXPECT_EQ(zelk::KindOfControl(&box), zelk::ControlKind::Other);
    EXPECT_EQ(zelk::KindOfControl(&radio), zelk::ControlKind::ExRadio);
    EXPECT_EQ(zelk::KindOfControl(nullptr), zelk::ControlKind::Other);

    // Only the label takes the text.
    skinuitest::Attach<CStatic>(label, &parent, 0, CRect(0, 0, 50, 20), 8);
    setting->SetText(&label, L"text", 0);
    EXPECT_EQ(label.GetText(), L"text");
    CZkWTipCtrl tips;
    tips.Create(&parent, 0);
    setting->SetTips(&tips, &label, L"");
    EXPECT_EQ(tips.GetToolCount(), 1);
}

}  // namespace
