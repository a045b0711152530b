/*
 * Checks the shared fonts, the control layout table and the scaling that feeds both. The font
 * tests read back the LOGFONT of what the manager returns. The layout tests write XML into a
 * scratch folder, load it through the manager and query it by module and control id, where
 * something absent answers with an empty text or the rectangle 0, 0, -1, -1.
 */
#include <gtest/gtest.h>

#include "SkinTestFiles.h"
#include "app/skin/NVRControl.h"
#include "app/skin/NVRFont.h"
#include "app/skin/NVRPath.h"
#include "app/skin/SkinText.h"

namespace {

// Gives 0 for a null font. Real heights here are negative, which in GDI means character height
// without the internal leading.
LONG HeightOf(CFont* font) {
    LOGFONTW log{};
    return font && font->GetLogFont(&log) ? log.lfHeight : 0;
}

TEST(FontManager, RolesSharedFontsAndDeleteAll) {
    zelk::font_manager fonts;
    CFont* normal = fonts.GetFont(4);
    ASSERT_NE(normal, nullptr);
    // The same pointer comes back, so callers share one font object and must not delete it.
    EXPECT_EQ(fonts.GetFont(4), normal);
    EXPECT_EQ(fonts.GetFont(9), normal);  // no class: the Normal_Text font
    EXPECT_EQ(HeightOf(normal), -14);
    EXPECT_EQ(HeightOf(fonts.GetFont(0)), -18);
    EXPECT_EQ(HeightOf(fonts.GetFont(13)), -24);
    EXPECT_EQ(HeightOf(fonts.GetFont(20)), -12);
    LOGFONTW log{};
    fonts.GetFont(13)->GetLogFont(&log);
    EXPECT_EQ(log.lfWeight, 700);
    EXPECT_STREQ(log.lfFaceName, L"Times New Roman");
    // This request yields no font, and repeating it when nothing is left is harmless.
    EXPECT_EQ(fonts.GetFont(zelk::kDeleteAllFonts), nullptr);
    EXPECT_EQ(fonts.GetFont(zelk::kDeleteAllFonts), nullptr);
    // lfFaceName holds 32 characters with the terminator, so the 40-character name is cut to 31.
    fonts.SetFaceName(L"0123456789012345678901234567890123456789");
    fonts.GetFont(4)->GetLogFont(&log);
    EXPECT_EQ(std::wstring(log.lfFaceName), L"0123456789012345678901234567890");
    fonts.SetFaceName(nullptr);
    fonts.GetFont(zelk::kDeleteAllFonts);
}

TEST(FontManager, TenthsScaledByTheVerticalFactor) {
    zelk::CResolution resolution;
    // The design size goes first, as an actual size without it is refused. The vertical factor is
    // 1000 / 800 = 1.25 and the horizontal one stays 1.
    ASSERT_TRUE(resolution.SetDesignSize(1024, 800));
    ASSERT_TRUE(resolution.SetActualSize(1024, 1000));
    // 105 x 1.25 = 131.25 tenths, truncated to 131, which is 17 pixels (96 x 131 / 720 = 17.4).
    LOGFONTW log{};
    log.lfHeight = LONG(105 * resolution.GetScaleY());
    EXPECT_EQ(log.lfHeight, 131);
    CFont font;
    ASSERT_TRUE(zelk::CreatePointFontIndirect(font, log));
    EXPECT_EQ(HeightOf(&font), -17);
}

TEST(FontManager, LanguageFaces) {
    EXPECT_STREQ(zelk::LanguageFaceName(0x411), L"Arial Unicode MS");
    EXPECT_STREQ(zelk::LanguageFaceName(0x412), L"Arial Unicode MS");
    // A language without a face of its own gives null, so callers must be ready for it.
    EXPECT_EQ(zelk::LanguageFaceName(0x804), nullptr);
    EXPECT_STREQ(zelk::LanguageFaceName(0x409), L"Calibri");
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(ControlLayout, ModulesKindsAndAttributes) {
    SkinTempDir dir;
    // One file covers the reading rules: element and attribute names in either case, repeated
    // attributes and ids, numbers with trailing text, controls without a usable id, an unknown
    // kind, a module without an id and a module that appears twice.
    dir.Write(
        "layout.xml",
        "<?xml version=\"1.0\"?><!-- c --><module id=\"100\"><Button id=\"1\" x=\"10\" y=\"20\" width=\"80\""
        " height=\"24\" text=\"IDS_OK\" tips=\"IDS_CLOSE\" pic=\"b.png\" pin=\"t.png\"/>"
        "<static id=\"2\" x=\"10.7\" y=\" 12px\" TEXT=\"A\" text=\"B\"/><static id=\"2\" text=\"later\"/>"
        "<slider id=\"3\" pic=\"s.png\" pin=\"p.png\"/><edit id=\"4\" pic=\"e.png\" text=\"E\"/>"
        "<picture id=\"5\" x=\"9\" pic=\"q.png\" text=\"Q\"/><label id=\"6\" text=\"L\"/>"
        "<button x=\"1\"/><button id=\"0\"/><button id=\"abc\"/><button id=\"-1\" text=\"M\"/>"
        "<button id=\"7\" pic=\"../x.png\"/></module>"
        "<MODULE ID=\"101\"><dialog id=\"101\" pic=\"bg.png\"/></MODULE>"
        "<module name=\"x\"><button id=\"1\" text=\"skipped\"/></module>"
        "<module id=\"100\"><button id=\"1\" text=\"second\"/><button id=\"8\" text=\"merged\"/></module>");
    zelk::control_manager layout;
    ASSERT_TRUE(layout.LoadResourceFile(dir.Wide("layout.xml")));
    // Right and bottom are position plus size: 10 + 80 = 90 and 20 + 24 = 44.
    EXPECT_TRUE(SameRect(layout.GetRect(100, 1), RECT{10, 20, 90, 44}));
    EXPECT_EQ(layout.GetTextKey(100, 1), L"IDS_OK");
    EXPECT_EQ(layout.GetTipsKey(100, 1), L"IDS_CLOSE");
    EXPECT_EQ(layout.GetPictureName(100, 1), L"b.png");
    // A button does not take "pin"; the slider below does.
    EXPECT_EQ(layout.GetSecondPictureName(100, 1), L"");
    // Reading stops at the first character that is no digit, so "10.7" gives 10 and " 12px" gives
    // 12. Without width and height the rectangle has no extent.
    EXPECT_TRUE(SameRect(layout.GetRect(100, 2), RECT{10, 12, 10, 12}));
    EXPECT_EQ(layout.GetTextKey(100, 2), L"B");  // the last of a repeated name wins, the first element
    EXPECT_EQ(layout.GetSecondPictureName(100, 3), L"p.png");
    // An edit keeps its text but no picture name.
    EXPECT_EQ(layout.GetPictureName(100, 4), L"");
    EXPECT_EQ(layout.GetTextKey(100, 4), L"E");
    // A picture keeps its file name and drops position and text.
    EXPECT_TRUE(SameRect(layout.GetRect(100, 5), RECT{0, 0, -1, -1}));
    EXPECT_EQ(layout.GetTextKey(100, 5), L"");
    EXPECT_EQ(layout.GetPictureName(100, 5), L"q.png");
    EXPECT_EQ(layout.GetTextKey(100, 6), L"");
    // The id "-1" is kept as an unsigned number, which makes it 4294967295.
    EXPECT_EQ(layout.GetTextKey(100, 4294967295u), L"M");
    EXPECT_EQ(layout.GetPictureName(100, 7), L"");  // not a plain file name
    EXPECT_EQ(layout.GetPictureName(101, 101), L"bg.png");
    EXPECT_EQ(layout.GetTextKey(100, 8), L"merged");
    EXPECT_TRUE(SameRect(layout.GetRect(102, 1), RECT{0, 0, -1, -1}));
    auto* table = dynamic_cast<zelk::control_resource*>(layout.GetResource());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Modules().size(), 2u);
    // The eight are 1 to 5, 7, 8 and 4294967295. The missing, 0 and "abc" ids and the label add
    // none, and the repeated ids 1 and 2 keep their first element.
    EXPECT_EQ(table->Modules().at(100).size(), 8u);

    // The same path again rereads nothing; an empty one releases the table.
    dir.Write("layout.xml", "<module id=\"100\"/>");
    EXPECT_FALSE(layout.LoadResourceFile(dir.Wide("layout.xml")));
    EXPECT_EQ(layout.GetTextKey(100, 1), L"IDS_OK");
    EXPECT_FALSE(layout.LoadResourceFile(L""));
    EXPECT_EQ(layout.GetTextKey(100, 1), L"");
    // True tells that a new path was taken, not that it could be read: the table is empty
    // afterwards.
    EXPECT_TRUE(layout.LoadResourceFile(dir.Wide("missing.xml")));
    EXPECT_TRUE(SameRect(layout.GetRect(100, 1), RECT{0, 0, -1, -1}));
}

TEST(ControlLayout, WrappedModulesAndMalformedFilesGiveNothing) {
    SkinTempDir dir;
    // A module below another root, a module left open and an empty file.
    const char* files[] = {
        "<root><module id=\"100\"><button id=\"1\" text=\"T\"/></module></root>",
        "<module id=\"100\"><button id=\"1\" text=\"T\"/>",
        "",
    };
    for (const char* xml : files) {
        dir.Write("layout.xml", xml);
        zelk::control_manager layout;
        // The result is left unchecked because it does not report whether the file parsed; the
        // lookup does.
        layout.LoadResourceFile(dir.Wide("layout.xml"));
        EXPECT_EQ(layout.GetTextKey(100, 1), L"") << xml;
    }
}

TEST(ControlLayout, ScaledAttributesTruncate) {
    // The caller owns the object, hence the unique_ptr. The kind is matched without regard to
    // case.
    std::unique_ptr<zelk::IControlFlag> flag(zelk::CreateControlFlag("BUTTON"));
    ASSERT_NE(flag, nullptr);
    EXPECT_TRUE(flag->ParseAttribute("x", "-7"));
    EXPECT_FALSE(flag->ParseAttribute("pin", "p.png"));
    EXPECT_EQ(zelk::CreateControlFlag("label"), nullptr);
    // Detaching hands the record to the caller. The flag then holds none, so a further attribute
    // is refused.
    std::unique_ptr<zelk::attribute> record(flag->DetachAttribute());
    EXPECT_EQ(flag->GetAttribute(), nullptr);
    EXPECT_FALSE(flag->ParseAttribute("id", "3"));
    EXPECT_EQ(dynamic_cast<zelk::control_attribute*>(record.get())->x, -7);
    // With a horizontal factor of 1.5, -7 becomes -10 (-10.5 truncated toward zero).
    EXPECT_EQ(zelk::ScaleLength(-7, 1.5), -10);
    // 12.5 is cut to 12, and the product on the next line passes the 32-bit range and stops at its
    // end.
    EXPECT_EQ(zelk::ScaleLength(10, 1.25), 12);
    EXPECT_EQ(zelk::ScaleLength(INT32_MAX, 1.5), INT32_MAX);
}

}  // namespace
