// The program folder's dialog templates and control layout, read as the dialogs read them: every
// control that carries a text gets a rectangle that holds the text in the font the skin gives its
// kind (English texts), and no two controls of one window cross unless one holds the other.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/SkinStartup.h"
#include "app/skin/NVRControl.h"
#include "app/skin/ui/ControlSetting.h"
#include "app/text/LangText.h"
#include "app/text/SkinLookup.h"
#include "base/PathUtil.h"
#include "base/TextConv.h"
#include "platform/ui/gdi.h"

namespace {

constexpr UINT kSelfClosingDialog = 195;

enum class Kind { kButton, kCheck, kRadio, kGroup, kStatic, kCombo, kOther };

struct Control {
    UINT id = 0;
    Kind kind = Kind::kOther;
    std::wstring text;
    CRect rect;
    bool placed = false;  // by the control layout, not the template
};

struct Window {
    UINT id = 0;
    std::vector<Control> controls;
};

Kind KindOf(const QString& className, const QString& style) {
    if (className == QLatin1String("Static"))
        return Kind::kStatic;
    if (className == QLatin1String("ComboBox"))
        return Kind::kCombo;
    if (className != QLatin1String("Button"))
        return Kind::kOther;
    if (style.contains(QLatin1String("CHECKBOX")) || style.contains(QLatin1String("3STATE")))
        return Kind::kCheck;
    if (style.contains(QLatin1String("RADIOBUTTON")))
        return Kind::kRadio;
    if (style.contains(QLatin1String("GROUPBOX")))
        return Kind::kGroup;
    return Kind::kButton;
}

// A template's controls where the dialogs put them: the layout's rectangle and text key where it has
// them, else the template's (dialog units to pixels by the templates' rule).
bool ReadWindow(const QString& path, Window& window) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement())
        return false;
    auto number = [&](const char* name) { return xml.attributes().value(QLatin1String(name)).toInt(); };
    window.id = UINT(number("id"));
    zelk::INVRControl* layout = zelk::GetNVRControl();
    while (xml.readNextStartElement()) {
        Control c;
        c.id = UINT(number("id"));
        c.kind = KindOf(xml.attributes().value(QLatin1String("class")).toString(),
                        xml.attributes().value(QLatin1String("style")).toString());
        c.text = xml.attributes().value(QLatin1String("text")).toString().toStdWString();
        c.rect = CRect(CPoint(number("x") * 3 / 2, number("y") * 13 / 8),
                       CSize(number("width") * 3 / 2, number("height") * 13 / 8));
        const CRect placed = layout->GetRect(window.id, c.id);
        c.placed = placed.Width() > 0 && placed.Height() > 0;
        if (c.placed)
            c.rect = placed;
        const std::wstring key = layout->GetTextKey(window.id, c.id);
        if (!key.empty())
            c.text = GetLangText(key);
        window.controls.push_back(c);
        xml.skipCurrentElement();
    }
    return !xml.hasError();
}

zelk::FontRole RoleOf(Kind kind) {
    switch (kind) {
        case Kind::kButton:
            return zelk::role::Normal_Button;
        case Kind::kCheck:
            return zelk::role::Checkbox;
        case Kind::kRadio:
            return zelk::role::Radio;
        default:
            return zelk::role::Normal_Text;
    }
}

// Room a control keeps beside its text: a button's edges, a box's picture and gap.
int Padding(Kind kind) {
    switch (kind) {
        case Kind::kButton:
            return 6;
        case Kind::kCheck:
        case Kind::kRadio:
            return 22;
        case Kind::kGroup:
            return 16;
        default:
            return 0;
    }
}

// The text fits on one line, or (labels and boxes) wraps into the rectangle's height with no word
// wider than the rectangle.
bool Fits(CDC& dc, const Control& c, std::wstring& need) {
    CFont* font = GetSkinFont(RoleOf(c.kind));
    CFont* old = dc.SelectObject(font);
    const int room = c.rect.Width() - Padding(c.kind);
    CRect line(0, 0, 0, 0);
    dc.DrawText(c.text, &line, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    bool fits = line.Width() <= room && line.Height() <= c.rect.Height();
    if (!fits && (c.kind == Kind::kStatic || c.kind == Kind::kCheck || c.kind == Kind::kRadio)) {
        CRect wrapped(0, 0, std::max(1, room), 0);
        dc.DrawText(c.text, &wrapped, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        fits = wrapped.Width() <= room && wrapped.Height() <= c.rect.Height();
    }
    dc.SelectObject(old);
    std::wostringstream text;
    text << line.Width() + Padding(c.kind) << L"x" << line.Height();
    need = text.str();
    return fits;
}

// A skinned combo box takes the layout's height as its face; a template's height is its drop-down
// list, the closed face a line high.
CRect Face(const Control& c) {
    CRect r = c.rect;
    if (c.kind == Kind::kCombo && !c.placed)
        r.bottom = r.top + std::min(r.Height(), 22);
    return r;
}

bool Holds(const CRect& outer, const CRect& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

class LayoutFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        int current = 1033, fallback = 1033;
        InitSkinAndLanguage(GetModuleDirW(), current, fallback);
        const QDir folder(QString::fromStdWString(GetModuleDirW() + L"/resources"));
        for (const QString& name : folder.entryList({QStringLiteral("dialog_*.xml")}, QDir::Files)) {
            Window window;
            ASSERT_TRUE(ReadWindow(folder.filePath(name), window)) << name.toStdString();
            // The self-closing dialog runs minimised and is never seen; its buttons only end it.
            if (window.id != kSelfClosingDialog)
                windows_.push_back(window);
        }
        ASSERT_GT(windows_.size(), 60u);
    }
    void TearDown() override { UninitSkinAndLanguage(); }
    std::vector<Window> windows_;
};

TEST_F(LayoutFitTest, EveryTextFitsItsControl) {
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    std::string cut;
    int measured = 0;
    for (const Window& window : windows_) {
        for (const Control& c : window.controls) {
            if (c.text.empty() || c.kind == Kind::kCombo || c.kind == Kind::kOther)
                continue;
            ++measured;
            std::wstring need;
            if (!Fits(dc, c, need))
                cut += "\n  dialog " + std::to_string(window.id) + " control " + std::to_string(c.id) +
                       " \"" + WideToUtf8(c.text) + "\" needs " + WideToUtf8(need) + ", has " +
                       std::to_string(c.rect.Width()) + "x" + std::to_string(c.rect.Height()) +
                       (c.placed ? " (layout)" : " (template)");
        }
    }
    EXPECT_GT(measured, 100);
    EXPECT_EQ(cut, "") << "texts cut:";
}

TEST_F(LayoutFitTest, NoTwoControlsCrossUnlessOneHoldsTheOther) {
    std::string crossed;
    for (const Window& window : windows_) {
        for (size_t i = 0; i < window.controls.size(); ++i) {
            for (size_t j = i + 1; j < window.controls.size(); ++j) {
                const CRect a = Face(window.controls[i]), b = Face(window.controls[j]);
                CRect both;
                if (a.IsRectEmpty() || b.IsRectEmpty() || !both.IntersectRect(a, b) || Holds(a, b) ||
                    Holds(b, a))
                    continue;
                crossed +=
                    "\n  dialog " + std::to_string(window.id) + ": " + std::to_string(window.controls[i].id) +
                    " and " + std::to_string(window.controls[j].id) +
                    (window.controls[i].placed || window.controls[j].placed ? " (layout)" : " (template)");
            }
        }
    }
    EXPECT_EQ(crossed, "") << "controls crossing:";
}

}  // namespace
